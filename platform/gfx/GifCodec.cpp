/*
 * Reads GIF data in two ways: a scan that walks the block structure without decompressing pixels,
 * and a cursor that draws frames one after another onto a canvas through the GIF library. Frames
 * build on what earlier ones left, so the cursor only moves forward; asking for an earlier frame
 * reopens the data and draws again from the first. The library pulls its bytes through read(),
 * whose offset also tells data that ran out from data that is malformed. Drawing, saving and
 * copying pixels are charged to one work budget, which restart() sets back to zero.
 */
#include "platform/gfx/GifCodec.h"

#include "platform/gfx/GifLibrary.h"

#include <algorithm>
#include <cstring>

namespace gfx {

namespace {

// The library's functions, where a GIF is open (so the library was opened).
const GifLibrary& gifLibrary() {
    return *GifLibrary::get();
}

// Little-endian: the bytes 0x2C 0x01 give 0x012C = 300.
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Passes over the sub-blocks that follow; returns false when the data ends first. Sets complete when the
// terminator was found.
bool skipSubBlocks(std::span<const uint8_t> d, size_t& i) {
    while (i < d.size()) {
        const uint8_t n = d[i++];
        if (n == 0)
            return true;
        // Compares with what remains, so i never passes the end. A block cut short moves i to the
        // end.
        if (d.size() - i < n) {
            i = d.size();
            return false;
        }
        i += n;
    }
    return false;
}

// UserData is the codec that restart() handed to DGifOpen.
int readFromCursor(GifFileType* gif, GifByteType* buffer, int length) {
    return static_cast<GifCodec*>(gif->UserData)->read(buffer, length);
}

// First row and row distance of the four interlace passes. Ten rows arrive as 0, 8, then 4, then
// 2, 6, then 1, 3, 5, 7, 9.
constexpr int kInterlaceStart[4] = {0, 4, 2, 1};
constexpr int kInterlaceStep[4] = {8, 8, 4, 2};

} // namespace

// Gives nothing only when the signature is not GIF or the 13 header bytes are incomplete. Later
// damage sets truncated or corrupt and keeps the frames found so far.
std::optional<GifInfo> GifCodec::scan(std::span<const uint8_t> d) {
    if (sniffImageFormat(d) != ImageFormat::Gif || d.size() < 13)
        return std::nullopt;
    GifInfo info;
    info.width = le16(&d[6]);
    info.height = le16(&d[8]);
    const uint8_t packed = d[10];
    info.hasGlobalColorMap = packed & 0x80;
    size_t i = 13;
    // The low three bits hold the table size, at three bytes an entry: 7 means 2 << 7 = 256
    // colours, or 768 bytes. If this passes the end, the loop's first check reports truncation.
    if (info.hasGlobalColorMap)
        i += 3u * (2u << (packed & 7));
    GifFrameInfo control;
    bool haveControl = false;
    while (true) {
        if (i >= d.size()) {
            info.truncated = true;
            break;
        }
        const uint8_t kind = d[i++];
        if (kind == 0x3B)
            break;
        if (kind == 0x21) {
            if (i >= d.size()) {
                info.truncated = true;
                break;
            }
            const uint8_t label = d[i++];
            // Here d[i] is the length byte of the sub-block and its payload starts at d[i + 1].
            // The fields are read without moving i, because skipSubBlocks() below has to start at
            // that length byte.
            if (label == 0xF9 && i + 5 <= d.size() && d[i] >= 4) {
                control = GifFrameInfo{};
                control.hasControl = true;
                control.disposal = (d[i + 1] >> 2) & 7;
                control.delayCentiseconds = le16(&d[i + 2]);
                control.transparentIndex = (d[i + 1] & 1) ? d[i + 4] : -1;
                haveControl = true;
            } else if (label == 0xFF && i + 12 <= d.size() && d[i] == 11 &&
                       (std::memcmp(&d[i + 1], "NETSCAPE2.0", 11) == 0 ||
                        std::memcmp(&d[i + 1], "ANIMEXTS1.0", 11) == 0)) {
                const size_t sub = i + 12;
                if (sub + 4 <= d.size() && d[sub] >= 3 && d[sub + 1] == 1)
                    info.loopCount = le16(&d[sub + 2]);
            }
            if (!skipSubBlocks(d, i)) {
                info.truncated = true;
                break;
            }
            continue;
        }
        if (kind == 0x2C) {
            if (d.size() - i < 9) {
                info.truncated = true;
                break;
            }
            // A control block applies to the next image alone, so it is used up here and a
            // following image without one gets the defaults.
            GifFrameInfo f = haveControl ? control : GifFrameInfo{};
            haveControl = false;
            f.x = le16(&d[i]);
            f.y = le16(&d[i + 2]);
            f.width = le16(&d[i + 4]);
            f.height = le16(&d[i + 6]);
            const uint8_t flags = d[i + 8];
            f.interlaced = flags & 0x40;
            i += 9;
            if (flags & 0x80)
                i += 3u * (2u << (flags & 7));
            // The LZW minimum code size, then the data sub-blocks.
            i += 1;
            // The colour table and code size may have carried i past the end. That has to be
            // tested before skipSubBlocks(), which subtracts i from the unsigned size.
            f.complete = i <= d.size() && skipSubBlocks(d, i);
            // An incomplete frame is listed too, marked by its complete flag.
            info.frames.push_back(f);
            if (!f.complete) {
                info.truncated = true;
                break;
            }
            continue;
        }
        // Anything else breaks the block structure; what came before stands.
        info.corrupt = true;
        break;
    }
    return info;
}

DecodedBitmap GifCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) {
    // The constructor opens nothing; the first frame() call finds no open GIF and runs restart().
    GifCodec cursor(data, options);
    return cursor.frame(0);
}

