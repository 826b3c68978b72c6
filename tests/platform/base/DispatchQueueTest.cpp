#include "platform/base/DispatchQueue.h"
#include "platform/base/ParkedThreads.h"

#include "platform/base/MainThread.h"
#include "platform/base/QueueIdle.h"
#include "platform/base/SequenceChecker.h"
#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using base::DispatchQueue;
using base::mainQueue;
using base::ParkedThreads;

using DispatchQueueTest = testsupport::RunLoopFixture;

// A serial queue runs on whichever parked thread takes it while it has work, so its tasks may change threads
// when it runs dry (here halfway, by draining it); they never overlap and never leave their order.
TEST_F(DispatchQueueTest, SerialQueueRunsTasksInOrderOneAtATimeOffTheMainThread) {
    auto queue = DispatchQueue::createSerial("rsxmppcore");
    EXPECT_EQ(queue.name(), "rsxmppcore");
    std::vector<int> order; // touched only by the queue's tasks, read after drain()
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    for (int i = 0; i < 100; ++i) {
        queue.async([&, i] {
            if (inside.fetch_add(1) != 0)
                ++overlaps;
            order.push_back(i);
            EXPECT_TRUE(queue.isCurrent());
            EXPECT_FALSE(base::isMainThread());
            inside.fetch_sub(1);
        });
        if (i == 49)
            queue.drain();
    }
    queue.drain();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_FALSE(queue.isCurrent());
}

TEST_F(DispatchQueueTest, WorkFromASerialQueueReachesTheMainLoopInOrder) {
    auto queue = DispatchQueue::createSerial("message.filter.queue");
    std::vector<int> delivered;
    constexpr int kCount = 500;
    for (int i = 0; i < kCount; ++i) {
        queue.async([&delivered, i] {
            mainQueue().async([&delivered, i] {
                EXPECT_TRUE(base::isMainThread());
                delivered.push_back(i);
            });
        });
    }
    ASSERT_TRUE(runUntil([&] { return static_cast<int>(delivered.size()) == kCount; }));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(delivered[i], i);
    }
}

TEST_F(DispatchQueueTest, SyncReturnsTheResultOfTheTaskRunOnTheQueue) {
    auto queue = DispatchQueue::createSerial("db");
    const std::string text = queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        return std::string("row");
    });
    EXPECT_EQ(text, "row");
    EXPECT_FALSE(queue.isCurrent());

    int counter = 0;
    queue.sync([&] { ++counter; });
    EXPECT_EQ(counter, 1);
}

