/*
 * Draws a rounded bar whose filled part carries a gloss gradient worked out from one tint. The
 * setters store a value and ask for a redraw or adjust the alpha; drawRect later reads the stored
 * progress, radius and tint and hands glossAt to the shading as its colour function. The gradient
 * spans the bar's full height, not the filled part, so a change of progress uncovers more of the
 * same picture.
 */
#include "KNClasses/Floors/Audio/ZGGlossProgressView.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/Context.h"

#include <algorithm>
#include <cmath>
#include <numbers>

ZGGlossProgressView::ZGGlossProgressView(const gfx::Rect& frame) : KNView(frame) {
    setBackgroundColor(gfx::Color::clearColor());
}

void ZGGlossProgressView::setProgress(double progress) {
    const double value = std::clamp(progress, 0.0, 1.0);
    setAlpha(1);
    if (value != progress_) {
        progress_ = value;
        setAlpha(hidesWithoutProgress_ && progress_ == 0 ? 0 : 1);
        setNeedsDisplay();
    }
}

// The alpha is worked out again at once, so an empty bar vanishes or returns without waiting for
// the next setProgress.
void ZGGlossProgressView::setHidesWithoutProgress(bool hides) {
    if (hides != hidesWithoutProgress_) {
        hidesWithoutProgress_ = hides;
        setAlpha(hides && progress_ == 0 ? 0 : 1);
    }
}

void ZGGlossProgressView::setTintColor(const gfx::Color& color) {
    if (color.isPattern()) {
        return;
    }
    tintColor_ = color;
    setNeedsDisplay();
}

void ZGGlossProgressView::setRadius(double radius) {
    radius_ = radius;
    setNeedsDisplay();
}

// The tint is not taken from the skin; whoever wants another one calls setTintColor.
void ZGGlossProgressView::changeSkinAction(KCResManager&) {
    setNeedsDisplay();
}

gfx::Color ZGGlossProgressView::glossAt(const gfx::Color& color, double t) {
    constexpr double c = 1.2;
    // offset and scale stretch the exponential so that it runs from exactly 0 to 1 over each half:
    // with c = 1.2 they are about 0.301 and 1.431, and 1.431 * (1 - 0.301) = 1.
    const double offset = std::exp(-c);
    const double scale = 1 / (1 - offset);
    gfx::Hsb hsb = color.toHsb();
    const gfx::Hsb yellow = gfx::Color::rgba(1, 1, 0).toHsb();
    gfx::Hsb target = yellow;
    double hue = hsb.hue;
    double saturation = hsb.saturation;
    // A grey has no meaningful hue, so it takes yellow's, which puts the caustic hue on yellow
    // too.
    if (saturation < 0.001) {
        hue = target.hue;
        saturation = 0.2;
    }
    // Reds just below 1 move below 0, so that blending towards yellow (1/6) takes the short way
    // through red: 0.96 becomes -0.04. Hues from above 0.7 up to 0.95 lean towards magenta
    // instead.
    if (hue > 0.95) {
        hue -= 1;
    } else if (hue > 0.7) {
        target = gfx::Color::rgba(1, 0, 1).toHsb();
    }
    // The share of the target colour: 0.6 when the hues agree, falling as they move apart.
    const double s = 0.3 * (1 + std::cos(1.4 * std::numbers::pi * (hue - target.hue)));
    double causticHue = hue * (1 - s) + target.hue * s;
    if (causticHue < 0) {
        causticHue += 1;
    }
    const gfx::Color caustic =
        gfx::Color::hsb(causticHue, hsb.saturation, hsb.brightness * (1 - s) + target.brightness * s, color.a());
    const double luminance = 0.299 * color.r() + 0.587 * color.g() + 0.114 * color.b();
    const double gloss = std::pow(luminance, 0.2);
    const double initialWhite = 0.6 * gloss;
    const double finalWhite = 0.2 * gloss;
    // Upper half: white over the tint, fading from initialWhite at t = 0 to finalWhite near the
    // middle. The lower half starts at the plain tint, and that jump at 0.5 is the visible edge of
    // the gloss.
    if (t < 0.5) {
        const double p = 1 - scale * (std::exp(-2 * c * t) - offset);
        const double white = initialWhite + (finalWhite - initialWhite) * p;
        return gfx::Color::rgba(color.r() * (1 - white) + white, color.g() * (1 - white) + white,
                                color.b() * (1 - white) + white, color.a() * (1 - white) + white);
    }
    const double p = scale * (std::exp(-c * (2 - 2 * t)) - offset);
    return gfx::Color::rgba(color.r() * (1 - p) + caustic.r() * p, color.g() * (1 - p) + caustic.g() * p,
                            color.b() * (1 - p) + caustic.b() * p, color.a() * (1 - p) + caustic.a() * p);
}

void ZGGlossProgressView::drawRect(gfx::Context& context, const gfx::Rect&) {
    const gfx::Rect b = bounds();
    const bool horizontal = b.size.width > b.size.height;
    const double radius = radius_ > 0 ? radius_ : (horizontal ? b.size.height : b.size.width) / 2;
    context.saveGState();
    context.beginPath();
    context.addRoundedRect(b, radius);
    context.clip();
    const gfx::Rect inner{b.origin.x + 1, b.origin.y + 1, b.size.width - 2, b.size.height - 2};
    context.beginPath();
    context.addRoundedRect(inner, std::max(0.0, radius - 1));
    context.clip();
    // The upright fill keeps the full height and relies on the clip to cut what hangs below: at
    // height 40 and progress 0.25 it starts at y 30 and shows 10 points. A square bar counts as
    // upright.
    const gfx::Rect fill = horizontal ? gfx::Rect{0, 0, b.size.width * progress_, b.size.height}
                                      : gfx::Rect{0, b.size.height * (1 - progress_), b.size.width, b.size.height};
    if (progress_ > 0) {
        context.beginPath();
        context.addRect(fill);
        context.clip();
        const gfx::Color tint = tintColor_;
        context.drawAxialShading(
            {0, 0}, {0, b.size.height}, [tint](double t) { return glossAt(tint, t); }, false, false);
    }
    context.restoreGState();
}
