/*
 * Runs a RunLoop on the new thread's own stack and hands its address back through a promise. Posts
 * and waits reach the loop through that pointer, which join() clears once the thread has ended. A
 * thread-local pointer tells which Thread is calling.
 */
#include "platform/base/Thread.h"

#include "platform/base/MainThread.h"
#include "platform/base/ThreadName.h"

#include <future>

namespace base {

namespace {

thread_local Thread* tCurrentThread = nullptr;

} // namespace

Thread::Thread(std::string name) : name_(std::move(name)) {}

Thread::~Thread() {
    join();
}

void Thread::start() {
    if (thread_.joinable()) {
        return;
    }
    std::promise<RunLoop*> ready;
    auto loopReady = ready.get_future();
    thread_ = std::thread([this, &ready] {
        nameCurrentThread(name_);
        tCurrentThread = this;
        RunLoop loop;
        ready.set_value(&loop);
        loop.run();
        tCurrentThread = nullptr;
    });
    // Waits for the loop's address, so a post right after start() finds it.
    loop_ = loopReady.get();
}

void Thread::post(RunLoop::Task task) {
    if (loop_) {
        loop_->post(std::move(task));
    }
}

void Thread::performAndWait(const RunLoop::Task& task) {
    // Waiting here for its own loop would never end, so the task runs directly.
    if (current() == this) {
        task();
        return;
    }
    if (!loop_) {
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    loop_->post([&task, &done] {
        task();
        done.set_value();
    });
    finished.wait();
}

void Thread::join() {
    if (!thread_.joinable()) {
        return;
    }
    if (current() == this) {
        fatalMisuse("Thread::join on the thread itself");
    }
    loop_->stop();
    thread_.join();
    loop_ = nullptr;
}

Thread* Thread::current() {
    return tCurrentThread;
}

} // namespace base