GifCodec::GifCodec(std::span<const uint8_t> data, const DecodeOptions& options) : data_(data), options_(options) {}

GifCodec::~GifCodec() {
    if (gif_)
        gifLibrary().DGifCloseFile(gif_, nullptr);
}

// Copies what is left, up to length, and returns 0 at the end. The library takes a short count as
// a read failure, and offset_ then stands at the end of the data.
int GifCodec::read(uint8_t* buffer, int length) {
    if (length <= 0 || offset_ >= data_.size())
        return 0;
    const size_t n = std::min(size_t(length), data_.size() - offset_);
    std::memcpy(buffer, data_.data() + offset_, n);
    offset_ += n;
    return int(n);
}

// Puts the cursor before the first frame with a new, transparent canvas. Every field that
// describes progress has to be reset here, since frame() decides from drawn_ how many frames to
// draw.
bool GifCodec::restart() {
    if (gif_)
        gifLibrary().DGifCloseFile(gif_, nullptr);
    // Cleared right after closing, so that neither a failed return below nor the destructor closes
    // the same handle twice.
    gif_ = nullptr;
    offset_ = 0;
    canvas_.reset();
    saved_.reset();
    havePending_ = false;
    drawn_ = 0;
    workDone_ = 0;
    ended_ = false;
    lastFramePartial_ = false;
    lastError_ = DecodeError::None;
    if (sniffImageFormat(data_) != ImageFormat::Gif) {
        lastError_ = DecodeError::Unrecognized;
        return false;
    }
    int error = 0;
    // Opening already reads the header through read(), which is why offset_ is reset beforehand.
    gif_ = GifLibrary::get() ? GifLibrary::get()->DGifOpen(this, readFromCursor, &error) : nullptr;
    if (!gif_) {
        lastError_ = data_.size() < 13 ? DecodeError::Truncated : DecodeError::Corrupt;
        return false;
    }
    const int w = gif_->SWidth, h = gif_->SHeight;
    if (w <= 0 || h <= 0) {
        lastError_ = DecodeError::Corrupt;
        return false;
    }
    // Multiplied in 64 bits, as two 16-bit sides can overflow an int, and checked before the
    // canvas is allocated.
    if (int64_t(w) * h > options_.maxPixels) {
        lastError_ = DecodeError::TooLarge;
        return false;
    }
    canvas_ = Bitmap::create(w, h);
    if (!canvas_) {
        lastError_ = DecodeError::TooLarge;
        return false;
    }
    return true;
}

