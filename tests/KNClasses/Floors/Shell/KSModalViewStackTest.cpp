// The delegate's own modal stack: screens on the main window with four kinds of entry and exit, refused while a
// transition runs, and the delegate list that removals consume from its end.

#include "KNClasses/Floors/Shell/KSModalViewStack.h"

#include "tests/platform/ui/UiFixture.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

namespace {

// Drives a KSModalViewStack on a key window, moving time on by hand so that each transition can be
// read before, during and after its run. The tests compare two lists the stack keeps, the screens
// and their delegates, which do not always shrink together. The delegate here counts each
// dismissal message and gives a fixed answer: true lets the stack drop it from its list, false
// leaves it there to be asked again. Presenting and dismissing take a kind, and with any kind but
// the plain one the lists settle only when the transition has ended.
struct RecordingDelegate : KSModelViewDelegate {
    explicit RecordingDelegate(bool answers = true) : answers(answers) {}
    bool modelViewDidDismiss() override {
        ++dismissals;
        return answers;
    }
    bool answers;
    int dismissals = 0;
};

class KSModalViewStackTest : public testsupport::UiTest {
protected:
    static std::shared_ptr<ui::ViewController> screen() { return std::make_shared<ui::ViewController>(); }
    // The loaded check comes first, because asking for the view would build one just to look at
    // it. The entry meant here is what the stack holds, often a wrapper around the presented
    // screen.
    bool onWindow(const std::shared_ptr<ui::ViewController>& entry) const {
        return entry->isViewLoaded() && entry->view()->superview() == window;
    }

    std::shared_ptr<ui::Window> window = showKeyWindow();
    // Declared after the window, which the callback hands out, so the window is set first and
    // destroyed last.
    std::shared_ptr<KSModalViewStack> stack = KSModalViewStack::create([this] { return window; });
};

TEST_F(KSModalViewStackTest, SlideUpWrapsTheScreenAndRefusesASecondOneWhileRunning) {
    // A null screen is ignored in both forms: no entry, no delegate left behind and no transition
    // started that would block the next call.
    stack->presentModelViewController(nullptr, KSModalViewStack::kSlideUp);
    stack->presentModelViewController(nullptr, std::make_shared<RecordingDelegate>(), KSModalViewStack::kSlideUp);
    EXPECT_TRUE(stack->viewControllers().empty());
    EXPECT_TRUE(stack->viewCtlDelegates().empty());
    EXPECT_FALSE(stack->isAnimating());

    auto first = screen();
    stack->presentModelViewController(first, KSModalViewStack::kSlideUp);
    ASSERT_EQ(stack->viewControllers().size(), 1u);
    // A plain screen is not stored itself. The stack puts it in a navigation controller with a
    // hidden bar and keeps that as the entry.
    auto entry = std::dynamic_pointer_cast<ui::NavigationController>(stack->currentModelViewContrller());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->viewControllers().front(), first);
    EXPECT_TRUE(entry->isNavigationBarHidden());
    EXPECT_TRUE(onWindow(entry));
    const gfx::Rect frame = stack->modelViewFrame();
    // The frame starts 20 below the top and ends at 20 + 548 = 568.
    EXPECT_EQ(frame, gfx::Rect(0, 20, 320, 548));
    EXPECT_TRUE(stack->isAnimating());

    // Refused, not queued: the count stays 1 now, and the plain presentation at the end brings it
    // to 2, not 3.
    stack->presentModelViewController(screen(), KSModalViewStack::kSlideUp);
    EXPECT_EQ(stack->viewControllers().size(), 1u);

    // At 0.15 s the layer shown on screen is still on its way up, between y 548 and y 20. A
    // further 0.2 s makes 0.35 s, past the end of the slide.
    advanceBy(0.15);
    const double halfway = entry->view()->layer()->presentation().frame().y();
    EXPECT_GT(halfway, frame.y());
    EXPECT_LT(halfway, frame.height());
    advanceBy(0.2);
    EXPECT_FALSE(stack->isAnimating());
    EXPECT_EQ(entry->view()->frame(), frame);

    // The plain kind finishes within the call, so another screen could be presented straight away.
    stack->presentModelViewController(screen(), KSModalViewStack::kNone);
    EXPECT_EQ(stack->viewControllers().size(), 2u);
    EXPECT_FALSE(stack->isAnimating());
}

TEST_F(KSModalViewStackTest, FadingOutTakesHalfASecond) {
    stack->presentModelViewController(screen(), KSModalViewStack::kFade);
    // Fading in is over after 0.3 s, and a dismissal before that would meet a running transition.
    advanceBy(0.3);
    const auto entry = stack->currentModelViewContrller();
    EXPECT_DOUBLE_EQ(entry->view()->alpha(), 1.0);

    stack->dismissModelViewController(KSModalViewStack::kFade);
    // After 0.35 s a fade as long as the one on entry would be over, yet the entry is still on the
    // window and in the list. At 0.35 + 0.2 = 0.55 s it has left both.
    advanceBy(0.35);
    EXPECT_TRUE(onWindow(entry));
    EXPECT_EQ(stack->viewControllers().size(), 1u);
    advanceBy(0.2);
    EXPECT_FALSE(onWindow(entry));
    EXPECT_TRUE(stack->viewControllers().empty());
}

