#pragma once
// Encoding images into JPEG and PNG bytes. JPEG keeps the image's orientation as EXIF (the pixels are written
// as stored) and can carry metadata dictionaries; PNG writes the stored pixels only, and the same pixels
// always give the same bytes.

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/PngCodec.h"

#include <optional>
#include <vector>

namespace gfx {

class ImageEncoder {
public:
    // Quality 0.0 to 1.0 (clamped).
    static std::optional<std::vector<uint8_t>> jpeg(const Image& image, double quality);
    // With metadata: the "{TIFF}", "{Exif}" and "{GPS}" dictionaries of properties are written in; without a
    // TIFF orientation of its own, the image's orientation is added.
    static std::optional<std::vector<uint8_t>> jpeg(const Image& image, double quality, const base::Value& properties);
    static std::optional<std::vector<uint8_t>> png(const Image& image,
                                                   PngCodec::Effort effort = PngCodec::Effort::Small);
};

} // namespace gfx
