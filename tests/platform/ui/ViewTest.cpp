/*
 * Drives the view tree, windows and root controllers and compares what they report with exact
 * expected values: hook order, subview and layer order, frames, converted points and window
 * notices. Views that record their hooks write to one list owned by the running test and reached
 * through a global pointer, so the tests clear that list after setup and then check only the step
 * of interest. Layout is pending work here: a test has to force a pass, by a layout call, a tap or
 * a snapshot, before it looks at the layout entries.
 */
#include "platform/gfx/Screen.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/ViewController.h"
#include "tests/platform/ui/UiFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

using gfx::Point;
using gfx::Rect;

// Set by the fixture's constructor and nulled in its destructor body, which runs before the list
// itself is destroyed. A view torn down later, with the fixture's base, then records nothing
// instead of writing to a dead list.
std::vector<std::string>* viewJournal = nullptr;

// A view that writes each hook it receives to the journal, prefixed with its own name, so that one
// list shows the order across several views.
class Hooked : public ui::View {
public:
    Hooked(std::string name, const Rect& frame = {}) : View(frame), name_(std::move(name)) {}
    void willMoveToSuperview(ui::View* s) override {
        note(std::string("willMoveToSuperview ") + (s ? "view" : "none"));
    }
    void didMoveToSuperview() override { note("didMoveToSuperview"); }
    void willMoveToWindow(ui::Window* w) override { note(std::string("willMoveToWindow ") + (w ? "window" : "none")); }
    void didMoveToWindow() override { note(std::string("didMoveToWindow ") + (window() ? "window" : "none")); }
    void didAddSubview(ui::View*) override { note("didAddSubview"); }
    void willRemoveSubview(ui::View*) override { note("willRemoveSubview"); }
    void layoutSubviews() override {
        // The width is cut to a whole number, so a width of 50 reads "layout 50". The entry is
        // made before the callback runs, and so stands ahead of anything the callback sets off.
        note("layout " + std::to_string(int(bounds().width())));
        if (onLayout) {
            onLayout();
        }
    }
    // The width is capped at 80 and the height is 24 whatever is offered: 200 x 200 gives 80 x 24,
    // and 50 x 10 gives 50 x 24.
    gfx::Size sizeThatFits(gfx::Size size) const override { return {std::min(size.width, 80.0), 24}; }
    std::function<void()> onLayout;

private:
    void note(const std::string& what) {
        if (viewJournal) {
            viewJournal->push_back(name_ + " " + what);
        }
    }
    std::string name_;
};

class ViewTest : public testsupport::UiTest {
protected:
    std::vector<std::string> calls;
    ViewTest() { viewJournal = &calls; }
    ~ViewTest() override { viewJournal = nullptr; }

    // The pointers are borrowed, good for comparing identity and order while the views and layers
    // are alive.
    static std::vector<ui::Layer*> layersOf(const ui::View& v) {
        std::vector<ui::Layer*> out;
        for (const auto& l : v.layer()->sublayers()) {
            out.push_back(l.get());
        }
        return out;
    }
};

TEST_F(ViewTest, MovingIntoAWindowCallsTheHooksInOrder) {
    auto window = showKeyWindow();
    auto parent = std::make_shared<Hooked>("parent");
    auto child = std::make_shared<Hooked>("child");
    auto grandchild = std::make_shared<Hooked>("grandchild");
    child->addSubview(grandchild);
    window->addSubview(parent);
    // Settles pending layout before the journal is cleared, so the list below starts from a window
    // at rest.
    window->layoutIfNeeded();
    calls.clear();

    parent->addSubview(child);
    // The "will" hooks run down the whole branch before the first "did" hook, and the parent hears
    // of its new subview last. On removal the parent is told first, while the child is still its
    // subview.
    EXPECT_THAT(calls, ElementsAre("child willMoveToSuperview view", "child willMoveToWindow window",
                                   "grandchild willMoveToWindow window", "child didMoveToSuperview",
                                   "child didMoveToWindow window", "grandchild didMoveToWindow window",
                                   "parent didAddSubview"));
    calls.clear();
    child->removeFromSuperview();
    EXPECT_THAT(calls,
                ElementsAre("parent willRemoveSubview", "child willMoveToSuperview none", "child willMoveToWindow none",
                            "grandchild willMoveToWindow none", "child didMoveToSuperview",
                            "child didMoveToWindow none", "grandchild didMoveToWindow none"));
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_EQ(grandchild->window(), nullptr);
}

