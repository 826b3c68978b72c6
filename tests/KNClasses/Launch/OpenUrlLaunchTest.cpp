// The calling application's way in, as the host's --open-url plays it: the client restarts with 王小明 still
// signed in, receives the first sign-on form's URL for the world's demo application, the member authorises it,
// and the application's answer URL is opened.

#include "KNClasses/Accounts/KNAuthorizeViewController1.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Launch/KSAppLaunch.h"
#include "app/OpenUrlHost.h"
#include "tests/KCCommon/NetvaneFixture.h"
#include "tests/KNClasses/Launch/ProgramReset.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"

#include "platform/base/UserDefaults.h"
#include "platform/device/UrlOpener.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

namespace {

// Launches the client through KSAppLaunch with a member already signed in, hands it the URL
// through OpenUrlHost and taps the form's button. The answer is read from what device::UrlOpener
// recorded, and the sign-on from the server's log. All of this runs on process-wide state, so the
// fixture resets the program both before and after the test.
constexpr const char* kDemoAppId = "410023";

class OpenUrlLaunchTest : public netvanetest::NetvaneFixture {
protected:
    OpenUrlLaunchTest() { launchtest::resetProgram(); }
    // The opened URLs and the last login's user id are cleared as well; a URL left behind would
    // satisfy a later wait for a non-empty list and be read as its answer.
    ~OpenUrlLaunchTest() override {
        launchtest::resetProgram();
        device::UrlOpener::reset();
        base::UserDefaults::standardUserDefaults().removeObjectForKey(std::string(KCMainUser::kLastLoginUserIdKey));
    }

    // The topmost controller of the root stack, or null while there is no stack or it is empty.
    static std::shared_ptr<ui::ViewController> top() {
        const auto navigation = KNNavigation::appRootNavController();
        return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().back() : nullptr;
    }

    ui::EventInjector input;
};

TEST_F(OpenUrlLaunchTest, ASignedInMemberAuthorisesTheCallingApplication) {
    launchtest::stillSignedIn(server);
    const auto delegate = KSAppLaunch::prepare({});
    ASSERT_TRUE(delegate) << delegate.error();
    ui::Application::sharedInstance().launch(*delegate);
    // The main controller is tested first because two nulls would compare equal and end the wait
    // too early.
    ASSERT_TRUE(
        within(30, [] { return KNNavigation::mainViewController() && top() == KNNavigation::mainViewController(); }));

    const server::WorldApp* demo = nullptr;
    for (const auto& app : server.world().apps()) {
        if (app.name == "悦读书房") {
            demo = &app;
        }
    }
    // The keys come from the server's own record of the application, so the URL carries the values
    // that the server knows.
    ASSERT_TRUE(demo);
    OpenUrlHost::playCallingApplication("kelvoriphone://authorize?api_key=" + demo->apiKey + "&app_id=" + kDemoAppId +
                                        "&app_secretkey=" + demo->secretKey);
    std::shared_ptr<KNAuthorizeViewController1> form;
    // The form can be on top before its page has loaded, so the wait also needs the application's
    // name in the page.
    ASSERT_TRUE(within(20, [&] {
        form = std::dynamic_pointer_cast<KNAuthorizeViewController1>(top());
        return form && form->loadedPage().find(demo->name) != std::string::npos;
    }));
    EXPECT_EQ(form->loginIDLabel()->text(), "将以王小明身份登录,");
    advanceBy(1); // the push's slide
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(2), std::filesystem::current_path() / "open_url_authorize.png");

    input.tap(form->authorizeBtn()->convertPointTo(form->authorizeBtn()->bounds().center(), nullptr));
    ASSERT_TRUE(within(20, [] { return !device::UrlOpener::opened().empty(); }));
    const std::string answer = device::UrlOpener::opened().front();
    EXPECT_TRUE(
        answer.starts_with(std::string("km") + kDemoAppId + "://success?app_id=" + kDemoAppId + "&app_sessionkey="))
        << answer;
    const auto logins = server.log().forMethod("client/login");
    ASSERT_FALSE(logins.empty());
    EXPECT_EQ(logins.back().params.value("api_key"), demo->apiKey);
}

} // namespace
