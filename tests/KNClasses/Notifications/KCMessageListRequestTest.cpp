// The notice fetch against the stand-in, and the filing of replies into the member's stores.

#include "KNClasses/Notifications/KCMessageListRequest.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Notifications/Module/NotificationsModule.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KLBaseLibs/KLUtility.h"
#include "server/api/NoticeApi.h"
#include "tests/KCCommon/ApiFixture.h"
#include "tests/support/ClientReset.h"

#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Store = KCDataPersistenceAssistant;

// Takes the fields by value and moves them in, so a braced list at the call becomes one record.
base::Value entry(base::Dictionary fields) {
    return base::Value(std::move(fields));
}

// Puts the records under "news_list", the key the filing reads. The bad replies further down are
// built partly without this helper because they need that key missing or holding text.
base::Value reply(base::Array list) {
    return base::Value(base::Dictionary{{"news_list", base::Value(std::move(list))}});
}

// Order and repeats are lost in the set, so a comparison through it cannot show a doubled entry;
// where that matters, the tests check the array's size. A value that is not text becomes "?",
// which makes the comparison fail instead of dropping the value.
std::set<std::string> texts(const base::Value& array) {
    std::set<std::string> out;
    for (const base::Value& value : array.asArray()) {
        out.insert(std::string(value.asString().value_or("?")));
    }
    return out;
}

// Keeps the order of the list, so the expectations check order as well as content. A type may be a
// number or text: a converted like stored with "19" comes out as 19, and a record with neither
// gives -1.
std::vector<int64_t> types(const base::Value& list) {
    std::vector<int64_t> out;
    for (const base::Value& record : list.asArray()) {
        const base::Value& type = record["type"];
        out.push_back(type.isString() ? base::text::longLongValue(*type.asString()) : type.asInt64().value_or(-1));
    }
    return out;
}

// Tests here go one of two ways: fetch() runs the whole path of request, answer and filing, while
// file() hands a made-up reply straight to the filing. Both return only after the filing queue and
// the stores' background work have been waited for, so the static getters of the store can be read
// right afterwards.
class NoticeFetchTest : public apitest::ApiFixture {
protected:
    NoticeFetchTest() {
        for (const char* key : {"kUnreadReplyMessageNumber", "kUnreadTipsNumber", "kUnreadFriendRequestNumber",
                                "kBirReminderTag", "kWatchAddressBookChange"}) {
            // The keys end in the member's id. The unread counters are added to by later replies,
            // so a number left by an earlier test would shift every expected count.
            base::UserDefaults::standardUserDefaults().removeObjectForKey(key + std::to_string(kMember));
        }
        refreshes = base::NotificationCenter::defaultCenter().addObserver(
            kKNNotifyMessageRefresh, [this](const base::Notification&) { ++refreshCount; });
    }
    // One test installs the module's hooks. Clearing the chat hook after every test keeps it from
    // reaching into the next one.
    ~NoticeFetchTest() override { KSChatNotices::install(nullptr); }

    // Files the reply as an answer would and waits for the stores.
    static void file(const base::Value& answer, std::optional<std::string> pushType = std::nullopt,
                     std::optional<int64_t> sentFrom = std::nullopt) {
        // The filing runs on its own queue, as it does for a real answer. The sync call blocks
        // until the block has run, which is why capturing the arguments by reference is enough.
        KCMessageListRequest::filingQueue().sync(
            [&] { KCMessageListRequest::processReply(answer, pushType, sentFrom); });
        Store::drainBackgroundWorkForTesting();
    }

    // One fetch to its end: the answer came and was filed.
    void fetch() {
        // The finish callback alone is not taken as proof that the reply is filed. After it come
        // settle(), an empty block that waits for the filing queue, and the store's drain. The
        // drain has to be last, because it is the filing that gives the store its work.
        bool finished = false;
        auto request = KCMessageListRequest::create();
        request->setOnFinished([&] { finished = true; });
        request->start();
        ASSERT_TRUE(runUntil([&] { return finished; }));
        settle();
        KCMessageListRequest::filingQueue().sync([] {});
        Store::drainBackgroundWorkForTesting();
    }

