/*
 * Puts full-screen screens straight onto the main window, animates them in and out, and keeps the
 * order in which they lie. A presentation computes the target frame, pushes the entry and then
 * shows it; when it is animated, the finish callback clears isAnimating_. A removal runs the other
 * way: the view leaves the window first, then bookkeeping tells a delegate, erases the entry and
 * clears the flag. Replacing the stack keeps the old lists until the new top is shown. Callbacks
 * reach the stack through weak_from_this, so a shared_ptr has to own it, as create() arranges.
 */
#include "KNClasses/Floors/Shell/KSModalViewStack.h"

#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KLBaseLibs/KLUtility.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <optional>

namespace {

using ViewControllerPtr = KSModalViewStack::ViewControllerPtr;

// The appearance calls go through the transition pair, which skips a call the screen already had; `complete`
// sends the "did" call right after the "will" call.
void appearance(const ViewControllerPtr& screen, bool appearing, bool complete) {
    if (!screen) {
        return;
    }
    screen->beginAppearanceTransition(appearing, true);
    if (complete) {
        screen->endAppearanceTransition();
    }
}
void willAppear(const ViewControllerPtr& screen) {
    appearance(screen, true, false);
}
void didAppear(const ViewControllerPtr& screen) {
    appearance(screen, true, true);
}
void willDisappear(const ViewControllerPtr& screen) {
    appearance(screen, false, false);
}
void didDisappear(const ViewControllerPtr& screen) {
    appearance(screen, false, true);
}

// Moves the view along one axis.
void moveTo(const std::shared_ptr<ui::View>& view, std::optional<double> x, std::optional<double> y) {
    // Works on a copy of the frame and writes it back whole, so the size and the axis given as
    // nullopt stay as they are.
    gfx::Rect frame = view->frame();
    frame.origin.x = x.value_or(frame.origin.x);
    frame.origin.y = y.value_or(frame.origin.y);
    view->setFrame(frame);
}
void setX(const std::shared_ptr<ui::View>& view, double x) {
    moveTo(view, x, std::nullopt);
}
void setY(const std::shared_ptr<ui::View>& view, double y) {
    moveTo(view, std::nullopt, y);
}

// Readies an entry before its view goes on the window. The cast lets an entry that is no
// navigation controller through; it has no bar to hide.
void prepareEntry(const ViewControllerPtr& entry, const gfx::Rect& frame) {
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(entry)) {
        navigation->setNavigationBarHidden(true, false);
    }
    const auto& view = entry->view();
    // The flag is or-ed in, so resizing behaviour the view already has is kept.
    view->setAutoresizingMask(view->autoresizingMask() | ui::AutoresizingFlexibleHeight);
    view->setFrame(frame);
}

} // namespace

KSModalViewStack::KSModalViewStack(std::function<std::shared_ptr<ui::Window>()> mainWindow)
    : mainWindow_(std::move(mainWindow)) {}

std::shared_ptr<KSModalViewStack> KSModalViewStack::create(std::function<std::shared_ptr<ui::Window>()> mainWindow) {
    return std::make_shared<KSModalViewStack>(std::move(mainWindow));
}

ViewControllerPtr KSModalViewStack::currentModelViewContrller() const {
    return viewControllers_.empty() ? nullptr : viewControllers_.back();
}

// Gates the calls in showOnWindow, entryShown, bookkeeping and the start of a removal. The calls
// to the screen below on a removal, and to the covered top in the present without a delegate, are
// sent on all versions.
bool KSModalViewStack::sendsOwnAppearanceCalls() {
    return !KLUtility::isHigherIOS5();
}