TEST_F(ViewTest, SubviewOrderKeepsTheLayersInStepAroundPlainSublayers) {
    auto parent = ui::View::create(Rect(0, 0, 100, 100));
    auto a = ui::View::create(), b = ui::View::create(), c = ui::View::create();
    auto decoration = ui::Layer::create();
    parent->addSubview(a);
    parent->layer()->addSublayer(decoration);
    parent->addSubview(b);
    parent->insertSubview(c, 1); // between a and b: its layer goes just below b's
    EXPECT_EQ(parent->subviews(), (std::vector<ui::ViewPtr>{a, c, b}));
    // Index 1 counts subviews only. The layer list also holds the decoration, so c's layer lands
    // at index 2, directly below b's; using 1 for both lists would put it under the decoration.
    EXPECT_EQ(layersOf(*parent),
              (std::vector<ui::Layer*>{a->layer().get(), decoration.get(), c->layer().get(), b->layer().get()}));

    // The order goes from {a, c, b} to {c, b, a}, then to {b, c, a}. Exchanging positions 0 and 2
    // below brings back {a, c, b}, with the decoration again second among the layers.
    parent->bringSubviewToFront(a);
    parent->sendSubviewToBack(b);
    EXPECT_EQ(parent->subviews(), (std::vector<ui::ViewPtr>{b, c, a}));
    parent->exchangeSubviews(0, 2);
    EXPECT_EQ(parent->subviews(), (std::vector<ui::ViewPtr>{a, c, b}));
    EXPECT_EQ(layersOf(*parent),
              (std::vector<ui::Layer*>{a->layer().get(), decoration.get(), c->layer().get(), b->layer().get()}));
    // Both calls move views that are already subviews, without duplicating them: {a, c, b} becomes
    // {a, b, c}, then {c, a, b}.
    parent->insertSubviewAbove(b, a);
    parent->insertSubviewBelow(c, a);
    EXPECT_EQ(parent->subviews(), (std::vector<ui::ViewPtr>{c, a, b}));

    auto other = ui::View::create();
    other->addSubview(a); // taken away from its old superview
    EXPECT_EQ(parent->subviews(), (std::vector<ui::ViewPtr>{c, b}));
    parent->removeAllSubviews();
    EXPECT_TRUE(parent->subviews().empty());
    // Removing the subviews takes only their own layers; a sublayer added directly stays.
    EXPECT_EQ(layersOf(*parent), (std::vector<ui::Layer*>{decoration.get()}));
}

TEST_F(ViewTest, ATreeCannotContainItself) {
    auto a = ui::View::create(), b = ui::View::create();
    a->addSubview(b);
    // a already holds b, so this would close a loop, and the next line would make a its own
    // parent. Both calls must leave the tree as it was, with b as a's one subview.
    b->addSubview(a);
    a->addSubview(a);
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(a->subviews().size(), 1u);
}

TEST_F(ViewTest, ViewWithTagSearchesDepthFirstIncludingItself) {
    auto root = ui::View::create(), a = ui::View::create(), deep = ui::View::create(), b = ui::View::create();
    root->addSubview(a);
    a->addSubview(deep);
    root->addSubview(b);
    deep->setTag(7);
    b->setTag(7);
    root->setTag(1);
    // Both deep and b carry tag 7. deep wins although it lies lower, because a's whole branch is
    // searched before its sibling b.
    EXPECT_EQ(root->viewWithTag(7), deep);
    EXPECT_EQ(root->viewWithTag(1), root);
    EXPECT_EQ(root->viewWithTag(9), nullptr);
}

