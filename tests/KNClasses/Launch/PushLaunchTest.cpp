// Pushes in the assembled program: the device token reaches the server once 王小明 signed in, and a push
// opened while the client runs in the background leads to its screen (the message centre on the friend
// requests, a conversation's talk list); every kind of payload opens its screen at launch and while running,
// a local notification's launch opens the main screen, and a signed-out member's payload its page.

#include "KNClasses/Notifications/KNMessageNotifyController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "tests/KNClasses/Launch/ProgramReset.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "KNClasses/Launch/KSAppLaunch.h"
#include "KNClasses/Notifications/KNNotificationManager.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"

#include "KCCommon/SocketCenter/KSChatCoreHooks.h"

#include "KNClasses/Floors/Main/KNNavURLUtil.h"

#include "platform/base/Json.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class PushLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    static constexpr std::string_view kFeed = "KNNewsFeedNativeViewController";
    // A chat push opens the conversation it names, over the talk list.
    static constexpr const char* kConversation = "KSChatMucDialogueViewController";

    // The member opens a push from the notification centre: the client is inactive while it arrives.
    void openPush(const base::Value& payload) {
        auto& application = ui::Application::sharedInstance();
        application.resignActive();
        application.receiveRemoteNotification(payload);
        application.becomeActive();
    }
    static std::shared_ptr<ui::ViewController> shownContent() {
        const auto main = KNNavigation::mainViewController();
        return main && main->activeContentViewController() ? main->activeContentViewController()->topViewController()
                                                           : nullptr;
    }
    // A new process, started by the options, whose main container came up.
    void relaunch(const ui::LaunchOptions& options) {
        launchtest::resetProgram();
        const auto delegate = KSAppLaunch::prepare({});
        ASSERT_TRUE(delegate) << delegate.error();
        ui::Application::sharedInstance().launch(*delegate, options);
    }
    static bool talkListShown() {
        const auto main = KNNavigation::mainViewController();
        return main && main->mainViewStatus() == KNMainViewController::kStatusTalkList;
    }
    // Whether the screen of that class shows: on the main container's content stack or presented over it, the
    // feed only as the top screen (every stack starts with it); on top of the talk list when that shows; an empty
    // name: the talk list at its root.
    static bool shows(const std::string& className) {
        if (talkListShown()) {
            const auto& talk = KNNavigation::mainViewController()->talkListController();
            const auto top = talk ? talk->topViewController() : nullptr;
            return className.empty() ? talk && talk->viewControllers().size() == 1
                                     : KNControllerFactory::isKindOfClass(top.get(), className);
        }
        if (className.empty()) {
            return false;
        }
        const auto main = KNNavigation::mainViewController();
        const auto presented = KNNavigation::appRootNavController()->presentedViewController();
        std::vector<std::shared_ptr<ui::ViewController>> screens;
        if (const auto stack = std::dynamic_pointer_cast<ui::NavigationController>(presented)) {
            screens = stack->viewControllers();
        } else if (presented) {
            screens = {presented};
        } else if (main && main->activeContentViewController()) {
            screens = main->activeContentViewController()->viewControllers();
        }
        if (className == kFeed) {
            return !presented && KNControllerFactory::isKindOfClass(shownContent().get(), className);
        }
        return std::any_of(screens.begin(), screens.end(), [&](const std::shared_ptr<ui::ViewController>& screen) {
            return KNControllerFactory::isKindOfClass(screen.get(), className);
        });
    }

    // Kinds of payload and the screen each opens.
    struct Route {
        base::Value payload;
        std::string atLaunch;
        std::string whileRunning;
    };
    static std::vector<Route> routes() {
        const auto payload = [](std::initializer_list<std::pair<const char*, const char*>> entries) {
            base::Dictionary dictionary{{"aps", base::Value(base::Dictionary{{"alert", base::Value("凯沃网")}})}};
            for (const auto& [key, value] : entries) {
                dictionary.set(key, base::Value(value));
            }
            return base::Value(std::move(dictionary));
        };
        const std::string feed(kFeed);
        return {
            {payload({{"type", "001"}, {"stype", "16"}}), "KNMessageNotifyController", "KNMessageNotifyController"},
            {payload({{"type", "002"}, {"stype", "2"}}), feed, feed},
            {payload({{"type", "003"}, {"fid", "200000002"}}), "KNNUserHomeViewController",
             "KNNUserHomeViewController"},
            {payload({{"type", "005"}, {"fid", "200000005"}}), "KNNUserHomeViewController",
             "KNNUserHomeViewController"},
            {payload({{"type", "006"}, {"fromId", "200000002"}, {"chatType", "1"}}), kConversation, kConversation},
            {payload({{"type", "007"}, {"pid", "600100001"}}), "KNNPublicPageHomeViewController",
             "KNNPublicPageHomeViewController"},
            {payload({{"type", "008"}, {"tid", "3001"}, {"sid", "500001"}, {"suid", "200000002"}}),
             "KNNCommentListController", "KNNCommentListController"},
            {payload({{"type", "009"}}), "KNFindPeopleViewController", "KNFindPeopleViewController"},
            {payload({{"type", "010"}, {"url", "http://m.kelvor.com/tips/657?from=push&name=校园周报"}}),
             "KNTesWebViewController", "KNTesWebViewController"},
            {payload({{"type", "012"}, {"uid", "200000003"}, {"chat_type", "1"}}), feed, kConversation},
            {payload({{"type", "022"}, {"stype", "1"}}), "", ""},
            {payload({{"type", "099"}}), feed, feed},
        };
    }
};

