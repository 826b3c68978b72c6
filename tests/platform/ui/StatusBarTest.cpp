// Status bar: hiding and showing by kind with the frame notices and what is drawn at steps of the clock,
// changes during an animation, orientation and its notices, and the tap that scrolls the single scroll-to-top
// view of the key window (also when a presented screen covers another one).
#include "platform/ui/StatusBar.h"
#include "platform/ui/ModalPresentation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TimingFunction.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using gfx::Rect;
using testing::ElementsAre;
using ui::StatusBar;
using ui::StatusBarAnimation;

// Writes the status bar's frame and orientation notices as short strings into one list, so tests
// can check how the two kinds interleave. Changes go in through app(); the results are read from
// app() for the settled state and from the shared bar for what is drawn while the test moves the
// clock. An animated hide or show posts its "will" notice at once and its "did" notice when the
// animation ends or another change cuts it short. The derived fixture adds scrolled lists to see
// which one a tap on the bar sends to the top.
class StatusBarTest : public testsupport::UiTest {
protected:
    StatusBar& bar = StatusBar::sharedInstance();
    std::vector<std::string> notices;
    // The handlers write to notices through this. Declared after notices, the tokens are destroyed
    // before it.
    std::vector<base::ObserverToken> tokens;

    StatusBarTest() {
        for (auto name : {ui::kApplicationWillChangeStatusBarFrameNotification,
                          ui::kApplicationDidChangeStatusBarFrameNotification}) {
            tokens.push_back(
                base::NotificationCenter::defaultCenter().addObserver(name, [this](const base::Notification& n) {
                    const Rect f = StatusBar::frameFromNotification(n);
                    // One handler serves both names and tells them apart by "Will" in the name.
                    // Just the size is kept, so a shown bar in portrait reads "320x20" and a
                    // hidden one "0x0"; a move that keeps the size reads the same.
                    notices.push_back(std::string(n.name().find("Will") != std::string::npos ? "will " : "did ") +
                                      std::to_string(int(f.width())) + "x" + std::to_string(int(f.height())));
                }));
        }
        for (auto name : {ui::kApplicationWillChangeStatusBarOrientationNotification,
                          ui::kApplicationDidChangeStatusBarOrientationNotification}) {
            tokens.push_back(
                base::NotificationCenter::defaultCenter().addObserver(name, [this](const base::Notification& n) {
                    const auto o = StatusBar::orientationFromNotification(n);
                    // The orientation is written as its enum number, for instance 4 for
                    // LandscapeLeft, and as 0 when the notice carries none.
                    notices.push_back(std::string(n.name().find("Will") != std::string::npos ? "will " : "did ") +
                                      "orientation " + std::to_string(o ? int(*o) : 0));
                }));
        }
    }
};

TEST_F(StatusBarTest, HidingFadesAndShowingSlidesWithNoticesAroundTheAnimation) {
    EXPECT_EQ(app().statusBarFrame(), Rect(0, 0, 320, 20));
    app().setStatusBarHidden(true, StatusBarAnimation::Fade);
    EXPECT_TRUE(app().isStatusBarHidden());
    EXPECT_EQ(app().statusBarFrame(), Rect()) << "layouts see the new frame at once";
    EXPECT_THAT(notices, ElementsAre("will 0x0"));
    const auto ease = ui::TimingFunction::easeInEaseOut();
    // Each step is checked before the clock moves, so the samples fall at 0, 0.1, 0.2 and 0.3
    // seconds, all inside the animation. runUntilIdle then plays the rest.
    for (double t : {0.0, 0.1, 0.2, 0.3}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(bar.presentationAlpha(), 1 - ease.evaluate(t / StatusBar::kAnimationDuration), 1e-9);
        // A fade changes the alpha alone: the bar is still drawn in its full place while
        // statusBarFrame() is already empty.
        EXPECT_EQ(bar.presentationFrame(), Rect(0, 0, 320, 20));
        EXPECT_TRUE(bar.isAnimating());
        advanceBy(0.1);
    }
    runUntilIdle();
    EXPECT_THAT(notices, ElementsAre("will 0x0", "did 0x0"));
    EXPECT_FALSE(bar.isAnimating());
    EXPECT_EQ(bar.presentationAlpha(), 0);

    notices.clear();
    app().setStatusBarHidden(false, StatusBarAnimation::Slide);
    EXPECT_THAT(notices, ElementsAre("will 320x20"));
    for (double t : {0.0, 0.1, 0.2, 0.3}) {
        SCOPED_TRACE(t);
        const double p = ease.evaluate(t / StatusBar::kAnimationDuration);
        // p runs from 0 to 1, so the bar starts at y = -20, just out of sight, and arrives at 0.
        EXPECT_NEAR(bar.presentationFrame().y(), -20 * (1 - p), 1e-9) << "comes down from above the screen";
        EXPECT_EQ(bar.presentationAlpha(), 1);
        advanceBy(0.1);
    }
    runUntilIdle();
    EXPECT_THAT(notices, ElementsAre("will 320x20", "did 320x20"));
    EXPECT_EQ(bar.presentationFrame(), Rect(0, 0, 320, 20));
}

