/*
 * Checks how NotificationCenter matches posts to observers by name and sender, and when and where
 * it runs their handlers. addObserver returns a token, and the observer stays registered only as
 * long as that token lives. A handler added without a queue runs inside post on the posting
 * thread; one added with a queue runs there. The tests on threads pin down the main promise: once
 * a token's reset has returned, its handler does not run again.
 */
#include "platform/base/NotificationCenter.h"
#include "platform/base/MainThread.h"

#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using base::Notification;
using base::NotificationCenter;
using base::ObserverToken;

inline constexpr std::string_view kSessionUpdateNotification = "kSessionUpdateNotification";
inline constexpr std::string_view kRedDotNotification = "navRedDotNotification";

struct ChatMessage {
    long long id = 0;
};
// Unrelated to ChatMessage, used to ask a notification for a sender of the wrong type.
struct OtherThing {};

// Each test gets a new fixture and with it a center without observers.
class NotificationCenterTest : public testsupport::RunLoopFixture {
protected:
    NotificationCenter center;
    std::vector<std::string> received;
};

TEST_F(NotificationCenterTest, ObserversOfTheNameReceiveInOrderWithObjectAndDetails) {
    auto message = std::make_shared<ChatMessage>(ChatMessage{7});
    // The tokens need names even where the test does not use them again: a discarded token would
    // remove its observer at once.
    auto first = center.addObserver(kSessionUpdateNotification, [&](const Notification& n) {
        received.push_back("first:" + n.name());
        // ASSERT leaves only the lambda, which is enough to guard the dereference below.
        ASSERT_TRUE(n.objectAs<ChatMessage>());
        EXPECT_EQ(n.objectAs<ChatMessage>()->id, 7);
        EXPECT_EQ(n.objectAs<OtherThing>(), nullptr); // wrong type: nothing, not a bad cast
        EXPECT_EQ(n.object().get(), message.get());
        EXPECT_EQ(n.userInfo()["unread"].asInt64(), 3);
    });
    auto second =
        center.addObserver(kSessionUpdateNotification, [&](const Notification&) { received.push_back("second"); });
    auto other = center.addObserver(kRedDotNotification, [&](const Notification&) { received.push_back("red"); });

    center.post(kSessionUpdateNotification, message, base::Value(base::Dictionary{{"unread", 3}}));
    EXPECT_EQ(received, (std::vector<std::string>{"first:kSessionUpdateNotification", "second"}));
}

TEST_F(NotificationCenterTest, PostWithoutObjectOrDetails) {
    auto token = center.addObserver(kRedDotNotification, [&](const Notification& n) {
        EXPECT_EQ(n.object(), nullptr);
        EXPECT_EQ(n.objectAs<ChatMessage>(), nullptr);
        EXPECT_TRUE(n.userInfo().isNull());
        received.push_back(n.name());
    });
    center.post(kRedDotNotification);
    center.post("navRedDotNotification_2"); // ids in names make other names
    EXPECT_EQ(received, (std::vector<std::string>{"navRedDotNotification"}));
}

