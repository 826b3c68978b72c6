/*
 * Paints the bar from two stored values, the progress and the tint. The setters store a value and
 * ask for a redraw, and drawRect() then works everything out again from bounds(). It clips to the
 * rounded track, lays a faint white over it, clips again to the filled part and shades that.
 */
#include "KNClasses/Audio/ZGGlossProgressView.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/Context.h"

#include <algorithm>

ZGGlossProgressView::ZGGlossProgressView(const gfx::Rect& frame) : KNView(frame) {
    setBackgroundColor(gfx::Color::clearColor());
}

void ZGGlossProgressView::setProgress(double progress) {
    // Keeps the fill inside the bar: 1.3 is stored as 1 and -0.2 as 0.
    progress_ = std::clamp(progress, 0.0, 1.0);
    setNeedsDisplay();
}

void ZGGlossProgressView::setTintColor(const gfx::Color& color) {
    if (color.isPattern()) {
        return;
    }
    tintColor_ = color;
    setNeedsDisplay();
}

void ZGGlossProgressView::changeSkinAction(KCResManager&) {
    setNeedsDisplay();
}

void ZGGlossProgressView::drawRect(gfx::Context& context, const gfx::Rect&) {
    const gfx::Rect b = bounds();
    // Half the shorter side makes the ends semicircles: a 200 by 10 bar gets a radius of 5.
    const double radius = std::min(b.size.width, b.size.height) / 2;
    context.saveGState();
    context.beginPath();
    context.addRoundedRect(b, radius);
    context.clip();
    context.setFillColor(gfx::Color::white(1.0, 0.25));
    context.fillRect(b);

    const bool vertical = b.size.height > b.size.width;
    gfx::Rect fill = b;
    if (vertical) {
        fill.size.height = b.size.height * progress_;
        // Moves the top edge down so the fill stands on the bottom: a bar 100 high at progress 0.3
        // is filled for 30, from y 70.
        fill.origin.y = b.origin.y + b.size.height - fill.size.height;
    } else {
        fill.size.width = b.size.width * progress_;
    }
    if (progress_ > 0) {
        const gfx::Hsb hsb = tintColor_.toHsb();
        const gfx::Color light = gfx::Color::hsb(hsb.hue, hsb.saturation * 0.6, std::min(1.0, hsb.brightness * 1.2));
        const gfx::Color dark = gfx::Color::hsb(hsb.hue, hsb.saturation, hsb.brightness * 0.8);
        // This clip narrows the rounded one, so the fill keeps the track's round ends.
        // restoreGState() undoes both.
        context.beginPath();
        context.addRect(fill);
        context.clip();
        // Shaded across the bar, so the gloss runs along its length.
        const gfx::Point start = vertical ? gfx::Point{b.origin.x, 0} : gfx::Point{0, b.origin.y};
        const gfx::Point end =
            vertical ? gfx::Point{b.origin.x + b.size.width, 0} : gfx::Point{0, b.origin.y + b.size.height};
        context.drawAxialShading(
            start, end,
            [light, dark](double t) {
                // Rises from 0 at one edge to 1 in the middle and falls back: t 0.25 and t 0.75
                // both give 0.5, halfway between dark and light.
                const double k = t < 0.5 ? t * 2 : (1 - t) * 2;
                return gfx::Color::rgba(dark.r() + (light.r() - dark.r()) * k, dark.g() + (light.g() - dark.g()) * k,
                                        dark.b() + (light.b() - dark.b()) * k, 1.0);
            },
            true, true);
    }
    context.restoreGState();
}
