#pragma once
// Waiting for the work of other threads before a test moves its manual clock, by what that work reports rather
// than by a time budget: a busy machine makes the wait longer, never wrong.

#include <functional>
#include <future>

namespace testsupport {

// How long one look at a worker waits before the main loop runs again (a worker may wait for the main thread).
inline constexpr double kSettleSlice = 0.005;

// Runs the main loop until two rounds in a row find no task of any worker queue queued or running, `othersIdle`
// true (other threads a test knows of, each looked at for at most kSettleSlice) and nothing on the loop to run:
// whatever was going to be called has been. Real time only bounds a hang: false when `limit` seconds pass first.
bool settleThreads(const std::function<bool()>& othersIdle = {}, double limit = 60);

// Moves the manual clock `step` seconds at a time until done holds, at most `seconds` of it, with settle called
// before each look: the clock moves only once the work of the moment is over.
bool stepClockUntil(double seconds, double step, const std::function<void()>& settle,
                    const std::function<bool()>& done);

// Keeps every worker of the global queue busy from its making until release() (or its end), so that work queued
// meanwhile waits: a test shows what happens when that work's answer comes late. Nothing may wait for the global
// queue while it holds (settleThreads(), a sync call on it).
class GlobalQueueHold {
public:
    GlobalQueueHold();
    ~GlobalQueueHold() { release(); }
    GlobalQueueHold(const GlobalQueueHold&) = delete;
    GlobalQueueHold& operator=(const GlobalQueueHold&) = delete;
    void release();

private:
    std::promise<void> release_;
    bool released_ = false;
};

} // namespace testsupport
