// Each fault switch as a plain HTTP client sees it, how many requests a rule hits, stalls, refused
// connections and stopping under all of them.
#include "tests/server/RawConnection.h"
#include "tests/server/StandInFixture.h"

#include "platform/base/Json.h"

#include <atomic>
#include <future>
#include <thread>

namespace servertest {
namespace {

using server::Fault;

class FaultSwitchTest : public StandInFixture {
protected:
    // A user/getInfo call sent on a thread and held by a stall; returns once the server holds it.
    std::future<HttpReply> stalledGetInfo(const server::Session& session) {
        server.failNext("user/getInfo", Fault::Stall);
        auto reply = callInBackground(session, "user/getInfo");
        EXPECT_TRUE(server.waitForStalled(1));
        return reply;
    }
};

bool isUtf8(const std::string& text) {
    constexpr size_t invalid = 9;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        size_t extra = c < 0x80             ? 0
                       : (c & 0xE0) == 0xC0 ? 1
                       : (c & 0xF0) == 0xE0 ? 2
                       : (c & 0xF8) == 0xF0 ? 3
                                            : invalid;
        if (extra == invalid || i + extra >= text.size())
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

TEST_F(FaultSwitchTest, EachFaultAsTheClientSeesIt) {
    server::Session session = server.signIn(kXiaoming);
    struct Case {
        const char* name;
        Fault fault;
        std::function<void(const HttpReply&)> expect;
    };
    const Case cases[] = {
        // first, on a fresh connection, which the client does not retry
        {"close", Fault::CloseConnection, [](const HttpReply& r) { EXPECT_EQ(r.code, CURLE_GOT_NOTHING); }},
        {"304", Fault::NotModified,
         [](const HttpReply& r) {
             EXPECT_TRUE(r.ok());
             EXPECT_EQ(r.status, 304);
             EXPECT_TRUE(r.body.empty());
         }},
        {"500", Fault::ServerError,
         [](const HttpReply& r) {
             EXPECT_TRUE(r.ok());
             EXPECT_EQ(r.status, 500);
         }},
        {"non-UTF-8", Fault::NonUtf8Body,
         [](const HttpReply& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_FALSE(isUtf8(r.body));
             EXPECT_EQ(r.body.front(), '{');
         }},
        {"unparsable", Fault::UnparsableBody,
         [](const HttpReply& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_TRUE(isUtf8(r.body));
             EXPECT_FALSE(base::Json::read(r.body).has_value());
         }},
        {"truncated", Fault::TruncatedBody,
         [](const HttpReply& r) {
             EXPECT_EQ(r.code, CURLE_PARTIAL_FILE);
             EXPECT_FALSE(r.body.empty());
             EXPECT_FALSE(base::Json::read(r.body).has_value());
         }},
        {"error code", Fault::error(10004),
         [](const HttpReply& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_EQ(jsonOf(r.body)["error_code"].asInt64(), 10004);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.failNext("user/getInfo", c.fault);
        HttpReply reply = callAs(session, "user/getInfo");
        c.expect(reply);
        auto logged = server.lastRequest("user/getInfo");
        ASSERT_TRUE(logged);
        EXPECT_EQ(logged->fault, c.fault);
        // The next call is answered as usual, on whatever connection is left.
        EXPECT_EQ(json(callAs(session, "user/getInfo"))["user_name"].asString(), "王小明");
    }
}

// libcurl sends a request again when a connection it reused closes without a byte of reply; a server that
// keeps closing closes the retry too.
TEST_F(FaultSwitchTest, ClosedReusedConnectionIsRetriedByTheClient) {
    server::Session session = server.signIn(kXiaoming);
    EXPECT_EQ(callAs(session, "profile/getInfo").status, 200); // the connection stays open

    server.failNext("user/getInfo", Fault::CloseConnection);
    EXPECT_EQ(callAs(session, "user/getInfo").status, 200);
    EXPECT_EQ(server.log().forMethod("user/getInfo").size(), 2u);

    server.failNext("user/getInfo", Fault::CloseConnection, 2);
    EXPECT_EQ(callAs(session, "user/getInfo").code, CURLE_GOT_NOTHING);
    EXPECT_EQ(server.log().forMethod("user/getInfo").size(), 4u);
}

TEST_F(FaultSwitchTest, RulesHitTheirMethodForTheirCount) {
    server::Session session = server.signIn(kXiaoming);
    auto status = [&](const char* method) { return callAs(session, method).status; };

    server.failNext("user.getInfo", Fault::ServerError, 2); // either spelling
    EXPECT_EQ(status("profile/getInfo"), 200);
    EXPECT_EQ(status("user/getInfo"), 500);
    EXPECT_EQ(status("user/getInfo"), 500);
    EXPECT_EQ(status("user/getInfo"), 200);

    server.failNextRequests(Fault::ServerError, 2);
    EXPECT_EQ(status("profile/getInfo"), 500);
    EXPECT_EQ(status("user/getInfo"), 500);
    EXPECT_EQ(status("profile/getInfo"), 200);

    server.failAlways("profile/getInfo", Fault::NotModified);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(status("profile/getInfo"), 304);
    server.clearFaults();
    EXPECT_EQ(status("profile/getInfo"), 200);
    EXPECT_TRUE(server.faults().empty());
}

TEST_F(FaultSwitchTest, RulesAreTakenOnceUnderConcurrentRequests) {
    server::Session session = server.signIn(kXiaoming);
    server.failNextRequests(Fault::ServerError, 10);
    std::atomic<int> failed{0};
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            HttpClient client;
            for (int i = 0; i < 5; ++i) {
                HttpReply reply =
                    client.post(server.apiUrl() + "/user/getInfo",
                                signedBody(withCommon({{"session_key", session.sessionKey}}), session.secretKey));
                (reply.status == 500 ? failed : answered)++;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failed.load(), 10);
    EXPECT_EQ(answered.load(), 20);
    EXPECT_EQ(server.requests().size(), 30u);
}

TEST_F(FaultSwitchTest, StalledCallIsAnsweredOnceReleased) {
    const server::Session session = server.signIn(kXiaoming);
    auto reply = stalledGetInfo(session);
    // Other calls go on meanwhile.
    EXPECT_EQ(callAs(session, "profile/getInfo").status, 200);
    EXPECT_EQ(reply.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    server.releaseStalled();
    HttpReply answered = reply.get();
    EXPECT_EQ(jsonOf(answered.body)["user_name"].asString(), "王小明");
    EXPECT_EQ(server.faults().stalledCount(), 0u);
}

// A test that releases one stall and then waits for the next must not find the released one still counted.
TEST_F(FaultSwitchTest, AReleasedStallLeavesTheCountAtOnce) {
    auto reply = stalledGetInfo(server.signIn(kXiaoming));
    server.releaseStalled();
    EXPECT_EQ(server.faults().stalledCount(), 0u);
    EXPECT_EQ(reply.get().status, 200);
}

TEST_F(FaultSwitchTest, StopEndsStallsAndIdleConnections) {
    server::Session session = server.signIn(kXiaoming);
    server.failNextRequests(Fault::Stall, 2);
    std::vector<std::future<HttpReply>> stalled;
    for (int i = 0; i < 2; ++i)
        stalled.push_back(callInBackground(session, "user/getInfo"));
    ASSERT_TRUE(server.waitForStalled(2));
    // A connection answered and left open, as a keep-alive client leaves it between requests.
    RawConnection idle(server.port(server::Endpoint::Api));
    ASSERT_TRUE(idle.send("GET /idle HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n"));
    ASSERT_TRUE(idle.readUntil("</html>"));

    // Returns at all: neither the stalls nor the idle connection hold the listener's threads.
    server.stop();
    EXPECT_TRUE(idle.closedByPeer());
    for (auto& reply : stalled)
        EXPECT_EQ(reply.get().code, CURLE_GOT_NOTHING);
    EXPECT_FALSE(server.running());
    // Stopped, connections are refused; started again, it serves on new ports.
    EXPECT_EQ(http.post(server.apiUrl() + "/user/getInfo", "").code, CURLE_COULDNT_CONNECT);
    ASSERT_TRUE(server.start());
    EXPECT_EQ(callAs(session, "profile/getInfo").status, 200);
}

TEST_F(FaultSwitchTest, RefusedConnectionsUntilAcceptedAgain) {
    server::Session session = server.signIn(kXiaoming);
    EXPECT_EQ(callAs(session, "user/getInfo").status, 200); // leaves a keep-alive connection open
    int port = server.port(server::Endpoint::Api);

    server.refuseConnections();
    EXPECT_EQ(callAs(session, "user/getInfo").code, CURLE_COULDNT_CONNECT);
    // The failover host still answers.
    EXPECT_EQ(http.post(server.failoverUrl() + "/mcsurl/get", signedBody(withCommon({}), kAppSecret)).status, 200);

    ASSERT_TRUE(server.acceptConnections());
    EXPECT_EQ(server.port(server::Endpoint::Api), port);
    EXPECT_EQ(callAs(session, "user/getInfo").status, 200);
}

TEST_F(FaultSwitchTest, RefusingWhileAStallWaitsDoesNotBlock) {
    const server::Session session = server.signIn(kXiaoming);
    auto reply = stalledGetInfo(session);
    server.refuseConnections();
    // The stalled connection was closed with the port.
    EXPECT_EQ(reply.get().code, CURLE_GOT_NOTHING);
    ASSERT_TRUE(server.acceptConnections());
    server.releaseStalled();
    EXPECT_EQ(callAs(session, "user/getInfo").status, 200);
}

} // namespace
} // namespace servertest
