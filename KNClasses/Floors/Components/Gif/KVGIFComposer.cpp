#include "KNClasses/Floors/Components/Gif/KVGIFComposer.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/ImageDecoder.h"

namespace {

constexpr double kDefaultDelay = 10; // hundredths

// Whether as many pictures as there are frames, each of the largest screen a frame file declares, fit.
bool fitsBudget(const LoopreelFrameList& frames, int64_t maxTotalPixels) {
    int width = 0, height = 0;
    for (const LoopreelFrame& frame : frames) {
        if (const auto header = gfx::ImageDecoder::readHeader(frame.data);
            header && int64_t(header->width) * header->height > int64_t(width) * height) {
            width = header->width;
            height = header->height;
        }
    }
    return gfx::animationFits(width, height, frames.size(), maxTotalPixels);
}

} // namespace

KVGIFAnimation KVGIFComposer::compose(const LoopreelFrameList& frames, int64_t maxTotalPixels) {
    KVGIFAnimation out;
    if (!fitsBudget(frames, maxTotalPixels)) {
        out.error = gfx::DecodeError::TooLarge;
        return out;
    }
    // Pictures are decoded one at a time as they are drawn; the first that decodes sets the canvas.
    size_t start = 0;
    gfx::ImagePtr first;
    for (; start < frames.size() && !first; ++start)
        first = gfx::ImageDecoder::decode(frames[start].data);
    if (!first)
        return out;
    --start;
    const int width = first->pixelWidth(), height = first->pixelHeight();
    auto canvas = gfx::Context::createBitmap(width, height, false, gfx::Context::Origin::TopLeft);
    if (!canvas)
        return out;
    const gfx::Rect whole{0, 0, double(width), double(height)};
    const int64_t perPicture = int64_t(width) * height;
    double delays = 0;

    for (size_t i = start; i < frames.size(); ++i) {
        const gfx::ImagePtr picture = i == start ? first : gfx::ImageDecoder::decode(frames[i].data);
        if (!picture)
            continue;
        // The snapshots kept so far, in case a frame decodes larger than its file declared.
        if (perPicture * int64_t(out.images.size() + 1) > maxTotalPixels)
            break;
        const LoopreelFrame& frame = frames[i];
        const gfx::Rect r = frame.area;
        gfx::ImagePtr before;
        canvas->saveGState();
        if (frame.disposalMethod == 3)
            before = canvas->image();
        if (frame.disposalMethod >= 1 && frame.disposalMethod <= 3)
            canvas->clipToRect(r);
        canvas->drawImage(*picture, whole);
        canvas->restoreGState();

        gfx::ImagePtr snapshot = canvas->image();
        if (!snapshot)
            break; // no memory for another picture: the frames so far play
        delays += frame.delay > 0 ? frame.delay : kDefaultDelay;
        out.images.push_back(std::move(snapshot));

        if (frame.disposalMethod == 3 && before) {
            canvas->drawImage(*before, whole, gfx::BlendMode::Copy, 1.0);
        } else if (frame.disposalMethod == 2) {
            canvas->clearRect(r);
        }
    }
    out.duration = delays / 100.0;
    return out;
}
