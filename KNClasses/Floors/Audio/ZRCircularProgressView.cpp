/*
 * Draws a ring that fills from the top as progress grows, and can step its own progress from a
 * repeating timer. Each tick goes through setProgress, which stores the value and asks for a
 * redraw; drawRect then builds the ring from pie wedges under a clip that leaves out the centre.
 * Progress is stored as given, without clamping, and the drawing compares it exactly with 0 and 1,
 * so callers should stay within that range.
 */
#include "KNClasses/Floors/Audio/ZRCircularProgressView.h"

#include "platform/gfx/Context.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kDegree = 0.0174532925;

} // namespace

ZRCircularProgressView::ZRCircularProgressView(std::optional<gfx::Rect> frame)
    : ui::View(frame.value_or(gfx::Rect{0, 0, 40, 40})) {
    setBackgroundColor(gfx::Color::clearColor());
}

void ZRCircularProgressView::setProgress(double progress) {
    progress_ = progress;
    setNeedsDisplay();
}

// The default is made on first read and kept, which is why this getter is not const; a colour set
// earlier wins.
const gfx::Color& ZRCircularProgressView::trackTintColor() {
    if (!trackTintColor_) {
        trackTintColor_ = gfx::Color::white(1.0, 0.3);
    }
    return *trackTintColor_;
}

const gfx::Color& ZRCircularProgressView::progressTintColor() {
    if (!progressTintColor_) {
        progressTintColor_ = gfx::Color::redColor();
    }
    return *progressTintColor_;
}

void ZRCircularProgressView::startAutoChange() {
    anmitationTimer_.start(
        0.02, true, [this] { progressChange(); }, base::RunLoopMode::Common);
}

void ZRCircularProgressView::stopAutoChange() {
    anmitationTimer_.stop();
}

void ZRCircularProgressView::progressChange() {
    double next = progress_ + 0.02;
    if (next > 1) {
        next = 0;
    }
    setProgress(next);
}

void ZRCircularProgressView::drawRect(gfx::Context& context, const gfx::Rect&) {
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    // Centred on the middle of the view, whatever its shape.
    const gfx::Point centre{w / 2, h / 2};
    const double r = std::min(w, h) / 2;
    // The sweep stops at 359.9 degrees, so a full ring does not end on the very angle it starts
    // from. Progress 0.25 gives about 0 degrees, a quarter turn from the top.
    const double angle = (progress_ * 359.9 - 90) * kDegree;
    const double dot = pathWidth_ != 0 ? pathWidth_ : 0.3 * r;
    // With no width set the ring takes 0.3 of the radius: a 40 x 40 view has radius 20, a hole of
    // radius 14 and a ring 6 thick.
    const double hole = pathWidth_ == 0 ? 0.7 * r : r - pathWidth_;

    context.saveGState();
    if (progress_ != 0) {
        // Everything but the hole, so the ring shows what lies beneath it.
        context.beginPath();
        context.addEllipseInRect({centre.x - r, centre.y - r, 2 * r, 2 * r});
        context.addEllipseInRect({centre.x - hole, centre.y - hole, 2 * hole, 2 * hole});
        // Under the even-odd rule the hole lies inside both circles and so falls outside the clip.
        context.eoClip();
    }
    context.setFillColor(trackTintColor());
    context.beginPath();
    context.moveTo(centre);
    context.addArc(centre, r, 3 * std::numbers::pi / 2, -std::numbers::pi / 2, false);
    context.closePath();
    context.fillPath();
    if (progress_ == 0) {
        context.restoreGState();
        return;
    }
    context.setFillColor(progressTintColor());
    context.beginPath();
    context.moveTo(centre);
    if (isCounterclockwise_) {
        // The wedge ends at the top instead of starting there: at 0.25 it runs from about 180 to
        // 270 degrees.
        context.addArc(centre, r, ((1 - progress_) * 359.9 - 90) * kDegree, 3 * std::numbers::pi / 2, false);
    } else {
        context.addArc(centre, r, 3 * std::numbers::pi / 2, angle, false);
    }
    context.closePath();
    context.fillPath();
    if (progress_ == 1) {
        context.fillEllipseInRect({centre.x - dot / 2, centre.y - r, dot, dot});
        // 0.85 of the radius is the middle of the default ring, halfway between 0.7 and 1.
        const gfx::Point end{centre.x + r * 0.85 * std::cos(angle), centre.y + r * 0.85 * std::sin(angle)};
        context.fillEllipseInRect({end.x - dot / 2, end.y - dot / 2, dot, dot});
    }
    context.restoreGState();
}
