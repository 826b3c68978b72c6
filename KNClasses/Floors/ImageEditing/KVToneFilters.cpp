/*
 * Runs a colour formula over a photo, where the result depends on the pixel's colour and its
 * distance from the centre. imageByFilteringImage copies the pixels, passes each colour through
 * the virtual colourAt and writes the rounded result back. The formulas are built from cubic tone
 * curves, contrast and saturation moves, and radial weights that blend a step in or out toward the
 * corners. The contrast, saturation and stretch helpers work on 0..255 while colourAt takes 0..1,
 * so colours are multiplied or divided by 255 between steps.
 */
#include "KNClasses/Floors/ImageEditing/KVToneFilters.h"

#include "KNClasses/Floors/ImageEditing/KVPixelBuffer.h"

#include <algorithm>
#include <cmath>

namespace {

// Coefficients run from the cube down to the constant.
double cubic(const std::array<double, 4>& k, double x) {
    return ((k[0] * x + k[1]) * x + k[2]) * x + k[3];
}

double unit(double value) {
    return std::clamp(value, 0.0, 1.0);
}

double byte(double value) {
    return std::clamp(value, 0.0, 255.0);
}

// The level stretch that maps 105..255 onto 0..255, as the move from x toward it.
double stretch(double x) {
    // 180 stretches to 127.5, so the move is -52.5; callers multiply it by an amount to go part of
    // the way.
    return byte((x - 105) * 255 / 150) - x;
}

// How much of the stretch a pixel at distance d gets: none inside the threshold, rising to the maximum at 1.
double stretchAmount(double d, double threshold, double maximum) {
    if (d > 1) {
        return maximum;
    }
    return d > threshold ? maximum * (d - threshold) / (1 - threshold) : 0;
}

// Contrast about the middle grey on the 0..255 scale.
KVColour contrast(KVColour c, double amount) {
    for (double& x : c) {
        x = byte(x + (x - 128) * amount);
    }
    return c;
}

// Moves each channel away from (amount > 0) or toward (amount < 0) the middle of its largest and smallest.
KVColour saturate(KVColour c, double amount) {
    // Read before the loop changes the channels. (200, 100, 50) at amount 0.15 becomes (222.5,
    // 92.5, 27.5).
    const double high = std::max({c[0], c[1], c[2]});
    const double low = std::min({c[0], c[1], c[2]});
    for (double& x : c) {
        x = byte(x + (2 * x - (high + low)) * amount);
    }
    return c;
}

// Filled by position in the order of Curves: set1, common1, set2, common2, set3, secondWidths. The
// filter keeps a reference to the table, so it must have static lifetime.
const KVCurvesToneFilter::Curves kAmaro{
    {{{-2.2136, -30.828, 288.4050, -0.9739},
      {-3.2947, -8.9604, 284.07, -17.38},
      {-11.3383, -128.7459, 368.22, -1.412}}},
    {-12.6996, 166.6591, 101.4135, 0.5387},
    {{{31.5046, -108.7218, 332.265, -2.046}, {-0.9499, -31.738, 294.525, -7.703}, {-27.92, -16.89, 273.36, 13.2}}},
    {-9.0832, -226.8722, 491.385, -2.382},
    {{{0.0, 0.0, 245.00, 10.0}, {7.3223, -88.9542, 347.31, -11.97}, {5.4121, -16.2692, 235.569, 14.95}}},
    {0.15, 0.25, 0.20, 0.20, 0.20},
};

const KVCurvesToneFilter::Curves kRise{
    {{{0.7952, -28.80, 282.03, 0.1647}, {-4.9943, 24.31, 235.79, -0.1707}, {-6.921, 91.68, 168.83, 0.7623}}},
    {0.9113, 107.4213, 146.778, -0.167},
    {{{4.9710, -23.1359, 272.85, -0.3471}, {-9.3170, -4.1973, 268.77, -0.4835}, {1.9284, 22.8432, 228.98, 0.2235}}},
    {-29.9459, -144.03, 429.165, 4.31},
    {{{0.5771, -55.4143, 296.82, 13.18}, {-11.938, -36.498, 302.94, 0.554}, {0.0, 0.0, 222.9975, 24.0}}},
    {0.15, 0.15, 0.30, 0.20, 0.20},
};

} // namespace

