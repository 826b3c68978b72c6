#pragma once
// JPEG through libjpeg-turbo: header walk, decode (also of truncated files, reduced DCT sizes), encode at
// any quality, and splicing an EXIF segment into existing bytes.
//
// libjpeg reports errors by longjmp. Every setjmp frame here holds plain C data only, so no C++ destructor
// is ever skipped; the owning C++ objects live in the callers' frames.

#include "platform/gfx/ImageFormat.h"

#include <optional>
#include <vector>

namespace gfx {

struct JpegHeader {
    int width = 0;
    int height = 0;
    int components = 0;
    bool progressive = false;
    // The payload of the first APP1 "Exif" segment ("Exif\0\0" and the TIFF data); empty when none.
    std::span<const uint8_t> exif;
};

class JpegCodec {
public:
    // Walks the markers up to the frame header; fails (DecodeError) when the data is not JPEG or ends before it.
    static base::Result<JpegHeader> readHeader(std::span<const uint8_t> data);
    static DecodedBitmap decode(std::span<const uint8_t> data, const DecodeOptions& options = {});
    // Quality 0.0 (smallest) to 1.0 (best). Alpha is dropped (the colours are taken over black, as the
    // premultiplied pixels are). Nothing only when the library fails.
    static std::optional<std::vector<uint8_t>> encode(const Bitmap& bitmap, double quality);
    // The same JPEG with its EXIF segment replaced by one holding exifPayload (which starts "Exif\0\0"), put
    // after SOI and any JFIF segment. Nothing when the data is not JPEG or the payload does not fit a segment.
    static std::optional<std::vector<uint8_t>> replaceExif(std::span<const uint8_t> jpeg,
                                                           std::span<const uint8_t> exifPayload);

private:
    static DecodedBitmap decodeOnce(std::span<const uint8_t> data, const DecodeOptions& options);
};

} // namespace gfx
