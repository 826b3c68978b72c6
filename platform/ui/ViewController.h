#pragma once
// One screen's controller: it makes its view on first use (loadView, then viewDidLoad), hears when the view
// appears and disappears, drops the view on a memory warning while the view is in no window (viewDidUnload,
// and the view is made again on the next use), and holds the screen's title and navigation item. Containers
// (the navigation controller, the client's own stacks) keep child controllers and present others.
//
// Appearance: the four calls come in pairs, will before did. A container may call them by hand (the client's
// containers do), or use beginAppearanceTransition/endAppearanceTransition, which skip a call that would not
// change the state (a second will-appear for a screen already appearing) and pass the calls on to the child
// controllers whose views are inside this one.
//
// Every controller is owned by a std::shared_ptr (std::make_shared<MyScreen>()): its view, its children and
// the presented controller point back to it through weak references.
//
// Not for: drawing or touch handling of its own (the view does those); navigation and modal presentation
// (their controllers fill the parent and presentation slots).
//
// Main thread only.

#include "platform/base/NotificationCenter.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Responder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class NavigationController;
class View;
class Window;

// Numbered as the platform numbers them.
enum class InterfaceOrientation : int {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

// Bit masks of orientations (1 << orientation).
enum InterfaceOrientationMask : unsigned {
    InterfaceOrientationMaskPortrait = 1u << 1,
    InterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
    InterfaceOrientationMaskLandscapeRight = 1u << 3,
    InterfaceOrientationMaskLandscapeLeft = 1u << 4,
    InterfaceOrientationMaskLandscape = InterfaceOrientationMaskLandscapeLeft | InterfaceOrientationMaskLandscapeRight,
    InterfaceOrientationMaskAllButUpsideDown = InterfaceOrientationMaskPortrait | InterfaceOrientationMaskLandscape,
    InterfaceOrientationMaskAll = InterfaceOrientationMaskAllButUpsideDown | InterfaceOrientationMaskPortraitUpsideDown,
};

class ViewController : public Responder {
public:
    // Where a controller stands between the appearance calls.
    enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

    ViewController();
    ~ViewController() override;

    // --- The view
    // The view, made now (loadView, then viewDidLoad) when it is not loaded.
    const std::shared_ptr<View>& view();
    bool isViewLoaded() const { return view_ != nullptr; }
    // Replaces the view without any call; nullptr unloads it (the next view() loads again).
    void setView(std::shared_ptr<View> view);
    // Makes the view. The default makes a plain view filling the screen below the status bar, resizing with
    // its superview; overrides set their own with setView.
    virtual void loadView();
    virtual void viewDidLoad() {}
    // After a memory warning dropped the view: let go of everything that belongs to it.
    virtual void viewDidUnload() {}

    // --- Appearance
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    AppearanceState appearanceState() const { return appearance_; }
    // The will-call of an appearance change, passed on to the children (see above). An appearing controller
    // loads its view first.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    // The did-call that completes the change begun last.
    void endAppearanceTransition();
    // Whether beginAppearanceTransition/endAppearanceTransition pass on to the children; true by default.
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }

    // --- Memory
    // Called for the application's memory warning. The default drops a loaded view that is in no window
    // (viewDidUnload after); a view in a window stays.
    virtual void didReceiveMemoryWarning();

    // --- Title and navigation item
    const std::string& title() const { return title_; }
    // Also the navigation item's title.
    // Screens with their own title bar override it to show the title there too.
    virtual void setTitle(std::string title);
    // Made on first use, with the title.
    const std::shared_ptr<NavigationItem>& navigationItem();

    // --- Containment
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    // Takes `child` from any parent it had; calls child->willMoveToParentViewController(this). The container
    // adds the child's view and calls child->didMoveToParentViewController(this) when it is done.
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    // Leaves the parent and calls didMoveToParentViewController(nullptr); the container calls
    // willMoveToParentViewController(nullptr) before.
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* parent) { (void)parent; }
    virtual void didMoveToParentViewController(ViewController* parent) { (void)parent; }

    // --- Presentation: the controller shown over this one and the one that shows this one. The modal
    // presentation fills both ends with setPresentedViewController.
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
    // nullptr clears the link (both ends).
    void setPresentedViewController(std::shared_ptr<ViewController> presented);
    // Shorthands of the modal presentation (ModalPresentation) and of the navigation lookup; screens override
    // the dismissal to do their own clean-up first.
    bool presentModalViewController(std::shared_ptr<ViewController> presented, bool animated,
                                    std::function<void()> completion = nullptr);
    virtual bool dismissModalViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
    std::shared_ptr<ViewController> modalViewController() const;
    // The nearest container above that is a navigation controller.
    std::shared_ptr<NavigationController> navigationController() const;

    // --- Orientation. The client runs in portrait; the hooks exist for screens that answer them.
    InterfaceOrientation interfaceOrientation() const { return orientation_; }
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const {
        return orientation == InterfaceOrientation::Portrait;
    }
    virtual bool shouldAutorotate() const { return false; }
    virtual unsigned supportedInterfaceOrientations() const { return InterfaceOrientationMaskPortrait; }
    virtual InterfaceOrientation preferredInterfaceOrientationForPresentation() const {
        return InterfaceOrientation::Portrait;
    }
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
        (void)orientation;
        (void)duration;
    }
    virtual void willAnimateRotationToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
        (void)orientation;
        (void)duration;
    }
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation fromOrientation) { (void)fromOrientation; }

    // --- Responder chain: after the controller comes its view's superview.
    std::shared_ptr<Responder> nextResponder() const override;

    std::shared_ptr<ViewController> sharedFromThis();

private:
    friend class DeviceRotation;

    void forwardToChildren(bool isAppearing, bool begin, bool animated);

    std::shared_ptr<View> view_;
    std::string title_;
    std::shared_ptr<NavigationItem> navigationItem_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    AppearanceState appearance_ = AppearanceState::Disappeared;
    bool lastAppearanceAnimated_ = false;
    bool loading_ = false;
    InterfaceOrientation orientation_ = InterfaceOrientation::Portrait;
    base::ObserverToken memoryWarning_;
};

} // namespace ui
