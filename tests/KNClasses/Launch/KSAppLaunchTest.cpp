// The program's assembly: the services and interfaces the client needs before launch, and a launch of the real
// delegate with them.

#include "KNClasses/Launch/KSAppLaunch.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"
#include "KNClasses/Floors/Shell/KNCoverWindow.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Home/KNUserRecordLoader.h"
#include "KNClasses/Publishing/KNSendQueueNotifyWindow.h"

#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCFeedVoiceStore.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserLoader.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/Netvane/NetvaneOperation.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"
#include "tests/KCCommon/ApiFixture.h"
#include "tests/KNClasses/Launch/ProgramReset.h"

#include "platform/base/UserDefaults.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

namespace {

// Checks what the program's assembly leaves behind: installed services, a delegate that can be
// launched, transfers held until the first frame, and an error for a device profile that cannot be
// read. Preparing gives either a delegate or an error, so a test looks at the result before it
// dereferences it. The services and settings are process-wide, so the fixture resets the program
// on both sides of each test.
class KSAppLaunchTest : public apitest::ApiFixture {
protected:
    KSAppLaunchTest() { reset(); }
    ~KSAppLaunchTest() override {
        reset();
        // The key ends in the client's version, so it has to be built here from the same parts as
        // in the launch test; otherwise the flag that startExperience stores would stay in the
        // defaults for later tests.
        base::UserDefaults::standardUserDefaults().removeObjectForKey("isFirstInstallFeShowed_" +
                                                                      KCConfig::globalConfig()->version());
    }
    static void reset() { launchtest::resetProgram(); }
};

TEST_F(KSAppLaunchTest, ServicesReachTheLayersBelowThem) {
    KSAppLaunch::installServices();
    EXPECT_NE(KCLoginSuccessSteps::current(), nullptr);
    // The cast checks which loader was installed, where a null check would accept any other
    // implementation.
    EXPECT_NE(std::dynamic_pointer_cast<KNUserRecordLoader>(KCUserLoader::current()), nullptr);

    // The skin follows the member's night mode when the manager is made.
    KCMainUser::sharedInstance()->setIsUINightMode(true);
    EXPECT_EQ(KCResManager::sharedInstance()->skinType(), KCResManager::kSkinTypeNight);

    // The feed cache is the member's service and the publish posts' voice store while the member is signed in.
    const auto feed = KCUserSession::serviceForTesting<KNNNewsFeedPersistenceService>();
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(KCFeedVoiceStore::current(), feed);
    // Logging out has to empty the slot as well, or the voice store would go on pointing at the
    // feed service of a member who has left.
    KSAppContext::shareAppContext()->resetForUserLogout();
    EXPECT_EQ(KCFeedVoiceStore::current(), nullptr);
}

TEST_F(KSAppLaunchTest, TheRealDelegateLaunchesWithTheSendQueueStripAndKeepsTheIntroductionFlag) {
    const auto prepared = KSAppLaunch::prepare({});
    ASSERT_TRUE(prepared) << prepared.error();
    const auto& delegate = *prepared;
    // The installed settings, with the introduction counted instead of shown.
    struct CountedIntroduction final : KSShellSettings {
        // Every call but showFeatureIntro goes on to the wrapped settings, so flags written during
        // the launch still reach the real store. The count lives in the test, which reads it after
        // the launch, and is therefore held by reference.
        CountedIntroduction(std::shared_ptr<KSShellSettings> real, int& shown) : real(std::move(real)), shown(shown) {}
        bool featuresShowedValue() override { return real->featuresShowedValue(); }
        void setFeaturesShowedValue(bool value) override { real->setFeaturesShowedValue(value); }
        void showFeatureIntro() override { ++shown; }
        bool isFeatureIntroPresented() override { return real->isFeatureIntroPresented(); }
        void resetFeatureItemShowedNum() override { real->resetFeatureItemShowedNum(); }
        void changeTimeZone() override { real->changeTimeZone(); }
        bool watchAddressBookValue() override { return real->watchAddressBookValue(); }
        std::string lastTagForUpdate() override { return real->lastTagForUpdate(); }
        void setLastTagForUpdate(const std::string& tag) override { real->setLastTagForUpdate(tag); }
        std::shared_ptr<KSShellSettings> real;
        int& shown;
    };
    int introductions = 0;
    // The argument is evaluated before install runs, so current() still returns the earlier
    // settings and the wrapper does not wrap itself. It goes in before the launch, because the
    // launch is what asks for the introduction.
    KSShellSettings::install(std::make_shared<CountedIntroduction>(KSShellSettings::current(), introductions));
    ui::Application::sharedInstance().launch(delegate);

    const auto strip = std::dynamic_pointer_cast<KNSendQueueNotifyWindow>(delegate->sendQueueNotifyWnd());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(KCSendQueueNotifyWindow::current(), strip);
    EXPECT_NE(delegate->coverWindow(), nullptr);
    EXPECT_EQ(ui::Application::sharedInstance().keyWindow(), delegate->window());
    // A signed-in member who never saw this version's introduction gets it.
    EXPECT_EQ(introductions, 1);

    // The flag is looked for only after this call; the launch above has counted one introduction
    // by then. Both the stored key and the settings' own answer are read, so the two cannot drift
    // apart.
    delegate->startExperience();
    EXPECT_TRUE(base::UserDefaults::standardUserDefaults().boolForKey("isFirstInstallFeShowed_" +
                                                                      KCConfig::globalConfig()->version()));
    EXPECT_TRUE(KSShellSettings::get()->featuresShowedValue());
}

TEST_F(KSAppLaunchTest, AScreenOnTheDelegatesOwnStackGetsTheBackArrow) {
    const auto prepared = KSAppLaunch::prepare({});
    ASSERT_TRUE(prepared) << prepared.error();
    const auto& delegate = *prepared;
    ui::Application::sharedInstance().launch(delegate);
    const auto screen = KNBaseViewController::make<KNNavigationViewController>();
    delegate->presentModelViewController(screen, nullptr, 1);
    // Held by reference, so the skin's two arrow pictures are compared with what the button shows
    // for its normal and its highlighted state.
    const auto& back = screen->navBar()->backButton();
    const auto skin = KCResManager::sharedInstance();
    EXPECT_EQ(back->imageForState(ui::ControlStateNormal), skin->imageForKey("navigationbar_btn_back"));
    EXPECT_EQ(back->imageForState(ui::ControlStateHighlighted), skin->imageForKey("navigationbar_btn_back_hl"));
}

TEST_F(KSAppLaunchTest, TransfersQueuedByTheLaunchStartOnlyAfterTheFirstFrame) {
    KSAppLaunch::Options options;
    options.transfersAfterFirstFrame = true;
    ASSERT_TRUE(KSAppLaunch::prepare(options));
    auto operation =
        NetvaneOperation::create(apiUrl("status/get"), base::Dictionary{{"i", base::Value(1)}}, "POST");
    engine.enqueueOperation(operation);
    // Running until idle first gives the zero below its meaning: the request had its chance to go
    // out and was held, rather than merely being slow.
    runUntilIdle();
    EXPECT_EQ(server.log().received(), 0u);

    // Releases the queue. The same operation is then expected at the server without being enqueued
    // a second time.
    KSAppLaunch::afterFirstFrame();
    EXPECT_TRUE(runUntil([&] { return server.log().received() == 1; }));
}

TEST_F(KSAppLaunchTest, AProfileThatCannotBeReadStopsTheStart) {
    KSAppLaunch::Options options;
    // No file of this name is created, so reading the profile fails. Only the file name is looked
    // for in the message, which leaves its wording free to change.
    options.deviceProfile = dir.path() / "missing.json";
    const auto prepared = KSAppLaunch::prepare(options);
    ASSERT_FALSE(prepared);
    EXPECT_NE(prepared.error().message().find("missing.json"), std::string::npos);
}

} // namespace
