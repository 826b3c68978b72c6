/*
 * Checks how public accounts are recognised, how their menu texts become commands, and which
 * commands reach the chat server. The plain tests call static helpers on fixed text. The
 * fixture-based one logs in, downloads the accounts and counts the command stanzas the test server
 * received, so its counts build on each other from step to step.
 */
#include "tests/KCCommon/SocketCenter/ChatSessionFixture.h"
#include "tests/support/ClientReset.h"

#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"

namespace chattest {
namespace {

using Commands = std::vector<std::pair<std::string, std::string>>;

// Turns the commands into pairs that can be compared and printed. A text that does not parse stays
// nullopt, which the cases keep apart from a list with no commands.
std::optional<Commands> parse(std::string_view text) {
    const auto commands = KSChatPublicAccountCommand::publicAccountCommandsFromString(text);
    if (!commands) {
        return std::nullopt;
    }
    Commands out;
    for (const auto& c : *commands) {
        out.emplace_back(c.action, c.content);
    }
    return out;
}

// A broken object is skipped and its neighbours are kept. A name containing a colon gives no
// command, yet the result is an empty list, not nullopt. Nullopt is for "[]", empty text, and text
// that does not start with the bracket.
TEST(KSChatPublicAccountCommandTest, MenuTextsParseIntoCommands) {
    const std::vector<std::pair<std::string, std::optional<Commands>>> cases = {
        {R"([{"enterdialog":"net,os"},{"activation":""}])", Commands{{"enterdialog", "net,os"}, {"activation", ""}}},
        {R"([{"a:b":"c"}])", Commands{}},
        {R"([{"news":"today"}, {broken}, {"help":"x"}])", Commands{{"news", "today"}, {"help", "x"}}},
        {R"(menu [{"a":"b"}])", std::nullopt},
        {R"([])", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse(text), expected) << text;
    }
}

// Account ids lie strictly between 630000000 and 640000000. An activity id must open the text and
// runs to the last '#', so "#a#b#" gives "a#b".
TEST(KSChatPublicAccountManagerTest, IdsActivityIdsAndDeviceFacts) {
    EXPECT_FALSE(KSChatPublicAccountManager::isPublicAccount(630000000));
    EXPECT_TRUE(KSChatPublicAccountManager::isPublicAccount(630000001));
    EXPECT_TRUE(KSChatPublicAccountManager::isPublicAccount(639999999));
    EXPECT_FALSE(KSChatPublicAccountManager::isPublicAccount(640000000));
    EXPECT_TRUE(KSChatPublicAccountManager::isKelvorWall("630000003"));
    EXPECT_EQ(KSChatPublicAccountManager::searchForActivityIdInText("#123#活动"), "123");
    EXPECT_EQ(KSChatPublicAccountManager::searchForActivityIdInText("活动#123#"), std::nullopt);
    EXPECT_EQ(KSChatPublicAccountManager::searchForActivityIdInText("#a#b#"), "a#b");
    // Unknown names and empty names leave their place empty.
    const std::string text = KSChatPublicAccountManager::enterDialogueText("net,,other,screen");
    // Each name adds its value and a semicolon. The empty and the unknown name add only the
    // semicolon, hence three in a row after the network type.
    EXPECT_TRUE(text.starts_with(KSChatPublicAccountManager::networkTypeString() + ";;;")) << text;
    EXPECT_TRUE(text.ends_with(";")) << text;
    EXPECT_NE(text.find('X'), std::string::npos) << text;
}

class PublicAccountsTest : public ChatSessionFixture {
protected:
    // The manager is shared by the whole process, so it is restarted to keep accounts and
    // activations out of the next test.
    ~PublicAccountsTest() override { testsupport::restart<KSChatPublicAccountManager>(); }
    std::vector<std::string> commandsSent() {
        std::vector<std::string> out;
        for (const auto& iq : chat().received("iq")) {
            if (iq.text.find("/public/command") != std::string::npos) {
                out.push_back(iq.text);
            }
        }
        return out;
    }
};

TEST_F(PublicAccountsTest, EachAccountIsActivatedOncePerMember) {
    ASSERT_TRUE(logIn());
    auto manager = KSChatPublicAccountManager::sharedInstance();
    manager->loadAllPublicAccounts();
    ASSERT_TRUE(runUntil([&] { return commandsSent().size() == 2; }));
    EXPECT_NE(commandsSent()[0].find("to='630000003@"), std::string::npos) << commandsSent()[0];
    EXPECT_NE(commandsSent()[0].find("<action>activation</action><content></content>"), std::string::npos);
    ASSERT_TRUE(manager->getPublicAccountWithId("630000010"));
    EXPECT_EQ(manager->getPublicAccountWithId("630000010")->commands.size(), 3u);
    EXPECT_FALSE(manager->getPublicAccountWithId("630000099"));

    // A second download in the same run, or the next run, activates nothing again.
    const size_t before = server.log().forMethod("user/getPublicAccounts").size();
    manager->loadAllPublicAccounts();
    ASSERT_TRUE(runUntil([&] { return server.log().forMethod("user/getPublicAccounts").size() == before + 1; }));
    // The request count shows only that the download was asked for. The pause gives a wrongly
    // repeated activation time to arrive before counting.
    settle();
    EXPECT_EQ(commandsSent().size(), 2u);

    // Opening a dialogue sends the device facts the account asks for.
    manager->sendEnterDialogueCommandForPublicAccount(*manager->getPublicAccountWithId("630000010"));
    // The count covers the whole test, so the two activations plus this command make three. The
    // manager's queue is drained on each try so that its pending work gets done.
    ASSERT_TRUE(runUntil([&] {
        manager->queue().drain();
        return commandsSent().size() == 3;
    }));
    EXPECT_NE(commandsSent().back().find("<action>enterdialog</action>"), std::string::npos);
}

} // namespace
} // namespace chattest
