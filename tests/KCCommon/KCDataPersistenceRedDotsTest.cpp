// Red-dot sets and their notifications, unread counters and the icon badge, and the per-member lists kept in
// the user defaults.

#include "tests/KCCommon/DataPersistenceFixture.h"

#include "platform/base/NotificationCenter.h"

#include <sys/stat.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using base::Array;
using base::Value;

// Unread chat messages as the session service would count them.
class FakeChatServices : public KCUserChatServices {
public:
    explicit FakeChatServices(uint64_t unread) : unread_(unread) {}
    bool deleteAllMessages() override { return true; }
    bool deleteMessagesWithTargetUserId(std::string_view) override { return true; }
    bool deleteMessageWithLocalMessageId(uint64_t) override { return true; }
    std::optional<std::vector<std::string>> elementIdsOfMessageWithLocalMessageId(uint64_t) override {
        return std::nullopt;
    }
    uint64_t totalUnreadMessageCount() override { return unread_; }

private:
    uint64_t unread_;
};

class KCDataPersistenceRedDotsTest : public testsupport::DataPersistenceFixture {
protected:
    KCDataPersistenceRedDotsTest()
        : observer_(base::NotificationCenter::defaultCenter().addObserver(
              kNavRedDotNotification, [this](const base::Notification& notice) {
                  auto object = notice.objectAs<std::string>();
                  std::lock_guard lock(mutex_);
                  posts_.push_back(object ? *object : "<none>");
              })) {}

    std::vector<std::string> takePosts() {
        drain();
        std::lock_guard lock(mutex_);
        return std::exchange(posts_, {});
    }
    std::filesystem::path redDotFile(int type) const {
        return userFolder() / ("kRedDotValueData_" + std::to_string(type));
    }
    static ino_t inode(const std::filesystem::path& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
    }
    static Value texts(std::initializer_list<const char*> values) {
        Array array;
        for (auto v : values) {
            array.emplace_back(v);
        }
        return Value(std::move(array));
    }

    std::shared_ptr<Store> store = Store::sharedInstance();

private:
    std::mutex mutex_;
    std::vector<std::string> posts_;
    base::ObserverToken observer_;
};

TEST_F(KCDataPersistenceRedDotsTest, AddingAValueStoresItOnceAndAlwaysAnnounces) {
    store->addRedDotValue("feed:1", Store::kRedDotReplyMessage);
    EXPECT_EQ(takePosts(), std::vector<std::string>{"kMessageRedDot"});
    EXPECT_EQ(archived(redDotFile(1)), texts({"feed:1"}));

    const ino_t before = inode(redDotFile(1));
    store->addRedDotValue("feed:1", Store::kRedDotReplyMessage);
    EXPECT_EQ(takePosts(), std::vector<std::string>{"kMessageRedDot"});
    EXPECT_EQ(inode(redDotFile(1)), before);

    store->addRedDotValue("feed:2", Store::kRedDotReplyMessage);
    store->addRedDotValue("", Store::kRedDotReplyMessage);
    EXPECT_EQ(takePosts().size(), 1u);
    EXPECT_EQ(store->getRedDotValueArray(1), texts({"feed:1", "feed:2"}));
}

TEST_F(KCDataPersistenceRedDotsTest, RemovingTheLastValueDeletesTheFileAndAnnouncesTwice) {
    store->addRedDotValueWithArray(Array{Value("a"), Value("b"), Value("a")}, Store::kRedDotChat);
    EXPECT_EQ(store->getRedDotValueArray(0), texts({"a", "b", "a"})); // a new set takes the array as given
    EXPECT_EQ(takePosts(), std::vector<std::string>{"kChatRedDot"});

    store->removeRedDotValue("a", Store::kRedDotChat);
    EXPECT_EQ(takePosts().size(), 1u);
    EXPECT_EQ(store->getRedDotValueArray(0), texts({"b"}));

    store->removeRedDotValue("b", Store::kRedDotChat);
    EXPECT_EQ(takePosts(), (std::vector<std::string>{"kChatRedDot", "kChatRedDot"}));
    EXPECT_FALSE(std::filesystem::exists(redDotFile(0)));
    EXPECT_TRUE(store->getRedDotValueArray(0).isNull());

    // No set at all: announced, nothing written.
    store->removeRedDotValue("x", Store::kRedDotTips);
    EXPECT_EQ(takePosts(), std::vector<std::string>{"kMessageRedDot"});
    EXPECT_FALSE(std::filesystem::exists(redDotFile(2)));
}

