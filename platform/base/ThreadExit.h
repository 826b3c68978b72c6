#pragma once
// Per-thread state that is let go when its thread ends, without a `thread_local` destructor.
//
// The C++ runtime registers a thread's first use of each `thread_local` that has a destructor with the system
// loader, under the loader's lock: a thread that first touches such a cache while another thread opens a
// library (the window's, the HTTP one) sleeps until that whole load is done. State here is trivially
// destructible and constant-initialised instead, and one process-wide pthread key runs the thread's hooks when
// it ends, after its `thread_local` destructors, the last armed first.
//
//     constinit thread_local base::ThreadOwned<Cache> cache;
//     cache.get().find(...);                         // made by the thread's first use
//     cache.get([] { return Cache(arguments); });    // or made from a function
//
// A hook or object used again while the thread ends is armed again and let go in turn. The process's exit runs
// no hooks: the main thread's state stays reachable from its thread storage to the end.

#include <functional>
#include <utility>

namespace base {

class ThreadExitHook {
public:
    using Run = void (*)(ThreadExitHook&) noexcept;
    constexpr explicit ThreadExitHook(Run run) : run_(run) {}
    ThreadExitHook(const ThreadExitHook&) = delete;
    ThreadExitHook& operator=(const ThreadExitHook&) = delete;

    // Runs the hook when the calling thread ends; arming an armed hook does nothing. The hook must live in the
    // calling thread's own storage (a `constinit thread_local`).
    void arm() noexcept;
    bool armed() const { return armed_; }

private:
    friend struct ThreadExitHooks;
    Run run_;
    ThreadExitHook* next_ = nullptr;
    bool armed_ = false;
};

// An object of the thread, made on first use and destroyed when the thread ends.
template <class T> class ThreadOwned : private ThreadExitHook {
public:
    constexpr ThreadOwned() : ThreadExitHook(&ThreadOwned::close) {}

    T& get() {
        return object_ ? *object_ : open([] { return new T(); });
    }
    template <class Make> T& get(Make&& make) {
        return object_ ? *object_ : open([&] { return new T(std::invoke(std::forward<Make>(make))); });
    }

private:
    template <class New> T& open(New&& made) {
        object_ = made();
        arm();
        return *object_;
    }
    static void close(ThreadExitHook& hook) noexcept {
        delete std::exchange(static_cast<ThreadOwned&>(hook).object_, nullptr);
    }

    T* object_ = nullptr;
};

} // namespace base