    size_t sent(std::string_view method) const { return server.requests().empty() ? 0 : countOf(method); }
    size_t countOf(std::string_view method) const {
        size_t count = 0;
        for (const auto& request : server.requests()) {
            count += request.method == method ? 1 : 0;
        }
        return count;
    }

    base::ObserverToken refreshes;
    // Grows through the whole test and is not set back between fetches.
    int refreshCount = 0;
};

// Begins with empty stores, so the first request has no starting point: id "0" and an empty time.
// The second fetch then shows what the first one left behind.
TEST_F(NoticeFetchTest, AFetchFilesTheWorldsNoticesByKind) {
    fetch();
    const auto asked = server.lastRequest("news/newsList");
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->params.value("start_nid"), "0");
    EXPECT_EQ(asked->params.value("start_time"), "");
    EXPECT_EQ(asked->params.value("page_size"), "100");
    EXPECT_EQ(base::text::split(asked->params.value("sub_types"), ",").size(), 57u);

    // Replies and mentions; notices and the converted likes; friend requests without the address-book one.
    EXPECT_EQ(types(Store::getReplyMessageList()), (std::vector<int64_t>{100001, 170, 17, 18, 16}));
    // 100001 is found in both lists: in the replies as a notice's own type, here as the parent
    // type of a converted like.
    EXPECT_EQ(types(Store::getTipsList()), (std::vector<int64_t>{657, 651, 543, 100001, 19}));
    EXPECT_EQ(types(Store::getFriendRequestList()), (std::vector<int64_t>{256, 256}));
    EXPECT_EQ(Store::getLBSMessageList()["data"].size(), 2u);
    EXPECT_EQ(Store::getUnreadReplyMessageNumber(), 5);
    EXPECT_EQ(Store::getUnreadTipsNumber(), 5);
    EXPECT_EQ(Store::getUnreadFriendRequestNumber(), 2);
    // types() turns text into numbers and so hides the difference between a like and a plain
    // notice. This loop checks it in both directions: a like has a text type, and a text type is
    // found only on a like.
    for (const base::Value& tip : Store::getTipsList().asArray()) {
        const bool like = tip["likeMsg"].asString() == std::optional<std::string_view>("1");
        EXPECT_EQ(like, tip["type"].isString()) << "likes carry their parent type as text";
    }
    auto store = Store::sharedInstance();
    EXPECT_EQ(store->getRedDotValueArray(Store::kRedDotReplyMessage).size(), 5u);
    EXPECT_EQ(store->getRedDotValueArray(Store::kRedDotTips).size(), 5u);
    // The dot of a friend request is keyed by the requester's id followed by a colon.
    EXPECT_EQ(texts(store->getRedDotValueArray(Store::kRedDotFriendRequest)),
              (std::set<std::string>{"200000005:", "200000021:"}));
    // The group notices are the chat's: their ids do not move the newest id.
    EXPECT_EQ(Store::lastMessageNID(), 100012);
    // One refresh for the whole reply, although it filled several lists.
    EXPECT_EQ(refreshCount, 1);
    // The group notices are removed at the server once announced.
    ASSERT_TRUE(runUntil([&] { return server.lastRequest("news/removeNewsById").has_value(); }));
    // The removal is a request of its own, sent after the filing, so the test waits for it. Its
    // ids, 100016 and 100015, are larger than the stored newest id 100012, which shows that they
    // were left out of it.
    EXPECT_EQ(server.lastRequest("news/removeNewsById")->params.value("news_id"), "100016,100015");

    // The next fetch asks from the newest id and time on, and gets nothing new: the stores stay.
    const base::Value replies = Store::getReplyMessageList();
    fetch();
    EXPECT_EQ(server.lastRequest("news/newsList")->params.value("start_nid"), "100012");
    EXPECT_FALSE(server.lastRequest("news/newsList")->params.value("start_time").empty());
    EXPECT_EQ(Store::getReplyMessageList(), replies);
    EXPECT_EQ(Store::getUnreadReplyMessageNumber(), 5);
    // Birthdays once a day.
    EXPECT_EQ(countOf("news/getFriendsBirthdayList"), 1u);
    EXPECT_EQ(Store::getBirthdayReminderList().size(), 2u);
    EXPECT_TRUE(Store::getBirReminderTag());
    // 86400 seconds are one day. Two fetches on the first day asked for birthdays once; the third,
    // a day later, makes the total 2.
    clock().advance(86400);
    fetch();
    EXPECT_EQ(countOf("news/getFriendsBirthdayList"), 2u);
}