TEST_F(KCDataPersistenceRedDotsTest, AddingAnArrayAppendsWhatTheSetLacks) {
    store->addRedDotValueWithArray(Array{Value("y")}, Store::kRedDotTips);
    store->addRedDotValueWithArray(Array{Value("x"), Value("x"), Value("y")}, Store::kRedDotTips);
    store->addRedDotValueWithArray(Array{}, Store::kRedDotTips);
    EXPECT_EQ(store->getRedDotValueArray(2), texts({"y", "x"}));
    EXPECT_EQ(takePosts().size(), 2u);
}

TEST_F(KCDataPersistenceRedDotsTest, EachSourceIsAnnouncedToItsScreen) {
    const std::vector<std::pair<int, const char*>> cases{
        {0, "kChatRedDot"}, {1, "kMessageRedDot"}, {2, "kMessageRedDot"}, {3, "kMessageRedDot"}, {4, "kChatRedDot"}};
    for (const auto& [type, object] : cases) {
        SCOPED_TRACE(type);
        store->removeAllRedDotValue(type);
        EXPECT_EQ(takePosts(), std::vector<std::string>{object});
    }
}

TEST_F(KCDataPersistenceRedDotsTest, CountsPerSource) {
    store->addRedDotValueWithArray(Array{Value("c1"), Value("c2")}, Store::kRedDotChat);
    store->addRedDotValueWithArray(Array{Value("n1")}, Store::kRedDotReplyMessage);
    store->addRedDotValueWithArray(Array{Value("t1"), Value("t2"), Value("t3")}, Store::kRedDotTips);
    store->addRedDotValueWithArray(Array{Value("f1")}, Store::kRedDotFriendRequest);
    EXPECT_EQ(store->getChatRedDotNum(), 2);
    EXPECT_EQ(store->getTipsRedDotNum(), 3);
    EXPECT_EQ(store->getFriendRequestRedDotNum(), 1);
    EXPECT_EQ(store->getRedDotNum(), 3);
    store->removeAllRedDotValue(Store::kRedDotTips);
    drain();
    EXPECT_EQ(store->getTipsRedDotNum(), 0);
}

TEST_F(KCDataPersistenceRedDotsTest, UpdatesFromManyThreadsLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 25; ++i) {
                const std::string value = std::to_string(t) + ":" + std::to_string(i);
                if (i % 2 == 0) {
                    store->addRedDotValue(value, Store::kRedDotChat);
                } else {
                    store->addRedDotValueWithArray(Array{Value(value)}, Store::kRedDotChat);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    drain();
    EXPECT_EQ(store->getChatRedDotNum(), 100);
}

// ----- Counters

TEST_F(KCDataPersistenceRedDotsTest, CountersAreSetOrAddedPerMemberAndNeverNegative) {
    struct Counter {
        const char* key;
        void (*set)(int64_t, bool);
        int64_t (*get)();
    };
    const std::vector<Counter> counters{
        {"kUnreadReplyMessageNumber", Store::setUnreadReplyMessageNumber, Store::getUnreadReplyMessageNumber},
        {"kUnreadTipsNumber", Store::setUnreadTipSNumber, Store::getUnreadTipsNumber},
        {"kUnreadFriendRequestNumber", Store::setUnreadFriendRequestNumber, Store::getUnreadFriendRequestNumber},
    };
    for (const auto& counter : counters) {
        SCOPED_TRACE(counter.key);
        EXPECT_EQ(counter.get(), 0);
        counter.set(3, false);
        counter.set(3, false);
        EXPECT_EQ(counter.get(), 3);
        counter.set(3, true);
        EXPECT_EQ(counter.get(), 6);
        EXPECT_EQ(defaults().integerForKey(counter.key + std::to_string(userId)), 6);
        counter.set(-10, true);
        EXPECT_EQ(counter.get(), 0);
        counter.set(-2, false);
        EXPECT_EQ(counter.get(), 0);
        counter.set(1, true);
        EXPECT_EQ(counter.get(), 1);
    }
    // A stored negative count of an earlier client reads as 0 and counts on from there.
    defaults().setInteger(-4, "kUnreadTipsNumber" + std::to_string(userId));
    EXPECT_EQ(Store::getUnreadTipsNumber(), 0);
    Store::setUnreadTipSNumber(2, true);
    EXPECT_EQ(Store::getUnreadTipsNumber(), 2);
}

TEST_F(KCDataPersistenceRedDotsTest, TheBadgeAddsNoticesRequestsAndChatsUpToNinetyNine) {
    struct Case {
        int64_t notices;
        int64_t requests;
        std::optional<uint64_t> chats; // nothing: no chat services installed
        int64_t badge;
    };
    const std::vector<Case> cases{
        {0, 0, std::nullopt, 0}, {2, 3, std::nullopt, 5}, {2, 3, 4, 9},    {60, 30, 9, 99},
        {60, 30, 20, 99},        {0, 0, UINT64_MAX, 99},  {150, 0, 0, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.notices) + "+" + std::to_string(c.requests));
        Store::setUnreadReplyMessageNumber(c.notices, false);
        Store::setUnreadFriendRequestNumber(c.requests, false);
        KCUserChatServices::install(c.chats ? std::make_shared<FakeChatServices>(*c.chats) : nullptr);
        EXPECT_EQ(Store::getUnreadReplyAndFriendRequestNumber(), c.notices + c.requests);
        EXPECT_EQ(Store::getAppIconBadgeNumber(), c.badge);
    }
}

