// Blocks handed to a worker thread with its own run loop, to the main thread, after a delay and to a new
// background thread: where each runs and whether the caller waited for it.

#include "KNClasses/Publishing/Threads/KNBlockAdditions.h"

#include "platform/base/MainThread.h"
#include "platform/base/Thread.h"

#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives the cases a started worker thread and a log of steps that blocks on different threads
// append to. The cases compare the log's order to tell whether a caller waited, so each step is
// written where it happens, and the mutex keeps appends from the worker and the test thread apart.
class KNBlockAdditionsTest : public testsupport::RunLoopFixture {
protected:
    KNBlockAdditionsTest() { worker.start(); }

    void note(const std::string& step) {
        const std::lock_guard lock(mutex);
        steps.push_back(step);
    }
    // Hands out a copy taken under the lock, so a comparison never reads the vector while another
    // thread appends to it.
    std::vector<std::string> noted() {
        const std::lock_guard lock(mutex);
        return steps;
    }

    base::Thread worker{"KNBlockAdditionsTest worker"};
    std::mutex mutex;
    std::vector<std::string> steps;
};

TEST_F(KNBlockAdditionsTest, AWaitingBlockRunsOnItsThreadBeforeTheCallerGoesOn) {
    // Needs no lock: the call below returns after the block has finished, so the write comes
    // before the read.
    std::thread::id ranOn;
    KNBlockAdditions::kn_performBlock(worker.runLoop(), [&] {
        ranOn = std::this_thread::get_id();
        note("block");
    });
    note("after");
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(noted(), (std::vector<std::string>{"block", "after"}));
}

TEST_F(KNBlockAdditionsTest, OnTheThreadItselfWaitingRunsAtOnceAndNotWaitingQueuesBehindTheCurrentPass) {
    worker.performAndWait([&] {
        // A waiting call made on the target thread has to run the block in place, since a thread
        // that queued it and then waited for itself would never go on.
        KNBlockAdditions::kn_performBlock(worker.runLoop(), [&] { note("inline"); });
        // The false turns waiting off, so the block goes to the loop even though this is its own
        // thread, and "pass ends" is noted first.
        KNBlockAdditions::kn_performBlock(
            worker.runLoop(), [&] { note("queued"); }, false);
        note("pass ends");
    });
    worker.performAndWait([] {}); // the queued block ran before this one
    EXPECT_EQ(noted(), (std::vector<std::string>{"inline", "pass ends", "queued"}));
}

TEST_F(KNBlockAdditionsTest, TheMainThreadRunsItsOwnWaitingBlockInlineAndAWorkersWhenItsLoopRuns) {
    KNBlockAdditions::kn_performBlockOnMainThread([&] { note("main inline"); });
    KNBlockAdditions::kn_performBlockOnMainThread([&] { note("main later"); }, false);
    note("main goes on");

    std::atomic<bool> workerDone = false;
    // The worker's waiting call cannot finish until the main loop runs, which happens in runUntil
    // below.
    worker.post([&] {
        KNBlockAdditions::kn_performBlockOnMainThread([&] {
            EXPECT_TRUE(base::isMainThread());
            note("from worker");
        });
        note("worker goes on");
        // Set before the wake-up, so the woken main loop can already see it.
        workerDone = true;
        base::RunLoop::main().wakeUp();
    });
    ASSERT_TRUE(runUntil([&] { return workerDone.load(); }));
    // "main later" was queued before the worker got its block, so it precedes "from worker".
    EXPECT_EQ(noted(),
              (std::vector<std::string>{"main inline", "main goes on", "main later", "from worker", "worker goes on"}));
}

TEST_F(KNBlockAdditionsTest, ADelayIsMeasuredOnTheCallersLoopWhichThenWaitsForTheTarget) {
    std::atomic<bool> ran = false;
    std::thread::id ranOn;
    KNBlockAdditions::kn_performBlockAfterDelay(
        worker.runLoop(),
        [&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        },
        2.0);
    advanceBy(1.9);
    // An empty waited-for block drains the worker: a block handed over too early would have run by
    // the check below.
    worker.performAndWait([] {});
    EXPECT_FALSE(ran);
    advanceBy(0.1);
    EXPECT_TRUE(ran) << "the main loop waited for the worker";
    EXPECT_NE(ranOn, std::this_thread::get_id());

    // A thread without a loop has no delay to measure: nothing runs.
    std::atomic<bool> fromBare = false;
    std::thread([&] {
        KNBlockAdditions::kn_performBlockAfterDelay(
            worker.runLoop(), [&] { fromBare = true; }, 0);
    }).join();
    // Passing time and draining the worker give a wrongly queued block its chance to run, so the
    // flag is not merely read too early.
    advanceBy(1);
    worker.performAndWait([] {});
    EXPECT_FALSE(fromBare);
}

TEST_F(KNBlockAdditionsTest, ABackgroundBlockRunsOnANewThreadWithoutTheCallerWaiting) {
    std::promise<void> callerReturned;
    std::promise<std::thread::id> ranOn;
    // A shared future can be copied into the block, while a plain one can only be moved.
    auto returned = callerReturned.get_future().share();
    KNBlockAdditions::kn_performBlockInBackground([returned, &ranOn] {
        returned.wait(); // would never end if the caller waited for this block
        ranOn.set_value(std::this_thread::get_id());
    });
    callerReturned.set_value();
    auto id = ranOn.get_future();
    // The limit turns a block that never runs into a failure, and the assertion keeps get() below
    // from blocking for good.
    ASSERT_EQ(id.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(id.get(), std::this_thread::get_id());
    EXPECT_NO_THROW(KNBlockAdditions::_kn_runBlock({})) << "an empty block is no block";
}

TEST_F(KNBlockAdditionsTest, AThreadKnowsItselfKeepsItsCancelFlagAndEndsOnJoin) {
    // The test's own thread was not started as a base::Thread, so there is no current one to
    // report.
    EXPECT_EQ(base::Thread::current(), nullptr);
    base::Thread* seen = nullptr;
    worker.performAndWait([&] { seen = base::Thread::current(); });
    EXPECT_EQ(seen, &worker);
    EXPECT_FALSE(worker.isCancelled());
    worker.cancel();
    EXPECT_TRUE(worker.isCancelled());
    worker.join();
    EXPECT_FALSE(worker.isStarted());
    worker.post([&] { note("after join"); }); // dropped: the thread has ended
    EXPECT_TRUE(noted().empty());
}

} // namespace
