// Pushes in the assembled program: the device token reaches the server once 王小明 signed in, and a push
// opened while the client runs in the background leads to its screen (the message centre on the friend
// requests, a conversation's talk list).

#include "KNClasses/Notifications/KNMessageNotifyController.h"
#include "KNClasses/Shell/Main/KNMainViewController.h"
#include "KNClasses/Shell/Main/KNNavigation.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

namespace {

class PushLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    // The member opens a push from the notification centre: the client is inactive while it arrives.
    void openPush(const base::Value& payload) {
        auto& application = ui::Application::shared();
        application.resignActive();
        application.receiveRemoteNotification(payload);
        application.becomeActive();
    }
    static std::shared_ptr<ui::ViewController> shownContent() {
        const auto main = KNNavigation::mainViewController();
        return main && main->activeContentViewController() ? main->activeContentViewController()->topViewController()
                                                           : nullptr;
    }
};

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
