// The pop-up bar of new notices: its line per notice kind, its states and timings (a second notice while it
// slides in or shows, the 10.0 s and 10.3 s dismissals, a notice while it slides out), the badge above 99, a
// tap that cancels the pending dismissal, and when arriving notices may show it or only sound.

#include "KNClasses/Notifications/KNMessagePopupManager.h"

#include "KNClasses/Notifications/KCMessageListRequest.h"

#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNSourceScreen.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"
#include "tests/support/ClientReset.h"

#include "KCCommon/SocketCenter/KSChatCoreHooks.h"

#include "platform/base/Lifecycle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

namespace {

using Manager = KNMessagePopupManager;

// Packs key and value pairs into the dictionary form the notices under test have. A key a case
// leaves out is absent from the dictionary rather than empty, which is how the cases below cover a
// missing title or prefix.
base::Value notice(std::initializer_list<std::pair<const char*, base::Value>> entries) {
    base::Dictionary dictionary;
    for (const auto& [key, value] : entries) {
        dictionary.set(key, value);
    }
    return base::Value(std::move(dictionary));
}

// The line is built by a static function from the notice alone, so these cases run without a
// window, a bar or a run loop.
TEST(KNMessagePopupManagerTextTest, TheLineFollowsTheNoticeKind) {
    struct Case {
        base::Value notice;
        std::string message;
    };
    // The kind is accepted as text ("581") as well as a number. For 581 the name is ignored in
    // favour of a fixed line. For 543 the title and sufix are joined without a blank. The last
    // case has an empty name list and no prefix: its user_count of 3 is dropped too, and the sufix
    // comes before the title.
    const Case cases[] = {
        {notice({{"type", base::Value("581")}, {"user_name", base::Value("李雷")}}), "你有新的朋友"},
        {notice({{"type", base::Value(int64_t{543})},
                 {"user_name", base::Value("李雷")},
                 {"prefix", base::Value("在")},
                 {"title", base::Value("相册")},
                 {"sufix", base::Value("圈了你")}}),
         "李雷 在 相册圈了你"},
        // Five people, a prefix and a sufix, no title: the sufix follows the prefix directly.
        {notice({{"type", base::Value(int64_t{10})},
                 {"user_name", base::Value(base::Array{base::Value("韩梅梅"), base::Value("李雷")})},
                 {"user_count", base::Value(int64_t{5})},
                 {"prefix", base::Value("回复了")},
                 {"sufix", base::Value("你的状态")}}),
         "韩梅梅等5人 回复了你的状态"},
        // A mention: prefix, title and sufix each after a blank.
        {notice({{"type", base::Value(int64_t{10})},
                 {"user_name", base::Value(base::Array{base::Value("韩梅梅")})},
                 {"user_count", base::Value(int64_t{5})},
                 {"prefix", base::Value("在")},
                 {"title", base::Value("晚饭")},
                 {"sufix", base::Value("提到了你")},
                 {"isAtMessage", base::Value(true)}}),
         "韩梅梅等5人 在 晚饭 提到了你"},
        {notice({{"type", base::Value(int64_t{10})},
                 {"user_name", base::Value(base::Array{})},
                 {"user_count", base::Value(int64_t{3})},
                 {"sufix", base::Value("赞了你")},
                 {"title", base::Value("照片")}}),
         "赞了你 照片"},
    };
    for (const Case& c : cases) {
        const base::Value data = Manager::parseDataForType(c.notice, 2, KNMessageNotifyView::kNotices);
        EXPECT_EQ(data["message"].asString(), c.message);
        // The count handed in comes back unchanged as the badge number. It is independent of
        // user_count, which is 5 or 3 in some cases and goes into the wording instead.
        EXPECT_EQ(data["count"].asInt64(), 2);
    }
}

// Runs the shared manager's bar inside the test window on the fixture's clock, with a counter in
// place of the real sounds. The manager is a singleton, so a test that leaves a bar showing or a
// dismissal pending would pass that on to the next one.
class PopupBarTest : public testsupport::ScreensTest {
protected:
    struct Sounds : KSChatNotices {
        void playMessageSoundsAndVibrate() override { ++played; }
        int played = 0;
    };

