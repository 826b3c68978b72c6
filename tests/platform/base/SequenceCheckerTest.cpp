/*
 * Checks that base::SequenceChecker binds to the first sequence that asks it and turns down others
 * until detach(). A sequence here is the main thread, a serial dispatch queue, a single task on
 * the global queue, or a plain thread. The tests run the same question on different sequences and
 * compare the answers; the death tests cover the forms that stop the program instead of returning
 * false.
 */
#include "platform/base/SequenceChecker.h"

#include "platform/base/DispatchQueue.h"
#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using base::DispatchQueue;
using base::SequenceChecker;

// Release builds check nothing.
#if CLIENT_SEQUENCE_CHECKS

class SequenceCheckerTest : public testsupport::RunLoopFixture {};

TEST_F(SequenceCheckerTest, BindsToTheFirstSequenceThatUsesIt) {
    auto first = DispatchQueue::createSerial("checker.first");
    auto second = DispatchQueue::createSerial("checker.second");
    // Runs the probe on: the main thread, one of the two serial queues, or a thread of its own.
    const std::function<bool(const std::function<bool()>&)> sequences[] = {
        [](const auto& probe) { return probe(); },
        [&](const auto& probe) { return first.sync(probe); },
        [&](const auto& probe) { return second.sync(probe); },
        [](const auto& probe) {
            // The join makes the probe finish before the result is read and returned.
            bool result = false;
            std::thread([&] { result = probe(); }).join();
            return result;
        },
    };
    // Index of the last entry, which starts a new thread at each call. Even when it is both binder
    // and user, the two calls come from different sequences.
    constexpr size_t kOwnThread = 3;
    for (size_t bound = 0; bound < std::size(sequences); ++bound) {
        SequenceChecker checker;
        // The first question binds the checker and is therefore answered with true wherever it is
        // asked.
        EXPECT_TRUE(sequences[bound]([&] { return checker.calledOnValidSequence(); }));
        for (size_t used = 0; used < std::size(sequences); ++used) {
            // Two threads of their own are two sequences.
            const bool expected = used == bound && used != kOwnThread;
            EXPECT_EQ(sequences[used]([&] { return checker.calledOnValidSequence(); }), expected)
                << "bound on " << bound << ", used on " << used;
        }
    }
}

TEST_F(SequenceCheckerTest, ASerialQueueStaysOneSequenceAcrossTasks) {
    auto queue = DispatchQueue::createSerial("checker.tasks");
    SequenceChecker checker;
    bool first = false;
    bool second = false;
    queue.async([&] { first = checker.calledOnValidSequence(); });
    queue.async([&] { second = checker.calledOnValidSequence(); });
    // Waits for both tasks, which write to locals of this test.
    queue.drain();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

TEST_F(SequenceCheckerTest, EachGlobalQueueTaskIsASequenceOfItsOwn) {
    SequenceChecker checker;
    bool sameTask = false;
    // Starts as the opposite of the expected answer, so a task that never ran would fail the test.
    bool laterTask = true;
    // The first call binds and the second confirms, both within one task. A later task on the same
    // queue is a different sequence.
    DispatchQueue::global().sync(
        [&] { sameTask = checker.calledOnValidSequence() && checker.calledOnValidSequence(); });
    DispatchQueue::global().sync([&] { laterTask = checker.calledOnValidSequence(); });
    EXPECT_TRUE(sameTask);
    EXPECT_FALSE(laterTask);
}

TEST_F(SequenceCheckerTest, DetachLetsTheNextSequenceBindAndCopiesStartUnbound) {
    SequenceChecker checker;
    // Binds the checker to a thread that has already ended by the next line, so the main thread is
    // a stranger to it.
    std::thread([&] { checker.calledOnValidSequence(); }).join();
    // The copy does not take over the binding: it binds to the main thread at its first question,
    // while the original still refuses.
    const SequenceChecker copy = checker;
    EXPECT_TRUE(copy.calledOnValidSequence());
    EXPECT_FALSE(checker.calledOnValidSequence());
    checker.detach();
    EXPECT_TRUE(checker.calledOnValidSequence());
}

TEST_F(SequenceCheckerTest, CheckStopsTheProgramOffItsSequence) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SequenceChecker checker;
    // Binds to the main thread. A threadsafe death test runs the test again from its start in a
    // child process, so this line binds there too before the worker's call.
    checker.check();
    EXPECT_DEATH(std::thread([&] { checker.check(); }).join(), "called off the sequence the object is bound to");
}

#ifndef NDEBUG
// The older check of main-thread classes, which follows the thread whatever sequence runs on it.
TEST_F(SequenceCheckerTest, TheMainThreadCheckStopsTheProgramOnAnyOtherThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    base::assertMainThread();
    EXPECT_DEATH(std::thread([] { base::assertMainThread(); }).join(), "called off the main thread");
}
#endif
#endif

} // namespace