TEST_F(StatusBarTest, UnanimatedChangesAndChangesDuringAnAnimationKeepTheNoticesInPairs) {
    // With no animation kind given, both notices have been posted by the time the call returns.
    app().setStatusBarHidden(true);
    EXPECT_THAT(notices, ElementsAre("will 0x0", "did 0x0"));
    app().setStatusBarHidden(true, StatusBarAnimation::Slide);
    EXPECT_EQ(notices.size(), 2u) << "no change, no notice";
    notices.clear();
    app().setStatusBarHidden(false, StatusBarAnimation::Fade);
    advanceBy(0.1);
    app().setStatusBarHidden(true, StatusBarAnimation(3)); // an unknown kind fades
    // The second change comes 0.1 seconds into the fade. It closes the first pair with its "did"
    // before opening its own, so pairs never overlap.
    EXPECT_THAT(notices, ElementsAre("will 320x20", "did 320x20", "will 0x0"));
    advanceBy(0.1);
    // Tells a fade from a slide, which would keep the alpha at 1.
    EXPECT_LT(bar.presentationAlpha(), 1);
    advanceBy(StatusBar::kAnimationDuration);
    runUntilIdle();
    EXPECT_THAT(notices, ElementsAre("will 320x20", "did 320x20", "will 0x0", "did 0x0"));

    app().setStatusBarStyle(ui::StatusBarStyle::BlackOpaque, true);
    EXPECT_EQ(app().statusBarStyle(), ui::StatusBarStyle::BlackOpaque);
}

TEST_F(StatusBarTest, AWindowsRootViewFillsTheScreenBelowTheBarWheneverItChanges) {
    auto window = showKeyWindow();
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    // The screen is 568 high and the bar takes 20, which leaves 548.
    EXPECT_EQ(root->view()->frame(), Rect(0, 20, 320, 548));
    app().setStatusBarHidden(true);
    EXPECT_EQ(root->view()->frame(), Rect(0, 0, 320, 568));
    // An animated change fits the view once the bar has arrived.
    app().setStatusBarHidden(false, StatusBarAnimation::Slide);
    advanceBy(StatusBar::kAnimationDuration);
    EXPECT_EQ(root->view()->frame(), Rect(0, 20, 320, 548));

    // A root that left the window for another one is not the window's to fit.
    auto next = std::make_shared<ui::ViewController>();
    window->setRootViewController(next);
    app().setStatusBarHidden(true);
    // The old root keeps the frame it had when it was replaced, though the bar is now hidden; the
    // new root gets the full height.
    EXPECT_EQ(root->view()->frame(), Rect(0, 20, 320, 548));
    EXPECT_EQ(next->view()->frame(), Rect(0, 0, 320, 568));
}

