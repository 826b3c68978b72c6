// Modal presentation: the slide up and down on the clock with the appearance calls and the completion, the
// links, presenting again right after an unanimated dismissal, a modal inside a modal, dismissing from inside
// a presented stack, and the refusals.
#include "platform/ui/ModalPresentation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TimingFunction.h"
#include "tests/platform/ui/AppearanceLog.h"
#include "tests/platform/ui/UiFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using gfx::Rect;
using testing::ElementsAre;
using testsupport::AppearanceLog;
using testsupport::LoggedScreen;
using ui::ModalPresentation;

// Puts a logging root screen in a key window, presents and dismisses other logging screens over
// it, and compares the calls they wrote down with an exact expected order. One shared log takes
// the screens' entries and, in the first test, the completions too, so their relative order is
// checked as well. Time moves when a test advances the clock, so a slide can be sampled part way
// before finishSlide() runs it out. Each test starts from a shown root and an empty log.
class ModalPresentationTest : public testsupport::UiTest {
protected:
    // Declared before root because members are initialised in declaration order and root's
    // initialiser already passes the log on.
    AppearanceLog log;
    std::shared_ptr<ui::Window> window = showKeyWindow();
    std::shared_ptr<LoggedScreen> root = LoggedScreen::make("R", log);

    // Showing the root writes its own appearance calls to the log; clearing them lets a test list
    // just the calls it caused.
    void SetUp() override {
        window->setRootViewController(root);
        log.clear();
    }
    // Advances by a whole duration however much of the slide has already run, so it also ends a
    // slide that a test has sampled part way. The idle run then lets the remaining work finish
    // before anything is checked.
    void finishSlide() {
        advanceBy(ModalPresentation::kDuration);
        runUntilIdle();
    }
    // Reads the presentation layer, which gives the position in mid-animation; the view's own
    // frame holds the model value and would not show the movement.
    static double shownY(const std::shared_ptr<ui::ViewController>& vc) {
        return vc->view()->layer()->presentation().frame().y();
    }
};

TEST_F(ModalPresentationTest, PresentSlidesUpAndDismissSlidesDownWithCompletions) {
    auto modal = LoggedScreen::make("M", log);
    int completions = 0;
    // The completion writes to the same log as the screens, which is how the test proves that it
    // comes after both did-calls and not merely that it ran.
    ASSERT_TRUE(ModalPresentation::present(*root, modal, true, [&] {
        log.push_back("presented");
        ++completions;
    }));
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root);
    EXPECT_TRUE(ModalPresentation::isTransitioning(*modal));
    EXPECT_TRUE(app().isIgnoringInteractionEvents());
    EXPECT_THAT(log, ElementsAre("R willDisappear animated", "M willAppear animated"));
    // From below the screen to below the status bar.
    const auto ease = ui::TimingFunction::easeInEaseOut();
    // Each pass checks before it advances, so the clock stands at t when the position is read. At
    // t = 0 the eased value is 0 and the expected top is 568, just under the visible area; at an
    // eased value of 1 it would be 568 - 548 = 20.
    for (double t : {0.0, 0.1, 0.2}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(shownY(modal), 568 - (568 - 20) * ease.evaluate(t / ModalPresentation::kDuration), 1e-6);
        advanceBy(0.1);
    }
    finishSlide();
    EXPECT_THAT(log, ElementsAre("R willDisappear animated", "M willAppear animated", "R didDisappear animated",
                                 "M didAppear animated", "presented"));
    EXPECT_EQ(modal->view()->frame(), Rect(0, 20, 320, 548));
    EXPECT_EQ(modal->view()->superview(), window);
    EXPECT_TRUE(root->view()->isHidden()) << "covered: no touches or status bar taps reach it";
    EXPECT_FALSE(app().isIgnoringInteractionEvents());

    log.clear();
    ASSERT_TRUE(ModalPresentation::dismiss(*modal, true, [&] {
        log.push_back("dismissed");
        ++completions;
    }));
    // The root's view is uncovered as soon as the dismissal starts, since it shows above the modal
    // while that slides away.
    EXPECT_FALSE(root->view()->isHidden());
    advanceBy(ModalPresentation::kDuration / 2);
    // Ease-in-ease-out is symmetric, so half the time is half the way: 20 + 274 = 294.
    EXPECT_NEAR(shownY(modal), 20 + 548 / 2.0, 1e-6);
    EXPECT_EQ(root->presentedViewController(), modal) << "linked until the slide ends";
    finishSlide();
    EXPECT_THAT(log, ElementsAre("M willDisappear animated", "R willAppear animated", "M didDisappear animated",
                                 "R didAppear animated", "dismissed"));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->presentingViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(ModalPresentation::dismiss(*root, true)) << "nothing left to dismiss";
}

