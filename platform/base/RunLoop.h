#pragma once
// The run loop of a thread: tasks posted from any thread, timers and delayed calls, all in time order on the
// loop's own thread. RunLoop::main() belongs to the main thread and runs every view, screen and model.
//
// The loop runs in one mode at a time: Default, or Tracking while a list is being dragged. Each task, timer
// and delayed call is scheduled for one mode, or for Common (both), and waits while the loop is in a mode it
// was not scheduled for. Image downloads deliver in Default and so wait while a list is dragged; network
// engines use Common.
//
// Time comes from base::Clock. Tests install a ManualClock and drive the loop by hand: runOnce(),
// runUntilIdle(), runUntil(predicate) and advanceBy(seconds). Nothing here sleeps while there is work.
//
// Not for: worker threads or background work (see DispatchQueue), repeating work owned by an object (see
// Timer, which stops with its owner).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace base {

class DelayedCall;
template <class> class NoDestructor;

enum class RunLoopMode : std::uint8_t {
    Default = 1,
    Tracking = 2,
    // Schedules for every mode; the loop never runs "in" Common.
    Common = 3,
};

class RunLoop {
public:
    using Task = std::function<void()>;

    // A loop for the calling thread; that thread alone may run it.
    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The loop of the main thread. It is never destroyed.
    static RunLoop& main();
    // Drops every pending task, timer and delayed call of the main loop, sets Default mode and clears a
    // pending stop. Test fixtures call it so that no test leaks work into the next. Main thread only.
    static void resetMain();

    // --- From any thread
    // Runs `task` on the loop's thread, after the tasks posted before it (in the modes it may run in).
    void post(Task task, RunLoopMode mode = RunLoopMode::Common);
    // Runs `task` once, `delay` seconds from now on the current clock.
    DelayedCall performAfterDelay(double delay, Task task, RunLoopMode mode = RunLoopMode::Default);
    // Makes run() or runUntil() return from waiting, so that the predicate is looked at again.
    void wakeUp();
    // Ends run() once the task in progress returns.
    void stop();

    // --- On the loop's thread
    RunLoopMode mode() const;
    // Default or Tracking. Timers and tasks of the old mode wait; those of the new one become due.
    void setMode(RunLoopMode mode);

    // Runs the posted tasks that were waiting when it was called, then the timers that are due, each in order,
    // skipping those of other modes. Returns whether anything ran. Does not wait and does not move the clock.
    bool runOnce();
    // runOnce() until nothing is left to do at the current time; returns how many rounds did something.
    int runUntilIdle();
    // Runs the loop until `predicate` holds, waiting on the loop's wake-ups (posts from other threads, timers
    // on a real clock, wakeUp()) between rounds and looking again within 64 ms for work of other
    // threads that neither posts nor wakes. Returns false when `realTimeLimit` seconds of real time pass first.
    bool runUntil(const std::function<bool()>& predicate, double realTimeLimit = 5.0);
    // runUntil() for a predicate that only this loop's work and wake-ups change (a program's main loop): it
    // never looks again on its own, so a loop with nothing to do sleeps until a post, a timer or wakeUp().
    bool runUntilWoken(const std::function<bool()>& predicate, double realTimeLimit);
    // Moves the current clock, which must be a ManualClock, forward by `seconds`, stopping at every timer and
    // delayed call of the current mode due in between, in time order, and running the loop at each. A
    // repeating 30 s timer fires three times in advanceBy(95). Delayed tasks of background queues that come
    // due are queued on their queues as the clock passes them; wait for them with DispatchQueue::drain() or
    // runUntil().
    void advanceBy(double seconds);
    // The loop of a real program: runs until stop(), sleeping until the next timer or post.
    void run();

    // Whether the calling thread is the loop's own.
    bool isCurrentThread() const;

private:
    friend class DelayedCall;
    friend class Timer;
    template <class> friend class NoDestructor;
    struct Core;

    explicit RunLoop(bool isMain);

    // Timers are reached through a weak reference to the loop's state, so a Timer or DelayedCall that outlives
    // its loop does nothing. Ids are unique in the process and never reused.
    using TimerId = std::uint64_t;
    using WeakCore = std::weak_ptr<Core>;
    // Interval <= 0 means one-shot. Repeating intervals below 0.1 ms are raised to 0.1 ms.
    TimerId addTimer(double delay, double interval, Task task, RunLoopMode mode);
    static void removeTimer(const WeakCore& core, TimerId id);
    // Monotonic time of the next fire; nothing when the timer is not scheduled.
    static std::optional<double> timerDeadline(const WeakCore& core, TimerId id);
    // Moves the next fire to the monotonic time `deadline`; false when the timer is not scheduled.
    static bool setTimerDeadline(const WeakCore& core, TimerId id, double deadline);

    std::shared_ptr<Core> core_;
};

// Handle of one performAfterDelay call. Letting the handle go does not cancel the call; cancel() does.
class DelayedCall {
public:
    DelayedCall() = default;

    // The call never starts after cancel() returns. Called from the loop's own thread, it also cannot be
    // running at that moment (a call that cancels itself is harmless).
    void cancel();
    // Scheduled and not yet started or cancelled.
    bool isPending() const;

private:
    friend class RunLoop;
    DelayedCall(RunLoop::WeakCore core, std::uint64_t id) : core_(std::move(core)), id_(id) {}
    RunLoop::WeakCore core_;
    std::uint64_t id_ = 0;
};

} // namespace base