// With widths 0.15, 0.15, 0.30 and increments 0.5, 0.5, 5.5 in the first bands, d = 0.45 gives
// 0.05 + 0.05 + 0.55 × 0.15 / 0.30 = 0.375. The filters here pass widths that sum to 1 and
// increments that sum to 10, so their weight runs from 0 at the centre to 1 in the corners. A
// width must not be zero.
double KVRadialWeight(double d, const std::array<double, 5>& widths, const std::array<double, 5>& increments) {
    double weight = 0;
    double start = 0;
    for (size_t band = 0; band < 4; ++band) {
        if (d <= start + widths[band]) {
            return weight + increments[band] / 10 * (d - start) / widths[band];
        }
        weight += increments[band] / 10;
        start += widths[band];
    }
    return weight + increments[4] / 10 / widths[4] * (d - start);
}

double KVToneFilter::cornerScale() const {
    // A corner lies hypot(0.5, 0.5) = 0.707 from the centre, which this scales to 1.
    return std::sqrt(2.0);
}

gfx::ImagePtr KVToneFilter::imageByFilteringImage(const gfx::ImagePtr& photo) const {
    if (!photo) {
        return nullptr;
    }
    auto buffer = KVPixelBuffer::fromImage(*photo);
    if (!buffer) {
        return nullptr;
    }
    const double scale = cornerScale();
    for (int y = 0; y < buffer->height; ++y) {
        // Half a pixel is added to measure from pixel centres. Both axes run within -0.5..0.5
        // whatever the photo's shape, so lines of equal distance are ellipses on a photo that is
        // not square.
        const double v = (y + 0.5) / buffer->height - 0.5;
        for (int x = 0; x < buffer->width; ++x) {
            const double u = (x + 0.5) / buffer->width - 0.5;
            uint8_t* p = buffer->at(x, y);
            const KVColour out = colourAt({p[0] / 255.0, p[1] / 255.0, p[2] / 255.0}, std::hypot(u, v) * scale);
            for (size_t c = 0; c < 3; ++c) {
                // colourAt may leave 0..1, as when KVCangsangFilter gives -6.55 / 255 for black,
                // and the byte cast needs a value in range.
                p[c] = static_cast<uint8_t>(std::lround(unit(out[c]) * 255));
            }
        }
    }
    return buffer->toImage();
}

KVColour KVProFilter::colourAt(KVColour c, double d) const {
    const double w1 = KVRadialWeight(d, {0.25, 0.25, 0.20, 0.20, 0.10}, {1.5, 1.5, 2.0, 2.0, 3.0});
    const double w2 = KVRadialWeight(d, {0.30, 0.30, 0.15, 0.15, 0.10}, {1.0, 1.0, 2.0, 3.0, 3.0});
    const auto p1 = [](double x) { return cubic({525.15, -452.00, 108.20, 77.13}, x) * x / 255 - 0.3201 / 255; };
    const auto p2 = [](double x) { return cubic({670.2, -1587.5, 1058.6, 112.3}, x) * x / 255 + 11.365 / 255; };
    for (double& x : c) {
        // w1 brings the first curve in toward the corners; w2 below works the other way, with the
        // second curve full at the centre and gone in the corners.
        x = unit(x + (p1(x) - x) * w1);
        const double toned = p2(x);
        x = unit(toned + (x - toned) * w2);
    }
    const std::array<std::array<double, 4>, 3> channels{
        {{136.20, -386.78, 555.135, -46.11}, {-85.57, 122.20, 221.50, 2.588}, {-11.94, 71.80, 163.761, 27.4}}};
    for (size_t i = 0; i < 3; ++i) {
        c[i] = unit(cubic(channels[i], c[i]) / 255);
        // From here the channels are on 0..255, the scale of the tints; the last step divides
        // back.
        c[i] = byte(cubic({-23.03, 91.75, 174.21, 13.56}, c[i]));
    }
    // A darkening tint toward the corners.
    double opacity = 0;
    // The pieces meet at 0.10, 0.25 and 0.59 and reach 1 in the corner; changing one of them alone
    // would make a visible ring.
    if (d < 0.3) {
        opacity = 0.05 + (0.05 / 0.3) * d;
    } else if (d < 0.56) {
        opacity = 0.10 + (0.15 / 0.26) * (d - 0.3);
    } else if (d < 0.80) {
        opacity = 0.25 + (0.34 / 0.24) * (d - 0.56);
    } else {
        opacity = 0.59 + (0.41 / 0.20) * (d - 0.8);
    }
    const KVColour nearTint{152, 153, 130};
    const KVColour farTint{110, 95, 93};
    const double along = std::clamp((d - 0.55) / (0.93 - 0.55), 0.0, 1.0);
    for (size_t i = 0; i < 3; ++i) {
        const double tint = nearTint[i] + (farTint[i] - nearTint[i]) * along;
        // A channel darker than the tint stays as it is. At d = 0.3 a first channel of 200 with
        // tint 152 moves a tenth of the way, to 195.2.
        const double darker = std::min(c[i], tint);
        c[i] = (c[i] + (darker - c[i]) * opacity) / 255;
    }
    return c;
}