// With a hidden status bar the frame starts at 0 and takes the full height under all three rules;
// only the width still depends on the rule. On a screen 768 wide, ReplaceWidth gives 320 and the
// other two give 768.
gfx::Rect KSModalViewStack::computeFrame(FrameRule rule) {
    const gfx::Size screen = gfx::Screen::size();
    auto& application = ui::Application::sharedInstance();
    const double width = rule == FrameRule::ReplaceWidth ? kReplaceWidth : screen.width;
    if (application.isStatusBarHidden()) {
        return {0, 0, width, screen.height};
    }
    // Only StatusBarHeight reads the bar's current height for the top edge; the other rules use
    // the constant.
    const double top =
        rule == FrameRule::StatusBarHeight ? application.statusBarFrame().height() : ui::Application::kStatusBarHeight;
    return {0, top, width, screen.height - ui::Application::kStatusBarHeight};
}

// The installed shell hook may supply its own navigation controller; a null answer falls back to a
// plain one. Both branches return a ui::NavigationController, which the static cast in
// setModelViewControllers relies on. The bar is not hidden here: callers do that.
ViewControllerPtr KSModalViewStack::wrap(const ViewControllerPtr& screen) {
    std::shared_ptr<ui::NavigationController> navigation = KSShellScreens::get()->makeModalNavigationController(screen);
    return navigation ? navigation : ui::NavigationController::create(screen);
}

void KSModalViewStack::styleBackButton(const ViewControllerPtr& screen) {
    KSShellScreens::get()->styleModalBackButton(screen);
}

// Null when there is no window, or when its root is not a navigation controller. The appearance
// helpers accept null, so callers pass the result on unchecked.
ViewControllerPtr KSModalViewStack::rootVisibleScreen() const {
    const auto window = mainWindow_ ? mainWindow_() : nullptr;
    if (!window) {
        return nullptr;
    }
    auto root = std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController());
    return root ? root->visibleViewController() : nullptr;
}

ViewControllerPtr KSModalViewStack::entryUnderTop() const {
    return viewControllers_.size() >= 2 ? viewControllers_[viewControllers_.size() - 2] : nullptr;
}

// Adds nothing to the delegate list, not even a placeholder, so a later removal of this screen
// speaks to whichever delegate is last at that time.
void KSModalViewStack::presentModelViewController(const ViewControllerPtr& screen, int animationType) {
    sequence_.check();
    if (isAnimating_ || !screen) {
        return;
    }
    if (const auto top = currentModelViewContrller()) {
        didDisappear(top);
    }
    // Has to be set before the entry is shown: addViewControllerWithAnimationType takes the
    // animation's end position from this member.
    modelViewFrame_ = computeFrame(FrameRule::StatusBarHeight);
    ViewControllerPtr entry = std::dynamic_pointer_cast<ui::NavigationController>(screen) ? screen : wrap(screen);
    prepareEntry(entry, modelViewFrame_);
    // Pushed before the animation starts, because entryUnderTop takes the second entry from the
    // end as the screen being covered.
    viewControllers_.push_back(entry);
    addViewControllerWithAnimationType(entry, animationType);
}

void KSModalViewStack::presentModelViewController(const ViewControllerPtr& screen, const DelegatePtr& delegate,
                                                  int animationType) {
    sequence_.check();
    if (isAnimating_ || !screen) {
        return;
    }
    // Appended even when null, and only after the checks above, so a refused presentation leaves
    // no delegate behind.
    viewCtlDelegates_.push_back(delegate);
    modelViewFrame_ = computeFrame(FrameRule::FixedStatusBar);
    ViewControllerPtr entry;
    // A screen that already sits in a navigation controller is stacked as it is rather than
    // wrapped in a second one. Such an entry gets its frame only; its bar and resizing mask are
    // left alone.
    if (std::dynamic_pointer_cast<ui::NavigationController>(screen) || screen->navigationController()) {
        entry = screen;
        entry->view()->setFrame(modelViewFrame_);
    } else {
        entry = wrap(screen);
        prepareEntry(entry, modelViewFrame_);
    }
    viewControllers_.push_back(entry);
    addViewControllerWithAnimationType(entry, animationType);
    // Takes the screen that was passed in, not the wrapper around it.
    styleBackButton(screen);
}