TEST_F(ViewTest, AutoresizingFollowsTheMask) {
    struct Case {
        unsigned mask;
        Rect expected;
    };
    // A 100 x 50 child at (20, 10) in a 200 x 100 parent that grows to 300 x 200.
    const Case cases[] = {
        {ui::AutoresizingNone, {20, 10, 100, 50}},
        {ui::AutoresizingFlexibleWidth, {20, 10, 200, 50}},
        {ui::AutoresizingFlexibleLeftMargin, {120, 10, 100, 50}},
        // Two flexible parts share the change in proportion to their sizes (margins 20 and 80 here).
        {ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin, {40, 10, 100, 50}},
        {ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight, {20, 10, 200, 150}},
        {ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin, {20, 30, 100, 50}},
        {ui::AutoresizingFlexibleHeight | ui::AutoresizingFlexibleBottomMargin, {20, 10, 100, 50 + 100.0 * 50 / 90}},
    };
    // Each mask gets a new pair of views, as resizing changes the child's frame. With flexible top
    // and bottom margins of 10 and 40, the 100 extra points split 20 to 80, so y goes from 10 to
    // 30. With flexible height and bottom margin, 50 and 40, the height takes 50/90 of the 100 and
    // ends near 105.6.
    for (const Case& c : cases) {
        auto parent = ui::View::create(Rect(0, 0, 200, 100));
        auto child = ui::View::create(Rect(20, 10, 100, 50));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        parent->setFrame(Rect(0, 0, 300, 200));
        EXPECT_EQ(child->frame(), c.expected) << "mask " << c.mask;
    }
    auto parent = ui::View::create(Rect(0, 0, 200, 100));
    auto child = ui::View::create(Rect(20, 10, 100, 50));
    child->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    parent->setAutoresizesSubviews(false);
    parent->addSubview(child);
    // Changing the bounds resizes the parent just as a new frame would. With the switch on, the
    // flexible width would grow from 100 to 200.
    parent->setBounds(Rect(0, 0, 300, 200));
    EXPECT_EQ(child->frame().width(), 100);
}

TEST_F(ViewTest, LayoutRunsOnceBeforeTheNextEventOrSnapshotAndRepeatsWhileItAsksForMore) {
    auto window = showKeyWindow();
    auto parent = std::make_shared<Hooked>("parent", Rect(0, 0, 100, 100));
    auto child = std::make_shared<Hooked>("child", Rect(0, 0, 10, 10));
    window->addSubview(parent);
    parent->addSubview(child);
    // The child is resized from inside the parent's layout, so it asks for its own during the pass
    // and must still be served in it. The callback captures by reference, because a copy of
    // `parent` stored inside the parent would keep it alive for good.
    parent->onLayout = [&] { child->setFrame(Rect(0, 0, parent->bounds().width() / 2, 10)); };
    calls.clear();
    // The tap lands outside the 100 x 100 parent. It matters only as an event, before which
    // pending layout has to run.
    input().tap({300, 300});
    EXPECT_THAT(calls, ElementsAre("parent layout 100", "child layout 50"));
    calls.clear();
    input().tap({300, 300});
    EXPECT_TRUE(calls.empty()) << "nothing asked for layout";
    parent->setFrame(Rect(0, 0, 60, 60));
    // A new frame and two requests still add up to one layout per view: 60 for the parent, then
    // half of that for the child.
    parent->setNeedsLayout();
    parent->setNeedsLayout();
    ui::Snapshot::window(*window, 1);
    EXPECT_THAT(calls, ElementsAre("parent layout 60", "child layout 30"));
}

