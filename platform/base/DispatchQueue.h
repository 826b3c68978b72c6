#pragma once
// Queues of work: named serial queues (tasks in order, one at a time), the global concurrent queue (a fixed
// pool of workers), and mainQueue(), whose tasks run on the main run loop in every mode.
//
// Serial queues own no thread: a queue with work borrows one from a set shared by all serial queues and gives
// it back as soon as it has nothing queued, so that threads follow the queues busy at one time, not the queues
// made. Successive tasks of one queue may thus run on different threads, never two at once. A thread left
// without a queue for a few seconds ends.
//
// A DispatchQueue is a cheap handle: copies name the same queue, and the queue lives while a handle does.
// When the last handle goes, the tasks already queued still run, delayed tasks not yet due are dropped, and
// the call waits until the queue's thread has left it (unless the last handle goes inside one of the queue's
// own tasks).
//
// Work for an object on a queue goes there with postWeak, which holds the object weakly; results of background
// work reach the main thread the same way: postWeak(mainQueue(), this, ...).
//
// Not for: waiting on the main thread for slow work (the main thread may sync only on quick queues, such as
// a database's), or timers owned by an object (see Timer).

#include "platform/base/WeakCallback.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace base {

class DispatchQueue {
public:
    using Task = std::function<void()>;

    // A handle to no queue; tasks given to it are dropped with a log entry.
    DispatchQueue() = default;

    // A new serial queue; `name` is for logs and debugging ("rsxmppcore"), and names the thread while it runs.
    static DispatchQueue createSerial(std::string name);
    // The process-wide concurrent queue.
    static const DispatchQueue& global();

    const std::string& name() const;
    explicit operator bool() const { return impl_ != nullptr; }
    bool operator==(const DispatchQueue& other) const { return impl_ == other.impl_; }

    // Queues `task` and returns at once.
    void async(Task task) const;
    // Queues `task` to start `delay` seconds from now on base::Clock. On a ManualClock it becomes due when the
    // clock is moved past that time: by the time ManualClock::advance() returns, it is queued.
    void after(double delay, Task task) const;
    // Runs `f` on the queue and waits for it, returning its result. Calling it from a task of the same serial
    // queue (or from the main thread for mainQueue()) would deadlock: that is a fatal error.
    template <class F> std::invoke_result_t<F&> sync(F&& f) const {
        using R = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<R>) {
            syncTask([&f] { f(); });
        } else {
            std::optional<R> result;
            syncTask([&f, &result] { result.emplace(f()); });
            return std::move(*result);
        }
    }

    // Whether the calling code runs as a task of this queue (for mainQueue(): on the main thread).
    bool isCurrent() const;

    // For tests: waits until the queue has no queued or running task (delayed tasks not yet due are not
    // counted). For mainQueue() this is RunLoop::main().runUntilIdle() and must be called on the main thread.
    void drain() const;

    // For test fixtures: waits for the global queue to drain and drops every delayed task not yet due, of
    // every queue but mainQueue() (the main loop has its own reset).
    static void resetForTesting();

    struct Impl;

private:
    friend const DispatchQueue& mainQueue();
    explicit DispatchQueue(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    void syncTask(const Task& task) const;

    std::shared_ptr<Impl> impl_;
};

// The queue of the main run loop: async() posts in RunLoopMode::Common, after() is a delayed call in Common.
const DispatchQueue& mainQueue();

// Runs f(object) as a task of `queue` (after `delay` seconds for postWeakAfter) while the object lives.
template <class T, class F> void postWeak(const DispatchQueue& queue, std::weak_ptr<T> weak, F f) {
    queue.async(weak_callback_detail::call<T>(std::move(weak), std::move(f)));
}

template <class T, class F> void postWeak(const DispatchQueue& queue, T* self, F f) {
    queue.async(weak_callback_detail::call<T>(self->weak_from_this(), std::move(f)));
}

template <class T, class F> void postWeakAfter(const DispatchQueue& queue, double delay, std::weak_ptr<T> weak, F f) {
    queue.after(delay, weak_callback_detail::call<T>(std::move(weak), std::move(f)));
}

template <class T, class F> void postWeakAfter(const DispatchQueue& queue, double delay, T* self, F f) {
    queue.after(delay, weak_callback_detail::call<T>(self->weak_from_this(), std::move(f)));
}

// Runs f(object) at once when the caller is on `queue`, else posts it there as postWeak does.
template <class T, class F> void runWeakOn(const DispatchQueue& queue, T* self, F f) {
    auto call = weak_callback_detail::call<T>(self->weak_from_this(), std::move(f));
    if (queue.isCurrent()) {
        call();
    } else {
        queue.async(std::move(call));
    }
}

} // namespace base
