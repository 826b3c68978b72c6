/*
 * Keeps a stack of screens as child controllers and shows the view of the top one under a bar. The
 * push, pop and set methods work out the stack they want and hand it to changeStack, which
 * compares it with the old one, tells the screens and the delegate, and puts the new top's view in
 * place. What remains to be done is held in transition_ until completeTransition does it: at once
 * for a change without a slide, otherwise when the slide ends or when another change comes first.
 * A root given to the constructor must be linked by adoptPendingRoot before the stack changes.
 */
#include "platform/ui/NavigationController.h"

#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace ui {

namespace {

// The controller's view: lays out the bar and the top screen's view.
class NavigationContainerView : public View {
public:
    using View::View;
    // Carries a new layout of the view to the controller, which knows the bar and the top screen.
    // The cast makes this do nothing while the view belongs to no navigation controller.
    void layoutSubviews() override {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(viewController())) {
            nav->layoutContent();
        }
    }
};

bool contains(const NavigationController::Stack& stack, const ViewController* vc) {
    return std::any_of(stack.begin(), stack.end(), [vc](const auto& s) { return s.get() == vc; });
}

} // namespace

// What changeStack has begun and completeTransition has to finish. Its shared pointers keep the
// leaving screens alive for their last calls, after stack_ has let go of them.
struct NavigationController::Transition {
    std::shared_ptr<ViewController> from;
    std::shared_ptr<ViewController> to;
    Stack arriving;
    Stack leaving;
    bool animated = false;
    // The appearance calls were begun (the controller shows).
    bool calls = false;
    // Tells a slide's completion whether its transition still runs.
    uint64_t id = 0;
};

std::shared_ptr<NavigationController> NavigationController::create(std::shared_ptr<ViewController> root) {
    auto nav = std::make_shared<NavigationController>(std::move(root));
    nav->adoptPendingRoot();
    return nav;
}

// The width of 320 is a starting value; layoutContent gives the bar the width of the view.
NavigationController::NavigationController() : bar_(NavigationBar::create({0, 0, 320, NavigationBar::kHeight})) {}

NavigationController::NavigationController(std::shared_ptr<ViewController> root) : NavigationController() {
    if (root) {
        stack_.push_back(std::move(root));
        rootPending_ = true;
    }
}

// Touches switched off for a slide must be switched on again even if the controller dies during
// it: the slide's completion then finds its weak pointer empty and does nothing.
NavigationController::~NavigationController() {
    if (transition_ && transition_->animated) {
        Application::sharedInstance().endIgnoringInteractionEvents();
    }
}