// A pass walks only the branches with a view that asked for layout; whatever asks, however deep, whenever (a
// branch built apart and added, a view already passed asked again by one laid out after it), is laid out.
TEST_F(ViewTest, LayoutReachesEveryViewThatAsksWhereverAndWheneverItAsks) {
    auto root = std::make_shared<Hooked>("root", Rect(0, 0, 100, 100));
    auto left = std::make_shared<Hooked>("left", Rect(0, 0, 10, 10));
    auto right = std::make_shared<Hooked>("right", Rect(0, 0, 20, 20));
    auto deep = std::make_shared<Hooked>("deep", Rect(0, 0, 30, 30));
    root->addSubview(left);
    root->addSubview(right);
    right->addSubview(deep);
    root->layoutIfNeeded();
    calls.clear();

    deep->setNeedsLayout();
    // The pass starts at the root but lays out neither root nor right, since only deep asked.
    root->layoutIfNeeded();
    EXPECT_THAT(calls, ElementsAre("deep layout 30"));

    // A branch built apart, asking for layout below its top.
    auto branch = ui::View::create(Rect(0, 0, 50, 50));
    auto leaf = std::make_shared<Hooked>("leaf", Rect(0, 0, 40, 40));
    branch->addSubview(leaf);
    branch->layoutIfNeeded();
    // The request is made while the branch has no superview, so it cannot reach the root yet.
    // Adding the branch to left has to carry it up, or the pass from the root would miss the leaf.
    leaf->setNeedsLayout();
    left->addSubview(branch);
    calls.clear();
    root->layoutIfNeeded();
    EXPECT_THAT(calls, ElementsAre("left layout 10", "leaf layout 40")) << "a view that gains a subview asks too";

    // The right branch, laid out after the left one, asks the left one and the root again.
    right->setNeedsLayout();
    bool once = true;
    right->onLayout = [&] {
        // `once` lets the callback ask a single time, so a second layout of right could not keep
        // the pass going. Asking from here reaches views the pass has already gone by, which
        // forces another round: right, then root and leaf, with right not repeated.
        if (std::exchange(once, false)) {
            leaf->setNeedsLayout();
            root->setNeedsLayout();
        }
    };
    calls.clear();
    root->layoutIfNeeded();
    EXPECT_THAT(calls, ElementsAre("right layout 20", "root layout 100", "leaf layout 40"));
    calls.clear();
    root->layoutIfNeeded();
    EXPECT_TRUE(calls.empty());
}

TEST_F(ViewTest, SizeToFitKeepsTheOrigin) {
    auto view = std::make_shared<Hooked>("v", Rect(5, 6, 200, 200));
    view->sizeToFit();
    EXPECT_EQ(view->frame(), Rect(5, 6, 80, 24));
}

TEST_F(ViewTest, FrameCentreAndBoundsStayConsistentUnderAnchorAndTransform) {
    auto view = ui::View::create(Rect(10, 20, 100, 40));
    // The centre is (10 + 50, 20 + 20). Once the anchor moves to the top left corner, that same
    // point becomes the frame's origin.
    EXPECT_EQ(view->center(), Point(60, 40));
    view->layer()->setAnchorPoint({0, 0}); // the position stays: the view moves
    EXPECT_EQ(view->frame(), Rect(60, 40, 100, 40));
    view->setFrame(Rect(10, 20, 100, 40));
    EXPECT_EQ(view->center(), Point(10, 20));
    // The scaling spreads from the anchor, now the top left corner, so the origin stays at (10,
    // 20) while the frame doubles. The bounds are the view's own coordinates and do not change.
    view->setTransform(gfx::AffineTransform::makeScale(2, 2));
    EXPECT_EQ(view->frame(), Rect(10, 20, 200, 80));
    EXPECT_EQ(view->bounds(), Rect(0, 0, 100, 40));
}

