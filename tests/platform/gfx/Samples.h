#pragma once
// Sample pictures made in the test with the libraries' own encoders, so no fixture file is needed for the
// decoders: a deterministic test card and its encodings in every format we read.

#include "platform/gfx/Image.h"

#include <cstdint>
#include <vector>

namespace gfxtest {

using Bytes = std::vector<uint8_t>;

// A test card: smooth gradients, hard edges and, with alpha, a transparent band.
std::shared_ptr<gfx::Bitmap> testCard(int width, int height, bool alpha);

Bytes jpegBytes(const gfx::Bitmap& bitmap, int quality, bool progressive);
Bytes pngBytes(const gfx::Bitmap& bitmap, bool interlaced = false);
Bytes bmpBytes(const gfx::Bitmap& bitmap, int bitsPerPixel, bool topDown = false);
Bytes webpLossy(const gfx::Bitmap& bitmap);                            // simple VP8
Bytes webpLossless(const gfx::Bitmap& bitmap);                         // VP8L
Bytes webpExtended(const gfx::Bitmap& bitmap, const Bytes& exif = {}); // VP8X with alpha (and EXIF)
Bytes webpAnimated(const std::vector<std::shared_ptr<gfx::Bitmap>>& frames, int frameMs, int loopCount);

struct GifFrame {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> indices; // width * height palette indices
    int delayCentiseconds = -1;   // -1: no control extension
    int disposal = 0;
    int transparentIndex = -1;
    bool interlaced = false;
};
// A GIF with a global palette of up to 256 colours (0xRRGGBB); loopCount -1 writes no looping extension.
Bytes gifBytes(int width, int height, const std::vector<uint32_t>& palette, const std::vector<GifFrame>& frames,
               int loopCount);

// Mean absolute difference per channel (0..255) of two bitmaps of the same size, over premultiplied values.
double meanDifference(const gfx::Bitmap& a, const gfx::Bitmap& b);
// Largest per-channel difference.
int maxDifference(const gfx::Bitmap& a, const gfx::Bitmap& b);

} // namespace gfxtest
