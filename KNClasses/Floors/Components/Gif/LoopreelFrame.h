#pragma once
// One frame of a GIF cut out as a stand-alone GIF file, with what the composer needs to place it: the frame's
// graphic control block, its delay and disposal method, and its rectangle on the logical screen.

#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <vector>

struct LoopreelFrame {
    base::Bytes data;   // the frame as a stand-alone GIF file
    base::Bytes header; // the 8-byte graphic control block
    double delay = 0;   // hundredths of a second, as stored
    int32_t disposalMethod = 0;
    gfx::Rect area; // on the logical screen, top-left origin
};

// The URL loader's name for the same record.
using KNloopreelFrame = LoopreelFrame;
using LoopreelFrameList = std::vector<LoopreelFrame>;
