// The new-features pages and the one-time introductions, headless: the pages as a person pages through them
// and leaves, the counters of the introductions in the user defaults, and their overlays on the dimming window.

#include "KNClasses/Floors/Settings/Intro/FeatureIntroManager.h"
#include "KNClasses/Floors/Settings/Intro/KNFeaturesViewController.h"

#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLBundle.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/FileLocations.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/AddressBook.h"
#include "platform/device/Device.h"
#include "platform/device/DeviceProfile.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/ClientReset.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Plays the new-features pages with simulated drags, taps and time, and checks the introductions
// through the counters they leave in the user defaults. These keys name the counters, which can
// differ from the key an introduction is asked for by. Counters, manager, dimming window and
// device settings are shared by the whole process, so the fixture clears the counters before and
// after each test. Page tests go through presentPages and pageToTheEnd to the start button;
// introduction tests call signIn first, because without a member nothing is shown or counted.
constexpr std::string_view kCountKeys[] = {"tag_friend_guide",     "lbs_group_create_guide",
                                           "water_mark_guide",     "feature_intro_notify_delete",
                                           "special_notify_alert", "watch_addressbook_alert"};

class IntroTest : public testsupport::UiTest {
protected:
    IntroTest() {
        // File locations move to the temporary directory before the resource path and the user
        // defaults are touched.
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        // Without a remembered login a test starts with nobody signed in, which the first part of
        // the member test depends on.
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
        clearCounts();
        popUps = base::NotificationCenter::defaultCenter().addObserver(
            KNFeaturesViewController::kMessagePopShowNotification, [this](const base::Notification& notice) {
                const auto state = notice.objectAs<base::Value>();
                // A notice without a number is recorded as -1, so it shows up as a wrong entry
                // instead of going unnoticed.
                popUpStates.push_back(state ? state->asInt64().value_or(-1) : -1);
            });
    }
    ~IntroTest() override { clearCounts(); }
    static void clearCounts() {
        for (const auto key : kCountKeys) {
            base::UserDefaults::standardUserDefaults().removeObjectForKey(key);
        }
    }
    static void signIn() {
        const auto user = KCMainUser::sharedInstance();
        user->setUserId(200000001);
        user->setSessionKey("session");
        user->setUserSecretKey("secret");
    }
    // A missing key reads as 0, so a cleared counter and one set to 0 look the same here.
    static int64_t count(std::string_view key) { return base::UserDefaults::standardUserDefaults().integerForKey(key); }

    // The pages presented over a root screen in a key window, as the application delegate shows them.
    std::shared_ptr<KNFeaturesViewController> presentPages(bool first) {
        window = showKeyWindow();
        root = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        window->setRootViewController(root);
        auto pages = KNFeaturesViewController::create();
        // The flag and the delegate are set before the pages go up. The flag decides whether the
        // delegate hears of the start: true stands for the first run, false for a visit from the
        // settings.
        pages->setIsFirst(first);
        pages->setDelegate(listener);
        EXPECT_TRUE(root->presentModalViewController(pages, false));
        runUntilIdle();
        return pages;
    }
    void pageToTheEnd(const KNFeaturesViewController& pages) {
        // One drag more than there are steps between pages: with 4 pages the third drag reaches
        // the last one at x = 960, and the fourth must leave it there. Each drag gets a second to
        // settle on a page.
        for (int i = 0; i < KNFeaturesViewController::kPageCount; ++i) {
            input().drag({280, 300}, {40, 300}, 0.2);
            advanceBy(1);
        }
        // A fatal check only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop as well.
        ASSERT_DOUBLE_EQ(pages.scrollView()->contentOffset().x, 320 * (KNFeaturesViewController::kPageCount - 1));
    }

    // Records how often the start is reported and whether the pages were still presented at that
    // moment.
    struct Listener : KNFeaturesViewControllerDelegate {
        void startExperience(KNFeaturesViewController& screen) override {
            ++calls;
            // The pages are still up when the delegate hears it.
            presentedWhenCalled = screen.presentingViewController() != nullptr;
        }
        int calls = 0;
        bool presentedWhenCalled = false;
    };

    testsupport::TempDir dir;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> root;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    std::vector<int64_t> popUpStates;
    // Declared last and so destroyed first, before popUpStates, which the observer's handler
    // writes to.
    base::ObserverToken popUps;
};

