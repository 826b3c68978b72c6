/*
 * Turns the distance between the first two tracked touches into a scale and a gesture state. The
 * second touch to arrive fixes the starting distance; moves then add samples and update the scale,
 * and a lift or a cancel finishes the gesture. Two distances are kept apart: one decides when the
 * pinch begins, the other divides the current distance to give the scale and can be rebased by a
 * handler. Resetting clears both.
 */
#include "platform/ui/PinchGestureRecognizer.h"

#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"

#include <cmath>

namespace ui {

using State = GestureRecognizerState;

std::shared_ptr<PinchGestureRecognizer>
PinchGestureRecognizer::create(std::function<void(PinchGestureRecognizer&)> action) {
    return std::make_shared<PinchGestureRecognizer>(typedAction(std::move(action)));
}

PinchGestureRecognizer::PinchGestureRecognizer(Action action) : GestureRecognizer(std::move(action)) {}

double PinchGestureRecognizer::distance() const {
    const auto touches = trackedTouches();
    if (touches.size() < 2) {
        return 0;
    }
    const gfx::Point d = touches[0]->locationInView(static_cast<const View*>(nullptr)) -
                         touches[1]->locationInView(static_cast<const View*>(nullptr));
    return std::hypot(d.x, d.y);
}

void PinchGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    sequence_.check();
    for (const auto& t : touches) {
        if (numberOfTouches() > 2) {
            ignoreTouch(t);
        }
    }
    // A start distance of 0 means none has been measured yet, so later touches leave the start
    // alone.
    if (numberOfTouches() == 2 && startDistance_ == 0) {
        startDistance_ = referenceDistance_ = distance();
        samples_.add(event.timestamp(), {startDistance_, 0});
    }
}

void PinchGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
    sequence_.check();
    if (startDistance_ <= 0 || numberOfTouches() < 2) {
        return;
    }
    const double d = distance();
    samples_.add(event.timestamp(), {d, 0});
    // Set before setState, so code run by the state change reads the new scale. From 100 points
    // apart, 108 is still Possible, while 109 begins with scale 1.09.
    if (referenceDistance_ > 0) {
        scale_ = d / referenceDistance_;
    }
    if (state() == State::Possible) {
        if (std::fabs(d - startDistance_) > kHysteresis) {
            setState(State::Began);
        }
    } else {
        setState(State::Changed);
    }
}

void PinchGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
    sequence_.check();
    const size_t remaining = numberOfTouches() - touches.size();
    if (state() == State::Possible) {
        if (remaining == 0) {
            setState(State::Failed);
        }
    } else if (remaining < 2) {
        setState(State::Ended);
    }
}

void PinchGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    sequence_.check();
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
}

void PinchGestureRecognizer::reset() {
    sequence_.check();
    GestureRecognizer::reset();
    scale_ = 1;
    startDistance_ = referenceDistance_ = 0;
    samples_.clear();
}

void PinchGestureRecognizer::setScale(double scale) {
    sequence_.check();
    scale_ = scale;
    // Solves scale = distance / reference for the reference. With the fingers last 150 apart,
    // setScale(1) makes 150 the reference, so 300 then reads as 2.
    if (scale > 0 && !samples_.empty()) {
        referenceDistance_ = samples_.last().x / scale;
    }
}

double PinchGestureRecognizer::velocity() const {
    return referenceDistance_ > 0 ? samples_.ratePerSecond().x / referenceDistance_ : 0;
}

} // namespace ui