TEST_F(ViewTest, PointsAndRectsConvertThroughTransformsBoundsOriginsAndWindows) {
    auto window = showKeyWindow();
    auto outer = ui::View::create(Rect(100, 100, 100, 100));
    outer->setBounds(Rect(0, 50, 100, 100)); // scrolled down by 50
    auto inner = ui::View::create(Rect(0, 50, 40, 20));
    inner->setTransform(gfx::AffineTransform::makeRotation(std::numbers::pi / 2));
    window->addSubview(outer);
    outer->addSubview(inner);

    // A rotation by half of pi leaves tiny rounding errors in the sine and cosine, so exact
    // comparison would fail.
    auto near = [](Point a, Point b) { return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9; };
    // inner's centre (20, 60 in outer) is at (120, 110) in the window; its bounds turn around it.
    EXPECT_TRUE(near(inner->convertPointTo({20, 10}, nullptr), {120, 110}));
    // This point lies 20 to the right of inner's centre; the quarter turn puts it 20 below, at y =
    // 110 + 20.
    EXPECT_TRUE(near(inner->convertPointTo({40, 10}, nullptr), {120, 130}));
    EXPECT_TRUE(near(inner->convertPointFrom({120, 130}, window.get()), {40, 10}));
    EXPECT_TRUE(near(outer->convertPointTo({0, 50}, window.get()), {100, 100}));
    // The 40 x 20 bounds turn into a 20 x 40 box around the centre (20, 60), which starts at (10,
    // 40).
    EXPECT_EQ(inner->convertRectTo(inner->bounds(), outer.get()), Rect(10, 40, 20, 40));

    auto second = ui::Window::create(Rect(0, 200, 320, 100));
    second->setHidden(false);
    auto there = ui::View::create(Rect(10, 10, 10, 10));
    second->addSubview(there);
    // The point is (10, 210) on the screen, as its window starts at y = 200. Taking off outer's
    // origin of 100 and adding its bounds origin of 50 gives (-90, 160).
    EXPECT_TRUE(near(there->convertPointTo({0, 0}, outer.get()), {-90, 160}));
    EXPECT_TRUE(near(window->convertPointToWindow({5, 5}, second.get()), {5, -195}));
    EXPECT_TRUE(near(second->convertPointToWindow({5, 5}, nullptr), {5, 205}));
}

// Records the four appearance callbacks in the order they come, passing each on to the base class.
class Screen : public ui::ViewController {
public:
    std::vector<std::string> events;
    void viewWillAppear(bool animated) override {
        events.push_back("will appear");
        ViewController::viewWillAppear(animated);
    }
    void viewDidAppear(bool animated) override {
        events.push_back("did appear");
        ViewController::viewDidAppear(animated);
    }
    void viewWillDisappear(bool animated) override {
        events.push_back("will disappear");
        ViewController::viewWillDisappear(animated);
    }
    void viewDidDisappear(bool animated) override {
        events.push_back("did disappear");
        ViewController::viewDidDisappear(animated);
    }
};

TEST_F(ViewTest, TheRootControllerFillsTheWindowBelowTheStatusBarAndAppearsWithIt) {
    auto window = ui::Window::create();
    auto screen = std::make_shared<Screen>();
    window->setRootViewController(screen);
    EXPECT_TRUE(screen->events.empty()) << "the window is not shown yet";
    // The view starts 20 points down and is 548 high, so it ends at 568.
    EXPECT_EQ(screen->view()->frame(), Rect(0, 20, 320, 548));
    EXPECT_EQ(screen->view()->nextResponder(), screen);
    EXPECT_EQ(screen->nextResponder(), window);
    window->makeKeyAndVisible();
    auto other = std::make_shared<Screen>();
    // Replacing the root of a visible window sends the old controller away and brings the new one
    // in; hiding the window then sends the new one away too. Each therefore ends with the same
    // four events, in separate lists that say nothing of how the two interleave.
    window->setRootViewController(other);
    window->setHidden(true);
    EXPECT_THAT(screen->events, ElementsAre("will appear", "did appear", "will disappear", "did disappear"));
    EXPECT_THAT(other->events, ElementsAre("will appear", "did appear", "will disappear", "did disappear"));
    EXPECT_EQ(screen->view()->superview(), nullptr);
}

