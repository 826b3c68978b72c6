/*
 * Computes photo effects pixel by pixel. The skin effect makes two copies of the photo's pixels,
 * whitens one strongly, brightens the other slightly and smooths it, then blends the two and
 * sharpens the lightness of the blend. The pixel steps work in place on R, G, B bytes and pass
 * through KVHsi when saturation or intensity has to change without the hue. The tone looks take
 * another path: the photo is first scaled and turned upright, then handed to a filter object. A
 * null photo or a failed step gives a null result.
 */
#include "KNClasses/Floors/ImageEditing/KVFilter.h"

#include "KNClasses/Floors/ImageEditing/KVToneFilters.h"

#include "platform/device/SystemInfo.h"
#include "platform/gfx/ImageOps.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The whole part of a value; the nudge keeps sums like 300 / 765 × 255 from landing just below a whole number.
int whole(double value) {
    return static_cast<int>(std::trunc(value + (value >= 0 ? 1e-9 : -1e-9)));
}

uint8_t clampByte(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

} // namespace

// Hue counts 60-degree sectors from the largest channel; saturation is how far the smallest lies
// below the mean. For (200, 100, 50) the sum is 350, so intensity is 350 / 765, saturation is 1 -
// 150 / 350 = 0.571, and the sector (100 - 50) / 150 = 0.333 gives hue 20.
KVHsi KVHsi::fromChannels(double x, double y, double z) {
    KVHsi hsi;
    const double sum = x + y + z;
    hsi.intensity = sum / 765.0;
    const double high = std::max({x, y, z});
    const double low = std::min({x, y, z});
    // Grey has no hue, so the default 210 and saturation 0 stand. Leaving here also keeps the
    // divisions below from a zero sum (black) and a zero high - low.
    if (high == low) {
        return hsi;
    }
    hsi.saturation = 1.0 - 3.0 * low / sum;
    double sector = 0;
    if (x == high) {
        sector = (y - z) / (high - low);
        if (sector < 0) {
            sector += 6;
        }
    } else if (y == high) {
        sector = (z - x) / (high - low) + 2;
    } else {
        sector = (x - y) / (high - low) + 4;
    }
    hsi.hue = 60.0 * sector;
    return hsi;
}

// m is the smallest channel and n the sum of the three. In the first sector d = (y - m) / (x - m)
// and x + y = n - m, which solve to y = (m + spread × d) / (d + 1); the other sectors move the
// roles round. For m = 50, n = 350 and hue 20, y = (50 + 250 / 3) / (4 / 3) = 100 and x = 350 - 50
// - 100 = 200.
std::array<int, 3> KVHsi::toChannels() const {
    const int m = whole(intensity * (1 - saturation) * 255);
    const double n = intensity * 3 * 255;
    const int total = whole(n);
    const double d = hue / 60.0;
    const double spread = n - 2 * m;
    int x = 0, y = 0, z = 0;
    if (hue <= 60) {
        y = whole((m + spread * d) / (d + 1));
        x = total - m - y;
        z = m;
    } else if (hue <= 120) {
        x = whole((m - spread * (d - 2)) / (1 - (d - 2)));
        y = total - m - x;
        z = m;
    } else if (hue <= 180) {
        x = m;
        z = whole((m + spread * (d - 2)) / ((d - 2) + 1));
        y = total - m - z;
    } else if (hue <= 240) {
        x = m;
        y = whole((m - spread * (d - 4)) / (1 - (d - 4)));
        z = total - m - y;
    } else if (hue <= 300) {
        x = whole((m + spread * (d - 4)) / ((d - 4) + 1));
        y = m;
        z = total - m - x;
    } else {
        y = m;
        z = whole((m - spread * (d - 6)) / (1 - (d - 6)));
        x = total - m - z;
    }
    return {x, y, z};
}

void KVFilter::selfScreen(uint8_t* rgb, double strength) {
    // Taken before the loop, because the loop overwrites the bytes that the brightness is read
    // from. Grey 100 at strength 0.8 gives k = 0.314 and whole(31.4) = 31, then 255 - 155 × 224 /
    // 255 = 119.
    const double k = strength * (rgb[0] + rgb[1] + rgb[2]) / 765.0;
    for (int c = 0; c < 3; ++c) {
        const int value = rgb[c];
        rgb[c] = clampByte(255 - (255 - value) * (255 - whole(value * k)) / 255);
    }
}

void KVFilter::boostSaturation(uint8_t* rgb) {
    KVHsi hsi = KVHsi::fromChannels(rgb[2], rgb[1], rgb[0]);
    // The product may pass 1, which makes the smallest channel negative in toChannels; hence the
    // clamps below.
    hsi.saturation *= 1.5;
    const auto [x, y, z] = hsi.toChannels();
    rgb[2] = clampByte(x);
    rgb[1] = clampByte(y);
    rgb[0] = clampByte(z);
}

