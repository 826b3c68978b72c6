#pragma once
// EXIF metadata <-> property dictionaries. Reading turns a TIFF/EXIF block into "{TIFF}", "{Exif}" and
// "{GPS}" dictionaries (and the top-level "Orientation"); building turns such dictionaries back into a
// block for a JPEG's APP1 segment. Values: texts for ASCII tags, numbers for single numbers, arrays of
// numbers for lists, GPS latitude and longitude as decimal degrees (the hemisphere stays in the Ref key),
// GPS time as "HH:mm:ss" text, versions as arrays of digits ([2, 2, 1] for "0221"), the user comment as text.
// Keys outside the known table are left out on reading and ignored on writing.
//
// libexif parses and lays out the block; nothing here trusts its input.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gfx {

class Exif {
public:
    // A block with or without the "Exif\0\0" prefix (as JPEG APP1, or raw TIFF as in PNG and WebP). An
    // unreadable block gives an empty dictionary.
    static base::Dictionary read(std::span<const uint8_t> block);
    // The EXIF orientation (1..8) of a block; 1 when it has none.
    static int orientation(std::span<const uint8_t> block);
    // An APP1 payload ("Exif\0\0" and big-endian TIFF data) from the "{TIFF}", "{Exif}" and "{GPS}" entries
    // of properties. Nothing when none of them holds a key we write, or the block would not fit a segment.
    static std::optional<std::vector<uint8_t>> build(const base::Value& properties);
    // The JPEG with its EXIF replaced by one built from properties (pixels untouched). Nothing when the
    // bytes are not JPEG or nothing could be built.
    static std::optional<std::vector<uint8_t>> writeIntoJpeg(std::span<const uint8_t> jpeg,
                                                             const base::Value& properties);
};

} // namespace gfx
