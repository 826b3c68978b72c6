// Two members in one group, each on a client of their own from a fresh device, against one stand-in: 王小明's
// client runs in this process, 李娜's in a second process of this test program, pointed at the same stand-in.
// In a discussion group: 王小明 makes a group with 李娜 and 张伟 and writes to it; 李娜 finds the group in her
// session list under its name with an unread badge, opens it, reads the message and answers through the
// input bar; the answer reaches 王小明's open conversation. In a location group: 李娜 joins 王小明's
// 五道口美食群 from its page and writes from its conversation; her message reaches his sessions, and his answer
// her open conversation.

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Chat/Home/KNInstantMessageViewController.h"
#include "KNClasses/Chat/Home/KNSessionListViewController.h"
#include "KNClasses/Chat/Home/KSSessionListDataSource.h"
#include "KNClasses/Chat/Home/KSSessionListTableCell.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Chat/Session/KSChatSessionItem.h"
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Groups/GroupsRoutes.h"
#include "KNClasses/Groups/KNGroupMainProfileViewController.h"
#include "tests/KNClasses/Launch/ProgramReset.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"
#include "tests/server/ChildProcess.h"
#include "tests/support/ClientReset.h"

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
#include "platform/web/WebEngine.h"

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
constexpr uint32_t kFoodGroup = 7002;
constexpr std::string_view kFoodGroupName = "五道口美食群";
constexpr std::string_view kFoodQuestion = "新人报到，求推荐一家火锅";
constexpr std::string_view kFoodAnswer = "欢迎！去海底捞吧";
// What the first client's process hands the second: the stand-in's variables under this prefix.
constexpr std::string_view kPeerPrefix = "GROUP_PEER_";

// The chat of a client that signs in through the login screen, both processes alike.
class GroupChatClient : public launchtest::SignedInLaunchTest {
protected:
    ~GroupChatClient() override {
        testsupport::restart<KSAsycSocket>();
        unsetenv("KELVOR_CHAT_HOST");
        unsetenv("KELVOR_CHAT_PORT");
    }
    void SetUp() override {
        SignedInLaunchTest::SetUp();
        for (const auto& [name, value] : environment()) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        KSAsycSocket::sharedInstance()->setEventObserver([] { base::RunLoop::main().wakeUp(); });
    }
    // The stand-in's variables this client runs with.
    virtual std::vector<std::pair<std::string, std::string>> environment() = 0;

    // Signed in, past the update offer, with the chat connected.
    void signInAndConnect(const std::string& account, const std::string& password) {
        ASSERT_NO_FATAL_FAILURE(signInAs(account, password));
        ASSERT_NO_FATAL_FAILURE(passStartupChain());
        // The start-up chain's chat step, which the sign-in's chain leaves to the next start.
        if (!KSShellChat::get()->isSocketConnected()) {
            KSShellChat::get()->forceRestartSession();
        }
        ASSERT_TRUE(withinChat(30, [] { return KSShellChat::get()->isSocketConnected(); }));
    }
    // The screen of that class shown on the content's or the chat area's navigation.
    template <class Screen> static std::shared_ptr<Screen> shown() {
        const auto main = KNNavigation::mainViewController();
        for (const auto& navigation :
             {main ? main->activeContentViewController() : nullptr, main ? main->talkListController() : nullptr}) {
            const auto screen =
                navigation ? std::dynamic_pointer_cast<Screen>(navigation->topViewController()) : nullptr;
            if (screen && screen->isViewLoaded()) {
                return screen;
            }
        }
        return nullptr;
    }
    static std::shared_ptr<KSChatMucDialogueViewController> shownDialogue() {
        return shown<KSChatMucDialogueViewController>();
    }
};

// 李娜's client: run only as the second process, which the test below starts.
class GroupChatPeer : public GroupChatClient {
protected:
    ~GroupChatPeer() override { web::WebEngine::setPrewarmingForTesting(true); }
    void SetUp() override {
        // Her client opens no page: the feed's warming would start WebKit's processes for nothing.
        web::WebEngine::setPrewarmingForTesting(false);
        GroupChatClient::SetUp();
    }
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
    const auto sessions = KCUserSession::serviceForTesting<KSChatSessionService>();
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
    ASSERT_TRUE(withinChat(10,
                           [&] {
                               const auto row = groupRow();
                               if (!row) {
                                   return false;
                               }
                               const auto item = list->sessionDataSource()->itemAtIndex(*row);
                               return item->messageContent().find(kQuestion) != std::string::npos &&
                                      item->userName() == kGroupName && item->unreadMessageCount() == 1u;
                           }))
        << "the group's row: "
        << (groupRow() ? list->sessionDataSource()->itemAtIndex(*groupRow())->userName() : "none");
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
        const auto all = launchtest::dialogueTexts(*screen);
        return !all.empty() && all.back() == kQuestion;
    })) << ::testing::PrintToString(launchtest::dialogueTexts(*screen));
    ASSERT_NO_FATAL_FAILURE(sendFromInputBar(*screen, kAnswer));
    look("group_chat_peer_dialogue");
    tell("peer answered");
}

