// The new-user guide's records and memory: the person and page records of its lists, the state and held
// answers kept per member, and the answers sent when the profile step succeeds.

#include "KNClasses/Accounts/KNUserGuideItem.h"
#include "KNClasses/Accounts/KNUserGuideMgr.h"

#include "KNClasses/Accounts/KNGuideSteps.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "tests/KCCommon/ApiFixture.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Json.h"

#include <gtest/gtest.h>

namespace userguidetest {

// Text that does not parse becomes a null value instead of an error, so a mistyped literal in a
// test would look like a record with no keys.
base::Value json(std::string_view text) {
    return base::Json::read(text).value_or(base::Value());
}

// A missing key has to stay an empty optional and not become a default value. In the first row the
// nested "h1" wins over the outer "h0". In the second the nested address is missing, so "h0" is
// used, and an empty "flex_url" counts as none.
TEST(KNUserGuideItemTest, RecordsReadTheirKeysAsTheListsSendThem) {
    struct Row {
        const char* reply;
        std::optional<std::string> headURL, flexurl;
        std::optional<int64_t> userId;
        std::optional<std::string> userName;
    };
    const Row rows[] = {
        {R"({"user_urls":{"head_url":"h1","flex_url":"f1"},"head_url":"h0","user_id":7,"user_name":"甲"})", "h1", "f1",
         7, "甲"},
        {R"({"user_urls":{"flex_url":""},"head_url":"h0","user_id":8})", "h0", std::nullopt, 8, std::nullopt},
        {R"({"user_name":"乙"})", std::nullopt, std::nullopt, std::nullopt, "乙"},
    };
    for (const Row& row : rows) {
        const KNUserGuideItem item = KNUserGuideItem::initWithDic(json(row.reply));
        EXPECT_EQ(item.headURL, row.headURL) << row.reply;
        EXPECT_EQ(item.flexurl, row.flexurl) << row.reply;
        EXPECT_EQ(item.userId, row.userId) << row.reply;
        EXPECT_EQ(item.userName, row.userName) << row.reply;
    }
    // A page record fills the person fields from page keys: "id" becomes `userId` and "page_name"
    // becomes `userName`. `pageId` and `pageName` stay empty, so code reading such a record must
    // take the person fields.
    const KNUserGuidePageItem page =
        KNUserGuidePageItem::initWithDic(json(R"({"id":600000123,"page_name":"凯沃读书","head_url":"p.png"})"));
    EXPECT_EQ(page.userId, 600000123);
    EXPECT_EQ(page.userName, "凯沃读书");
    EXPECT_EQ(page.headURL, "p.png");
    EXPECT_FALSE(page.pageId);
    EXPECT_FALSE(page.pageName);
}

class UserGuideMgrTest : public apitest::ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        // The file goes first and the reload second. `reload()` reads from the file, so the other
        // order would bring the previous test's state back into the shared instance.
        std::filesystem::remove(KNUserGuideMgr::filePath());
        guide().reload();
    }
    static KNUserGuideMgr& guide() { return KNUserGuideMgr::sharedInstance(); }
    // Builds lists in which just the accepted requests are filled, so a write with them touches
    // one list.
    static KNUserGuideMgr::HeldLists accepted(std::vector<int64_t> ids) {
        KNUserGuideMgr::HeldLists lists;
        lists.acceptRequests = std::move(ids);
        return lists;
    }
};

TEST_F(UserGuideMgrTest, ListWritesNeverLowerTheStateAndTheFileSurvivesARestart) {
    guide().persistWithStateOnly(3);
    // The last argument chooses between adding and removing: true merges the ids into the held
    // list, false takes them out.
    guide().persistWithState(2, accepted({11, 12}), true);
    EXPECT_EQ(guide().state(), 3) << "a list write raises, never lowers";
    // Held ids 11 and 12 merged with 12 and 13 give 11, 12, 13. The shared 12 is kept once and the
    // order of arrival stays.
    guide().persistWithState(2, accepted({12, 13}), true);
    EXPECT_EQ(guide().held().acceptRequests, (std::vector<int64_t>{11, 12, 13})) << "held ids are not doubled";
    // This write removes 11, leaving 12 and 13, which the reload below confirms from the file.
    guide().persistWithState(2, accepted({11}), false);
    // With empty lists the whole write is skipped, the state included, so 5 is not taken although
    // it is higher than 3.
    guide().persistWithState(5, {}, true);
    EXPECT_EQ(guide().state(), 3) << "nothing to hold: nothing changes";

    // The state-only write sets the value as given, so it can lower 3 to 1, unlike a write with
    // lists.
    guide().persistWithStateOnly(1);
    guide().setState(9); // in memory only
    guide().reload();
    EXPECT_EQ(guide().state(), 1);
    EXPECT_EQ(guide().held().acceptRequests, (std::vector<int64_t>{12, 13}));

    // The JSON is cut off after the key, as an incomplete file would be. The reload has to replace
    // the values in memory with empty ones and not keep the old ones.
    ASSERT_TRUE(base::AtomicFile::write(KNUserGuideMgr::filePath(), std::string_view("{\"state\":")));
    guide().reload();
    EXPECT_EQ(guide().state(), 0) << "a damaged file is a guide not yet started";
    EXPECT_TRUE(guide().held().empty());
}

