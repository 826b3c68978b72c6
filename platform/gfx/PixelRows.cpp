/*
 * Walks a row word by word, premultiplying it in place after a read or spreading it into straight
 * bytes before a write.
 */
#include "platform/gfx/PixelRows.h"

#include "platform/gfx/Image.h"

#include <cstring>

namespace gfx::pixel {

bool premultiplyBgraRow(uint32_t* row, int count) {
    // ANDing keeps 255 only while every alpha is 255; an empty row counts as opaque.
    uint32_t alphas = 255;
    for (int x = 0; x < count; ++x) {
        uint8_t p[4];
        std::memcpy(p, &row[x], 4);
        alphas &= p[3];
        row[x] = premultiply(p[2], p[1], p[0], p[3]);
    }
    return alphas == 255;
}

void unpremultiplyRow(const uint32_t* row, int count, uint8_t* out, int channels) {
    for (int x = 0; x < count; ++x, out += channels) {
        const uint32_t p = row[x];
        const uint32_t a = p >> 24;
        uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        if (a == 0) {
            r = g = b = 0;
        } else if (a != 255) {
            // Half of the alpha is added to round to nearest: 64 at alpha 128 gives 16384 / 128 =
            // 128. A channel above its alpha would pass 255, hence the caps.
            r = (r * 255 + a / 2) / a;
            g = (g * 255 + a / 2) / a;
            b = (b * 255 + a / 2) / a;
            r = r < 255 ? r : 255;
            g = g < 255 ? g : 255;
            b = b < 255 ? b : 255;
        }
        out[0] = uint8_t(r);
        out[1] = uint8_t(g);
        out[2] = uint8_t(b);
        if (channels == 4) {
            out[3] = uint8_t(a);
        }
    }
}

} // namespace gfx::pixel
