// Two members in one discussion group, each on a client of their own from a fresh device, against one
// stand-in: 王小明's client runs in this process, 李娜's in a second process of this test program, pointed at
// the same stand-in. 王小明 makes a group with 李娜 and 张伟 and writes to it; 李娜 finds the group in her
// session list under its name with an unread badge, opens it, reads the message and answers through the
// input bar; the answer reaches 王小明's open conversation.

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Chat/Home/KNInstantMessageViewController.h"
#include "KNClasses/Chat/Home/KNSessionListViewController.h"
#include "KNClasses/Chat/Home/KSSessionListDataSource.h"
#include "KNClasses/Chat/Home/KSSessionListTableCell.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Chat/Session/KSChatSessionItem.h"
#include "KNClasses/Components/Alert/BlockBackground.h"
#include "KNClasses/Shell/KSShellWiring.h"
#include "KNClasses/Shell/Main/KNMainViewController.h"
#include "KNClasses/Shell/Main/KNNavigation.h"
#include "tests/KNClasses/Launch/ProgramReset.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"
#include "tests/server/ChildProcess.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "core/KCConfig.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kGroupName = "王小明、李娜、张伟";
constexpr std::string_view kQuestion = "今晚七点楼下见";
constexpr std::string_view kAnswer = "好的，不见不散";
// What the first client's process hands the second: the stand-in's variables under this prefix.
constexpr std::string_view kPeerPrefix = "GROUP_PEER_";

// The chat of a client that signs in through the login screen, both processes alike.
class GroupChatClient : public launchtest::SignedInLaunchTest {
protected:
    ~GroupChatClient() override {
        KSAsycSocket::resetForTesting();
        unsetenv("KELVOR_CHAT_HOST");
        unsetenv("KELVOR_CHAT_PORT");
    }
    void SetUp() override {
        SignedInLaunchTest::SetUp();
        for (const auto& [name, value] : environment()) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        KSAsycSocket::shared()->setEventObserver([] { base::RunLoop::main().wakeUp(); });
    }
    // The stand-in's variables this client runs with.
    virtual std::vector<std::pair<std::string, std::string>> environment() = 0;

    // Signed in, past the update offer, with the chat connected.
    void signInAndConnect(const std::string& account, const std::string& password) {
        ASSERT_NO_FATAL_FAILURE(signInAs(account, password));
        ASSERT_TRUE(within(10, [] { return !BlockBackground::sharedInstance()->isHidden(); }));
        answerAlerts();
        // The start-up chain's chat step, which the sign-in's chain leaves to the next start.
        if (!KSShellChat::get()->isSocketConnected()) {
            KSShellChat::get()->forceRestartSession();
        }
        ASSERT_TRUE(withinChat(30, [] { return KSShellChat::get()->isSocketConnected(); }));
    }
    // The conversation shown on the content's or the chat area's navigation.
    static std::shared_ptr<KSChatMucDialogueViewController> shownDialogue() {
        const auto main = KNNavigation::mainViewController();
        for (const auto& navigation :
             {main ? main->activeContentViewController() : nullptr, main ? main->talkListController() : nullptr}) {
            const auto shown =
                navigation ? std::dynamic_pointer_cast<KSChatMucDialogueViewController>(navigation->topViewController())
                           : nullptr;
            if (shown && shown->isViewLoaded()) {
                return shown;
            }
        }
        return nullptr;
    }
    static std::vector<std::string> texts(const KSChatMucDialogueViewController& screen) {
        std::vector<std::string> all;
        for (const auto& message : screen.dataSource()->getAllMessages()) {
            if (const auto text = std::dynamic_pointer_cast<KSTextElement>(message->firstElement())) {
                all.push_back(text->text());
            }
        }
        return all;
    }
    // Typed with the keyboard into the input bar and sent with its return key, until the host acknowledged it.
    void sendFromInputBar(KSChatMucDialogueViewController& screen, std::string_view text) {
        // After the screen's slide in.
        advanceBy(1);
        tapOn(*screen.bottomToolBar()->textView());
        ASSERT_TRUE(screen.bottomToolBar()->textView()->isFirstResponder());
        ui::Keyboard::shared().typeText(std::string(text));
        ui::Keyboard::shared().pressReturn();
        // The acknowledgement travels on the socket's and the host's threads: the clock stands still meanwhile, so
        // that a loaded machine does not time the send out first.
        ASSERT_TRUE(runUntil([&] {
            const auto all = screen.dataSource()->getAllMessages();
            return !all.empty() && all.back()->isSend() && all.back()->messageState() == 3;
        })) << "the host acknowledges " << text;
    }
};