TEST_F(KSModalViewStackTest, SlideFromTheRightMovesTheScreenBelowOutAndBack) {
    stack->presentModelViewController(screen(), KSModalViewStack::kNone);
    const auto below = stack->currentModelViewContrller();
    stack->presentModelViewController(screen(), KSModalViewStack::kSlideFromRight);
    const auto top = stack->currentModelViewContrller();
    // The presentation layer gives the starting point, just beyond the right edge of a 320-wide
    // frame; the view's own frame is read after the slide.
    EXPECT_EQ(top->view()->layer()->presentation().frame().x(), 320);
    advanceBy(0.3);
    EXPECT_EQ(top->view()->frame().x(), 0);
    // A right edge at 0 means that the lower screen has moved out by its full width to the left,
    // but it stays in the stack.
    EXPECT_EQ(below->view()->frame().maxX(), 0);

    stack->dismissModelViewController(KSModalViewStack::kSlideFromRight);
    advanceBy(0.3);
    EXPECT_FALSE(onWindow(top));
    EXPECT_EQ(top->view()->frame().x(), 320);
    // The way back mirrors the entry: the top ends at x 320, while the lower screen's right edge
    // returns from 0 to 320.
    EXPECT_EQ(below->view()->frame().maxX(), 320);
    EXPECT_EQ(stack->viewControllers(), std::vector<KSModalViewStack::ViewControllerPtr>{below});
}

TEST_F(KSModalViewStackTest, RemovalsConsumeTheLastDelegateThatAnswers) {
    auto delegate = std::make_shared<RecordingDelegate>();
    stack->presentModelViewController(screen(), delegate, KSModalViewStack::kNone);
    auto navigation = ui::NavigationController::create(screen());
    // A null delegate still takes a place in the list, so two screens have two delegate entries.
    stack->presentModelViewController(navigation, nullptr, KSModalViewStack::kNone);
    // A navigation controller is its own entry.
    EXPECT_EQ(stack->currentModelViewContrller(), navigation);
    ASSERT_EQ(stack->viewCtlDelegates().size(), 2u);

    // The placeholder at the end shields the delegate below it, removal after removal.
    stack->dismissModelViewController(KSModalViewStack::kNone);
    stack->dismissModelViewController(KSModalViewStack::kNone);
    EXPECT_TRUE(stack->viewControllers().empty());
    // No screens are left but both delegate entries are, so the length of one list says nothing
    // about the other once removals have begun.
    EXPECT_EQ(stack->viewCtlDelegates().size(), 2u);
    EXPECT_EQ(delegate->dismissals, 0);

    auto silent = std::make_shared<RecordingDelegate>(false);
    auto answering = std::make_shared<RecordingDelegate>();
    // A stack of its own, since the first one still holds two entries that would be asked before
    // these.
    auto shared = KSModalViewStack::create([this] { return window; });
    shared->presentModelViewController(screen(), answering, KSModalViewStack::kNone);
    shared->presentModelViewController(screen(), silent, KSModalViewStack::kNone);
    shared->dismissModelViewController(KSModalViewStack::kNone);
    shared->dismissModelViewController(KSModalViewStack::kNone);
    // The delegate that does not take the message stays, and keeps the one below from hearing anything.
    EXPECT_EQ(silent->dismissals, 2);
    EXPECT_EQ(answering->dismissals, 0);
    EXPECT_EQ(shared->viewCtlDelegates().size(), 2u);

    auto consumed = std::make_shared<RecordingDelegate>();
    auto single = KSModalViewStack::create([this] { return window; });
    single->presentModelViewController(screen(), consumed, KSModalViewStack::kSlideUp);
    advanceBy(0.3);
    single->dismissModelViewController(KSModalViewStack::kSlideUp);
    // The message waits for the end of the slide: nothing right after the call, one message 0.3 s
    // later, and then the delegate is dropped.
    EXPECT_EQ(consumed->dismissals, 0);
    advanceBy(0.3);
    EXPECT_EQ(consumed->dismissals, 1);
    EXPECT_TRUE(single->viewCtlDelegates().empty());
}

