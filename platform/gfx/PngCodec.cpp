/*
 * Feeds a whole PNG to libpng's progressive reader and collects the rows in a bitmap, or turns a
 * bitmap into straight rows and lets libpng append the file to a vector. The callbacks share a job
 * struct: decoding moves from onInfo, which sets the pixel layout and allocates, through onRow to
 * onEnd. Errors jump back to the setjmp in decodeStep or pngEncodeStep, so the bitmap and the
 * vectors live in decode and encode, outside the frames jumped over. readHeader parses the leading
 * chunks itself, without libpng.
 */
#include "platform/gfx/PngCodec.h"

#include "platform/gfx/PixelRows.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

namespace gfx {

namespace {

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// --- Decoding (plain C data in every frame libpng can jump out of) ----------------------------------------------

struct PngDecodeJob {
    png_structp png;
    png_infop info;
    int64_t maxPixels;
    // Set by the info callback through the caller's allocator.
    void* owner; // the caller's DecodeState
    uint8_t* (*allocate)(void* owner, int width, int height);
    // Points into the bitmap held by the owner; null until onInfo has allocated it, which onRow
    // tests.
    uint8_t* out;
    size_t stride;
    int width;
    int height;
    // Highest row index seen plus one, not a count: interlaced passes visit a row several times.
    int rowsSeen;
    // Also set when the allocation fails, so decode reports both as TooLarge.
    bool tooLarge;
    bool finished;
    bool alphaFilled; // no alpha in the file: every pixel gets 0xFF
};

void onWarning(png_structp, png_const_charp) {}
// libpng requires that its error handler never returns; the 1 makes setjmp answer non-zero in the
// step that was running.
void onError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void onInfo(png_structp png, png_infop info) {
    auto* j = static_cast<PngDecodeJob*>(png_get_progressive_ptr(png));
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
    // Multiplied in 64 bits, since two large sides would overflow an int, and checked before
    // anything is allocated.
    if (w == 0 || h == 0 || int64_t(w) * int64_t(h) > j->maxPixels) {
        j->tooLarge = true;
        png_error(png, "too large");
    }
    // Palettes, low-depth grey and tRNS are expanded, 16-bit samples cut to 8 and grey spread to
    // three channels, so that the different colour types all arrive as four bytes B, G, R, A.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // png_set_expand already turns tRNS into alpha, so the 0xFF filler is for files with neither
    // source of alpha.
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        j->alphaFilled = true;
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // onRow steps by four bytes a pixel, so another layout stops here before memory is written.
    if (png_get_rowbytes(png, info) != size_t(w) * 4)
        png_error(png, "unexpected row size");
    j->out = j->allocate(j->owner, int(w), int(h));
    if (!j->out) {
        j->tooLarge = true;
        png_error(png, "no memory");
    }
    j->width = int(w);
    j->height = int(h);
    j->stride = size_t(w) * 4;
}

void onRow(png_structp png, png_bytep row, png_uint_32 y, int) {
    auto* j = static_cast<PngDecodeJob*>(png_get_progressive_ptr(png));
    // libpng passes a null row when an interlace pass brings nothing new for it.
    if (!row || !j->out || int(y) >= j->height)
        return;
    png_progressive_combine_row(png, j->out + j->stride * y, row);
    j->rowsSeen = std::max(j->rowsSeen, int(y) + 1);
}

void onEnd(png_structp png, png_infop) {
    auto* j = static_cast<PngDecodeJob*>(png_get_progressive_ptr(png));
    j->finished = true;
}

bool decodeStep(PngDecodeJob* j, const uint8_t* data, size_t size) {
    // An error inside png_process_data comes back here with a non-zero value. True means no error
    // was raised, not a whole picture: cut data simply runs out, and finished stays false.
    if (setjmp(png_jmpbuf(j->png)))
        return false;
    png_set_progressive_read_fn(j->png, j, onInfo, onRow, onEnd);
    // Chunk sizes are bounded so a hostile text or profile chunk cannot claim gigabytes.
    png_set_chunk_malloc_max(j->png, 16 << 20);
    png_set_chunk_cache_max(j->png, 1000);
    // Sides up to the format's own 2^31 - 1 are let through; maxPixels in onInfo decides.
    png_set_user_limits(j->png, 0x7fffffff, 0x7fffffff);
    png_process_data(j->png, j->info, const_cast<png_bytep>(data), size);
    return true;
}

struct DecodeState {
    std::shared_ptr<Bitmap> bitmap;
};

uint8_t* allocateBitmap(void* owner, int width, int height) {
    auto* state = static_cast<DecodeState*>(owner);
    state->bitmap = Bitmap::create(width, height);
    return state->bitmap ? reinterpret_cast<uint8_t*>(state->bitmap->pixels()) : nullptr;
}

// --- Encoding --------------------------------------------------------------------------------------------------

struct PngEncodeJob {
    png_structp png;
    png_infop info;
    std::vector<uint8_t>* out; // owned by the caller's frame
    png_bytep* rows;
    int width;
    int height;
    bool alpha;
    bool quick;
    bool failed;
};

void onWrite(png_structp png, png_bytep data, size_t length) {
    auto* j = static_cast<PngEncodeJob*>(png_get_io_ptr(png));
    bool ok = true;
    // An exception must not unwind through libpng's C frames, and the jump is made after the
    // handler has ended, so bad_alloc becomes a flag first and png_error second.
    try {
        j->out->insert(j->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        j->failed = true;
        png_error(png, "no memory");
    }
}

void onFlush(png_structp) {}

bool pngEncodeStep(PngEncodeJob* j) {
    if (setjmp(png_jmpbuf(j->png)))
        return false;
    png_set_write_fn(j->png, j, onWrite, onFlush);
    png_set_IHDR(j->png, j->info, png_uint_32(j->width), png_uint_32(j->height), 8,
                 j->alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Fixed settings keep the bytes stable across runs and library builds of the same version. Trying every row
    // filter is what costs most; a quick picture takes rows as they are.
    png_set_compression_level(j->png, j->quick ? 1 : 6);
    png_set_filter(j->png, PNG_FILTER_TYPE_BASE, j->quick ? PNG_FILTER_NONE : PNG_ALL_FILTERS);
    png_write_info(j->png, j->info);
    png_write_image(j->png, j->rows);
    png_write_end(j->png, j->info);
    return true;
}

} // namespace

base::Result<PngHeader> PngCodec::readHeader(std::span<const uint8_t> d) {
    if (sniffImageFormat(d) != ImageFormat::Png)
        return base::fail(DecodeError::Unrecognized, "not a PNG");
    // 8 bytes of signature and 25 of IHDR: length, type, 13 of data and checksum.
    if (d.size() < 33)
        return base::fail(DecodeError::Truncated, "PNG: cut before its header");
    if (std::memcmp(&d[12], "IHDR", 4) != 0)
        return base::fail(DecodeError::Corrupt, "PNG: no IHDR first");
    PngHeader h;
    // A side above 2^31 - 1 would turn negative as an int.
    h.width = int(std::min<uint32_t>(be32(&d[16]), 0x7fffffff));
    h.height = int(std::min<uint32_t>(be32(&d[20]), 0x7fffffff));
    const uint8_t colorType = d[25];
    // The bit of value 4 marks alpha: colour types 4 (grey) and 6 (RGB).
    h.hasAlpha = (colorType & 4) != 0;
    h.interlaced = d[28] != 0;
    if (h.width == 0 || h.height == 0)
        return base::fail(DecodeError::Corrupt, "PNG: no pixels");
    // Walk the chunks for a transparency chunk and EXIF, up to the image data.
    size_t i = 8;
    // exif stays a view into d, so the caller must keep those bytes alive.
    while (i + 8 <= d.size()) {
        const uint32_t len = be32(&d[i]);
        const uint8_t* type = &d[i + 4];
        // Compared by subtraction so a huge length cannot wrap; a chunk cut short ends the walk
        // and keeps what was found.
        if (len > d.size() - i - 8)
            break;
        if (std::memcmp(type, "tRNS", 4) == 0)
            h.hasAlpha = true;
        else if (std::memcmp(type, "eXIf", 4) == 0 && h.exif.empty())
            h.exif = d.subspan(i + 8, len);
        else if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            break;
        if (d.size() - i - 8 - len < 4)
            break;
        // Length, type and checksum take 12 bytes: IHDR's 13 lead from 8 to 33.
        i += size_t(len) + 12;
    }
    return h;
}

DecodedBitmap PngCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) {
    DecodedBitmap result;
    if (sniffImageFormat(data) != ImageFormat::Png) {
        result.error = DecodeError::Unrecognized;
        return result;
    }
    DecodeState state;
    PngDecodeJob job{};
    job.maxPixels = options.maxPixels;
    job.owner = &state;
    job.allocate = allocateBitmap;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!job.png) {
        result.error = DecodeError::Corrupt;
        return result;
    }
    job.info = png_create_info_struct(job.png);
    const bool ok = job.info && decodeStep(&job, data.data(), data.size());
    png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);

