#pragma once
// PNG through libpng: header walk, decode (progressive reader, so a truncated file gives the rows that
// arrived) and a byte-stable encode (the same pixels always give the same bytes: fixed settings, no time
// chunk).
//
// libpng reports errors by longjmp; its setjmp frames hold plain C data only.

#include "platform/gfx/ImageFormat.h"

#include <optional>
#include <vector>

namespace gfx {

struct PngHeader {
    int width = 0;
    int height = 0;
    bool hasAlpha = false; // an alpha channel or a transparency chunk
    bool interlaced = false;
    // The eXIf chunk (TIFF data without the "Exif\0\0" prefix); empty when none.
    std::span<const uint8_t> exif;
};

class PngCodec {
public:
    static base::Result<PngHeader> readHeader(std::span<const uint8_t> data);
    static DecodedBitmap decode(std::span<const uint8_t> data, const DecodeOptions& options = {});
    // How hard the encoder works: Small for what is kept or sent; Quick for a picture looked at once (a screen's
    // snapshot), in a third of the time and about twice the bytes.
    enum class Effort { Small, Quick };
    // RGB for an opaque bitmap, RGBA otherwise; colours un-premultiplied.
    static std::optional<std::vector<uint8_t>> encode(const Bitmap& bitmap, Effort effort = Effort::Small);
};

} // namespace gfx
