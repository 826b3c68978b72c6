#pragma once
// Threads that, once their job has returned, wait a while for the next job instead of ending: serial queues (a
// thread only while a queue has work) and the stand-in servers' threads (a listener's loop, a request's worker)
// run on them. A thread started anew pays for its stacks again (under the address sanitizer, megabytes of the
// stack that keeps returned frames), more than most of these jobs then do.
//
// Any thread.

#include <functional>
#include <string>

namespace base {

class ParkedThreads {
public:
    // Runs `job` on a parked thread, else on a new one, under the thread name `name` (its first 15 bytes).
    static void start(std::string name, std::function<void()> job);

    // On a job's thread, once all that is left of the job does not block: the thread counts as parked already, so
    // that a job started from now on takes it rather than a new thread. A job that hands its end on to a waiter
    // calls this first; elsewhere it does nothing.
    static void parkNow();

    // How long a parked thread waits before it ends; the previous value. Tests keep threads for the whole run.
    static double setIdleExitForTesting(double seconds);
    // The threads alive, running a job or parked.
    static int threadsForTesting();
};

} // namespace base