TEST_F(NoticeFetchTest, AddressBookRequestsCountOnlyWhileTheBookIsWatched) {
    // The constructor removed the stored setting, so this switch is what differs from the first
    // test, where the 581 request is left out of the list.
    KNSettingManager::setWatchAddressBookValue(true);
    fetch();
    EXPECT_EQ(types(Store::getFriendRequestList()), (std::vector<int64_t>{581, 256, 256}));
}

TEST_F(NoticeFetchTest, AFailedFetchLeavesTheStoresAndStillAsksForBirthdays) {
    // A refused request and three kinds of unreadable body. fetch() also asserts that the finish
    // callback comes, so a failure must still end the request.
    for (server::Fault fault : {server::Fault(server::Fault::error(10)), server::Fault(server::Fault::TruncatedBody),
                                server::Fault(server::Fault::NonUtf8Body), server::Fault(server::Fault::EmptyBody)}) {
        SCOPED_TRACE(server::Fault::name(fault.kind));
        // Armed anew in each round, just before the fetch it is meant for.
        server.faults().failNext("news/newsList", fault);
        fetch();
        // A list that was not saved yet may read as null or as empty; both count as untouched.
        EXPECT_TRUE(Store::getReplyMessageList().isNull() || Store::getReplyMessageList().size() == 0);
        EXPECT_EQ(Store::lastMessageNID(), 0);
        EXPECT_EQ(refreshCount, 0);
    }
    // Four failed fetches on the same day still make only one birthday request.
    EXPECT_EQ(countOf("news/getFriendsBirthdayList"), 1u);
}

// The second fetch starts before the first is known to have been answered, so both may ask from
// the same id and bring back the same notices. Whichever answer is filed first, the stores must
// end up with the union of the two.
TEST_F(NoticeFetchTest, OverlappingFetchesLoseNothing) {
    bool first = false;
    bool second = false;
    auto a = KCMessageListRequest::create();
    a->setOnFinished([&] { first = true; });
    a->start();
    server::NoticeApi::addNotice(kMember, entry({{"id", base::Value(200001)},
                                                 {"type", base::Value(16)},
                                                 {"time", base::Value(int64_t{1865000000000})},
                                                 {"source_id", base::Value(777)},
                                                 {"user_id", base::Value(200000002)},
                                                 {"user_name", base::Value("李娜")},
                                                 {"head_url", base::Value("")}}));
    auto b = KCMessageListRequest::create();
    b->setOnFinished([&] { second = true; });
    b->start();
    ASSERT_TRUE(runUntil([&] { return first && second; }));
    settle();
    KCMessageListRequest::filingQueue().sync([] {});
    // A multiset keeps repeats. If a notice were filed twice, its size would be larger than that
    // of the set made from it below.
    std::multiset<int64_t> sources;
    EXPECT_EQ(Store::getTipsList().size(), 5u);
    for (const base::Value& record : Store::getReplyMessageList().asArray()) {
        sources.insert(record["source_id"].asInt64().value_or(0));
    }
    // The five replies of an ordinary fetch and the added one.
    EXPECT_EQ(sources.size(), 6u);
    EXPECT_EQ(sources.count(777), 1u);
    EXPECT_EQ(std::set<int64_t>(sources.begin(), sources.end()).size(), sources.size()) << "no notice twice";
}

