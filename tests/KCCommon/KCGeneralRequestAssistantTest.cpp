// The ad-hoc signed requests against the stand-in server: their own secret, their common parameters, and
// sign-in and sign-out that hear every code.

#include "tests/KCCommon/ApiFixture.h"

#include "KCCommon/KCGeneralRequestAssistant.h"

#include "core/KCConfig.h"

#include <gtest/gtest.h>

namespace {

using apitest::ApiFixture;
using server::Fault;

// Sends ad-hoc requests through KCGeneralRequestAssistant and checks how they are signed, which
// common parameters they gain and where failures are reported. Most tests go through `call`, which
// attaches a record, sends, drops its own reference and waits for the outcome. The server's log
// then shows what arrived, while `signInAgainCodes` and `shown` reveal whether an error went to
// the notice or to the screen instead of the caller.
class KCGeneralRequestAssistantTest : public ApiFixture {
protected:
    std::shared_ptr<apitest::Calls> call(base::Dictionary params, std::string_view method) {
        auto assistant = KCGeneralRequestAssistant::requestAssistant();
        auto calls = record(*assistant);
        assistant->sendQuery(params, method);
        assistant.reset(); // the call keeps it
        waitFor(*calls);
        return calls;
    }
};

TEST_F(KCGeneralRequestAssistantTest, TheKeyParameterSignsTheCallAndIsNotSent) {
    const auto config = KCConfig::globalConfig();
    auto calls = call({{"key", base::Value(config->appSecretKey())},
                       {"api_key", base::Value(config->apiKey())},
                       {"requestIdentifier", base::Value(7)}},
                      "app/getInfo");
    ASSERT_EQ(calls->completions, 1);
    EXPECT_EQ(calls->reply["auth_desc"].asString(), "获取您的个人信息\n分享内容至凯沃网\n成为该应用的关注者");
    // The identifier is sent to the server as an ordinary parameter but does not come back in the
    // reply.
    EXPECT_FALSE(calls->reply.contains("requestIdentifier"));
    auto received = server.lastRequest("app/getInfo");
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->signedWithAppSecret);
    EXPECT_EQ(received->signature, server::SignatureCheck::Valid);
    // The secret under "key" is taken out before sending; leaving it in would put it on the wire.
    EXPECT_FALSE(received->params.has("key"));
    EXPECT_EQ(received->params.value("requestIdentifier"), "7");
}

TEST_F(KCGeneralRequestAssistantTest, AppGetInfoCarriesOnlyVersionCompressionAndMisc) {
    const auto config = KCConfig::globalConfig();
    call({{"api_key", base::Value(config->apiKey())}, {"key", base::Value(config->appSecretKey())}}, "app/getInfo");
    auto received = server.lastRequest("app/getInfo");
    ASSERT_TRUE(received);
    // These four belong to the common set that other methods get, so their absence is particular
    // to this method.
    for (const char* absent : {"uniq_id", "format", "client_info", "call_id"})
        EXPECT_FALSE(received->params.has(absent)) << absent;
    EXPECT_EQ(received->params.value("v"), "1.0");
    EXPECT_EQ(received->params.value("gz"), "compression");
    EXPECT_EQ(received->params.value("misc"), kMisc);

    // The caller passes only the session key here, so the other parameters found below, `api_key`
    // among them, were added on the way.
    call({{"session_key", base::Value(session.sessionKey)}}, "user/getInfo");
    received = server.lastRequest("user/getInfo");
    ASSERT_TRUE(received);
    for (const char* present : {"api_key", "uniq_id", "format", "client_info", "call_id", "v", "gz", "misc"})
        EXPECT_TRUE(received->params.has(present)) << present;
    EXPECT_EQ(received->signature, server::SignatureCheck::Valid);
}

TEST_F(KCGeneralRequestAssistantTest, SignInAndSignOutHearSignInAgainCodesOtherCallsPostTheNotice) {
    const base::Dictionary params{{"session_key", base::Value(session.sessionKey)}};
    // For these two methods the code has to reach the caller, and no sign-in notice may be posted.
    for (const char* method : {"client/login", "client/logout"}) {
        SCOPED_TRACE(method);
        server.failNext(method, Fault::error(10004));
        auto calls = call(params, method);
        ASSERT_EQ(calls->errors, 1);
        EXPECT_EQ(calls->error->code(), 10004);
    }
    EXPECT_TRUE(signInAgainCodes.empty());

    server.failNext("user/getInfo", Fault::error(10004));
    auto calls = call(params, "user/getInfo");
    // The caller hears neither completion nor error; the code goes out through the notice alone.
    EXPECT_EQ(calls->total(), 0);
    EXPECT_EQ(signInAgainCodes, std::vector<int64_t>{10004});
}

TEST_F(KCGeneralRequestAssistantTest, ErrorsAreNeverShownAndBrokenRepliesReachOnError) {
    server.failNext("user/getInfo", Fault::error(20003));
    auto calls = call({{"session_key", base::Value(session.sessionKey)}}, "user/getInfo");
    ASSERT_EQ(calls->errors, 1);
    // Code 20003 is in the common set, yet the assistant leaves showing it to the caller, as the
    // empty heads-up list at the end confirms.
    EXPECT_TRUE(calls->error->isCommonError());

    for (auto fault : {Fault::NonUtf8Body, Fault::UnparsableBody}) {
        server.failNext("user/getInfo", fault);
        // A new record replaces the old one on each call, so the error count starts from zero
        // every time.
        calls = call({{"session_key", base::Value(session.sessionKey)}}, "user/getInfo");
        ASSERT_EQ(calls->errors, 1);
        EXPECT_EQ(calls->error->code(), KCError::kBrokenReplyCode);
    }
    server.failNext("user/getInfo", Fault::ServerError);
    calls = call({{"session_key", base::Value(session.sessionKey)}}, "user/getInfo");
    ASSERT_EQ(calls->errors, 1);
    // An HTTP failure is reported in the URL domain, which tells it apart from an error code sent
    // by the server.
    EXPECT_EQ(calls->error->domain(), net::kURLErrorDomain);
    EXPECT_TRUE(shown->headsUps().empty());
}

TEST_F(KCGeneralRequestAssistantTest, SignOutEndsTheSessionOnTheServer) {
    auto calls = call({{"session_key", base::Value(session.sessionKey)},
                       {"session_id", base::Value("")},
                       {"push_type", base::Value("1")}},
                      "client/logout");
    ASSERT_EQ(calls->completions, 1);
    // Completion alone would not prove the sign-out, so the server's own session table is checked
    // as well.
    EXPECT_FALSE(server.sessions().find(session.sessionKey));
}

TEST_F(KCGeneralRequestAssistantTest, ACancelledCallCallsNothing) {
    server.failNext("user/getInfo", Fault::Stall);
    auto assistant = KCGeneralRequestAssistant::requestAssistant();
    auto calls = record(*assistant);
    assistant->sendQuery(base::Dictionary{{"session_key", base::Value(session.sessionKey)}}, "user/getInfo");
    // Cancelling only after the server holds the request makes sure that a call in flight is
    // cancelled, not one still unsent.
    ASSERT_TRUE(server.waitForStalled(1));
    assistant->cancelRequest();
    // The held reply is let go after the cancel, so that a late answer has its chance to reach the
    // callbacks wrongly.
    server.releaseStalled();
    settle();
    // Moving the time on also gives any pending timeout the chance to fire.
    advanceBy(60);
    EXPECT_EQ(calls->total(), 0);
}

} // namespace
