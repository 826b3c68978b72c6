// The stanza core's road choice and its processors, over the real socket against the stand-in.

#include "tests/KCCommon/SocketCenter/ChatSessionFixture.h"

#include "KCCommon/SocketCenter/KSChatSessionService.h"

#include <algorithm>

namespace chattest {
namespace {

class XMPPCoreTest : public ChatSessionFixture {
protected:
    void SetUp() override {
        ChatSessionFixture::SetUp();
        socket->setDictionaryHandler([this](const base::Value& d) {
            // The block-stranger reply of every login is not what these tests push.
            if (std::string(d["query"]["xmlns"].asString().value_or("")).find("blockstranger") != std::string::npos) {
                return;
            }
            std::lock_guard lock(mutex);
            dictionaries.push_back(std::string(d["type"].asString().value_or("")));
            base::RunLoop::main().wakeUp();
        });
    }
    ~XMPPCoreTest() override {
        socket->setDictionaryHandler(nullptr);
        socket->delegateQueue().drain();
    }
    std::vector<std::string> dictionaryTypes() {
        std::lock_guard lock(mutex);
        return dictionaries;
    }
    std::vector<std::string> acksOfType(std::string_view type) {
        std::vector<std::string> out;
        for (const auto& ack : chat().received("ack")) {
            if (ack.text.find("type='" + std::string(type) + "'") != std::string::npos) {
                out.push_back(ack.text);
            }
        }
        return out;
    }
    std::mutex mutex;
    std::vector<std::string> dictionaries;
};

TEST_F(XMPPCoreTest, ReceiptsAreReadReportsOnlyForTheConversationOnScreen) {
    ASSERT_TRUE(logIn());
    settle();
    const size_t before = acksOfType("dr").size();
    chat().push(kMember, "<message from='200000003@talk.kelvor.com' to='200000001@talk.kelvor.com' type='chat' "
                         "msgkey='7001' last_msgkey='0'><richbody type='dialog' localid='1'><font>a</font></richbody>"
                         "</message>");
    ASSERT_TRUE(runUntil([&] { return acksOfType("dr").size() == before + 1; }));
    EXPECT_NE(acksOfType("dr").back().find("msgkey='7001'"), std::string::npos);

    sessions().setCurrentChatTargetId(std::string("200000003"));
    chat().push(kMember, "<message from='200000003@talk.kelvor.com' to='200000001@talk.kelvor.com' type='chat' "
                         "msgkey='7002' last_msgkey='7001'><richbody type='dialog' localid='2'><font>b</font>"
                         "</richbody></message>");
    ASSERT_TRUE(runUntil([&] { return !acksOfType("rr").empty(); }));
    EXPECT_NE(acksOfType("rr").back().find("msgkey='7002'"), std::string::npos);
    EXPECT_NE(acksOfType("rr").back().find("ext_flag='1'"), std::string::npos);
    // A local info line gets no receipt.
    const size_t receipts = chat().received("ack").size();
    centre->mockResponseXmlParser("<message localmock='1' from='200000003@talk.kelvor.com' "
                                  "to='200000001@talk.kelvor.com' type='chat'><info description='x'/></message>");
    settle();
    EXPECT_EQ(chat().received("ack").size(), receipts);
}

TEST_F(XMPPCoreTest, GroupRepliesAndNoticesTakeTheDictionaryRoad) {
    ASSERT_TRUE(logIn());
    settle();
    // A group history reply goes to the sync and, as a group reply, to the dictionary road too; a group
    // latest reply only to the sync; a notice-centre message and a status change only to the dictionary road.
    chat().push(kMember, "<iq id='1' type='result'><query xmlns='http://muc.talk.kelvor.com/msgs'/></iq>");
    chat().push(kMember, "<iq id='2' type='result'><query xmlns='http://muc.talk.kelvor.com/latestmsgs'/></iq>");
    chat().push(kMember, "<message type='notify'><body>x</body></message>");
    chat().push(kMember, "<body type='newsstatus' msgkey='1'/>");
    chat().push(kMember,
                "<presence from='88@muc.talk.kelvor.com'><x xmlns='http://muc.talk.kelvor.com/user'/></presence>");
    ASSERT_TRUE(runUntil([&] {
        settle();
        return dictionaryTypes().size() >= 4;
    }));
    settle();
    // Each once; the order across the two roads is not fixed.
    auto types = dictionaryTypes();
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<std::string>{"body", "iq", "message", "presence"}));
}

} // namespace
} // namespace chattest