// Address-book numbers keep their plus sign and leading zeros through the file; a file of an older version that
// held them as integers still reads, and the record of a person takes the number either way.
TEST_F(UserGuideMgrTest, ContactNumbersAreHeldAsTextAndOlderIntegerFilesStillRead) {
    KNUserGuideMgr::HeldLists chosen;
    // As integers, "013800000000" and "13800000000" would become the same number and the plus sign
    // would be lost. As text the three stay distinct.
    chosen.quasiFriends = {"+8613800000000", "013800000000", "13800000000"};
    guide().persistWithState(2, chosen, true);
    guide().reload();
    EXPECT_EQ(guide().held().quasiFriends, chosen.quasiFriends);

    ASSERT_TRUE(base::AtomicFile::write(
        KNUserGuideMgr::filePath(),
        std::string_view(R"({"guidedb_key_state":2,"guidedb_key_quasi":[13900000000,"+8613700000000",null],)"
                         R"("guidedb_key_recommend":[200000001],"guidedb_key_date":1700000000})")));
    guide().reload();
    // The integer is turned into its decimal text, the string is taken as it is, and the null
    // entry is dropped, so three elements give two numbers.
    EXPECT_EQ(guide().held().quasiFriends, (std::vector<std::string>{"13900000000", "+8613700000000"}));
    EXPECT_EQ(guide().held().recommendFriends, (std::vector<int64_t>{200000001}));

    // A person's phone number may arrive as text or as an integer and is held as text in both
    // cases. An empty string counts as no number, just like a missing key.
    const struct {
        const char* reply;
        std::optional<std::string> phone;
    } records[] = {{R"({"phone_number":"+8613800000000"})", "+8613800000000"},
                   {R"({"phone_number":13800000000})", "13800000000"},
                   {R"({"phone_number":""})", std::nullopt},
                   {R"({"user_id":1})", std::nullopt}};
    for (const auto& record : records) {
        EXPECT_EQ(KNUserGuideItem::initWithDic(json(record.reply)).phoneNumber, record.phone) << record.reply;
    }
}

TEST_F(UserGuideMgrTest, TheFirstWriteDatesTheFileAndOpensThirtyDaysOfHeldFocus) {
    // -1 stands for no date, and without a date there is no window in which held focus is due.
    EXPECT_EQ(guide().date(), -1);
    EXPECT_FALSE(guide().needDealFocusFriend()) << "nothing written yet";
    clock().setNow(1700000000);
    KNUserGuideMgr::HeldLists chosen;
    // 4294967397 is 2^32 + 101, so an id squeezed into 32 bits anywhere on the way to the file or
    // the server would come out as 101 and fail the checks.
    chosen.recommendFriends = {200000003, 4294967397};
    chosen.focusFriends = {200000003, 4294967397};
    guide().persistWithState(2, chosen, true);
    EXPECT_EQ(guide().date(), 1700000000);
    clock().setNow(1700000500);
    guide().persistWithStateOnly(3);
    guide().reload();
    EXPECT_EQ(guide().date(), 1700000000) << "later writes keep the first date";
    EXPECT_EQ(guide().held().focusFriends, (std::vector<int64_t>{200000003, 4294967397}));

    // The window includes its first second and excludes its end: one second before `kFocusWindow`
    // has passed the answer is still true, and at exactly that moment it is false.
    clock().setNow(1700000000 + KNUserGuideMgr::kFocusWindow - 1);
    EXPECT_TRUE(guide().needDealFocusFriend());
    clock().setNow(1700000000 + KNUserGuideMgr::kFocusWindow);
    EXPECT_FALSE(guide().needDealFocusFriend()) << "30 days after the first write";

    // An acceptance sends the held focus once, whatever the window says, and lets it go.
    guide().focusFriendWithUid(4294967397);
    // The request is sent asynchronously, so the loop has to run until the server has logged it.
    ASSERT_TRUE(runUntil([&] { return server.log().forMethod("friends/addFocusFriend").size() == 1; }));
    EXPECT_EQ(server.log().forMethod("friends/addFocusFriend")[0].params.value("uid"), "4294967397");
    // Reloading shows that the sent id was removed from the file too and would not come back after
    // a restart.
    guide().reload();
    EXPECT_EQ(guide().held().focusFriends, (std::vector<int64_t>{200000003}));
    // The first id has been sent already and the second was never held, so neither may cause a
    // request. `settle()` gives a stray one time to arrive before the count is read.
    guide().focusFriendWithUid(4294967397);
    guide().focusFriendWithUid(200000009);
    settle();
    EXPECT_EQ(server.log().forMethod("friends/addFocusFriend").size(), 1u) << "nobody else held";

    ASSERT_TRUE(base::AtomicFile::write(KNUserGuideMgr::filePath(),
                                        std::string_view(R"({"guidedb_key_state":2,"guidedb_key_date":0})")));
    guide().reload();
    EXPECT_EQ(guide().date(), -1) << "a date of 0 is none";
}

