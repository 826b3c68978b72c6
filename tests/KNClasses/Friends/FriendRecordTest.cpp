// The friend record read from list entries of every shape the server sends (numbers as text, texts as numbers,
// heads in "user_urls" or beside them), the friend requests as they reach the stand-in, and the member's file of
// friends' head addresses.

#include "KNClasses/Floors/FriendsShared/KCFriendHeadURLManager.h"
#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Friends/KCFriendsRequests.h"
#include "KNClasses/Friends/Module/FriendsModule.h"

#include "tests/KCCommon/ApiFixture.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "tests/support/TempDir.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Json.h"

#include <gtest/gtest.h>

namespace {

// Parses one literal entry. A parse failure is recorded with the text and the test goes on with an
// empty value, so the caller's own expectations still run and show what the record made of it.
base::Value entryOf(std::string_view json) {
    auto result = base::Json::read(json);
    EXPECT_TRUE(result) << json;
    return std::move(result).value_or(base::Value());
}

// One entry with the five fields expected from it. The entry text doubles as the failure message,
// which is how a failing row is told from the others.
struct RecordCase {
    const char* entry;
    const char* headURL;
    const char* flexUrl;
    bool onLine;
    bool alreadyAdd;
    int64_t uid;
};

TEST(FriendRecordTest, HeadsOnLineAndFlagsFollowTheEntry) {
    // On-line is expected as soon as one of the keys says so: is_online 0 beside wap_online 1
    // gives true, and so does "1" as text under online alone. In the last row the array id becomes
    // 0, the number 5 becomes the text "5", true counts as set and an empty object counts as off
    // line.
    const RecordCase cases[] = {
        // No user_urls: the entry's own head, no second head (its own flex_url is never read).
        {R"({"user_id":7,"head_url":"h","flex_url":"own"})", "h", "", false, false, 7},
        // user_urls without a head: the entry's head, user_urls' flex.
        {R"({"user_id":"8","head_url":"h","user_urls":{"flex_url":"f"}})", "h", "f", false, false, 8},
        {R"({"head_url":"h","user_urls":{"head_url":"u","flex_url":""}})", "u", "", false, false, 0},
        {R"({"is_online":0,"wap_online":1})", "", "", true, false, 0},
        {R"({"online":"1","already_add":"1"})", "", "", true, true, 0},
        {R"({"is_online":"0","online":0})", "", "", false, false, 0},
        // Wrong types are coerced, never trusted.
        {R"({"user_id":[1],"head_url":5,"already_add":true,"is_online":{}})", "5", "", false, true, 0},
    };
    // EXPECT instead of ASSERT lets the remaining fields and rows be checked after a mismatch.
    for (const auto& c : cases) {
        const KCFriendItem item = KCFriendItem::itemWithDicInfo(entryOf(c.entry));
        EXPECT_EQ(item.headURL, c.headURL) << c.entry;
        EXPECT_EQ(item.flexUrl, c.flexUrl) << c.entry;
        EXPECT_EQ(item.onLine, c.onLine) << c.entry;
        EXPECT_EQ(item.alreadyAdd, c.alreadyAdd) << c.entry;
        EXPECT_EQ(item.uid, c.uid) << c.entry;
    }
}

// Covers the plain fields the table above leaves out, then the second builder, which reads
// recommendations under other key names.
TEST(FriendRecordTest, EveryKeyOfAFullEntry) {
    const KCFriendItem item = KCFriendItem::itemWithDicInfo(
        entryOf(R"({"user_id":4294967397,"user_name":"赵敏","network":"北京大学","group":"同学","gender":"0",
                    "status":"在图书馆","vip_icon_url":"v","shared_friends_count":"12","is_friend":1})"));
    // The id is 2^32 + 101, so a field or conversion of 32 bits would give 101 here.
    EXPECT_EQ(item.uid, 4294967397);
    EXPECT_EQ(item.userName, "赵敏");
    EXPECT_EQ(item.networkName, "北京大学");
    EXPECT_EQ(item.group, "同学");
    // Gender stays text, while the count below, also sent as text, has to come out as the number
    // 12.
    EXPECT_EQ(item.gender, "0");
    EXPECT_EQ(item.status, "在图书馆");
    EXPECT_EQ(item.vipIconUrl, "v");
    EXPECT_EQ(item.shareFriendsCount, 12);
    EXPECT_TRUE(item.isFriend);
    // No key of the entry sets this; a new record starts unselected.
    EXPECT_FALSE(item.selected);

    // A recommendation: one picture for both heads, the explanation where the network goes.
    const KCFriendItem introduced = KCFriendItem::itemWithIntroduceFriends(entryOf(
        R"({"user_id":9,"user_name":"李娜","tiny_url":"t","explain":"3个共同好友","already_add":"1","is_online":1})"));
    EXPECT_EQ(introduced.headURL, "t");
    EXPECT_EQ(introduced.flexUrl, "t");
    EXPECT_EQ(introduced.networkName, "3个共同好友");
    EXPECT_TRUE(introduced.alreadyAdd);
    // The entry says is_online 1, yet the record stays off line: the recommendation builder does
    // not take that key over, unlike itemWithDicInfo.
    EXPECT_FALSE(introduced.onLine);
    EXPECT_EQ(introduced.shareFriendsCount, 0);
}

class FriendRequestsTest : public apitest::ApiFixture {
protected:
    // Call it after waitFor, once the batch has arrived. The reference points into the member
    // below, so it holds until the next lastBatch call replaces that value.
    const server::ReceivedRequest& lastBatch() {
        last = server.lastRequest("batch/run");
        EXPECT_TRUE(last.has_value());
        return *last;
    }
    // Kept in the fixture and not in the function, because lastBatch returns a reference to it.
    std::optional<server::ReceivedRequest> last;
};

TEST_F(FriendRequestsTest, AcceptBatchSendsOneCallPerIdInOrder) {
    auto request = std::make_shared<KCFriendsAcceptRequest>();
    // The recorder is attached before the request goes out, since waitFor watches what it has
    // collected.
    const auto calls = record(*request);
    // The middle id lies above 32 bits; cut down it would arrive as "101" and the comparison below
    // would fail.
    request->acceptBatchRequestWithUids({200000002, 4294967397, 200000003});
    waitFor(*calls);
    const auto& batch = lastBatch();
    // ASSERT, because the loop below indexes three entries and must not run on a shorter list.
    ASSERT_EQ(batch.innerCalls.size(), 3u);
    const char* ids[] = {"200000002", "4294967397", "200000003"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(batch.innerCalls[i].method, "friends.accept");
        EXPECT_EQ(batch.innerCalls[i].params.value("user_id"), ids[i]);
        // Every inner call carries its own session key, misc text and signature, so these are
        // checked per call and not once for the batch.
        EXPECT_EQ(batch.innerCalls[i].params.value("session_key"), session.sessionKey);
        EXPECT_EQ(batch.innerCalls[i].params.value("misc"), std::string("10340") + kMisc);
        EXPECT_TRUE(batch.innerCalls[i].signatureValid);
    }

    // No ids: nothing is sent.
    const size_t before = server.requests().size();
    std::make_shared<KCFriendsAcceptRequest>()->acceptBatchRequestWithUids({});
    // There is no answer to wait for here; settling gives a wrongly sent request the chance to
    // show up before the count is compared.
    settle();
    EXPECT_EQ(server.requests().size(), before);
}

// After a sync: the uploaded list with the member's session, then the contacts' friends on the batch's session.
TEST_F(FriendRequestsTest, TheSyncCheckAsksTheListThenTheFriendsOnTheBatchsSession) {
    auto request = std::make_shared<KCContactAssistRequest>();
    const auto calls = record(*request);
    request->contactAssitRequest();
    waitFor(*calls);
    const auto& batch = lastBatch();
    // The order matters as well as the number: index 0 is the list and index 1 the friends call.
    ASSERT_EQ(batch.innerCalls.size(), 2u);
    const auto& list = batch.innerCalls[0];
    EXPECT_EQ(list.method, "contact/getList");
    EXPECT_EQ(list.params.value("session_key"), session.sessionKey);
    EXPECT_EQ(list.params.value("page"), "1");
    EXPECT_EQ(list.params.value("page_size"), "0");
    const auto& friends = batch.innerCalls[1];
    EXPECT_EQ(friends.method, "contact/getFriends");
    // The key has to be absent, not empty. The loop below then checks that the call is still
    // validly signed and answered without an error.
    EXPECT_FALSE(friends.params.has("session_key"));
    EXPECT_EQ(friends.params.value("page"), "1");
    EXPECT_EQ(friends.params.value("page_size"), "1");
    for (const auto& call : batch.innerCalls) {
        EXPECT_TRUE(call.signatureValid) << call.method;
        EXPECT_EQ(call.errorCode, 0) << call.method << " is answered";
    }
}

// Two ids and one phone number make three inner calls: indexes 0 and 1 are the friend requests,
// index 2 the invitation.
TEST_F(FriendRequestsTest, AddBatchSendsRequestsThenInvitationsWithTheirSource) {
    struct Case {
        const char* source;
        // Null means that addfriendfrom must not be sent at all, which is different from sending
        // it empty.
        const char* from;
    };
    // An empty source leaves the parameter out; source "2" is expected as the ending of the longer
    // name.
    for (const Case c : {Case{"", nullptr}, Case{"2", "3G_iphone_GuideFirstPage_addFriend_2"}}) {
        auto request = std::make_shared<KCFriendsAddRequest>();
        const auto calls = record(*request);
        request->addFriendsBatchRequest({200000005, 4294967397}, {"13800000009"}, c.source);
        waitFor(*calls);
        const auto& batch = lastBatch();
        ASSERT_EQ(batch.innerCalls.size(), 3u);
        EXPECT_EQ(batch.innerCalls[0].method, "friends/request");
        EXPECT_EQ(batch.innerCalls[0].params.value("uid"), "200000005");
        EXPECT_EQ(batch.innerCalls[1].params.value("uid"), "4294967397");
        EXPECT_EQ(batch.innerCalls[2].method, "contact/quasiFriendRequest");
        EXPECT_EQ(batch.innerCalls[2].params.value("phone_number"), "13800000009");
        // The invitation goes without the source in both cases, even when the two requests before
        // it carry one.
        EXPECT_FALSE(batch.innerCalls[2].params.has("addfriendfrom"));
        EXPECT_FALSE(batch.innerCalls[2].params.has("misc"));
        for (size_t i = 0; i < 2; ++i) {
            // Presence is compared first, so the case without a source checks absence and skips
            // the value.
            EXPECT_EQ(batch.innerCalls[i].params.has("addfriendfrom"), c.from != nullptr);
            if (c.from) {
                EXPECT_EQ(batch.innerCalls[i].params.value("addfriendfrom"), c.from);
            }
        }
    }
}

TEST_F(FriendRequestsTest, SingleRequestSendsContentOnlyWhenGiven) {
    // The first round has no text and the second has one; only the presence of the parameter is
    // compared, not its value.
    for (const std::optional<std::string>& content :
         {std::optional<std::string>(), std::optional<std::string>("你好")}) {
        auto request = std::make_shared<KCFriendsAddRequest>();
        const auto calls = record(*request);
        request->sendFriendsRequest(200000005, content);
        waitFor(*calls);
        // Looked up under its own method name, because a single request is not wrapped in
        // batch/run.
        const auto sent = server.lastRequest("friends/request");
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->params.value("uid"), "200000005");
        EXPECT_EQ(sent->params.has("content"), content.has_value());
        // The person asked goes under uid here, while friends.accept names the person user_id;
        // mixing up the two keys would show here.
        EXPECT_FALSE(sent->params.has("user_id"));
    }
}

} // namespace