TEST_F(IntroTest, ThePagesRunToTheStartButtonWhichLeadsOnAfterTheFade) {
    const auto pages = presentPages(true);
    EXPECT_TRUE(app().isStatusBarHidden());
    // Presenting the pages switches pop-ups off exactly once; pressing the button switches them on
    // again.
    EXPECT_EQ(popUpStates, std::vector<int64_t>{KNFeaturesViewController::kPopUpsOff});

    const auto& scroll = pages->scrollView();
    EXPECT_TRUE(scroll->isPagingEnabled());
    EXPECT_EQ(scroll->contentSize(), gfx::Size(320 * 4, 568));
    EXPECT_EQ(scroll->subviews().size(), 4u);
    ASSERT_NO_FATAL_FAILURE(pageToTheEnd(*pages));
    EXPECT_EQ(pages->pageControl()->currentPage(), 3);
    // Leaves a picture of the last page in the working directory to look at; nothing here compares
    // it.
    ui::Snapshot::writePng(ui::Snapshot::screen(2), std::filesystem::current_path() / "features_last_page.png");

    // The button sits on the last page, centred, 72 points above the bottom of a 4-inch screen.
    const auto& start = pages->startButton();
    // On the 320 by 568 screen this is x = 70.75, y = 496, measured within the last page and not
    // in the scroll view's content.
    EXPECT_EQ(start->frame(), gfx::Rect((320 - 178.5) / 2, 568 - 72, 178.5, 36));
    // The button lies inside the scrolled content, so its centre is converted out of its own
    // coordinates before the tap.
    input().tap(start->convertPointTo(start->bounds().center(), nullptr));
    EXPECT_FALSE(app().isStatusBarHidden());
    EXPECT_EQ(popUpStates.back(), KNFeaturesViewController::kPopUpsOn);
    // A second press during the fade changes nothing.
    input().tap(start->convertPointTo(start->bounds().center(), nullptr));

    // Stops 0.2 seconds before the end of the fade: the pages have nearly reached their closing
    // scale, but the delegate has heard nothing. The next 0.3 seconds go 0.1 past the end.
    advanceBy(KNFeaturesViewController::kCloseDuration - 0.2);
    EXPECT_EQ(listener->calls, 0);
    EXPECT_NEAR(scroll->transform().a, KNFeaturesViewController::kCloseScale, 0.1);
    advanceBy(0.3);
    EXPECT_EQ(listener->calls, 1);
    EXPECT_TRUE(listener->presentedWhenCalled);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Still one off and one on: the second press posted nothing.
    EXPECT_EQ(popUpStates.size(), 2u);
}

TEST_F(IntroTest, APageReadsItsPictureWhenItOrItsNeighbourShows) {
    const auto pages = presentPages(true);
    const auto& scroll = pages->scrollView();
    ASSERT_EQ(scroll->subviews().size(), 4u);
    // The first three pages are image views themselves, while the last is a view with the picture
    // as its first subview. A picture not yet read gives null.
    const auto pictureOf = [&](size_t page) {
        const auto view = page + 1 < scroll->subviews().size() ? scroll->subviews()[page]
                                                               : scroll->subviews()[page]->subviews().at(0);
        const auto picture = std::dynamic_pointer_cast<ui::ImageView>(view);
        return picture ? picture->image() : nullptr;
    };
    const auto shown = [&] {
        std::vector<bool> read;
        for (size_t page = 0; page < 4; ++page) {
            read.push_back(pictureOf(page) != nullptr);
        }
        return read;
    };
    // Only the page on show and its right neighbour are read at first; each page turned adds the
    // one after it.
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, false}));
    const auto first = pictureOf(0);

    input().drag({280, 300}, {40, 300}, 0.2);
    advanceBy(1);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, false}));
    // A page passed keeps its picture: paging back reads nothing again.
    input().drag({40, 300}, {280, 300}, 0.2);
    advanceBy(1);
    // Compares the image pointers, so a picture read a second time would fail even if it looked
    // the same.
    EXPECT_EQ(pictureOf(0), first);

    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, false}));
    ASSERT_NO_FATAL_FAILURE(pageToTheEnd(*pages));
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true}));
}