TEST_F(GroupChatPeer, DISABLED_LiNaJoinsTheFoodGroupWritesAndReadsTheAnswer) {
    ASSERT_NO_FATAL_FAILURE(signInAndConnect("lina@kelvor.test", "lina2012"));
    // The group's page: 申请加入 lets her in at once (a group of type 0), and the chat button it then shows on
    // the bar opens the group's conversation.
    GroupsRoutes::kGroupPage.push({kFoodGroup, std::nullopt});
    std::shared_ptr<KNGroupMainProfileViewController> page;
    ASSERT_TRUE(within(30, [&] {
        page = shown<KNGroupMainProfileViewController>();
        return page && page->userActionButton() &&
               page->userActionButton()->titleForState(ui::ControlStateNormal) ==
                   KNGroupMainProfileViewController::kJoinTitle;
    }));
    advanceBy(1);
    tapOn(*page->userActionButton());
    ASSERT_TRUE(within(30, [&] {
        return page->eGroupProfileType() == KNGroupMainProfileViewController::kMember &&
               !page->navBar()->extendButtons().empty();
    })) << "she joins";
    advanceBy(2);
    tapOn(*page->navBar()->extendButtons().back());
    std::shared_ptr<KSChatMucDialogueViewController> screen;
    ASSERT_TRUE(within(10, [&] { return (screen = shownDialogue()) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(sendFromInputBar(*screen, kFoodQuestion));
    tell("peer wrote");

    EXPECT_TRUE(runUntil(
        [&] {
            const auto all = launchtest::dialogueTexts(*screen);
            return !all.empty() && all.back() == kFoodAnswer;
        },
        90))
        << "the owner's answer reaches her conversation: "
        << ::testing::PrintToString(launchtest::dialogueTexts(*screen));
    look("location_group_peer_dialogue");
    tell("peer read");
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
        testsupport::restart<KSAsycSocket>();
        NetvaneEngine::cancelAllRequest();
        shared.stop();
    }
    void SetUp() override {
        ASSERT_TRUE(shared.start());
        GroupChatClient::SetUp();
        shared.chatHost().setObserver([] { base::RunLoop::main().wakeUp(); });
    }
    std::vector<std::pair<std::string, std::string>> environment() override { return shared.clientEnvironment(); }

    // 李娜's client, this test program again with only her test (the name after "GroupChatPeer.DISABLED_"),
    // given the stand-in's variables.
    std::unique_ptr<servertest::ChildProcess> startPeer(const std::string& test) {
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
                                     "--gtest_filter=GroupChatPeer.DISABLED_" + test});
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
    const auto peer = startPeer("LiNaFindsTheGroupReadsAndAnswers");
    ASSERT_TRUE(peer->started());
    ASSERT_TRUE(peerSays(*peer, "peer ready")) << peerOutput;

    const auto service = KCUserSession::serviceForTesting<KNChatMucService>();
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
        const auto all = launchtest::dialogueTexts(*screen);
        return !all.empty() && all.back() == kAnswer;
    })) << ::testing::PrintToString(launchtest::dialogueTexts(*screen));
    look("group_chat_two_clients");
    while (const auto rest = peer->readLine(60)) {
        peerOutput += *rest + "\n";
    }
    EXPECT_EQ(peer->wait(), 0) << peerOutput;
}

TEST_F(GroupChatTwoClientsTest, ALocationGroupsMembersOnTwoClientsWriteToEachOther) {
    ASSERT_NO_FATAL_FAILURE(signInAndConnect("xiaoming@kelvor.test", "xiaoming123"));
    const auto peer = startPeer("LiNaJoinsTheFoodGroupWritesAndReadsTheAnswer");
    ASSERT_TRUE(peer->started());
    ASSERT_TRUE(peerSays(*peer, "peer wrote")) << peerOutput;

    // Her message reaches the owner's sessions under the group, over the chat's threads alone.
    const auto sessions = KCUserSession::serviceForTesting<KSChatSessionService>();
    ASSERT_TRUE(sessions);
    const std::string room = std::to_string(kFoodGroup);
    ASSERT_TRUE(runUntil([&] {
        const auto all = sessions->sessions();
        return std::any_of(all.begin(), all.end(), [&](const KSChatSessionPtr& session) {
            return session->isTargetGroup() && session->targetUserId == room &&
                   session->messageContent.find(kFoodQuestion) != std::string::npos;
        });
    })) << "李娜's message reaches 王小明's sessions";
    ChatRoutes::kDialogue.push({room, std::string(kFoodGroupName), "YES", ChatRoutes::Dialogue::talkDomain()});
    std::shared_ptr<KSChatMucDialogueViewController> screen;
    ASSERT_TRUE(within(30, [&] { return (screen = shownDialogue()) != nullptr; }));
    ASSERT_TRUE(within(10, [&] {
        const auto all = launchtest::dialogueTexts(*screen);
        return std::find(all.begin(), all.end(), kFoodQuestion) != all.end();
    })) << ::testing::PrintToString(launchtest::dialogueTexts(*screen));
    ASSERT_NO_FATAL_FAILURE(sendFromInputBar(*screen, kFoodAnswer));
    look("location_group_two_clients");

    ASSERT_TRUE(peerSays(*peer, "peer read")) << peerOutput;
    while (const auto rest = peer->readLine(60)) {
        peerOutput += *rest + "\n";
    }
    EXPECT_EQ(peer->wait(), 0) << peerOutput;
}

} // namespace
