/*
 * Follows the fingers of one tap in starts_ and counts finished taps in tapsDone_ until enough
 * have been made. The state stays Possible between taps while nextTapTimer_ runs; a touch-down
 * stops the timer, and its expiry fails the gesture. reset() clears the counts and the timer, so
 * that the next attempt starts from nothing.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include "platform/ui/Touch.h"

#include <cmath>

namespace ui {

std::shared_ptr<TapGestureRecognizer> TapGestureRecognizer::create(std::function<void(TapGestureRecognizer&)> action) {
    return std::make_shared<TapGestureRecognizer>(typedAction(std::move(action)));
}

TapGestureRecognizer::TapGestureRecognizer(Action action) : GestureRecognizer(std::move(action)) {}

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    sequence_.check();
    nextTapTimer_.stop();
    for (const auto& t : touches) {
        const gfx::Point p = t->locationInView(static_cast<const View*>(nullptr));
        // starts_ is empty only for the first finger of a tap, so later fingers may land anywhere.
        // An offset of (12, 16) is exactly 20 points and still passes.
        if (tapsDone_ > 0 && starts_.empty()) {
            const gfx::Point d = p - lastTapLocation_;
            if (std::hypot(d.x, d.y) > kMaximumTapDistance) {
                setState(GestureRecognizerState::Failed);
                return;
            }
        }
        starts_[t.get()] = p;
        ++fingersThisTap_;
    }
    if (fingersThisTap_ > size_t(touchesRequired_)) {
        setState(GestureRecognizerState::Failed);
    }
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
    sequence_.check();
    if (strayed(touches, starts_, kAllowableMovement)) {
        setState(GestureRecognizerState::Failed);
    }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
    sequence_.check();
    touchesMoved(touches, event); // the lift may come with a last move
    if (state() != GestureRecognizerState::Possible) {
        return;
    }
    for (const auto& t : touches) {
        starts_.erase(t.get());
    }
    if (!starts_.empty()) {
        return; // the tap ends when its last finger lifts
    }
    // The count goes up with touch-downs and is not lowered by lifts, so here it covers all
    // fingers of the tap. Too many have already failed in touchesBegan, which leaves too few to
    // catch.
    if (fingersThisTap_ != size_t(touchesRequired_)) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    fingersThisTap_ = 0;
    ++tapsDone_;
    lastTapLocation_ = touches.front()->locationInView(static_cast<const View*>(nullptr));
    if (tapsDone_ >= tapsRequired_) {
        setState(GestureRecognizerState::Recognized);
        return;
    }
    setStateAfter(nextTapTimer_, kMaximumTapInterval, GestureRecognizerState::Failed);
}

void TapGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    sequence_.check();
    setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::reset() {
    sequence_.check();
    GestureRecognizer::reset();
    tapsDone_ = 0;
    starts_.clear();
    fingersThisTap_ = 0;
    nextTapTimer_.stop();
}

} // namespace ui