// 李娜's client: run only as the second process, which the test below starts.
class GroupChatPeer : public GroupChatClient {
protected:
    std::vector<std::pair<std::string, std::string>> environment() override {
        std::vector<std::pair<std::string, std::string>> given;
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view text(*entry);
            const auto equals = text.find('=');
            if (text.starts_with(kPeerPrefix) && equals != std::string_view::npos) {
                given.emplace_back(std::string(text.substr(kPeerPrefix.size(), equals - kPeerPrefix.size())),
                                   std::string(text.substr(equals + 1)));
            }
        }
        return given;
    }
    // A line the first process waits for.
    static void tell(std::string_view line) { std::cout << line << std::endl; }
};

TEST_F(GroupChatPeer, DISABLED_LiNaFindsTheGroupReadsAndAnswers) {
    ASSERT_NO_FATAL_FAILURE(signInAndConnect("lina@kelvor.test", "lina2012"));
    std::shared_ptr<KNMainViewController> container;
    ASSERT_TRUE(within(10, [&] { return (container = KNNavigation::mainViewController()) != nullptr; }));
    input.drag(gfx::Point(280, 300), gfx::Point(40, 300), 0.4);
    std::shared_ptr<KNInstantMessageViewController> home;
    ASSERT_TRUE(within(10, [&] {
        const auto& talk = container->talkListController();
        home =
            talk ? std::dynamic_pointer_cast<KNInstantMessageViewController>(talk->viewControllers().front()) : nullptr;
        return home && home->isViewLoaded();
    }));
    tell("peer ready");

    // The group's row comes with the first message: under the group's name, with one unread.
    const auto& list = home->sessionListController();
    const auto groupRow = [&list]() -> std::optional<size_t> {
        for (size_t index = 0; index < static_cast<size_t>(list->sessionCount()); ++index) {
            if (list->sessionDataSource()->itemAtIndex(index)->isGroup()) {
                return index;
            }
        }
        return std::nullopt;
    };
    // The invitation brings the group's session first; the message and the group's name follow. They wait on the
    // other client and the host's threads alone: the clock stands still meanwhile, however long the other client
    // takes.
    const auto sessions = KCUserSession::service<KSChatSessionService>();
    ASSERT_TRUE(sessions);
    ASSERT_TRUE(runUntil(
        [&] {
            const auto all = sessions->sessions();
            return std::any_of(all.begin(), all.end(), [](const KSChatSessionPtr& session) {
                return session->isTargetGroup() && session->messageContent.find(kQuestion) != std::string::npos &&
                       session->targetUserName == kGroupName;
            });
        },
        90))
        << "the group's message and name reach 李娜's sessions";
    // The list shows a row's changes once its merge delay has run on the clock; a new row shows the message
    // first and its count right after, as the service fills the row in two steps.
    ASSERT_TRUE(withinChat(10, [&] {
        const auto row = groupRow();
        if (!row) {
            return false;
        }
        const auto item = list->sessionDataSource()->itemAtIndex(*row);
        return item->messageContent().find(kQuestion) != std::string::npos && item->userName() == kGroupName &&
               item->unreadMessageCount() == 1u;
    })) << "the group's row: " << (groupRow() ? list->sessionDataSource()->itemAtIndex(*groupRow())->userName() : "none");
    const size_t row = *groupRow();
    const auto& table = list->tableView();
    const auto path = ui::IndexPath::forRow(static_cast<int>(row), 0);
    const auto cell =
        std::dynamic_pointer_cast<KSSessionListTableCell>(table->dataSource()->cellForRowAtIndexPath(*table, path));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->badgeCount(), 1);
    look("group_chat_peer_list");

    input.tap(table->convertPointTo(table->rectForRowAtIndexPath(path).center(), nullptr));
    std::shared_ptr<KSChatMucDialogueViewController> screen;
    ASSERT_TRUE(within(10, [&] { return (screen = shownDialogue()) != nullptr; }));
    ASSERT_TRUE(within(10, [&] {
        const auto all = texts(*screen);
        return !all.empty() && all.back() == kQuestion;
    })) << ::testing::PrintToString(texts(*screen));
    ASSERT_NO_FATAL_FAILURE(sendFromInputBar(*screen, kAnswer));
    look("group_chat_peer_dialogue");
    tell("peer answered");
}

