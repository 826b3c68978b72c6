/*
 * Decodes the frames up front, since the first one that decodes sets the canvas size, then replays
 * them in order on that one canvas and snapshots it after each. Pictures and frames share an
 * index, so a failed decode leaves a null slot instead of shifting the rest. The result is empty
 * when nothing decodes or no canvas can be made.
 */
#include "KNClasses/Components/Gif/KVGIFComposer.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/ImageDecoder.h"

namespace {
constexpr double kDefaultDelay = 10; // hundredths
}

KVGIFAnimation KVGIFComposer::compose(const LoopreelFrameList& frames) {
    KVGIFAnimation out;
    std::vector<gfx::ImagePtr> pictures;
    pictures.reserve(frames.size());
    for (const LoopreelFrame& frame : frames)
        pictures.push_back(gfx::ImageDecoder::decode(frame.data));

    gfx::ImagePtr first;
    for (const auto& p : pictures)
        if (p && (first = p))
            break;
    if (!first)
        return out;
    const int width = first->pixelWidth(), height = first->pixelHeight();
    auto canvas = gfx::Context::createBitmap(width, height, false, gfx::Context::Origin::TopLeft);
    if (!canvas)
        return out;
    const gfx::Rect whole{0, 0, double(width), double(height)};
    const int64_t perPicture = int64_t(width) * height;
    double delays = 0;

    for (size_t i = 0; i < frames.size(); ++i) {
        if (!pictures[i])
            continue;
        // Tested before drawing, so a dropped frame adds no delay. At 1024 x 1024 there is room
        // for 64 pictures.
        if (perPicture * int64_t(out.images.size() + 1) > kMaxTotalPixels)
            break;
        const LoopreelFrame& frame = frames[i];
        const gfx::Rect r = frame.area;
        gfx::ImagePtr before;
        canvas->saveGState();
        // Has to be taken before this frame is drawn.
        if (frame.disposalMethod == 3)
            before = canvas->image();
        if (frame.disposalMethod >= 1 && frame.disposalMethod <= 3)
            canvas->clipToRect(r);
        canvas->drawImage(*pictures[i], whole);
        canvas->restoreGState();

        delays += frame.delay > 0 ? frame.delay : kDefaultDelay;
        out.images.push_back(canvas->image());

        if (frame.disposalMethod == 3 && before) {
            // Copy also writes transparent pixels; blending would leave the frame showing through
            // them.
            canvas->drawImage(*before, whole, gfx::BlendMode::Copy, 1.0);
        } else if (frame.disposalMethod == 2) {
            canvas->clearRect(r);
        }
    }
    out.duration = delays / 100.0;
    return out;
}
