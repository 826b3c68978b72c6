// A person's first minutes with the assembled program, from a fresh device (no sign-in, no flags): the login
// guide, the login screen, the new-features pages and the main container, all reached by touches and typing;
// then a restart of the signed-in client on the same data and the same stand-in, which goes straight to the
// main container.

#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"
#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNMiniSetView.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/Intro/KNFeaturesViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Launch/KSAppLaunch.h"
#include "KNClasses/Notifications/KCMessageListRequest.h"

#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"
#include "tests/KCCommon/NetvaneFixture.h"
#include "tests/KNClasses/Launch/ProgramReset.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"
#include "tests/platform/ui/ViewSearch.h"

#include "platform/base/UserDefaults.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr int64_t kMember = 200000001;

class FirstMinutesTest : public netvanetest::NetvaneFixture {
protected:
    FirstMinutesTest() {
        reset();
        forgetDevice();
    }
    ~FirstMinutesTest() override {
        reset();
        forgetDevice();
    }

    static void reset() { launchtest::resetProgram(); }
    // The settings a device that never ran the client has not got.
    static void forgetDevice() {
        auto& defaults = base::UserDefaults::standardUserDefaults();
        for (const std::string& key :
             {std::string(KCMainUser::kLastLoginUserIdKey),
              std::string(KNSettingManager::kFeaturesShowedKeyPrefix) + KCConfig::globalConfig()->version(),
              std::string("kelvor_iphone_app_version")}) {
            defaults.removeObjectForKey(key);
        }
    }

    void launch() {
        const auto delegate = KSAppLaunch::prepare({});
        ASSERT_TRUE(delegate) << delegate.error();
        ui::Application::sharedInstance().launch(*delegate);
        runUntilIdle();
    }

    static std::shared_ptr<ui::NavigationController> root() { return KNNavigation::appRootNavController(); }
    static std::shared_ptr<ui::ViewController> top() {
        const auto navigation = root();
        return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().back() : nullptr;
    }
    template <class T> std::shared_ptr<T> waitFor(const std::function<std::shared_ptr<ui::ViewController>()>& where) {
        std::shared_ptr<T> screen;
        EXPECT_TRUE(within(30,
                           [&] {
                               screen = std::dynamic_pointer_cast<T>(where());
                               return screen != nullptr;
                           }))
            << "no " << typeid(T).name();
        return screen;
    }
    template <class T> std::shared_ptr<T> waitForTop() { return waitFor<T>(&top); }

    void tapOn(const ui::View& view) { input.tap(view.convertPointTo(view.bounds().center(), nullptr)); }
    void type(const std::shared_ptr<ui::TextField>& field, const std::string& text) {
        tapOn(*field);
        ASSERT_TRUE(field->isFirstResponder());
        ui::Keyboard::sharedInstance().typeText(text);
    }
    void look(const std::string& name) {
        ui::Snapshot::writePng(ui::Snapshot::screen(2), std::filesystem::current_path() / (name + ".png"));
    }

    // From the guide to the main container, as a person goes.
    void signInFromTheGuide() {
        const uint64_t fetched = KCMessageListRequest::fetchesEnded();
        const auto guide = waitForTop<KNLoginGuideViewController>();
        ASSERT_NE(guide, nullptr);
        look("first_guide");
        tapOn(*guide->loginBtn());
        const auto login = waitForTop<KNLoginController>();
        ASSERT_NE(login, nullptr);
        advanceBy(1);
        ASSERT_NO_FATAL_FAILURE(type(login->emailField(), "xiaoming@kelvor.test"));
        ASSERT_NO_FATAL_FAILURE(type(login->passwordField(), "xiaoming123"));
        runUntilIdle();
        ASSERT_TRUE(login->loginBtn()->isEnabled());
        look("first_login");
        tapOn(*login->loginBtn());

        // Never seen on this device: the new-features pages come over the login screen.
        const auto pages = waitFor<KNFeaturesViewController>([] { return root()->presentedViewController(); });
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(KCMainUser::sharedInstance()->userId(), kMember);
        look("first_features");
        advanceBy(10);
        // The start-up chain waits for the member to leave the pages.
        EXPECT_TRUE(standIn->log().forMethod("phoneclient/getUpdateInfo").empty());
        ASSERT_NO_FATAL_FAILURE(leaveThePages(*pages));
        // The member's notices, fetched at start-up, slide the notice bar over the bottom of the screen.
        ASSERT_TRUE(within(30, [&] { return KCMessageListRequest::fetchesEnded() > fetched; }));
        runUntilIdle();
        if (launchtest::closeNoticeBar()) {
            advanceBy(0.4);
        }
    }

