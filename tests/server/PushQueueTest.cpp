// The stand-in's push queue: a one-to-one message to a member whose chat connection went to the background is
// posted as the chat push that opens the conversation, none while the member is in the foreground; payloads
// wait until the phone's delivery is set and then arrive in order.
#include "tests/server/ChatWire.h"
#include "tests/server/StandInFixture.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

constexpr uint64_t kPushingLiNa = 200000002;

TEST(PushQueueTest, AMessageToAMemberInTheBackgroundIsPushedAndWaitsForThePhone) {
    std::vector<std::string> delivered; // outlives the host's threads
    server::StandInServer server;
    ASSERT_TRUE(server.start());
    auto& host = server.chatHost();
    ChatWire xiaoming(server.port(server::Endpoint::Chat));
    ChatWire lina(server.port(server::Endpoint::Chat));
    ASSERT_TRUE(xiaoming.logIn(server.signIn(kXiaoming)));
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

    // Nobody plays the phone yet: both wait, then reach it in order, and a later one at once.
    EXPECT_EQ(host.pushQueue().waiting(), 2u);
    host.pushQueue().setDelivery([&](uint64_t uid, const base::Value& payload) {
        delivered.push_back(std::to_string(uid) + ":" + std::string(payload["type"].asString().value_or("")));
    });
    EXPECT_EQ(host.pushQueue().waiting(), 0u);
    host.pushQueue().post(kPushingLiNa, base::Value(base::Dictionary{{"type", base::Value("009")}}));
    EXPECT_EQ(delivered, (std::vector<std::string>{"200000001:006", "200000001:006", "200000002:009"}));
}

} // namespace
} // namespace servertest
