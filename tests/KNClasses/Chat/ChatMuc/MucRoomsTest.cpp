// The stand-in's discussion groups as the room queries see them: a room made with its members and a default
// name, what the creator and the invitees are pushed, a rename told to every member, and queries refused to
// someone outside the room.

#include "server/chat/MucRooms.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using server::MucRooms;

// Drives the room object directly, with no socket or run loop: a query goes in as text, the answer
// comes back as text, and the tests read the pushes as soon as the call returns. A new fixture is
// built for each test, so no room or push carries over, and the first room made has the id
// 700000001 that the later queries address.
class MucRoomsTest : public ::testing::Test {
protected:
    MucRoomsTest() {
        rooms.setDirectory([](uint64_t uid) {
            static const std::map<uint64_t, std::string> names{{1, "王小明"}, {2, "李娜"}, {3, "张伟"}, {4, "王芳"}};
            const auto found = names.find(uid);
            return MucRooms::Person{found == names.end() ? "" : found->second, "http://img/" + std::to_string(uid)};
        });
    }
    // Sends one query as the given member. What the room sends to others is filed under its
    // recipient in arrival order, while the sender's answer is returned. No answer at all becomes
    // a marker string, so a test can tell it from an error reply.
    std::string ask(uint64_t uid, const std::string& iq) {
        return rooms.answer(uid, iq, [this](uint64_t to, const std::string& text) { pushed[to].push_back(text); })
            .value_or("<nothing/>");
    }
    static std::string ns(const std::string& suffix) { return "http://muc.talk.kelvor.com" + suffix; }

    MucRooms rooms;
    // Grows over all queries of a test until cleared. Indexing creates an empty entry for a
    // missing member, so absence has to be checked with count.
    std::map<uint64_t, std::vector<std::string>> pushed;
};

TEST_F(MucRoomsTest, ARoomIsMadeWithItsMembersAndEveryoneIsTold) {
    const std::string reply =
        ask(1, "<iq id='7' type='set'> <query xmlns='" + ns("/create") +
                   "'> <item name='' > <member>2</member><member>3</member> </item> </query> </iq>");
    // Position 0 means the answer comes first in the text, before the notice lines that follow it.
    EXPECT_EQ(reply.find("<iq id='7' from='700000001@muc.talk.kelvor.com' type='result'>"), 0u) << reply;
    // With an empty name the room is called after its people, creator first and then the invitees
    // in the order sent.
    EXPECT_NE(reply.find("<item name='王小明、李娜、张伟'/>"), std::string::npos);
    // The creator's own join line follows its answer on the same connection.
    EXPECT_NE(reply.find("<presence from='700000001@muc.talk.kelvor.com/1'>"), std::string::npos);
    EXPECT_NE(reply.find("你邀请李娜、张伟加入了讨论组"), std::string::npos);
    // One push covers the whole creation: two people were invited, yet member 2 gets a single
    // message.
    ASSERT_EQ(pushed[2].size(), 1u);
    EXPECT_NE(pushed[2][0].find("inviter-name='王小明'"), std::string::npos);
    EXPECT_NE(pushed[2][0].find("王小明邀请你加入了讨论组"), std::string::npos);
    EXPECT_EQ(pushed.count(1), 0u);

    const std::string members =
        ask(2, "<iq id='8' to='700000001@muc.talk.kelvor.com' type='get'> <query xmlns='" + ns("/items") + "'/></iq>");
    // Asked by an invitee, so reading the list is not reserved to the creator, who is also listed
    // as an ordinary item.
    EXPECT_NE(members.find("<creator>1</creator><item uid='1' name='王小明' portrait='http://img/1'"),
              std::string::npos)
        << members;
    EXPECT_NE(members.find("<item uid='3' name='张伟'"), std::string::npos);
}

TEST_F(MucRoomsTest, ARenameReachesEveryMemberAndTheListShowsIt) {
    ask(1, "<iq id='1' type='set'><query xmlns='" + ns("/create") +
               "'><item name='周末'><member>2</member><member>3</member></item></query></iq>");
    // The name goes in escaped and must come out escaped exactly once in the answer, the push and
    // the list. A bare ampersand would break the XML, and a doubly escaped one would not match.
    const std::string reply = ask(1, "<iq id='2' to='700000001@muc.talk.kelvor.com' type='set'><query xmlns='" +
                                         ns("/config") + "'><name>约饭 &amp; 电影</name></query></iq>");
    EXPECT_EQ(reply.find("<iq id='2' from='700000001@muc.talk.kelvor.com' type='result'><query xmlns='" +
                         ns("/config") + "'/></iq>"),
              0u)
        << reply;
    EXPECT_NE(reply.find("你修改讨论组名称为“约饭 &amp; 电影”"), std::string::npos);
    // The first push is the creation and the second the rename. The size is asserted first because
    // the next lines index entry 1.
    ASSERT_EQ(pushed[3].size(), 2u);
    EXPECT_NE(pushed[3][1].find("<x xmlns='" + ns("/group") + "'/><item name='约饭 &amp; 电影'/>"), std::string::npos);
    EXPECT_NE(pushed[3][1].find("王小明修改讨论组名称为"), std::string::npos);
    const std::string list =
        ask(3, "<iq id='3' type='get'> <query xmlns='" + ns("/grouplist") + "' type='1,100'/> </iq>");
    EXPECT_NE(list.find("<item id='700000001' name='约饭 &amp; 电影' type='1' relationtype='0'/>"), std::string::npos)
        << list;
}