    // tooLarge is asked first because it also ends in a libpng error, which would read as Corrupt.
    if (!state.bitmap || job.rowsSeen == 0) {
        result.error = job.tooLarge ? DecodeError::TooLarge : ok ? DecodeError::Truncated : DecodeError::Corrupt;
        return result;
    }
    // Rows were combined straight (interlace passes read them back); premultiply once at the end. A whole
    // picture without alpha is opaque as read (a cut one has rows never written).
    bool opaque = true;
    if (!job.alphaFilled || !job.finished) {
        for (int y = 0; y < state.bitmap->height(); ++y) {
            // The call stands before && so that every row is premultiplied, even after one that
            // was not opaque.
            opaque = pixel::premultiplyBgraRow(state.bitmap->row(y), state.bitmap->width()) && opaque;
        }
    }
    state.bitmap->setOpaque(opaque);
    result.bitmap = std::move(state.bitmap);
    // A damaged or cut file still hands over its rows along with the error.
    result.error = !ok ? DecodeError::Corrupt : job.finished ? DecodeError::None : DecodeError::Truncated;
    return result;
}

std::optional<std::vector<uint8_t>> PngCodec::encode(const Bitmap& bitmap, Effort effort) {
    const bool alpha = !bitmap.isOpaque();
    const int w = bitmap.width(), h = bitmap.height();
    const size_t channels = alpha ? 4 : 3;
    // Every byte is written before it is read: a screen's worth is not cleared first.
    const size_t size = size_t(w) * size_t(h) * channels;
    const auto pixels = std::make_unique_for_overwrite<uint8_t[]>(size);
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        uint8_t* dst = pixels.get() + size_t(y) * w * channels;
        rows[size_t(y)] = dst;
        pixel::unpremultiplyRow(bitmap.row(y), w, dst, int(channels));
    }
    std::vector<uint8_t> out;
    // A first guess of half the raw bytes; onWrite grows it when that is too little.
    out.reserve(size / 2 + 1024);
    PngEncodeJob job{};
    job.out = &out;
    job.rows = rows.data();
    job.width = w;
    job.height = h;
    job.alpha = alpha;
    job.quick = effort == Effort::Quick;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!job.png)
        return std::nullopt;
    job.info = png_create_info_struct(job.png);
    const bool ok = job.info && pngEncodeStep(&job);
    png_destroy_write_struct(&job.png, job.info ? &job.info : nullptr);
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace gfx
