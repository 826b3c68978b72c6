/*
 * Turns time since an animation's start into a place within one pass and then into eased progress,
 * and tells the delegate and callbacks of start and stop. activeDuration gives the whole length,
 * simpleTime folds repeats, reversals and fill into one pass, and progress takes that result.
 */
#include "platform/ui/Animation.h"

#include "platform/base/Clock.h"

#include <cmath>

namespace ui {

double Animation::currentMediaTime() {
    return base::Clock::currentMonotonic();
}

namespace {

// A duration of zero or less means the default quarter second, as for implicit animations.
double effectiveDuration(double duration) {
    return duration > 0 ? duration : 0.25;
}

} // namespace

double Animation::activeDuration() const {
    sequence_.check();
    const double cycle = effectiveDuration(duration_) * (autoreverses_ ? 2 : 1);
    // A repeat duration wins over a repeat count. Half a second with autoreverses and a count of
    // 1.5 lasts 1.5 seconds.
    if (repeatDuration_ > 0) {
        return repeatDuration_;
    }
    if (repeatCount_ > 0) {
        return std::isinf(repeatCount_) ? repeatCount_ : cycle * repeatCount_;
    }
    return cycle;
}

std::optional<double> Animation::simpleTime(double elapsed) const {
    sequence_.check();
    const double d = effectiveDuration(duration_);
    const double cycle = d * (autoreverses_ ? 2 : 1);
    const double total = activeDuration();
    double local = 0;
    if (elapsed < 0) {
        if (fillMode_ != FillMode::Backwards && fillMode_ != FillMode::Both) {
            return std::nullopt;
        }
        local = 0;
    } else if (elapsed >= total) {
        if (fillMode_ != FillMode::Forwards && fillMode_ != FillMode::Both) {
            return std::nullopt;
        }
        // Ending partway through a pass holds that point: 2.5 passes of one second stay at 0.5.
        local = std::fmod(total, cycle);
        if (local == 0) {
            local = cycle; // the end of a whole pass
        }
    } else {
        local = std::fmod(elapsed, cycle);
    }
    if (autoreverses_ && local > d) {
        // Runs the second half backwards: with one-second passes, 1.3 reads as 0.7, and a whole
        // cycle ends at 0, the first value.
        local = 2 * d - local;
    }
    return local;
}

double Animation::progress(double time) const {
    sequence_.check();
    return timing_.evaluate(time / effectiveDuration(duration_));
}

void Animation::notifyStart() const {
    // The lock keeps the delegate alive during the call.
    if (const auto d = delegate_.lock()) {
        d->animationDidStart(*this);
    }
    if (didStart_) {
        didStart_();
    }
}

void Animation::notifyStop(bool finished) const {
    if (const auto d = delegate_.lock()) {
        d->animationDidStop(*this, finished);
    }
    if (didStop_) {
        didStop_(finished);
    }
}

} // namespace ui