// Installing the module provides both hooks used here: the one the chat calls when a notice
// arrives, and the one the shell uses to update the list as a step of its chain.
TEST_F(NoticeFetchTest, ANoticeOverTheChatConnectionFetchesAgainAndTheChainStepEnds) {
    NotificationsModule::install();
    // This call takes no callback, so the request reaching the server is the sign that it worked.
    KSChatNotices::get()->refreshNoticeList();
    ASSERT_TRUE(runUntil([&] { return countOf("news/newsList") == 1; }));
    bool done = false;
    // The step ends through this callback; if it did not come, whatever waits for the step would
    // stay waiting.
    KSShellNotifications::get()->updateMessageList([&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_EQ(countOf("news/newsList"), 2u);
    EXPECT_TRUE(KSShellNotifications::get()->isTipsMessage(657));
    EXPECT_TRUE(KSShellNotifications::get()->isSupportFriendsRequestMessage(256));
    // Lets both answers be filed before the test ends, so that nothing is left to write into the
    // stores of the next test.
    settle();
    KCMessageListRequest::filingQueue().sync([] {});
}

// The same fixture under another name: these tests file replies they build themselves and make no
// fetch.
class NoticeFilingTest : public NoticeFetchTest {};

// User 5 comes once as a number under type 36 and once inside an array under type 256, and one
// request is stored. Type 300001 becomes a like under the parent type "19", with a blank for the
// missing user name. The entries of type 220 and type 0 and the bare text add nothing to the three
// lists checked.
TEST_F(NoticeFilingTest, DuplicatesMergeAndLikesGoToTheNotices) {
    file(reply({entry({{"id", base::Value(1)}, {"type", base::Value(36)}, {"user_id", base::Value(5)}}),
                entry({{"id", base::Value(2)},
                       {"type", base::Value(256)},
                       {"user_id", base::Value(base::Array{base::Value(5)})}}),
                entry({{"id", base::Value(3)}, {"type", base::Value(300001)}, {"source_id", base::Value(9)}}),
                entry({{"id", base::Value(4)}, {"type", base::Value(220)}, {"source_id", base::Value(10)}}),
                entry({{"id", base::Value(5)}, {"type", base::Value(0)}}), base::Value("not an entry")}));
    EXPECT_EQ(Store::getFriendRequestList().size(), 1u);
    const base::Value tips = Store::getTipsList();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0]["type"], base::Value("19"));
    EXPECT_EQ(tips[0]["likeMsg"], base::Value("1"));
    EXPECT_EQ(tips[0]["user_name"], base::Value(" "));
    EXPECT_EQ(texts(Store::sharedInstance()->getRedDotValueArray(Store::kRedDotTips)), (std::set<std::string>{"9:"}));
    EXPECT_TRUE(Store::getReplyMessageList().isNull() || Store::getReplyMessageList().size() == 0);
}

TEST_F(NoticeFilingTest, TheNewestIdIsComparedAsANumber) {
    // The first entry carries three ids and the stored one is 10. The largest of them, 12, becomes
    // the newest, though it is neither the first nor the last in the array.
    Store::saveLastMessageNID(base::Value(10));
    file(reply({entry({{"id", base::Value(base::Array{base::Value(7), base::Value(12), base::Value(9)})},
                       {"type", base::Value(16)},
                       {"source_id", base::Value(1)},
                       {"time", base::Value("1765000000000")}})}));
    EXPECT_EQ(Store::lastMessageNID(), 12);
    // "9" then "10": as text "9" is the larger.
    file(reply({entry({{"id", base::Value("9")}, {"type", base::Value(16)}, {"source_id", base::Value(2)}}),
                entry({{"id", base::Value("100")}, {"type", base::Value(16)}, {"source_id", base::Value(3)}})}));
    EXPECT_EQ(Store::lastMessageNID(), 100);
    // The two later entries have no time, so the timestamp of the first one stays.
    EXPECT_EQ(Store::getLastMessageTimestamp(), std::optional<std::string>("1765000000000"));
}