TEST_F(KCDataPersistenceRedDotsTest, BirthdayTag) {
    EXPECT_FALSE(Store::getBirReminderTag());
    Store::setBirReminderTag(true);
    EXPECT_TRUE(Store::getBirReminderTag());
    EXPECT_TRUE(defaults().boolForKey("kBirReminderTag" + std::to_string(userId)));
}

// ----- Per-member lists

TEST_F(KCDataPersistenceRedDotsTest, NameDisplayAndStrangerWarningLists) {
    Store::updateOpenNameDisplay(4294967396, true);
    Store::updateOpenNameDisplay(4294967396, true);
    Store::updateOpenNameDisplay(7, true);
    EXPECT_EQ(defaults().objectForKey("nameDisplayList" + std::to_string(userId)),
              Value(Array{Value(int64_t{4294967396}), Value(int64_t{7})}));
    EXPECT_TRUE(Store::getNameDisplayStatus(4294967396));
    EXPECT_FALSE(Store::getNameDisplayStatus(100)); // same low 32 bits
    Store::updateOpenNameDisplay(4294967396, false);
    Store::updateOpenNameDisplay(8, false);
    EXPECT_FALSE(Store::getNameDisplayStatus(4294967396));
    EXPECT_TRUE(Store::getNameDisplayStatus(7));

    EXPECT_FALSE(Store::getForbidStrangerToastStatus(42));
    Store::addForbidStrangerToast(42);
    Store::addForbidStrangerToast(42);
    EXPECT_TRUE(Store::getForbidStrangerToastStatus(42));
    EXPECT_EQ(defaults().objectForKey("forbidStrangerToast" + std::to_string(userId)).size(), 1u);
}

TEST_F(KCDataPersistenceRedDotsTest, PublicAccountActivation) {
    Store::updatePublicAccountActivationStatus(std::nullopt, true);
    EXPECT_TRUE(defaults().objectForKey("publicAccountActivationStatus" + std::to_string(userId)).isNull());
    Store::updatePublicAccountActivationStatus("600100001", true);
    Store::updatePublicAccountActivationStatus("600100002", false);
    EXPECT_TRUE(Store::getPublicAccountActivationStatus("600100001"));
    EXPECT_FALSE(Store::getPublicAccountActivationStatus("600100002"));
    EXPECT_FALSE(Store::getPublicAccountActivationStatus("600100003"));
    EXPECT_FALSE(Store::getPublicAccountActivationStatus(std::nullopt));
}

TEST_F(KCDataPersistenceRedDotsTest, ASystemMessageIsNewUntilItsKeyIsAdded) {
    EXPECT_TRUE(Store::isNewSystemMsg("sys-1"));
    Store::addMsgKey("sys-1");
    Store::addMsgKey("sys-1");
    EXPECT_FALSE(Store::isNewSystemMsg("sys-1"));
    store->clearSystemMsgKeyListCache();
    EXPECT_FALSE(Store::isNewSystemMsg("sys-1"));
    EXPECT_TRUE(Store::isNewSystemMsg("sys-2"));
    EXPECT_EQ(defaults().objectForKey("systemMsgKeyList" + std::to_string(userId)), Value(Array{Value("sys-1")}));
}

} // namespace
