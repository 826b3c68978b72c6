#pragma once
// The working pixels of the photo effects.

#include "platform/base/Status.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <optional>
#include <vector>

// A photo as bytes R, G, B, A per pixel (alpha premultiplied, as drawn), rows packed from the top. The
// effects change only the first three bytes of a pixel.
struct KVPixelBuffer {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // The photo's stored pixels (its orientation is not applied); fails for a size beyond the limit
    // (kFormatDomain) or when the memory cannot be had (kFileDomain, ENOMEM).
    static base::Result<KVPixelBuffer> fromImage(const gfx::Image& image);
    static base::Result<KVPixelBuffer> make(int width, int height);
    // An opaque picture of the same pixel size: the fourth byte is ignored.
    gfx::ImagePtr toImage() const;
    uint8_t* at(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
    const uint8_t* at(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};