TEST_F(ModalPresentationTest, PresentingRightAfterAnUnanimatedDismissalWorks) {
    auto first = LoggedScreen::make("F", log), second = LoggedScreen::make("S", log);
    // Without animation the four calls are made before present() returns, so the log can be
    // checked with no clock step. The entries then lack the "animated" suffix.
    ModalPresentation::present(*root, first, false);
    EXPECT_THAT(log, ElementsAre("R willDisappear", "F willAppear", "R didDisappear", "F didAppear"));
    log.clear();
    // The pattern of the client's links: dismiss what the root presents without animation, present the new one.
    ASSERT_TRUE(ModalPresentation::dismiss(*root, false));
    ASSERT_TRUE(ModalPresentation::present(*root, second, true));
    EXPECT_THAT(log, ElementsAre("F willDisappear", "R willAppear", "F didDisappear", "R didAppear",
                                 "R willDisappear animated", "S willAppear animated"));
    finishSlide();
    EXPECT_EQ(root->presentedViewController(), second);

    // Asked during a slide, the running one completes first.
    ModalPresentation::dismiss(*root, true);
    advanceBy(0.1);
    // The dismissal of the second screen has run for 0.1 when this arrives. It has to be completed
    // on the spot, because the root is still linked to that screen until its slide ends and a
    // presenter with a link refuses another.
    ASSERT_TRUE(ModalPresentation::present(*root, first, true));
    EXPECT_EQ(second->view()->superview(), nullptr);
    EXPECT_EQ(root->presentedViewController(), first);
    finishSlide();
    // Checks that the slide cut short gave back its hold on touches too; a hold left over from it
    // would keep the app deaf after the last slide.
    EXPECT_FALSE(app().isIgnoringInteractionEvents());
}

TEST_F(ModalPresentationTest, AModalInsideAModalAndDismissingTheWholeChain) {
    auto outer = LoggedScreen::make("O", log), inner = LoggedScreen::make("I", log);
    ModalPresentation::present(*root, outer, false);
    ModalPresentation::present(*outer, inner, true);
    finishSlide();
    EXPECT_EQ(outer->presentedViewController(), inner);
    EXPECT_EQ(inner->presentingViewController(), outer);
    EXPECT_TRUE(outer->view()->isHidden());
    EXPECT_EQ(outer->appearanceState(), ui::ViewController::AppearanceState::Disappeared);

    // The inner one dismisses itself: the outer one comes back.
    log.clear();
    // The inner screen presents nothing itself, so dismissing it removes that screen, and its
    // presenter gets the appearing calls. The root is not involved and keeps its link to the outer
    // one.
    ModalPresentation::dismiss(*inner, false);
    EXPECT_THAT(log, ElementsAre("I willDisappear", "O willAppear", "I didDisappear", "O didAppear"));
    EXPECT_EQ(root->presentedViewController(), outer);

    // Dismissing from the root takes both; only the top one slides.
    ModalPresentation::present(*outer, inner, false);
    log.clear();
    // Dismissing from the root unwinds both links. The outer screen had already disappeared under
    // the inner one, so it gets no calls here: the pairs go to the inner screen, which leaves, and
    // to the root, which returns.
    ModalPresentation::dismiss(*root, true);
    EXPECT_EQ(outer->view()->superview(), nullptr) << "the one in between goes at once";
    EXPECT_EQ(inner->view()->superview(), window);
    finishSlide();
    EXPECT_THAT(log, ElementsAre("I willDisappear animated", "R willAppear animated", "I didDisappear animated",
                                 "R didAppear animated"));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(outer->presentedViewController(), nullptr);
    EXPECT_EQ(inner->presentingViewController(), nullptr);
    // The outer view was hidden while covered. It must come out of the chain visible, or
    // presenting that screen again would show nothing.
    EXPECT_FALSE(outer->view()->isHidden());
}