    // The counter is installed before anything can arrive, so no notice sounds uncounted. The bar
    // is put into the window by hand, and a test that makes the manager build another bar has to
    // add that one itself.
    PopupBarTest() {
        KSChatNotices::install(sounds);
        KNNoticeAnnouncer::sharedInstance().install();
        window->addSubview(manager()->popView());
    }
    // The sound hook and the features flag are global. The hook is cleared so it no longer refers
    // to this test's counter, and the flag returns to false because some tests switch it on.
    ~PopupBarTest() override {
        KSChatNotices::install(nullptr);
        KNSettingManager::setFeaturesShowedValue(false);
    }
    static std::shared_ptr<Manager> manager() { return Manager::sharedInstance(); }
    // Top edge of the bar: equal to the screen height while hidden, and the screen height less
    // kHeight once shown.
    static double barTop() { return manager()->popView()->frame().y(); }
    static double screenHeight() { return gfx::Screen::size().height; }
    // These notices differ only in their time, so a test recognises one by that value. They share
    // the source_id 900001, which matters where an item's comments are on screen.
    static base::Value reply(int64_t time) {
        return notice({{"type", base::Value(int64_t{10})},
                       {"user_name", base::Value("韩梅梅")},
                       {"prefix", base::Value("回复了")},
                       {"sufix", base::Value("你的状态")},
                       {"source_id", base::Value(int64_t{900001})},
                       {"time", base::Value(time)}});
    }