void NavigationController::adoptPendingRoot() {
    // The weak pointer is empty inside a constructor or when no shared_ptr owns the controller.
    // The root then stays pending and a later call tries again.
    if (!rootPending_ || weak_from_this().expired()) {
        return;
    }
    // Cleared before the calls below, so that a call back into this controller from one of them
    // does not link the root twice.
    rootPending_ = false;
    const auto root = stack_.front();
    addChildViewController(root);
    root->didMoveToParentViewController(this);
    updateBarItems();
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    if (auto presented = presentedViewController()) {
        return presented;
    }
    return topViewController();
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> viewController, bool animated) {
    adoptPendingRoot();
    if (!viewController || contains(stack_, viewController.get()) ||
        std::dynamic_pointer_cast<NavigationController>(viewController)) {
        base::log(base::LogLevel::Warning, "navigation: refused to push a screen that cannot go on this stack");
        return;
    }
    Stack stack = stack_;
    stack.push_back(std::move(viewController));
    changeStack(std::move(stack), animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    adoptPendingRoot();
    // The root cannot be popped, so a stack of one stays as it is.
    if (stack_.size() < 2) {
        return nullptr;
    }
    auto top = stack_.back();
    Stack stack(stack_.begin(), stack_.end() - 1);
    changeStack(std::move(stack), animated);
    return top;
}

NavigationController::Stack NavigationController::popToViewController(const std::shared_ptr<ViewController>& vc,
                                                                      bool animated) {
    adoptPendingRoot();
    const auto it = std::find(stack_.begin(), stack_.end(), vc);
    if (!vc || it == stack_.end()) {
        return {};
    }
    // Both parts are copied before changeStack replaces stack_, which invalidates the iterator and
    // perhaps vc too, as popToRootViewControllerAnimated passes a reference into stack_. With A,
    // B, C, D and vc = B, popped is C, D and the new stack A, B.
    Stack popped(it + 1, stack_.end());
    if (!popped.empty()) {
        changeStack(Stack(stack_.begin(), it + 1), animated);
    }
    return popped;
}

NavigationController::Stack NavigationController::popToRootViewControllerAnimated(bool animated) {
    adoptPendingRoot();
    return stack_.empty() ? Stack() : popToViewController(stack_.front(), animated);
}

void NavigationController::setViewControllers(Stack viewControllers, bool animated) {
    adoptPendingRoot();
    Stack clean;
    for (auto& vc : viewControllers) {
        // The first of a repeated screen keeps its place: A, B, A becomes A, B, with B on top. The
        // controller itself is left out, as it would become its own child.
        if (vc && !contains(clean, vc.get()) && vc.get() != this) {
            clean.push_back(std::move(vc));
        }
    }
    changeStack(std::move(clean), animated);
}

// Appearing counts as showing, so a change made then still gets its appearance calls; a controller
// on its way out does not count.
bool NavigationController::isShowing() const {
    return appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing;
}

void NavigationController::changeStack(Stack stack, bool animated) {
    base::assertMainThread();
    // The calls to screens and delegate below may drop the last outside owner of this controller.
    const auto keepAlive = sharedFromThis();
    // Settles a running slide first, so that the new change starts from views at rest and the
    // begun appearance calls get their end calls before new ones begin.
    completeTransition();

    auto t = std::make_unique<Transition>();
    t->from = topViewController();
    t->to = stack.empty() ? nullptr : stack.back();
    // Screens are compared by identity, not by position. Going from A, B, C to A, D makes B and C
    // leave and D arrive, while A gets no parent calls.
    for (const auto& vc : stack_) {
        if (!contains(stack, vc.get())) {
            t->leaving.push_back(vc);
        }
    }
    for (const auto& vc : stack) {
        if (!contains(stack_, vc.get())) {
            t->arriving.push_back(vc);
        }
    }
    // Must be worked out while stack_ is still the old one. From A, B, C, a change to A, D counts
    // as a push, since D is new, and a change to A, B as a pop.
    const bool push = t->to && !contains(stack_, t->to.get());
    for (const auto& vc : t->arriving) {
        addChildViewController(vc);
    }
    stack_ = std::move(stack);
    updateBarItems();
    // First half of the parent calls; completeTransition removes these screens from the controller
    // once the views are done.
    for (const auto& vc : t->leaving) {
        vc->willMoveToParentViewController(nullptr);
    }

    const bool newTop = t->from != t->to;
    t->calls = newTop && isViewLoaded() && isShowing();
    // Sliding needs two screens and a controller that has fully appeared. While it is still
    // appearing the calls are made, but the views change at once.
    t->animated = t->calls && animated && t->from && t->to && appearanceState() == AppearanceState::Appeared;
    if (t->calls) {
        if (auto d = delegate(); d && t->to) {
            d->navigationControllerWillShowViewController(*this, *t->to, t->animated);
        }
        if (t->from) {
            t->from->beginAppearanceTransition(false, t->animated);
        }
        if (t->to) {
            t->to->beginAppearanceTransition(true, t->animated);
        }
    }
    // No view has to move here, but the parent calls still have to be finished. Without a loaded
    // view, loadView puts in the top screen's view later.
    if (!newTop || !isViewLoaded()) {
        transition_ = std::move(t);
        completeTransition();
        return;
    }

    const auto& container = view();
    const gfx::Rect area = contentFrame();
    const auto fromView = t->from && t->from->isViewLoaded() ? t->from->view() : nullptr;
    if (t->to) {
        const auto& toView = t->to->view();
        toView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        toView->setFrame(area);
        // On a push the new view covers the old one; on a pop the returning view lies beneath the
        // one sliding off. Either way both stay below the bar.
        if (fromView && fromView->superview() == container) {
            if (push) {
                container->insertSubviewAbove(toView, fromView);
            } else {
                container->insertSubviewBelow(toView, fromView);
            }
        } else {
            container->insertSubviewBelow(toView, bar_);
        }
    }
    // A fresh number for each change that reaches this point. If slide 4 is cut short by slide 5,
    // the late completion of 4 finds 5 here and leaves it alone.
    t->id = ++transitionCount_;
    transition_ = std::move(t);
    if (!transition_->animated) {
        completeTransition();
        return;
    }

    // The slide: the arriving view comes in from one side while the leaving view goes out at the other.
    Application::sharedInstance().beginIgnoringInteractionEvents();
    const double width = area.width();
    const auto toView = transition_->to->view();
    // Set outside the animation, so that it is the starting point. With a width of 320, a push
    // brings the new view from 320 to 0 and sends the old one from 0 to -320; a pop mirrors this.
    toView->setFrame(area.offsetBy(push ? width : -width, 0));
    const uint64_t running = transition_->id;
    // Held weakly so that a running slide does not keep the controller alive.
    std::weak_ptr<ViewController> weak = keepAlive;
    View::animate(
        kTransitionDuration, 0, AnimationOptionCurveEaseInOut,
        [&] {
            toView->setFrame(area);
            if (fromView) {
                fromView->setFrame(area.offsetBy(push ? -width : width, 0));
            }
        },
        [weak, running](bool) {
            auto self = std::static_pointer_cast<NavigationController>(weak.lock());
            if (self && self->transition_ && self->transition_->id == running) {
                self->completeTransition();
            }
        });
}

void NavigationController::completeTransition() {
    if (!transition_) {
        return;
    }
    const auto keepAlive = sharedFromThis();
    // Taken out of the member before any call is made. A screen or delegate that changes the stack
    // from one of the calls below then finds no running transition, and nothing is ended twice.
    const std::unique_ptr<Transition> t = std::move(transition_);
    // A slide cut short jumps to its end.
    if (t->animated && t->to && t->to->isViewLoaded()) {
        t->to->view()->layer()->removeAnimation("position");
    }
    if (t->from && t->from != t->to && t->from->isViewLoaded()) {
        const auto& fromView = t->from->view();
        if (t->animated) {
            fromView->layer()->removeAnimation("position");
        }
        // Leaves the view alone if it has been moved to another superview meanwhile. The frame is
        // put back because a slide leaves it one width off to the side.
        if (isViewLoaded() && fromView->superview() == view()) {
            fromView->removeFromSuperview();
            fromView->setFrame(contentFrame());
        }
    }
    if (t->calls) {
        if (t->from) {
            t->from->endAppearanceTransition();
        }
        if (t->to) {
            t->to->endAppearanceTransition();
        }
    }
    for (const auto& vc : t->leaving) {
        // The calls above may have given the screen another parent already; then it is no longer
        // ours to remove. The arriving screens get the same check.
        if (vc->parentViewController().get() == this) {
            vc->removeFromParentViewController();
        }
    }
    for (const auto& vc : t->arriving) {
        if (vc->parentViewController().get() == this) {
            vc->didMoveToParentViewController(this);
        }
    }
    // Pairs with the begin call in changeStack, and comes before the delegate's call so that
    // touches work again when it hears of the new screen.
    if (t->animated) {
        Application::sharedInstance().endIgnoringInteractionEvents();
    }
    if (t->calls) {
        if (auto d = delegate(); d && t->to) {
            d->navigationControllerDidShowViewController(*this, *t->to, t->animated);
        }
    }
}

// Passes the items of the whole stack, root first, because the back item for the top screen comes
// from the screen below it.
void NavigationController::updateBarItems() {
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (const auto& vc : stack_) {
        items.push_back(vc->navigationItem());
    }
    bar_->setItems(std::move(items), false);
}

const NavigationBarPtr& NavigationController::navigationBar() {
    adoptPendingRoot();
    return bar_;
}

gfx::Rect NavigationController::contentFrame() const {
    if (!isViewLoaded()) {
        return {};
    }
    // The cast is needed because view() is not const; the check above has made sure that the view
    // exists. The height below stops at 0 when the view is lower than the bar.
    const gfx::Rect b = const_cast<NavigationController*>(this)->view()->bounds();
    const double top = barHidden_ ? 0 : NavigationBar::kHeight;
    return {b.x(), b.y() + top, b.width(), std::max(0.0, b.height() - top)};
}

void NavigationController::layoutContent() {
    if (!isViewLoaded()) {
        return;
    }
    const gfx::Rect b = view()->bounds();
    // A hidden bar is parked one bar height above the top edge, which gives setNavigationBarHidden
    // its slide in both directions.
    bar_->setFrame({b.x(), b.y() - (barHidden_ ? NavigationBar::kHeight : 0), b.width(), NavigationBar::kHeight});
    const auto top = topViewController();
    // During a transition the slide owns the top view's frame, and setting it here would disturb
    // the movement.
    if (!transition_ && top && top->isViewLoaded() && top->view()->superview() == view()) {
        top->view()->setFrame(contentFrame());
    }
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (hidden == barHidden_) {
        return;
    }
    // Stored before any layout, since layoutContent and contentFrame read it.
    barHidden_ = hidden;
    if (!isViewLoaded()) {
        bar_->setHidden(hidden);
        return;
    }
    if (!animated || !isShowing()) {
        bar_->setHidden(hidden);
        layoutContent();
        return;
    }
    // The bar slides off the top (or back), the top screen's view following its edge.
    bar_->setHidden(false);
    std::weak_ptr<ViewController> weak = sharedFromThis();
    View::animate(
        kBarAnimationDuration, 0, AnimationOptionCurveEaseInOut, [&] { layoutContent(); },
        [weak](bool) {
            if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) {
                // Reads the flag as it is now, not as it was when the slide began: if a hide is
                // followed by a show, the end of the hide leaves the bar visible.
                self->bar_->setHidden(self->barHidden_);
            }
        });
}

