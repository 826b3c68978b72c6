// Signing in through the assembled program on a device without a session: the launch shows the login guide,
// its login button opens the login screen, and a member of the stand-in world who signs in there lands in the
// main container.

#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"
#include "KNClasses/Launch/KSAppLaunch.h"
#include "KNClasses/Settings/KNSettingManager.h"
#include "KNClasses/Shell/KSAppContext.h"
#include "KNClasses/Shell/KSShellHooks.h"
#include "KNClasses/Shell/Main/KNControllerFactory.h"
#include "KNClasses/Shell/Main/KNMainViewController.h"
#include "KNClasses/Shell/Main/KNNavigation.h"

#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCFeedVoiceStore.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"
#include "KCCommon/KCUserLoader.h"
#include "core/Skin/KCResManager.h"
#include "tests/KCCommon/NetvaneFixture.h"

#include "platform/base/UserDefaults.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

namespace {

// Drives a sign-in through the assembled program by firing the buttons' own actions and typing on
// the shared keyboard, then checks which controller ends on top of the root navigation stack. The
// fixture clears the process-wide singletons and installed hooks before and after the test,
// because a launch fills them and they would outlive the test object. The test body depends on
// order: forget the last user, prepare, mark the introduction as seen, launch, and wait for a
// screen before touching its controls.
class LoginFlowTest : public netvanetest::NetvaneFixture {
protected:
    LoginFlowTest() { reset(); }
    ~LoginFlowTest() override {
        reset();
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
    }
    static void reset() {
        gfx::Screen::reset();
        ui::Application::shared().resetForTesting();
        ui::Keyboard::shared().resetForTesting();
        KSShellHooks::resetForTesting();
        KSAppContext::resetForTesting();
        KNAccountsHooks::resetForTesting();
        KNControllerFactory::resetForTesting();
        KCLoginSuccessSteps::install(nullptr);
        KCUserLoader::install(nullptr);
        KCFeedVoiceStore::install(nullptr);
        KCSendQueueNotifyWindow::install(nullptr);
        KCResManager::setNightModeSource(nullptr);
        KCResManager::resetForTesting();
        KCMainUser::resetForTesting();
    }
    // Polling starts right after the launch, when the root controller may be absent or still have
    // no screens; both cases give null, since back() on an empty list is undefined.
    std::shared_ptr<ui::ViewController> top() const {
        const auto root = KNNavigation::appRootNavController();
        return root && !root->viewControllers().empty() ? root->viewControllers().back() : nullptr;
    }
    // Half a second passes before each look, and a screen of another type on top counts as not
    // there yet. A timeout is recorded with EXPECT and null is returned, because ASSERT needs a
    // function returning void; callers therefore assert on the result before they dereference it.
    template <class T> std::shared_ptr<T> waitForTop() {
        std::shared_ptr<T> screen;
        EXPECT_TRUE(runUntil([&] {
            advanceBy(0.5);
            screen = std::dynamic_pointer_cast<T>(top());
            return screen != nullptr;
        }));
        return screen;
    }
};

TEST_F(LoginFlowTest, TheGuideLeadsToTheLoginScreenAndASignInToTheMainContainer) {
    // The fixture removes this key by name only in its destructor, so an id stored earlier in the
    // process by another fixture's test is dropped here, before the launch can find it.
    base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
    std::string error;
    const auto delegate = KSAppLaunch::prepare({}, error);
    ASSERT_NE(delegate, nullptr) << error;
    KNSettingManager::setFeaturesShowedValue(true);
    ui::Application::shared().launch(delegate);

    const auto guide = waitForTop<KNLoginGuideViewController>();
    ASSERT_NE(guide, nullptr);
    guide->loginBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    const auto login = waitForTop<KNLoginController>();
    ASSERT_NE(login, nullptr);

    // Typed text goes to the first responder, so each field takes the focus right before its own
    // text.
    login->emailField()->becomeFirstResponder();
    ui::Keyboard::shared().typeText("xiaoming@kelvor.test");
    login->passwordField()->becomeFirstResponder();
    ui::Keyboard::shared().typeText("xiaoming123");
    runUntilIdle();
    ASSERT_TRUE(login->loginBtn()->isEnabled());
    login->loginBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);

    ASSERT_TRUE(runUntil([&] {
        advanceBy(0.5);
        const auto main = KNNavigation::mainViewController();
        return main && top() == main;
    }));
    EXPECT_EQ(KCMainUser::getInstance()->userId(), 200000001);
    // One request exactly: a press that submitted the form twice would also reach the main
    // container and would show only in this count.
    EXPECT_EQ(server.log().forMethod("client/login").size(), 1u);
}

} // namespace
