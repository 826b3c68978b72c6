#include "platform/base/RunLoop.h"

#include "platform/base/Clock.h"
#include "platform/base/MainThread.h"
#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using base::RunLoopMode;

class RunLoopTest : public testsupport::RunLoopFixture {
protected:
    // Each entry: what ran, and the clock's offset from the start when it ran.
    void note(const std::string& what) { events.push_back(what + "@" + std::to_string(elapsed())); }
    int elapsed() const { return static_cast<int>(base::Clock::currentNow() - base::ManualClock::kDefaultStart); }

    std::vector<std::string> events;
};

TEST_F(RunLoopTest, PostedTasksRunInOrderAndLaterPostsWaitForTheNextRound) {
    loop().post([&] {
        note("a");
        loop().post([&] { note("c"); });
    });
    loop().post([&] { note("b"); });

    EXPECT_TRUE(loop().runOnce());
    EXPECT_EQ(events, (std::vector<std::string>{"a@0", "b@0"}));
    EXPECT_TRUE(loop().runOnce());
    EXPECT_EQ(events.back(), "c@0");
    EXPECT_FALSE(loop().runOnce());
}

TEST_F(RunLoopTest, RunUntilWaitsForPostsFromOtherThreads) {
    constexpr int kCount = 200;
    std::vector<int> seen;
    std::thread worker([&] {
        for (int i = 0; i < kCount; ++i) {
            loop().post([&seen, i] { seen.push_back(i); });
        }
    });
    EXPECT_TRUE(runUntil([&] { return static_cast<int>(seen.size()) == kCount; }));
    worker.join();
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(seen[i], i);
    }
}

TEST_F(RunLoopTest, RunUntilSeesStateChangedElsewhereWithOrWithoutAWakeUp) {
    for (const bool wakes : {true, false}) {
        SCOPED_TRACE(wakes ? "woken" : "not woken");
        std::atomic<bool> done{false};
        std::thread worker([&] {
            done = true;
            if (wakes) {
                loop().wakeUp();
            }
        });
        // Without a wake-up the wait must still end when the flag changes, long before its limit.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(runUntil([&] { return done.load(); }, 120));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        worker.join();
    }
}

TEST_F(RunLoopTest, RunUntilGivesUpAfterTheRealTimeLimit) {
    bool fired = false;
    loop().performAfterDelay(1, [&] { fired = true; }); // manual time does not pass by itself
    EXPECT_FALSE(runUntil([&] { return fired; }, 0.02));
    EXPECT_FALSE(fired);
}

// A program's main loop sleeps while nothing happens: the predicate is asked again only after work or a
// wake-up, and a wake-up given while it is being asked is not slept through.
TEST_F(RunLoopTest, RunUntilWokenLooksOnlyAfterWorkOrAWakeUp) {
    int asked = 0;
    EXPECT_FALSE(loop().runUntilWoken([&] { return ++asked < 0; }, 0.2));
    EXPECT_LE(asked, 3) << "before the wait and at its end, not every few milliseconds between";

    std::atomic<bool> posted{false};
    std::thread poster([&] { loop().post([&] { posted = true; }); });
    EXPECT_TRUE(loop().runUntilWoken([&] { return posted.load(); }, 60));
    poster.join();

    // The flag and the wake-up come from the predicate's first look: after it read the flag, before the wait.
    std::atomic<bool> flag{false};
    bool first = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(loop().runUntilWoken(
        [&] {
            if (std::exchange(first, false)) {
                std::thread([&] {
                    flag = true;
                    loop().wakeUp();
                }).join();
                return false;
            }
            return flag.load();
        },
        60));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(RunLoopTest, AdvanceByFiresTimersAndDelayedCallsInTimeOrderAtTheirOwnTime) {
    loop().performAfterDelay(5, [&] { note("five"); });
    loop().performAfterDelay(1, [&] {
        note("one");
        // Scheduled while advancing, and still inside the window: it runs in the same advance.
        loop().performAfterDelay(1, [&] { note("two"); });
    });
    loop().performAfterDelay(3, [&] { note("three"); });
    loop().performAfterDelay(11, [&] { note("eleven"); });

    advanceBy(10);
    EXPECT_EQ(events, (std::vector<std::string>{"one@1", "two@2", "three@3", "five@5"}));
    EXPECT_EQ(elapsed(), 10);
    advanceBy(1);
    EXPECT_EQ(events.back(), "eleven@11");
}

TEST_F(RunLoopTest, CallsDueAtTheSameTimeRunInTheOrderTheyWereScheduled) {
    for (const char* name : {"x", "y", "z"}) {
        loop().performAfterDelay(2, [&, name] { note(name); });
    }
    advanceBy(2);
    EXPECT_EQ(events, (std::vector<std::string>{"x@2", "y@2", "z@2"}));
}

TEST_F(RunLoopTest, CancelledDelayedCallNeverRuns) {
    bool ran = false;
    auto call = loop().performAfterDelay(2, [&] { ran = true; });
    EXPECT_TRUE(call.isPending());
    loop().performAfterDelay(1, [&] { call.cancel(); });

    advanceBy(5);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(call.isPending());
    call.cancel(); // again: harmless
}

TEST_F(RunLoopTest, DelayedCallRunsWithoutItsHandleAndCanCancelItself) {
    int runs = 0;
    base::DelayedCall self;
    self = loop().performAfterDelay(1, [&] {
        ++runs;
        EXPECT_FALSE(self.isPending()); // started calls are no longer pending
        self.cancel();
    });
    loop().performAfterDelay(1, [&] { ++runs; }); // handle dropped at once
    advanceBy(1);
    EXPECT_EQ(runs, 2);
}

TEST_F(RunLoopTest, DefaultModeWorkWaitsWhileTrackingAndCommonModeWorkDoesNot) {
    loop().setMode(RunLoopMode::Tracking);
    loop().performAfterDelay(
        1, [&] { note("image"); }, RunLoopMode::Default);
    loop().performAfterDelay(
        1, [&] { note("network"); }, RunLoopMode::Common);
    loop().performAfterDelay(
        1, [&] { note("drag"); }, RunLoopMode::Tracking);
    loop().post([&] { note("posted-default"); }, RunLoopMode::Default);
    loop().post([&] { note("posted-common"); });

    advanceBy(3);
    EXPECT_EQ(events, (std::vector<std::string>{"posted-common@0", "network@1", "drag@1"}));

    events.clear();
    loop().setMode(RunLoopMode::Default); // the drag ended
    runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"posted-default@3", "image@3"}));
}

