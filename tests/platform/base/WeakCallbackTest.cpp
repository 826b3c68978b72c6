/*
 * Checks that callbacks and queued tasks tied to an object through a weak reference run while it
 * lives and turn into nothing once it is gone. The first tests call bound functions directly on a
 * Screen, which writes what it hears to a list that outlives it. The later ones post work to a
 * serial queue or the main loop, draining the queue or advancing the fixture's clock before they
 * look at the result. The last, built only with sequence checks on, expects a call from a foreign
 * thread to end the process.
 */
#include "platform/base/WeakCallback.h"

#include "platform/base/DispatchQueue.h"
#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The shared-from-this base is Base, so a Screen's own weak_from_this yields a weak_ptr to Base
// and not to Screen; binding through this has to cope with that.
struct Base : std::enable_shared_from_this<Base> {
    virtual ~Base() = default;
};

struct Screen : Base {
    explicit Screen(std::vector<std::string>& heard) : heard(heard) {}
    std::vector<std::string>& heard; // outlives the screen, so a call after it went would show
    void note(const std::string& what, int times) { heard.push_back(what + " x" + std::to_string(times)); }
    std::function<void(const std::string&, int)> noteLater() { return base::bindWeak(this, &Screen::note); }
};

TEST(WeakCallbackTest, CallsWhileTheObjectLivesAndNothingAfterwardsWithoutKeepingItAlive) {
    std::vector<std::string> heard;
    auto screen = std::make_shared<Screen>(heard);
    const std::weak_ptr<Screen> weak = screen;
    const std::function<void(const std::string&, int)> byWeak = base::bindWeak(weak, &Screen::note);
    const std::function<void(const std::string&, int)> byThis = screen->noteLater(); // through a base's weak_from_this
    const std::function<void()> byLambda = base::bindWeak(weak, [](Screen& self) { self.heard.push_back("plain"); });

    byWeak("weak", 1);
    byThis("this", 2);
    byLambda();
    EXPECT_EQ(heard, (std::vector<std::string>{"weak x1", "this x2", "plain"}));

    // Drops the only strong reference, so the three calls below must add nothing to the three
    // entries already heard.
    screen.reset();
    EXPECT_TRUE(weak.expired()); // the callbacks held no strong reference
    byWeak("weak", 3);
    byThis("this", 4);
    byLambda();
    EXPECT_EQ(heard.size(), 3u);
}

TEST(WeakCallbackTest, AnObjectNotOwnedByASharedPointerIsNeverCalled) {
    std::vector<std::string> heard;
    // Lives on the stack with no shared_ptr behind it, so its weak_from_this is empty and the
    // callback has nothing to lock.
    Screen unowned(heard);
    auto callback = unowned.noteLater();
    callback("lost", 1);
    EXPECT_TRUE(heard.empty());
}

class PostWeakTest : public testsupport::RunLoopFixture {};

// An object living on a serial queue, told things from the main thread.
struct QueuedCounter : std::enable_shared_from_this<QueuedCounter> {
    explicit QueuedCounter(base::DispatchQueue queue) : queue(std::move(queue)) {}
    base::DispatchQueue queue;
    base::SequenceChecker sequence;
    int count = 0;
    void add(int n) {
        // Comes before count is touched, since count has no lock and relies on a single sequence.
        sequence.check();
        count += n;
    }
};

TEST_F(PostWeakTest, WorkRunsOnTheTargetQueueWhileTheObjectLivesAndNotAfter) {
    auto counter = std::make_shared<QueuedCounter>(base::DispatchQueue::createSerial("counter"));
    // Held apart from the counter, because the queue is still needed after counter is reset.
    const base::DispatchQueue queue = counter->queue;
    base::postWeak(queue, counter.get(), [](QueuedCounter& c) { c.add(1); });
    base::postWeak(queue, std::weak_ptr<QueuedCounter>(counter), [](QueuedCounter& c) { c.add(2); });
    queue.drain();
    // Read on the queue itself, where the additions happen: 1 + 2 = 3.
    EXPECT_EQ(queue.sync([&] { return counter->count; }), 3);

    // Once on the queue, runWeakOn runs at once; from elsewhere it queues.
    queue.sync([&] {
        base::runWeakOn(queue, counter.get(), [](QueuedCounter& c) { c.add(10); });
        EXPECT_EQ(counter->count, 13);
    });
    base::runWeakOn(queue, counter.get(), [](QueuedCounter& c) { c.add(100); });
    queue.drain();
    EXPECT_EQ(queue.sync([&] { return counter->count; }), 113);

    // A task queued for an object that has gone does nothing and keeps nothing alive.
    std::atomic<bool> release{false};
    // Occupies the serial queue so that the next task cannot start before the counter has been
    // dropped. It holds release by reference, so the final drain must finish before this test
    // returns.
    queue.async([&release] {
        while (!release.load()) {
            std::this_thread::yield();
        }
    });
    const std::weak_ptr<QueuedCounter> weak = counter;
    base::postWeak(queue, counter.get(), [](QueuedCounter& c) { c.add(1000); });
    counter.reset();
    EXPECT_TRUE(weak.expired());
    release = true;
    queue.drain();
}

TEST_F(PostWeakTest, DelayedWorkWaitsForTheClockAndRunsOnTheMainLoop) {
    std::vector<std::string> heard;
    auto screen = std::make_shared<Screen>(heard);
    // Due at 2.0 seconds: nothing after 1.0, heard once the clock stands at 2.5.
    base::postWeakAfter(base::mainQueue(), 2.0, screen.get(), [](Screen& s) { s.note("late", 1); });
    advanceBy(1.0);
    EXPECT_TRUE(heard.empty());
    advanceBy(1.5);
    EXPECT_EQ(heard, (std::vector<std::string>{"late x1"}));
}

#if CLIENT_SEQUENCE_CHECKS
TEST_F(PostWeakTest, ABoundCallbackCalledFromAnotherSequenceStopsTheProgram) {
    // Runs the death test in a freshly started process instead of a bare fork, which suits a
    // program that has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<std::string> heard;
    auto screen = std::make_shared<Screen>(heard);
    const auto callback = screen->noteLater();
    EXPECT_DEATH(std::thread([&] { callback("elsewhere", 1); }).join(), "ran off the sequence it was made on");
}
#endif

} // namespace
