#pragma once
// The application delegate's own stack of full-screen screens. Most screens that cover the display
// (publishers, pickers, photo viewers, sign-on and profile editors) are not presented with the platform's
// modal presentation: their view goes straight onto the main window, above the root navigation controller,
// and slides or fades in one of four ways:
//
//   kind | showing                          | removing
//   0    | at once                          | at once
//   1    | slides up, 0.3 s                 | slides down, 0.3 s
//   4    | slides in from the right, 0.3 s, | slides out to the right, 0.3 s, the screen below comes back
//        | the screen below moves out left  |
//   5    | fades in, 0.3 s                  | fades out, 0.5 s
//
// A screen that is not a navigation controller is wrapped in one (bar hidden). The stack also keeps a list
// of delegates, appended only by present(screen, delegate, kind) (a placeholder for none) and consumed from
// its end by removals, so it is not aligned with the stack; a placeholder at its end shields the delegates
// below it. New presentations are refused while a transition runs; removals are not.
//
// Not for: the platform's modal presentation (ui::ViewController::presentModalViewController).
//
// Main thread only.

#include "platform/gfx/Geometry.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>
#include <vector>

// Told when a screen it was given with leaves the stack.
class KSModelViewDelegate {
public:
    virtual ~KSModelViewDelegate() = default;
    // Returns false when the delegate does not take the message (the default): it then stays in the list.
    virtual bool modelViewDidDismiss() { return false; }
};

class KSModalViewStack : public std::enable_shared_from_this<KSModalViewStack> {
public:
    enum AnimationType : int { kNone = 0, kSlideUp = 1, kSlideFromRight = 4, kFade = 5 };
    static constexpr double kDuration = 0.3;
    static constexpr double kFadeOutDuration = 0.5;
    // The width of a replaced stack's frame.
    static constexpr double kReplaceWidth = 320.0;

    using ViewControllerPtr = std::shared_ptr<ui::ViewController>;
    using DelegatePtr = std::shared_ptr<KSModelViewDelegate>;

    // `mainWindow` gives the window the screens go on (nothing: they go nowhere).
    explicit KSModalViewStack(std::function<std::shared_ptr<ui::Window>()> mainWindow);
    static std::shared_ptr<KSModalViewStack> create(std::function<std::shared_ptr<ui::Window>()> mainWindow);

    // The top of the stack, or nothing.
    ViewControllerPtr currentModelViewContrller() const;
    void presentModelViewController(const ViewControllerPtr& screen, int animationType);
    void presentModelViewController(const ViewControllerPtr& screen, const DelegatePtr& delegate, int animationType);
    // Removes the top screen.
    void dismissModelViewController(int animationType);
    // Removes every screen: the ones below the top at once, the top with the kind.
    void dismissAllModelViewControllersWithAnimation(int animationType);
    // Replaces the stack (screens and delegates of equal count; kind 1 or 5).
    void setModelViewControllers(const std::vector<ViewControllerPtr>& screens,
                                 const std::vector<DelegatePtr>& delegates, int animationType);
    // Removes any member of the stack.
    void removeViewControllerWithAnimation(const ViewControllerPtr& screen, int animationType);

    const std::vector<ViewControllerPtr>& viewControllers() const { return viewControllers_; }
    // nullptr entries are placeholders.
    const std::vector<DelegatePtr>& viewCtlDelegates() const { return viewCtlDelegates_; }
    bool isAnimating() const { return isAnimating_; }
    const gfx::Rect& modelViewFrame() const { return modelViewFrame_; }

    // The elements of `all` that `removed` does not contain.
    static std::vector<ViewControllerPtr> filterArray(const std::vector<ViewControllerPtr>& all,
                                                      const std::vector<ViewControllerPtr>& removed);

private:
    enum class FrameRule { StatusBarHeight, FixedStatusBar, ReplaceWidth };
    static gfx::Rect computeFrame(FrameRule rule);
    // A navigation controller around the screen, bar hidden, flexible height.
    static ViewControllerPtr wrap(const ViewControllerPtr& screen);
    static void styleBackButton(const ViewControllerPtr& screen);
    // Appearance calls the platform makes itself on later versions.
    static bool sendsOwnAppearanceCalls();
    // The root navigation controller's visible screen.
    ViewControllerPtr rootVisibleScreen() const;
    // The entry under the top when there are at least two.
    ViewControllerPtr entryUnderTop() const;

    // Marks the transition and puts the entry's view on top of the main window.
    void showOnWindow(const ViewControllerPtr& entry);
    // Runs the entry animation of the kind from `frame`; false for a kind without one.
    static bool animateEntry(const std::shared_ptr<ui::View>& view, const gfx::Rect& frame, int animationType,
                             const ViewControllerPtr& below, std::function<void(bool)> finish);
    // The entry animation ended; `covered` is the screen it slid out, if any.
    void entryShown(const ViewControllerPtr& shown, const ViewControllerPtr& covered);
    void addViewControllerWithAnimationType(const ViewControllerPtr& shown, int animationType);
    void bookkeeping(const ViewControllerPtr& removed, bool sendDisappear);
    void afterSetModelView(const std::vector<ViewControllerPtr>& screens, const std::vector<DelegatePtr>& delegates);

    std::function<std::shared_ptr<ui::Window>()> mainWindow_;
    std::vector<ViewControllerPtr> viewControllers_;
    std::vector<DelegatePtr> viewCtlDelegates_;
    bool isAnimating_ = false;
    gfx::Rect modelViewFrame_;
    base::SequenceChecker sequence_;
};