TEST_F(RunLoopTest, ATaskThatSwitchesModeHoldsBackTheRestOfTheRound) {
    loop().post([&] {
        note("start-drag");
        loop().setMode(RunLoopMode::Tracking);
    });
    loop().post([&] { note("default-only"); }, RunLoopMode::Default);
    runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"start-drag@0"}));
}

TEST_F(RunLoopTest, ResetMainDropsEverythingPending) {
    auto captured = std::make_shared<int>(0);
    loop().post([captured] { ++*captured; });
    auto call = loop().performAfterDelay(1, [captured] { ++*captured; });
    loop().setMode(RunLoopMode::Tracking);

    base::RunLoop::resetMain();
    EXPECT_EQ(captured.use_count(), 1); // the dropped tasks are gone, not just skipped
    EXPECT_FALSE(call.isPending());
    EXPECT_EQ(loop().mode(), RunLoopMode::Default);
    advanceBy(2);
    EXPECT_EQ(*captured, 0);
}

TEST_F(RunLoopTest, RunSleepsUntilAPostAndEndsOnStop) {
    std::vector<int> seen;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            loop().post([&seen, i] { seen.push_back(i); });
        }
        loop().post([&] { loop().stop(); });
    });
    loop().run();
    worker.join();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

// Two loops hand a count back and forth, each sleeping between turns with no look of its own: a wake-up lost
// in the race between a loop's last look and its sleep stalls the exchange until the limit.
TEST_F(RunLoopTest, LoopsHandingWorkBackAndForthNeverSleepThroughAPost) {
    constexpr int kRounds = 3000;
    base::RunLoop* other = nullptr;
    std::atomic<bool> ready{false};
    std::thread worker([&] {
        base::RunLoop own;
        other = &own;
        ready = true;
        own.run();
    });
    while (!ready.load()) {
        std::this_thread::yield();
    }
    int returned = 0;
    int stalled = 0; // the round that did not come back in time
    for (int round = 1; round <= kRounds && stalled == 0; ++round) {
        other->post([&, round] { loop().post([&, round] { returned = round; }); });
        if (!loop().runUntilWoken([&] { return returned == round; }, 20)) {
            stalled = round;
        }
    }
    other->stop();
    worker.join();
    EXPECT_EQ(stalled, 0);
    EXPECT_EQ(returned, kRounds);
}

TEST_F(RunLoopTest, RunWakesForATimerOnTheRealClock) {
    base::Clock::setCurrent(nullptr); // the fixture puts its manual clock back afterwards
    bool fired = false;
    loop().performAfterDelay(0.01, [&] {
        fired = true;
        loop().stop();
    });
    // A loop that never wakes would hang the run: a guard stops it after a generous limit, so that fails.
    std::mutex lock;
    std::condition_variable changed;
    bool returned = false;
    std::thread guard([&] {
        std::unique_lock<std::mutex> held(lock);
        if (!changed.wait_for(held, std::chrono::seconds(30), [&] { return returned; }))
            loop().stop();
    });
    loop().run();
    {
        std::lock_guard<std::mutex> held(lock);
        returned = true;
    }
    changed.notify_one();
    guard.join();
    EXPECT_TRUE(fired);
}

TEST_F(RunLoopTest, KnowsItsThread) {
    EXPECT_TRUE(base::isMainThread());
    EXPECT_TRUE(loop().isCurrentThread());
    bool workerIsMain = true;
    bool workerIsLoopThread = true;
    std::thread([&] {
        workerIsMain = base::isMainThread();
        workerIsLoopThread = loop().isCurrentThread();
    }).join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_FALSE(workerIsLoopThread);
}

TEST_F(RunLoopTest, ALoopOfAnotherThreadRunsOnlyThere) {
    std::vector<int> seen;
    std::thread worker([&] {
        base::RunLoop own;
        own.post([&] { seen.push_back(1); });
        own.performAfterDelay(1, [&] { seen.push_back(2); });
        own.advanceBy(1);
    });
    worker.join();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_TRUE(loop().isCurrentThread());
}

using RunLoopDeathTest = RunLoopTest;

TEST_F(RunLoopDeathTest, DrivingTheMainLoopFromAnotherThreadIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([] { base::RunLoop::main().runOnce(); }).join(), "off the loop's thread");
}

TEST_F(RunLoopDeathTest, AdvancingARealClockIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    base::Clock::setCurrent(nullptr);
    EXPECT_DEATH(loop().advanceBy(1), "needs a ManualClock");
}

} // namespace