// An idle queue's sync runs on the waiting thread, but still as the queue's one task at a time: work queued
// meanwhile from anywhere waits behind it, and a busy queue's sync waits behind what came first.
TEST_F(DispatchQueueTest, SyncKeepsTheQueuesOrderWhereverItRuns) {
    auto queue = DispatchQueue::createSerial("db.order");
    base::SequenceId queueSequence = 0;
    queue.sync([&] { queueSequence = base::currentSequenceId(); });
    std::vector<std::string> order; // the queue's tasks only
    std::latch queuedMeanwhile(1);
    std::thread::id ranOn;
    queue.sync([&] {
        ranOn = std::this_thread::get_id();
        EXPECT_EQ(base::currentSequenceId(), queueSequence);
        std::thread other([&] {
            queue.async([&] { order.push_back("queued meanwhile"); });
            queuedMeanwhile.count_down();
        });
        queuedMeanwhile.wait();
        other.join();
        queue.async([&] { order.push_back("queued from inside"); });
        order.push_back("in place");
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_NE(base::currentSequenceId(), queueSequence);

    std::promise<void> release;
    queue.async([&, gate = release.get_future().share()] {
        gate.wait();
        order.push_back("busy");
    });
    std::thread waiter([&] { queue.sync([&] { order.push_back("waited its turn"); }); });
    release.set_value();
    waiter.join();
    queue.drain();
    EXPECT_EQ(order, (std::vector<std::string>{"in place", "queued meanwhile", "queued from inside", "busy",
                                               "waited its turn"}));
}

TEST_F(DispatchQueueTest, MainQueueSyncFromAWorkerRunsOnTheMainLoop) {
    std::atomic<bool> workerDone{false};
    int answer = 0;
    std::thread worker([&] {
        answer = mainQueue().sync([] { return base::isMainThread() ? 42 : -1; });
        workerDone = true;
        base::RunLoop::main().wakeUp();
    });
    EXPECT_TRUE(runUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_EQ(answer, 42);
}

TEST_F(DispatchQueueTest, AfterOnABackgroundQueueFiresWhenTheManualClockPassesItsTime) {
    auto queue = DispatchQueue::createSerial("KSNetControlCenterStanzaSendQueue");
    std::vector<int> fired; // written on the queue, read after drain()
    queue.after(5, [&] { fired.push_back(5); });
    queue.after(2, [&] { fired.push_back(2); });

    clock().advance(1.9);
    queue.drain();
    EXPECT_TRUE(fired.empty());

    clock().advance(0.1);
    queue.drain(); // queued before advance() returned
    EXPECT_EQ(fired, (std::vector<int>{2}));

    advanceBy(10); // the run loop moves the same clock
    queue.drain();
    EXPECT_EQ(fired, (std::vector<int>{2, 5}));
}

TEST_F(DispatchQueueTest, AfterOnTheMainQueueIsADelayedCallInEveryMode) {
    int fired = 0;
    mainQueue().after(1, [&] { ++fired; });
    loop().setMode(base::RunLoopMode::Tracking);
    advanceBy(1);
    EXPECT_EQ(fired, 1);
}

TEST_F(DispatchQueueTest, ReleasingAQueueRunsItsQueuedTasksAndDropsItsDelayedOnes) {
    std::atomic<int> ran{0};
    auto delayedCapture = std::make_shared<int>(0);
    std::weak_ptr<int> watch = delayedCapture;
    {
        auto queue = DispatchQueue::createSerial("short.lived");
        for (int i = 0; i < 50; ++i) {
            queue.async([&] { ++ran; });
        }
        queue.after(1, [delayedCapture, &ran] { ran += 1000; });
        delayedCapture.reset();
    }
    EXPECT_EQ(ran, 50);
    EXPECT_TRUE(watch.expired());
    clock().advance(2);
    EXPECT_EQ(ran, 50);
}

// A quiet serial queue gives its thread back; its next task runs on a new one, in the same sequence as before.
TEST_F(DispatchQueueTest, QuietSerialQueuesGiveTheirThreadsBack) {
    const double idleExit = ParkedThreads::setIdleExitForTesting(0);
    constexpr size_t kQueues = 20;
    std::vector<DispatchQueue> queues;
    std::vector<base::SequenceId> sequences(kQueues);
    for (size_t i = 0; i < kQueues; ++i) {
        queues.push_back(DispatchQueue::createSerial("quiet"));
        queues[i].sync([&, i] { sequences[i] = base::currentSequenceId(); });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ParkedThreads::threadsForTesting() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(ParkedThreads::threadsForTesting(), 0);
    std::vector<int> order;
    for (size_t i = 0; i < kQueues; ++i) {
        for (int task = 0; task < 3; ++task) {
            queues[i].async([&, i, task] {
                EXPECT_EQ(base::currentSequenceId(), sequences[i]) << i;
                if (i == 0) {
                    order.push_back(task);
                }
            });
        }
    }
    for (const auto& queue : queues) {
        queue.drain();
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_NE(base::currentSequenceId(), sequences[0]);
    ParkedThreads::setIdleExitForTesting(idleExit);
}

// A serial queue gives its thread back as soon as it has no task: queues busy one after another run on the
// same thread instead of holding one each.
TEST_F(DispatchQueueTest, SerialQueuesBusyOneAfterAnotherShareAThread) {
    // Threads parked by earlier tests may take a turn too: any of them, but never a new one per queue.
    const int parkedBefore = ParkedThreads::threadsForTesting();
    std::set<std::thread::id> threads;
    for (int i = 0; i < 20; ++i) {
        auto queue = DispatchQueue::createSerial("one.after.another");
        // Queued, not a sync: a sync on an idle queue runs on the waiting thread.
        queue.async([&] { threads.insert(std::this_thread::get_id()); });
        queue.drain();
    } // the last handle waits until the thread has left its queue
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
    EXPECT_LE(threads.size(), size_t(parkedBefore) + 1);
    EXPECT_LE(ParkedThreads::threadsForTesting(), parkedBefore + 1);
}

TEST_F(DispatchQueueTest, TheLastHandleMayGoInsideTheQueuesOwnTask) {
    std::promise<void> outerHandleGone;
    std::shared_future<void> gone = outerHandleGone.get_future().share();
    bool finished = false;
    {
        auto queue = DispatchQueue::createSerial("self.owned");
        queue.async([queue, gone, &finished] {
            gone.wait();
            mainQueue().async([&] { finished = true; });
        }); // this task's copy is the last handle; it is released on the queue's own worker
    }
    outerHandleGone.set_value();
    EXPECT_TRUE(runUntil([&] { return finished; }));
}

TEST_F(DispatchQueueTest, GlobalQueueRunsTasksSideBySide) {
    // Both tasks finish only if they run at the same time.
    std::latch bothRunning(2);
    std::atomic<int> done{0};
    for (int i = 0; i < 2; ++i) {
        DispatchQueue::global().async([&] {
            bothRunning.arrive_and_wait();
            ++done;
        });
    }
    DispatchQueue::global().drain();
    EXPECT_EQ(done, 2);
    EXPECT_EQ(DispatchQueue::global().name(), "global");
}

TEST_F(DispatchQueueTest, DrainWaitsForTasksThatQueueMoreTasks) {
    auto queue = DispatchQueue::createSerial("chain");
    std::atomic<int> depth{0};
    std::function<void()> step = [&] {
        if (++depth < 20) {
            queue.async(step);
        }
    };
    queue.async(step);
    queue.drain();
    EXPECT_EQ(depth, 20);
}

TEST_F(DispatchQueueTest, MainQueueDrainRunsTheLoopUntilIdle) {
    int ran = 0;
    mainQueue().async([&] { mainQueue().async([&] { ++ran; }); });
    EXPECT_TRUE(mainQueue().isCurrent());
    mainQueue().drain();
    EXPECT_EQ(ran, 1);
}

// What a test waits for before it moves the clock: every queued or running task of every worker queue, but not
// a delayed task before its time, nor a task that waits for what only the clock brings.
TEST_F(DispatchQueueTest, TheQueuesAreIdleOnceEveryTaskThatIsDueHasRun) {
    constexpr double kHang = 30; // only a hang reaches it
    ASSERT_TRUE(base::waitUntilQueuesIdleForTesting(kHang));
    auto serial = DispatchQueue::createSerial("idle");
    std::promise<void> releaseSerial;
    std::promise<void> releaseGlobal;
    serial.async([gate = releaseSerial.get_future().share()] { gate.wait(); });
    DispatchQueue::global().async([gate = releaseGlobal.get_future().share()] { gate.wait(); });
    EXPECT_FALSE(base::waitUntilQueuesIdleForTesting(0));
    releaseSerial.set_value();
    EXPECT_FALSE(base::waitUntilQueuesIdleForTesting(0.01)) << "the global queue's task still runs";
    releaseGlobal.set_value();
    EXPECT_TRUE(base::waitUntilQueuesIdleForTesting(kHang));

    std::promise<void> releaseDelayed;
    serial.after(5, [gate = releaseDelayed.get_future().share()] { gate.wait(); });
    EXPECT_TRUE(base::waitUntilQueuesIdleForTesting(0)) << "not due yet";
    advanceBy(5);
    EXPECT_FALSE(base::waitUntilQueuesIdleForTesting(0)) << "due: queued when the clock moved";
    releaseDelayed.set_value();
    EXPECT_TRUE(base::waitUntilQueuesIdleForTesting(kHang));

    std::promise<void> clockBrings;
    std::promise<void> waiting;
    std::promise<void> left;
    std::promise<void> afterwards;
    serial.async([&, brought = clockBrings.get_future().share(), last = afterwards.get_future().share()] {
        {
            const base::WaitingOnClock onClock;
            waiting.set_value();
            brought.wait();
        }
        left.set_value();
        last.wait();
    });
    waiting.get_future().wait();
    bool behind = false;
    serial.async([&behind] { behind = true; });
    EXPECT_TRUE(base::waitUntilQueuesIdleForTesting(kHang)) << "a task waiting on the clock is idle, and so are "
                                                               "the tasks behind it on its queue";
    clockBrings.set_value();
    left.get_future().wait();
    EXPECT_FALSE(base::waitUntilQueuesIdleForTesting(0)) << "busy again once the clock brought what it waited for";
    afterwards.set_value();
    EXPECT_TRUE(base::waitUntilQueuesIdleForTesting(kHang));
    EXPECT_TRUE(behind);

    // Woken by whoever ends its wait, a task is busy from that moment, before its thread has run.
    std::promise<base::WaitingOnClock*> sleeping;
    std::promise<void> told;
    serial.async([&, notice = told.get_future().share()] {
        base::WaitingOnClock onClock;
        sleeping.set_value(&onClock);
        notice.wait();
    });
    base::WaitingOnClock* const sleeper = sleeping.get_future().get();
    EXPECT_TRUE(base::waitUntilQueuesIdleForTesting(kHang));
    sleeper->wake();
    EXPECT_FALSE(base::waitUntilQueuesIdleForTesting(0)) << "woken, its thread not yet run";
    told.set_value();
    EXPECT_TRUE(base::waitUntilQueuesIdleForTesting(kHang)) << "counted once: the end of its wait adds nothing";

    const base::WaitingOnClock offQueue; // outside a queue's task: no effect
    EXPECT_TRUE(base::waitUntilQueuesIdleForTesting(0));
}

TEST_F(DispatchQueueTest, ANullHandleDropsWork) {
    DispatchQueue none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.name(), "");
    bool ran = false;
    none.async([&] { ran = true; });
    none.after(0, [&] { ran = true; });
    none.drain();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(none.isCurrent());
}

using DispatchQueueDeathTest = DispatchQueueTest;

TEST_F(DispatchQueueDeathTest, SyncFromTheQueueItselfIsFatalInsteadOfADeadlock) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto queue = DispatchQueue::createSerial("reentrant");
            queue.sync([&] { queue.sync([] {}); });
        },
        "same serial queue reentrant");
    EXPECT_DEATH(mainQueue().sync([] {}), "on the main thread");
}

} // namespace
