// The accounts screens in the screen registry: the guide's step names bound at launch, each made with its
// parameters, the shell's guide entry points, and the navigation the registration flow takes through them.
#include "KNClasses/Accounts/Routing/KNAccountsRouting.h"
#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Accounts/KNCofirmRegisterViewController.h"
#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNLoginScreens.h"
#include "KNClasses/Accounts/KNRegisterGuideManager.h"
#include "KNClasses/Accounts/KNRegisterViewController.h"
#include "KNClasses/Floors/Main/KCStartupScreens.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "tests/KNClasses/Accounts/RegisterFixture.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Checks that names, classes and navigation bound by the accounts installer lead to real screens.
// The first test resolves the guide's step names in KNControllerFactory, makes one screen from a
// parameter dictionary, and reads the guide's state through the shell hook. The second fixture
// launches the whole application on top of the same bindings and follows a phone number from the
// registration form to the sign-in form. Both share process-wide registries and singletons, so
// binding has to come before any lookup, launch or push.
class KNAccountsRoutingTest : public testsupport::ScreensTest {};

TEST_F(KNAccountsRoutingTest, GuideStepNamesOpenTheirScreensWithTheParameters) {
    KNAccountsRouting::install();
    // The call returns the names it could not bind, so install() has to come first. A step missing
    // from this list must also have a class in the factory, and the loop checks both halves.
    const auto unbound = KCStartupScreens::registerViewControllerURLs();
    for (std::string_view step : {KNRegisterGuideManager::kPhoneStep, KNRegisterGuideManager::kCodeStep,
                                  KNRegisterGuideManager::kNameStep, KNRegisterGuideManager::kSchoolPickStep,
                                  KNRegisterGuideManager::kSchoolSearchStep, KNRegisterGuideManager::kFriendStep}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(std::find(unbound.begin(), unbound.end(), step), unbound.end());
        EXPECT_NE(KNControllerFactory::registeredClass(step), nullptr);
    }

    // The factory returns the base controller type, so the cast also proves that the step name
    // chose the right class. The parameters travel as an array with one dictionary in it, the
    // single argument of the init named by kInitWithParams.
    const auto screen = std::dynamic_pointer_cast<KNCofirmRegisterViewController>(
        KNControllerFactory::createControllerWithInfo(KNControllerInitInfo(
            std::string(KNRegisterGuideManager::kCodeStep), std::string(KNControllerInitInfo::kInitWithParams),
            base::Array{base::Value(
                base::Dictionary{{"phoneNumber", base::Value("13900001111")}, {"areaCode", base::Value("+86")}})},
            KNControllerInitInfo::kModeNew)));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->phoneNumber(), "13900001111");
    EXPECT_TRUE(KNControllerFactory::isKindOfClass(screen.get(), "KNCofirmRegisterViewController"));

    // install() must have replaced both default hooks. The second check is an ASSERT because the
    // calls below go through the shell hook.
    EXPECT_FALSE(KNAccountsNavigation::isDefault());
    ASSERT_FALSE(KSShellAccounts::isDefault());
    // The flag is set on the manager and read back through the shell's interface, which shows that
    // the hook reports the manager's live state.
    KNRegisterGuideManager::sharedInstance().setIsGuiding(true);
    EXPECT_TRUE(KSShellAccounts::get()->isRegGuiding());
}

} // namespace

namespace {

// The registration screens with the navigation the program installs, in a launched application.
class RegistrationRoutingTest : public registertest::RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        // As the program binds them: the screen classes, then the launch's names.
        KNLoginScreens::registerScreenClasses(&KNControllerFactory::registerClass);
        KNAccountsRouting::install();
        KCStartupScreens::registerViewControllerURLs();
        // Launching comes after the three bindings, so every name the launch looks up already has
        // its class. Running until idle then finishes the queued launch work before a test asks
        // for the root navigation.
        ASSERT_TRUE(app().launch(KSAppDelegate::create()));
        runUntilIdle();
    }
};

TEST_F(RegistrationRoutingTest, ARegisteredNumberOpensTheSignInScreenWithIt) {
    const auto root = KNNavigation::appRootNavController();
    ASSERT_NE(root, nullptr);
    auto screen = KNBaseViewController::make<KNRegisterViewController>();
    // Initialised with an empty value, the form starts without a number, and the one typed below
    // is the only source of what the sign-in screen shows.
    screen->initWithParams(base::Value());
    root->pushViewController(screen, false);
    settle();

    screen->phoneNumberField()->setText("13800000001"); // 王小明 has an account
    screen->goRegister();
    waitForRequests(1);
    settle();

    // The top of the same root stack is examined, so the test fails if the sign-in screen was made
    // but never pushed there.
    const auto login = std::dynamic_pointer_cast<KNLoginController>(root->topViewController());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->view()->isHidden(), false);
    EXPECT_EQ(login->emailField()->text(), "13800000001");
}

} // namespace