TEST_F(UserGuideMgrTest, HeldAnswersGoOneByOneOrInOneBatch) {
    // The number of held ids decides the form of sending: the single acceptance goes as a direct
    // call, while the two refusals are packed into one batch.
    guide().persistWithState(2, accepted({200000002}), true);
    KNUserGuideMgr::HeldLists denied;
    denied.denyRequests = {200000003, 200000004};
    guide().persistWithState(2, denied, true);
    guide().dealHoldRequests();
    EXPECT_TRUE(runUntil([&] {
        return server.log().forMethod("friends/accept").size() == 1 && server.log().forMethod("batch/run").size() == 1;
    }));
    EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
    settle();
    EXPECT_EQ(server.log().forMethod("friends/accept")[0].params.value("user_id"), "200000002");
    const auto batch = server.log().forMethod("batch/run")[0];
    ASSERT_EQ(batch.innerCalls.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Calls inside a batch name the method with a dot here, whereas the log lists the direct
        // call as "friends/accept".
        EXPECT_EQ(batch.innerCalls[i].method, "friends.deny");
        EXPECT_EQ(batch.innerCalls[i].params.value("user_id"), std::to_string(200000003 + i));
        EXPECT_EQ(batch.innerCalls[i].errorCode, 0);
    }
    // The refusals are recorded as inner calls of the batch and must not have gone out separately
    // as well.
    EXPECT_TRUE(server.log().forMethod("friends/deny").empty());
}

TEST_F(UserGuideMgrTest, HeldFriendsAndPagesGoOnceEachInOneBatch) {
    KNUserGuideMgr::HeldLists chosen;
    chosen.recommendFriends = {200000001, 200000003};
    chosen.quasiFriends = {"+8613800000000"};
    chosen.focusPages = {600100001};
    guide().persistWithState(2, chosen, true);
    KNActionLogManager::sharedInstance()->setActionLogDic({});
    // The second round has to find nothing left to send, since sending lets the held entries go.
    for (int twice = 0; twice < 2; ++twice) {
        guide().addHoldFriends();
        guide().focusHoldPages();
    }
    EXPECT_TRUE(runUntil([&] { return server.log().forMethod("batch/run").size() == 2; }));
    EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
    settle();
    const auto batches = server.log().forMethod("batch/run");
    ASSERT_EQ(batches.size(), 2u) << "each sent once";
    // The two batches may arrive in either order, so they are told apart by size: two recommended
    // friends and one contact make three inner calls, the single page makes one.
    const auto& friends = batches[0].innerCalls.size() == 3 ? batches[0] : batches[1];
    const auto& pages = batches[0].innerCalls.size() == 3 ? batches[1] : batches[0];
    ASSERT_EQ(friends.innerCalls.size(), 3u);
    EXPECT_EQ(friends.innerCalls[0].method, "friends/request");
    EXPECT_EQ(friends.innerCalls[0].params.value("uid"), "200000001");
    EXPECT_FALSE(friends.innerCalls[0].params.value("misc").empty());
    EXPECT_EQ(friends.innerCalls[2].method, "contact/quasiFriendRequest");
    // The plus sign has to survive the encoding of the parameters inside the batch.
    EXPECT_EQ(friends.innerCalls[2].params.value("phone_number"), "+8613800000000");
    for (const auto& call : friends.innerCalls) {
        EXPECT_EQ(call.errorCode, 0) << call.method;
    }
    // The count equals the three friend requests. Had the second round been counted too, it would
    // be 6.
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic().find("10454"), base::Value(3));
    ASSERT_EQ(pages.innerCalls.size(), 1u);
    EXPECT_EQ(pages.innerCalls[0].method, "page/becomeFan");
    EXPECT_EQ(pages.innerCalls[0].params.value("page_id"), "600100001");
    EXPECT_EQ(pages.innerCalls[0].errorCode, 0);
}

