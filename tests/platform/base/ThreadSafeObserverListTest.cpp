#include "platform/base/ThreadSafeObserverList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct ToldCounter {
    std::atomic<int> told{0};
    std::function<void()> onTold;
    void tell() {
        ++told;
        if (onTold) {
            onTold();
        }
    }
};

// Threads add, tell and remove at once: each thread's own round reaches its own observer, and nothing is left.
TEST(ThreadSafeObserverListTest, ThreadsAddTellAndRemoveAtOnce) {
    base::ThreadSafeObserverList<ToldCounter> list;
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::vector<std::shared_ptr<ToldCounter>> counters;
    for (int i = 0; i < kThreads; ++i) {
        counters.push_back(std::make_shared<ToldCounter>());
    }
    std::vector<int> ownRoundsMissed(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < kRounds; ++round) {
                list.add(counters[i]);
                const int before = counters[i]->told;
                list.notify([](ToldCounter& c) { c.tell(); });
                ownRoundsMissed[i] += counters[i]->told == before ? 1 : 0;
                list.remove(counters[i].get());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(ownRoundsMissed, std::vector<int>(kThreads, 0));
    EXPECT_TRUE(list.empty());
}

// The lock is not held while an observer is told: it may change the list, and the change counts from the next
// round; an observer that goes away is forgotten.
TEST(ThreadSafeObserverListTest, AnObserverChangesTheListWhileTold) {
    base::ThreadSafeObserverList<ToldCounter> list;
    auto a = std::make_shared<ToldCounter>();
    auto b = std::make_shared<ToldCounter>();
    auto late = std::make_shared<ToldCounter>();
    a->onTold = [&] {
        list.remove(a.get());
        list.remove(b.get());
        list.add(late);
    };
    list.add(a);
    list.add(b);
    list.add(a); // already there
    list.add(nullptr);
    list.notify([](ToldCounter& c) { c.tell(); });
    EXPECT_EQ(a->told, 1);
    EXPECT_EQ(b->told, 1) << "the round tells its snapshot";
    EXPECT_EQ(late->told, 0);
    EXPECT_FALSE(list.contains(a.get()));
    EXPECT_TRUE(list.contains(late.get()));
    late.reset();
    EXPECT_TRUE(list.empty());
}

} // namespace
