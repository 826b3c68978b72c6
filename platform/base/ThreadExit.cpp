#include "platform/base/ThreadExit.h"

#include <cstdio>
#include <cstdlib>

#include <pthread.h>

namespace base {

struct ThreadExitHooks {
    // The thread's armed hooks, the last armed first.
    static constinit thread_local ThreadExitHook* armed;

    static pthread_key_t key() {
        static const pthread_key_t key = [] {
            pthread_key_t made;
            if (pthread_key_create(&made, &ThreadExitHooks::run) != 0) {
                std::fputs("base::ThreadExitHook: no thread key left\n", stderr);
                std::abort();
            }
            return made;
        }();
        return key;
    }

    // The key's destructor: the system clears the key's value before calling it, and calls it again (a few
    // rounds) while a hook run here sets it anew.
    static void run(void*) {
        ThreadExitHook* hook = std::exchange(armed, nullptr);
        while (hook) {
            ThreadExitHook* next = std::exchange(hook->next_, nullptr);
            hook->armed_ = false;
            hook->run_(*hook);
            hook = next;
        }
    }
};

constinit thread_local ThreadExitHook* ThreadExitHooks::armed = nullptr;

void ThreadExitHook::arm() noexcept {
    if (armed_)
        return;
    if (!ThreadExitHooks::armed)
        pthread_setspecific(ThreadExitHooks::key(), &ThreadExitHooks::armed);
    armed_ = true;
    next_ = std::exchange(ThreadExitHooks::armed, this);
}

} // namespace base
