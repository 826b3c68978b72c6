/*
 * Adds finger movement up into one translation, kept in window points, and drives the recognizer's
 * states from it. Moves and lifts first pass through accumulate(), which updates translation_ and
 * samples_ together, and only then is the state chosen. View coordinates appear just at the edges,
 * when a caller reads or sets a value. reset() empties both fields, so the next touch starts from
 * zero.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

#include <cmath>

namespace ui {

using State = GestureRecognizerState;

namespace {

// A window-space vector in the view's space, and back.
gfx::Point vectorToView(gfx::Point v, const View* view) {
    if (!view) {
        return v;
    }
    // Converting the origin too and subtracting cancels the view's position and leaves the vector.
    // For a view at (100, 50), the vector (10, 0) gives (-90, -50) - (-100, -50) = (10, 0).
    return view->convertPointFrom(v, nullptr) - view->convertPointFrom({0, 0}, nullptr);
}

gfx::Point vectorFromView(gfx::Point v, const View* view) {
    if (!view) {
        return v;
    }
    return view->convertPointTo(v, nullptr) - view->convertPointTo({0, 0}, nullptr);
}

} // namespace

std::shared_ptr<PanGestureRecognizer> PanGestureRecognizer::create(std::function<void(PanGestureRecognizer&)> action) {
    return std::make_shared<PanGestureRecognizer>(typedAction(std::move(action)));
}

PanGestureRecognizer::PanGestureRecognizer(Action action) : GestureRecognizer(std::move(action)) {}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    sequence_.check();
    for (const auto& t : touches) {
        if (numberOfTouches() > maximumTouches_) {
            ignoreTouch(t);
        }
    }
    // The first finger notes a starting sample, so the velocity has a point to measure from.
    // Fingers that join later find samples and add none.
    if (samples_.empty()) {
        samples_.add(event.timestamp(), translation_);
    }
}

void PanGestureRecognizer::accumulate(const TouchSet& moved, double time) {
    sequence_.check();
    const size_t count = numberOfTouches();
    if (count == 0) {
        return;
    }
    // The centroid moves by the moved fingers' share; fingers that kept still count with zero.
    gfx::Point sum;
    for (const auto& t : moved) {
        sum = sum + (t->locationInView(static_cast<const View*>(nullptr)) -
                     t->previousLocationInView(static_cast<const View*>(nullptr)));
    }
    // Dividing by all fingers down, not just the moved ones, gives the centroid's step: with two
    // fingers, one moving 12 points adds 6.
    translation_ = translation_ + gfx::Point{sum.x / double(count), sum.y / double(count)};
    samples_.add(time, translation_);
}

void PanGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
    sequence_.check();
    accumulate(touches, event.timestamp());
    if (state() == State::Possible) {
        if (numberOfTouches() >= minimumTouches_ && std::hypot(translation_.x, translation_.y) > kHysteresis) {
            setState(State::Began);
        }
    } else {
        setState(State::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
    sequence_.check();
    accumulate(touches, event.timestamp()); // the lift may come with a last move
    // Counts on numberOfTouches() still including the fingers that are lifting.
    const size_t remaining = numberOfTouches() - touches.size();
    // A pan that has not begun fails once the last finger is up; while others stay down it can
    // still begin.
    if (state() == State::Possible) {
        if (remaining == 0) {
            setState(State::Failed);
        }
    } else if (remaining < minimumTouches_) {
        setState(State::Ended);
    }
}

void PanGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    sequence_.check();
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
}

void PanGestureRecognizer::reset() {
    sequence_.check();
    GestureRecognizer::reset();
    translation_ = {};
    samples_.clear();
}

gfx::Point PanGestureRecognizer::translationInView(const View* view) const {
    return vectorToView(translation_, view);
}

void PanGestureRecognizer::setTranslation(gfx::Point translation, const View* view) {
    sequence_.check();
    // The samples move by the same shift, so their differences, and with them the velocity, stay
    // as they were. Setting 30 back to 0 turns samples 10 and 30 into -20 and 0, still 20 apart.
    const gfx::Point shift = vectorFromView(translation, view) - translation_;
    translation_ = translation_ + shift;
    samples_.shift(shift);
}

gfx::Point PanGestureRecognizer::velocityInView(const View* view) const {
    return vectorToView(samples_.ratePerSecond(), view);
}

} // namespace ui
