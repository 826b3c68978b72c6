/*
 * Turns a bitmap file into pixels in two steps. readLayout reads the headers into a Layout, which
 * says where the palette and the pixels start and how the channels are packed. readHeader hands
 * out its header part, while decode goes on to the rows. Sizes are checked before the bitmap is
 * created, and rows are counted from the bytes present, so a short file can give both a bitmap and
 * an error.
 */
#include "platform/gfx/BmpCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace gfx {

namespace {

uint16_t bmpLe16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

// What readLayout found, with offsets counted from the start of the file. paletteEntries can be
// set for a file above 8 bits per pixel, where decode leaves it unused.
struct Layout {
    BmpHeader header;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    size_t paletteOffset = 0;
    int paletteEntries = 0;
    int paletteEntrySize = 4;
    size_t pixelOffset = 0;
};

// A channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    // An empty mask leaves max at 0, which get answers with 0 instead of dividing by it. The mask
    // 0x03E0 gives shift 5 and max 31.
    explicit Channel(uint32_t m) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    // Rounds while scaling: 16 of 31 gives (16 * 255 + 15) / 31 = 132. The product needs 64 bits
    // because a mask may span 32.
    uint8_t get(uint32_t v) const {
        if (!max)
            return 0;
        return uint8_t((uint64_t((v & mask) >> shift) * 255 + max / 2) / max);
    }
};

std::optional<Layout> readLayout(std::span<const uint8_t> d) {
    // 26 bytes are the 14 of the file header and the 12 of the shortest info header.
    if (sniffImageFormat(d) != ImageFormat::Bmp || d.size() < 26)
        return std::nullopt;
    Layout l;
    const uint32_t dib = le32(&d[14]);
    int32_t w, h;
    int bpp;
    if (dib == 12) {
        w = bmpLe16(&d[18]);
        h = int16_t(bmpLe16(&d[20]));
        bpp = bmpLe16(&d[24]);
        l.paletteEntrySize = 3;
    } else {
        if (d.size() < 14 + 40)
            return std::nullopt;
        w = int32_t(le32(&d[18]));
        h = int32_t(le32(&d[22]));
        bpp = bmpLe16(&d[28]);
        l.header.compression = le32(&d[30]);
        // Capped while still unsigned, so a huge count can neither turn negative nor overrun the
        // table in decode.
        l.paletteEntries = int(std::min<uint32_t>(le32(&d[46]), 256));
    }
    size_t next = 14 + dib;
    const uint32_t c = l.header.compression;
    if (c == kBitFields || c == kAlphaBitFields) {
        const size_t maskCount = c == kAlphaBitFields ? 4 : 3;
        // Masks sit inside headers of 52 bytes and more, else right after a 40-byte header.
        const size_t at = 14 + 40;
        for (size_t i = 0; i < maskCount && d.size() >= at + (i + 1) * 4; ++i)
            l.masks[i] = le32(&d[at + i * 4]);
        // A header this long holds the alpha mask itself, so it is read even when the compression
        // value names three masks.
        if (dib >= 56 && d.size() >= at + 16)
            l.masks[3] = le32(&d[at + 12]);
        if (dib == 40)
            next += maskCount * 4;
    }
    // INT32_MIN has no positive counterpart, so the negation below would overflow.
    if (w <= 0 || h == 0 || h == INT32_MIN)
        return std::nullopt;
    l.header.width = w;
    l.header.topDown = h < 0;
    l.header.height = h < 0 ? -h : h;
    l.header.bitsPerPixel = bpp;
    l.header.hasAlpha = l.masks[3] != 0;
    if (bpp <= 8 && (bpp == 1 || bpp == 4 || bpp == 8)) {
        // A count of 0 stands for the full table, 16 entries at 4 bits.
        if (l.paletteEntries == 0)
            l.paletteEntries = 1 << bpp;
        l.paletteOffset = next;
        next += size_t(l.paletteEntries) * size_t(l.paletteEntrySize);
    }
    const uint32_t off = le32(&d[10]);
    // An offset that points into the headers or past the file is replaced by the place right
    // behind headers, masks and palette. That place may lie past the end too; decode then finds no
    // rows.
    l.pixelOffset = off >= 14 + 12 && off <= d.size() ? off : next;
    return l;
}

} // namespace

