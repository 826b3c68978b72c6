#pragma once
// The general pasteboard: what Copy put there last, a text or a picture, for Paste to take. It lives as long
// as the process (the device's own pasteboard is not reached from here). Every change counts up
// changeCount(), as the platform's does, so a reader can tell that something new was copied.
//
// Main thread only.

#include "platform/gfx/Image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

class Pasteboard {
public:
    static Pasteboard& general();

    // The text last put there; none when the last thing copied was not a text (or nothing was).
    std::optional<std::string> string() const { return string_; }
    void setString(std::string_view text);
    bool containsString() const { return string_.has_value(); }

    gfx::ImagePtr image() const { return image_; }
    void setImage(gfx::ImagePtr image);

    uint64_t changeCount() const { return changeCount_; }

    // Test fixtures: empty, count back at 0.
    void resetForTesting();

private:
    std::optional<std::string> string_;
    gfx::ImagePtr image_;
    uint64_t changeCount_ = 0;
};

} // namespace ui
