#pragma once
// Turns the frame files of KVGIFSplitter into full pictures: each frame file is decoded and drawn onto a
// canvas of the logical screen inside the frame's rectangle, the canvas is kept as that frame's picture, and
// the frame's disposal method is applied before the next (2: its rectangle cleared, 3: the canvas as it was
// before the frame). A frame that does not decode is left out with its delay. A delay of 0 counts as 10
// hundredths.
//
// Every picture is a full canvas, so the frames' declared screens times their number are checked against the
// budget before anything decodes: a small hostile file cannot ask for gigabytes of pictures.
//
// Not for: splitting (KVGIFSplitter) or showing (KVGIFImageView). Any thread.

#include "KNClasses/Floors/Components/Gif/LoopreelFrame.h"
#include "platform/gfx/ImageFormat.h"

#include <vector>

struct KVGIFAnimation {
    std::vector<gfx::ImagePtr> images;
    double duration = 0; // seconds for one pass: the delays of the frames shown
    // TooLarge when the frames pass the budget: then there are no pictures.
    gfx::DecodeError error = gfx::DecodeError::None;
};

class KVGIFComposer {
public:
    static KVGIFAnimation compose(const LoopreelFrameList& frames, int64_t maxTotalPixels = gfx::kMaxAnimationPixels);
};
