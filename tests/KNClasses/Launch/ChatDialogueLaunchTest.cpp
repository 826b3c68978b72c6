// The assembled program's launch installs the client's style sheet for styled-text labels.

#include "KNClasses/Chat/Dialogue/KSStyleSheet.h"
#include "KNClasses/Launch/KSAppLaunch.h"

#include "KCCommon/KCMainUser.h"
#include "tests/KCCommon/NetvaneFixture.h"
#include "tests/KNClasses/Launch/ProgramReset.h"

#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

namespace {

class ChatDialogueLaunchTest : public netvanetest::NetvaneFixture {
protected:
    ChatDialogueLaunchTest() { launchtest::resetProgram(); }
    ~ChatDialogueLaunchTest() override {
        launchtest::resetProgram();
        gfx::StyleSheet::setGlobalStyleSheet(nullptr);
    }
};

TEST_F(ChatDialogueLaunchTest, LaunchInstallsTheStyleSheet) {
    gfx::StyleSheet::setGlobalStyleSheet(nullptr);
    base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
    std::string error;
    const auto delegate = KSAppLaunch::prepare({}, error);
    ASSERT_NE(delegate, nullptr) << error;
    ui::Application::shared().launch(delegate);
    runUntilIdle();
    const auto sheet = gfx::StyleSheet::globalStyleSheet();
    ASSERT_TRUE(std::dynamic_pointer_cast<const KSStyleSheet>(sheet));
    EXPECT_EQ(sheet->styleNamed("emotionImage", gfx::kStyleNormal)->box->margin, (gfx::EdgeInsets{2, 0, -1, 0}));
}

} // namespace
