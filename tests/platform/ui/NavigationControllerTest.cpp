// Navigation controller: the stack operations with their appearance calls in order, the slide on the clock,
// changes during a slide, the delegate, the platform bar (items, enabled flags, back, hiding), lookups, a
// subclass, memory warnings, and a picture of a push in mid-slide.
#include "platform/ui/NavigationController.h"
#include "platform/ui/Label.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TimingFunction.h"
#include "tests/platform/ui/AppearanceLog.h"
#include "tests/platform/ui/UiFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using gfx::Rect;
using testing::ElementsAre;
using testsupport::AppearanceLog;
using testsupport::LoggedScreen;
using ui::NavigationController;

// Runs a navigation controller in a key window and checks its stack, its bar, and the exact order
// of the calls that its screens and its delegate write to one shared log. Screens are named by
// letters and kept in a map, so a string such as "AB" stands for a stack, root first, and the same
// letter gives the same object until the map is cleared. Tests usually call showStack(), change
// the stack, look at the state in mid-slide by moving the clock, then call finishSlides() and
// check what is left. Delegate entries come from this class and appear in the tests that set it.
class ShowLogger : public ui::NavigationControllerDelegate {
public:
    explicit ShowLogger(AppearanceLog& log) : log_(log) {}
    void navigationControllerWillShowViewController(NavigationController&, ui::ViewController& vc,
                                                    bool animated) override {
        // The unchecked downcast holds as long as the controller being watched shows nothing but
        // LoggedScreen objects; a plain view controller on such a stack would be undefined
        // behaviour.
        log_.push_back("willShow " + static_cast<LoggedScreen&>(vc).name() + (animated ? " animated" : ""));
    }
    void navigationControllerDidShowViewController(NavigationController&, ui::ViewController& vc,
                                                   bool animated) override {
        log_.push_back("didShow " + static_cast<LoggedScreen&>(vc).name() + (animated ? " animated" : ""));
    }

private:
    // A reference, so the log has to outlive the delegate. The fixture owns the log and the
    // delegate is made inside a test body, which keeps that order.
    AppearanceLog& log_;
};

// The members are public because the lambdas in the case table reach screen() and stackOf()
// through a NavigationControllerTest&. Protected access through a base reference would be refused
// even inside a derived test class.
class NavigationControllerTest : public testsupport::UiTest {
public:
    AppearanceLog log;
    std::map<std::string, std::shared_ptr<LoggedScreen>> screens;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<NavigationController> nav;

    // Makes a screen on first request and returns the same one afterwards, so stacks can be
    // compared by pointer. The colour follows from how many screens exist already: the first gets
    // the red, the second the green, and the fifth starts again at the red. The picture test at
    // the end relies on A being made before B.
    std::shared_ptr<LoggedScreen> screen(const std::string& name) {
        if (!screens.count(name)) {
            static const gfx::Color colors[] = {gfx::Color::rgb255(200, 60, 60), gfx::Color::rgb255(60, 160, 60),
                                                gfx::Color::rgb255(60, 90, 200), gfx::Color::rgb255(220, 180, 40)};
            const auto color = colors[screens.size() % 4];
            screens[name] = LoggedScreen::make(name, log, color);
        }
        return screens[name];
    }
    // Takes one character per screen, so a screen with a longer name has to be pushed by hand.
    NavigationController::Stack stackOf(const std::string& names) {
        NavigationController::Stack stack;
        for (char c : names) {
            stack.push_back(screen(std::string(1, c)));
        }
        return stack;
    }
    // A shown navigation controller with the screens named by the letters, root first.
    void showStack(const std::string& names) {
        window = showKeyWindow();
        nav = NavigationController::create();
        nav->setViewControllers(stackOf(names), false);
        window->setRootViewController(nav);
        log.clear();
    }
    // Steps a whole duration, which is enough from whatever point the slide has reached, then lets
    // pending work run before the checks.
    void finishSlides() {
        advanceBy(NavigationController::kTransitionDuration);
        runUntilIdle();
    }
    // The position on screen during the animation, taken from the presentation layer; the view's
    // frame would give the model value.
    double shownX(const std::shared_ptr<LoggedScreen>& s) { return s->view()->layer()->presentation().frame().x(); }
};