TEST_F(NoticeFilingTest, OnlyWhatAnOverlappingFetchFiledIsLeftOut) {
    // A fetch sent from id 10 is answered after another one, sent from the same id, filed up to 20.
    Store::saveLastMessageNID(base::Value(20));
    struct Case {
        int64_t id;
        bool filed;
    };
    const Case cases[] = {
        {15, false},             // the other fetch filed it
        {20, false}, {21, true}, // newer than anything filed
        {10, true},              // sent again under an id the fetch started from
        {4, true},
    };
    base::Array list;
    for (const Case& c : cases) {
        list.push_back(entry({{"id", base::Value(c.id)}, {"type", base::Value(16)}, {"source_id", base::Value(c.id)}}));
    }
    // The fetch started from 10 and the store has reached 20, so ids above 10 and up to 20 are
    // left out: 15 and 20. 10 itself is outside that range, as are 4 and 21.
    file(reply(list), std::nullopt, int64_t{10});
    std::set<int64_t> filed;
    for (const base::Value& record : Store::getReplyMessageList().asArray()) {
        filed.insert(record["source_id"].asInt64().value_or(0));
    }
    for (const Case& c : cases) {
        EXPECT_EQ(filed.contains(c.id), c.filed) << c.id;
    }
    EXPECT_EQ(Store::lastMessageNID(), 21);
    // Filed outside a fetch, nothing counts as filed by another: an entry at or below the newest stored is kept.
    file(reply({entry({{"id", base::Value(7)}, {"type", base::Value(18)}, {"source_id", base::Value(77)}})}));
    // Records of a later reply go in front of those already stored, so the new one is at index 0.
    EXPECT_EQ(Store::getReplyMessageList()[0]["source_id"], base::Value(77));
}

// The push type decides about the dots and the refresh, not about the list: the notice is stored
// in both cases. The second filing has no push type and adds one dot, its own; the dot of the
// first is not made up for.
TEST_F(NoticeFilingTest, AMessagePushLaunchAddsNoRedDotsAndPostsNoRefresh) {
    file(reply({entry({{"id", base::Value(1)}, {"type", base::Value(16)}, {"source_id", base::Value(4)}})}),
         std::string(KCMessageListRequest::kMessagePushType));
    EXPECT_EQ(Store::getReplyMessageList().size(), 1u);
    EXPECT_EQ(Store::sharedInstance()->getRedDotValueArray(Store::kRedDotReplyMessage).size(), 0u);
    EXPECT_EQ(refreshCount, 0);
    file(reply({entry({{"id", base::Value(2)}, {"type", base::Value(18)}, {"source_id", base::Value(5)}})}));
    EXPECT_EQ(Store::sharedInstance()->getRedDotValueArray(Store::kRedDotReplyMessage).size(), 1u);
    EXPECT_EQ(refreshCount, 1);
}

// The reply is cut from its end: of sources 0 to 149 the first hundred stay, though those dropped
// have the higher ids. The unread counter follows what was kept, 100 and not 150.
TEST_F(NoticeFilingTest, AtMostAHundredRepliesAreKept) {
    base::Array many;
    for (int i = 0; i < 150; ++i) {
        many.push_back(
            entry({{"id", base::Value(1000 + i)}, {"type", base::Value(16)}, {"source_id", base::Value(i)}}));
    }
    file(reply(many));
    const base::Value replies = Store::getReplyMessageList();
    ASSERT_EQ(replies.size(), 100u);
    EXPECT_EQ(replies[0]["source_id"], base::Value(0));
    EXPECT_EQ(replies[99]["source_id"], base::Value(99));
    EXPECT_EQ(Store::getUnreadReplyMessageNumber(), 100);
}