namespace {

// Fills in the shared user directly, with no login request. The id decides whose session services
// are handed out afterwards; both keys are fixed texts.
void signIn(int64_t uid) {
    const auto user = KCMainUser::sharedInstance();
    user->setUserId(uid);
    user->setSessionKey("session");
    user->setUserSecretKey("secret");
}

TEST(FriendHeadURLTest, AMemberFileMapsFullIdsToHeadsAndReplacesAFileWhereItsFolderBelongs) {
    testsupport::TempDir dir;
    // A copy of the current locations, put back at the end so that later tests do not look into
    // the deleted temporary folder.
    const auto saved = base::FileLocations::sharedInstance();
    base::FileLocations::setShared(base::FileLocations(dir.path()));
    std::filesystem::create_directories(dir.path() / "Documents");
    // Something that is no folder stands where the folder belongs.
    ASSERT_TRUE(base::AtomicFile::write(dir.path() / "Documents" / "friendHeadURL", std::string_view("x")));
    FriendsModule::install();
    // Nobody signed in: nobody's heads.
    EXPECT_EQ(KCUserSession::serviceForTesting<KCFriendHeadURLManager>(), nullptr);
    signIn(4294967397);
    // Held to the end of the test, so that later lookups can be compared with this very object.
    auto cache = KCUserSession::serviceForTesting<KCFriendHeadURLManager>();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache, KCUserSession::serviceForTesting<KCFriendHeadURLManager>()) << "one per member";
    // The file is named after the full id; an id cut to 32 bits would name it "101" and could mix
    // up two members.
    EXPECT_EQ(cache->friendHeadURLFilePath(), dir.path() / "Documents" / "friendHeadURL" / "4294967397");
    EXPECT_FALSE(cache->getFriendHeadURLWithFriendId("42"));
    // The number 42 and the text "42" must meet under one key. 8589934593 is 2^33 + 1 and would
    // shrink to 1 in 32 bits. The entry for 7 has no head and so must leave nothing to find.
    const base::Array friends{
        base::Value(base::Dictionary{{"user_id", base::Value(int64_t{42})}, {"head_url", base::Value("http://a/1")}}),
        base::Value(
            base::Dictionary{{"user_id", base::Value(int64_t{8589934593})}, {"head_url", base::Value("http://a/2")}}),
        base::Value(base::Dictionary{{"user_id", base::Value("42")}, {"head_url", base::Value("http://a/3")}}),
        base::Value(base::Dictionary{{"user_id", base::Value(int64_t{7})}}),
    };
    // Succeeds only if the plain file written above gives way to a folder, as the member's file
    // lies inside it.
    ASSERT_TRUE(cache->writeToDictionaryWithArray(friends));
    EXPECT_EQ(cache->getFriendHeadURLWithFriendId("42"), "http://a/3") << "the later entry wins";
    EXPECT_EQ(cache->getFriendHeadURLWithFriendId("8589934593"), "http://a/2") << "ids are not cut to 32 bits";
    EXPECT_FALSE(cache->getFriendHeadURLWithFriendId("7"));
    // The member's next session reads the file back.
    KCUserSession::end();
    // No new signIn is needed: ending the session leaves the user's id in place, so the lookup
    // opens a new session for the same member.
    const auto again = KCUserSession::serviceForTesting<KCFriendHeadURLManager>();
    ASSERT_NE(again, nullptr);
    // A different object that still knows the head shows that it came from disk and not from
    // memory.
    EXPECT_NE(again, cache);
    EXPECT_EQ(again->getFriendHeadURLWithFriendId("42"), "http://a/3");
    // Another member signed in: the heads are that member's, empty.
    signIn(200000002);
    const auto other = KCUserSession::serviceForTesting<KCFriendHeadURLManager>();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->friendHeadURLFilePath(), dir.path() / "Documents" / "friendHeadURL" / "200000002");
    EXPECT_FALSE(other->getFriendHeadURLWithFriendId("42"));
    // Ended before the locations are restored, so no manager tied to the temporary folder stays
    // behind for the next test.
    KCUserSession::end();
    base::FileLocations::setShared(saved);
}

} // namespace