void NavigationController::loadView() {
    adoptPendingRoot();
    ViewController::loadView(); // for the frame the default view gets
    const auto container = std::make_shared<NavigationContainerView>(view()->frame());
    container->setAutoresizingMask(view()->autoresizingMask());
    // The container has to be set before layoutContent at the end, which returns early without a
    // loaded view.
    setView(container);
    std::weak_ptr<ViewController> weak = sharedFromThis();
    // The controller owns the bar and the bar this action, so a shared pointer here would form a
    // cycle. Going through the virtual pop lets a subclass's override see back taps too.
    bar_->setBackAction([weak] {
        if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) {
            self->popViewControllerAnimated(true);
        }
    });
    bar_->setAutoresizingMask(AutoresizingFlexibleWidth);
    bar_->setHidden(barHidden_);
    container->addSubview(bar_);
    if (const auto top = topViewController()) {
        const auto& topView = top->view();
        topView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        container->insertSubviewBelow(topView, bar_);
    }
    layoutContent();
}

void NavigationController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    adoptPendingRoot();
    // changeStack tells the delegate nothing while the controller is not showing, so the top
    // screen is announced here, and again in viewDidAppear.
    if (auto d = delegate(); d && topViewController()) {
        d->navigationControllerWillShowViewController(*this, *topViewController(), animated);
    }
}

void NavigationController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (auto d = delegate(); d && topViewController()) {
        d->navigationControllerDidShowViewController(*this, *topViewController(), animated);
    }
}

// The search begins at the parent, so a navigation controller passed in never gets itself back.
std::shared_ptr<NavigationController> navigationControllerOf(const ViewController& controller) {
    for (auto up = controller.parentViewController(); up; up = up->parentViewController()) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(up)) {
            return nav;
        }
    }
    return nullptr;
}

} // namespace ui
