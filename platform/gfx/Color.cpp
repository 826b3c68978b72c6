/*
 * Converts colours between components, HSB and packed integers. Components are clamped on the way
 * in, so the conversions out can rely on 0..1 without checks of their own.
 */
#include "platform/gfx/Color.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {
// NaN is handled apart because std::clamp would hand it back.
double clamp01(double v) {
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}
uint32_t byte(double v) {
    return static_cast<uint32_t>(std::lround(clamp01(v) * 255.0));
}
} // namespace

Color::Color(double r, double g, double b, double a) : r_(clamp01(r)), g_(clamp01(g)), b_(clamp01(b)), a_(clamp01(a)) {}

Color Color::rgb255(int r, int g, int b, double a) {
    return {r / 255.0, g / 255.0, b / 255.0, a};
}

Color Color::hsb(double hue, double saturation, double brightness, double alpha) {
    const double s = clamp01(saturation);
    const double v = clamp01(brightness);
    if (s == 0)
        return {v, v, v, alpha};
    // Whole turns are dropped and negatives wrap: -0.25 becomes 0.75, which is sector 4 with f =
    // 0.5 and, at full saturation and brightness, gives (0.5, 0, 1).
    double h = std::fmod(hue, 1.0);
    if (h < 0 || std::isnan(h))
        h = std::isnan(h) ? 0 : h + 1.0;
    h *= 6.0;
    // A tiny negative hue can round up to 1.0. Sector 6 is then held at 5, where f = 1 gives the
    // same red as hue 0.
    const int sector = std::min(5, static_cast<int>(std::floor(h)));
    const double f = h - sector;
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    switch (sector) {
    case 0:
        return {v, t, p, alpha};
    case 1:
        return {q, v, p, alpha};
    case 2:
        return {p, v, t, alpha};
    case 3:
        return {p, q, v, alpha};
    case 4:
        return {t, p, v, alpha};
    default:
        return {v, p, q, alpha};
    }
}

Color Color::patternImage(std::shared_ptr<const Image> image) {
    Color c = clearColor();
    if (image) {
        c.a_ = 1;
        c.pattern_ = std::move(image);
    }
    return c;
}

Color Color::withAlpha(double alpha) const {
    Color c = *this;
    c.a_ = clamp01(alpha);
    return c;
}

Hsb Color::toHsb() const {
    const double mx = std::max({r_, g_, b_});
    const double mn = std::min({r_, g_, b_});
    const double delta = mx - mn;
    Hsb out;
    out.brightness = mx;
    out.alpha = a_;
    out.saturation = mx > 0 ? delta / mx : 0;
    // Greys leave here, before the divisions by delta.
    if (delta <= 0)
        return out;
    double h;
    if (mx == r_)
        h = (g_ - b_) / delta;
    else if (mx == g_)
        h = 2 + (b_ - r_) / delta;
    else
        h = 4 + (r_ - g_) / delta;
    h /= 6;
    if (h < 0)
        h += 1;
    out.hue = h;
    return out;
}

uint32_t Color::premultipliedArgb() const {
    // Multiplying before rounding keeps a colour byte from exceeding the alpha byte: red at alpha
    // 0.5 gives 0x80800000.
    return byte(a_) << 24 | byte(r_ * a_) << 16 | byte(g_ * a_) << 8 | byte(b_ * a_);
}

uint32_t Color::rgba8() const {
    return byte(r_) << 24 | byte(g_) << 16 | byte(b_) << 8 | byte(a_);
}

} // namespace gfx
