// Groups on the stand-in's chat host, spoken by hand as two members' clients speak: a discussion group made by
// one member carries messages to the others both ways, and so does a location group its member joined, again
// after the stand-in starts over on its state folder.
#include "tests/server/ChatWire.h"
#include "tests/server/StandInFixture.h"

#include "tests/support/TempDir.h"

#include <string>

namespace servertest {
namespace {

constexpr uint64_t kLiNa = 200000002;
constexpr uint64_t kZhangWei = 200000003;

const std::string kRoom = "700000001@muc.talk.kelvor.com";

TEST(ChatRoomsTest, AGroupsMessagesReachItsMembersBothWaysAndAfterARestart) {
    testsupport::TempDir dir;
    server::StandInOptions options;
    options.stateDir = dir / "stand-in";
    server::Session xiaoming;
    server::Session lina;
    {
        server::StandInServer server(options);
        ASSERT_TRUE(server.start());
        xiaoming = server.signIn(kXiaoming);
        lina = server.signIn(kLiNa);
        ChatWire creator(server.port(server::Endpoint::Chat));
        ChatWire member(server.port(server::Endpoint::Chat));
        ASSERT_TRUE(creator.logIn(xiaoming));
        ASSERT_TRUE(member.logIn(lina));
        ASSERT_TRUE(creator.send("<iq id='1' type='set'><query xmlns='http://muc.talk.kelvor.com/create'><item "
                                 "name='周末电影'><member>" +
                                 std::to_string(kLiNa) + "</member><member>" + std::to_string(kZhangWei) +
                                 "</member></item></query></iq>"));
        ASSERT_TRUE(creator.readUntil("</iq>"));
        ASSERT_TRUE(member.readUntil("王小明邀请你加入了讨论组"));
        EXPECT_EQ(server.chatHost().mucRooms().room("700000001")->name, "周末电影");

        ASSERT_TRUE(creator.message("大家好", "1", kRoom, "muc"));
        const auto delivered = member.readUntil("</message>");
        ASSERT_TRUE(delivered) << "the group's message reaches its member";
        EXPECT_NE(delivered->find("大家好"), std::string::npos);
        ASSERT_TRUE(member.message("你好", "1", kRoom, "muc"));
        const auto answered = creator.readUntil("</message>");
        ASSERT_TRUE(answered) << "and the member's answer the creator";
        EXPECT_NE(answered->find("你好"), std::string::npos);

        HttpClient http;
        const auto joined = jsonOf(
            http.post(server.apiUrl() + "/lbsgroup/joinGroupApplication",
                      signedBody(withCommon({{"session_key", lina.sessionKey}, {"group_id", "7002"}}), lina.secretKey))
                .body);
        ASSERT_EQ(joined["code"].asInt64(), 1) << "李娜 joins 五道口美食群";
    }

    server::StandInServer server(options);
    ASSERT_TRUE(server.start());
    ChatWire creator(server.port(server::Endpoint::Chat));
    ChatWire member(server.port(server::Endpoint::Chat));
    ASSERT_TRUE(creator.logIn(xiaoming));
    ASSERT_TRUE(member.logIn(lina));
    ASSERT_TRUE(member.message("重启以后", "2", kRoom, "muc"));
    const auto again = creator.readUntil("</message>");
    ASSERT_TRUE(again) << "the group outlives a restart of the stand-in";
    EXPECT_NE(again->find("重启以后"), std::string::npos);
    ASSERT_TRUE(creator.message("重启以后还在吗", "3", "7002@muc.talk.kelvor.com", "muc"));
    const auto joined = member.readUntil("</message>");
    ASSERT_TRUE(joined) << "and so does her joining 五道口美食群";
    EXPECT_NE(joined->find("重启以后还在吗"), std::string::npos);
}

// A member who was away while her groups were written to learns of them at her login and gets their latest
// messages when she asks: a discussion group's and a location group's alike.
TEST(ChatRoomsTest, AMemberAwayWhileHerGroupsWereWrittenToGetsTheirLatestMessages) {
    server::StandInServer server;
    ASSERT_TRUE(server.start());
    ChatWire creator(server.port(server::Endpoint::Chat));
    ASSERT_TRUE(creator.logIn(server.signIn(kXiaoming)));
    ASSERT_TRUE(creator.send("<iq id='1' type='set'><query xmlns='http://muc.talk.kelvor.com/create'><item><member>" +
                             std::to_string(kLiNa) + "</member><member>" + std::to_string(kZhangWei) +
                             "</member></item></query></iq>"));
    ASSERT_TRUE(creator.readUntil("</iq>"));
    ASSERT_TRUE(creator.message("周末见", "1", kRoom, "muc"));
    ASSERT_TRUE(creator.message("校友们好", "2", "7001@muc.talk.kelvor.com", "muc"));

    ChatWire member(server.port(server::Endpoint::Chat));
    ASSERT_TRUE(member.logIn(server.signIn(kLiNa)));
    for (const auto& [room, text] :
         {std::pair{std::string("700000001"), "周末见"}, std::pair{std::string("7001"), "校友们好"}}) {
        ASSERT_TRUE(member.send("<iq id='l" + room +
                                "' type='get'><query xmlns='http://muc.talk.kelvor.com/latestmsgs'>"
                                "<item id='" +
                                room + "' lmax_msgid='0' count='15'/></query></iq>"));
        const auto latest = member.readUntil("</iq>");
        ASSERT_TRUE(latest) << room;
        EXPECT_EQ(latest->find("type='error'"), std::string::npos) << room << ": " << *latest;
        EXPECT_NE(latest->find(text), std::string::npos) << room << ": " << *latest;
    }
}

// The room list names the member's location groups beside the discussion groups when asked for type 100, and a
// configuration query on one of them says it is one; a group the member is not in stays unknown.
TEST(ChatRoomsTest, TheRoomListAndConfigurationKnowTheMembersLocationGroups) {
    server::StandInServer server;
    ASSERT_TRUE(server.start());
    ChatWire wire(server.port(server::Endpoint::Chat));
    ASSERT_TRUE(wire.logIn(server.signIn(kXiaoming)));
    ASSERT_TRUE(wire.send("<iq id='1' type='get'> <query xmlns='http://muc.talk.kelvor.com/grouplist' type='1,100'/> "
                          "</iq>"));
    const auto listed = wire.readUntil("</iq>");
    ASSERT_TRUE(listed);
    EXPECT_NE(listed->find("id='7001' name='北大校友群' type='100'"), std::string::npos) << *listed;
    EXPECT_NE(listed->find("headUrl='http://"), std::string::npos) << *listed;
    EXPECT_EQ(listed->find("id='7004'"), std::string::npos) << "中关村创业群 is not his: " << *listed;

    ASSERT_TRUE(wire.send("<iq id='2' type='get'> <query xmlns='http://muc.talk.kelvor.com/grouplist' type='1' "
                          "relationtype='1' /> </iq>"));
    const auto saved = wire.readUntil("</iq>");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->find("type='100'"), std::string::npos) << "the saved discussion groups only: " << *saved;