    // Pages to the last new-features page and presses its start button: the main container follows.
    void leaveThePages(const KNFeaturesViewController& pages) {
        for (int page = 1; page < KNFeaturesViewController::kPageCount; ++page) {
            input.drag({280, 300}, {40, 300}, 0.2);
            advanceBy(1);
        }
        look("first_features_last");
        tapOn(*pages.startButton());

        ASSERT_TRUE(within(30, [&] {
            const auto main = KNNavigation::mainViewController();
            return main && top() == main && !root()->presentedViewController();
        })) << "the main container did not come";
        advanceBy(1);
        look("first_main");
    }

    // Points the client's configuration at a stand-in, as the program does at start.
    void talkTo(server::StandInServer& servers) {
        standIn = &servers;
        setenv("KELVOR_API_HOST", hostOf(servers, server::Endpoint::Api).c_str(), 1);
        setenv("KELVOR_FAILOVER_HOST", hostOf(servers, server::Endpoint::Failover).c_str(), 1);
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
    }
    static std::string hostOf(const server::StandInServer& servers, server::Endpoint endpoint) {
        return "127.0.0.1:" + std::to_string(servers.port(endpoint));
    }

    ui::EventInjector input;
    server::StandInServer* standIn = &server;
};

TEST_F(FirstMinutesTest, AFirstSignInGoesThroughTheNewFeaturesToTheMainContainer) {
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(signInFromTheGuide());
    EXPECT_EQ(server.log().forMethod("client/login").size(), 1u);
    EXPECT_EQ(root()->viewControllers().size(), 1u);
    EXPECT_TRUE(KNSettingManager::FeaturesShowedValue());
    // The update check asks with the client's own version, which the stand-in takes for the latest: the start-up
    // chain ends with no offer on screen.
    ASSERT_TRUE(within(30, launchtest::startupChainEnded));
    const auto asked = server.lastRequest("phoneclient/getUpdateInfo");
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->params.value("version"), KCConfig::globalConfig()->version());
    EXPECT_FALSE(KCConfig::globalConfig()->version().empty());
    EXPECT_TRUE(BlockBackground::sharedInstance()->isHidden()) << "no update offer";
    EXPECT_EQ(testsupport::buttonOnScreen("立即更新"), nullptr);
}

TEST_F(FirstMinutesTest, ARestartOfASignedInClientOpensTheMainContainer) {
    // The stand-in keeps its state in the data folder, as the program's does.
    server::StandInOptions options;
    options.stateDir = dir.path() / "stand-in";
    auto first = std::make_unique<server::StandInServer>(options);
    ASSERT_TRUE(first->start());
    talkTo(*first);
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(signInFromTheGuide());

    // The process ends, and the stand-in with it; the data folder stays.
    settle();
    reset();
    first.reset();
    server::StandInServer second(options);
    ASSERT_TRUE(second.start());
    talkTo(second);
    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_EQ(KCMainUser::sharedInstance()->userId(), kMember);
    const auto main = KNNavigation::mainViewController();
    ASSERT_NE(main, nullptr) << "a signed-in member starts in the main container";
    EXPECT_EQ(top(), main);
    EXPECT_EQ(root()->presentedViewController(), nullptr);
    ASSERT_NE(main->activeContentViewController(), nullptr);
    look("restart_main");

    // The automatic sign-in of the start-up chain is accepted: the chain goes on to the update check, and
    // the guide does not come back.
    EXPECT_TRUE(within(30, [&] { return !second.log().forMethod("phoneclient/getUpdateInfo").empty(); }))
        << "the start-up chain stopped";
    settle();
    EXPECT_EQ(second.lastRequest("phoneclient/getUpdateInfo")->params.value("version"),
              KCConfig::globalConfig()->version());
    EXPECT_TRUE(BlockBackground::sharedInstance()->isHidden()) << "no update offer after a restart either";
    EXPECT_EQ(second.log().forMethod("client/getLoginInfo").size(), 1u);
    EXPECT_EQ(top(), main);
    EXPECT_TRUE(KCMainUser::sharedInstance()->checkLoginInfo());
    reset();
}

