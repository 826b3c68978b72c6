/*
 * Turns touch callbacks and a timer into a long-press gesture. While the state is still Possible,
 * a finger that lifts or strays fails it; once the press has begun, the same callbacks report its
 * movement and end. reset clears the start points and stops the timer before another attempt.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include "platform/ui/Touch.h"

namespace ui {

using State = GestureRecognizerState;

std::shared_ptr<LongPressGestureRecognizer>
LongPressGestureRecognizer::create(std::function<void(LongPressGestureRecognizer&)> action) {
    return std::make_shared<LongPressGestureRecognizer>(typedAction(std::move(action)));
}

LongPressGestureRecognizer::LongPressGestureRecognizer(Action action) : GestureRecognizer(std::move(action)) {}

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    sequence_.check();
    if (state() != State::Possible) {
        return; // a finger added during the press only counts toward the centroid
    }
    for (const auto& t : touches) {
        starts_[t.get()] = t->locationInView(static_cast<const View*>(nullptr));
    }
    if (starts_.size() > size_t(touchesRequired_)) {
        setState(State::Failed);
        return;
    }
    // Fingers may land in separate events, so the count builds up in starts_: with two required,
    // the first only waits and the second starts the timer.
    if (starts_.size() == size_t(touchesRequired_)) {
        setStateAfter(timer_, minimumPressDuration_, State::Began);
    }
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
    sequence_.check();
    if (state() != State::Possible) {
        setState(State::Changed);
        return;
    }
    if (strayed(touches, starts_, allowableMovement_)) {
        setState(State::Failed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
    sequence_.check();
    // The first lift ends the press, even if other fingers stay down.
    setState(state() == State::Possible ? State::Failed : State::Ended);
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    sequence_.check();
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
}

void LongPressGestureRecognizer::reset() {
    sequence_.check();
    GestureRecognizer::reset();
    starts_.clear();
    // A timer left running could begin a press for a later touch.
    timer_.stop();
}

} // namespace ui
