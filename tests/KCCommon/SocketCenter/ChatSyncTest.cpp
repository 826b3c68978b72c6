#include "tests/KCCommon/SocketCenter/ChatSessionFixture.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatController.h"

#include <set>

namespace chattest {
namespace {

constexpr std::string_view kLiNa = "200000002";
constexpr std::string_view kZhaoMin = "4294967397";

class ChatSyncTest : public ChatSessionFixture {
protected:
    // Every message of the conversation, oldest first, as keys; fails the test on a key stored twice.
    std::vector<std::string> keysOf(std::string_view target) {
        std::vector<std::string> keys;
        for (const auto& message : store().getLastMessagesWithUserId("1", target, 100, true)) {
            keys.insert(keys.begin(), message->msgKey());
        }
        EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "a key stored twice";
        return keys;
    }
    // The server's keys of the conversation, oldest first.
    std::vector<std::string> serverKeysOf(uint64_t partner) {
        std::vector<std::string> keys;
        const auto conversation = server::ChatLedger::conversationOf(kMember, partner);
        for (const auto& entry : chat().ledger().entries()) {
            if (entry.conversation == conversation) {
                keys.push_back(std::to_string(entry.key));
            }
        }
        return keys;
    }
    // The partner's messages stored as the host keeps them, and the conversation made for them (on the main
    // thread, after the store). A message pushed now may be stored while the keys are looked at, before what
    // follows its store (the conversation's count): a last settle lets that run.
    bool waitForKeys(std::string_view target, uint64_t partner) {
        const bool stored = runUntil([&] {
            settle();
            return keysOf(target) == serverKeysOf(partner) && sessions().getSessionByTargetUserId(target);
        });
        settle();
        return stored;
    }
    // A message the partner sends now: kept by the host, which delivers it to the member.
    void partnerSends(uint64_t partner, std::string_view text) {
        const std::string stanza =
            "<message from='" + std::to_string(partner) + "@talk.kelvor.com' to='" + std::to_string(kMember) +
            "@talk.kelvor.com' type='chat' fname='李娜'><richbody "
            "type='dialog' localid='" +
            std::to_string(++sent) + "'><font>" + std::string(text) + "</font></richbody></message>";
        const auto stored = chat().ledger().store(partner, stanza, 1.5e12);
        ASSERT_TRUE(stored);
        chat().push(kMember, stored->entry.stanza);
    }
    int sent = 100;
};

TEST_F(ChatSyncTest, OfflineMessagesArriveOnceWithTheServerCountAndSurviveAnotherLogin) {
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(waitForKeys(kLiNa, 200000002));
    ASSERT_TRUE(waitForKeys(kZhaoMin, 4294967397));
    auto session = sessions().getSessionByTargetUserId(kLiNa);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->unreadCount, 3);
    EXPECT_EQ(session->messageContent, "我先进去占座了");
    EXPECT_EQ(sessions().sessions().front()->targetUserId, kLiNa); // newest first
    const auto voice = store().getLastMessagesWithUserId("1", kLiNa, 2, false).back();
    EXPECT_TRUE(std::dynamic_pointer_cast<KSAudioElement>(voice->firstElement()));

    // A second login brings the same counters: nothing is stored again and the count stays.
    const auto before = keysOf(kLiNa);
    centre->forceRestartSession();
    ASSERT_TRUE(runUntil([&] { return count(kKSOfflineMessageBeginRecevieNotication) == 2; }));
    settle();
    EXPECT_EQ(keysOf(kLiNa), before);
    EXPECT_EQ(sessions().getSessionByTargetUserId(kLiNa)->unreadCount, 3);
}

TEST_F(ChatSyncTest, LiveMessagesFollowTheChainAndAGapIsPulled) {
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(waitForKeys(kLiNa, 200000002));
    partnerSends(200000002, "在吗");
    ASSERT_TRUE(waitForKeys(kLiNa, 200000002));
    EXPECT_EQ(sessions().getSessionByTargetUserId(kLiNa)->unreadCount, 4);

    // One message never reaches the member; the next shows the gap, and the pull brings both.
    const auto missed = chat().ledger().store(
        200000002,
        "<message from='200000002@talk.kelvor.com' to='200000001@talk.kelvor.com' type='chat'><richbody "
        "type='dialog' localid='78'><font>丢了的</font></richbody></message>",
        1.5e12);
    ASSERT_TRUE(missed);
    partnerSends(200000002, "看到了吗");
    ASSERT_TRUE(waitForKeys(kLiNa, 200000002));
    EXPECT_TRUE(store().getMessageByMsgKey(std::to_string(missed->entry.key)));
    // The receipts went out: one delivery report for each live message. The host reads them on its own thread,
    // which the stored messages say nothing of.
    runUntil([&] {
        settle();
        return chat().received("ack").size() >= 2u;
    });
    EXPECT_GE(chat().received("ack").size(), 2u);
}

TEST_F(ChatSyncTest, AMessageCutByADroppedConnectionArrivesWholeOnceAfterTheNextLogin) {
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(waitForKeys(kLiNa, 200000002));
    partnerSends(200000002, "第一条");
    const auto cut = chat().ledger().store(
        200000002,
        "<message from='200000002@talk.kelvor.com' to='200000001@talk.kelvor.com' type='chat' fname='李娜'>"
        "<richbody type='dialog' localid='990'><font>断在半路</font></richbody></message>",
        1.5e12);
    ASSERT_TRUE(cut);
    ASSERT_TRUE(chat().pushHalfThenClose(kMember, cut->entry.stanza));
    ASSERT_TRUE(afterDisconnection(1));
    ASSERT_TRUE(runUntil([&] { return count(kKSOfflineMessageBeginRecevieNotication) == 2; }));
    ASSERT_TRUE(waitForKeys(kLiNa, 200000002));
    const auto whole = store().getMessageByMsgKey(std::to_string(cut->entry.key));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->summary(), "断在半路");
}

TEST_F(ChatSyncTest, ASentMessageGoesFromSendingToSentOnceAndKeepsTheChain) {
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(waitForKeys(kLiNa, 200000002));
    auto session = sessions().getSessionByTargetUserId(kLiNa);
    controller().sendTextMessage("马上到", *session);
    ASSERT_TRUE(runUntil([&] {
        settle();
        const auto last = store().getLastMessageWithTargetUserId(kLiNa);
        return last && last->messageState() == 3;
    }));
    EXPECT_TRUE(waitForKeys(kLiNa, 200000002));
    EXPECT_EQ(chat().received("message").size(), 1u);
    EXPECT_EQ(sessions().getSessionByTargetUserId(kLiNa)->uploadStatus, 0);
}

TEST_F(ChatSyncTest, ARefusedMessageFailsWithoutResend) {
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(waitForKeys(kLiNa, 200000002));
    chat().setRefuseMessages(true);
    controller().sendTextMessage("不许", *sessions().getSessionByTargetUserId(kLiNa));
    ASSERT_TRUE(runUntil([&] {
        settle();
        const auto last = store().getLastMessageWithTargetUserId(kLiNa);
        return last && last->messageState() == 2;
    }));
    EXPECT_EQ(chat().received("message").size(), 1u);
}

} // namespace
} // namespace chattest
