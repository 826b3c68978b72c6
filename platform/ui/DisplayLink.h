#pragma once
// A callback at the screen's refresh rate (60 times a second) on a run loop, in the run-loop modes it was
// added for: the clock that frame animations (animated pictures, scrolling) step by. Time comes from the run
// loop's clock, so in tests every frame is one advanceBy(1.0 / 60).
//
// Owned by the object it works for: destroying the link stops it, like base::Timer. The callback receives
// the link, whose timestamp() is the monotonic time of the frame being made.
//
// Ticks: every frameInterval() refreshes after the link was added or resumed. A loop that was busy or in
// another mode gives one late tick for the frames it missed, then keeps the rhythm.
//
// Main thread only (or the thread of the loop it is added to).

#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Timer.h"

#include <functional>
#include <memory>

namespace ui {

class DisplayLink {
public:
    // Refreshes per second.
    static constexpr double kRefreshRate = 60;

    using Callback = std::function<void(DisplayLink& link)>;

    static std::unique_ptr<DisplayLink> create(Callback callback);
    explicit DisplayLink(Callback callback);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Starts ticking on `loop` in `mode`. Adding another mode widens the modes (Default and Tracking make
    // Common); adding to another loop moves the link there.
    void addToRunLoop(base::RunLoop& loop, base::RunLoopMode mode);
    // Stops ticking in `mode` (Common: in every mode); the link keeps ticking in the modes left.
    void removeFromRunLoop(base::RunLoop& loop, base::RunLoopMode mode);
    // Removes the link from its loop and drops the callback: it never ticks again.
    void invalidate();
    bool isValid() const { return callback_ != nullptr; }

    // A paused link keeps its loop and modes but does not tick; resuming starts the rhythm again.
    bool isPaused() const { return paused_; }
    void setPaused(bool paused);
    // Refreshes per tick, at least 1 (2 ticks at 30 per second).
    int frameInterval() const { return frameInterval_; }
    void setFrameInterval(int interval);

    // Monotonic seconds of the latest tick; 0 before the first.
    double timestamp() const { return timestamp_; }
    // Seconds between two refreshes of the screen.
    double duration() const { return 1.0 / kRefreshRate; }
    // The modes the link ticks in, or nothing when it is in no loop.
    std::optional<base::RunLoopMode> mode() const { return mode_; }

private:
    void restart();
    void tick();

    Callback callback_;
    base::RunLoop* loop_ = nullptr;
    std::optional<base::RunLoopMode> mode_;
    bool paused_ = false;
    int frameInterval_ = 1;
    double timestamp_ = 0;
    base::Timer timer_;
    base::SequenceChecker sequence_;
};

} // namespace ui
