#pragma once
// A named thread that owns a run loop: work is posted to it from any thread, or performed while the caller
// waits, and it runs until join(). For long-lived workers that keep state on their own thread (the address
// book, for one); background jobs without a loop belong on a DispatchQueue.
//
// The cancel flag is only a flag: work that runs long looks at it and gives up.

#include "platform/base/RunLoop.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace base {

class Thread {
public:
    explicit Thread(std::string name);
    // Joins a thread that was started.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread and returns once its loop takes posts. A second start does nothing.
    void start();
    bool isStarted() const { return loop_ != nullptr; }
    const std::string& name() const { return name_; }

    // The thread's loop; only after start().
    RunLoop& runLoop() const { return *loop_; }
    // Runs the task on the thread after what was posted before it. Nothing before start().
    void post(RunLoop::Task task);
    // Runs the task on the thread and returns when it has run; on the thread itself it runs at once.
    void performAndWait(const RunLoop::Task& task);

    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

    // Lets the task in progress finish, stops the loop and waits for the thread to end; posted tasks that
    // have not started are dropped.
    void join();

    // The Thread whose loop the calling thread runs; nullptr on the main thread and on other threads.
    static Thread* current();

private:
    std::string name_;
    std::thread thread_;
    RunLoop* loop_ = nullptr;
    std::atomic<bool> cancelled_{false};
};

} // namespace base
