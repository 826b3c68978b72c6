#pragma once
// A head picture asked from the image host as a copy of its size: the address's last path component c becomes
// "p/m3w<w>h<h>q85lt_c" (150 x 150 for a zero size).
//
// Main thread only.

#include "platform/ui/ImageView.h"

#include <memory>
#include <string>
#include <string_view>

class KNNUserHead : public ui::ImageView {
public:
    static std::shared_ptr<KNNUserHead> create(const gfx::Rect& frame = {}) {
        return std::make_shared<KNNUserHead>(frame);
    }
    explicit KNNUserHead(const gfx::Rect& frame) : ui::ImageView(frame) {}

    // The placeholder at once, then the copy of `size` points.
    void setImageWithResetURL(std::string_view url, gfx::Size size, gfx::ImagePtr placeholder);
    // The address of the copy; only the last path component changes, so a folder named like the file stays.
    static std::string resetURL(std::string_view url, gfx::Size size);
};