TEST_F(StatusBarTest, OrientationMovesTheFrameToItsEdgeWithItsNotices) {
    app().setStatusBarOrientation(ui::InterfaceOrientation::LandscapeLeft, true);
    // The frame pair sits inside the orientation pair. All four are in the list without the clock
    // moving, even though the change was asked for as animated.
    EXPECT_THAT(notices, ElementsAre("will orientation 4", "will 20x568", "did 20x568", "did orientation 4"));
    EXPECT_EQ(app().statusBarOrientation(), ui::InterfaceOrientation::LandscapeLeft);
    // Frames stay in portrait screen coordinates, so a landscape bar is a 20 wide column along a
    // side: here x = 320 - 20 = 300.
    EXPECT_EQ(app().statusBarFrame(), Rect(300, 0, 20, 568));
    // The order matters: each entry differs from the orientation before it, and the last leaves
    // the bar in Portrait, so that setting Portrait again below is no change.
    const std::vector<std::pair<ui::InterfaceOrientation, Rect>> frames = {
        {ui::InterfaceOrientation::LandscapeRight, Rect(0, 0, 20, 568)},
        {ui::InterfaceOrientation::PortraitUpsideDown, Rect(0, 548, 320, 20)},
        {ui::InterfaceOrientation::Portrait, Rect(0, 0, 320, 20)},
    };
    for (const auto& [orientation, frame] : frames) {
        app().setStatusBarOrientation(orientation, false);
        EXPECT_EQ(app().statusBarFrame(), frame);
    }
    notices.clear();
    app().setStatusBarOrientation(ui::InterfaceOrientation::Portrait, false);
    EXPECT_TRUE(notices.empty());
}

class StatusBarTapTest : public StatusBarTest {
protected:
    // A scrolled list: 2000 points of content, 500 down.
    static std::shared_ptr<ui::ScrollView> list(const Rect& frame) {
        auto scroll = ui::ScrollView::create(frame);
        // At a height of 548 the content can scroll as far as 2000 - 548 = 1452, so an offset of
        // 500 is within range.
        scroll->setContentSize({frame.width(), 2000});
        scroll->setContentOffset({0, 500});
        return scroll;
    }
    // The scroll ends on the frame after its duration.
    void settle() {
        advanceBy(ui::ScrollView::kScrollAnimationDuration + 0.1);
        runUntilIdle();
    }
    static double offset(const std::shared_ptr<ui::ScrollView>& s) { return s->contentOffset().y; }
};

TEST_F(StatusBarTapTest, ATapScrollsTheSingleCandidateOfTheKeyWindow) {
    auto window = showKeyWindow();
    auto feed = list({0, 20, 320, 548});
    auto menu = list({0, 20, 100, 548});
    window->addSubview(feed);
    window->addSubview(menu);
    app().injectStatusBarTap();
    settle();
    EXPECT_EQ(offset(feed), 500) << "two candidates: nobody scrolls";
    EXPECT_EQ(offset(menu), 500);
    // Opting the menu out leaves the feed as the one candidate, and the same tap now works.
    menu->setScrollsToTop(false);
    app().injectStatusBarTap();
    // Halfway through, the offset has to lie between the ends, which tells an animated scroll from
    // a jump.
    advanceBy(ui::ScrollView::kScrollAnimationDuration / 2);
    EXPECT_GT(offset(feed), 0) << "on its way up";
    EXPECT_LT(offset(feed), 500);
    settle();
    EXPECT_EQ(offset(feed), 0);
    EXPECT_EQ(offset(menu), 500);

    feed->setContentOffset({0, 300});
    // The menu opts in again, so that being hidden is the one thing that rules it out.
    menu->setScrollsToTop(true);
    menu->setHidden(true);
    app().injectStatusBarTap();
    settle();
    EXPECT_EQ(offset(feed), 0) << "a hidden candidate does not count";
    feed->setContentOffset({0, 300});
    app().setStatusBarHidden(true);
    app().injectStatusBarTap();
    settle();
    EXPECT_EQ(offset(feed), 300) << "no bar, no tap";
}

TEST_F(StatusBarTapTest, APresentedScreenTakesTheTapFromTheOneItCovers) {
    auto window = showKeyWindow();
    auto below = std::make_shared<ui::ViewController>();
    auto over = std::make_shared<ui::ViewController>();
    window->setRootViewController(below);
    // Both lists take the size of below's view, which was fitted to the window when it became the
    // root.
    auto covered = list(below->view()->bounds());
    auto shown = list(below->view()->bounds());
    below->view()->addSubview(covered);
    over->view()->addSubview(shown);
    ASSERT_TRUE(ui::ModalPresentation::present(*below, over, false));
    app().injectStatusBarTap();
    settle();
    // Had the covered list counted too, there would be two candidates and neither would scroll.
    EXPECT_EQ(offset(shown), 0);
    EXPECT_EQ(offset(covered), 500);
    // With the presented screen gone, the covered list is the single candidate again, still at 500
    // until this tap.
    ui::ModalPresentation::dismiss(*over, false);
    app().injectStatusBarTap();
    settle();
    EXPECT_EQ(offset(covered), 0);
}

} // namespace