void KVFilter::whitenPixel(uint8_t* rgb) {
    // Each screen starts from the result of the one before, so the steps compound: grey 100 goes
    // to 119, 143 and 168.
    selfScreen(rgb, 0.8);
    selfScreen(rgb, 0.8);
    selfScreen(rgb, 0.7);
    boostSaturation(rgb);
}

void KVFilter::brightenPixel(uint8_t* rgb) {
    selfScreen(rgb, 0.3);
    boostSaturation(rgb);
}

void KVFilter::bilateralFilter(KVPixelBuffer& buffer, double spatialScale, double rangeScale) {
    const int width = buffer.width;
    const int height = buffer.height;
    if (width <= 0 || height <= 0) {
        return;
    }
    // Weights for a colour step of 0..255. With rangeScale 0.08 a step of 0 weighs 1, a step of 20
    // about 0.38 and a step of 100 less than 0.01, which is what stops the smoothing at edges.
    // rangeScale must be above zero.
    std::array<double, 256> range{};
    for (int i = 0; i < 256; ++i) {
        range[static_cast<size_t>(i)] = std::exp(-i / (rangeScale * 255.0));
    }
    const auto distance = [&buffer](int x1, int y1, int x2, int y2) {
        const uint8_t* p = buffer.at(x1, y1);
        const uint8_t* q = buffer.at(x2, y2);
        // The first channel counts twice, so dividing by 4 brings the sum back into 0..255, the
        // index range of the table.
        const int sum = 2 * std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
        return static_cast<size_t>(std::min(255, sum / 4));
    };
    const size_t pixels = static_cast<size_t>(width) * height;
    std::vector<double> across(pixels * 3);
    std::vector<double> forward(static_cast<size_t>(std::max(width, height)) * 3);
    std::vector<double> backward(forward.size());

    // One recursive pass along a line of count pixels; at(i) gives the channel values, step(i, j) the distance.
    const auto pass = [&](int count, double a, auto&& value, auto&& gap, auto&& store) {
        for (int c = 0; c < 3; ++c) {
            forward[static_cast<size_t>(c)] = value(0, c);
            backward[static_cast<size_t>((count - 1) * 3 + c)] = value(count - 1, c);
        }
        for (int i = 1; i < count; ++i) {
            // Across an edge w falls toward 0 and the running value starts afresh from the pixel
            // itself; on even colour w is near a and the past carries on. The two weights add up
            // to 1, which keeps flat areas unchanged.
            const double w = a * range[gap(i, i - 1)];
            for (int c = 0; c < 3; ++c) {
                const size_t at = static_cast<size_t>(i * 3 + c);
                forward[at] = w * forward[at - 3] + (1 - w) * value(i, c);
            }
        }
        for (int i = count - 2; i >= 0; --i) {
            const double w = a * range[gap(i, i + 1)];
            for (int c = 0; c < 3; ++c) {
                const size_t at = static_cast<size_t>(i * 3 + c);
                backward[at] = w * backward[at + 3] + (1 - w) * value(i, c);
            }
        }
        // Averaging both directions keeps the smoothing from leaning to one side. A line of one
        // pixel skips both loops above and keeps its value.
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < 3; ++c) {
                const size_t at = static_cast<size_t>(i * 3 + c);
                store(i, c, (forward[at] + backward[at]) / 2);
            }
        }
    };

    // The reach follows the picture's size: at width 1000 and scale 0.03 it is 30 pixels and the
    // decay is 0.954; at width 100 it is 3 pixels and 0.624.
    const double rowDecay = std::exp(-std::sqrt(2.0) / (width * spatialScale));
    for (int y = 0; y < height; ++y) {
        pass(
            width, rowDecay, [&](int x, int c) { return static_cast<double>(buffer.at(x, y)[c]); },
            [&](int i, int j) { return distance(i, y, j, y); },
            [&](int x, int c, double v) { across[(static_cast<size_t>(y) * width + x) * 3 + c] = v; });
    }
    // The columns read the row result but measure distance in buffer, which stays untouched until
    // the last loop; writing earlier would blur the edges that guide this pass.
    const double columnDecay = std::exp(-std::sqrt(2.0) / (height * spatialScale));
    std::vector<double> down(pixels * 3);
    for (int x = 0; x < width; ++x) {
        pass(
            height, columnDecay, [&](int y, int c) { return across[(static_cast<size_t>(y) * width + x) * 3 + c]; },
            [&](int i, int j) { return distance(x, i, x, j); },
            [&](int y, int c, double v) { down[(static_cast<size_t>(y) * width + x) * 3 + c] = v; });
    }
    for (size_t i = 0; i < pixels; ++i) {
        for (size_t c = 0; c < 3; ++c) {
            buffer.rgba[i * 4 + c] = clampByte(static_cast<int>(down[i * 3 + c]));
        }
    }
}

