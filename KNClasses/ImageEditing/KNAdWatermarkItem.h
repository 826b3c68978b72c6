#pragma once
// One advert watermark the server offers for a while: a movable seal picture (type 1) or a whole advert layout
// (type 2), the page position it takes among the fixed templates, its picture, its last valid day and the
// public page it advertises.
//
// Any thread once made.

#include "platform/gfx/Image.h"

#include <cstdint>
#include <string>

struct KNAdWatermarkItem {
    static constexpr int32_t kTypeSeal = 1;
    static constexpr int32_t kTypeLayout = 2;

    int32_t type = 0;
    // The server's place minus one.
    uint32_t index = 0;
    gfx::ImagePtr watermarkImage;
    // Seconds since 1970 of the last valid day.
    double validDate = 0;
    std::string imageUrl;
    std::string pageId;
    std::string pageName;
};