TEST_F(UserGuideMgrTest, OnlyAWhoUploadedMeAnswerWithPeopleIsKept) {
    // An answer without people is treated like no answer at all, so a caller can test the result
    // for presence without reading its count.
    guide().setWhoUploadMeResult(json(R"({"count":0,"friend_list":[]})"));
    EXPECT_FALSE(guide().whoUploadMeResult());
    guide().setWhoUploadMeResult(json(R"({"count":2,"friend_list":[{"user_id":1},{"user_id":2}]})"));
    ASSERT_TRUE(guide().whoUploadMeResult());
    EXPECT_EQ((*guide().whoUploadMeResult())["count"].asInt64(), 2);
}

TEST_F(UserGuideMgrTest, TheFirstBatchOpensTheRequestsOrTheAddressBook) {
    // The world's new member has three requests waiting.
    const auto newcomer = server.signIn(200000002);
    // Both keys are replaced because the fixture's session belongs to another user, and the batch
    // must be answered for the new member.
    KCMainUser::sharedInstance()->setSessionKey(newcomer.sessionKey);
    KCMainUser::sharedInstance()->setUserSecretKey(newcomer.secretKey);
    KNActionLogManager::sharedInstance()->setActionLogDic({});
    std::shared_ptr<ui::ViewController> step;
    // The manager hands over the list of senders, and `firstStep` turns it into a screen. The
    // callback runs once the reply is in, which is why the test waits for `step`.
    guide().sendFirstBatch(
        [&](std::vector<base::Value> senders) { step = KNGuideSteps::firstStep(std::move(senders)); });
    ASSERT_TRUE(runUntil([&] { return step != nullptr; }));
    const auto requests = std::dynamic_pointer_cast<KNFriendsRequestForGuideController>(step);
    ASSERT_TRUE(requests);
    ASSERT_EQ(requests->friendItems().size(), 3u);
    EXPECT_EQ(requests->friendItems()[0].userName, "王小明");
    // The logged value equals the number of waiting requests, 3, and not the number of times the
    // batch was sent.
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic().find("10358"), base::Value(3));
    EXPECT_FALSE(guide().whoUploadMeResult()) << "nobody uploaded the number";
    const auto batch = server.log().forMethod("batch/run").back();
    ASSERT_EQ(batch.innerCalls.size(), 2u);
    EXPECT_EQ(batch.innerCalls[0].method, "friends.getRequests");
    EXPECT_EQ(batch.innerCalls[0].params.value("page_size"), "50");
    EXPECT_EQ(batch.innerCalls[0].params.value("del_news"), "1");
    EXPECT_EQ(batch.innerCalls[0].params.value("head_url_switch"), "31");
    EXPECT_EQ(batch.innerCalls[1].method, "contact.whoUploadMe");
    EXPECT_EQ(batch.innerCalls[1].params.value("exclude_friend_request"), "0");

    // A reply that cannot be read, or one without requests, leads to the address book.
    for (const char* reply : {R"({"error":"x"})", R"([{"count":0,"friend_apply_list":[]},{"count":0}])",
                              R"([{"count":2,"friend_apply_list":"none"}])"}) {
        // Clears the previous reply's screen, which would otherwise satisfy the check if the
        // callback did not run.
        step.reset();
        // The finish method is called directly, so no request is needed. The replies are an error
        // object in place of the array, an empty list, and a count of 2 with text where the list
        // should be, which shows that the count alone is not enough.
        guide().firstBatchFinished(
            json(reply), [&](std::vector<base::Value> senders) { step = KNGuideSteps::firstStep(std::move(senders)); });
        EXPECT_TRUE(std::dynamic_pointer_cast<KNMatchForGuideController>(step)) << reply;
    }
}

} // namespace userguidetest