TEST_F(IntroTest, ShownAgainFromTheSettingsNobodyHearsTheStart) {
    const auto pages = presentPages(false);
    ASSERT_NO_FATAL_FAILURE(pageToTheEnd(*pages));
    // No bouncing past the last page.
    input().drag({280, 300}, {40, 300}, 0.2);
    advanceBy(1);
    EXPECT_DOUBLE_EQ(pages->scrollView()->contentOffset().x, 320 * 3);

    // Called directly instead of by a tap: closing works the same way, but with the flag off the
    // delegate stays unheard.
    pages->startExperiences();
    advanceBy(KNFeaturesViewController::kCloseDuration + 0.1);
    EXPECT_EQ(listener->calls, 0);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(IntroTest, TheStartButtonRisesLessOnAShorterScreen) {
    // Has to come before presentPages, because the window and the pages take their size from the
    // screen. The button then starts at y = 420, 60 above the bottom instead of 72.
    gfx::Screen::setMain({320, 480}, 2);
    const auto pages = presentPages(true);
    EXPECT_EQ(pages->scrollView()->contentSize(), gfx::Size(320 * 4, 480));
    EXPECT_EQ(pages->startButton()->frame().y(), 480 - 60);
}

TEST_F(IntroTest, AnIntroductionShowsOnceAndOnlyToAMember) {
    auto& manager = FeatureIntroManager::sharedInstance();
    manager.showFeatureIntroWithKey(FeatureIntroManager::kTagFriendGuide);
    EXPECT_EQ(count("tag_friend_guide"), 0) << "nobody is signed in";
    EXPECT_TRUE(BlockBackground::sharedInstance()->isHidden());

    signIn();
    manager.showFeatureIntroWithKey(FeatureIntroManager::kTagFriendGuide);
    // The second call finds the counter at 1 and does nothing, so there is one count, one overlay
    // and one owner held.
    manager.showFeatureIntroWithKey(FeatureIntroManager::kTagFriendGuide);
    EXPECT_EQ(count("tag_friend_guide"), 1);
    const auto dimming = BlockBackground::sharedInstance();
    ASSERT_FALSE(dimming->isHidden());
    EXPECT_EQ(dimming->subviews().size(), 1u);
    // While it shows, the dimming window holds the overlay's owner; the tap below has to release
    // it as well as hide the window.
    EXPECT_EQ(dimming->heldOwnerCount(), 1u);

    // A tap takes it away and lets go of it.
    input().tap({160, 300});
    EXPECT_TRUE(dimming->isHidden());
    EXPECT_EQ(dimming->heldOwnerCount(), 0u);

    // The counter of the code introduction has a key of its own; an unknown key does nothing.
    manager.showFeatureIntroWithKey(FeatureIntroManager::kTwoDimensionCodeIntro);
    EXPECT_EQ(count("feature_intro_notify_delete"), 1);
    EXPECT_EQ(count("kTwoDimensionCodeIntro"), 0);
    manager.showFeatureIntroWithKey("no_such_guide");
    EXPECT_FALSE(manager.ifShowFeatureIntroWithKey("no_such_guide"));
}

TEST_F(IntroTest, ATakenOverlayCountsEveryTimeAndASwipeHidesIt) {
    signIn();
    auto& manager = FeatureIntroManager::sharedInstance();
    // Sets the counter to 3, so the introduction no longer qualifies for showing. Taking the
    // overlay directly ignores that and still counts, which makes 4.
    manager.resetFeatureItemShowedNumWithKey(FeatureIntroManager::kWaterMarkGuide, 3);
    EXPECT_FALSE(manager.ifShowFeatureIntroWithKey(FeatureIntroManager::kWaterMarkGuide));
    const auto overlay = manager.getFeatureIntroWithKey(FeatureIntroManager::kWaterMarkGuide);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(count("water_mark_guide"), 4);
    // Not every known key has an overlay to hand out; this one gives null.
    EXPECT_EQ(manager.getFeatureIntroWithKey(FeatureIntroManager::kSpecialNotifyAlert), nullptr);

    struct Hidden : FeatureIntroDelegate {
        void featureDidHide() override { ++calls; }
        int calls = 0;
    };
    const auto hidden = std::make_shared<Hidden>();
    overlay->setDelegate(hidden);
    overlay->show();
    overlay->hide();
    overlay->hide();
    // Hiding twice reports once, and the overlay gives up its image view with the first call.
    EXPECT_EQ(hidden->calls, 1);
    EXPECT_EQ(overlay->imageView(), nullptr);

    // A swipe in any direction hides one, like a tap.
    for (const auto& [from, to] : std::vector<std::pair<gfx::Point, gfx::Point>>{
             {{160, 100}, {160, 400}}, {{160, 400}, {160, 100}}, {{40, 300}, {280, 300}}, {{280, 300}, {40, 300}}}) {
        // Each round takes a fresh overlay, since the one before has been hidden. The four drags
        // go down, up, right and left.
        const auto swiped = manager.getFeatureIntroWithKey(FeatureIntroManager::kTagFriendGuide);
        swiped->show();
        input().drag(from, to, 0.1);
        EXPECT_EQ(swiped->imageView(), nullptr) << from.x << "," << from.y << " to " << to.x << "," << to.y;
        EXPECT_TRUE(BlockBackground::sharedInstance()->isHidden());
    }
}

TEST_F(IntroTest, AnUpdateShowsEveryIntroductionAgainButTheAddressBookQuestion) {
    auto& manager = FeatureIntroManager::sharedInstance();
    for (const auto key : {FeatureIntroManager::kTagFriendGuide, FeatureIntroManager::kSpecialNotifyAlert,
                           FeatureIntroManager::kWatchAddressBookAlert, FeatureIntroManager::kTwoDimensionCodeIntro}) {
        // Starts every counter at 2, so that a 0 afterwards can only come from the reset and the 2
        // that stays shows the exception.
        manager.resetFeatureItemShowedNumWithKey(key, 2);
    }
    manager.resetFeatureItemShowedNum();
    EXPECT_EQ(count("tag_friend_guide"), 0);
    EXPECT_EQ(count("special_notify_alert"), 0);
    EXPECT_EQ(count("feature_intro_notify_delete"), 0);
    EXPECT_EQ(count("watch_addressbook_alert"), 2);
}

TEST_F(IntroTest, TheAddressBookQuestionFollowsTheAccessToTheBook) {
    struct Watch : KSShellContacts {
        void registerForAddressBookChanges() override { ++registered; }
        int registered = 0;
    };
    const auto watch = std::make_shared<Watch>();
    // The installed object stays in place for the whole process until replaced, so the test ends
    // by installing null.
    KSShellContacts::install(watch);
    signIn();
    auto& manager = FeatureIntroManager::sharedInstance();
    using Access = device::AddressBookAuthorization;

    // Denied: the watch is off and nothing is asked.
    device::AddressBook::setAuthorizationStatus(Access::Denied);
    // Turned on first, so that the false below shows that the denied access switched it off.
    KNSettingManager::setWatchAddressBookValue(true);
    manager.showUploadIncreasedABPersonsAlert();
    EXPECT_FALSE(KNSettingManager::watchAddressBookValue());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

    // Never asked: the system asks; its answer (on another queue) is counted and starts the watch here.
    device::AddressBook::setAuthorizationStatus(Access::NotDetermined);
    // The system's answer has to be prepared before the call that asks for it.
    device::AddressBook::setRequestAnswer(true);
    manager.showUploadIncreasedABPersonsAlert();
    // The answer comes from another queue, so the main loop is kept running until the registration
    // arrives; the setting and the counter are expected to be in place by then.
    ASSERT_TRUE(runUntil([&] { return watch->registered == 1; }));
    EXPECT_TRUE(KNSettingManager::watchAddressBookValue());
    EXPECT_EQ(count("watch_addressbook_alert"), 1);

    // Granted before: the question shows once, asking about the address book.
    manager.resetFeatureItemShowedNumWithKey(FeatureIntroManager::kWatchAddressBookAlert, 0);
    device::AddressBook::setAuthorizationStatus(Access::Authorized);
    manager.showUploadIncreasedABPersonsAlert();
    manager.showUploadIncreasedABPersonsAlert();
    const auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "\"凯沃\"想访问您的通讯录");
    // Closed without animation, so no alert is left on screen for later tests.
    alerts[0]->dismissWithClickedButtonIndex(0, false);
    KSShellContacts::install(nullptr);
}