TEST_F(ViewTest, KeyWindowChangesPostNoticesAndAHiddenKeyWindowLetsGo) {
    std::vector<std::string> notices;
    std::vector<base::ObserverToken> tokens;
    for (auto name : {ui::kWindowDidBecomeKeyNotification, ui::kWindowDidResignKeyNotification,
                      ui::kWindowDidBecomeVisibleNotification, ui::kWindowDidBecomeHiddenNotification}) {
        tokens.push_back(base::NotificationCenter::defaultCenter().addObserver(
            name, [&](const base::Notification& n) { notices.push_back(n.name()); }));
    }
    auto a = ui::Window::create(), b = ui::Window::create();
    a->makeKeyAndVisible();
    // A window taking over as key makes the old one resign before it is announced itself, and
    // becoming visible is announced after that.
    b->makeKeyAndVisible();
    EXPECT_FALSE(a->isKeyWindow());
    b->setHidden(true);
    // Hiding the key window leaves no key window, although a is still visible; the role is not
    // handed back.
    EXPECT_EQ(app().keyWindow(), nullptr);
    EXPECT_EQ(app().windows(), (std::vector<std::shared_ptr<ui::Window>>{a}));
    EXPECT_THAT(notices, ElementsAre("WindowDidBecomeKeyNotification", "WindowDidBecomeVisibleNotification",
                                     "WindowDidResignKeyNotification", "WindowDidBecomeKeyNotification",
                                     "WindowDidBecomeVisibleNotification", "WindowDidResignKeyNotification",
                                     "WindowDidBecomeHiddenNotification"));
}

} // namespace

namespace {

// Shows itself while it is being made, as the client's brightness cover does; its cover view reaches beyond
// its 20-point frame, which windows do not clip.
class CoverWindow : public ui::Window {
public:
    // The window is shown and made key while its constructor is still running, when no shared
    // pointer owns it yet and shared_from_this cannot give one. Registering with the application
    // must work all the same.
    explicit CoverWindow(const gfx::Rect& frame) : Window(frame) {
        setWindowLevel(ui::kWindowLevelStatusBar);
        setUserInteractionEnabled(false);
        setHidden(false);
        makeKeyWindow();
        cover = ui::View::create(gfx::Screen::bounds());
        cover->setBackgroundColor(gfx::Color::blackColor());
        cover->setAlpha(0.5);
        addSubview(cover);
    }
    ui::ViewPtr cover;
};

TEST_F(ViewTest, AWindowShownWhileBeingMadeIsOnScreenAndUnclipped) {
    auto main = showKeyWindow();
    auto coverWindow = std::make_shared<CoverWindow>(gfx::Rect(0, 0, 320, 20));
    EXPECT_EQ(app().windows(), (std::vector<std::shared_ptr<ui::Window>>{main, coverWindow}));
    EXPECT_EQ(app().keyWindow(), coverWindow);
    EXPECT_EQ(app().hitTest({10, 10}), main) << "the cover takes no touches";
    const auto shot = ui::Snapshot::screen(1);
    // Row 300 is far below the window's 20-point frame, so it is dark only if the cover is drawn
    // beyond that frame. Half-opaque black over white gives about 255 / 2 in the lowest byte, and
    // the tolerance of 2 absorbs rounding.
    const uint32_t below = shot->bitmap()->pixel(10, 300);
    EXPECT_NEAR(int(below & 0xff), 128, 2) << "white darkened by the half-black cover";
    // This drops the last owner. The application's window list and key window must not keep the
    // cover alive, and both must forget it.
    coverWindow.reset();
    EXPECT_EQ(app().keyWindow(), nullptr);
    EXPECT_EQ(app().windows().size(), 1u);
}

} // namespace