    for (const auto& [room, known] : {std::pair{"7001", true}, std::pair{"7004", false}}) {
        ASSERT_TRUE(wire.send(std::string("<iq id='3' to='") + room +
                              "@muc.talk.kelvor.com' type='get'><query xmlns='http://muc.talk.kelvor.com/config'/></iq>"));
        const auto config = wire.readUntil("</iq>");
        ASSERT_TRUE(config);
        EXPECT_EQ(config->find("<type>100</type>") != std::string::npos, known) << room << ": " << *config;
        EXPECT_EQ(config->find("type='error'") != std::string::npos, !known) << room << ": " << *config;
    }
}

// A location group's messages reach its members as the group's calls leave them: 李娜 hears 北大校友群 until its
// owner removes her, and 五道口美食群 from her joining until her leaving.
class LocationGroupChatTest : public StandInFixture {};

TEST_F(LocationGroupChatTest, AGroupsMessagesFollowItsMembersThroughJoinsLeavesAndRemovals) {
    const server::Session xiaoming = server.signIn(kXiaoming);
    const server::Session lina = server.signIn(kLina);
    ChatWire owner(server.port(server::Endpoint::Chat));
    ChatWire member(server.port(server::Endpoint::Chat));
    ASSERT_TRUE(owner.logIn(xiaoming));
    ASSERT_TRUE(member.logIn(lina));
    const auto nextMessage = [](ChatWire& wire) { return wire.readUntil("</message>").value_or(""); };
    // What she reads next after the group's message: a one-to-one one sent after it tells whether the group's
    // came first.
    const auto reachesHer = [&](const std::string& room, const std::string& text, const std::string& localId) {
        EXPECT_TRUE(owner.message(text, localId, room + "@muc.talk.kelvor.com", "muc"));
        EXPECT_TRUE(owner.message("单聊" + localId, localId + "x"));
        const bool first = nextMessage(member).find(text) != std::string::npos;
        if (first) {
            nextMessage(member);
        }
        return first;
    };

    EXPECT_TRUE(reachesHer("7001", "校友们好", "1")) << "a member of the world's group";
    EXPECT_FALSE(reachesHer("7002", "美食群开张", "2")) << "not yet in 五道口美食群";
    ASSERT_EQ(json(callAs(lina, "lbsgroup/joinGroupApplication", {{"group_id", "7002"}}))["code"].asInt64(), 1);
    EXPECT_TRUE(reachesHer("7002", "欢迎新人", "3"));
    ASSERT_TRUE(member.message("大家好", "1", "7002@muc.talk.kelvor.com", "muc"));
    EXPECT_NE(nextMessage(owner).find("大家好"), std::string::npos) << "and her message reaches its owner";

    ASSERT_EQ(json(callAs(lina, "lbsgroup/leaveGroup", {{"group_id", "7002"}}))["code"].asInt64(), 1);
    EXPECT_FALSE(reachesHer("7002", "她走了", "4"));
    ASSERT_EQ(json(callAs(xiaoming, "lbsgroup/deleteMembers",
                          {{"group_id", "7001"}, {"user_ids_to_delete", "," + std::to_string(kLina)}}))["code"]
                  .asInt64(),
              1);
    EXPECT_FALSE(reachesHer("7001", "移出以后", "5"));
}

// A client whose stream is not XML loses its connection; one that starts over gets a new stream.
TEST(ChatRoomsTest, AStreamThatIsNoXmlIsClosedAndANewHeaderStartsOver) {
    server::StandInServer server;
    ASSERT_TRUE(server.start());
    const server::Session xiaoming = server.signIn(kXiaoming);
    {
        ChatWire wire(server.port(server::Endpoint::Chat));
        ASSERT_TRUE(wire.logIn(xiaoming));
        ASSERT_TRUE(wire.send("<message to='1'><body>a</b></message>"));
        EXPECT_TRUE(server.chatHost().waitFor([](const server::ChatHost& host) { return host.openConnections() == 0; }))
            << "the host closes a stream that is not well-formed";
    }
    ChatWire wire(server.port(server::Endpoint::Chat));
    ASSERT_TRUE(wire.send("<?xml version='1.0'?><stream:stream to='talk.kelvor.com' xmlns='jabber:client' "
                          "xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>"));
    ASSERT_TRUE(wire.readUntil("</stream:features>"));
    ASSERT_TRUE(wire.send("<?xml version='1.0'?><stream:stream to='talk.kelvor.com' xmlns='jabber:client' "
                          "xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>"));
    EXPECT_TRUE(wire.send("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='SECRET_KEY'>200000001</auth>"));
    EXPECT_TRUE(wire.readUntil("</auth>")) << "the stream started over still logs in";
    // The first connection's header, then this one's two.
    EXPECT_EQ(server.chatHost().received("stream:stream").size(), 3u);
}

} // namespace
} // namespace servertest