TEST_F(NotificationCenterTest, ObserverOfOneObjectIgnoresOthersAndOutlivesItSafely) {
    auto watched = std::make_shared<ChatMessage>(ChatMessage{1});
    auto other = std::make_shared<ChatMessage>(ChatMessage{2});
    // Passing a sender narrows the observer to posts that carry this very object.
    auto token = center.addObserver(kSessionUpdateNotification, watched, [&](const Notification& n) {
        received.push_back(std::to_string(n.objectAs<ChatMessage>()->id));
    });
    // A post from another sender and one without a sender are both ignored; only the third reaches
    // the handler and records "1".
    center.post(kSessionUpdateNotification, other);
    center.post(kSessionUpdateNotification);
    center.post(kSessionUpdateNotification, watched);
    EXPECT_EQ(received, (std::vector<std::string>{"1"}));

    // The observer does not keep its object alive, and a new object at the old address is not the old one.
    std::weak_ptr<ChatMessage> weak = watched;
    watched.reset();
    // The test held the last strong reference, so expiry shows that the registration holds none.
    EXPECT_TRUE(weak.expired());
    std::vector<std::shared_ptr<ChatMessage>> fresh;
    for (int i = 0; i < 64; ++i) {
        fresh.push_back(std::make_shared<ChatMessage>(ChatMessage{3}));
        center.post(kSessionUpdateNotification, fresh.back());
    }
    // Still only the "1" from before; a match with a fresh message would have added a "3".
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(NotificationCenterTest, ObserverWithoutItsTokenGetsNothing) {
    {
        auto scoped =
            center.addObserver(kRedDotNotification, [&](const Notification&) { received.push_back("scoped"); });
    }
    auto reset = center.addObserver(kRedDotNotification, [&](const Notification&) { received.push_back("reset"); });
    reset.reset();
    EXPECT_FALSE(reset);
    auto moved = center.addObserver(kRedDotNotification, [&](const Notification&) { received.push_back("moved"); });
    // Moving hands the registration over, so "moved" is recorded once: not lost with the old token
    // and not doubled.
    ObserverToken holder = std::move(moved);
    center.post(kRedDotNotification);
    EXPECT_EQ(received, (std::vector<std::string>{"moved"}));
}

TEST_F(NotificationCenterTest, TokenDestroyedWithinItsOwnDeliveryStopsLaterDeliveries) {
    struct Screen {
        ObserverToken token;
    };
    auto screen = std::make_unique<Screen>();
    // The handler destroys its own token on the thread that is running it. Removal must not wait
    // for the delivery in progress here, as it does for one on another thread, or it would wait
    // for itself.
    screen->token = center.addObserver(kRedDotNotification,
                                       [&, captured = std::make_shared<std::string>("kept")](const Notification&) {
                                           screen.reset(); // the screen goes away while handling: its token with it
                                           received.push_back(*captured); // the handler's own captures are still alive
                                       });
    center.post(kRedDotNotification);
    center.post(kRedDotNotification);
    EXPECT_EQ(received, (std::vector<std::string>{"kept"}));
}

TEST_F(NotificationCenterTest, ObserverRemovedByAnEarlierObserverOfTheSamePostIsSkipped) {
    // Declared ahead of its registration because the first handler captures it by reference.
    // Delivery follows the order of addObserver calls, so "earlier" runs first and removes "later"
    // before its turn.
    ObserverToken later;
    auto earlier = center.addObserver(kRedDotNotification, [&](const Notification&) {
        received.push_back("earlier");
        later.reset();
    });
    later = center.addObserver(kRedDotNotification, [&](const Notification&) { received.push_back("later"); });
    ObserverToken added;
    // This handler runs on both posts, but registers the extra observer only while its token is
    // empty, that is once.
    auto adder = center.addObserver(kRedDotNotification, [&](const Notification&) {
        // Added during a post: heard from the next post on.
        if (!added) {
            added = center.addObserver(kRedDotNotification, [&](const Notification&) { received.push_back("added"); });
        }
    });
    center.post(kRedDotNotification);
    EXPECT_EQ(received, (std::vector<std::string>{"earlier"}));
    center.post(kRedDotNotification);
    // In the second post "earlier" runs again, the adder has nothing left to do, and "added" now
    // gets its first call.
    EXPECT_EQ(received, (std::vector<std::string>{"earlier", "earlier", "added"}));
}

TEST_F(NotificationCenterTest, DestroyingATokenWaitsForADeliveryInProgressOnAnotherThread) {
    std::mutex mutex;
    std::condition_variable changed;
    // Two flags under the mutex form a handshake: handlerEntered tells the test that a delivery is
    // running, and removing lets the handler go on.
    bool handlerEntered = false;
    bool removing = false;
    std::vector<std::string> order; // guarded by mutex

    // Held through a unique_ptr so that the test can pick the moment at which the token itself is
    // destroyed.
    auto token = std::make_unique<ObserverToken>(center.addObserver(kRedDotNotification, [&](const Notification&) {
        std::unique_lock lock(mutex);
        handlerEntered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return removing; });
        // Releases the mutex so that the test thread could record "token gone" first if removal
        // returned early. With the lock held, the wrong order could never show up.
        lock.unlock();
        // Give the remover every chance to return early if it did not wait for us.
        for (int i = 0; i < 2000; ++i) {
            std::this_thread::yield();
        }
        lock.lock();
        order.push_back("handler finished");
    }));

    std::thread poster([&] { center.post(kRedDotNotification); });
    {
        std::unique_lock lock(mutex);
        // The predicate covers both a spurious wakeup and a handler that signalled before this
        // wait began.
        changed.wait(lock, [&] { return handlerEntered; });
        // Has to be set before the token goes: the handler waits for it, and the removal waits for
        // the handler.
        removing = true;
        changed.notify_all();
    }
    // Called after the block above has released the mutex, which the handler needs in order to
    // finish.
    token.reset();
    {
        std::lock_guard lock(mutex);
        order.push_back("token gone");
    }
    poster.join();
    EXPECT_EQ(order, (std::vector<std::string>{"handler finished", "token gone"}));
}

