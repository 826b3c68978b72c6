/*
 * Exercises base::ObserverList, which tells its observers in the order they were added without
 * keeping them alive. Listeners append their names to a shared vector, so each test compares one
 * list of names with the expected calls. A listener may also change the list from inside a round,
 * which shows when additions and removals take effect.
 */
#include "platform/base/ObserverList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Listener {
    std::string name;
    // Not owned, and must be set before told is called, which writes through it unchecked.
    std::vector<std::string>* heard = nullptr;
    std::function<void()> onTold;
    void told() {
        heard->push_back(name);
        // Runs after the name is recorded, so a listener that removes itself here still appears in
        // the round.
        if (onTold) {
            onTold();
        }
    }
};

TEST(ObserverListTest, TellsLiveObserversInOrderOnceEachAndForgetsTheGone) {
    std::vector<std::string> heard;
    base::ObserverList<Listener> list;
    auto a = std::make_shared<Listener>(Listener{"a", &heard});
    auto b = std::make_shared<Listener>(Listener{"b", &heard});
    auto c = std::make_shared<Listener>(Listener{"c", &heard});
    list.add(a);
    list.add(b);
    list.add(a); // already there
    list.add(nullptr);
    list.add(c);
    b.reset(); // went away without removing itself
    list.notify([](Listener& l) { l.told(); });
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "c"}));
    // Of five adds, the duplicate and the null were ignored and the dead observer no longer
    // counts, which leaves a and c.
    EXPECT_EQ(list.size(), 2u);
    list.remove(a.get());
    EXPECT_FALSE(list.contains(a.get()));
    EXPECT_TRUE(list.contains(c.get()));
}

TEST(ObserverListTest, AnObserverAtTheAddressOfOneThatWentAwayIsAdded) {
    base::ObserverList<Listener> list;
    std::vector<std::string> heard;
    auto first = std::make_shared<Listener>(Listener{"first", &heard});
    const Listener* address = first.get();
    list.add(first);
    first.reset();
    // The object is gone, and its old address serves only as a key to look up.
    EXPECT_FALSE(list.contains(address));
    // Whatever address the next one gets, it must be told.
    auto next = std::make_shared<Listener>(Listener{"next", &heard});
    list.add(next);
    list.notify([](Listener& l) { l.told(); });
    EXPECT_EQ(heard, std::vector<std::string>{"next"});
}

TEST(ObserverListTest, ChangesDuringARoundTakeEffectAsDocumented) {
    std::vector<std::string> heard;
    base::ObserverList<Listener> list;
    auto a = std::make_shared<Listener>(Listener{"a", &heard});
    auto b = std::make_shared<Listener>(Listener{"b", &heard});
    auto late = std::make_shared<Listener>(Listener{"late", &heard});
    // a removes b and adds late: b is still told in this round, late only from the next.
    a->onTold = [&] {
        list.remove(b.get());
        list.add(late);
    };
    list.add(a);
    list.add(b);
    list.notify([](Listener& l) { l.told(); });
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
    // In this round a is told and leaves, b is already out, and late gets its first call. The
    // third round therefore reaches late alone.
    a->onTold = [&] { list.remove(a.get()); }; // removing itself while told
    list.notify([](Listener& l) { l.told(); });
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "a", "late"}));
    list.notify([](Listener& l) { l.told(); });
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "a", "late", "late"}));
}

#if CLIENT_SEQUENCE_CHECKS
TEST(ObserverListDeathTest, UseFromAnotherSequenceStopsTheProgram) {
    // This style runs the death test in a freshly started process, which suits a statement that
    // starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    base::ObserverList<Listener> list;
    // The list is used on this thread first, so the same call from the new thread comes from
    // another sequence.
    list.clear();
    EXPECT_DEATH(std::thread([&] { list.clear(); }).join(), "called off the sequence");
}
#endif

} // namespace