// An empty id array gives no id to use, so the first entry is dropped. The second, for the same
// owner, is still kept.
TEST_F(NoticeFilingTest, AGroupNoticeWithoutItsIdIsSkippedAlone) {
    file(reply({entry({{"id", base::Value(base::Array{})}, {"type", base::Value(661)}, {"owner_id", base::Value(8)}}),
                entry({{"id", base::Value(base::Array{base::Value(31)})},
                       {"type", base::Value(663)},
                       {"owner_id", base::Value(8)},
                       {"title", base::Value("有新成员")}})}));
    const base::Value kept = Store::getLBSMessageList()["data"];
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["title"], base::Value("有新成员"));
    // Announcing a group notice sends its removal to the server; this lets that request end within
    // the test.
    settle();
}

// A process killed right after filing a reply keeps its counters and lists: the counters of one reply are
// written together, and at once.
TEST_F(NoticeFilingTest, WhatAReplyFiledSurvivesAKill) {
    // Filed in the parent, so the child starts from one stored request by user 5 and a friend
    // counter of 1.
    file(reply({entry({{"id", base::Value(1)}, {"type", base::Value(256)}, {"user_id", base::Value(5)}})}));
    const base::Value next = reply({
        entry({{"id", base::Value(2)}, {"type", base::Value(256)}, {"user_id", base::Value(5)}}), // again, unhandled
        entry({{"id", base::Value(3)}, {"type", base::Value(256)}, {"user_id", base::Value(6)}}),
        entry({{"id", base::Value(4)}, {"type", base::Value(16)}, {"source_id", base::Value(40)}}),
        entry({{"id", base::Value(5)}, {"type", base::Value(17)}, {"source_id", base::Value(41)}}),
        entry({{"id", base::Value(6)}, {"type", base::Value(300001)}, {"source_id", base::Value(42)}}),
    });
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // On this thread alone: the queues' threads are not in the child.
        KCMessageListRequest::processReply(next, std::nullopt);
        // The signal ends the child with no destructors, exit handlers or flushing, so only what
        // the filing had already written can be read back.
        std::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Makes sure the child got as far as its own kill. An ordinary exit or a crash inside the
    // filing would end with another status.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // What the files hold, as a restarted client reads them.
    base::UserDefaults::resetStandardUserDefaults();
    // The parent's memory still has the state from before the fork. Without dropping the defaults
    // and the store, the checks would read that and not what the child wrote.
    testsupport::restart<Store>();
    EXPECT_EQ(Store::getUnreadReplyMessageNumber(), 2);
    EXPECT_EQ(Store::getUnreadTipsNumber(), 1);
    // The counter and the list differ on purpose: 1 from the first reply plus 2 from the second is
    // 3, while the repeated request of user 5 is merged, leaving users 5 and 6.
    EXPECT_EQ(Store::getUnreadFriendRequestNumber(), 3);
    EXPECT_EQ(Store::getReplyMessageList().size(), 2u);
    EXPECT_EQ(Store::getTipsList().size(), 1u);
    EXPECT_EQ(Store::getFriendRequestList().size(), 2u);
    EXPECT_EQ(Store::lastMessageNID(), 6);
}

// In turn: null, no list, text in place of the list, a list of things that are not entries, and an
// entry whose type is an array. The last one has id 9, which must not become the newest id, or
// later fetches would start behind a notice that was not filed.
TEST_F(NoticeFilingTest, BadRepliesLeaveTheStoresAsTheyWere) {
    file(reply({entry({{"id", base::Value(1)}, {"type", base::Value(16)}, {"source_id", base::Value(4)}})}));
    const base::Value replies = Store::getReplyMessageList();
    const int64_t newest = Store::lastMessageNID();
    for (const base::Value& bad : {base::Value(), base::Value(base::Dictionary{}),
                                   base::Value(base::Dictionary{{"news_list", base::Value("x")}}),
                                   reply({base::Value(1), base::Value("x"), base::Value(base::Array{})}),
                                   reply({entry({{"id", base::Value(9)}, {"type", base::Value(base::Array{})}})})}) {
        file(bad);
    }
    EXPECT_EQ(Store::getReplyMessageList(), replies);
    EXPECT_EQ(Store::lastMessageNID(), newest);
    EXPECT_EQ(Store::getUnreadReplyMessageNumber(), 1);
}

} // namespace
