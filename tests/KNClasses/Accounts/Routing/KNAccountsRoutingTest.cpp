// The accounts screens in the screen registry: the guide's step names bound at launch, each made with its
// parameters, and the shell's guide entry points.
#include "KNClasses/Accounts/Routing/KNAccountsRouting.h"
#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Accounts/KNCofirmRegisterViewController.h"
#include "KNClasses/Accounts/KNRegisterGuideManager.h"
#include "KNClasses/Shell/KSShellHooks.h"
#include "KNClasses/Shell/Main/KCStartupScreens.h"
#include "KNClasses/Shell/Main/KNControllerFactory.h"

#include "tests/KNClasses/Shell/Screens/ScreensFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class KNAccountsRoutingTest : public testsupport::ScreensTest {
protected:
    KNAccountsRoutingTest() {
        KNControllerFactory::resetForTesting();
        KNAccountsHooks::resetForTesting();
        KSShellHooks::resetForTesting();
    }
    ~KNAccountsRoutingTest() override {
        KNControllerFactory::resetForTesting();
        KNAccountsHooks::resetForTesting();
        KSShellHooks::resetForTesting();
        KNRegisterGuideManager::getInstance().resetForTesting();
    }
};

TEST_F(KNAccountsRoutingTest, GuideStepNamesOpenTheirScreensWithTheParameters) {
    KNAccountsRouting::install();
    const auto unbound = KCStartupScreens::registerViewControllerURLs();
    for (std::string_view step : {KNRegisterGuideManager::kPhoneStep, KNRegisterGuideManager::kCodeStep,
                                  KNRegisterGuideManager::kNameStep, KNRegisterGuideManager::kSchoolPickStep,
                                  KNRegisterGuideManager::kSchoolSearchStep, KNRegisterGuideManager::kFriendStep}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(std::find(unbound.begin(), unbound.end(), step), unbound.end());
        EXPECT_NE(KNControllerFactory::registeredClass(step), nullptr);
    }

    const auto screen = std::dynamic_pointer_cast<KNCofirmRegisterViewController>(
        KNControllerFactory::createControllerWithInfo(KNControllerInitInfo(
            std::string(KNRegisterGuideManager::kCodeStep), std::string(KNControllerInitInfo::kInitWithParams),
            base::Array{base::Value(
                base::Dictionary{{"phoneNumber", base::Value("13900001111")}, {"areaCode", base::Value("+86")}})},
            KNControllerInitInfo::kModeNew)));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->phoneNumber(), "13900001111");
    EXPECT_TRUE(KNControllerFactory::isKindOfClass(screen.get(), "KNCofirmRegisterViewController"));

    EXPECT_TRUE(KNAccountsHooks::shared().pushFromRootViewController);
    ASSERT_TRUE(KSShellHooks::shared().isRegGuiding);
    KNRegisterGuideManager::getInstance().setIsGuiding(true);
    EXPECT_TRUE(KSShellHooks::shared().isRegGuiding());
}

} // namespace
