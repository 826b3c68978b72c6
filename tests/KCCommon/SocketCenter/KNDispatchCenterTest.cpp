/*
 * Pushes notice, feed and status stanzas through the chat host and checks what the client makes of
 * them. The fixture hands the socket's dictionaries to the shared dispatch centre, while recording
 * objects and a notification observer catch what comes out. As this crosses several queues, each
 * test repeats settleDispatch() until the expected effect shows.
 */
#include "tests/KCCommon/SocketCenter/ChatSessionFixture.h"

#include "KCCommon/SocketCenter/Socket/Core/KNDispatchCenter.h"

#include <atomic>

namespace chattest {
namespace {

class RecordingNotices : public KSChatNotices {
public:
    void refreshNoticeList() override { ++refreshes; }
    std::atomic<int> refreshes{0};
};

class RecordingSettings : public KSChatSettings {
public:
    void setForbidStrangerValue(bool forbid) override { values.push_back(forbid); }
    std::vector<bool> values;
};

class DispatchTest : public ChatSessionFixture {
protected:
    void SetUp() override {
        ChatSessionFixture::SetUp();
        KSChatNotices::install(notices);
        socket->setDictionaryHandler(
            [](const base::Value& d) { KNDispatchCenter::sharedInstance()->filterAndDispatch(d); });
        feedToken = base::NotificationCenter::defaultCenter().addObserver(
            kKNMessageNotificationName, [this](const base::Notification& n) {
                // Shares feedMutex with posts(). A post whose object holds no integer is recorded
                // with number 0.
                std::lock_guard lock(feedMutex);
                feedPosts.emplace_back(n.objectAs<base::Value>()->asInt64().value_or(0), n.userInfo());
            });
    }
    ~DispatchTest() override {
        // The order matters: without the handler no new dictionary reaches the centre, the drain
        // finishes calls already queued, and only then is the centre destroyed. Otherwise a late
        // call could ask for the shared instance after its teardown.
        socket->setDictionaryHandler(nullptr);
        socket->delegateQueue().drain();
        KNDispatchCenter::destory();
        KSChatNotices::install(nullptr);
    }
    // Follows the data: the stanza comes in first, then the centre finishes its work on it, then
    // the main loop runs what that work left there.
    void settleDispatch() {
        settle();
        KNDispatchCenter::sharedInstance()->drain();
        runUntilIdle();
    }
    // Returns a copy, so a test can index it without holding the lock.
    std::vector<std::pair<int64_t, base::Value>> posts() {
        std::lock_guard lock(feedMutex);
        return feedPosts;
    }

    std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();
    base::ObserverToken feedToken;
    std::mutex feedMutex;
    std::vector<std::pair<int64_t, base::Value>> feedPosts;
};

TEST_F(DispatchTest, NoticesReachTheirConsumers) {
    ASSERT_TRUE(logIn());
    chat().push(kMember, "<message type='notify' from='1@talk.kelvor.com'><body>新通知</body></message>");
    ASSERT_TRUE(runUntil([&] {
        settleDispatch();
        return notices->refreshes == 1;
    }));

    chat().push(kMember, "<message type='normal' feed='true'><feed isfocus='TRUE' id='9'/></message>");
    ASSERT_TRUE(runUntil([&] {
        settleDispatch();
        // One feed stanza yields two posts, number 11 and then number 2, whose user info carries
        // the count 1.
        return posts().size() == 2;
    }));
    EXPECT_EQ(posts()[0].first, 11);
    EXPECT_EQ(posts()[1].first, 2);
    EXPECT_EQ(posts()[1].second["newsFeedNum"].asInt64(), 1);

    // A status change is acknowledged with its key; an unknown status is not.
    chat().push(kMember, "<body type='newsstatus' msgkey='55'><newsstatus status='2'/><text>5,6</text></body>");
    chat().push(kMember, "<body type='newsstatus' msgkey='56'><newsstatus status='3'/><text>7</text></body>");
    ASSERT_TRUE(runUntil([&] {
        settleDispatch();
        for (const auto& ack : chat().received("ack")) {
            if (ack.text.find("msgkey='55'") != std::string::npos) {
                return true;
            }
        }
        return false;
    }));
    for (const auto& ack : chat().received("ack")) {
        EXPECT_EQ(ack.text.find("msgkey='56'"), std::string::npos);
    }
}

TEST_F(DispatchTest, EachChatLoginAsksWhetherStrangersAreRefused) {
    auto settings = std::make_shared<RecordingSettings>();
    KSChatSettings::install(settings);
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(runUntil([&] {
        settleDispatch();
        return !settings->values.empty();
    }));
    // Compares the whole vector, so a second answer from the same login would fail too.
    EXPECT_EQ(settings->values, std::vector<bool>{false});
    KSChatSettings::install(nullptr);
}

} // namespace
} // namespace chattest