TEST_F(PushLaunchTest, EveryKindOfPushOpensItsScreenAtLaunchAndWhileRunning) {
    for (const Route& route : routes()) {
        SCOPED_TRACE(base::Json::write(route.payload));
        launchtest::stillSignedIn(server);
        ui::LaunchOptions options;
        options.remoteNotification = route.payload;
        ASSERT_NO_FATAL_FAILURE(relaunch(options));
        EXPECT_TRUE(within(10, [&] { return shows(route.atLaunch); })) << "at launch";
        if (route.atLaunch == "KNTesWebViewController") {
            // The address reached the page whole, though it holds "&", "=" and Chinese (the page adds its own keys).
            const auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
                KNNavigation::appRootNavController()->presentedViewController());
            const auto page = stack ? std::dynamic_pointer_cast<KNTesWebViewController>(stack->topViewController())
                                    : nullptr;
            ASSERT_TRUE(page);
            const std::string url = page->urlString();
            EXPECT_TRUE(url.starts_with("http://m.kelvor.com/tips/657?")) << url;
            EXPECT_NE(url.find("&from=push&name=%E6%A0%A1%E5%9B%AD%E5%91%A8%E6%8A%A5&"), std::string::npos) << url;
        }
    }
    // While running, each from the news feed.
    launchtest::stillSignedIn(server);
    ASSERT_NO_FATAL_FAILURE(relaunch({}));
    for (const Route& route : routes()) {
        SCOPED_TRACE(base::Json::write(route.payload));
        KNNavigation::dismissAllPresentModal(false);
        KNNavigation::openRootWithMainController({KNNavURLUtil::defaultURL()});
        ASSERT_TRUE(within(5, [] { return shows(std::string(kFeed)); }));
        openPush(route.payload);
        EXPECT_TRUE(within(10, [&] { return shows(route.whileRunning); })) << "while running";
    }
}