void KSModalViewStack::showOnWindow(const ViewControllerPtr& entry) {
    sequence_.check();
    // Set before anything else, so that a presentation attempted from the appearance call below is
    // refused.
    isAnimating_ = true;
    if (sendsOwnAppearanceCalls()) {
        willAppear(entry);
    }
    const auto& view = entry->view();
    if (const auto window = mainWindow_ ? mainWindow_() : nullptr) {
        window->addSubview(view);
        window->bringSubviewToFront(view);
    }
}

// Places the view at its start position outside the animation, then animates to `frame`. The
// animation blocks capture locals by reference, so they must not outlive this call. On false,
// `finish` has not been run and the caller has to end the transition itself.
bool KSModalViewStack::animateEntry(const std::shared_ptr<ui::View>& view, const gfx::Rect& frame, int animationType,
                                    const ViewControllerPtr& below, std::function<void(bool)> finish) {
    switch (animationType) {
    case kSlideUp:
        setY(view, frame.height());
        ui::View::animate(
            kDuration, [&] { setY(view, frame.y()); }, std::move(finish));
        return true;
    case kSlideFromRight:
        setX(view, frame.width());
        ui::View::animate(
            kDuration,
            [&] {
                setX(view, frame.x());
                if (below) {
                    const auto& belowView = below->view();
                    // Moves the covered view out by its own width: with frame.x() 0 and a view 320
                    // wide, it ends at -320.
                    setX(belowView, frame.x() - belowView->frame().width());
                }
            },
            std::move(finish));
        return true;
    case kFade:
        view->setAlpha(0);
        ui::View::animate(
            kDuration, [&] { view->setAlpha(1); }, std::move(finish));
        return true;
    default:
        return false;
    }
}

// `covered` may be null; didDisappear then does nothing. The covered screen is told before the
// shown one.
void KSModalViewStack::entryShown(const ViewControllerPtr& shown, const ViewControllerPtr& covered) {
    sequence_.check();
    isAnimating_ = false;
    if (sendsOwnAppearanceCalls()) {
        didDisappear(covered);
        didAppear(shown);
    }
}

void KSModalViewStack::addViewControllerWithAnimationType(const ViewControllerPtr& shown, int animationType) {
    sequence_.check();
    showOnWindow(shown);
    // Only the slide from the right moves the screen below, so the other kinds pass null and that
    // screen gets no call from entryShown.
    const ViewControllerPtr below = animationType == kSlideFromRight ? entryUnderTop() : nullptr;
    std::weak_ptr<KSModalViewStack> weak = weak_from_this();
    auto finish = base::bindWeak(weak, [shown, below](KSModalViewStack& self, bool) { self.entryShown(shown, below); });
    if (!animateEntry(shown->view(), modelViewFrame_, animationType, below, finish)) {
        // A kind without an animation never runs `finish`, so the flag would stay set and later
        // presentations would be refused.
        isAnimating_ = false;
    }
}

