// Discussion groups in the assembled program, from a fresh device: a person signs in, opens the chat home,
// starts a chat with two friends from the group picker, lands in the new group's conversation, renames the
// group, and finds the group's info lines (the invitation and the new name) in the conversation, and the
// members on the group's info page.

#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"
#include "KNClasses/Chat/Home/KNInstantMessageViewController.h"
#include "KNClasses/Chat/Muc/KNChatMucRoomInfoViewController.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsTableItemCell.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsViewController.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/Intro/KNFeaturesViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "core/KCConfig.h"
#include "tests/KCCommon/NetvaneFixture.h"
#include "tests/KNClasses/Launch/ProgramReset.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"
#include "tests/platform/ui/ViewSearch.h"
#include "tests/support/ClientReset.h"

#include "platform/base/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

namespace {

using testsupport::buttonOnScreen;

class RoomsLaunchTest : public netvanetest::NetvaneFixture {
protected:
    RoomsLaunchTest() { roomsFreshDevice(); }
    ~RoomsLaunchTest() override {
        testsupport::restart<KSAsycSocket>();
        roomsFreshDevice();
        unsetenv("KELVOR_CHAT_HOST");
        unsetenv("KELVOR_CHAT_PORT");
    }
    void SetUp() override {
        NetvaneFixture::SetUp();
        setenv("KELVOR_CHAT_HOST", "127.0.0.1", 1);
        setenv("KELVOR_CHAT_PORT", std::to_string(server.port(server::Endpoint::Chat)).c_str(), 1);
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        KSAsycSocket::sharedInstance()->setEventObserver([] { base::RunLoop::main().wakeUp(); });
        server.chatHost().setObserver([] { base::RunLoop::main().wakeUp(); });
    }
    static void roomsFreshDevice() {
        launchtest::resetProgram();
        base::UserDefaults::standardUserDefaults().removeObjectForKey(
            std::string(KNSettingManager::kFeaturesShowedKeyPrefix) + KCConfig::globalConfig()->version());
    }
    void settle() override {
        NetvaneFixture::settle();
        for (const auto& window : ui::Application::sharedInstance().windows()) {
            window->layoutIfNeeded();
        }
    }
    void tapOn(const ui::View& view) { input.tap(view.convertPointTo(view.bounds().center(), nullptr)); }
    static std::shared_ptr<ui::ViewController> top() {
        const auto navigation = KNNavigation::appRootNavController();
        return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().back() : nullptr;
    }
    void signIn() {
        std::shared_ptr<KNLoginGuideViewController> guide;
        ASSERT_TRUE(within(
            30, [&] { return (guide = std::dynamic_pointer_cast<KNLoginGuideViewController>(top())) != nullptr; }));
        tapOn(*guide->loginBtn());
        std::shared_ptr<KNLoginController> login;
        ASSERT_TRUE(
            within(30, [&] { return (login = std::dynamic_pointer_cast<KNLoginController>(top())) != nullptr; }));
        advanceBy(1);
        for (const auto& [field, text] : {std::pair{login->emailField(), "xiaoming@kelvor.test"},
                                          std::pair{login->passwordField(), "xiaoming123"}}) {
            tapOn(*field);
            ui::Keyboard::sharedInstance().typeText(text);
        }
        runUntilIdle();
        tapOn(*login->loginBtn());
        ASSERT_TRUE(within(30, [] { return KCMainUser::sharedInstance()->userId().value_or(0) == 200000001; }));
        // A first sign-in shows the features' pages; the last one's button leads into the client.
        std::shared_ptr<KNFeaturesViewController> pages;
        ASSERT_TRUE(within(30, [&] {
            pages = std::dynamic_pointer_cast<KNFeaturesViewController>(
                KNNavigation::appRootNavController()->presentedViewController());
            return pages != nullptr;
        }));
        advanceBy(1);
        for (int page = 1; page < KNFeaturesViewController::kPageCount; ++page) {
            input.drag({280, 300}, {40, 300}, 0.2);
            advanceBy(1);
        }
        tapOn(*pages->startButton());
        ASSERT_TRUE(within(30, [] {
            const auto main = KNNavigation::mainViewController();
            return main && top() == main && !KNNavigation::appRootNavController()->presentedViewController();
        }));
    }
    // The info lines stored in the room's conversation, oldest first.
    static std::vector<std::string> roomLines(const std::string& roomId) {
        std::vector<std::string> lines;
        if (const auto messages = KCUserSession::serviceForTesting<KSMessageService>()) {
            for (const auto& message : messages->getLastMessagesWithUserId("200000001", roomId, 50, true)) {
                lines.insert(lines.begin(), message->summary());
            }
        }
        return lines;
    }
    static bool hasLine(const std::vector<std::string>& lines, const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    ui::EventInjector input;
};

TEST_F(RoomsLaunchTest, AFreshDeviceMakesAGroupFromFriendsRenamesItAndSeesTheInfoLines) {
    ASSERT_NO_FATAL_FAILURE(launchtest::assembleAndLaunch());
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The start-up chain's chat step, which the sign-in's chain leaves to the next start.
    if (!KSShellChat::get()->isSocketConnected()) {
        KSShellChat::get()->forceRestartSession();
    }
    ASSERT_TRUE(withinChat(30, [] { return KSShellChat::get()->isSocketConnected(); }))
        << server.chatHost().openConnections() << " " << server.chatHost().loginTypes().size();

    ASSERT_TRUE(within(30, launchtest::startupChainEnded)) << "the start-up chain ends";
    // The first sign-in's slide to the chat list comes to its end.
    advanceBy(1);

    // The chat home, shown after a first sign-in (or uncovered by sliding the content aside); its chat button
    // opens the group picker.
    std::shared_ptr<KNMainViewController> container;
    ASSERT_TRUE(withinChat(10, [&] { return (container = KNNavigation::mainViewController()) != nullptr; }));
    if (container->mainViewStatus() != KNMainViewController::kStatusTalkList) {
        input.drag(gfx::Point(280, 300), gfx::Point(40, 300), 0.4);
    }
    std::shared_ptr<KNInstantMessageViewController> home;
    ASSERT_TRUE(withinChat(10, [&] {
        const auto& talk = container->talkListController();
        home =
            talk ? std::dynamic_pointer_cast<KNInstantMessageViewController>(talk->viewControllers().front()) : nullptr;
        return home && home->isViewLoaded();
    }));
    tapOn(*home->startChatBtn());
    std::shared_ptr<KNChatMucFriendsViewController> picker;
    ASSERT_TRUE(withinChat(10, [&] {
        const auto root = KNNavigation::appRootNavController();
        const auto shown =
            root ? std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController()) : nullptr;
        picker = shown ? std::dynamic_pointer_cast<KNChatMucFriendsViewController>(shown->viewControllers().front())
                       : nullptr;
        return picker && picker->isViewLoaded();
    }));
    // The member's friends: from the store when the start-up brought them, else from a tap on refresh.
    if (!withinChat(5, [&] { return picker->friendsModel().chatPersons().size() == 3; })) {
        tapOn(*picker->navBar()->rightButton());
    }
    ASSERT_TRUE(withinChat(10, [&] { return picker->friendsModel().chatPersons().size() == 3; }));
    auto& table = *picker->tableView();
    // The picker slides up over the chat home; the person picks once its rows are the ones under the finger.
    ASSERT_TRUE(withinChat(2, [&] {
        const auto window = table.window();
        const auto hit =
            window ? window->hitTest(table.convertPointTo(table.bounds().center(), nullptr), nullptr) : nullptr;
        return hit && hit->isDescendantOfView(&table);
    }));
    std::vector<ui::IndexPath> chosen;
    for (int section = KNChatMucFriendsViewController::kFixedSections; section < table.numberOfSections(); ++section) {
        for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
            const auto path = ui::IndexPath::forRow(row, section);
            const auto cell = std::dynamic_pointer_cast<KNChatMucFriendsTableItemCell>(
                table.dataSource()->cellForRowAtIndexPath(table, path));
            if (cell && (cell->friendName() == "李娜" || cell->friendName() == "张伟")) {
                chosen.push_back(path);
            }
        }
    }
    ASSERT_EQ(chosen.size(), 2u);
    for (const auto& path : chosen) {
        table.scrollToRowAtIndexPath(path, ui::TableViewScrollPosition::Middle, false);
        settle();
        input.tap(table.convertPointTo(table.rectForRowAtIndexPath(path).center(), nullptr));
        advanceBy(0.5);
    }
    ASSERT_EQ(picker->selectedFriendsView()->getSelectItem().size(), 2u);
    ui::Snapshot::writePng(ui::Snapshot::screen(), "rooms_launch_picker.png");
    tapOn(*picker->selectedFriendsView()->okButton());