// 王小明's client, with the stand-in both clients use; 李娜 stays out of the new-user guide, so that her
// sign-in leads to the main screen as his does.
class GroupChatTwoClientsTest : public GroupChatClient {
protected:
    static server::StandInOptions standInOptions() {
        auto files = server::World::builtInFiles();
        std::string& accounts = files.at("accounts.json");
        const std::string guide = "\"password\": \"lina2012\",\n      \"fill_stage\": 0,\n      \"is_guide\": 1";
        if (const auto at = accounts.find(guide); at != std::string::npos) {
            accounts.replace(at, guide.size(),
                             "\"password\": \"lina2012\",\n      \"fill_stage\": 0,\n      \"is_guide\": 0");
        }
        server::StandInOptions options;
        auto world = server::World::fromTexts(files);
        if (world) {
            options.world = std::move(*world);
        }
        return options;
    }
    ~GroupChatTwoClientsTest() override {
        // The clients let go of the stand-in before it stops.
        KSAsycSocket::resetForTesting();
        NetvaneEngine::cancelAllRequest();
        shared.stop();
    }
    void SetUp() override {
        ASSERT_TRUE(shared.start());
        GroupChatClient::SetUp();
        shared.chatHost().setObserver([] { base::RunLoop::main().wakeUp(); });
    }
    std::vector<std::pair<std::string, std::string>> environment() override { return shared.clientEnvironment(); }

    // 李娜's client, this test program again with only her test, given the stand-in's variables.
    std::unique_ptr<servertest::ChildProcess> startPeer() {
        for (const auto& [name, value] : shared.clientEnvironment()) {
            setenv((std::string(kPeerPrefix) + name).c_str(), value.c_str(), 1);
        }
        // The peer runs its one test whichever shard of the program this process is: a shard's variables
        // would leave it nothing to run.
        std::vector<std::pair<std::string, std::string>> shard;
        for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"}) {
            if (const char* value = std::getenv(name)) {
                shard.emplace_back(name, value);
                unsetenv(name);
            }
        }
        auto peer = std::make_unique<servertest::ChildProcess>(
            std::filesystem::read_symlink("/proc/self/exe").string(),
            std::vector<std::string>{"--gtest_also_run_disabled_tests",
                                     "--gtest_filter=GroupChatPeer.DISABLED_LiNaFindsTheGroupReadsAndAnswers"});
        for (const auto& [name, value] : shard) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        for (const auto& [name, value] : shared.clientEnvironment()) {
            unsetenv((std::string(kPeerPrefix) + name).c_str());
        }
        return peer;
    }
    // The peer's output up to `line`; false when it ended or stayed silent for two minutes first.
    bool peerSays(servertest::ChildProcess& peer, std::string_view line) {
        while (const auto said = peer.readLine(120)) {
            peerOutput += *said + "\n";
            if (*said == line) {
                return true;
            }
        }
        return false;
    }

    server::StandInServer shared{standInOptions()};
    std::string peerOutput;
};

TEST_F(GroupChatTwoClientsTest, TwoMembersOnTwoClientsWriteToEachOtherInTheirGroup) {
    const auto& accounts = shared.world().accounts();
    ASSERT_TRUE(std::any_of(accounts.begin(), accounts.end(), [](const server::WorldAccount& account) {
        return account.uid == 200000002 && !account.isGuide;
    })) << "李娜 signs in past the new-user guide";
    ASSERT_NO_FATAL_FAILURE(signInAndConnect("xiaoming@kelvor.test", "xiaoming123"));
    const auto peer = startPeer();
    ASSERT_TRUE(peer->started());
    ASSERT_TRUE(peerSays(*peer, "peer ready")) << peerOutput;

    const auto service = KCUserSession::service<KNChatMucService>();
    ASSERT_TRUE(service);
    ASSERT_NE(service->createRoom({200000002, 200000003}, std::string()), 0u);
    // The room's making and the peer's answer come over the chat's threads alone: the clock stands still.
    ASSERT_TRUE(runUntil([&] { return shared.chatHost().mucRooms().rooms().size() == 1; }));
    const std::string roomId = shared.chatHost().mucRooms().rooms()[0].id;
    ASSERT_TRUE(runUntil([&] { return service->loadMucRoom(roomId, false) != nullptr; }));
    ChatRoutes::kDialogue.push({roomId, std::string(kGroupName), "YES", ChatRoutes::Dialogue::talkDomain()});
    std::shared_ptr<KSChatMucDialogueViewController> screen;
    ASSERT_TRUE(within(30, [&] { return (screen = shownDialogue()) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(sendFromInputBar(*screen, kQuestion));

    ASSERT_TRUE(peerSays(*peer, "peer answered")) << peerOutput;
    EXPECT_TRUE(runUntil([&] {
        const auto all = texts(*screen);
        return !all.empty() && all.back() == kAnswer;
    })) << ::testing::PrintToString(texts(*screen));
    look("group_chat_two_clients");
    while (const auto rest = peer->readLine(60)) {
        peerOutput += *rest + "\n";
    }
    EXPECT_EQ(peer->wait(), 0) << peerOutput;
}

} // namespace
