#pragma once
// When the host draws a frame. Asked after every round of the main loop's work and every wake-up (look()), it
// draws at once when a layer changed (at most kFrameInterval apart), as often as the running animations ask,
// and, while nothing noted a change, once kUnchangedFrameInterval after the last frame if work ran since: a
// view may have changed what it draws without asking to be drawn. Where nothing runs, nothing is drawn and no
// timer is left, so the loop sleeps.
//
// Main thread only.

#include "platform/base/Timer.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <functional>
#include <optional>

class FramePacer {
public:
    static constexpr double kFrameInterval = 1.0 / 60;
    // While the layers note no change, work is looked at by a frame this long after the last one.
    static constexpr double kUnchangedFrameInterval = 1.0;

    explicit FramePacer(std::function<void()> draw);
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    // `animationFramesPerSecond`: the rate the animations that can show ask for, nothing when none runs.
    // Changes are the layers' (ui::Layer::changeCount()).
    void look(std::optional<int> animationFramesPerSecond);
    // The calendar date (base::Clock::currentNow()) a timer of this pacer wakes the loop at; nothing when no
    // frame is due until something happens.
    std::optional<double> nextWake() const;
    void stop();

    // Seconds between frames for animations that ask for `framesPerSecond` (0 or nothing: the full rate),
    // never less than kFrameInterval.
    static double animationFrameInterval(std::optional<int> framesPerSecond);

private:
    void draw(double now);
    void startFrameTimer(double delay);

    std::function<void()> draw_;
    double lastFrame_ = -1;
    std::uint64_t drawnChanges_ = 0; // the change count after the last frame was drawn
    bool frameDue_ = false; // the frame timer fired
    bool lookDue_ = false;  // the look timer fired
    base::Timer frameTimer_;
    base::Timer lookTimer_;
    base::SequenceChecker sequence_;
};
