#pragma once
// Windows bitmap files: 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or with bit-field masks, bottom-up
// or top-down. Run-length compressed files are reported as Unsupported. A file cut short gives the rows that
// are present.

#include "platform/gfx/ImageFormat.h"

#include <optional>

namespace gfx {

struct BmpHeader {
    int width = 0;
    int height = 0; // always positive
    bool topDown = false;
    int bitsPerPixel = 0;
    uint32_t compression = 0;
    bool hasAlpha = false; // an alpha bit-field mask
};

class BmpCodec {
public:
    static base::Result<BmpHeader> readHeader(std::span<const uint8_t> data);
    static DecodedBitmap decode(std::span<const uint8_t> data, const DecodeOptions& options = {});
};

} // namespace gfx
