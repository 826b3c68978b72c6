/*
 * Recognises a picture format by its leading bytes, works out the size of a bounded decode and
 * names each format's MIME type and extension. A match tells which codec to ask, not that the file
 * will decode.
 */
#include "platform/gfx/ImageFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfx {

namespace {
bool startsWith(std::span<const uint8_t> b, std::string_view sig, size_t at = 0) {
    // The length is tested first, so memcmp does not read past a short buffer.
    return b.size() >= at + sig.size() && std::memcmp(b.data() + at, sig.data(), sig.size()) == 0;
}
} // namespace

ImageFormat sniffImageFormat(std::span<const uint8_t> b) {
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return ImageFormat::Jpeg;
    if (startsWith(b, "\x89PNG\r\n\x1a\n"))
        return ImageFormat::Png;
    if (startsWith(b, "GIF87a") || startsWith(b, "GIF89a"))
        return ImageFormat::Gif;
    // Other RIFF files, such as WAV, share the first tag; the four bytes between the tags hold the
    // chunk size.
    if (startsWith(b, "RIFF") && startsWith(b, "WEBP", 8))
        return ImageFormat::WebP;
    // "BM" alone is common in text; ask for a known info header size too.
    if (startsWith(b, "BM") && b.size() >= 18) {
        // Put together byte by byte as little-endian, so alignment and the machine's byte order do
        // not matter.
        const uint32_t dib = uint32_t(b[14]) | uint32_t(b[15]) << 8 | uint32_t(b[16]) << 16 | uint32_t(b[17]) << 24;
        if (dib == 12 || dib == 40 || dib == 52 || dib == 56 || dib == 64 || dib == 108 || dib == 124)
            return ImageFormat::Bmp;
    }
    return ImageFormat::Unknown;
}

PixelSize boundedPixelSize(int width, int height, int maxPixelSize) {
    const int longSide = std::max(width, height);
    if (maxPixelSize <= 0 || longSide <= maxPixelSize)
        return {width, height};
    // Example: 4000 x 3000 bound to 1000 gives k = 0.25 and 1000 x 750. The long side is assigned,
    // not multiplied, so float rounding cannot miss the bound; the short side of 5000 x 1 bound to
    // 100 would round to 0 and is held at 1.
    const double k = double(maxPixelSize) / longSide;
    const int w = width >= height ? maxPixelSize : std::max(1, int(std::lround(width * k)));
    const int h = height > width ? maxPixelSize : std::max(1, int(std::lround(height * k)));
    return {w, h};
}

std::string_view mimeType(ImageFormat f) {
    switch (f) {
    case ImageFormat::Jpeg:
        return "image/jpeg";
    case ImageFormat::Png:
        return "image/png";
    case ImageFormat::Gif:
        return "image/gif";
    case ImageFormat::Bmp:
        return "image/bmp";
    case ImageFormat::WebP:
        return "image/webp";
    case ImageFormat::Unknown:
        break;
    }
    return {};
}

std::string_view fileExtension(ImageFormat f) {
    switch (f) {
    case ImageFormat::Jpeg:
        return "jpg";
    case ImageFormat::Png:
        return "png";
    case ImageFormat::Gif:
        return "gif";
    case ImageFormat::Bmp:
        return "bmp";
    case ImageFormat::WebP:
        return "webp";
    case ImageFormat::Unknown:
        break;
    }
    return {};
}

} // namespace gfx
