// The friend-relation calls against the stand-in: the stored special-focus list follows the server, the 21st
// focus is refused, and the three forms of rejection reach the server as they should.

#include "tests/KCCommon/ApiFixture.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCFriendsRequests.h"
#include "KCCommon/KCPagesFocusRequest.h"

#include <gtest/gtest.h>

namespace {

using apitest::ApiFixture;

constexpr int64_t kZhaoMin = 4294967397; // beyond 32 bits

class FocusListener final : public KCFocusFriendsRequestDelegate {
public:
    void KCFocusFriendsRequestFinished() override { ++finished; }
    // A count rather than a flag, so one listener can serve several fetches in the same test.
    int finished = 0;
};

class KCFriendsRequestsTest : public ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        KCDataPersistenceAssistant::clearAllData();
    }
    ~KCFriendsRequestsTest() override { KCDataPersistenceAssistant::clearAllData(); }

    // The focus list as the server has it now, through the client's request.
    base::Value fetchFocus(const std::shared_ptr<FocusListener>& listener) {
        auto request = std::make_shared<KCFocusFriendsListRequest>();
        request->setDelegate(listener);
        // Taken before sending, so the wait below ends on this request's answer and not on an
        // earlier one.
        const int before = listener->finished;
        request->sendFocusFriendsResuest();
        request.reset(); // the request layer keeps it until it has answered
        // ASSERT_TRUE cannot be used in a function that returns a value, so a timeout is recorded
        // here and the helper still returns the stored list.
        EXPECT_TRUE(runUntil([&] { return listener->finished > before; }));
        settle();
        return KCDataPersistenceAssistant::getFocusFriendsList();
    }

    std::shared_ptr<apitest::Calls> addFocus(int64_t uid) {
        auto request = std::make_shared<KCFriendsFocusRequest>();
        auto calls = record(*request);
        request->FoucsRequestWithUid(uid, "htf");
        waitFor(*calls);
        return calls;
    }
};

TEST_F(KCFriendsRequestsTest, TheFocusListIsStoredAsTheServerHasItAndTheTwentyFirstIsRefused) {
    const auto listener = std::make_shared<FocusListener>();
    base::Value focus = fetchFocus(listener);
    ASSERT_EQ(focus.size(), 19u);
    // Index 18 is the last of the 19 entries. Its id needs more than 32 bits, so it also shows
    // that the stored number was not cut.
    EXPECT_EQ(focus[size_t{18}]["user_id"].asInt64(), kZhaoMin);
    EXPECT_EQ(focus[size_t{18}]["user_name"].asString(), "赵敏");

    auto twentieth = addFocus(200000002);
    EXPECT_EQ(twentieth->completions, 1);
    const auto sent = server.lastRequest("friends/addFocusFriend");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->params.value("uid"), "200000002");
    EXPECT_EQ(sent->params.value("misc"), "htf");
    // 19 entries plus the new one make 20; the list is fetched again because this checks the
    // server's state, not a local guess.
    EXPECT_EQ(fetchFocus(listener).size(), 20u);

    auto refused = addFocus(200000003);
    // The refusal arrives as an error with the server's code, and the next fetch still finds 20
    // entries.
    ASSERT_EQ(refused->errors, 1);
    EXPECT_EQ(refused->error->code(), 20505);
    EXPECT_EQ(fetchFocus(listener).size(), 20u);
    EXPECT_TRUE(KCDataPersistenceAssistant::isFoucsFriendOverLimit());
}

TEST_F(KCFriendsRequestsTest, AFailedFocusCallKeepsTheStoredListAndStillFinishes) {
    // A list the server would not return, so equality below can only mean that the stored one was
    // left alone.
    const base::Value stored(base::Array{base::Value(base::Dictionary{{"user_id", base::Value(int64_t{7})}})});
    KCDataPersistenceAssistant::saveFocusFriendsList(stored);
    const auto listener = std::make_shared<FocusListener>();
    // One fault is a proper error reply and the other has no content at all; neither may overwrite
    // the store.
    for (const server::Fault fault :
         {server::Fault::error(20000, "系统繁忙"), server::Fault(server::Fault::EmptyBody)}) {
        // The fault applies to the next call only, so it is set again in each round.
        server.failNext("friends/getFocusFriends", fault);
        EXPECT_EQ(fetchFocus(listener), stored);
    }
    // The delegate hears the end of failed calls too, once per round; otherwise a waiting screen
    // would never be released.
    EXPECT_EQ(listener->finished, 2);
    EXPECT_TRUE(shown->headsUps().empty()) << "nothing is shown";
}

