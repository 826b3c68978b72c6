// The conversation's main road with the assembled program, from a fresh device: the member signs in as a
// person does, opens the conversation with 李娜 by its route, reads the history the chat brought, types a
// text with an emoticon and sends it; the chat host receives it, acknowledges it, and 李娜's answer comes
// back into the open conversation.

#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/Intro/KNFeaturesViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Notifications/KCMessageListRequest.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/Socket/Core/KSXMPPCore.h"
#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "core/KCConfig.h"
#include "tests/KCCommon/NetvaneFixture.h"
#include "tests/KNClasses/Chat/Dialogue/DialogueChatSettle.h"
#include "tests/KNClasses/Launch/ProgramReset.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"
#include "tests/platform/ui/ViewSearch.h"

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using testsupport::buttonOnScreen;

// The host's clock for an answer written now.
double roadNowMillis() {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

class ChatDialogueRoadTest : public netvanetest::NetvaneFixture {
protected:
    ChatDialogueRoadTest() {
        launchtest::resetProgram();
        freshDevice();
    }
    ~ChatDialogueRoadTest() override {
        launchtest::resetProgram();
        freshDevice();
        unsetenv("KELVOR_CHAT_HOST");
        unsetenv("KELVOR_CHAT_PORT");
        KCConfig::setGlobalConfig(nullptr);
    }
    void SetUp() override {
        NetvaneFixture::SetUp();
        setenv("KELVOR_CHAT_HOST", "127.0.0.1", 1);
        setenv("KELVOR_CHAT_PORT", std::to_string(server.port(server::Endpoint::Chat)).c_str(), 1);
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        KSAsycSocket::sharedInstance()->setEventObserver([] { base::RunLoop::main().wakeUp(); });
        server.chatHost().setObserver([] { base::RunLoop::main().wakeUp(); });
    }

    static void freshDevice() {
        auto& defaults = base::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
        if (const auto config = KCConfig::globalConfig()) {
            defaults.removeObjectForKey(std::string(KNSettingManager::kFeaturesShowedKeyPrefix) + config->version());
        }
    }

    // The HTTP transfers and the chat's own threads, then the main loop: the clock never runs ahead of them.
    void settle() override {
        NetvaneFixture::settle();
        dialoguetest::settleChat();
    }
    static std::shared_ptr<ui::ViewController> top(const std::shared_ptr<ui::NavigationController>& navigation) {
        return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().back() : nullptr;
    }
    void tapOn(const ui::View& view) { input.tap(view.convertPointTo(view.bounds().center(), nullptr)); }
    static void look(const std::string& name) {
        ui::Snapshot::writePng(ui::Snapshot::screen(2), std::filesystem::current_path() / (name + ".png"));
    }

    // Guide, login screen, the new-features pages: the main container.
    void signIn() {
        const uint64_t fetched = KCMessageListRequest::fetchesEnded();
        std::shared_ptr<KNLoginGuideViewController> guide;
        ASSERT_TRUE(within(30, [&] {
            return (guide = std::dynamic_pointer_cast<KNLoginGuideViewController>(
                        top(KNNavigation::appRootNavController()))) != nullptr;
        }));
        tapOn(*guide->loginBtn());
        std::shared_ptr<KNLoginController> login;
        ASSERT_TRUE(within(30, [&] {
            return (login = std::dynamic_pointer_cast<KNLoginController>(top(KNNavigation::appRootNavController()))) !=
                   nullptr;
        }));
        advanceBy(1);
        for (const auto& [field, text] : {std::pair{login->emailField(), "xiaoming@kelvor.test"},
                                          std::pair{login->passwordField(), "xiaoming123"}}) {
            tapOn(*field);
            ui::Keyboard::sharedInstance().typeText(text);
        }
        tapOn(*login->loginBtn());
        std::shared_ptr<KNFeaturesViewController> pages;
        ASSERT_TRUE(within(30, [&] {
            return (pages = std::dynamic_pointer_cast<KNFeaturesViewController>(
                        KNNavigation::appRootNavController()->presentedViewController())) != nullptr;
        }));
        for (int page = 1; page < KNFeaturesViewController::kPageCount; ++page) {
            input.drag({280, 300}, {40, 300}, 0.2);
            advanceBy(1);
        }
        tapOn(*pages->startButton());
        ASSERT_TRUE(within(30, [&] {
            const auto main = KNNavigation::mainViewController();
            return main && top(KNNavigation::appRootNavController()) == main &&
                   !KNNavigation::appRootNavController()->presentedViewController();
        }));
        // The member's notices, fetched at start-up, slide the notice bar over the bottom of the screen.
        ASSERT_TRUE(within(30, [&] { return KCMessageListRequest::fetchesEnded() > fetched; }));
        runUntilIdle();
        if (launchtest::closeNoticeBar()) {
            advanceBy(0.4);
        }
    }

    ui::EventInjector input;
};

TEST_F(ChatDialogueRoadTest, AFreshDeviceSendsATextWithAnEmoticonAndHearsTheAnswer) {
    ASSERT_NO_FATAL_FAILURE(launchtest::assembleAndLaunch());
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The chat logs in after the sign-in and brings 李娜's offline messages.
    ASSERT_TRUE(withinChat(30, [&] {
        const auto store = KCUserSession::serviceForTesting<KSMessageService>();
        return store && store->getLastMessagesWithUserId("200000001", "200000002", 20, false).size() >= 5;
    }));

    KNNavigation::pushFromNavWithPath(std::string(KSChatMucDialogueViewController::kRoute),
                                      base::Value(base::Dictionary{{"uid", base::Value("200000002")},
                                                                   {"name", base::Value("李娜")},
                                                                   {"domain", base::Value("talk.kelvor.com")}}));
    std::shared_ptr<KSChatMucDialogueViewController> screen;
    ASSERT_TRUE(within(30, [&] {
        const auto main = KNNavigation::mainViewController();
        for (const auto& navigation :
             {main ? main->activeContentViewController() : nullptr, main ? main->talkListController() : nullptr}) {
            if (const auto shown = std::dynamic_pointer_cast<KSChatMucDialogueViewController>(top(navigation))) {
                screen = shown;
            }
        }
        return screen && screen->isViewLoaded();
    }));
    advanceBy(1);
    const auto history = launchtest::dialogueTexts(*screen);
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back(), "我先进去占座了");

    tapOn(*screen->bottomToolBar()->textView());
    ASSERT_TRUE(screen->bottomToolBar()->textView()->isFirstResponder());
    ui::Keyboard::sharedInstance().typeText("好的(微笑)");
    ui::Keyboard::sharedInstance().pressReturn();
    // The text, its acknowledgement and the answer travel on the socket's and the host's own threads: the clock
    // stands still until they arrive (a clock run ahead would time the send out on a loaded machine).
    ASSERT_TRUE(runUntil([&] {
        const auto sent = server.chatHost().messages();
        return !sent.empty() && sent.back().text.find("好的(微笑)") != std::string::npos;
    }));
    ASSERT_TRUE(runUntil([&] {
        const auto all = screen->dataSource()->getAllMessages();
        return !all.empty() && all.back()->isSend() && all.back()->messageState() == 3;
    }));

    const auto answer = server.chatHost().ledger().seed(200000002, "李娜", 200000001, "<font>那我们明天见</font>",
                                                        roadNowMillis(), false);
    ASSERT_TRUE(server.chatHost().push(200000001, answer.stanza));
    ASSERT_TRUE(runUntil([&] { return launchtest::dialogueTexts(*screen).back() == "那我们明天见"; }));
    advanceBy(1);
    look("chat_dialogue_road");
}

} // namespace
