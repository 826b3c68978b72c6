#pragma once
// Whether the worker queues have anything to do, for tests that move a manual clock and must first let
// background work finish.

namespace base {

// Waits (real time, at most `realSeconds`) until no task of any worker queue, the global one and every serial
// queue, is queued or running; false when one still is. Delayed tasks not yet due do not count, nor does the
// main queue. A task may wait for the main thread, so a caller on it runs its loop between short waits.
bool waitUntilQueuesIdleForTesting(double realSeconds);

// While it lives, the worker-queue task that made it counts as idle: it waits for what only the clock brings
// (a buffer that plays out on base::Clock), and a test waiting for idle queues before it moves the clock must
// not wait for it. Made outside a worker-queue task it does nothing.
class WaitingOnClock {
public:
    WaitingOnClock();
    ~WaitingOnClock();
    WaitingOnClock(const WaitingOnClock&) = delete;
    WaitingOnClock& operator=(const WaitingOnClock&) = delete;

private:
    bool counted_;
};

} // namespace base
