// Animated pictures come from emoticon packs, chat messages and photo pages. Whatever the bytes, the animated
// image must hold frame times between 0.02 and 0.3 s, one per frame of the file, and a total made of them, and
// its frames together never pass the animation budget. The limits are smaller than the client's, so that
// large screens and many frames reach the refusals without each run decoding hundreds of megabytes.
#include "KNClasses/Floors/Components/Gif/KNGifImage.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr int64_t kBudget = int64_t(1) << 18;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gfx::DecodeOptions options;
    options.maxPixels = kBudget;
    options.maxAnimationPixels = kBudget;
    const auto image = KNGifImage::imageWithData(std::span<const uint8_t>(data, size), options);
    if (!image)
        return 0;
    if (!image->isGif()) {
        if (!image->plainImage() || !image->images().empty())
            std::abort();
        return 0;
    }
    int64_t pixels = 0;
    for (const auto& frame : image->images())
        pixels += int64_t(frame->pixelWidth()) * frame->pixelHeight();
    if (pixels > kBudget)
        std::abort();
    double total = 0;
    for (size_t i = 0; i < image->images().size(); ++i) {
        const double d = image->imageDuration(i);
        if (!(d >= 0.0199 && d <= 0.3))
            std::abort();
        total += d;
    }
    if (image->images().size() > image->frameDurations().size() || std::abs(total - image->duration()) > 1e-6)
        std::abort();
    return 0;
}