    std::shared_ptr<Sounds> sounds = std::make_shared<Sounds>();
};

TEST_F(PopupBarTest, ItSlidesInRefreshesAndLeavesOnTime) {
    manager()->showPopView(reply(1), 1, KNMessageNotifyView::kNotices);
    EXPECT_EQ(manager()->status(), Manager::kSlidingIn);
    EXPECT_EQ(sounds->played, 1);
    // A second notice while it slides in: new text, no second sound.
    manager()->showPopView(reply(2), 2, KNMessageNotifyView::kNotices);
    EXPECT_EQ(sounds->played, 1);
    // 0.4 s outlasts the slide, so the bar is at rest when its position is compared.
    advanceBy(0.4);
    EXPECT_EQ(manager()->status(), Manager::kShown);
    EXPECT_DOUBLE_EQ(barTop(), screenHeight() - KNMessageNotifyView::kHeight);
    EXPECT_EQ(manager()->popView()->numImageView()->currentTitle(), "2");
    writePicture(*window, "notice_popup_bar");

    // Shown: a third notice sounds again and restarts the dismissal at 10.0 s, cancelling the first 10.3 s.
    advanceBy(5);
    manager()->showPopView(reply(3), 120, KNMessageNotifyView::kNotices);
    EXPECT_EQ(sounds->played, 2);
    EXPECT_EQ(manager()->popView()->numImageView()->currentTitle(), "99+");
    EXPECT_GT(manager()->popView()->numImageView()->frame().width(), 23);
    // On the test's clock the third notice came at 5.4 s, which puts its dismissal at 15.4 s. Now
    // it is 15.3 s, well past the first bar's 10.3 s, so a bar still shown proves the earlier
    // dismissal was cancelled. The next 0.2 s crosses 15.4 s and the slide out begins.
    advanceBy(9.9);
    EXPECT_EQ(manager()->status(), Manager::kShown);
    advanceBy(0.2);
    EXPECT_EQ(manager()->status(), Manager::kSlidingOut);
    advanceBy(0.4);
    EXPECT_EQ(manager()->status(), Manager::kHidden);
    EXPECT_DOUBLE_EQ(barTop(), screenHeight());

    // Nothing for no notices, for chat messages or in the background.
    manager()->showPopView(reply(4), 0, KNMessageNotifyView::kNotices);
    manager()->showPopView(reply(4), 1, KNMessageNotifyView::kChatMessages);
    base::Lifecycle::sharedInstance().transitionTo(base::ApplicationState::Background);
    manager()->showPopView(reply(4), 1, KNMessageNotifyView::kNotices);
    // The lifecycle is shared, so the background state has to be undone before other code sees it.
    testsupport::restart<base::Lifecycle>();
    EXPECT_EQ(manager()->status(), Manager::kHidden);
    EXPECT_EQ(sounds->played, 2);
}

TEST_F(PopupBarTest, ANoticeWhileItSlidesOutBringsAFreshBar) {
    manager()->showPopView(reply(1), 1, KNMessageNotifyView::kNotices);
    advanceBy(0.4);
    manager()->hidePopView();
    EXPECT_EQ(manager()->status(), Manager::kSlidingOut);
    // The old bar is held here so it can still be compared and asked for its superview after the
    // manager has replaced it.
    const auto leaving = manager()->popView();
    // Giving the old bar a superview first makes the later null check meaningful: it can only have
    // become null because the manager removed the bar.
    window->addSubview(leaving);
    manager()->showPopView(reply(2), 1, KNMessageNotifyView::kNotices);
    EXPECT_NE(manager()->popView(), leaving);
    EXPECT_EQ(leaving->superview(), nullptr);
    // The replacement is a different view from the one added before, so it needs adding to the
    // window as well.
    window->addSubview(manager()->popView());
    advanceBy(0.4);
    // The old bar's slide would have ended by now. Its completion must not mark the new bar
    // hidden.
    EXPECT_EQ(manager()->status(), Manager::kShown);
    EXPECT_EQ(manager()->popView()->messageText(), "韩梅梅 回复了你的状态");
}

// The first bar appears at 0 s with its dismissal due at 10.3 s, and is closed at 1 s. The second
// appears at 2.4 s, so its own dismissal is due at 12.7 s. At 11.4 s it must still be shown, which
// fails if the first dismissal is left pending, and by 13.4 s it is gone.
TEST_F(PopupBarTest, ClosingTheBarCancelsItsPendingDismissal) {
    manager()->showPopView(reply(1), 1, KNMessageNotifyView::kNotices);
    advanceBy(1);
    manager()->popView()->deleteButtonAction();
    advanceBy(0.4);
    EXPECT_EQ(manager()->status(), Manager::kHidden);
    // A later bar stays its own 10.3 s, past the first one's.
    advanceBy(1);
    manager()->showPopView(reply(2), 1, KNMessageNotifyView::kNotices);
    advanceBy(9);
    EXPECT_EQ(manager()->status(), Manager::kShown);
    advanceBy(2);
    EXPECT_EQ(manager()->status(), Manager::kHidden);
}

TEST_F(PopupBarTest, ArrivingNoticesShowTheBarOnlyWhereItMayElseSound) {
    struct Case {
        bool featuresSeen;
        int64_t popShow;
        bool bar;
        int sounds;
    };
    // Posting 12 permits the bar and 13 forbids it, while unseen features forbid it whatever was
    // posted. In both refused cases there is no sound either.
    for (const Case& c : {Case{true, 12, true, 1}, Case{true, 13, false, 0}, Case{false, 12, false, 0}}) {
        // A new manager starts hidden with a bar of its own, so that bar has to join the window
        // again.
        testsupport::restart<Manager>();
        window->addSubview(manager()->popView());
        sounds->played = 0;
        KNSettingManager::setFeaturesShowedValue(c.featuresSeen);
        base::NotificationCenter::defaultCenter().post("kKNNotifyMessagePopShow",
                                                       std::make_shared<base::Value>(c.popShow));
        // The times arrive as 1, 3, 2, so taking the last or the first arrival for the newest
        // would be caught.
        KNNoticeAnnouncer::sharedInstance().noticesArrived({reply(1), reply(3), reply(2)});
        EXPECT_EQ(manager()->status() != Manager::kHidden, c.bar) << c.featuresSeen << " " << c.popShow;
        EXPECT_EQ(sounds->played, c.sounds) << c.featuresSeen << " " << c.popShow;
        // Refusing the bar does not discard the notices: the three still wait.
        EXPECT_EQ(KNNoticeAnnouncer::sharedInstance().waitingNotices().size(), 3u);
        if (c.bar) {
            // The newest notice speaks for the three.
            EXPECT_EQ(manager()->popView()->numImageView()->currentTitle(), "3");
            EXPECT_EQ(KNNoticeAnnouncer::sharedInstance().waitingNotices().front()["time"].asInt64(), 3);
            // Switching pop-ups off hides the bar.
            base::NotificationCenter::defaultCenter().post("kKNNotifyMessagePopShow",
                                                           std::make_shared<base::Value>(int64_t{13}));
            advanceBy(0.4);
            EXPECT_EQ(manager()->status(), Manager::kHidden);
        }
        // Pop-ups are switched back on, 11 s lets a 10.3 s dismissal run out, and the waiting list
        // is emptied so that the next case counts just its own three.
        base::NotificationCenter::defaultCenter().post("kKNNotifyMessagePopShow",
                                                       std::make_shared<base::Value>(int64_t{12}));
        advanceBy(11);
        KNNoticeAnnouncer::sharedInstance().clearNewsData();
    }
}

TEST_F(PopupBarTest, AFetchedListReplacesTheWaitingNoticesAndShowsTheBar) {
    KNSettingManager::setFeaturesShowedValue(true);
    // Posts a fetched list the way a refresh announces it. Callers run the loop until idle before
    // checking the outcome.
    const auto refreshed = [](base::Array notices) {
        base::NotificationCenter::defaultCenter().post(kKNNotifyMessageRefresh,
                                                       std::make_shared<base::Array>(std::move(notices)));
    };
    // The start-up fetch files the member's notices: the bar announces them.
    refreshed({reply(1), reply(2)});
    runUntilIdle();
    EXPECT_NE(manager()->status(), Manager::kHidden);
    EXPECT_EQ(manager()->popView()->numImageView()->currentTitle(), "2");
    // A later fetch replaces what waited.
    refreshed({reply(3)});
    runUntilIdle();
    // Stops the test here if the list is empty, since front() on an empty list is undefined.
    ASSERT_EQ(KNNoticeAnnouncer::sharedInstance().waitingNotices().size(), 1u);
    EXPECT_EQ(KNNoticeAnnouncer::sharedInstance().waitingNotices().front()["time"].asInt64(), 3);
    EXPECT_EQ(manager()->popView()->numImageView()->currentTitle(), "1");
    // A refresh that changed nothing leaves the bar as it is.
    refreshed({});
    runUntilIdle();
    EXPECT_EQ(KNNoticeAnnouncer::sharedInstance().waitingNotices().size(), 1u);
}

TEST_F(PopupBarTest, TheBarKeepsQuietAboutAnItemWhoseCommentsAreOnScreen) {
    // A screen that reports the item it shows. Its id is the text "900001" while the notices carry
    // a number, so the two must match across types.
    struct Comments : ui::ViewController, KNSourceScreen {
        std::optional<std::string> shownSourceId() const override { return "900001"; }
    };
    KNSettingManager::setFeaturesShowedValue(true);
    // The app is launched for its root navigation controller, from which the comments screen is
    // then presented.
    ASSERT_TRUE(app().launch(KSAppDelegate::create()));
    const auto comments = std::make_shared<Comments>();
    const auto presented = ui::NavigationController::create(comments);
    ASSERT_TRUE(KNNavigation::appRootNavController()->presentModalViewController(presented, false));
    runUntilIdle();

    base::Value other = reply(2);
    other.set("source_id", base::Value(int64_t{900002}));
    EXPECT_FALSE(KNNoticeAnnouncer::mayShowBar(reply(1)));
    EXPECT_TRUE(KNNoticeAnnouncer::mayShowBar(other));
    // A reply to the item on screen only sounds; one to another item shows the bar.
    KNNoticeAnnouncer::sharedInstance().noticesArrived({reply(1)});
    EXPECT_EQ(manager()->status(), Manager::kHidden);
    EXPECT_EQ(sounds->played, 1);
    KNNoticeAnnouncer::sharedInstance().noticesArrived({other});
    EXPECT_NE(manager()->status(), Manager::kHidden);
    EXPECT_EQ(sounds->played, 2);

    KNNavigation::appRootNavController()->dismissModalViewControllerAnimated(false);
    // Waits past the 10.3 s dismissal so the shared manager is not left with a showing bar.
    advanceBy(11);
}

} // namespace
