/*
 * Drives a repeating timer from four pieces of state: the loop, the modes, the pause flag and the
 * frame interval. The methods that change them go through restart, which stops the timer and
 * starts it again only when the link is valid, unpaused and in a loop. An empty callback_ marks an
 * invalidated link.
 */
#include "platform/ui/DisplayLink.h"

#include "platform/base/Clock.h"

#include <algorithm>

namespace ui {

namespace {

// Default and Tracking together are Common; Common covers both.
base::RunLoopMode combine(std::optional<base::RunLoopMode> current, base::RunLoopMode added) {
    if (!current || *current == added) {
        return added;
    }
    return base::RunLoopMode::Common;
}

} // namespace

std::unique_ptr<DisplayLink> DisplayLink::create(Callback callback) {
    return std::make_unique<DisplayLink>(std::move(callback));
}

DisplayLink::DisplayLink(Callback callback) : callback_(std::move(callback)) {}

DisplayLink::~DisplayLink() = default;

void DisplayLink::addToRunLoop(base::RunLoop& loop, base::RunLoopMode mode) {
    sequence_.check();
    if (!isValid()) {
        return;
    }
    // The modes belong to the old loop, so they are not combined with the new one.
    if (loop_ != &loop) {
        mode_.reset();
    }
    loop_ = &loop;
    const base::RunLoopMode wanted = combine(mode_, mode);
    if (mode_ == wanted && timer_.isValid()) {
        return;
    }
    mode_ = wanted;
    restart();
}

void DisplayLink::removeFromRunLoop(base::RunLoop& loop, base::RunLoopMode mode) {
    sequence_.check();
    if (loop_ != &loop || !mode_) {
        return;
    }
    std::optional<base::RunLoopMode> left;
    if (mode != base::RunLoopMode::Common && *mode_ != mode) {
        if (*mode_ != base::RunLoopMode::Common) {
            return; // not in that mode
        }
        // Taking one mode out of Common leaves the other.
        left = mode == base::RunLoopMode::Default ? base::RunLoopMode::Tracking : base::RunLoopMode::Default;
    }
    mode_ = left;
    if (!mode_) {
        loop_ = nullptr;
    }
    restart();
}

void DisplayLink::invalidate() {
    sequence_.check();
    timer_.stop();
    loop_ = nullptr;
    mode_.reset();
    callback_ = nullptr;
}

void DisplayLink::setPaused(bool paused) {
    sequence_.check();
    if (paused_ == paused) {
        return;
    }
    paused_ = paused;
    restart();
}

void DisplayLink::setFrameInterval(int interval) {
    sequence_.check();
    // Zero or less would give a timer without a positive period.
    interval = std::max(interval, 1);
    if (interval == frameInterval_) {
        return;
    }
    frameInterval_ = interval;
    // A paused or unattached link picks up the new interval at its next restart.
    if (timer_.isValid()) {
        restart();
    }
}

void DisplayLink::restart() {
    timer_.stop();
    if (paused_ || !loop_ || !mode_ || !isValid()) {
        return;
    }
    // An interval of 2 gives 2 / 60, about 0.033 seconds between ticks.
    timer_.start(
        frameInterval_ / kRefreshRate, true, [this] { tick(); }, *mode_, *loop_);
}

void DisplayLink::tick() {
    // Set before the callback, which reads it as the time of its frame.
    timestamp_ = base::Clock::currentMonotonic();
    // A copy: the callback may invalidate or destroy the link (nothing of `this` is used after the call).
    const Callback callback = callback_;
    if (callback) {
        callback(*this);
    }
}

} // namespace ui
