#include "platform/base/ThreadExit.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Registrations of `thread_local` destructors with the loader on this thread: each one takes the loader's lock.
constinit thread_local int loaderRegistrations = 0;

} // namespace

// Seen instead of the C library's for the whole test program; counts and hands on.
extern "C" int __cxa_thread_atexit_impl(void (*destructor)(void*), void* object, void* owner) {
    using Impl = int (*)(void (*)(void*), void*, void*);
    static const auto impl = reinterpret_cast<Impl>(dlsym(RTLD_NEXT, "__cxa_thread_atexit_impl"));
    ++loaderRegistrations;
    return impl(destructor, object, owner);
}

namespace base {
namespace {

std::vector<std::string>& events() {
    static std::vector<std::string> kept;
    return kept;
}

// Notes its own end, and may make another thread object while it ends.
struct Noted {
    std::string name;
    void (*atEnd)() = nullptr;
    ~Noted() {
        events().push_back("end " + name);
        if (atEnd)
            atEnd();
    }
};

constinit thread_local ThreadOwned<Noted> first;
constinit thread_local ThreadOwned<Noted> second;
constinit thread_local ThreadOwned<Noted> late;

void noteHook(ThreadExitHook&) noexcept {
    events().push_back("hook");
}
constinit thread_local ThreadExitHook hook{noteHook};

TEST(ThreadExit, FirstUseRegistersNothingWithTheLoader) {
    int plain = 0;
    int owned = 0;
    std::thread([&] {
        thread_local std::string withDestructor;
        withDestructor = "made"; // the counter sees the runtime's registration, so it would see ours
        plain = std::exchange(loaderRegistrations, 0);
        first.get().name = "first";
        hook.arm();
        owned = loaderRegistrations;
    }).join();
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(owned, 0);
}

TEST(ThreadExit, EachThreadsStateEndsWithItsThreadLastArmedFirst) {
    events().clear();
    Noted* mainFirst = &first.get([] { return Noted{"main"}; });
    std::thread([&] {
        Noted& own = first.get([] { return Noted{"first"}; });
        EXPECT_NE(&own, mainFirst);
        EXPECT_EQ(&first.get(), &own); // made once
        hook.arm();
        hook.arm(); // armed once
        second.get().name = "second";
        // Made while the thread ends, and let go in turn.
        second.get().atEnd = [] { late.get().name = "late"; };
        events().push_back("thread returns");
    }).join();
    EXPECT_EQ(events(), (std::vector<std::string>{"thread returns", "end second", "hook", "end first", "end late"}));
    EXPECT_EQ(&first.get(), mainFirst); // the main thread's stays until the process ends
    EXPECT_EQ(mainFirst->name, "main");
}

} // namespace
} // namespace base
