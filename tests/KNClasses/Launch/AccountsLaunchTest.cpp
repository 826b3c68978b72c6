// What the accounts and core share wires into the assembled program.

#include "KNClasses/Launch/KSAppLaunch.h"

#include "KLBaseLibs/KLBundle.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "core/Pinyin.h"
#include "platform/device/PushService.h"
#include "tests/KNClasses/Launch/ProgramReset.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/Settle.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Services and singletons belong to the whole process, so the program is reset on both sides of
// each test.
class AccountsLaunchTest : public testsupport::RunLoopFixture {
protected:
    AccountsLaunchTest() {
        launchtest::resetProgram();
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
    }
    ~AccountsLaunchTest() override { launchtest::resetProgram(); }
};

TEST_F(AccountsLaunchTest, ThePinyinTableIsReadOnceTheFirstFrameShowsWithoutACallerAsking) {
    // If an earlier test had left the table loaded, the wait at the end would prove nothing.
    ASSERT_FALSE(Pinyin::sharedInstance().map());
    KSAppLaunch::installServices();
    // Lets a read started in the background by the installation finish, so that it would be caught
    // by the next check.
    testsupport::settleThreads();
    EXPECT_FALSE(Pinyin::sharedInstance().map()) << "read while the first screen was being made";
    KSAppLaunch::afterFirstFrame();
    // The table may arrive after the call has returned, hence the wait.
    EXPECT_TRUE(runUntil([] { return Pinyin::sharedInstance().map() != nullptr; }));
}

TEST_F(AccountsLaunchTest, TheShellRegistersForPushesThroughTheSignedInMember) {
    KSAppLaunch::installServices();
    // Emptied after the installation, so the log holds only what the registration below writes.
    device::PushService::reset();
    KSShellNotifications::get()->registerPushNotification();
    EXPECT_TRUE(device::PushService::log().contains("register 7"));
    device::PushService::reset();
}

} // namespace
