/*
 * Checks base::SharedInstance, which holds one process-wide object per type: get() makes it on
 * first use, peek() looks without making, replace() swaps it and take() empties the slot. Clearing
 * goes through the shared ResetRegistry. Because slots and counters outlive a single test, the
 * tests compare against values read at their start.
 */
#include "platform/base/SharedInstance.h"

#include "platform/base/ResetRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Counter {
    // Atomic because constructors could run on several threads at once if the sharing failed.
    static inline std::atomic<int> made{0};
    Counter() { ++made; }
    static std::shared_ptr<Counter> shared() {
        return base::SharedInstance<Counter>::get([] { return std::make_shared<Counter>(); });
    }
};

// Declares its own reset, which undoes what it set up beyond itself.
struct Tidy {
    static inline int resets = 0;
    static void resetForTesting() {
        ++resets;
        base::SharedInstance<Tidy>::take();
    }
};

TEST(SharedInstanceTest, ThreadsAskingAtOnceShareOneObject) {
    // Empties the slot an earlier test may have filled, so that the object is made under the race
    // below.
    base::SharedInstance<Counter>::take();
    const int before = Counter::made;
    std::vector<std::shared_ptr<Counter>> seen(8);
    std::vector<std::thread> threads;
    // The vector has its full size already, so the references stay valid and each thread writes
    // only its own slot.
    for (auto& slot : seen) {
        threads.emplace_back([&slot] { slot = Counter::shared(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(Counter::made - before, 1);
    for (const auto& object : seen) {
        EXPECT_EQ(object, seen.front());
    }
    EXPECT_EQ(base::SharedInstance<Counter>::peek(), seen.front());
}

TEST(SharedInstanceTest, TheRegisteredResetGivesAFreshObjectNextTime) {
    // Holding the old object keeps its address from being reused, which makes the later pointer
    // comparison meaningful.
    const auto old = Counter::shared();
    base::SharedInstance<Tidy>::get([] { return std::make_shared<Tidy>(); });
    const int tidyResets = Tidy::resets;
    base::ResetRegistry::sharedInstance().resetAll();
    EXPECT_EQ(base::SharedInstance<Counter>::peek(), nullptr);
    EXPECT_NE(Counter::shared(), old);
    // The type's own resetForTesting() ran exactly once, and the slot is empty because that
    // function calls take().
    EXPECT_EQ(Tidy::resets, tidyResets + 1);
    EXPECT_EQ(base::SharedInstance<Tidy>::peek(), nullptr);
}

TEST(SharedInstanceTest, AReplacedInstanceIsHandedOutUntilTheReset) {
    const auto made = Counter::shared();
    const auto own = std::make_shared<Counter>();
    EXPECT_EQ(base::SharedInstance<Counter>::replace(own), made);
    EXPECT_EQ(Counter::shared(), own);
    base::ResetRegistry::sharedInstance().resetAll();
    const auto fresh = Counter::shared();
    EXPECT_NE(fresh, own);
    // Replacing with null empties the slot and still returns the previous object.
    EXPECT_EQ(base::SharedInstance<Counter>::replace(nullptr), fresh);
    EXPECT_EQ(base::SharedInstance<Counter>::peek(), nullptr);
}

} // namespace
