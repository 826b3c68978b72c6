/*
 * Keeps a boolean and a knob subview in step, and draws the track beneath the knob. Tracking moves
 * the knob while on_ keeps its old value; the lift settles on_ from the knob's position after a
 * drag, or flips it after a tap, then slides the knob home and reports a change. placeThumb and
 * layoutSubviews both derive the knob's place from on_, so a cancelled drag returns to the side it
 * came from.
 */
#include "platform/ui/Switch.h"

#include "platform/gfx/Context.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// A finger that moves less than this is a tap.
constexpr double kDragThreshold = 4;

gfx::Color defaultOnTint() {
    return gfx::Color::rgb255(0, 127, 234);
}

} // namespace

std::shared_ptr<Switch> Switch::create(const gfx::Rect& frame) {
    return std::make_shared<Switch>(frame);
}

Switch::Switch(const gfx::Rect& frame) : Control({frame.origin, kSize}) {
    setContentMode(ContentMode::Redraw);
    thumb_ = View::create(thumbFrame(false));
    thumb_->setBackgroundColor(gfx::Color::white(0.98));
    thumb_->layer()->setCornerRadius(kSize.height / 2);
    thumb_->layer()->setBorderWidth(1);
    thumb_->layer()->setBorderColor(gfx::Color::white(0.7));
    thumb_->setUserInteractionEnabled(false);
    addSubview(thumb_);
}

Switch::~Switch() = default;

// Off puts the knob at x 0, on at 79 - 27 = 52.
gfx::Rect Switch::thumbFrame(bool on) const {
    return {on ? kSize.width - kSize.height : 0, 0, kSize.height, kSize.height};
}

void Switch::placeThumb(bool animated) {
    sequence_.check();
    const gfx::Rect target = thumbFrame(on_);
    if (animated) {
        auto thumb = thumb_;
        View::animate(kAnimationDuration, [thumb, target] { thumb->setFrame(target); });
    } else {
        thumb_->setFrame(target);
    }
    setNeedsDisplay();
}

void Switch::setOn(bool on, bool animated) {
    sequence_.check();
    // The same value still passes when the knob is out of place, as in the middle of a drag.
    if (on == on_ && thumb_->frame() == thumbFrame(on)) {
        return;
    }
    on_ = on;
    placeThumb(animated);
}

void Switch::setOnTintColor(std::optional<gfx::Color> color) {
    sequence_.check();
    onTint_ = std::move(color);
    setNeedsDisplay();
}

gfx::Size Switch::sizeThatFits(gfx::Size size) const {
    (void)size;
    return kSize;
}

void Switch::layoutSubviews() {
    sequence_.check();
    // A layout during a drag would pull the knob from under the finger.
    if (!isTracking()) {
        thumb_->setFrame(thumbFrame(on_));
    }
}

void Switch::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    sequence_.check();
    (void)rect;
    const gfx::Rect track{0.5, 0.5, kSize.width - 1, kSize.height - 1};
    const double radius = track.height() / 2;
    // The on colour fills the track up to the knob's middle, so a dragged knob uncovers it gradually.
    const double split = thumb_->frame().midX();
    gfx::Context::StateGuard guard(context);
    context.beginPath();
    context.addRoundedRect(track, radius);
    context.clip();
    context.setFillColor(gfx::Color::white(0.93));
    context.fillRect(track);
    context.setFillColor(onTint_.value_or(defaultOnTint()));
    // With the knob at x 0 the split is 13.5 and the strip 13 wide; at x 52 they are 65.5 and 65.
    context.fillRect({track.x(), track.y(), split - track.x(), track.height()});
    context.setStrokeColor(gfx::Color::white(0.65));
    context.beginPath();
    context.addRoundedRect(track, radius);
    context.strokePath();
    if (!isEnabled()) {
        context.setFillColor(gfx::Color::white(1, 0.5));
        context.fillRect(track);
    }
}

bool Switch::beginTrackingWithTouch(const Touch& touch, const Event& event) {
    sequence_.check();
    Control::beginTrackingWithTouch(touch, event);
    trackStartX_ = touch.locationInView(this).x;
    dragged_ = false;
    return true;
}

bool Switch::continueTrackingWithTouch(const Touch& touch, const Event& event) {
    sequence_.check();
    Control::continueTrackingWithTouch(touch, event);
    const double dx = touch.locationInView(this).x - trackStartX_;
    // Once the threshold has been passed it no longer applies, so the knob can follow the finger
    // back to its start.
    if (!dragged_ && std::abs(dx) < kDragThreshold) {
        return true;
    }
    dragged_ = true;
    const double travel = kSize.width - kSize.height;
    // on_ is unchanged during the drag, so dx is added to a fixed start: from off, 30 gives x 30
    // and 80 stops at 52.
    const double x = std::clamp(thumbFrame(on_).x() + dx, 0.0, travel);
    thumb_->setFrame({x, 0, kSize.height, kSize.height});
    setNeedsDisplay();
    return true;
}

void Switch::endTrackingWithTouch(const Touch& touch, const Event& event) {
    sequence_.check();
    Control::endTrackingWithTouch(touch, event);
    const bool before = on_;
    if (dragged_) {
        // The side the knob was let go on decides, wherever the finger is.
        on_ = thumb_->frame().midX() > kSize.width / 2;
    } else if (isTouchInside()) {
        on_ = !on_;
    }
    dragged_ = false;
    placeThumb(true);
    // Sent last, so that a handler reading isOn sees the settled value; a drag back to the same
    // side sends nothing.
    if (on_ != before) {
        sendActionsForControlEvents(ControlEventValueChanged);
    }
}

void Switch::cancelTrackingWithEvent(const Event& event) {
    sequence_.check();
    Control::cancelTrackingWithEvent(event);
    dragged_ = false;
    placeThumb(true);
}

} // namespace ui
