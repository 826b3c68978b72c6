/*
 * Follows a touch sequence from the moment the required fingers are down and decides on the first
 * move that is long enough. touchesBegan arms the deadline and stores the starting centroid,
 * touchesMoved judges the stroke against it, and touchesEnded fails what is still undecided.
 * reset() clears both for the next sequence.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

#include <cmath>

namespace ui {

using State = GestureRecognizerState;

std::shared_ptr<SwipeGestureRecognizer>
SwipeGestureRecognizer::create(std::function<void(SwipeGestureRecognizer&)> action) {
    return std::make_shared<SwipeGestureRecognizer>(typedAction(std::move(action)));
}

SwipeGestureRecognizer::SwipeGestureRecognizer(Action action) : GestureRecognizer(std::move(action)) {}

void SwipeGestureRecognizer::touchesBegan(const TouchSet&, const Event&) {
    sequence_.check();
    const size_t count = numberOfTouches();
    if (count > size_t(touchesRequired_)) {
        setState(State::Failed);
        return;
    }
    // The deadline runs from the first finger; a second one landing later does not extend it.
    if (!timer_.isValid()) {
        setStateAfter(timer_, kMaximumDuration, State::Failed);
    }
    if (count == size_t(touchesRequired_)) {
        start_ = locationInView(static_cast<const View*>(nullptr));
    }
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
    sequence_.check();
    if (!start_ || state() != State::Possible) {
        return;
    }
    const gfx::Point d = locationInView(static_cast<const View*>(nullptr)) - *start_;
    const double along = std::max(std::fabs(d.x), std::fabs(d.y));
    if (along < kMinimumDistance) {
        return;
    }
    const double across = std::min(std::fabs(d.x), std::fabs(d.y));
    unsigned stroke = 0;
    // A move of (50, 20) passes, as 40 <= 50, and counts as right; (50, 30) gives 60 > 50, leaves
    // stroke at 0 and fails below.
    if (across * 2 <= along) {
        if (std::fabs(d.x) >= std::fabs(d.y)) {
            stroke = d.x > 0 ? SwipeDirectionRight : SwipeDirectionLeft;
        } else {
            stroke = d.y > 0 ? SwipeDirectionDown : SwipeDirectionUp;
        }
    }
    setState((stroke & direction_) != 0 ? State::Recognized : State::Failed);
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
    sequence_.check();
    touchesMoved(touches, event); // the lift may come with a last move
    if (state() == State::Possible) {
        setState(State::Failed);
    }
}

void SwipeGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    sequence_.check();
    setState(State::Failed);
}

void SwipeGestureRecognizer::reset() {
    sequence_.check();
    GestureRecognizer::reset();
    start_.reset();
    // A timer left running could fail the next gesture early.
    timer_.stop();
}

} // namespace ui
