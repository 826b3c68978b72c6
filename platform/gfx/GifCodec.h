#pragma once
// GIF: a structure walk that reads the frame list, delays, disposal and loop count without decompressing,
// and a frame cursor (giflib underneath) that composes frames onto the logical screen as viewers show them:
// frame i is the screen after frames 0..i with their disposal methods applied. Going forward is cheap; going
// back restarts from the first frame.
//
// Not thread-safe: one cursor per user (ImageSource guards its own).

#include "platform/gfx/ImageFormat.h"

#include <memory>
#include <optional>
#include <vector>

struct GifFileType;

namespace gfx {

struct GifFrameInfo {
    int x = 0, y = 0, width = 0, height = 0;
    bool hasControl = false;   // a graphic control extension precedes the frame
    int delayCentiseconds = 0; // as stored; 0 without a control extension
    int disposal = 0;          // 0..7 as stored
    int transparentIndex = -1;
    bool interlaced = false;
    bool complete = false; // all of its image data is present
};

struct GifInfo {
    int width = 0; // logical screen
    int height = 0;
    bool hasGlobalColorMap = false;
    int loopCount = -1; // from the looping application extension; -1 when the file has none
    std::vector<GifFrameInfo> frames;
    bool truncated = false;
    bool corrupt = false;

    // The delay of a frame in seconds as stored, and as the platform reports it: delays of 10 ms and less
    // become 100 ms, as browsers play them.
    static double unclampedDelay(const GifFrameInfo& f) { return f.delayCentiseconds / 100.0; }
    static double clampedDelay(const GifFrameInfo& f) {
        const double d = unclampedDelay(f);
        return d < 0.011 ? 0.1 : d;
    }
};

class GifCodec {
public:
    // The structure of the file; nothing when it is not a GIF or has no logical screen.
    static std::optional<GifInfo> scan(std::span<const uint8_t> data);
    // The first frame.
    static DecodedBitmap decode(std::span<const uint8_t> data, const DecodeOptions& options = {});

    // A cursor over the frames of data, which must outlive it.
    GifCodec(std::span<const uint8_t> data, const DecodeOptions& options = {});
    ~GifCodec();
    GifCodec(const GifCodec&) = delete;
    GifCodec& operator=(const GifCodec&) = delete;

    // The composed screen after frame index; a partial frame comes with Truncated or Corrupt.
    DecodedBitmap frame(size_t index);

    // Reads the file's bytes for giflib.
    int read(uint8_t* buffer, int length);

private:
    bool restart();
    // Decodes the next image of the file onto the canvas; false at the end or on an error.
    bool advance();

    std::span<const uint8_t> data_;
    DecodeOptions options_;
    size_t offset_ = 0;
    GifFileType* gif_ = nullptr;
    std::shared_ptr<Bitmap> canvas_;
    std::shared_ptr<Bitmap> saved_; // the canvas before a frame with disposal 3
    GifFrameInfo pendingDispose_;   // the last frame drawn, whose disposal applies before the next
    bool havePending_ = false;
    size_t drawn_ = 0; // frames composed so far
    DecodeError lastError_ = DecodeError::None;
    bool ended_ = false;
    bool lastFramePartial_ = false;
    // Pixels decoded, saved and copied out since the start: a small hostile file can otherwise make the decoder
    // expand huge frames, or copy a huge canvas, over and over.
    int64_t workDone_ = 0;
    static constexpr int64_t kWorkBudgetFactor = 8;
    // Adds to the work; false once it passes the budget.
    bool spend(int64_t pixels);
};

} // namespace gfx