TEST_F(ModalPresentationTest, TheHostIsTheTopContainerAndScreensInsideAPresentedStackDismissIt) {
    auto nav = ui::NavigationController::create(LoggedScreen::make("A", log));
    // Replaces the fixture's root, so the host in this test is a navigation controller and the
    // calls reach the top screens of the two stacks.
    window->setRootViewController(nav);
    auto inStack = LoggedScreen::make("B", log);
    nav->pushViewController(inStack, false);
    auto presentedTop = LoggedScreen::make("T", log);
    auto presentedNav = ui::NavigationController::create(presentedTop);
    log.clear();
    // Presenting from a screen in the stack presents from its navigation controller.
    ASSERT_TRUE(ModalPresentation::present(*inStack, presentedNav, false));
    EXPECT_EQ(nav->presentedViewController(), presentedNav);
    EXPECT_EQ(ModalPresentation::presentedViewController(*inStack), presentedNav);
    EXPECT_THAT(log, ElementsAre("B willDisappear", "T willAppear", "B didDisappear", "T didAppear"));
    // Pushing on the covered stack neither slides nor calls.
    log.clear();
    nav->pushViewController(LoggedScreen::make("C", log), true);
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_THAT(log, ElementsAre("C didMoveTo parent"));
    // The screen inside the presented stack dismisses the stack.
    log.clear();
    ASSERT_TRUE(ModalPresentation::dismiss(*presentedTop, false));
    // C gets the appearing calls although B was on top when the stack was covered: the push made
    // under cover changed which screen returns.
    EXPECT_THAT(log, ElementsAre("T willDisappear", "C willAppear", "T didDisappear", "C didAppear"));
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(ModalPresentationTest, RefusalsLeaveEverythingAsItWas) {
    auto modal = LoggedScreen::make("M", log);
    bool completed = false;
    // Handed to the refused calls below; the flag staying false shows that a refusal does not run
    // the completion.
    const auto complete = [&] { completed = true; };
    // A screen whose view is in no window cannot present.
    auto offscreen = LoggedScreen::make("X", log);
    EXPECT_FALSE(ModalPresentation::present(*offscreen, modal, true, complete));
    // A screen with a parent cannot be presented.
    auto nav = ui::NavigationController::create(LoggedScreen::make("A", log));
    EXPECT_FALSE(ModalPresentation::present(*root, nav->topViewController(), true, complete));
    EXPECT_FALSE(ModalPresentation::present(*root, nullptr, true, complete));
    EXPECT_FALSE(ModalPresentation::present(*root, root, true, complete));
    // Succeeds with the same modal that was refused above, so the failed attempt left no link on
    // it. No completion is passed, which keeps the flag meaningful for the refusals that follow.
    ASSERT_TRUE(ModalPresentation::present(*root, modal, false));
    // Already presenting; already presented.
    EXPECT_FALSE(ModalPresentation::present(*root, LoggedScreen::make("Y", log), false, complete));
    EXPECT_FALSE(ModalPresentation::present(*modal, root, false, complete));
    EXPECT_FALSE(completed);
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_FALSE(ModalPresentation::dismiss(*offscreen, false, complete));
    EXPECT_FALSE(completed);
}

} // namespace