TEST_F(NotificationCenterTest, ConcurrentPostsNeverReachAnObserverAfterItsTokenIsGone) {
    std::atomic<bool> stop{false};
    std::atomic<int> lateCalls{0};
    std::atomic<long> deliveries{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t) {
        posters.emplace_back([&] {
            while (!stop) {
                center.post(kSessionUpdateNotification);
            }
        });
    }
    for (int round = 0; round < 300; ++round) {
        // Both flags belong to one round and are captured by shared pointer, so even a late call
        // would touch live memory and be counted instead of crashing.
        auto removed = std::make_shared<std::atomic<bool>>(false);
        auto heard = std::make_shared<std::atomic<bool>>(false);
        auto token = center.addObserver(kSessionUpdateNotification, [&, removed, heard](const Notification&) {
            if (*removed) {
                ++lateCalls;
            }
            *heard = true;
            ++deliveries;
        });
        // Waits for at least one delivery per round, which is what gives the lower bound of 300 at
        // the end.
        while (!*heard) { // the posters never stop, so this ends
            std::this_thread::yield();
        }
        // The order matters: removed is set only after the reset has returned, so calls still
        // running during the reset do not count as late.
        token.reset();
        *removed = true;
    }
    stop = true;
    for (auto& t : posters) {
        t.join();
    }
    EXPECT_EQ(lateCalls, 0);
    EXPECT_GE(deliveries, 300);
}

TEST_F(NotificationCenterTest, DefaultCenterIsOneForTheProcess) {
    // Hides the fixture's center of the same name, so this test works on the shared one.
    auto& center = NotificationCenter::defaultCenter();
    EXPECT_EQ(&center, &NotificationCenter::defaultCenter());
    int calls = 0;
    // The token ends with the test, so nothing stays registered in the center that the whole
    // process shares.
    auto token = center.addObserver("DefaultCenterTest", [&](const Notification&) { ++calls; });
    NotificationCenter::defaultCenter().post("DefaultCenterTest");
    EXPECT_EQ(calls, 1);
}

TEST_F(NotificationCenterTest, TokenOutlivingItsCenterIsHarmless) {
    ObserverToken token;
    {
        NotificationCenter shortLived;
        // The center is destroyed at the end of this block while the token still refers to a
        // registration in it. The reset below has to cope with that.
        token = shortLived.addObserver(kRedDotNotification, [](const Notification&) {});
    }
    token.reset();
    EXPECT_FALSE(token);
}

