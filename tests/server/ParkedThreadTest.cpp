/*
 * Checks that server::ParkedThread runs a new job on the thread of one that has ended, under the
 * new job's name, and that join waits until the job and its captures are gone. Each job writes
 * what it sees into locals of the test through references. The tests read those locals only after
 * join or the handle's destructor, so they need no lock.
 */
#include "server/ParkedThread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <memory>
#include <string>
#include <thread>

namespace {

struct Seen {
    std::thread::id thread;
    std::string name;
};

Seen runAndJoin(const std::string& name) {
    Seen seen;
    server::ParkedThread thread(name, [&seen] {
        seen.thread = std::this_thread::get_id();
        // Sixteen bytes hold 15 characters and the closing null, so the 18 characters of
        // "si:second.name.cut" come back as "si:second.name.".
        char shown[16] = {};
        pthread_getname_np(pthread_self(), shown, sizeof shown);
        seen.name = shown;
    });
    thread.join();
    EXPECT_FALSE(thread.joinable());
    return seen;
}

TEST(ParkedThread, AJobStartedAfterAnotherEndedRunsOnItsThreadUnderItsOwnName) {
    const Seen first = runAndJoin("si:first");
    const Seen second = runAndJoin("si:second.name.cut");
    EXPECT_NE(first.thread, std::this_thread::get_id());
    EXPECT_EQ(second.thread, first.thread);
    EXPECT_EQ(first.name, "si:first");
    EXPECT_EQ(second.name, "si:second.name."); // the system keeps 15 bytes
}

TEST(ParkedThread, JoinReturnsOnceTheJobAndWhatItHeldAreGone) {
    auto held = std::make_shared<int>(1);
    // Watches without owning: the job's capture takes the one strong reference, so expired() after
    // join shows that the closure was destroyed while its handle still exists.
    const std::weak_ptr<int> watch = held;
    bool ran = false;
    server::ParkedThread thread("si:holder", [held = std::move(held), &ran] { ran = *held == 1; });
    thread.join();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(watch.expired());

    // Two at once run on two threads; destroying a handle joins its job.
    std::thread::id a;
    std::thread::id b;
    {
        server::ParkedThread one("si:one", [&a] { a = std::this_thread::get_id(); });
        server::ParkedThread two("si:two", [&b] { b = std::this_thread::get_id(); });
    }
    // A default-constructed id stands for no thread, so these checks pass only if each job ran
    // before its handle's destructor returned.
    EXPECT_NE(a, std::thread::id());
    EXPECT_NE(b, std::thread::id());
}

} // namespace
