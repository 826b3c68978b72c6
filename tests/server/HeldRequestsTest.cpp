// A stand-in that listens before it has built its world: what a client sends meanwhile waits and is answered
// from the world once the stand-in serves, over HTTP and the chat stream alike (TLS: TlsHostsTest).
#include "tests/server/ChatWire.h"
#include "tests/server/StandInFixture.h"

#include "server/ApiSignature.h"

#include <future>
#include <string>

namespace servertest {
namespace {

TEST(HeldRequests, ASignInSentBeforeTheWorldIsBuiltIsAnsweredFromIt) {
    server::StandInServer standIn;
    ASSERT_TRUE(standIn.listen());
    // The client is pointed at the ports before anything is served.
    const std::string apiUrl = standIn.apiUrl();
    ASSERT_NE(apiUrl, "http://127.0.0.1:0/api");
    auto reply = std::async(std::launch::async, [apiUrl] {
        const server::FormParams login{{"user", "13800000001"},
                                       {"password", server::ApiSignature::md5Hex("xiaoming123")},
                                       {"isverify", "0"}};
        return HttpClient().post(apiUrl + "/client/login", signedBody(withCommon(login), kAppSecret));
    });
    ASSERT_TRUE(standIn.waitForHeldRequests(server::Endpoint::Api, 1));

    ASSERT_TRUE(standIn.serve());
    const base::Value answer = jsonOf(reply.get().body);
    EXPECT_FALSE(answer.contains("error_code"));
    EXPECT_EQ(answer["uid"].asInt64(), static_cast<int64_t>(kXiaoming));
    EXPECT_EQ(answer["user_name"].asString(), "王小明");
}

TEST(HeldRequests, AChatConnectionOpenedBeforeServeLogsInOnceServed) {
    server::StandInServer standIn;
    ASSERT_TRUE(standIn.listen());
    ChatWire wire(standIn.port(server::Endpoint::Chat));
    const server::Session session = standIn.signIn(kXiaoming);

    ASSERT_TRUE(standIn.serve());
    EXPECT_TRUE(wire.logIn(session));
}

TEST(HeldRequests, AStandInThatNeverServedStopsAndFreesItsPorts) {
    int apiPort = 0;
    int chatPort = 0;
    {
        server::StandInServer standIn;
        ASSERT_TRUE(standIn.listen());
        apiPort = standIn.port(server::Endpoint::Api);
        chatPort = standIn.port(server::Endpoint::Chat);
    }
    server::StandInOptions same;
    same.apiPort = apiPort;
    same.chatPort = chatPort;
    server::StandInServer again(std::move(same));
    EXPECT_TRUE(again.start());
}

} // namespace
} // namespace servertest
