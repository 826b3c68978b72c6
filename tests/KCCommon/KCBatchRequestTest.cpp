// Batch calls and the share fetch against the stand-in server.

#include "tests/KCCommon/ApiFixture.h"

#include "KCCommon/KCBatchRequest.h"
#include "KCCommon/KCGetShareRequest.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>


namespace {

using apitest::ApiFixture;
using server::Fault;

// Covers two callers built on the request layer: a batch that packs several calls into one, and a
// share fetch that picks its method from the item it is given. A batch is filled through
// requestAry, sent once, and answered by an array whose entries follow the order of the calls.
// Each inner call is signed separately and the outer call is signed as well. The share fetch
// reports to a delegate instead of callbacks, so its test waits on the delegate's lists.
class KCBatchRequestTest : public ApiFixture {
protected:
    // Builds one entry for a batch. Inner methods are written with a dot, as in user.getInfo,
    // while the outer call uses a slash. The method and session key are set last, so they replace
    // any given in the parameters.
    base::Value inner(std::string_view method, base::Dictionary params = {}) {
        params.set("method", base::Value(method));
        params.set("session_key", base::Value(session.sessionKey));
        return base::Value(std::move(params));
    }
    // A batch of one call, sent and ended.
    std::shared_ptr<apitest::Calls> sendOne() {
        auto batch = std::make_shared<KCBatchRequest>();
        batch->requestAry() = {inner("user.getInfo")};
        auto calls = record(*batch);
        batch->sendBatchQuery();
        waitFor(*calls);
        return calls;
    }
};

// The third call asks for an unknown member and gets code 20000 in its own slot, while the batch
// as a whole still completes. Its version "9.9" is sent as "1.0": inner calls take the common
// value over the caller's, the reverse of a single request.
TEST_F(KCBatchRequestTest, ThreeCallsTravelAsOneBatchWithEachInnerCallSigned) {
    auto batch = std::make_shared<KCBatchRequest>();
    batch->requestAry() = {inner("user.getInfo", {{"uid", base::Value("200000002")}}),
                           inner("profile.getInfo", {{"uid", base::Value("200000003")}}),
                           inner("user.getInfo", {{"uid", base::Value("999")}, {"v", base::Value("9.9")}})};
    auto calls = record(*batch);
    batch->sendBatchQuery();
    waitFor(*calls);

    ASSERT_EQ(calls->completions, 1);
    ASSERT_TRUE(calls->reply.isArray());
    ASSERT_EQ(calls->reply.size(), 3u);
    // The index is typed because a bare 0 is also a null pointer constant and could match a lookup
    // by text key.
    EXPECT_EQ(calls->reply[size_t{0}]["user_name"].asString(), "李娜");
    EXPECT_EQ(calls->reply[size_t{1}]["user_name"].asString(), "张伟");
    EXPECT_EQ(calls->reply[size_t{2}]["error_code"].asInt64(), 20000); // inner errors are the caller's business

    ASSERT_EQ(server.log().forMethod("batch/run").size(), 1u);
    // One request in the whole log proves that the inner calls did not also travel separately.
    EXPECT_EQ(server.log().received(), 1u);
    auto received = server.lastRequest("batch/run");
    ASSERT_TRUE(received);
    EXPECT_EQ(received->signature, server::SignatureCheck::Valid);
    EXPECT_EQ(received->params.value("session_key"), session.sessionKey);
    ASSERT_EQ(received->innerCalls.size(), 3u);
    for (const auto& call : received->innerCalls) {
        EXPECT_TRUE(call.signatureValid) << call.query;
        EXPECT_EQ(call.params.value("v"), "1.0");
        EXPECT_EQ(call.params.value("format"), "json");
        EXPECT_TRUE(call.params.has("api_key"));
        EXPECT_TRUE(call.params.has("client_info"));
    }
}

TEST_F(KCBatchRequestTest, TheMethodFeedIsAJsonArrayOfSignedQueriesInOrder) {
    const std::string feed = KCBatchRequest::methodFeed({inner("friends.accept"), inner("friends.getRequests")});
    auto parsed = base::Json::read(feed);
    ASSERT_TRUE(parsed) << feed;
    ASSERT_EQ(parsed->size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::string query(*(*parsed)[i].asString());
        // Searching from the end finds the last signature marker, which is 5 characters long. If
        // the rest of the query is exactly 32 lowercase hex digits, nothing follows the signature.
        const size_t sig = query.rfind("&sig=");
        ASSERT_NE(sig, std::string::npos) << query;
        const std::string signature = query.substr(sig + 5);
        EXPECT_EQ(signature.size(), 32u) << query;
        EXPECT_EQ(signature.find_first_not_of("0123456789abcdef"), std::string::npos) << query;
    }
    EXPECT_NE((*parsed)[size_t{0}].asString()->find("method=friends.accept"), std::string::npos);
    EXPECT_NE((*parsed)[size_t{1}].asString()->find("method=friends.getRequests"), std::string::npos);
}

// A single request turns 10004 into a sign-in notice and makes no callback. A batch hands it to
// onError like any other code, so its caller has to deal with an expired session.
TEST_F(KCBatchRequestTest, BatchErrorsReachOnErrorEvenForSignInAgainCodesAndAreNotShown) {
    for (int code : {10004, 20003}) {
        SCOPED_TRACE(code);
        server.failNext("batch/run", Fault::error(code));
        auto calls = sendOne();
        ASSERT_EQ(calls->errors, 1);
        EXPECT_EQ(calls->error->code(), code);
    }
    EXPECT_TRUE(signInAgainCodes.empty());
    EXPECT_TRUE(shown->headsUps().empty());

    server.failNext("batch/run", Fault::NonUtf8Body);
    auto calls = sendOne();
    ASSERT_EQ(calls->errors, 1);
    EXPECT_EQ(calls->error->code(), KCError::kBrokenReplyCode);
}

TEST_F(KCBatchRequestTest, AnEmptyBatchSendsNothing) {
    // No recorder is attached and no end is awaited, since nothing is sent; settling gives a stray
    // request time to show up in the log.
    auto batch = std::make_shared<KCBatchRequest>();
    batch->sendBatchQuery();
    settle();
    EXPECT_EQ(server.log().received(), 0u);
}

// Keeps successes and failures in separate lists, so a test can tell how many fetches ended and in
// which way.
struct ShareListener : GetShareRequestDelegate {
    void onGetShareSuccess(const base::Value& reply) override { replies.push_back(reply); }
    void onGetShareFailed(const KCError& error) override { errors.push_back(error); }
    std::vector<base::Value> replies;
    std::vector<KCError> errors;
};

TEST_F(KCBatchRequestTest, ShareFetchChoosesStatusOrShareFromTheItem) {
    const base::Value& status = *server.world().status(3000000000101);
    const base::Value& share = *server.world().share(5000000000101);
    auto listener = std::make_shared<ShareListener>();
    auto fetch = [&](const base::Value& item) {
        auto request = std::make_shared<KCGetShareRequest>();
        request->setDelegate(listener);
        // The sum of both lists is taken before sending, so success or failure ends the wait. The
        // local request stays in scope until the loop has settled.
        const size_t before = listener->replies.size() + listener->errors.size();
        request->sendGetShareResuest(item);
        ASSERT_TRUE(runUntil([&] { return listener->replies.size() + listener->errors.size() > before; }));
        settle();
    };

    // Source type 12 leads to status/get. The next fetch gives its type as the text "3" and goes
    // to share/get, so numbers and text are both accepted.
    fetch(base::Value(base::Dictionary{
        {"source_type", base::Value(12)}, {"forward_doing_id", status["id"]}, {"forward_owner_id", status["uid"]}}));
    ASSERT_EQ(listener->replies.size(), 1u);
    EXPECT_EQ(listener->replies[0]["id"], status["id"]);
    auto received = server.lastRequest("status/get");
    ASSERT_TRUE(received);
    EXPECT_EQ(received->params.value("session_key"), session.sessionKey);

    fetch(base::Value(base::Dictionary{{"source_type", base::Value("3")},
                                       {"share_id", share["id"]},
                                       {"owner_id", share["uid"]},
                                       {"type", base::Value(1)}}));
    ASSERT_EQ(listener->replies.size(), 2u);
    received = server.lastRequest("share/get");
    ASSERT_TRUE(received);
    EXPECT_EQ(received->params.value("with_source"), "1");
    EXPECT_EQ(received->params.value("need_html"), "1");
    EXPECT_EQ(received->params.value("type"), "1");

    // Without an owner nothing but the common parameters goes out.
    fetch(base::Value(base::Dictionary{{"source_type", base::Value(12)}, {"forward_doing_id", status["id"]}}));
    // The missing owner comes back as a failure through the delegate. The request read next is
    // this latest one, not the successful status fetch made earlier.
    ASSERT_EQ(listener->errors.size(), 1u);
    received = server.lastRequest("status/get");
    ASSERT_TRUE(received);
    EXPECT_FALSE(received->params.has("id"));
    EXPECT_FALSE(received->params.has("session_key"));
}

} // namespace