TEST_F(IntroTest, GuidePicturesFollowTheScreenTheManagerWasMadeOn) {
    struct Case {
        int height;
        const char* picture;
        double codeTipHeight;
    };
    // The device profile is shared by the process, so it is kept here and put back after the last
    // case.
    const device::DeviceProfile before = device::Device::profile();
    for (const Case& c : {Case{568, "water_mark_guide_ip5", 548}, Case{480, "water_mark_guide", 460}}) {
        device::DeviceProfile profile = before;
        profile.screen = device::Screen{320, static_cast<double>(c.height), 2};
        device::Device::setProfile(profile);
        // The manager picks pictures and frames when it is made, so it has to be made anew after
        // the profile changes and fetched again in each round.
        testsupport::restart<FeatureIntroManager>();
        const auto& manager = FeatureIntroManager::sharedInstance();
        // An item is one of several kinds, and std::get throws if the key holds something other
        // than an overlay. The reference reaches into the manager, so it is good only until the
        // next restart.
        const auto& guide =
            std::get<std::shared_ptr<FeatureIntroItem>>(*manager.getItemForKey(FeatureIntroManager::kWaterMarkGuide));
        EXPECT_EQ(guide->resPath(), c.picture);
        EXPECT_EQ(guide->frame(), gfx::Rect(0, 0, 320, c.height));
        const auto& codeTip = std::get<std::shared_ptr<FeatureIntroItem>>(
            *manager.getItemForKey(FeatureIntroManager::kTwoDimensionCodeIntro));
        // The tip starts at y = 20 and ends at the bottom of the screen, so its height is 568 - 20
        // = 548 or 480 - 20 = 460, while the guide covers the full screen.
        EXPECT_EQ(codeTip->frame(), gfx::Rect(0, 20, 320, c.codeTipHeight));
    }
    device::Device::setProfile(before);
}

} // namespace