TEST_F(FirstMinutesTest, AfterAnUpdateASignedInMemberSeesTheNewFeaturesFirst) {
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(signInFromTheGuide());
    settle();
    reset();
    server.log().clear();

    // The new version's pages were never shown on this device.
    base::UserDefaults::standardUserDefaults().removeObjectForKey(
        std::string(KNSettingManager::kFeaturesShowedKeyPrefix) + KCConfig::globalConfig()->version());
    ASSERT_NO_FATAL_FAILURE(launch());
    const auto pages = waitFor<KNFeaturesViewController>([] { return root()->presentedViewController(); });
    ASSERT_NE(pages, nullptr);
    for (const auto& screen : root()->viewControllers()) {
        EXPECT_EQ(std::dynamic_pointer_cast<KNLoginGuideViewController>(screen), nullptr);
    }
    ASSERT_NO_FATAL_FAILURE(leaveThePages(*pages));
    EXPECT_TRUE(KNSettingManager::FeaturesShowedValue());
}

TEST_F(FirstMinutesTest, ADragOnTheLoginScreenLeavesItInPlace) {
    ASSERT_NO_FATAL_FAILURE(launch());
    const auto guide = waitForTop<KNLoginGuideViewController>();
    ASSERT_NE(guide, nullptr);
    tapOn(*guide->loginBtn());
    const auto login = waitForTop<KNLoginController>();
    ASSERT_NE(login, nullptr);
    advanceBy(1);

    const auto& stack = root()->view();
    for (const auto& [from, to] : std::vector<std::pair<gfx::Point, gfx::Point>>{
             {{300, 400}, {20, 400}}, {{20, 400}, {300, 400}}, {{300, 30}, {60, 30}}}) {
        input.drag(from, to, 0.4);
        advanceBy(1);
        EXPECT_EQ(stack->frame().x(), 0) << from.x << "," << from.y << " to " << to.x << "," << to.y;
        EXPECT_EQ(top(), login);
    }
}

// The menu opened either way a person opens it takes the first tap on its gear, and the gear's popup opens
// the settings.
TEST_F(FirstMinutesTest, TheFirstTapOnTheGearOfAMenuJustOpenedOpensItsPopup) {
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(signInFromTheGuide());
    const auto main = KNNavigation::mainViewController();
    ASSERT_NE(main, nullptr);
    const auto content = main->activeContentViewController();
    ASSERT_NE(content, nullptr);

    // The start-up chain's update check is answered.
    ASSERT_TRUE(within(30, [&] { return !server.log().forMethod("phoneclient/getUpdateInfo").empty(); }));
    advanceBy(1);

    // A first sign-in leaves the talk list uncovered; a tap on the feed's strip at the left brings the feed back.
    ASSERT_EQ(content->view()->frame().x(), KNMainViewController::kTalkListLeft);
    input.tap({15, 400});
    advanceBy(1);
    ASSERT_EQ(content->view()->frame().x(), 0);

    const std::vector<std::pair<std::string, std::function<void()>>> ways{
        {"the menu button",
         [&] {
             input.tap({22, 42});
         }},
        // Past a quarter of the screen, on the title bar: the feed's list keeps its own drags.
        {"a slide of the title bar",
         [&] {
             input.drag({40, 30}, {200, 30}, 0.3);
         }},
    };
    for (const auto& [way, open] : ways) {
        SCOPED_TRACE(way);
        open();
        advanceBy(1);
        ASSERT_EQ(content->view()->frame().x(), KNMainViewController::kCatalogLeft);
        const auto menu = std::dynamic_pointer_cast<KNMainCatalogViewController>(
            main->catalogNavViewController()->topViewController());
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->miniSetView()->isHidden());

        tapOn(*menu->settingButton());
        advanceBy(1);
        ASSERT_FALSE(menu->miniSetView()->isHidden()) << "the first tap on the gear was lost";
        if (way == ways.front().first) {
            // A tap beside the popup closes it, a tap on the feed's edge closes the menu.
            input.tap({60, 200});
            advanceBy(1);
            EXPECT_TRUE(menu->miniSetView()->isHidden());
            input.tap({305, 400});
            advanceBy(1);
            ASSERT_EQ(content->view()->frame().x(), 0);
            continue;
        }
        look("first_menu_gear");
        tapOn(*menu->miniSetView()->setButton());
        EXPECT_TRUE(within(10, [&] { return main->controllerInitInfo().classURL() == "setting"; }))
            << "the settings did not open";
        advanceBy(1);
        look("first_menu_settings");
    }
}

} // namespace
