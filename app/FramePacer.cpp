#include "app/FramePacer.h"

#include "platform/base/Clock.h"
#include "platform/ui/Layer.h"

#include <algorithm>

FramePacer::FramePacer(std::function<void()> draw) : draw_(std::move(draw)) {}

void FramePacer::look(std::optional<int> animationFramesPerSecond) {
    sequence_.check();
    const double now = base::Clock::currentMonotonic();
    const bool animating = animationFramesPerSecond.has_value();
    const bool changed = ui::Layer::changeCount() != drawnChanges_;
    if (lastFrame_ >= 0 && !animating && !changed && !frameDue_) {
        if (lookDue_) {
            // Set by the look timer, which ran after the work before it: this frame sees all of it.
            draw(now);
        } else if (!lookTimer_.isValid()) {
            // Only wakes the loop; the look after that round draws.
            lookTimer_.start(
                std::max(lastFrame_ + kUnchangedFrameInterval - now, 0.0), false, [this] { lookDue_ = true; },
                base::RunLoopMode::Common);
        }
        return;
    }
    // A change drawn at once; while only slow animations run, a frame as often as they ask for.
    const double interval = animationFrameInterval(changed ? std::optional<int>(0) : animationFramesPerSecond);
    if (lastFrame_ >= 0 && !frameDue_ && now - lastFrame_ < interval) {
        if (!frameTimer_.isValid()) {
            startFrameTimer(lastFrame_ + interval - now);
        }
        return;
    }
    draw(now);
    if (animating) {
        startFrameTimer(animationFrameInterval(animationFramesPerSecond));
    }
}

void FramePacer::startFrameTimer(double delay) {
    sequence_.check();
    // Only marks the frame due: the look after that round draws, whatever the clock's rounding says.
    frameTimer_.start(
        std::max(delay, 0.0), false, [this] { frameDue_ = true; }, base::RunLoopMode::Common);
}

void FramePacer::draw(double now) {
    sequence_.check();
    // A frame sees all work done before it: no look is owed.
    frameTimer_.stop();
    frameDue_ = false;
    lookTimer_.stop();
    lookDue_ = false;
    draw_();
    lastFrame_ = now;
    drawnChanges_ = ui::Layer::changeCount(); // layout done while drawing counts as drawn
}

std::optional<double> FramePacer::nextWake() const {
    const auto frame = frameTimer_.fireDate();
    const auto look = lookTimer_.fireDate();
    if (frame && look) {
        return std::min(*frame, *look);
    }
    return frame ? frame : look;
}

void FramePacer::stop() {
    sequence_.check();
    frameTimer_.stop();
    lookTimer_.stop();
}

double FramePacer::animationFrameInterval(std::optional<int> framesPerSecond) {
    if (!framesPerSecond || *framesPerSecond <= 0 || 1.0 / *framesPerSecond < kFrameInterval) {
        return kFrameInterval;
    }
    return 1.0 / *framesPerSecond;
}