void KVFilter::sharpenLightness(KVPixelBuffer& buffer) {
    // The outermost pixels lack a full 3 × 3 neighbourhood and stay as they are, so a picture
    // under three pixels on a side has nothing to sharpen.
    if (buffer.width < 3 || buffer.height < 3) {
        return;
    }
    const auto intensity = [&buffer](int x, int y) {
        const uint8_t* p = buffer.at(x, y);
        return (p[0] + p[1] + p[2]) / 765.0;
    };
    // In place and in raster order: the row above and the pixel to the left already hold their new values.
    for (int y = 1; y < buffer.height - 1; ++y) {
        for (int x = 1; x < buffer.width - 1; ++x) {
            double sum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    sum += intensity(x + dx, y + dy);
                }
            }
            const double mean = sum / 9;
            uint8_t* p = buffer.at(x, y);
            KVHsi hsi = KVHsi::fromChannels(p[0], p[1], p[2]);
            // A pixel at 0.50 with a mean of 0.40 around it moves to 0.52.
            hsi.intensity = mean + (hsi.intensity - mean) * 1.2;
            const auto channels = hsi.toChannels();
            for (size_t c = 0; c < 3; ++c) {
                p[c] = clampByte(channels[c]);
            }
        }
    }
}

gfx::ImagePtr KVFilter::photoSmoothAndWhitenFilter(const gfx::ImagePtr& photo, int) {
    if (!photo) {
        return nullptr;
    }
    auto whitened = KVPixelBuffer::fromImage(*photo);
    auto smoothed = KVPixelBuffer::fromImage(*photo);
    if (!whitened || !smoothed) {
        return nullptr;
    }
    try {
        for (size_t i = 0; i < whitened->rgba.size(); i += 4) {
            whitenPixel(&whitened->rgba[i]);
            brightenPixel(&smoothed->rgba[i]);
        }
        bilateralFilter(*smoothed, 0.03, 0.08);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The smoothed copy drawn at alpha 0.6 over the whitened one.
    for (size_t i = 0; i < whitened->rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            whitened->rgba[i + c] =
                clampByte(static_cast<int>(std::lround(0.4 * whitened->rgba[i + c] + 0.6 * smoothed->rgba[i + c])));
        }
    }
    sharpenLightness(*whitened);
    return whitened->toImage();
}

gfx::ImagePtr KVFilter::scaleAndRotateImage(const gfx::ImagePtr& photo, int max) {
    if (!photo) {
        return nullptr;
    }
    const double w = photo->pixelWidth();
    const double h = photo->pixelHeight();
    double targetWidth = w;
    double targetHeight = h;
    // A max of zero or less means no limit. 4000 x 3000 with max 1000 becomes 1000 x 750, and the
    // swap below makes that 750 x 1000 when the orientation turns the photo on its side.
    if (max > 0 && (w > max || h > max)) {
        const double ratio = w / h;
        if (ratio > 1) {
            targetWidth = max;
            targetHeight = max / ratio;
        } else {
            targetWidth = max * ratio;
            targetHeight = max;
        }
    }
    if (gfx::orientationSwapsSides(photo->orientation())) {
        std::swap(targetWidth, targetHeight);
    }
    // The short side of a very thin photo may floor to 0: 5000 x 2 with max 1000 gives a height of
    // 0.4, raised to 1.
    const int width = std::max(1, static_cast<int>(std::floor(targetWidth)));
    const int height = std::max(1, static_cast<int>(std::floor(targetHeight)));
    const gfx::ImagePtr upright = gfx::ImageOps::upright(photo);
    if (!upright) {
        return nullptr;
    }
    if (upright->pixelWidth() == width && upright->pixelHeight() == height) {
        return upright;
    }
    return gfx::ImageOps::resized(upright, gfx::Size(width, height), 1.0);
}

namespace {

template <typename Filter> gfx::ImagePtr toneFilter(const gfx::ImagePtr& photo, int max) {
    // Scaling comes first, so the per-pixel formula runs on the reduced picture.
    const gfx::ImagePtr upright = KVFilter::scaleAndRotateImage(photo, max);
    return upright ? Filter().imageByFilteringImage(upright) : nullptr;
}

} // namespace

gfx::ImagePtr KVFilter::photoProFilter(const gfx::ImagePtr& photo, int max) {
    return toneFilter<KVProFilter>(photo, max);
}

gfx::ImagePtr KVFilter::photoAmaroFilter(const gfx::ImagePtr& photo, int max) {
    return toneFilter<KVAmaroFilter>(photo, max);
}

gfx::ImagePtr KVFilter::photoRiseFilter(const gfx::ImagePtr& photo, int max) {
    return toneFilter<KVRiseFilter>(photo, max);
}

gfx::ImagePtr KVFilter::photoFoodFilter(const gfx::ImagePtr& photo, int max) {
    return toneFilter<KVFoodFilter>(photo, max);
}

gfx::ImagePtr KVFilter::photoVicissFilter(const gfx::ImagePtr& photo, int max) {
    return toneFilter<KVCangsangFilter>(photo, max);
}

uint64_t KVFilter::getFreeMemory() {
    return device::SystemInfo::freeMemory();
}

uint64_t KVFilter::getUsedMemory() {
    return device::SystemInfo::residentMemory();
}
