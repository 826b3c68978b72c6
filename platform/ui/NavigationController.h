#pragma once
// A stack of screens, the top one shown: pushing slides the new screen in from the right while the old one
// leaves to the left, popping slides the other way, over kTransitionDuration on the run loop's clock (ease in
// and out). Every screen of the stack is a child of the controller; only the top screen's view is in the
// controller's view, so the views of the screens below can be dropped on a memory warning.
//
// Appearance: while the controller shows, a change of the top screen gives the leaving screen will-disappear
// and the arriving one will-appear before the slide, then did-disappear and did-appear after it, in that
// order, with the animated flag of the change; the delegate hears will-show before the screens' calls and
// did-show after them. A controller that does not show changes its stack without animation and without
// calls (the top screen hears of the appearance when the controller appears). Touches are ignored during a
// slide; a change asked for during a slide first completes the running one.
//
// The bar: a NavigationBar at the top of the view, above the top screen's view, showing the stack's
// navigation items. The client hides it (setNavigationBarHidden); hiding and showing may slide it over
// kBarAnimationDuration, the top screen's view growing into its place.
//
// Subclassable: the stack operations are virtual, so a subclass can add to push and pop (a side pan on the
// view, hooks before a pop) and call the base.
//
// Made with a root screen, the root joins the controller as its child when the controller is first used (a
// constructor cannot hand out the shared reference that the child keeps); create() does it at once.
//
// Main thread only.

#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {

class NavigationController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewController(NavigationController& navigationController,
                                                            ViewController& viewController, bool animated) {
        (void)navigationController;
        (void)viewController;
        (void)animated;
    }
    virtual void navigationControllerDidShowViewController(NavigationController& navigationController,
                                                           ViewController& viewController, bool animated) {
        (void)navigationController;
        (void)viewController;
        (void)animated;
    }
};

class NavigationController : public ViewController {
public:
    using Stack = std::vector<std::shared_ptr<ViewController>>;

    // Seconds of a push or pop slide.
    static constexpr double kTransitionDuration = 0.3;
    // Seconds of the bar's slide when hidden or shown with animation.
    static constexpr double kBarAnimationDuration = 0.2;

    static std::shared_ptr<NavigationController> create(std::shared_ptr<ViewController> root = nullptr);
    NavigationController();
    explicit NavigationController(std::shared_ptr<ViewController> root);
    ~NavigationController() override;

    // --- The stack, root first
    const Stack& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const;
    // What shows: the controller presented over this one (modally), else the top screen.
    std::shared_ptr<ViewController> visibleViewController() const;
    // The first screen of the class T from the root, or nullptr; all of them, root first.
    template <class T> std::shared_ptr<T> viewControllerOfType() const {
        for (const auto& vc : stack_) {
            if (auto found = std::dynamic_pointer_cast<T>(vc)) {
                return found;
            }
        }
        return nullptr;
    }
    template <class T> std::vector<std::shared_ptr<T>> viewControllersOfType() const {
        std::vector<std::shared_ptr<T>> all;
        for (const auto& vc : stack_) {
            if (auto found = std::dynamic_pointer_cast<T>(vc)) {
                all.push_back(std::move(found));
            }
        }
        return all;
    }

    // A screen already in the stack, nullptr, or a navigation controller is refused (logged).
    virtual void pushViewController(std::shared_ptr<ViewController> viewController, bool animated);
    // The screen taken off; nullptr (and no change) with one screen or none.
    virtual std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    // Pops the screens above `viewController`, which stays on top; the screens taken off, bottom first (none
    // when it is not in the stack).
    virtual Stack popToViewController(const std::shared_ptr<ViewController>& viewController, bool animated);
    virtual Stack popToRootViewControllerAnimated(bool animated);
    // Replaces the stack. A new top that was in the stack before comes back as by a pop, another one arrives
    // as by a push; the same top changes no view. Screens leaving the stack leave the controller. Repeated
    // screens and nullptr are dropped.
    virtual void setViewControllers(Stack viewControllers, bool animated);

    // True while a push or pop slides.
    bool isTransitioning() const { return transition_ != nullptr; }

    // --- The bar
    const NavigationBarPtr& navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated);

    std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // --- ViewController
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // Where the top screen's view goes in the controller's view: below the bar when it shows.
    gfx::Rect contentFrame() const;
    // Places the bar and the top screen's view (the controller's view does this when it lays out).
    void layoutContent();

private:
    struct Transition;

    // Links the root given to the constructor as a child.
    void adoptPendingRoot();
    // The one path of every stack change.
    void changeStack(Stack stack, bool animated);
    // Ends the running slide now (its calls made, its views in place).
    void completeTransition();
    void updateBarItems();
    bool isShowing() const;

    Stack stack_;
    bool rootPending_ = false;
    std::unique_ptr<Transition> transition_;
    uint64_t transitionCount_ = 0;
    NavigationBarPtr bar_;
    bool barHidden_ = false;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
};

// The nearest ancestor of `controller` (its parent, the parent's parent ...) that is a navigation controller,
// or nullptr.
std::shared_ptr<NavigationController> navigationControllerOf(const ViewController& controller);

} // namespace ui