// Works on the entry as stored, which for a wrapped screen is the wrapper. It does not look at
// isAnimating_, so it can start during another transition. The callbacks hold the screen and its
// view, keeping both alive until the animation ends.
void KSModalViewStack::removeViewControllerWithAnimation(const ViewControllerPtr& screen, int animationType) {
    sequence_.check();
    if (!screen) {
        return;
    }
    isAnimating_ = true;
    if (sendsOwnAppearanceCalls()) {
        willDisappear(screen);
    }
    const auto view = screen->view();
    const gfx::Size size = gfx::Screen::size();
    std::weak_ptr<KSModalViewStack> weak = weak_from_this();
    switch (animationType) {
    case kSlideUp: {
        // With a single entry, what comes back into sight is the root navigation controller's
        // visible screen.
        const ViewControllerPtr below = viewControllers_.size() >= 2 ? entryUnderTop() : rootVisibleScreen();
        willAppear(below);
        ui::View::animate(
            kDuration, [&] { setY(view, size.height); },
            base::bindWeak(weak, [screen, view](KSModalViewStack& self, bool) {
                view->removeFromSuperview();
                // Has to run before the new top is read. With the stack [A, B] and B removed, the
                // top is then A, which gets didAppear; with [A] alone the stack is empty and the
                // root's visible screen gets it.
                self.bookkeeping(screen, true);
                const auto top = self.currentModelViewContrller();
                didAppear(top ? top : self.rootVisibleScreen());
            }));
        break;
    }
    case kSlideFromRight: {
        const ViewControllerPtr below = entryUnderTop();
        ui::View::animate(
            kDuration,
            [&] {
                setX(view, size.width);
                if (below) {
                    const auto& belowView = below->view();
                    // Brings the lower view back from the left: on a screen 320 wide, a view of
                    // width 320 ends at 0.
                    setX(belowView, size.width - belowView->frame().width());
                }
            },
            base::bindWeak(weak, [screen, view, below](KSModalViewStack& self, bool) {
                view->removeFromSuperview();
                if (sendsOwnAppearanceCalls()) {
                    didDisappear(screen);
                }
                didAppear(below);
                // Passes false because didDisappear was sent above, ahead of the lower screen's
                // didAppear.
                self.bookkeeping(screen, false);
            }));
        break;
    }
    case kFade:
        ui::View::animate(
            kFadeOutDuration, [&] { view->setAlpha(0); },
            base::bindWeak(weak, [screen, view](KSModalViewStack& self, bool) {
                view->removeFromSuperview();
                self.bookkeeping(screen, true);
            }));
        break;
    default:
        // No caller removes with another kind; it is taken as "at once".
        view->removeFromSuperview();
        bookkeeping(screen, true);
        break;
    }
}

// Common end of a removal, run at once for an unanimated one and from the finish callback
// otherwise.
void KSModalViewStack::bookkeeping(const ViewControllerPtr& removed, bool sendDisappear) {
    sequence_.check();
    if (sendDisappear && sendsOwnAppearanceCalls()) {
        didDisappear(removed);
    }
    if (!viewCtlDelegates_.empty()) {
        // A placeholder, or a delegate that does not take the message, stays.
        if (const auto last = viewCtlDelegates_.back(); last && last->modelViewDidDismiss()) {
            viewCtlDelegates_.pop_back();
        }
    }
    // Matches by pointer; an entry that is no longer on the stack is passed over.
    if (const auto found = std::find(viewControllers_.begin(), viewControllers_.end(), removed);
        found != viewControllers_.end()) {
        viewControllers_.erase(found);
    }
    // Cleared after the delegate was told, so in a lone removal a delegate that presents from
    // modelViewDidDismiss is refused.
    isAnimating_ = false;
}

void KSModalViewStack::dismissModelViewController(int animationType) {
    sequence_.check();
    if (const auto top = currentModelViewContrller()) {
        removeViewControllerWithAnimation(top, animationType);
    }
}

void KSModalViewStack::dismissAllModelViewControllersWithAnimation(int animationType) {
    sequence_.check();
    if (viewControllers_.empty()) {
        return;
    }
    const ViewControllerPtr top = viewControllers_.back();
    // A copy, because each removal in the loop erases from viewControllers_ and would invalidate
    // iterators into it.
    const std::vector<ViewControllerPtr> others(viewControllers_.begin(), viewControllers_.end() - 1);
    for (auto entry = others.rbegin(); entry != others.rend(); ++entry) {
        removeViewControllerWithAnimation(*entry, kNone);
    }
    // The last delegate belongs to the top screen and hears of it when that one goes.
    if (viewCtlDelegates_.size() > 1) {
        const std::vector<DelegatePtr> earlier(viewCtlDelegates_.begin(), viewCtlDelegates_.end() - 1);
        for (const auto& delegate : earlier) {
            if (delegate) {
                delegate->modelViewDidDismiss();
            }
        }
    }
    // A platform modal open over the top screen is closed without animation before the top's own
    // removal starts, and the status bar is brought back.
    if (top->presentedViewController()) {
        top->dismissModalViewControllerAnimated(false);
        ui::Application::sharedInstance().setStatusBarHidden(false);
    }
    removeViewControllerWithAnimation(top, animationType);
}