// Succeeds for depths and compressions that decode reports as Unsupported.
base::Result<BmpHeader> BmpCodec::readHeader(std::span<const uint8_t> data) {
    const auto l = readLayout(data);
    if (!l)
        return base::fail(sniffImageFormat(data) == ImageFormat::Bmp ? DecodeError::Corrupt : DecodeError::Unrecognized,
                          "BMP: no header that reads");
    return l->header;
}

DecodedBitmap BmpCodec::decode(std::span<const uint8_t> d, const DecodeOptions& options) {
    DecodedBitmap result;
    const auto layout = readLayout(d);
    if (!layout) {
        result.error = sniffImageFormat(d) == ImageFormat::Bmp ? DecodeError::Truncated : DecodeError::Unrecognized;
        return result;
    }
    const Layout& l = *layout;
    const BmpHeader& h = l.header;
    const int bpp = h.bitsPerPixel;
    const bool bitFields = h.compression == kBitFields || h.compression == kAlphaBitFields;
    if ((h.compression != kRgb && !bitFields) || (bitFields && bpp != 16 && bpp != 32) ||
        !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) {
        result.error = DecodeError::Unsupported;
        return result;
    }
    if (int64_t(h.width) * h.height > options.maxPixels) {
        result.error = DecodeError::TooLarge;
        return result;
    }
    uint32_t palette[256];
    // Entries missing from the file stay opaque black, and with 256 of them an 8-bit index stays
    // inside the table.
    std::fill_n(palette, 256, 0xff000000u);
    for (int i = 0; i < l.paletteEntries && bpp <= 8; ++i) {
        const size_t at = l.paletteOffset + size_t(i) * size_t(l.paletteEntrySize);
        if (at + 3 > d.size())
            break;
        palette[i] = pixel::argb(255, d[at + 2], d[at + 1], d[at]);
    }
    uint32_t masks[4] = {l.masks[0], l.masks[1], l.masks[2], l.masks[3]};
    // Without masks, 16-bit pixels hold five bits per channel. The alpha mask stays 0, so they
    // come out opaque.
    if (!bitFields && bpp == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);

    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, which take 12 bytes.
    const size_t stride = (size_t(h.width) * size_t(bpp) + 31) / 32 * 4;
    const size_t available = d.size() > l.pixelOffset ? d.size() - l.pixelOffset : 0;
    // A row cut in the middle is dropped. In a bottom-up file the missing rows are the top of the
    // picture.
    const int rows = int(std::min<size_t>(size_t(h.height), available / stride));
    if (rows == 0) {
        result.error = DecodeError::Truncated;
        return result;
    }
    result.bitmap = Bitmap::create(h.width, h.height);
    if (!result.bitmap) {
        result.error = DecodeError::TooLarge;
        return result;
    }
    bool opaque = true;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* src = d.data() + l.pixelOffset + size_t(r) * stride;
        uint32_t* out = result.bitmap->row(h.topDown ? r : h.height - 1 - r);
        for (int x = 0; x < h.width; ++x) {
            uint32_t p;
            switch (bpp) {
            case 1:
                // The leftmost pixel is the highest bit: x = 9 reads bit 6 of byte 1.
                p = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                p = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
                break;
            case 8:
                p = palette[src[x]];
                break;
            case 24:
                p = pixel::argb(255, src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
                break;
            default: {
                const uint32_t v = bpp == 16 ? bmpLe16(src + x * 2) : le32(src + x * 4);
                if (bpp == 32 && !bitFields) {
                    p = pixel::argb(255, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
                } else {
                    const uint8_t a = masks[3] ? alpha.get(v) : 255;
                    p = pixel::premultiply(red.get(v), green.get(v), blue.get(v), a);
                }
            }
            }
            opaque = opaque && (p >> 24) == 255;
            out[x] = p;
        }
    }
    result.bitmap->setOpaque(opaque && rows == h.height);
    if (rows < h.height)
        result.error = DecodeError::Truncated;
    return result;
}

} // namespace gfx