// Draws the next frame: reads records up to an image, disposes of the previous frame, then paints
// the new one. It returns false when no frame was drawn; ended_ then keeps later calls from
// touching the library until a restart.
bool GifCodec::advance() {
    if (!gif_ || !canvas_ || ended_)
        return false;
    GifFrameInfo control;
    bool haveControl = false;
    while (true) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (gifLibrary().DGifGetRecordType(gif_, &type) == GIF_ERROR) {
            // If all bytes were consumed the data was cut short; with bytes left over, their
            // content is at fault.
            lastError_ = offset_ >= data_.size() ? DecodeError::Truncated : DecodeError::Corrupt;
            ended_ = true;
            return false;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            ended_ = true;
            return false;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (gifLibrary().DGifGetExtension(gif_, &code, &ext) == GIF_ERROR) {
                lastError_ = offset_ >= data_.size() ? DecodeError::Truncated : DecodeError::Corrupt;
                ended_ = true;
                return false;
            }
            // ext[0] is the length of the sub-block, so the fields start at ext[1], the same
            // layout that scan() reads.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                control = GifFrameInfo{};
                control.hasControl = true;
                control.disposal = (ext[1] >> 2) & 7;
                control.delayCentiseconds = ext[2] | ext[3] << 8;
                control.transparentIndex = (ext[1] & 1) ? ext[4] : -1;
                haveControl = true;
            }
            // The remaining sub-blocks have to be consumed before the next record can be read; ext
            // becomes null at the terminator.
            while (ext) {
                if (gifLibrary().DGifGetExtensionNext(gif_, &ext) == GIF_ERROR) {
                    lastError_ = offset_ >= data_.size() ? DecodeError::Truncated : DecodeError::Corrupt;
                    ended_ = true;
                    return false;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) {
            lastError_ = DecodeError::Corrupt;
            ended_ = true;
            return false;
        }
        if (gifLibrary().DGifGetImageDesc(gif_) == GIF_ERROR) {
            lastError_ = offset_ >= data_.size() ? DecodeError::Truncated : DecodeError::Corrupt;
            ended_ = true;
            return false;
        }
        break;
    }

    // The previous frame's disposal.
    if (havePending_) {
        // Disposal waits until the next frame is due, because frame() must still copy the canvas
        // with the previous frame on it. Method 2 clears that frame's area to transparent, method
        // 3 brings back the pixels saved before it was drawn; others leave the canvas alone.
        const GifFrameInfo& p = pendingDispose_;
        if (p.disposal == 2) {
            // A frame may reach outside the canvas: x = 90 with width 20 on a canvas of 100 clears
            // columns 90 to 99.
            const int x0 = std::clamp(p.x, 0, canvas_->width()), x1 = std::clamp(p.x + p.width, 0, canvas_->width());
            const int y0 = std::clamp(p.y, 0, canvas_->height()), y1 = std::clamp(p.y + p.height, 0, canvas_->height());
            for (int y = y0; y < y1; ++y)
                std::fill(canvas_->row(y) + x0, canvas_->row(y) + x1, 0u);
        } else if (p.disposal == 3 && saved_) {
            std::memcpy(canvas_->pixels(), saved_->pixels(), canvas_->bytesPerRow() * size_t(canvas_->height()));
        }
    }

    const GifImageDesc& desc = gif_->Image;
    GifFrameInfo f = haveControl ? control : GifFrameInfo{};
    f.x = desc.Left;
    f.y = desc.Top;
    f.width = desc.Width;
    f.height = desc.Height;
    f.interlaced = desc.Interlace;
    const int64_t canvasPixels = int64_t(canvas_->width()) * canvas_->height();
    // The cost is the frame's pixels plus a whole canvas if it has to be saved: a 10 x 10 frame
    // with disposal 3 on a 100 x 100 canvas costs 100 + 10000.
    if (f.width <= 0 || f.height <= 0 || int64_t(f.width) * f.height > options_.maxPixels ||
        !spend(int64_t(f.width) * f.height + (f.disposal == 3 ? canvasPixels : 0))) {
        lastError_ = f.width <= 0 || f.height <= 0 ? DecodeError::Corrupt : DecodeError::TooLarge;
        ended_ = true;
        return false;
    }
    // Saved after the previous disposal and before drawing, so it holds exactly what this frame
    // will cover. The bitmap is allocated once and reused.
    if (f.disposal == 3) {
        if (!saved_)
            saved_ = Bitmap::create(canvas_->width(), canvas_->height());
        if (saved_)
            std::memcpy(saved_->pixels(), canvas_->pixels(), canvas_->bytesPerRow() * size_t(canvas_->height()));
    }

    // The palette: the frame's own, else the screen's; indices past it draw black.
    uint32_t palette[256];
    std::fill_n(palette, 256, 0xff000000u);
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif_->SColorMap;
    if (map && map->Colors)
        for (int c = 0; c < std::min(map->ColorCount, 256); ++c)
            palette[c] = pixel::argb(255, map->Colors[c].Red, map->Colors[c].Green, map->Colors[c].Blue);
    if (f.transparentIndex >= 0 && f.transparentIndex < 256)
        palette[f.transparentIndex] = 0;

    std::vector<GifPixelType> line(size_t(f.width));
    int pass = 0, row = f.interlaced ? kInterlaceStart[0] : 0;
    bool failed = false;
    for (int n = 0; n < f.height; ++n) {
        // Rows outside the canvas are read as well, since the compressed rows come in sequence and
        // cannot be skipped.
        if (gifLibrary().DGifGetLine(gif_, line.data(), f.width) == GIF_ERROR) {
            failed = true;
            break;
        }
        const int y = f.y + row;
        if (y >= 0 && y < canvas_->height()) {
            uint32_t* out = canvas_->row(y);
            const int x0 = std::max(0, f.x), x1 = std::min(canvas_->width(), f.x + f.width);
            for (int x = x0; x < x1; ++x) {
                const GifPixelType index = line[size_t(x - f.x)];
                // A transparent index leaves the canvas pixel as it is, so earlier frames show
                // through.
                if (int(index) != f.transparentIndex)
                    out[x] = palette[index];
            }
        }
        if (f.interlaced) {
            row += kInterlaceStep[pass];
            // Short images can skip whole passes, hence the loop. With height 3, row 0 is followed
            // by 8, then 4, both too large, then 2; after it comes 6, too large, then 1.
            while (row >= f.height && pass < 3)
                row = kInterlaceStart[++pass];
        } else {
            ++row;
        }
    }
    pendingDispose_ = f;
    havePending_ = true;
    ++drawn_;
    // A frame that broke off still counts as drawn, with the rows decoded so far on the canvas,
    // but it is the last one.
    lastFramePartial_ = failed;
    if (failed) {
        lastError_ = offset_ >= data_.size() ? DecodeError::Truncated : DecodeError::Corrupt;
        ended_ = true;
    }
    return true;
}

