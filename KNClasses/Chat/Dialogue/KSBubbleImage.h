#pragma once
// The speech bubble of a message row from two skin pictures (normal and pressed), stretched so the tail and
// corners keep their size.
//
// Main thread.

#include "platform/ui/ImageView.h"

#include <string_view>

struct KSBubbleImage {
    static constexpr int kLeftCap = 18;
    static constexpr int kTopCap = 29;
    static void apply(ui::ImageView& bubble, std::string_view image, std::string_view pressed);
};
