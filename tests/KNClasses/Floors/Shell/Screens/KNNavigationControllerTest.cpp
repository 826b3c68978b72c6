// Content stacks: back-button wiring, pops with the leaving screen's hook, the side pan with its settling and
// mask, the screens treated apart (talk list, video and photo pages, public homes) and forwarded counts.

#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationScreenKinds.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "core/Skin/KCResManager.h"
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

namespace {

// Counts the hook calls, so a test can tell a screen that was left by its back button from one
// that was never told to go.
class Screen : public KNNavigationViewController {
public:
    void backActionHookFun() override { ++hooks; }
    int hooks = 0;
};
// These three add nothing to Screen. Only their types matter, because Kinds tells them apart by
// dynamic_cast.
class VideoScreen : public Screen {};
class TalkScreen : public Screen {};
class PublicHome : public Screen {};

class Kinds : public KNNavigationScreenKinds {
public:
    bool isRotating(const ui::ViewController& s) const override { return dynamic_cast<const VideoScreen*>(&s); }
    bool isInstantMessage(const ui::ViewController& s) const override { return dynamic_cast<const TalkScreen*>(&s); }
    bool isPublicHome(const ui::ViewController& s) const override { return dynamic_cast<const PublicHome*>(&s); }
    std::shared_ptr<KNNavigationBar> navBarOf(const ui::ViewController&) const override { return nullptr; }
};

// Writes the calls into one list, so that the order between different calls can be checked as
// well. Pan steps are only counted, since their number depends on how many moves a drag sends.
class Container : public KNRevealContainer {
public:
    void dealAtPanGesture() override { ++panSteps; }
    void dealAfterPanGesture(bool inside) override { calls.push_back(inside ? "after:in" : "after:out"); }
    void bringMainCatlogViewToFront() override { calls.push_back("menu"); }
    void bringTalkListViewToFront() override { calls.push_back("talk"); }
    void changeRevealView() override { calls.push_back("reveal"); }
    void hideContentViewToLeft() override { calls.push_back("hideLeft"); }
    void restoreContentViewFromLeft() override { calls.push_back("restoreLeft"); }
    int panSteps = 0;
    std::vector<std::string> calls;
};

template <class T> std::shared_ptr<T> screenOf() {
    return KNBaseViewController::make<T>();
}

class KNNavigationControllerTest : public testsupport::ScreensTest {
protected:
    // The kinds are installed through a static call and not per stack, so the destructor has to
    // take them out again or they would still be in place for later tests.
    KNNavigationControllerTest() { KNNavigationScreenKinds::install(std::make_shared<Kinds>()); }
    ~KNNavigationControllerTest() override { KNNavigationScreenKinds::install(nullptr); }

    // The container is set before the view is put in the window, so the stack already has its
    // receiver when the first touch comes. The layout at the end gives the screens their frames
    // before a test reads or touches them.
    std::shared_ptr<KNNavigationController> stack(std::shared_ptr<ui::ViewController> root) {
        auto navigation = KNNavigationController::createWithCustomRoot(std::move(root));
        navigation->setMainViewCtl(container);
        window->addSubview(navigation->view());
        navigation->view()->layoutIfNeeded();
        return navigation;
    }
    // Reads the frame that was set, which during a slide is already the end position. For a place
    // on the way, use shownX.
    double contentX(const KNNavigationController& navigation) {
        return const_cast<KNNavigationController&>(navigation).view()->frame().x();
    }
    // Where the content shows now, mid-slide included.
    double shownX(const KNNavigationController& navigation) {
        const auto& view = const_cast<KNNavigationController&>(navigation).view();
        // A layer's position is its centre, so half the width is taken off to get the left edge.
        return view->layer()->presentation().position.x - view->bounds().width() / 2;
    }
    // A horizontal drag across the middle of the screen.
    void panBy(double dx, double fromX = 100) { input().drag({fromX, 300}, {fromX + dx, 300}, 0.3, 10); }