TEST_F(NotificationCenterTest, MainLoopObserverGetsWorkerPostsOnTheLoopAndMainPostsAtOnce) {
    auto message = std::make_shared<ChatMessage>(ChatMessage{9});
    std::vector<bool> onMain;
    auto token = center.addObserver(kRedDotNotification, base::mainQueue(), [&](const Notification& n) {
        onMain.push_back(base::isMainThread());
        received.emplace_back(n.userInfo()["from"].asString().value_or(""));
        ASSERT_TRUE(n.objectAs<ChatMessage>());
        EXPECT_EQ(n.objectAs<ChatMessage>()->id, 9);
    });
    // Joined at once, so the post has returned before the checks. It only queued the call, which
    // is why received stays empty until the loop runs.
    std::thread([&] {
        center.post(kRedDotNotification, message, base::Value(base::Dictionary{{"from", "worker"}}));
    }).join();
    message.reset(); // the queued call holds the sender
    EXPECT_TRUE(received.empty());
    runUntilIdle();
    EXPECT_EQ(received, std::vector<std::string>{"worker"});

    auto again = std::make_shared<ChatMessage>(ChatMessage{9});
    // Posted from the main thread, so the handler runs inside post and no turn of the loop is
    // needed.
    center.post(kRedDotNotification, again, base::Value(base::Dictionary{{"from", "main"}}));
    EXPECT_EQ(received, (std::vector<std::string>{"worker", "main"}));
    EXPECT_EQ(onMain, (std::vector<bool>{true, true}));
}

TEST_F(NotificationCenterTest, QueuedCallIsDroppedWhenItsTokenGoesFirst) {
    auto token = center.addObserver(kRedDotNotification, base::mainQueue(),
                                    [&](const Notification&) { received.push_back("late"); });
    // The call is already queued when the token goes, so the token has to be checked again when
    // the call runs, not just when it is posted.
    std::thread([&] { center.post(kRedDotNotification); }).join();
    token.reset();
    runUntilIdle();
    EXPECT_TRUE(received.empty());
}

TEST_F(NotificationCenterTest, SerialQueueObserverRunsOnItsQueueWhoeverPosts) {
    auto queue = base::DispatchQueue::createSerial("observer");
    // Atomic because the handler may run on a thread of the queue while the test thread reads the
    // counts.
    std::atomic<int> onQueue{0};
    std::atomic<int> calls{0};
    auto sender = std::make_shared<ChatMessage>();
    auto token = center.addObserver(kSessionUpdateNotification, sender, queue, [&](const Notification&) {
        ++calls;
        // Counts only the calls made while the queue is current, so equal totals mean that no call
        // ran elsewhere.
        onQueue += queue.isCurrent() ? 1 : 0;
    });
    center.post(kSessionUpdateNotification, sender);
    center.post(kSessionUpdateNotification, std::make_shared<ChatMessage>()); // another sender
    queue.sync([&] { center.post(kSessionUpdateNotification, sender); });     // posted on the queue itself
    // Waits for the queued calls, so the counts below are final: one from the test thread and one
    // from the queue, with the other sender ignored.
    queue.drain();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(onQueue, 2);
}

TEST_F(NotificationCenterTest, TypedNamesCarryTheirValueToTypedObserversOnly) {
    static constexpr base::TypedNotification<int64_t> kFriendAccepted{"acceptFriendRequestNotification"};
    std::vector<int64_t> typed;
    // A plain int is enough: the first increment happens on the worker, which is joined before the
    // second post runs on this thread.
    int plain = 0;
    auto typedToken =
        center.addObserver(kFriendAccepted, base::mainQueue(), [&](const int64_t& uid, const Notification& n) {
            typed.push_back(uid);
            EXPECT_EQ(n.userInfo()["via"].asString().value_or(""), "worker");
        });
    auto plainToken = center.addObserver(kFriendAccepted, [&](const Notification& n) {
        ++plain;
        EXPECT_EQ(n.objectAs<int>(), nullptr); // the holder is the declared type, nothing else
    });
    // The literal 11 is an int but travels as the int64_t that the name declares, so asking for an
    // int yields null.
    std::thread([&] { center.post(kFriendAccepted, 11, base::Value(base::Dictionary{{"via", "worker"}})); }).join();
    center.post(kFriendAccepted); // no value: plain observers only
    runUntilIdle();
    EXPECT_EQ(typed, std::vector<int64_t>{11});
    EXPECT_EQ(plain, 2);
}

} // namespace
