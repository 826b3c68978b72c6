#pragma once
// Turns the frame files of KVGIFSplitter into full pictures: each frame file is decoded and drawn onto a
// canvas of the logical screen inside the frame's rectangle, the canvas is kept as that frame's picture, and
// the frame's disposal method is applied before the next (2: its rectangle cleared, 3: the canvas as it was
// before the frame). A frame that does not decode is left out with its delay. A delay of 0 counts as 10
// hundredths.
//
// Not for: splitting (KVGIFSplitter) or showing (KVGIFImageView). Any thread.

#include "KNClasses/Components/Gif/LoopreelFrame.h"
#include "platform/gfx/Image.h"

#include <vector>

struct KVGIFAnimation {
    std::vector<gfx::ImagePtr> images;
    double duration = 0; // seconds for one pass: the delays of the frames shown
};

class KVGIFComposer {
public:
    // Pixels of all pictures together at most; frames past it are dropped, so that a small hostile file
    // cannot ask for gigabytes of snapshots.
    static constexpr int64_t kMaxTotalPixels = int64_t(1) << 26;

    static KVGIFAnimation compose(const LoopreelFrameList& frames);
};
