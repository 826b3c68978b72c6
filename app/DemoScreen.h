#pragma once
// What the window host shows when it is started without --client: a screen of the UI layer's
// pieces in a navigation controller. A label, a text field that brings up the keyboard (typed text and
// Return reach it), a picture that counts taps and answers a long press with a heads-up message, a spinner,
// and a button that pushes a second screen (a swipe to the right there goes back).

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <memory>

class DemoScreen : public ui::ViewController, public ui::TextFieldDelegate {
public:
    static constexpr const char* kTitle = "界面演示";

    DemoScreen();

    void loadView() override;

    bool textFieldShouldReturn(ui::TextField& textField) override;

    // For tests: the parts a finger reaches.
    std::shared_ptr<ui::Label> status() const { return status_; }
    std::shared_ptr<ui::TextField> field() const { return field_; }
    std::shared_ptr<ui::ImageView> picture() const { return picture_; }
    int pictureTaps() const { return pictureTaps_; }

private:
    void pushDetail();

    std::shared_ptr<ui::Label> status_;
    std::shared_ptr<ui::TextField> field_;
    std::shared_ptr<ui::ImageView> picture_;
    int pictureTaps_ = 0;
};