// Does nothing unless there is at least one screen and exactly one delegate slot per screen; null
// slots count.
void KSModalViewStack::setModelViewControllers(const std::vector<ViewControllerPtr>& screens,
                                               const std::vector<DelegatePtr>& delegates, int animationType) {
    sequence_.check();
    if (screens.empty() || screens.size() != delegates.size()) {
        return;
    }
    const ViewControllerPtr last = screens.back();
    const ViewControllerPtr top = currentModelViewContrller();
    const auto topNavigation = std::dynamic_pointer_cast<ui::NavigationController>(top);
    // The second test recognises a last screen that is the root of the top navigation controller.
    // In both cases no entry animation runs and the lists are swapped at once.
    if (last == top || (topNavigation && !topNavigation->viewControllers().empty() &&
                        topNavigation->viewControllers().front() == last)) {
        afterSetModelView(screens, delegates);
        return;
    }
    std::vector<ViewControllerPtr> newScreens = screens;
    ViewControllerPtr entry = last;
    if (!std::dynamic_pointer_cast<ui::NavigationController>(last)) {
        entry = wrap(last);
        std::static_pointer_cast<ui::NavigationController>(entry)->setNavigationBarHidden(true, false);
        // The stack has to store the wrapper, since later removals take the view to remove from
        // the stored entry.
        newScreens.back() = entry;
    }
    styleBackButton(entry);
    modelViewFrame_ = computeFrame(FrameRule::ReplaceWidth);
    entry->view()->setFrame(modelViewFrame_);
    showOnWindow(entry);
    std::weak_ptr<KSModalViewStack> weak = weak_from_this();
    // Old screens stay on the window under the incoming one until this runs; only then are their
    // views removed and the lists replaced.
    auto finish = base::bindWeak(weak, [entry, newScreens, delegates](KSModalViewStack& self, bool) {
        self.entryShown(entry, nullptr);
        self.afterSetModelView(newScreens, delegates);
    });
    // No caller replaces with a kind other than 1 or 5; any other is taken as "at once".
    if (animationType == kSlideFromRight ||
        !animateEntry(entry->view(), modelViewFrame_, animationType, nullptr, finish)) {
        finish(true);
    }
}

// Compares pointers and keeps the order: [A, B, C] without [B] gives [A, C].
std::vector<ViewControllerPtr> KSModalViewStack::filterArray(const std::vector<ViewControllerPtr>& all,
                                                             const std::vector<ViewControllerPtr>& removed) {
    std::vector<ViewControllerPtr> kept;
    for (const auto& entry : all) {
        if (std::find(removed.begin(), removed.end(), entry) == removed.end()) {
            kept.push_back(entry);
        }
    }
    return kept;
}

void KSModalViewStack::afterSetModelView(const std::vector<ViewControllerPtr>& screens,
                                         const std::vector<DelegatePtr>& delegates) {
    sequence_.check();
    for (const auto& gone : filterArray(viewControllers_, screens)) {
        gone->view()->removeFromSuperview();
    }
    // A delegate that is also in the new list is not told. The return value is ignored, as the
    // whole list is replaced below.
    for (const auto& delegate : viewCtlDelegates_) {
        if (delegate && std::find(delegates.begin(), delegates.end(), delegate) == delegates.end()) {
            delegate->modelViewDidDismiss();
        }
    }
    // Assigned last, so delegates told above still see the old stack through viewControllers().
    viewControllers_ = screens;
    viewCtlDelegates_ = delegates;
}