    // The group is made on the chat host (over the chat's threads alone, the clock standing still) and its
    // conversation opens.
    ASSERT_TRUE(runUntil([&] { return server.chatHost().mucRooms().rooms().size() == 1; }));
    const std::string roomId = server.chatHost().mucRooms().rooms()[0].id;
    const auto talk = container->talkListController();
    ASSERT_TRUE(withinChat(30, [&] {
        return talk &&
               KNControllerFactory::isKindOfClass(talk->topViewController().get(), "KSChatMucDialogueViewController");
    }));
    const auto service = KCUserSession::serviceForTesting<KNChatMucService>();
    ASSERT_TRUE(service);
    const auto room = service->loadMucRoom(roomId, false);
    ASSERT_TRUE(room);
    EXPECT_EQ(room->roomName(), "王小明、李娜、张伟");
    // The invitation's line comes back over the chat's and the host's threads alone: the clock stands still.
    ASSERT_TRUE(runUntil([&] { return hasLine(roomLines(roomId), "你邀请李娜、张伟加入了讨论组"); }))
        << ::testing::PrintToString(roomLines(roomId));

    // A new name reaches the store and the conversation's info lines.
    ASSERT_NE(service->setName(roomId, std::string("周末约饭")), 0u);
    // The renaming goes over the chat's and the host's threads alone: the clock stands still meanwhile.
    ASSERT_TRUE(runUntil([&] {
        const auto renamed = service->loadMucRoom(roomId, false);
        return renamed && renamed->roomName() == "周末约饭" &&
               hasLine(roomLines(roomId), "你修改讨论组名称为“周末约饭”");
    })) << ::testing::PrintToString(roomLines(roomId));
    EXPECT_EQ(server.chatHost().mucRooms().room(roomId)->name, "周末约饭");

    // The group's info page lists its three members, the signed-in member first.
    KNNavigation::pushFromNavWithPath(
        "KNChatMucRoomInfoViewController",
        base::Value(base::Dictionary{{"roomId", base::Value(roomId)}, {"roomName", base::Value("周末约饭")}}));
    std::shared_ptr<KNChatMucRoomInfoViewController> info;
    ASSERT_TRUE(withinChat(30, [&] {
        info = std::dynamic_pointer_cast<KNChatMucRoomInfoViewController>(talk->topViewController());
        return info && info->shownMembers().size() == 3;
    }));
    EXPECT_EQ(info->shownMembers().front()->uid(), 200000001);
    ui::Snapshot::writePng(ui::Snapshot::screen(), "rooms_launch_info.png");
}

} // namespace
