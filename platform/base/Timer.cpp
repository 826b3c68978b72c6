/*
 * Keeps a scheduled timer as an id plus a handle to its loop's core, and passes both to RunLoop's
 * static functions. An id of 0 means nothing is scheduled. Fire dates are calendar time while the
 * loop's deadlines are monotonic, so the current Clock converts between them.
 */
#include "platform/base/Timer.h"

#include "platform/base/Clock.h"

#include <utility>

namespace base {

Timer::~Timer() {
    // A timer that never ran, or stopped, may go with its owner on any sequence.
    if (id_ != 0) {
        stop();
    }
}

// The source is left with id 0, so its destructor stops nothing.
Timer::Timer(Timer&& other) noexcept
    : core_(std::move(other.core_)), id_(std::exchange(other.id_, 0)), interval_(other.interval_),
      repeats_(other.repeats_), mode_(other.mode_) {}

Timer& Timer::operator=(Timer&& other) noexcept {
    if (this != &other) {
        stop();
        core_ = std::move(other.core_);
        id_ = std::exchange(other.id_, 0);
        interval_ = other.interval_;
        repeats_ = other.repeats_;
        mode_ = other.mode_;
    }
    return *this;
}

void Timer::start(double interval, bool repeats, std::function<void()> fire, RunLoopMode mode, RunLoop& loop) {
    sequence_.check();
    stop();
    interval_ = interval;
    repeats_ = repeats;
    mode_ = mode;
    core_ = loop.core_;
    id_ = loop.addTimer(interval, repeats ? interval : 0, std::move(fire), mode);
}

void Timer::stop() {
    sequence_.check();
    if (id_ != 0) {
        // The id is zeroed as it is handed over, so a second stop() removes nothing.
        RunLoop::removeTimer(core_, std::exchange(id_, 0));
    }
    core_.reset();
}

bool Timer::isValid() const {
    return id_ != 0 && RunLoop::timerDeadline(core_, id_).has_value();
}

std::optional<double> Timer::fireDate() const {
    if (id_ == 0) {
        return std::nullopt;
    }
    auto deadline = RunLoop::timerDeadline(core_, id_);
    if (!deadline) {
        return std::nullopt;
    }
    auto clock = Clock::current();
    // With a deadline of 53, monotonic time 50 and calendar time 1000, the result is 1003.
    return clock->now() + (*deadline - clock->monotonic());
}

void Timer::setFireDate(double date) {
    sequence_.check();
    if (id_ == 0) {
        return;
    }
    auto clock = Clock::current();
    RunLoop::setTimerDeadline(core_, id_, clock->monotonic() + (date - clock->now()));
}

} // namespace base
