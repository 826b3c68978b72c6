#pragma once
// Small GIF files written with giflib for the tests, frame by frame: position, palette indices, delay,
// disposal, transparency, interlacing and an optional local colour table.

#include "platform/gfx/Image.h"

#include <cstdint>
#include <vector>

namespace giftest {

using Bytes = std::vector<uint8_t>;

struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> indices; // width * height palette indices
    int delayCentiseconds = -1;   // -1: no graphic control extension
    int disposal = 0;
    int transparentIndex = -1;
    bool interlaced = false;
    std::vector<uint32_t> localPalette; // 0xRRGGBB; empty: the global table
};

// A frame of one colour index.
Frame solid(int x, int y, int width, int height, uint8_t index, int delayCentiseconds = -1, int disposal = 0);

// A GIF of the frames with a global palette (0xRRGGBB; empty: none); loopCount -1 writes no looping extension.
Bytes gif(int width, int height, const std::vector<uint32_t>& palette, const std::vector<Frame>& frames,
          int loopCount = 0);

// Red, green, blue, white: the palette most tests use.
inline const std::vector<uint32_t> kPalette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// n frames of w x h, frame i of colour i % 4, with the given delay.
Bytes strip(int frames, int delayCentiseconds, int loopCount, int width = 4, int height = 4);

// A GIF of a few hundred bytes declaring a side x side screen and `frames` one-pixel frames with control blocks:
// decoded, every frame is a full canvas.
Bytes bigScreen(int side, int frames);

// 0xAARRGGBB of an opaque palette colour, as a decoded pixel holds it.
inline uint32_t opaque(uint32_t rgb) {
    return 0xFF000000u | rgb;
}

Bytes pngBytes(int width, int height, uint32_t argb);
Bytes jpegBytes(int width, int height);

} // namespace giftest
