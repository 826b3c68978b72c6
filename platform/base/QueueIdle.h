#pragma once
// Whether the worker queues have anything to do, for tests that move a manual clock and must first let
// background work finish.

#include <memory>

namespace base {

// Waits (real time, at most `realSeconds`) until no task of any worker queue, the global one and every serial
// queue, is queued or running; false when one still is. Delayed tasks not yet due do not count, nor does the
// main queue. A task may wait for the main thread, so a caller on it runs its loop between short waits.
bool waitUntilQueuesIdleForTesting(double realSeconds);

// While it lives, the worker-queue task that made it counts as idle: it waits for what only the clock brings
// (a buffer that plays out on base::Clock), and a test waiting for idle queues before it moves the clock must
// not wait for it. Made outside a worker-queue task it does nothing.
//
// wake(), from the thread that ends the wait and before it tells the waiter, counts the task as busy again at
// once: otherwise the task looks idle from that notice until its thread has run, and a test could move the
// clock in between. The waiter's wait must then be over (a wake for a wait that goes on would keep the task
// busy while it sleeps). The owner keeps the object alive while another thread may call wake().
class WaitingOnClock {
public:
    WaitingOnClock();
    ~WaitingOnClock();
    WaitingOnClock(const WaitingOnClock&) = delete;
    WaitingOnClock& operator=(const WaitingOnClock&) = delete;

    void wake();

private:
    // The queue whose task waits, kept opaque here; none outside a worker-queue task.
    std::shared_ptr<void> queue_;
    bool woken_ = false; // under the queue's lock
};

} // namespace base