bool GifCodec::spend(int64_t pixels) {
    // The charge stays even when it is refused, so once the budget is exceeded further work is
    // refused until restart().
    workDone_ += pixels;
    return workDone_ <= kWorkBudgetFactor * options_.maxPixels;
}

DecodedBitmap GifCodec::frame(size_t index) {
    DecodedBitmap result;
    // With three frames drawn, index 2 copies the canvas as it stands, index 3 draws one more, and
    // index 1 needs a restart because the canvas has moved past it.
    if (!gif_ || !canvas_ || drawn_ > index + 1) {
        if (!restart()) {
            result.error = lastError_;
            return result;
        }
    }
    while (drawn_ < index + 1) {
        if (!advance())
            break;
    }
    if (drawn_ < index + 1) {
        // A clean end before the requested frame leaves no error behind, so an index past the last
        // frame is reported as Corrupt.
        result.error = lastError_ == DecodeError::None ? DecodeError::Corrupt : lastError_;
        return result;
    }
    // Every frame handed out is a copy of the whole canvas: that is work too.
    auto copy = spend(int64_t(canvas_->width()) * canvas_->height()) ? Bitmap::copyOf(*canvas_) : nullptr;
    if (!copy) {
        result.error = DecodeError::TooLarge;
        return result;
    }
    bool opaque = true;
    // Looks at the alpha byte of each pixel and stops at the first one that is not fully opaque.
    for (int y = 0; y < copy->height() && opaque; ++y)
        for (int x = 0; x < copy->width() && opaque; ++x)
            opaque = (copy->row(y)[x] >> 24) == 255;
    copy->setOpaque(opaque);
    result.bitmap = std::move(copy);
    // An error met while drawing this very frame makes it partial.
    if (lastFramePartial_ && drawn_ == index + 1)
        result.error = lastError_;
    return result;
}

} // namespace gfx
