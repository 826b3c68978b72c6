// View controllers: the view made on first use, the appearance calls in order (by hand and through the
// transition calls, with the children), memory warnings that drop views outside windows, and the links of
// containment and presentation.
#include "platform/ui/ViewController.h"
#include "platform/ui/View.h"
#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gfx::Rect;
using ui::ViewController;

// Writes every call it gets into a shared log, prefixed with its name.
class LoggingController : public ViewController {
public:
    // The log is kept by reference and must outlive the controller. Here it belongs to the
    // fixture, while the controllers are locals of the tests.
    LoggingController(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

    void loadView() override {
        log_.push_back(name_ + " loadView");
        // Does the base class's job instead of calling it: the view it installs is 100 points
        // high, not the default one that fills the screen.
        setView(ui::View::create({0, 0, 320, 100}));
    }
    void viewDidLoad() override { log_.push_back(name_ + " viewDidLoad"); }
    void viewDidUnload() override { log_.push_back(name_ + " viewDidUnload"); }
    void viewWillAppear(bool animated) override {
        // The base call records the new appearance state, which the transition calls read to
        // decide whether there is anything to do. Leaving it out of these four overrides would let
        // a pair called by hand go unnoticed.
        ViewController::viewWillAppear(animated);
        log_.push_back(name_ + " willAppear" + (animated ? " animated" : ""));
    }
    void viewDidAppear(bool animated) override {
        ViewController::viewDidAppear(animated);
        log_.push_back(name_ + " didAppear" + (animated ? " animated" : ""));
    }
    void viewWillDisappear(bool animated) override {
        ViewController::viewWillDisappear(animated);
        log_.push_back(name_ + " willDisappear" + (animated ? " animated" : ""));
    }
    void viewDidDisappear(bool animated) override {
        ViewController::viewDidDisappear(animated);
        log_.push_back(name_ + " didDisappear" + (animated ? " animated" : ""));
    }
    void willMoveToParentViewController(ViewController* parent) override {
        // Tells only whether there is a new parent, not which one, so a move between two parents
        // has to be read from the order of the lines.
        log_.push_back(name_ + " willMoveTo " + (parent ? "parent" : "nothing"));
    }
    void didMoveToParentViewController(ViewController* parent) override {
        log_.push_back(name_ + " didMoveTo " + (parent ? "parent" : "nothing"));
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class ViewControllerTest : public testsupport::UiTest {
protected:
    std::vector<std::string> log;
    std::shared_ptr<LoggingController> make(const std::string& name) {
        return std::make_shared<LoggingController>(name, log);
    }
};

// Making the controller loads nothing. The first call of view() runs loadView and then
// viewDidLoad, and later calls return the same view without another line in the log.
TEST_F(ViewControllerTest, ViewIsMadeOnFirstUseOnly) {
    auto screen = make("A");
    EXPECT_FALSE(screen->isViewLoaded());
    EXPECT_TRUE(log.empty());

    const auto& view = screen->view();
    ASSERT_TRUE(view);
    EXPECT_TRUE(screen->isViewLoaded());
    EXPECT_EQ(screen->view(), view);
    EXPECT_EQ(log, (std::vector<std::string>{"A loadView", "A viewDidLoad"}));
    // The view leads to its controller in the responder chain.
    EXPECT_EQ(view->nextResponder(), screen);
}

TEST_F(ViewControllerTest, DefaultViewFillsTheScreenBelowTheStatusBar) {
    auto screen = std::make_shared<ViewController>();
    // The screen is 568 points high and the status bar takes 20, which leaves 548 from y = 20.
    // With the bar hidden, a controller made afterwards gets the whole screen.
    EXPECT_EQ(screen->view()->frame(), Rect(0, 20, 320, 548));
    app().setStatusBarHidden(true);
    auto full = std::make_shared<ViewController>();
    EXPECT_EQ(full->view()->frame(), Rect(0, 0, 320, 568));
}

TEST_F(ViewControllerTest, AppearanceCallsComeInPairsAndInOrder) {
    auto screen = make("A");
    auto window = showKeyWindow();
    // Begins before anything has asked for the view, so the transition itself loads it: the load
    // lines come ahead of "willAppear". The animated flag given here is also the one that the end
    // call reports.
    screen->beginAppearanceTransition(true, true);
    window->addSubview(screen->view());
    EXPECT_EQ(screen->appearanceState(), ViewController::AppearanceState::Appearing);
    screen->endAppearanceTransition();
    screen->beginAppearanceTransition(false, false);
    // Adding and removing the view logs nothing by itself. Only the begin and end calls bring the
    // appearance lines, so a container must put them around the change.
    screen->view()->removeFromSuperview();
    screen->endAppearanceTransition();
    EXPECT_EQ(log, (std::vector<std::string>{"A loadView", "A viewDidLoad", "A willAppear animated",
                                             "A didAppear animated", "A willDisappear", "A didDisappear"}));
    EXPECT_EQ(screen->appearanceState(), ViewController::AppearanceState::Disappeared);
}

// Of the six calls, only one begin and one end change the state, so exactly one pair reaches the
// log. This lets a container call them without first asking where the controller stands.
TEST_F(ViewControllerTest, TransitionsSkipCallsThatChangeNothing) {
    auto screen = make("A");
    screen->endAppearanceTransition();               // nothing begun
    screen->beginAppearanceTransition(false, false); // already gone
    screen->beginAppearanceTransition(true, false);
    screen->beginAppearanceTransition(true, false); // already appearing
    screen->endAppearanceTransition();
    screen->endAppearanceTransition(); // already there
    EXPECT_EQ(log, (std::vector<std::string>{"A loadView", "A viewDidLoad", "A willAppear", "A didAppear"}));

    // A container that called the pair by hand: the transition calls see the new state.
    log.clear();
    screen->viewWillDisappear(false);
    screen->viewDidDisappear(false);
    // The pair called by hand has already left the state at Disappeared, so this begin adds
    // nothing.
    screen->beginAppearanceTransition(false, false);
    EXPECT_EQ(log, (std::vector<std::string>{"A willDisappear", "A didDisappear"}));
}

// Each half of a transition goes to the parent first and then to the child. Being a child is not
// enough: C2 is loaded, but its view is not inside the parent's, so it hears nothing.
TEST_F(ViewControllerTest, TransitionsReachChildrenWhoseViewsAreInside) {
    auto parent = make("P");
    auto inside = make("C1");
    auto elsewhere = make("C2");
    parent->addChildViewController(inside);
    parent->addChildViewController(elsewhere);
    parent->view()->addSubview(inside->view());
    elsewhere->view(); // loaded, but not in the parent's view
    // Drops the load and containment lines, so that only the transition is compared.
    log.clear();

    parent->beginAppearanceTransition(true, false);
    parent->endAppearanceTransition();
    EXPECT_EQ(log, (std::vector<std::string>{"P willAppear", "C1 willAppear", "P didAppear", "C1 didAppear"}));

    // A container that forwards by hand turns the automatic forwarding off.
    class ManualContainer : public LoggingController {
    public:
        using LoggingController::LoggingController;
        bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
    };
    auto manual = std::make_shared<ManualContainer>("M", log);
    auto child = make("C3");
    manual->addChildViewController(child);
    manual->view()->addSubview(child->view());
    log.clear();
    // C3 has its view inside and would be told by default. With forwarding off only M is called,
    // and telling the child is left to the container.
    manual->beginAppearanceTransition(true, false);
    manual->endAppearanceTransition();
    EXPECT_EQ(log, (std::vector<std::string>{"M willAppear", "M didAppear"}));
}

// Being in a window decides whether a view is kept. Hidden has a view outside any window and loses
// it, while Unloaded has no view to lose and so gets no viewDidUnload.
TEST_F(ViewControllerTest, MemoryWarningDropsViewsOutsideWindowsOnly) {
    auto window = showKeyWindow();
    auto shown = make("Shown");
    auto hidden = make("Hidden");
    auto unloaded = make("Unloaded");
    window->addSubview(shown->view());
    // Held weakly so that the test does not keep the view alive, which lets the check below prove
    // that it was really freed.
    std::weak_ptr<ui::View> hiddenView = hidden->view();
    log.clear();

    app().receiveMemoryWarning();
    EXPECT_EQ(log, (std::vector<std::string>{"Hidden viewDidUnload"}));
    EXPECT_TRUE(shown->isViewLoaded());
    EXPECT_FALSE(hidden->isViewLoaded());
    EXPECT_FALSE(unloaded->isViewLoaded());
    EXPECT_TRUE(hiddenView.expired()); // nothing else held it

    // The next use makes the view again.
    log.clear();
    hidden->view();
    EXPECT_EQ(log, (std::vector<std::string>{"Hidden loadView", "Hidden viewDidLoad"}));

    // A view in a window that is hidden is still in a window.
    window->setHidden(true);
    log.clear();
    app().receiveMemoryWarning();
    EXPECT_TRUE(shown->isViewLoaded());
}

TEST_F(ViewControllerTest, ControllerThatIsGoneHearsNoWarning) {
    auto screen = make("A");
    screen->view();
    // Drops the only strong reference. The log is cleared after this, so any line found at the end
    // could only come from the warning.
    screen.reset();
    log.clear();
    app().receiveMemoryWarning();
    EXPECT_TRUE(log.empty());
}

// The navigation item stays the same object through title changes. Code that took it early
// therefore sees the later title and keeps the buttons it has set.
TEST_F(ViewControllerTest, TitleFillsTheNavigationItem) {
    auto screen = std::make_shared<ViewController>();
    screen->setTitle("填写姓名");
    auto item = screen->navigationItem();
    EXPECT_EQ(item->title(), "填写姓名");
    screen->setTitle("添加好友");
    EXPECT_EQ(item->title(), "添加好友");
    EXPECT_EQ(screen->navigationItem(), item);

    int taps = 0;
    auto right = std::make_shared<ui::BarButtonItem>("完成", ui::BarButtonItem::Style::Done,
                                                     [&](ui::BarButtonItem&) { ++taps; });
    item->setRightBarButtonItem(right);
    EXPECT_TRUE(item->rightBarButtonItem()->perform());
    right->setEnabled(false);
    // The return value tells whether the action ran: a disabled item gives false, and the count
    // stays at 1.
    EXPECT_FALSE(item->rightBarButtonItem()->perform());
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(item->leftBarButtonItem());
}

TEST_F(ViewControllerTest, ChildrenAndPresentationKeepTheirLinks) {
    auto parent = make("P");
    auto other = make("Q");
    auto child = make("C");
    parent->addChildViewController(child);
    // addChildViewController reports only "willMoveTo parent". The matching "did" call is left to
    // the container, which makes it once the child's view is in place.
    child->didMoveToParentViewController(parent.get()); // the container's part
    EXPECT_EQ(child->parentViewController(), parent);
    ASSERT_EQ(parent->childViewControllers().size(), 1u);

    // Moving to another parent leaves the first.
    other->addChildViewController(child);
    EXPECT_TRUE(parent->childViewControllers().empty());
    EXPECT_EQ(child->parentViewController(), other);
    child->removeFromParentViewController();
    EXPECT_FALSE(child->parentViewController());
    // The first two lines are the add and the call by hand. The move to Q then logs leaving P
    // before the new "willMoveTo parent", with no "did" after it because the test makes no such
    // call for Q. The last line is the removal, which reports only "didMoveTo nothing".
    EXPECT_EQ(log, (std::vector<std::string>{"C willMoveTo parent", "C didMoveTo parent", "C didMoveTo nothing",
                                             "C willMoveTo parent", "C didMoveTo nothing"}));

    auto modal = make("M");
    // Sets both ends of the link at once, and passing null below clears both, so the two
    // controllers cannot disagree.
    parent->setPresentedViewController(modal);
    EXPECT_EQ(parent->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), parent);
    parent->setPresentedViewController(nullptr);
    EXPECT_FALSE(parent->presentedViewController());
    EXPECT_FALSE(modal->presentingViewController());

    // A parent that goes away leaves its children without one.
    auto orphan = make("O");
    other->addChildViewController(orphan);
    // Frees the parent, since this was its only strong reference. The child must then read an
    // empty link, not a stale pointer.
    other.reset();
    EXPECT_FALSE(orphan->parentViewController());
}

// The defaults agree with each other: the reported orientation, the one accepted for rotation and
// the supported mask are all portrait.
TEST_F(ViewControllerTest, PortraitOnlyByDefault) {
    ViewController screen;
    EXPECT_EQ(screen.interfaceOrientation(), ui::InterfaceOrientation::Portrait);
    EXPECT_TRUE(screen.shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::Portrait));
    EXPECT_FALSE(screen.shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft));
    EXPECT_EQ(screen.supportedInterfaceOrientations(), unsigned(ui::InterfaceOrientationMaskPortrait));
    EXPECT_EQ(ui::InterfaceOrientationMaskAllButUpsideDown, 26u);
}

} // namespace