// One row of the table below. The stacks before and after are strings of screen letters, root
// first. The log is compared twice: straight after the change, and again, once cleared, after the
// slide. An empty atEnd also states that no slide is expected.
struct StackCase {
    const char* name;
    const char* before;
    std::function<void(NavigationController&, NavigationControllerTest&)> change;
    const char* after;
    std::vector<std::string> duringSlide;
    std::vector<std::string> atEnd;
};

// In the rows that slide, the will-calls come at once, while the did-calls, the parent changes and
// the delegate's didShow wait for the end. Screens dropped from the middle, such as B when ABC
// pops to A, get a parent change but no appearance calls, as they were not showing. When the top
// stays, parents change at once and neither the delegate nor an appearance method is called.
TEST_F(NavigationControllerTest, StackChangesCallTheAppearancePairsInOrderAroundTheSlide) {
    const std::vector<StackCase> cases = {
        {"push",
         "A",
         [](auto& n, auto& t) { n.pushViewController(t.screen("B"), true); },
         "AB",
         {"willShow B animated", "A willDisappear animated", "B willAppear animated"},
         {"A didDisappear animated", "B didAppear animated", "B didMoveTo parent", "didShow B animated"}},
        {"pop",
         "AB",
         [](auto& n, auto&) { n.popViewControllerAnimated(true); },
         "A",
         {"willShow A animated", "B willDisappear animated", "A willAppear animated"},
         {"B didDisappear animated", "A didAppear animated", "B didMoveTo nothing", "didShow A animated"}},
        {"pop to root",
         "ABC",
         [](auto& n, auto&) { n.popToRootViewControllerAnimated(true); },
         "A",
         {"willShow A animated", "C willDisappear animated", "A willAppear animated"},
         {"C didDisappear animated", "A didAppear animated", "B didMoveTo nothing", "C didMoveTo nothing",
          "didShow A animated"}},
        {"pop to a screen",
         "ABC",
         [](auto& n, auto& t) { n.popToViewController(t.screen("B"), true); },
         "AB",
         {"willShow B animated", "C willDisappear animated", "B willAppear animated"},
         {"C didDisappear animated", "B didAppear animated", "C didMoveTo nothing", "didShow B animated"}},
        {"replace with a new top",
         "AB",
         [](auto& n, auto& t) { n.setViewControllers(t.stackOf("AD"), true); },
         "AD",
         {"willShow D animated", "B willDisappear animated", "D willAppear animated"},
         {"B didDisappear animated", "D didAppear animated", "B didMoveTo nothing", "D didMoveTo parent",
          "didShow D animated"}},
        {"replace, same top",
         "ABC",
         [](auto& n, auto& t) { n.setViewControllers(t.stackOf("DC"), true); },
         "DC",
         {"A didMoveTo nothing", "B didMoveTo nothing", "D didMoveTo parent"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each row new screens, so no parent, view or appearance state is carried over from
        // the row before.
        screens.clear();
        showStack(c.before);
        const auto delegate = std::make_shared<ShowLogger>(log);
        // showStack() has just made a new controller, so the delegate has to be set again for each
        // row.
        nav->setDelegate(delegate);
        c.change(*nav, *this);
        EXPECT_EQ(nav->viewControllers(), stackOf(c.after));
        EXPECT_EQ(log, c.duringSlide);
        // The expected flag is derived from the row: a row with entries at the end must be sliding
        // now, and the one with none must not.
        EXPECT_EQ(nav->isTransitioning(), !c.atEnd.empty()) << "no slide when the top stays";
        log.clear();
        finishSlides();
        EXPECT_EQ(log, c.atEnd);
        EXPECT_FALSE(nav->isTransitioning());
        EXPECT_FALSE(app().isIgnoringInteractionEvents());
        // Only the top screen's view stays in the controller's view, filling it below the bar.
        for (const auto& vc : nav->viewControllers()) {
            EXPECT_EQ(vc->parentViewController(), nav);
            // Asks whether the view is loaded before touching it, so the check itself does not
            // make a covered screen create one.
            const bool inside = vc->isViewLoaded() && vc->view()->superview() == nav->view();
            EXPECT_EQ(inside, vc == nav->topViewController());
        }
        // The window is 568 high. Taking off 20 for the status bar leaves 548 for the controller,
        // and the 44 of its bar leaves 504 for the screen.
        EXPECT_EQ(nav->topViewController()->view()->frame(), Rect(0, 44, 320, 504));
        // Takes this row's controller out of its window before the next row shows another. Calls
        // logged by the removal are wiped by the clear in showStack().
        window->setRootViewController(nullptr);
    }
}

TEST_F(NavigationControllerTest, PushAndPopSlideOnTheClock) {
    showStack("A");
    const auto a = screen("A"), b = screen("B");
    nav->pushViewController(b, true);
    EXPECT_TRUE(app().isIgnoringInteractionEvents()) << "no touches during the slide";
    const auto ease = ui::TimingFunction::easeInEaseOut();
    // Both screens travel one full width with the same eased progress p, so they stay 320 apart
    // and no gap opens between them. At p = 0.25 the new one would stand at 240 and the old one at
    // -80.
    for (double t : {0.0, 0.075, 0.15, 0.225}) {
        SCOPED_TRACE(t);
        const double p = ease.evaluate(t / NavigationController::kTransitionDuration);
        EXPECT_NEAR(shownX(b), 320 * (1 - p), 1e-6);
        EXPECT_NEAR(shownX(a), -320 * p, 1e-6);
        advanceBy(0.075);
    }
    finishSlides();
    EXPECT_NEAR(shownX(b), 0, 1e-9);
    EXPECT_EQ(a->view()->superview(), nullptr);
    EXPECT_EQ(a->view()->frame().x(), 0) << "put back in place for its return";

    nav->popViewControllerAnimated(true);
    advanceBy(NavigationController::kTransitionDuration / 2);
    // Half the time is half the way on a symmetric curve, so both screens are 160 from where they
    // rest. The pop is the push reversed, and the screen below is already back in the controller's
    // view while it moves.
    EXPECT_NEAR(shownX(b), 160, 1e-6) << "the top leaves to the right";
    EXPECT_NEAR(shownX(a), -160, 1e-6) << "the one below comes back from the left";
    EXPECT_EQ(a->view()->superview(), nav->view());
    finishSlides();
    EXPECT_EQ(b->view()->superview(), nullptr);
    EXPECT_EQ(b->parentViewController(), nullptr);
}

TEST_F(NavigationControllerTest, AChangeDuringASlideCompletesTheRunningOneFirst) {
    showStack("A");
    nav->pushViewController(screen("B"), true);
    advanceBy(0.1);
    // The first slide is only 0.1 in. Its did-calls and B's parent change must be logged before B
    // is told that it will disappear; otherwise B would get a second will-call without the
    // did-call that closes the first.
    nav->pushViewController(screen("C"), true);
    EXPECT_THAT(log, ElementsAre("A willDisappear animated", "B willAppear animated", "A didDisappear animated",
                                 "B didAppear animated", "B didMoveTo parent", "B willDisappear animated",
                                 "C willAppear animated"));
    EXPECT_NEAR(shownX(screen("B")), 0, 1e-6) << "B jumped to its place before leaving";
    log.clear();
    finishSlides();
    EXPECT_THAT(log, ElementsAre("B didDisappear animated", "C didAppear animated", "C didMoveTo parent"));
    EXPECT_FALSE(app().isIgnoringInteractionEvents());
    // A further idle run, to show that nothing left behind by the slide cut short fires late and
    // alters the stack.
    runUntilIdle();
    EXPECT_EQ(nav->viewControllers(), stackOf("ABC"));
}

TEST_F(NavigationControllerTest, UnanimatedAndHiddenChangesAndRefusals) {
    showStack("A");
    nav->pushViewController(screen("B"), false);
    EXPECT_THAT(log,
                ElementsAre("A willDisappear", "B willAppear", "A didDisappear", "B didAppear", "B didMoveTo parent"));
    EXPECT_FALSE(nav->isTransitioning());
    log.clear();
    // Refused: a screen already on the stack, nothing, a navigation controller.
    nav->pushViewController(screen("A"), true);
    nav->pushViewController(nullptr, true);
    nav->pushViewController(NavigationController::create(), true);
    EXPECT_EQ(nav->viewControllers(), stackOf("AB"));
    EXPECT_TRUE(log.empty());
    // A single screen does not pop.
    nav->setViewControllers(stackOf("A"), false);
    log.clear();
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr);
    // Z is not on the stack, so nothing is popped and the returned list of removed screens is
    // empty.
    EXPECT_TRUE(nav->popToViewController(screen("Z"), true).empty());

    // A controller that does not show changes without slides or calls; its top hears when it appears.
    window->setRootViewController(nullptr);
    log.clear();
    // Asks for animation, but with no window there is nothing to slide: the stack and the parent
    // change at once, and the appearance pair is held back until the controller is shown again.
    nav->pushViewController(screen("C"), true);
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_THAT(log, ElementsAre("C didMoveTo parent"));
    log.clear();
    window->setRootViewController(nav);
    EXPECT_THAT(log, ElementsAre("C willAppear", "C didAppear"));
}

TEST_F(NavigationControllerTest, RootGivenToTheConstructorJoinsOnFirstUseAndSubclassesHookTheStack) {
    class HookedNav : public NavigationController {
    public:
        using NavigationController::NavigationController;
        std::vector<std::string> hooks;
        // Records the call and then hands on to the base class, so the stack still changes as
        // usual and the hook only adds a trace.
        void pushViewController(std::shared_ptr<ui::ViewController> vc, bool animated) override {
            hooks.push_back("push");
            NavigationController::pushViewController(std::move(vc), animated);
        }
        std::shared_ptr<ui::ViewController> popViewControllerAnimated(bool animated) override {
            hooks.push_back("pop");
            return NavigationController::popViewControllerAnimated(animated);
        }
    };
    auto root = screen("A");
    auto hooked = std::make_shared<HookedNav>(root);
    // The root is listed straight away although its parent is still unset; the link is made when
    // the window takes the controller.
    EXPECT_EQ(hooked->viewControllers(), stackOf("A"));
    EXPECT_EQ(root->parentViewController(), nullptr) << "not yet: the constructor has no shared reference";
    window = showKeyWindow();
    window->setRootViewController(hooked);
    EXPECT_EQ(root->parentViewController(), hooked);
    EXPECT_EQ(ui::navigationControllerOf(*root), hooked);
    EXPECT_EQ(ui::navigationControllerOf(*hooked), nullptr);
    const auto made = NavigationController::create(screen("B"));
    EXPECT_EQ(screen("B")->parentViewController(), made) << "create() links at once";

    hooked->pushViewController(screen("C"), false);
    // The bar's back button goes through the virtual pop.
    window->layoutIfNeeded();
    const auto back = hooked->navigationBar()->leftView();
    ASSERT_TRUE(back);
    EXPECT_TRUE(hooked->navigationBar()->showsBackButton());
    // The back view's centre is converted out of the bar before the tap, since input is given in
    // screen coordinates and not in the bar's own.
    input().tap(back->convertRectTo(back->bounds(), nullptr).center());
    finishSlides();
    // The single "push" is the one for C: the root given to the constructor does not pass through
    // the virtual push. The "pop" proves that the bar's button calls the override.
    EXPECT_THAT(hooked->hooks, ElementsAre("push", "pop"));
    EXPECT_EQ(hooked->viewControllers(), stackOf("A"));
}

// Adds nothing to its base; it exists as a separate type, so that a lookup by class can tell these
// screens from the plain ones.
class Special : public LoggedScreen {
public:
    using LoggedScreen::LoggedScreen;
};

TEST_F(NavigationControllerTest, LookupsFindScreensByClassAndTheVisibleOne) {
    showStack("AB");
    auto s1 = std::make_shared<Special>("S1", log), s2 = std::make_shared<Special>("S2", log);
    nav->pushViewController(s1, false);
    nav->pushViewController(screen("C"), false);
    nav->pushViewController(s2, false);
    // The stack is A, B, S1, C, S2 from the root up. Both S screens match, and the single lookup
    // gives the lower one, not the one on top.
    EXPECT_EQ(nav->viewControllerOfType<Special>(), s1);
    EXPECT_EQ(nav->viewControllersOfType<Special>(), (std::vector<std::shared_ptr<Special>>{s1, s2}));
    EXPECT_EQ(nav->viewControllerOfType<NavigationController>(), nullptr);
    EXPECT_EQ(nav->topViewController(), s2);
    EXPECT_EQ(nav->visibleViewController(), s2);
    auto modal = screen("M");
    // Sets the link directly, without a presentation, because the visible screen is worked out
    // from the link alone: the presented screen if there is one, else the top.
    nav->setPresentedViewController(modal);
    EXPECT_EQ(nav->visibleViewController(), modal);
    nav->setPresentedViewController(nullptr);
    EXPECT_EQ(ui::navigationControllerOf(*screen("M")), nullptr);
}

TEST_F(NavigationControllerTest, BarShowsTheTopItemAndHonoursEnabledFlags) {
    showStack("A");
    screen("A")->setTitle("首页");
    int taps = 0;
    auto b = screen("B");
    b->setTitle("详情");
    auto right = std::make_shared<ui::BarButtonItem>("刷新", ui::BarButtonItem::Style::Bordered,
                                                     [&](ui::BarButtonItem&) { ++taps; });
    b->navigationItem()->setRightBarButtonItem(right);
    nav->pushViewController(b, false);
    window->layoutIfNeeded();
    const auto& bar = nav->navigationBar();
    EXPECT_EQ(bar->frame(), Rect(0, 0, 320, 44));
    EXPECT_EQ(bar->titleLabel()->text(), "详情");
    ASSERT_TRUE(bar->showsBackButton());
    // The back button carries the title of the screen below, not of the one showing. The cast to
    // Button is unchecked and relies on the bar using a button for this view.
    EXPECT_EQ(*std::static_pointer_cast<ui::Button>(bar->leftView())->currentTitle(), "首页");
    const auto rightView = bar->rightView();
    ASSERT_TRUE(rightView);
    // Worked out once and used for the three taps, so the button is touched at the same place
    // while only its enabled flag changes.
    const auto rightCenter = rightView->convertRectTo(rightView->bounds(), nullptr).center();

    input().tap(rightCenter);
    EXPECT_EQ(taps, 1);
    right->setEnabled(false); // switched off after it was shown: seen at the next touch
    input().tap(rightCenter);
    EXPECT_EQ(taps, 1);
    right->setEnabled(true);
    input().tap(rightCenter);
    EXPECT_EQ(taps, 2);

    // A left item takes the back button's place; hiding the back button leaves the left side empty.
    b->navigationItem()->setLeftBarButtonItem(
        std::make_shared<ui::BarButtonItem>(ui::BarButtonItem::SystemItem::Cancel, nullptr));
    bar->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_FALSE(bar->showsBackButton());
    EXPECT_EQ(*std::static_pointer_cast<ui::Button>(bar->leftView())->currentTitle(), "取消");
    b->navigationItem()->setLeftBarButtonItem(nullptr);
    b->navigationItem()->setHidesBackButton(true);
    bar->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(bar->leftView(), nullptr);
}

TEST_F(NavigationControllerTest, BarHidesAndShowsWithASlide) {
    showStack("A");
    const auto& bar = nav->navigationBar();
    const auto view = screen("A")->view();
    nav->setNavigationBarHidden(true, true);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_EQ(view->frame(), Rect(0, 0, 320, 548)) << "the model is final at once";
    // Halfway through, the bar has gone half of its 44 upwards, to -22, and the screen has come
    // from 44 to 22. The two edges stay together, and the bar is not marked hidden before the
    // slide is over.
    advanceBy(NavigationController::kBarAnimationDuration / 2);
    EXPECT_NEAR(bar->layer()->presentation().frame().y(), -22, 1e-6);
    EXPECT_NEAR(view->layer()->presentation().frame().y(), 22, 1e-6);
    EXPECT_FALSE(bar->isHidden());
    advanceBy(NavigationController::kBarAnimationDuration);
    runUntilIdle();
    EXPECT_TRUE(bar->isHidden());

    nav->setNavigationBarHidden(false, false);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(view->frame(), Rect(0, 44, 320, 504));
    EXPECT_EQ(bar->frame(), Rect(0, 0, 320, 44));
    // A pushed screen fits the space the bar leaves.
    nav->setNavigationBarHidden(true, false);
    // With the bar hidden, the pushed screen must get the whole 548 from the top; a fixed offset
    // of 44 would leave an empty strip.
    nav->pushViewController(screen("B"), false);
    EXPECT_EQ(screen("B")->view()->frame(), Rect(0, 0, 320, 548));
}

TEST_F(NavigationControllerTest, ScreensBelowTheTopDropTheirViewsOnAMemoryWarning) {
    showStack("A");
    nav->pushViewController(screen("B"), false);
    app().receiveMemoryWarning();
    // Asked with isViewLoaded(), because fetching the view could load it again and defeat the
    // check.
    EXPECT_FALSE(screen("A")->isViewLoaded());
    EXPECT_TRUE(screen("B")->isViewLoaded());
    nav->popViewControllerAnimated(false);
    // The pop has to bring back a view for a screen that lost its own, put it into the
    // controller's view and give it the right frame, as if it had never been dropped.
    EXPECT_TRUE(screen("A")->isViewLoaded());
    EXPECT_EQ(screen("A")->view()->superview(), nav->view());
    EXPECT_EQ(screen("A")->view()->frame(), Rect(0, 44, 320, 504));
}

TEST_F(NavigationControllerTest, APushedScreenInMidSlideShowsBothScreens) {
    showStack("A");
    screen("A")->setTitle("列表");
    screen("B")->setTitle("详情");
    for (const char* name : {"A", "B"}) {
        auto label = ui::Label::create({20, 100, 280, 40});
        label->setText(std::string("屏幕 ") + name);
        label->setFont(gfx::Font::boldSystemFont(28));
        label->setBackgroundColor(std::nullopt);
        label->setTextColor(gfx::Color::whiteColor());
        label->setTextAlignment(gfx::TextAlignment::Center);
        // Added before the push, so B's view exists and has its label by the time the slide
        // starts.
        screen(name)->view()->addSubview(label);
    }
    nav->pushViewController(screen("B"), true);
    // At half time A stands at -160 and B at 160, so the picture is split down the middle. The
    // sample at x = 80 falls on A's own 240, and the one at 240 on B's own 80. Both are taken at y
    // = 300, well below the labels.
    advanceBy(NavigationController::kTransitionDuration / 2);
    const gfx::ImagePtr shot = ui::Snapshot::screen(1);
    ASSERT_TRUE(shot);
    // Left in the test's build folder for a person to look at.
    EXPECT_TRUE(ui::Snapshot::writePng(shot, "nav_push_mid_slide.png"));
    // Masks off the top eight bits and keeps the 24-bit colour. A was made first and has 200, 60,
    // 60, which is C83C3C; B was second, with 60, 160, 60, which is 3CA03C.
    const auto colorAt = [&](int x, int y) { return shot->bitmap()->pixel(x, y) & 0xFFFFFFu; };
    EXPECT_EQ(colorAt(80, 300), 0xC83C3Cu) << "the old screen's right half, on the left";
    EXPECT_EQ(colorAt(240, 300), 0x3CA03Cu) << "the new screen's left half, on the right";
    // Runs the slide out so that the test does not end with a transition still in progress.
    finishSlides();
}

} // namespace