KVColour KVCurvesToneFilter::colourAt(KVColour c, double d) const {
    const double w1 = KVRadialWeight(d, {0.15, 0.15, 0.30, 0.20, 0.20}, {0.5, 0.5, 5.5, 3.0, 1.0});
    const double w2 = KVRadialWeight(d, curves_.secondWidths, {0.5, 2.0, 3.5, 2.0, 2.0});
    const auto perChannel = [](const std::array<Cubic, 3>& set, const KVColour& colour) {
        KVColour out{};
        for (size_t i = 0; i < 3; ++i) {
            out[i] = std::clamp(cubic(set[i], colour[i]) / 255, 0.0, 255.0);
        }
        return out;
    };
    const auto common = [](const Cubic& curve, const KVColour& colour) {
        KVColour out{};
        for (size_t i = 0; i < 3; ++i) {
            out[i] = unit(cubic(curve, colour[i]) / 255);
        }
        return out;
    };
    KVColour t = perChannel(curves_.set1, c);
    for (size_t i = 0; i < 3; ++i) {
        c[i] += (t[i] - c[i]) * w1;
    }
    t = common(curves_.common1, c);
    for (size_t i = 0; i < 3; ++i) {
        c[i] += (t[i] - c[i]) * w1;
    }
    t = perChannel(curves_.set2, c);
    for (size_t i = 0; i < 3; ++i) {
        // The weight is reversed from here on: the centre takes the curve in full and the corners
        // keep the colour that came in.
        c[i] = t[i] + (c[i] - t[i]) * w2;
    }
    t = common(curves_.common2, c);
    for (size_t i = 0; i < 3; ++i) {
        c[i] = t[i] + (c[i] - t[i]) * w2;
    }
    return perChannel(curves_.set3, c);
}

KVAmaroFilter::KVAmaroFilter() : KVCurvesToneFilter(kAmaro) {}

KVRiseFilter::KVRiseFilter() : KVCurvesToneFilter(kRise) {}

KVColour KVFoodFilter::colourAt(KVColour c, double d) const {
    for (double& x : c) {
        x *= 255;
    }
    c = saturate(contrast(c, 0.244), 0.15);
    const double inner = stretchAmount(d, 0.3 * std::sqrt(2.0), 0.3);
    const double outer = stretchAmount(d, 0.5 * std::sqrt(2.0), 0.5);
    for (double& x : c) {
        // The second stretch works on the result of the first. At d = 1, 180 moves to 164.25 and
        // then to about 154.7.
        x += stretch(x) * inner;
        x += stretch(x) * outer * 0.3;
        x /= 255;
    }
    return c;
}

KVColour KVCangsangFilter::colourAt(KVColour c, double d) const {
    for (double& x : c) {
        x *= 255;
    }
    c = contrast(c, 0.1860);
    const double high = std::trunc(std::max({c[0], c[1], c[2]}));
    const double low = std::trunc(std::min({c[0], c[1], c[2]}));
    const double lightness = (high + low) / 2 / 255;
    for (double& channel : c) {
        double x = channel / 255;
        // Lightness 0.5 leaves a channel alone, lighter pixels move toward the square root and
        // darker ones toward the square: 0.25 becomes 0.375 at lightness 0.75 and 0.156 at
        // lightness 0.25.
        x = lightness > 0.5 ? (2 * lightness - 1) * (std::sqrt(x) - x) + x : (2 * lightness - 1) * (x - x * x) + x;
        channel = byte(x * 255);
    }
    c = saturate(c, -0.25);
    // The thresholds are 0.3 and 0.5 times the 1.414 of this filter's cornerScale, so they have to
    // change together.
    const double inner = stretchAmount(d, 0.4242, 0.3);
    const double outer = stretchAmount(d, 0.7070, 0.5);
    const std::array<std::array<double, 4>, 3> channels{{{-5.537e-07, -0.0001636, 1.074, -6.55},
                                                         {-2.289e-06, 0.0008385, 0.8678, 8.041},
                                                         {-2.89e-06, 0.0009999, 0.8405, 11.13}}};
    for (size_t i = 0; i < 3; ++i) {
        double x = c[i];
        x += stretch(x) * inner;
        x += stretch(x) * outer * 0.6;
        c[i] = cubic(channels[i], x) / 255;
    }
    return c;
}
