// The chat outlives its process: a client killed with SIGKILL while it sends or receives finds, once
// started again, every message stored exactly once, its own ones sent, and the partner got each once.

#include "server/StandInServer.h"
#include "tests/server/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kMember = 200000001;
constexpr uint64_t kPartner = 200000002;

class ChatChild : public servertest::ChildProcess {
public:
    explicit ChatChild(const std::vector<std::string>& args) : servertest::ChildProcess(CHAT_CHILD, args) {}
};

class ChatRestartTest : public ::testing::Test {
protected:
    // The server has to be running before the sign-in, whose session and secret keys every child
    // then gets on its command line.
    void SetUp() override {
        ASSERT_TRUE(server.start());
        session = server.signIn(kMember);
    }

    // The order is the one the child reads its argv in. Every child gets the same folder, so each
    // one opens the database its predecessor left. A count of 0 is passed as "0", which the child
    // treats as no count.
    std::vector<std::string> args(const std::string& mode, int count = 0) const {
        return {mode,
                dir.str(),
                std::to_string(server.port(server::Endpoint::Chat)),
                server.apiUrl(),
                std::to_string(kMember),
                session.sessionKey,
                session.secretKey,
                std::to_string(count)};
    }

    // The stored conversation with the partner: one line "<key> <state> <text>" per message, newest first.
    std::vector<std::string> stored() {
        ChatChild child(args("dump"));
        EXPECT_TRUE(child.started());
        auto lines = child.readList();
        EXPECT_EQ(child.wait(), 0);
        return lines;
    }
    // The dump lists newest first; inserting each key at the front turns that into oldest first,
    // so the result can be compared with serverKeys().
    std::vector<std::string> storedKeys() {
        std::vector<std::string> keys;
        for (const auto& line : stored()) {
            keys.insert(keys.begin(), line.substr(0, line.find(' ')));
        }
        return keys;
    }
    std::vector<std::string> serverKeys() {
        std::vector<std::string> keys;
        const auto conversation = server::ChatLedger::conversationOf(kMember, kPartner);
        for (const auto& entry : server.chatHost().ledger().entries()) {
            if (entry.conversation == conversation) {
                keys.push_back(std::to_string(entry.key));
            }
        }
        return keys;
    }
    // The surrounding ">" and "<" make the match cover a whole element text, so "连发1" would not
    // count a stanza holding "连发10".
    size_t keptCopiesOf(const std::string& text) {
        size_t copies = 0;
        for (const auto& entry : server.chatHost().ledger().entries()) {
            copies += entry.stanza.find(">" + text + "<") != std::string::npos ? 1 : 0;
        }
        return copies;
    }

    testsupport::TempDir dir;
    server::StandInServer server;
    server::Session session;
};

TEST_F(ChatRestartTest, ASenderKilledMidBurstSendsTheRestOnceAfterItsRestart) {
    // Without acknowledgements the messages handed over are still unconfirmed when the kill comes,
    // which gives the restarted client something to send again.
    server.chatHost().setWithholdAcks(true);
    {
        ChatChild child(args("send", 6));
        ASSERT_TRUE(child.started());
        ASSERT_EQ(child.readLine(), "ready");
        // The child prints each "sent" line after draining its queue, so four messages are stored
        // by the time of the kill, while the last two may or may not be.
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(child.readLine(), "sent " + std::to_string(i));
        }
        child.kill();
    }
    // Has to precede the resume run, which reports "done" only once no own message is left in
    // state 1.
    server.chatHost().setWithholdAcks(false);
    {
        ChatChild child(args("resume"));
        ASSERT_TRUE(child.started());
        EXPECT_EQ(child.readLine(60), "done");
        EXPECT_EQ(child.wait(), 0);
    }
    const auto lines = stored();
    std::set<std::string> texts;
    for (const auto& line : lines) {
        // Takes what follows the second space: in "17 3 连发0" the spaces are at 2 and 4, so the
        // text starts at 5. Spaces inside the text are kept.
        const std::string text = line.substr(line.find(' ', line.find(' ') + 1) + 1);
        if (text.starts_with("连发")) {
            EXPECT_TRUE(texts.insert(text).second) << "stored twice: " << text;
            EXPECT_NE(line.find(" 3 "), std::string::npos) << line;
            EXPECT_EQ(keptCopiesOf(text), 1u) << text;
        }
    }
    // Only the four announced messages are certain; the fifth and sixth count if the child got to
    // them before it died.
    EXPECT_GE(texts.size(), 4u);
    EXPECT_EQ(storedKeys(), serverKeys());
}

TEST_F(ChatRestartTest, AReceiverKilledMidBurstStoresEveryMessageOnceAfterItsRestart) {
    {
        ChatChild child(args("receive"));
        ASSERT_TRUE(child.started());
        ASSERT_EQ(child.readLine(), "ready");
        for (int i = 0; i < 12; ++i) {
            const std::string stanza = "<message from='200000002@talk.kelvor.com' to='200000001@talk.kelvor.com' "
                                       "type='chat' fname='李娜'><richbody type='dialog' localid='" +
                                       std::to_string(500 + i) + "'><font>连收" + std::to_string(i) +
                                       "</font></richbody></message>";
            // The ledger keeps the message before it is pushed, so one pushed after the kill is
            // still there for the next client to fetch.
            const auto kept = server.chatHost().ledger().store(kPartner, stanza, 1.5e12);
            ASSERT_TRUE(kept);
            server.chatHost().push(kMember, kept->entry.stanza);
            // Falls after the seventh push, which the child may or may not have stored; messages 7
            // to 11 reach the ledger with no client running.
            if (i == 6) {
                child.kill();
            }
        }
    }
    // With a count of 12 the child reports "received" once it has counted 12 matching messages.
    // That count would include duplicates, so the keys are checked separately below. This child
    // keeps running while the dump reads the database.
    ChatChild again(args("receive", 12));
    ASSERT_TRUE(again.started());
    ASSERT_EQ(again.readLine(), "ready");
    ASSERT_EQ(again.readLine(), "received");
    // The first pull brings the newest 15 of the conversation; from there on the store follows the server's
    // chain without a gap: it is the chain's end, the whole burst in it.
    const auto server = serverKeys();
    const std::vector<std::string> burst(server.end() - 12, server.end());
    const auto keys = storedKeys();
    ASSERT_GE(keys.size(), burst.size());
    // Compares the stored keys with an equally long tail of the server's: with 14 server keys and
    // 12 stored, the comparison starts at index 2. A gap or a changed order fails it.
    EXPECT_TRUE(std::equal(keys.begin(), keys.end(), server.end() - static_cast<std::ptrdiff_t>(keys.size())))
        << "the store is not the end of the server's chain";
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
}

} // namespace
