// The API request frame against the stand-in server: signing, common parameters, replies, errors, the
// sign-in-again notice and one callback for every fault.

#include "tests/KCCommon/ApiFixture.h"
#include "tests/support/ClientReset.h"

#include "KCCommon/KCBaseRequest.h"

#include "core/KCConfig.h"

#include <gtest/gtest.h>

namespace {

using apitest::ApiFixture;
using server::Fault;

class KCBaseRequestTest : public ApiFixture {
protected:
    // Sends one call and waits for its end.
    std::shared_ptr<apitest::Calls> call(const std::shared_ptr<KCBaseRequest>& request,
                                         std::optional<base::Dictionary> params, std::string_view method) {
        // The recorder is attached before sending so that no callback can be missed. The wait also
        // ends when a call finishes without a callback, which the sign-in tests depend on.
        auto calls = record(*request);
        request->sendQuery(params, method);
        waitFor(*calls);
        return calls;
    }
    base::Dictionary uid() const { return {{"uid", base::Value(std::to_string(kMember))}}; }
    base::Dictionary signedIn() const {
        return {{"session_key", base::Value(session.sessionKey)}, {"uid", base::Value(std::to_string(kMember))}};
    }
};

TEST_F(KCBaseRequestTest, ASignedCallReturnsItsDictionaryCompressedOrNot) {
    // The same checks run for both reply encodings, so decompression must not change what the
    // caller sees.
    for (bool compress : {true, false}) {
        SCOPED_TRACE(compress ? "gzip" : "plain");
        server.setCompressReplies(compress);
        auto request = KCBaseRequest::create();
        auto calls = call(request, signedIn(), "user/getInfo");
        ASSERT_EQ(calls->completions, 1);
        EXPECT_EQ(calls->reply["user_name"].asString(), "王小明");
        EXPECT_EQ(calls->reply["uid"].asInt64(), static_cast<int64_t>(kMember));

        auto received = server.lastRequest("user/getInfo");
        ASSERT_TRUE(received);
        EXPECT_EQ(received->signature, server::SignatureCheck::Valid);
        EXPECT_FALSE(received->signedWithAppSecret);
        EXPECT_EQ(received->header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
        EXPECT_EQ(request->requestURL(), server.apiUrl() + "/user/getInfo");
        // The finished operation has been released by the time the caller looks, so a null
        // operation means that nothing is running.
        EXPECT_EQ(request->operation(), nullptr);
    }
}

TEST_F(KCBaseRequestTest, EveryCallCarriesTheCommonParametersButTheCallersValuesWin) {
    auto params = signedIn();
    params.set("v", base::Value("2.0"));
    params.set("format", base::Value("xml"));
    // This value stays on the client: it is not among the parameters the server received, yet it
    // appears in the reply, as the text "7" although it was given as a number. It lets a caller
    // match a reply to its request.
    params.set("requestIdentifier", base::Value(7));
    auto calls = call(KCBaseRequest::create(), params, "user/getInfo");
    ASSERT_EQ(calls->completions, 1);
    EXPECT_EQ(calls->reply["requestIdentifier"].asString(), "7");

    auto received = server.lastRequest("user/getInfo");
    ASSERT_TRUE(received);
    const auto config = KCConfig::globalConfig();
    const server::FormParams& sent = received->params;
    EXPECT_EQ(sent.value("api_key"), config->apiKey());
    EXPECT_EQ(sent.value("uniq_id"), config->udid());
    EXPECT_EQ(sent.value("client_info"), config->clientInfo());
    EXPECT_EQ(sent.value("gz"), "compression");
    EXPECT_EQ(sent.value("misc"), kMisc);
    // The manual clock does not move during the call, so the sent call_id can be compared with the
    // present time.
    EXPECT_DOUBLE_EQ(std::stod(sent.value("call_id")), clock().now());
    EXPECT_EQ(sent.value("v"), "2.0");
    EXPECT_EQ(sent.value("format"), "xml");
    EXPECT_FALSE(sent.has("requestIdentifier"));
    // The signature has to cover the final values, with the caller's "2.0" and "xml" in place.
    // Signing before the merge would make the server reject the call.
    EXPECT_EQ(received->signature, server::SignatureCheck::Valid);
}

TEST_F(KCBaseRequestTest, WithoutAMemberTheApplicationSecretSigns) {
    // With the member's secret removed, signing falls back to the application secret, and the call
    // still works without any parameters of its own.
    KCMainUser::sharedInstance()->setUserSecretKey(std::nullopt);
    auto calls = call(KCBaseRequest::create(), std::nullopt, "app/getInfo");
    ASSERT_EQ(calls->completions, 1);
    auto received = server.lastRequest("app/getInfo");
    ASSERT_TRUE(received);
    EXPECT_EQ(received->signature, server::SignatureCheck::Valid);
    EXPECT_TRUE(received->signedWithAppSecret);
}

TEST_F(KCBaseRequestTest, AWrongSignatureIsRejectedWithTheServersCodeAndTheNextCallSignsAgain) {
    auto request = KCBaseRequest::create();
    // A key set on the request takes the place of the member's for one call only. It is cleared
    // when the call ends, even by an error, so the second call on the same object signs with the
    // member's secret and succeeds.
    request->setSecretKey("0123456789abcdef0123456789abcdef");
    auto calls = call(request, signedIn(), "user/getInfo");
    ASSERT_EQ(calls->errors, 1);
    EXPECT_EQ(calls->error->domain(), kKCErrorDomain);
    EXPECT_EQ(calls->error->code(), 104);
    EXPECT_EQ(calls->error->methodForRestApi(), "user/getInfo");
    EXPECT_EQ(server.lastRequest("user/getInfo")->signature, server::SignatureCheck::Invalid);
    EXPECT_FALSE(request->secretKey());

    calls = call(request, signedIn(), "user/getInfo");
    EXPECT_EQ(calls->completions, 1);
    EXPECT_EQ(server.lastRequest("user/getInfo")->signature, server::SignatureCheck::Valid);
}

// These codes end a call with neither completion nor error. A caller that waits for one of the two
// callbacks has to listen for the notice as well.
TEST_F(KCBaseRequestTest, SignInAgainCodesPostTheNoticeInsteadOfCallingBack) {
    for (int code : {102, 106, 10003, 10004, 10005}) {
        SCOPED_TRACE(code);
        server.failNext("user/getInfo", Fault::error(code));
        signInAgainCodes.clear();
        auto calls = call(KCBaseRequest::create(), signedIn(), "user/getInfo");
        EXPECT_EQ(calls->total(), 0);
        EXPECT_EQ(signInAgainCodes, std::vector<int64_t>{code});
    }
    // A session the server no longer knows.
    ASSERT_TRUE(server.signOut(session.sessionKey));
    signInAgainCodes.clear();
    auto calls = call(KCBaseRequest::create(), signedIn(), "user/getInfo");
    EXPECT_EQ(calls->total(), 0);
    EXPECT_EQ(signInAgainCodes, std::vector<int64_t>{102});
    EXPECT_TRUE(shown->headsUps().empty());
}

TEST_F(KCBaseRequestTest, ACommonErrorIsShownFirstWhileAutoShowErrorIsSet) {
    // Supplies message texts by error code, with the code as a text key. The title comes from
    // msg_cn here, not from the message the server sent with the error.
    KLServerKVSource::install([](std::string_view key) -> std::optional<std::string> {
        if (key == "20003")
            return R"({"msg_cn":"内容重复，请勿重复发布","msg":"duplicate"})";
        return std::nullopt;
    });
    std::vector<std::string> order;
    for (bool autoShow : {true, false}) {
        SCOPED_TRACE(autoShow);
        shown->clear();
        server.failNext("user/getInfo", Fault::error(20003, "重复"));
        auto request = KCBaseRequest::create();
        request->setAutoShowError(autoShow);
        // The callback is written out instead of using the recorder because it must look at the
        // heads-ups at the moment of the error. Checking afterwards could not tell which came
        // first.
        auto calls = std::make_shared<apitest::Calls>();
        request->setOnError([&, calls](const KCError& error) {
            ++calls->errors;
            calls->error = error;
            order.push_back(shown->headsUps().empty() ? "error before heads-up" : "error after heads-up");
        });
        request->sendQuery(signedIn(), "user/getInfo");
        waitFor(*calls);
        ASSERT_EQ(calls->errors, 1);
        EXPECT_TRUE(calls->error->isCommonError());
        EXPECT_EQ(calls->error->titleForError(), "内容重复，请勿重复发布");
        // The error callback runs in both passes; the setting only decides whether the heads-up is
        // shown before it.
        ASSERT_EQ(shown->headsUps().size(), autoShow ? 1u : 0u);
        if (autoShow) {
            EXPECT_EQ(shown->headsUps()[0].text, "内容重复，请勿重复发布");
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"error after heads-up", "error before heads-up"}));

    // An uncommon code is never shown; an error code 0 is still an error.
    server.failNext("user/getInfo", Fault::error(0));
    auto calls = call(KCBaseRequest::create(), signedIn(), "user/getInfo");
    ASSERT_EQ(calls->errors, 1);
    EXPECT_EQ(calls->error->code(), 0);
    EXPECT_EQ(shown->headsUps().size(), 0u);
}

// One row of the fault table: how to arm the server, and the error domain and code the caller
// should then see.
struct FaultCase {
    const char* name;
    std::function<void(server::StandInServer&)> inject;
    std::string domain;
    int64_t code;
};

TEST_F(KCBaseRequestTest, EveryInjectedFaultEndsInExactlyOneErrorCallback) {
    const std::string url(net::kURLErrorDomain);
    const std::string api(kKCErrorDomain);
    const auto lost = static_cast<int64_t>(net::URLErrorCode::NetworkConnectionLost);
    // Two families of error are expected. Failures of the connection or the HTTP status use the
    // URL domain, with the status itself as the code for 304 and 500, while a body that arrives
    // but cannot be read uses the API domain with code 1. A truncated body counts as a lost
    // connection. The close fault is armed for every request, so a further attempt would be closed
    // too.
    const std::vector<FaultCase> cases = {
        {"close", [](auto& s) { s.failAlways("user/getInfo", Fault::CloseConnection); }, url, lost},
        {"304", [](auto& s) { s.failNext("user/getInfo", Fault::NotModified); }, url, 304},
        {"500", [](auto& s) { s.failNext("user/getInfo", Fault::ServerError); }, url, 500},
        {"non-UTF-8", [](auto& s) { s.failNext("user/getInfo", Fault::NonUtf8Body); }, api, 1},
        {"unparsable", [](auto& s) { s.failNext("user/getInfo", Fault::UnparsableBody); }, api, 1},
        {"truncated", [](auto& s) { s.failNext("user/getInfo", Fault::TruncatedBody); }, url, lost},
        {"refused", [](auto& s) { s.refuseConnections(); }, url,
         static_cast<int64_t>(net::URLErrorCode::CannotConnectToHost)},
    };
    for (const auto& fault : cases) {
        SCOPED_TRACE(fault.name);
        // The failover object is restarted before each fault, so that what it holds after one case
        // cannot affect the host used in the next.
        testsupport::restart<NetvaneHostFailover>();
        fault.inject(server);
        auto calls = call(KCBaseRequest::create(), signedIn(), "user/getInfo");
        // The total covers completions as well as errors, so a second callback of either kind
        // would fail here.
        EXPECT_EQ(calls->total(), 1);
        ASSERT_EQ(calls->errors, 1);
        EXPECT_EQ(calls->error->domain(), fault.domain);
        EXPECT_EQ(calls->error->code(), fault.code);
        if (fault.domain == api) {
            EXPECT_EQ(calls->error->titleForError(), "系统服务出错，请稍候重试(-1)");
        }
        // Refused connections and the permanent close fault outlast a single call, so both are
        // undone before the next row.
        server.clearFaults();
        server.acceptConnections();
    }
    EXPECT_TRUE(signInAgainCodes.empty());
    EXPECT_TRUE(shown->headsUps().empty());
}

TEST_F(KCBaseRequestTest, AStalledCallEndsByTheTimeOutOnTheClock) {
    server.failNext("user/getInfo", Fault::Stall);
    auto request = KCBaseRequest::create();
    auto calls = record(*request);
    request->sendQuery(signedIn(), "user/getInfo");
    // The request must have reached the server and the loop must be idle before the clock moves;
    // otherwise the advance could pass before the call is waiting.
    ASSERT_TRUE(server.waitForStalled(1));
    runUntilIdle();
    // 49.9 seconds bring nothing and the next 0.1 ends the call, which places the limit at 50
    // seconds.
    advanceBy(49.9);
    EXPECT_EQ(calls->total(), 0);
    advanceBy(0.1);
    ASSERT_EQ(calls->errors, 1);
    EXPECT_TRUE(calls->error->isURLError(net::URLErrorCode::TimedOut));
    EXPECT_TRUE(KCError::isNeedProcessUrlError(*calls->error));
    // The late reply is let through after the timeout to show that it does not cause a second
    // callback.
    server.releaseStalled();
    settle();
    EXPECT_EQ(calls->total(), 1);
}

TEST_F(KCBaseRequestTest, ACancelledCallCallsNothingAndFreesTheRequest) {
    server.failNext("user/getInfo", Fault::Stall);
    auto request = KCBaseRequest::create();
    std::weak_ptr<KCBaseRequest> weak = request;
    auto calls = record(*request);
    request->sendQuery(signedIn(), "user/getInfo");
    ASSERT_TRUE(server.waitForStalled(1));
    ASSERT_NE(request->operation(), nullptr);
    // Cancelling comes before the last reference is dropped because a running call keeps its
    // request alive. Without it, the reset would not free the object.
    request->cancelRequest();
    EXPECT_EQ(request->operation(), nullptr);
    request.reset();
    server.releaseStalled();
    settle();
    // 60 seconds is past the 50-second limit, so a timer left behind by the cancelled call would
    // have fired by now.
    advanceBy(60);
    EXPECT_EQ(calls->total(), 0);
    EXPECT_TRUE(weak.expired());
}

// The only named reference ends with the inner block, while the call is still under way. The
// callback captures the record and not the request, since a request held by its own callback would
// form a cycle.
TEST_F(KCBaseRequestTest, TheCallKeepsItsRequestAliveUntilItEnds) {
    auto calls = std::make_shared<apitest::Calls>();
    {
        auto request = KCBaseRequest::create();
        request->setOnCompletion([calls](const base::Value& reply) {
            ++calls->completions;
            calls->reply = reply;
        });
        request->sendQuery(signedIn(), "user/getInfo");
    }
    waitFor(*calls);
    EXPECT_EQ(calls->completions, 1);
}

TEST_F(KCBaseRequestTest, WithoutAMiscSourceNoMiscIsSent) {
    // Removing the source leaves the parameter out altogether instead of sending it empty.
    KLTelemetry::setMiscSource(nullptr);
    call(KCBaseRequest::create(), signedIn(), "user/getInfo");
    auto received = server.lastRequest("user/getInfo");
    ASSERT_TRUE(received);
    EXPECT_FALSE(received->params.has("misc"));
}

// The session key is added although the caller passes only a method and a base address. The misc
// source is still installed here, so its absence belongs to this call and not to the setup.
TEST_F(KCBaseRequestTest, TheHostListCallGoesToTheGivenBaseWithoutMisc) {
    auto request = KCBaseRequest::create();
    auto calls = record(*request);
    request->getHostNameByMethod("mcsurl/get", server.failoverUrl());
    waitFor(*calls);
    ASSERT_EQ(calls->completions, 1);
    EXPECT_TRUE(calls->reply["mcs_url_list"].isArray());
    auto received = server.lastRequest("mcsurl/get");
    ASSERT_TRUE(received);
    EXPECT_EQ(received->endpoint, server::Endpoint::Failover);
    EXPECT_EQ(received->params.value("session_key"), session.sessionKey);
    EXPECT_FALSE(received->params.has("misc"));
    EXPECT_TRUE(received->params.has("api_key"));
    EXPECT_EQ(received->signature, server::SignatureCheck::Valid);
}

TEST_F(KCBaseRequestTest, TrackingUrlsAreFetchedUnsigned) {
    auto request = KCBaseRequest::create();
    request->sendCPCLogRequest(server.baseUrl(server::Endpoint::Api) + "/ad/track?id=9");
    // This call is given no callback to wait on, so the test waits for the server to count one
    // request. The address must arrive unchanged, query included, with no signature added.
    ASSERT_TRUE(server.waitForRequests(1));
    settle();
    auto received = server.lastRequest();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->httpMethod, "GET");
    EXPECT_EQ(received->target, "/ad/track?id=9");
    EXPECT_FALSE(received->params.has("sig"));
}

} // namespace
