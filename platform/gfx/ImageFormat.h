#pragma once
// Picture file formats, recognised by their first bytes (files in the caches have no extension), and the
// result types every decoder shares.

#include "platform/base/Status.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace gfx {

enum class ImageFormat { Unknown, Jpeg, Png, Gif, Bmp, WebP };

// The format of a file by its signature; Unknown for anything else (too short included).
ImageFormat sniffImageFormat(std::span<const uint8_t> bytes);
// "image/jpeg" ...; empty for Unknown.
std::string_view mimeType(ImageFormat format);
// "jpg", "png", "gif", "bmp", "webp"; empty for Unknown.
std::string_view fileExtension(ImageFormat format);

enum class DecodeError {
    None,
    Unrecognized, // not a format we read
    Truncated,    // the data ends early: the bitmap, if any, holds what was decoded
    Corrupt,      // bad data: the bitmap, if any, holds what was decoded before it
    TooLarge,     // the declared size passes the pixel cap
    Unsupported,  // a valid file in a variant we do not decode
};
// A header that does not read fails with these codes as a base::Status of the domain "image".
constexpr std::string_view statusDomain(DecodeError) {
    return "image";
}

struct DecodeOptions {
    // Refuse pictures whose declared pixel count is above this.
    int64_t maxPixels = kMaxImagePixels;
    // Refuse animations whose frames, each a full canvas, hold more pixels than this together.
    int64_t maxAnimationPixels = kMaxAnimationPixels;
    // When positive, a bounded decode: the longer side of the result is at most this many pixels (the
    // aspect kept, never enlarged). A single codec may return a larger bitmap (JPEG decodes at the smallest
    // DCT size not below the bound); ImageDecoder cuts it to the exact size.
    int maxPixelSize = 0;
};

// A decoded frame. bitmap is set for a complete picture and for a partial one (error Truncated or Corrupt:
// the rows not decoded are transparent).
struct DecodedBitmap {
    std::shared_ptr<Bitmap> bitmap;
    DecodeError error = DecodeError::None;

    bool complete() const { return bitmap && error == DecodeError::None; }
};

// The pixel size of a bounded decode: the longer side brought down to maxPixelSize (never up), the other in
// proportion, rounded, at least 1.
struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};
PixelSize boundedPixelSize(int width, int height, int maxPixelSize);

// What the header says, without decoding pixels.
struct ImageHeader {
    ImageFormat format = ImageFormat::Unknown;
    int width = 0; // stored pixels, before any orientation
    int height = 0;
    bool hasAlpha = false;
    bool animated = false;
    int exifOrientation = 1;
};

} // namespace gfx