TEST_F(PushLaunchTest, ALocalNotificationsLaunchOpensTheMainScreenAndASignedOutPushItsPage) {
    for (const int kind : {KNNotificationManager::kBirthdayKind, KNNotificationManager::kServerSplashKind,
                           KNNotificationManager::kBuiltInSplashKind, KNNotificationManager::kPhotoPublishedKind}) {
        SCOPED_TRACE(kind);
        launchtest::stillSignedIn(server);
        ui::LaunchOptions options;
        options.localNotification = device::LocalNotification{};
        options.localNotification->userInfo = base::Value(
            base::Dictionary{{std::string(KNNotificationManager::kLocalKindKey), base::Value(kind)}});
        ASSERT_NO_FATAL_FAILURE(relaunch(options));
        EXPECT_TRUE(within(10, [&] {
            return shows(kind == KNNotificationManager::kBirthdayKind ? "KNMessageNotifyController"
                                                                      : std::string(kFeed));
        }));
    }

    // Nobody signed in: the payload's page over the login guide.
    const std::pair<const char*, const char*> pages[] = {{"1", "KNRegisterViewController"},
                                                         {"2", "KNMatchForUnRegController"},
                                                         {"3", "KNLoginController"},
                                                         {"4", "KNWebViewController"},
                                                         {"5", "KNLoginGuideViewController"}};
    for (const auto& [pageType, screen] : pages) {
        SCOPED_TRACE(pageType);
        freshDevice();
        ui::LaunchOptions options;
        options.remoteNotification = base::Value(base::Dictionary{
            {"type", base::Value("001")}, {"pagetype", base::Value(pageType)}, {"url", base::Value("http://m.kelvor.com/")}});
        ASSERT_NO_FATAL_FAILURE(relaunch(options));
        EXPECT_TRUE(within(10, [&] { return KNControllerFactory::isKindOfClass(top().get(), screen); }));
        EXPECT_EQ(KNNavigation::mainViewController(), nullptr);
    }
}

// The push switches of conversations are rows of the member's own database: the next process reads them back.
// No chat connection is made here, so nothing of this process's chat is left over for the next.
TEST_F(PushLaunchTest, PushSwitchesOfChatsAndGroupsOutliveARestart) {
    launchtest::stillSignedIn(server);
    ASSERT_NO_FATAL_FAILURE(relaunch({}));
    ASSERT_TRUE(within(10, [] { return KNNavigation::mainViewController() != nullptr; }));
    // 李娜's conversation muted, against the stand-in's answer; a group's on; 张伟's never set.
    KSChatNotices::get()->savePushSwitch("200000002", false, false);
    KSChatNotices::get()->savePushSwitch("7101", true, true);
    ASSERT_EQ(KSChatNotices::get()->isPushOn("200000002", false), false);
    settle();

    launchtest::stillSignedIn(server);
    ASSERT_NO_FATAL_FAILURE(relaunch({}));
    ASSERT_TRUE(within(10, [] { return KNNavigation::mainViewController() != nullptr; }));
    EXPECT_EQ(KSChatNotices::get()->isPushOn("200000002", false), false);
    EXPECT_EQ(KSChatNotices::get()->isPushOn("7101", true), true);
    EXPECT_EQ(KSChatNotices::get()->isPushOn("200000003", false), std::nullopt);
}

TEST_F(PushLaunchTest, TheTokenReachesTheServerAndOpenedPushesLeadToTheirScreens) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(soon([&] { return server.lastRequest("push/addToken").has_value(); }));
    const std::string token = server.lastRequest("push/addToken")->params.value("token");
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    answerAlerts();

    openPush(base::Value(base::Dictionary{{"type", base::Value("001")}, {"stype", base::Value("581")}}));
    ASSERT_TRUE(within(5, [] {
        return KNControllerFactory::isKindOfClass(shownContent().get(), KNMessageNotifyController::kClassName);
    }));
    const auto centre = std::dynamic_pointer_cast<KNMessageNotifyController>(shownContent());
    ASSERT_TRUE(centre);
    EXPECT_TRUE(within(5, [&] { return centre->notifyModel()->type() == KNMessageNotifyController::kFriends; }));
    advanceBy(1);
    look("push_message_centre");

    openPush(base::Value(base::Dictionary{
        {"type", base::Value("006")}, {"fromId", base::Value("200000002")}, {"chatType", base::Value("1")}}));
    ASSERT_TRUE(within(5, [] {
        const auto main = KNNavigation::mainViewController();
        return main && main->mainViewStatus() == KNMainViewController::kStatusTalkList && main->contentLeft() < 0;
    }));
    advanceBy(1);
    look("push_chat_talk_list");
}

} // namespace