    std::shared_ptr<Container> container = std::make_shared<Container>();
};

TEST_F(KNNavigationControllerTest, RootGetsTheListIconAndPushedScreensTheBackArrow) {
    const auto root = screenOf<Screen>();
    const auto navigation = stack(root);
    const auto& rootBack = root->navBar()->backButton();
    // The stack's own bar stays hidden because each screen brings a bar of its own, whose back
    // button the stack wires up.
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(root->navBar()->isCatalog());
    EXPECT_EQ(rootBack->currentImage()->bitmap(), skin()->imageForKey("navigationbar_btn_list")->bitmap());
    // On the root screen the button opens the menu through the container; nothing is popped.
    rootBack->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(container->calls, std::vector<std::string>{"reveal"});

    const auto second = screenOf<Screen>();
    navigation->pushViewController(second, false);
    EXPECT_FALSE(second->navBar()->isCatalog());
    EXPECT_EQ(second->navBar()->backButton()->currentImage()->bitmap(),
              skin()->imageForKey("navigationbar_btn_back")->bitmap());
    second->navBar()->backButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The back button pops and runs the leaving screen's hook exactly once.
    EXPECT_EQ(second->hooks, 1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // The root is never popped, nor told it is leaving.
    EXPECT_EQ(navigation->popViewControllerAnimated(false), nullptr);
    EXPECT_EQ(root->hooks, 0);
}

TEST_F(KNNavigationControllerTest, APanBeyondAQuarterSettlesOpenAndAShortOneBack) {
    const auto navigation = stack(screenOf<Screen>());
    // A quarter of the 320-point width is 80, so 100 is far enough to settle open, and the 60 used
    // further down is not.
    panBy(100);
    // The finger left the content at 100; the slide to the open place starts from there.
    EXPECT_NEAR(shownX(*navigation), 100, 1);
    EXPECT_GT(container->panSteps, 3);
    EXPECT_EQ(container->calls.front(), "menu");
    // (320 - 100) x 0.3 / 320 = 0.206 s to the open place.
    advanceBy(0.15);
    EXPECT_LT(shownX(*navigation), 290);
    advanceBy(0.1);
    // The open place is 290, which leaves a 30-point strip of the content on screen to pull or tap
    // it back.
    EXPECT_EQ(contentX(*navigation), 290);
    EXPECT_FALSE(navigation->isInside());
    // The mask must be the topmost view while the content is open, so that taps on the strip reach
    // it and not the screen below.
    EXPECT_EQ(navigation->view()->subviews().back(), navigation->maskView());
    EXPECT_EQ(container->calls.back(), "after:out");

    // From open, a pan back to 200 is not three quarters out: it settles in place.
    input().drag({300, 300}, {210, 300}, 0.3, 10);
    EXPECT_NEAR(shownX(*navigation), 200, 1);
    // The slide back from 200 takes 200 x 0.3 / 320 = 0.19 s, so 0.25 s is enough.
    advanceBy(0.25);
    EXPECT_EQ(contentX(*navigation), 0);
    EXPECT_TRUE(navigation->isInside());
    EXPECT_EQ(navigation->maskView()->superview(), nullptr);
    EXPECT_EQ(container->calls.back(), "after:in");

    // A short pan goes back in the shortest slide, 0.1 s.
    panBy(60);
    // By distance the slide would take 60 x 0.3 / 320 = 0.056 s, but it is raised to 0.1 s. So at
    // 0.05 s the content is still well on its way, and at 0.11 s it has arrived.
    advanceBy(0.05);
    EXPECT_GT(shownX(*navigation), 1);
    advanceBy(0.06);
    EXPECT_EQ(shownX(*navigation), 0);
}

TEST_F(KNNavigationControllerTest, ContentStopsAt290EitherWay) {
    const auto navigation = stack(screenOf<Screen>());
    // The touch is driven by hand so that the finger is still down when the frame is read. After a
    // release the settling would move the content and hide whether the pan itself was held at the
    // limit.
    input().down({10, 300});
    for (int step = 1; step <= 10; ++step) {
        input().wait(0.03);
        // The finger travels 400 points, well beyond the limit of 290.
        input().move({10.0 + 40 * step, 300});
    }
    EXPECT_EQ(contentX(*navigation), 290);
    input().up();
    advanceBy(1);

    container->calls.clear();
    // The content is open, so x 300 is on its visible strip. From there the finger moves 720 to
    // the left: 290 - 720 would be -430, and the content is held at -290.
    input().down({300, 300});
    for (int step = 1; step <= 12; ++step) {
        input().wait(0.03);
        input().move({300.0 - 60 * step, 300});
    }
    EXPECT_EQ(contentX(*navigation), -290);
    // The talk list must come to the front once the content passes to the left side. The list was
    // cleared before, so the call can only come from this drag.
    EXPECT_NE(std::find(container->calls.begin(), container->calls.end(), "talk"), container->calls.end());
    input().up();
}

TEST_F(KNNavigationControllerTest, WhereAPanMayStart) {
    const auto navigation = stack(screenOf<Screen>());
    navigation->setPanGestureType(KNNavigationController::kPanGestureTopStrip);
    // The stack's view starts below the status bar: y 50 on screen is 30 in the view, y 80 is 60.
    input().drag({50, 80}, {200, 80});
    advanceBy(1);
    EXPECT_EQ(contentX(*navigation), 0);
    input().drag({50, 50}, {200, 50});
    advanceBy(1);
    EXPECT_EQ(contentX(*navigation), 290);

    // The second stack is added to the window later and lies over the first one, so it receives
    // the touches from here on.
    const auto other = stack(screenOf<Screen>());
    const auto publisher = ui::View::create({0, 200, 320, 50});
    publisher->setTag(KNNavigationController::kNoPanViewTag);
    other->view()->addSubview(publisher);
    // On screen, y 240 is 220 in the stack's view, inside the tagged view, which covers 200 to
    // 250. The drag is long enough to open the content if the tag did not stop it.
    input().drag({50, 240}, {250, 240});
    advanceBy(1);
    EXPECT_EQ(contentX(*other), 0);
    other->setPanGestureType(KNNavigationController::kPanGestureNone);
    // This starts well below the tagged view, so only the pan type can be what stops it.
    input().drag({50, 400}, {250, 400});
    EXPECT_EQ(contentX(*other), 0);
}

TEST_F(KNNavigationControllerTest, AVerticalDragScrollsTheScreenAndLeavesTheContentInPlace) {
    const auto navigation = stack(screenOf<Screen>());
    const auto scroll = ui::ScrollView::create({0, 0, 320, 400});
    scroll->setContentSize({320, 2000});
    navigation->topViewController()->view()->addSubview(scroll);
    // The drag goes 250 up and just 10 sideways. The pan must leave such a touch to the scroll
    // view, even though it is not exactly vertical.
    input().drag({160, 350}, {150, 100}, 0.3, 10);
    advanceBy(1);
    EXPECT_EQ(contentX(*navigation), 0);
    EXPECT_GT(scroll->contentOffset().y, 100);
}

TEST_F(KNNavigationControllerTest, TalkListStackNeverSlidesAndMovesAsideWhileDeeper) {
    const auto navigation = stack(screenOf<TalkScreen>());
    // The root's kind decides: with the talk list at the bottom the stack takes no pan at all, so
    // the container does not get a single step.
    panBy(150);
    advanceBy(1);
    EXPECT_EQ(contentX(*navigation), 0);
    EXPECT_EQ(container->panSteps, 0);

    navigation->pushViewController(screenOf<Screen>(), false);
    // The whole list is compared, which also shows that the pan before the push sent the container
    // nothing.
    EXPECT_EQ(container->calls, std::vector<std::string>{"hideLeft"});
    navigation->popViewControllerAnimated(false);
    EXPECT_EQ(container->calls.back(), "restoreLeft");
}

TEST_F(KNNavigationControllerTest, LandscapeOnlyWhileAVideoOrPhotoPageIsBackOnTop) {
    const auto navigation = stack(screenOf<Screen>());
    navigation->pushViewController(screenOf<VideoScreen>(), false);
    EXPECT_FALSE(navigation->isRotate()); // every push clears it
    navigation->pushViewController(screenOf<Screen>(), false);
    // The pop brings the video page back to the top, and that turns the rotation on. Pushing the
    // page did not.
    navigation->popViewControllerAnimated(false);
    EXPECT_TRUE(navigation->isRotate());
    EXPECT_NE(navigation->supportedInterfaceOrientations() & ui::InterfaceOrientationMaskLandscape, 0u);
    navigation->pushViewController(screenOf<Screen>(), false);
    EXPECT_FALSE(navigation->isRotate());
    EXPECT_EQ(navigation->supportedInterfaceOrientations(), ui::InterfaceOrientationMaskPortrait);

    // As the root of a new stack the video page allows rotation at once, since no push follows
    // that would clear it.
    EXPECT_TRUE(KNNavigationController::create(screenOf<VideoScreen>())->isRotate());
}

TEST_F(KNNavigationControllerTest, BackOnAPublicHomeWithItsMenuOpenClosesTheMenu) {
    const auto navigation = stack(screenOf<Screen>());
    const auto home = screenOf<PublicHome>();
    navigation->pushViewController(home, false);
    // The items come before setIsExpand, because a bar that is not expandable ignores that call
    // and there would be no open menu to close.
    home->setExtendItems(
        {KNNavigationExtendItem::itemWithIconKey("", "", "a"), KNNavigationExtendItem::itemWithIconKey("", "", "b")});
    home->navBar()->setIsExpand(true);
    // The first back only closes the menu and the home stays on top; the second one, with the menu
    // closed, pops it.
    navigation->backAction();
    EXPECT_FALSE(home->navBar()->isExpand());
    EXPECT_EQ(navigation->topViewController(), home);
    navigation->backAction();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(KNNavigationControllerTest, MaskAndBackButtonBringSlidContentBack) {
    const auto navigation = stack(screenOf<Screen>());
    navigation->pushViewController(screenOf<Screen>(), false);
    panBy(-150, 250);
    advanceBy(1);
    // The pan of 150 to the left is beyond a quarter, so the content settles on the left side. The
    // rest of the test depends on that place, hence the ASSERT.
    ASSERT_EQ(contentX(*navigation), -290);
    container->calls.clear();
    // While aside, the back button reveals instead of popping.
    navigation->backAction();
    EXPECT_EQ(container->calls, std::vector<std::string>{"reveal"});
    EXPECT_EQ(navigation->viewControllers().size(), 2u);

    // At -290 the content still covers 0 to 30 on screen, so x 10 hits the mask on the visible
    // strip.
    input().tap({10, 300});
    advanceBy(0.35);
    EXPECT_EQ(contentX(*navigation), 0);
    EXPECT_TRUE(navigation->isInside());
    EXPECT_EQ(navigation->maskView()->superview(), nullptr);
    EXPECT_EQ(container->calls.back(), "menu");

    // Content slid to the right: the mask asks the container to close the menu.
    navigation->viewDidOutSide();
    EXPECT_EQ(navigation->view()->subviews().back(), navigation->maskView());
    navigation->tapMask();
    EXPECT_EQ(container->calls.back(), "reveal");
    navigation->viewDidInside();
    EXPECT_EQ(navigation->maskView()->superview(), nullptr);
}

TEST_F(KNNavigationControllerTest, CountsGoToTheRootScreensBar) {
    const auto root = screenOf<Screen>();
    const auto navigation = stack(root);
    // The root's bar gets two buttons because the message badge sits on the first of a pair.
    root->navBar()->addExtendButtons({ui::Button::create({0, 0, 45, 44}), ui::Button::create({0, 0, 45, 44})});
    navigation->pushViewController(screenOf<Screen>(), false);
    // Another screen is on top, yet the count goes to the bar at the bottom of the stack, where it
    // is waiting when the user comes back.
    navigation->showTipIcon(6, KNNavigationBar::kMessageRedDot);
    EXPECT_EQ(root->navBar()->messageTipLabel()->text(), "6");
    EXPECT_EQ(root->navBar()->messageTipIcon()->alpha(), 1);
}

TEST_F(KNNavigationControllerTest, ClearAllLeavesTheOneScreen) {
    const auto navigation = stack(screenOf<Screen>());
    navigation->pushViewController(screenOf<Screen>(), false);
    const auto only = screenOf<Screen>();
    navigation->pushViewControllerWithClearAll(only, false);
    EXPECT_EQ(navigation->viewControllers(), ui::NavigationController::Stack{only});
    // With only the root left nothing is popped, and the result is the remaining stack, not an
    // empty list.
    EXPECT_EQ(navigation->popToRootViewControllerAnimated(false), ui::NavigationController::Stack{only});
}

} // namespace
