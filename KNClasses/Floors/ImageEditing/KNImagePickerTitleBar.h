#pragma once
// The 44-point black title bar of the picker's screens: the bar picture, a cancel button at the left and a
// white title; the album grid adds its group button.
//
// Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <functional>
#include <memory>
#include <string>

struct KNImagePickerTitleBar {
    static constexpr double kHeight = 44;

    std::shared_ptr<ui::ImageView> bar;
    std::shared_ptr<ui::Button> cancelButton;
    std::shared_ptr<ui::Label> titleLabel;

    static KNImagePickerTitleBar make(double width, const std::string& title, std::function<void()> cancel);
};
