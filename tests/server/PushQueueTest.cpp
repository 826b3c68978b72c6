// The stand-in's pushes: a one-to-one message to a member whose chat connection went to the background is posted
// as the chat push that opens the conversation, none while the member is in the foreground; it waits for the
// phone the member registered, which takes it from the push channel by its device token, and keeps waiting while
// that phone is away, across a restart of the stand-in.
#include "tests/server/ChatWire.h"
#include "tests/server/StandInFixture.h"

#include "tests/support/TempDir.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>

namespace servertest {
namespace {

constexpr uint64_t kPushingLiNa = 200000002;
const std::string kPhone(64, 'a');
const std::string kOtherPhone(64, 'b');

// The pushes a poll of the channel answered: "id:type" each.
std::vector<std::string> pushesOf(const HttpReply& reply) {
    std::vector<std::string> pushes;
    for (const base::Value& push : jsonOf(reply.body)["pushes"].asArray()) {
        pushes.push_back(std::to_string(push["id"].asInt64().value_or(0)) + ":" +
                         std::string(push["payload"]["type"].asString().value_or("")));
    }
    return pushes;
}

class PushQueueTest : public StandInFixture {
protected:
    // `wait`: seconds the poll may wait for a push; the channel's own limit when not given.
    std::string poll(const std::string& token, uint64_t after, std::optional<int> wait = std::nullopt) const {
        return server.baseUrl(server::Endpoint::Push) + "/push/" + token + "?after=" + std::to_string(after) +
               (wait ? "&wait=" + std::to_string(*wait) : std::string());
    }
};

TEST_F(PushQueueTest, AMessageToAMemberInTheBackgroundIsPushedToThePhoneHeRegistered) {
    auto& host = server.chatHost();
    const server::Session session = server.signIn(kXiaoming);
    ASSERT_EQ(json(callAs(session, "push/addToken", {{"token", kPhone}}))["result"].asInt64(), 1);
    ChatWire xiaoming(server.port(server::Endpoint::Chat));
    ChatWire lina(server.port(server::Endpoint::Chat));
    ASSERT_TRUE(xiaoming.logIn(session));
    ASSERT_TRUE(lina.logIn(server.signIn(kPushingLiNa)));
    const std::string me = std::to_string(kXiaoming) + "@talk.kelvor.com";

    struct Step {
        std::string presence; // sent by 王小明 first, if any
        bool pushed;
    };
    const Step steps[] = {{"", false}, {"background", true}, {"foreground", false}, {"background", true}};
    size_t expected = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(i);
        if (!step.presence.empty()) {
            ASSERT_TRUE(xiaoming.send("<presence type='" + step.presence + "' to='talk.kelvor.com' />"));
            const bool background = step.presence == "background";
            ASSERT_TRUE(host.waitFor([&](const server::ChatHost& h) { return h.inBackground(kXiaoming) == background; }));
        }
        ASSERT_TRUE(lina.message("在吗", std::to_string(i + 1), me));
        ASSERT_TRUE(xiaoming.readUntil("</message>")) << "the connection gets the message either way";
        expected += step.pushed ? 1 : 0;
        ASSERT_TRUE(host.waitFor([&](const server::ChatHost&) { return host.pushQueue().posted().size() == expected; },
                                 std::chrono::seconds(2)))
            << host.pushQueue().posted().size() << " posted, background " << host.inBackground(kXiaoming);
    }
    const auto posted = host.pushQueue().posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].first, kXiaoming);
    EXPECT_EQ(posted[0].second["type"].asString(), "006");
    EXPECT_EQ(posted[0].second["fromId"].asString(), std::to_string(kPushingLiNa));
    EXPECT_EQ(posted[0].second["chatType"].asString(), "1");
    EXPECT_EQ(posted[0].second["aps"]["alert"].asString(), "李娜发来一条消息");

    // The phone takes both in order; asking again after the last acknowledges them, and the poll then waits for
    // the next push, which it answers at once.
    EXPECT_EQ(host.pushQueue().waiting(), 2u);
    const auto both = pushesOf(http.get(poll(kPhone, 0)));
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1].substr(both[1].find(':')), ":006");
    const uint64_t last = std::stoull(both[1]);
    auto waiting = std::async(std::launch::async, [&] { return HttpClient().get(poll(kPhone, last)); });
    host.pushQueue().post(kXiaoming, base::Value(base::Dictionary{{"type", base::Value("009")}}));
    EXPECT_EQ(pushesOf(waiting.get()), std::vector<std::string>{std::to_string(last + 1) + ":009"});
    EXPECT_EQ(host.pushQueue().waiting(), 1u) << "the poll acknowledged both, and the new one waits for the next";

    // Nobody else's phone gets them, nor a token that is no token.
    EXPECT_TRUE(pushesOf(http.get(poll(kOtherPhone, 0, 0))).empty());
    EXPECT_EQ(http.get(server.baseUrl(server::Endpoint::Push) + "/push/phone?after=0").status, 404);
}

// A push for a phone that is away waits for it, in the stand-in's kept state too; a phone whose member signed
// out ("push/addTokenNoReg") or that another member took gets none of the earlier member's.
TEST(PushChannelTest, PushesWaitForAnAbsentPhoneAcrossARestartAndGoWithTheMember) {
    testsupport::TempDir dir;
    server::StandInOptions options;
    options.stateDir = dir / "stand-in";
    HttpClient http;
    server::Session xiaoming;
    {
        server::StandInServer server(options);
        ASSERT_TRUE(server.start());
        xiaoming = server.signIn(kXiaoming);
        http.post(
            server.apiUrl() + "/push/addToken",
            signedBody(withCommon({{"session_key", xiaoming.sessionKey}, {"token", kPhone}}), xiaoming.secretKey));
        ASSERT_EQ(server.chatHost().pushQueue().memberOf(kPhone), kXiaoming);
        server.chatHost().pushQueue().post(kXiaoming, server::PushQueue::chatPayload(kPushingLiNa, "李娜"));
    }
    server::StandInServer server(options);
    ASSERT_TRUE(server.start());
    const std::string channel = server.baseUrl(server::Endpoint::Push) + "/push/";
    EXPECT_EQ(pushesOf(http.get(channel + kPhone + "?after=0")), std::vector<std::string>{"1:006"});

    const server::Session lina = server.signIn(kPushingLiNa);
    http.post(server.apiUrl() + "/push/addToken",
              signedBody(withCommon({{"session_key", lina.sessionKey}, {"token", kPhone}}), lina.secretKey));
    EXPECT_TRUE(pushesOf(http.get(channel + kPhone + "?after=0&wait=0")).empty()) << "the phone is 李娜's now";
    http.post(server.apiUrl() + "/push/addTokenNoReg", signedBody(withCommon({{"token", kPhone}}), kAppSecret));
    EXPECT_EQ(server.chatHost().pushQueue().memberOf(kPhone), std::nullopt);
    server.chatHost().pushQueue().post(kPushingLiNa, server::PushQueue::chatPayload(kXiaoming, "王小明"));
    EXPECT_EQ(server.chatHost().pushQueue().waiting(), 0u) << "signed out: nobody's phone";
}

} // namespace
} // namespace servertest
