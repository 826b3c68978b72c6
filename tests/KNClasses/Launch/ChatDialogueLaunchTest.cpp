// The assembled program's launch installs the client's style sheet for styled-text labels and the
// conversation screen under its route.

#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Chat/Dialogue/KSStyleSheet.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "tests/KCCommon/NetvaneFixture.h"
#include "tests/KNClasses/Launch/ProgramReset.h"

#include <gtest/gtest.h>

namespace {

// Launch writes to process-wide state, so the fixture resets the program before and after each
// test and drops the global style sheet on the way out, leaving nothing for later tests to
// inherit.
class ChatDialogueLaunchTest : public netvanetest::NetvaneFixture {
protected:
    ChatDialogueLaunchTest() { launchtest::resetProgram(); }
    ~ChatDialogueLaunchTest() override {
        launchtest::resetProgram();
        gfx::StyleSheet::setGlobalStyleSheet(nullptr);
    }
};

TEST_F(ChatDialogueLaunchTest, LaunchInstallsTheStyleSheetAndTheConversationRoute) {
    // With the slot emptied first, a sheet found after the launch must have been installed by it.
    gfx::StyleSheet::setGlobalStyleSheet(nullptr);
    ASSERT_NO_FATAL_FAILURE(launchtest::assembleAndLaunch());
    const auto sheet = gfx::StyleSheet::globalStyleSheet();
    // The cast yields null for a missing sheet as well as for one of another type, so either stops
    // the test before the dereference below.
    ASSERT_TRUE(std::dynamic_pointer_cast<const KSStyleSheet>(sheet));
    EXPECT_EQ(sheet->styleNamed("emotionImage", gfx::kStyleNormal)->box->margin, (gfx::EdgeInsets{2, 0, -1, 0}));

    const auto* screenClass =
        KNControllerFactory::registeredClass(std::string(KSChatMucDialogueViewController::kRoute));
    ASSERT_NE(screenClass, nullptr);
    EXPECT_EQ(screenClass->name, KSChatMucDialogueViewController::kClassName);
}

} // namespace
