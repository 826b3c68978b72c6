#pragma once
// A timer on a run loop, owned by the object it works for: destroying the Timer stops it, so a callback can
// never reach an object that has gone. Use it from the thread of its loop (the main thread for
// RunLoop::main()): it checks that its starts, stops and moves of the fire date come from one sequence.
//
// For a single call that nobody needs to own, RunLoop::performAfterDelay is enough.

#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"

#include <functional>

namespace base {

class Timer {
public:
    Timer() = default;
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    Timer(Timer&& other) noexcept;
    Timer& operator=(Timer&& other) noexcept;

    // Schedules `fire` after `interval` seconds, then every `interval` seconds when `repeats`. A timer that
    // was running is stopped first. A repeating timer whose loop was busy or in another mode fires once for
    // the fires it missed, then keeps its rhythm.
    void start(double interval, bool repeats, std::function<void()> fire, RunLoopMode mode = RunLoopMode::Default,
               RunLoop& loop = RunLoop::main());
    // Invalidates the timer: it never fires again. Safe from within its own callback.
    void stop();

    // Scheduled: started, not stopped, and (one-shot) not yet fired.
    bool isValid() const;
    // The calendar date of the next fire (seconds since 1970), or nothing when not valid.
    std::optional<double> fireDate() const;
    // Moves the next fire to `date`; a repeating timer continues every interval from there. No effect when
    // not valid.
    void setFireDate(double date);

    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    RunLoopMode mode() const { return mode_; }

private:
    RunLoop::WeakCore core_;
    RunLoop::TimerId id_ = 0;
    double interval_ = 0;
    bool repeats_ = false;
    RunLoopMode mode_ = RunLoopMode::Default;
    SequenceChecker sequence_;
};

} // namespace base