TEST_F(KSModalViewStackTest, DismissAllRemovesTheLowerScreensAtOnceAndTheTopWithTheKind) {
    auto bottom = std::make_shared<RecordingDelegate>();
    auto middle = std::make_shared<RecordingDelegate>(false);
    auto top = std::make_shared<RecordingDelegate>();
    // Presented from bottom to top, so the delegate list ends with the top's, the first to be
    // asked.
    for (const auto& delegate : {bottom, middle, top}) {
        stack->presentModelViewController(screen(), delegate, KSModalViewStack::kNone);
    }
    // A copy of the list, because the stack's own shrinks while the entries are still needed for
    // the checks.
    const auto entries = stack->viewControllers();
    stack->dismissAllModelViewControllersWithAnimation(KSModalViewStack::kSlideUp);
    // The lower two went at once, each removal offering the last delegate (the top's) the message.
    EXPECT_FALSE(onWindow(entries[0]));
    EXPECT_FALSE(onWindow(entries[1]));
    EXPECT_TRUE(onWindow(entries[2]));
    // The top's delegate is used up by the removal of a lower screen, before its own screen has
    // gone.
    EXPECT_EQ(top->dismissals, 1);
    advanceBy(0.3);
    EXPECT_FALSE(onWindow(entries[2]));
    EXPECT_TRUE(stack->viewControllers().empty());
    // Three screens lead to 1 + 2 + 1 = 4 messages. The middle one, which answers false, hears
    // two, and the bottom one still hears one, unlike in removals made one by one.
    EXPECT_EQ(middle->dismissals, 2);
    EXPECT_EQ(bottom->dismissals, 1);

    // One screen: just that one goes, with the kind.
    stack->presentModelViewController(screen(), KSModalViewStack::kNone);
    const auto only = stack->currentModelViewContrller();
    stack->dismissAllModelViewControllersWithAnimation(KSModalViewStack::kFade);
    EXPECT_TRUE(onWindow(only));
    // Half a second is the full length of a fade out, so the screen is gone exactly at its end.
    advanceBy(0.5);
    EXPECT_FALSE(onWindow(only));
}

TEST_F(KSModalViewStackTest, ReplacingTheStack) {
    auto kept = std::make_shared<RecordingDelegate>();
    auto dropped = std::make_shared<RecordingDelegate>();
    stack->presentModelViewController(screen(), dropped, KSModalViewStack::kNone);
    const auto old = stack->currentModelViewContrller();
    stack->presentModelViewController(screen(), kept, KSModalViewStack::kNone);
    const auto current = stack->currentModelViewContrller();

    // Unequal counts change nothing.
    stack->setModelViewControllers({old}, {}, KSModalViewStack::kFade);
    EXPECT_EQ(stack->viewControllers().size(), 2u);

    // The last screen already on top: the lists change at once, without animation.
    stack->setModelViewControllers({current}, {kept}, KSModalViewStack::kFade);
    EXPECT_FALSE(stack->isAnimating());
    EXPECT_EQ(stack->viewControllers(), std::vector<KSModalViewStack::ViewControllerPtr>{current});
    EXPECT_FALSE(onWindow(old));
    EXPECT_EQ(dropped->dismissals, 1);
    EXPECT_EQ(kept->dismissals, 0);

    // A new screen fades in over 0.3 s in a 320-wide frame, then becomes the stack.
    auto next = screen();
    stack->setModelViewControllers({current, next}, {kept, nullptr}, KSModalViewStack::kFade);
    EXPECT_TRUE(stack->isAnimating());
    // During the fade the stack still reports the old list of one. The new list of two takes its
    // place when the fade ends, so a reader in between sees the state before the change.
    EXPECT_EQ(stack->viewControllers().size(), 1u);
    advanceBy(0.3);
    EXPECT_FALSE(stack->isAnimating());
    ASSERT_EQ(stack->viewControllers().size(), 2u);
    // Screens that come in through a replacement are wrapped just like presented ones.
    auto wrapper = std::dynamic_pointer_cast<ui::NavigationController>(stack->viewControllers().back());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->viewControllers().front(), next);
    EXPECT_TRUE(onWindow(wrapper));
    EXPECT_EQ(wrapper->view()->frame().width(), 320);
    EXPECT_EQ(stack->viewCtlDelegates().back(), nullptr);
}

TEST_F(KSModalViewStackTest, TheFeatureSuppliesTheWrapperAndTheBackButtonLook) {
    std::vector<std::shared_ptr<ui::ViewController>> styled;
    // Made ahead of time, so that the entry can be compared with this very object.
    auto custom = ui::NavigationController::create();
    struct Screens final : KSShellScreens {
        Screens(std::shared_ptr<ui::NavigationController> custom,
                std::vector<std::shared_ptr<ui::ViewController>>& styled)
            : custom(std::move(custom)), styled(styled) {}
        std::shared_ptr<ui::NavigationController>
        makeModalNavigationController(const std::shared_ptr<ui::ViewController>& root) override {
            // The presented screen becomes the root, and the controller returned here becomes the
            // stack's entry.
            custom->setViewControllers({root}, false);
            return custom;
        }
        void styleModalBackButton(const std::shared_ptr<ui::ViewController>& shown) override {
            styled.push_back(shown);
        }
        std::shared_ptr<ui::NavigationController> custom;
        std::vector<std::shared_ptr<ui::ViewController>>& styled;
    };
    // Installed before the presentation, which asks it for the wrapper.
    KSShellScreens::install(std::make_shared<Screens>(custom, styled));
    auto shown = screen();
    stack->presentModelViewController(shown, nullptr, KSModalViewStack::kNone);
    EXPECT_EQ(stack->currentModelViewContrller(), custom);
    // The back button hook gets the presented screen, not the wrapper, and gets it once.
    EXPECT_EQ(styled, std::vector<std::shared_ptr<ui::ViewController>>{shown});
}

} // namespace