TEST_F(MucRoomsTest, AnotherMembersInvitationAndTheCreatorsRemovalReachEveryoneInTheirOwnWords) {
    ask(1, "<iq id='1' type='set'><query xmlns='" + ns("/create") +
               "'><item name='x'><member>2</member><member>3</member></item></query></iq>");
    // Drops the creation's pushes, so the counts below cover the invitation and the removal alone.
    pushed.clear();
    // 李娜 invites 王芳.
    const std::string invited = ask(2, "<iq id='2' to='700000001@muc.talk.kelvor.com' type='set'><query xmlns='" +
                                           ns("/invite") + "'><member>4</member></query></iq>");
    // The creator removes 张伟; 李娜 may not remove anyone.
    const std::string removed = ask(1, "<iq id='3' to='700000001@muc.talk.kelvor.com' type='set'><query xmlns='" +
                                           ns("/kick") + "'><item uid='3'/></query></iq>");
    // This refused removal comes before the pushes are counted, so the exact counts also show that
    // it told nobody.
    EXPECT_NE(ask(2, "<iq id='4' to='700000001@muc.talk.kelvor.com' type='set'><query xmlns='" + ns("/kick") +
                         "'><item uid='4'/></query></iq>")
                  .find("<error code='403'"),
              std::string::npos);

    // The one who acts reads its own line after its answer; everyone else is pushed theirs.
    EXPECT_NE(invited.find("<info description='你邀请王芳加入了讨论组'/>"), std::string::npos) << invited;
    EXPECT_NE(removed.find("<info description='你将张伟移出了讨论组'/>"), std::string::npos) << removed;
    // Member 3 still hears of its own removal, and member 4 hears of it because it joined first.
    // Members 1 and 2 each lack the line for their own action, which came with their answer.
    const std::map<uint64_t, std::vector<std::string>> lines{
        {1, {"李娜邀请王芳加入了讨论组"}},
        {2, {"王小明将张伟移出了讨论组"}},
        {3, {"李娜邀请王芳加入了讨论组", "王小明将你移出了讨论组"}},
        {4, {"李娜邀请你加入了讨论组", "王小明将张伟移出了讨论组"}},
    };
    for (const auto& [member, expected] : lines) {
        ASSERT_EQ(pushed[member].size(), expected.size()) << member;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NE(pushed[member][i].find("<info description='" + expected[i] + "'/>"), std::string::npos)
                << member << ": " << pushed[member][i];
        }
    }
    EXPECT_NE(pushed[1][0].find("<item type='join' uid='4' name='王芳'"), std::string::npos) << pushed[1][0];
    EXPECT_NE(pushed[4][0].find("inviter-name='李娜'"), std::string::npos) << pushed[4][0];
    EXPECT_NE(pushed[3][1].find("<item type='kick' uid='3'/>"), std::string::npos) << pushed[3][1];
    // Asking as member 4 also proves the invitation made it a member, since an outsider gets an
    // error.
    const std::string members =
        ask(4, "<iq id='5' to='700000001@muc.talk.kelvor.com' type='get'><query xmlns='" + ns("/items") + "'/></iq>");
    EXPECT_EQ(members.find("uid='3'"), std::string::npos) << members;
    EXPECT_NE(members.find("uid='4'"), std::string::npos) << members;
}

TEST_F(MucRoomsTest, OutsidersAndOtherQueriesAreAnsweredApart) {
    ask(1, "<iq id='1' type='set'><query xmlns='" + ns("/create") +
               "'><item name='x'><member>2</member><member>3</member></item></query></iq>");
    // Member 4 is known to the directory but was not invited to this room.
    const std::string refused =
        ask(4, "<iq id='5' to='700000001@muc.talk.kelvor.com' type='get'><query xmlns='" + ns("/items") + "'/></iq>");
    EXPECT_NE(refused.find("type='error'"), std::string::npos);
    EXPECT_NE(refused.find("<error code='404'"), std::string::npos);
    // A creation with one friend is an error without a room.
    const std::string tooFew = ask(1, "<iq id='6' type='set'><query xmlns='" + ns("/create") +
                                          "'><item name=''><member>2</member></item></query></iq>");
    EXPECT_NE(tooFew.find("type='error'"), std::string::npos);
    // The one room is the one made at the start of the test.
    EXPECT_EQ(rooms.rooms().size(), 1u);
    // A foreign namespace, or an iq without a query, gets no answer rather than an error.
    EXPECT_EQ(ask(1, "<iq id='9' type='get'><query xmlns='jabber:iq:roster'/></iq>"), "<nothing/>");
    EXPECT_EQ(ask(1, "<iq id='10' type='get'/>"), "<nothing/>");
}

} // namespace