TEST_F(KCFriendsRequestsTest, RejectionsReachTheServerInTheirThreeForms) {
    auto one = std::make_shared<KCFriendsDenyRequest>();
    auto oneCalls = record(*one);
    one->denyRequestWithUid(kZhaoMin);
    waitFor(*oneCalls);
    EXPECT_EQ(oneCalls->completions, 1);
    auto sent = server.lastRequest("friends/deny");
    ASSERT_TRUE(sent);
    // 4294967397 is 2^32 + 101, so an id squeezed into 32 bits would arrive as 101.
    EXPECT_EQ(sent->params.value("user_id"), "4294967397");
    EXPECT_EQ(sent->params.value("session_key"), session.sessionKey);

    auto all = std::make_shared<KCFriendsDenyRequest>();
    auto allCalls = record(*all);
    all->denyAllRequest();
    waitFor(*allCalls);
    EXPECT_EQ(allCalls->completions, 1);
    sent = server.lastRequest("friends/denyAll");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->params.value("session_key"), session.sessionKey);

    // None: nothing is sent.
    const auto before = server.log().received();
    // An empty list must neither send a batch nor fail; the server's count is compared after
    // settling, so a late request would be noticed.
    KCFriendsDenyRequest().denyBatchRequestWithUids({});
    settle();
    EXPECT_EQ(server.log().received(), before);

    auto batch = std::make_shared<KCFriendsDenyRequest>();
    auto batchCalls = record(*batch);
    batch->denyBatchRequestWithUids({200000002, kZhaoMin, 200000003});
    waitFor(*batchCalls);
    // Three rejections travel in one outer call and give a single completion, not one for each id.
    EXPECT_EQ(batchCalls->completions, 1);
    sent = server.lastRequest("batch/run");
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->innerCalls.size(), 3u);
    const char* uids[] = {"200000002", "4294967397", "200000003"};
    for (size_t i = 0; i < 3; ++i) {
        // The inner calls name the method with a dot, while the single rejection above goes to
        // "friends/deny".
        EXPECT_EQ(sent->innerCalls[i].method, "friends.deny");
        EXPECT_EQ(sent->innerCalls[i].params.value("user_id"), uids[i]);
        EXPECT_EQ(sent->innerCalls[i].params.value("session_key"), session.sessionKey);
        // Each inner call carries its own session key and signature and is checked separately from
        // the outer call.
        EXPECT_TRUE(sent->innerCalls[i].signatureValid);
    }
}

TEST_F(KCFriendsRequestsTest, PagesAreFollowedInOneBatchAndNoneSendsNothing) {
    const auto before = server.log().received();
    KCPagesFocusRequest().focusPagesBatchRequest({}, "misc");
    settle();
    EXPECT_EQ(server.log().received(), before);

    auto batch = std::make_shared<KCPagesFocusRequest>();
    auto calls = record(*batch);
    batch->focusPagesBatchRequest({600100001, 600100101, 600100102}, "10457-misc");
    waitFor(*calls);
    EXPECT_EQ(calls->completions, 1);
    const auto sent = server.lastRequest("batch/run");
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->innerCalls.size(), 3u);
    // The inner calls keep the order of the ids passed in, so they are compared by position.
    const char* pages[] = {"600100001", "600100101", "600100102"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent->innerCalls[i].method, "page/becomeFan");
        EXPECT_EQ(sent->innerCalls[i].params.value("page_id"), pages[i]);
        EXPECT_EQ(sent->innerCalls[i].params.value("misc"), "10457-misc");
        EXPECT_EQ(sent->innerCalls[i].params.value("session_key"), session.sessionKey);
        EXPECT_TRUE(sent->innerCalls[i].signatureValid);
    }
}

TEST_F(KCFriendsRequestsTest, SharedFriendsAskForTheUidOfTheSend) {
    auto calls = std::make_shared<apitest::Calls>();
    // This request takes its callbacks in the constructor. Both lambdas hold `calls` by value,
    // which keeps the record alive as long as the request may answer.
    auto request = std::make_shared<KCShareFriendsListRequest>(
        1, [calls](const base::Value& reply) { ++calls->completions, calls->reply = reply; },
        [calls](const KCError& error) { ++calls->errors, calls->error = error; });
    request->sendGetShareFriendsResuestWithUid(kZhaoMin);
    waitFor(*calls);
    const auto sent = server.lastRequest("friends/getSharedFriends");
    ASSERT_TRUE(sent);
    // The user asked about is the one given to the send, not the 1 given to the constructor.
    EXPECT_EQ(sent->params.value("userId"), "4294967397");
    EXPECT_EQ(sent->params.value("pageSize"), "4999");
    EXPECT_EQ(sent->params.value("head_url_switch"), "2");
    EXPECT_EQ(calls->total(), 1);
}

} // namespace
