#pragma once
// The navigation controller of the client's content stacks. It hides the platform's bar (every screen has
// its own KNNavigationBar) and adds:
// - a horizontal pan that slides the whole stack aside to uncover the left-hand menu (content to the right)
//   or the talk list (to the left) that the root container keeps under it, settling open at 290 points or
//   back in place when the finger lifts;
// - a clear mask over slid-out content that brings it back when tapped;
// - the back button of every pushed screen: the back arrow pops, and the root screen's list icon opens the
//   left-hand menu;
// - backActionHookFun for the screen about to be popped;
// - landscape only while a video page or the photo viewer is on top;
// - message and chat counts forwarded to the root screen's bar.
//
// Make it with create(root) (or createWithCustomRoot for the stacks the root container keeps), so that the
// root is wired like every pushed screen.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNContentControllerDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNMemoryWarningNavController.h"
#include "KNClasses/Floors/Shell/Screens/KNRevealContainer.h"
#include "KNClasses/Floors/Shell/Screens/KNSkinRegistration.h"

#include "KNClasses/Floors/Shell/KSPannableNavigation.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"

#include <cstdint>
#include <memory>
#include <string_view>

class KNNavigationBar;
class KNNavigationPanListener;

// The side pan asks the stack through a listener the stack keeps.
class KNNavigationController : public KNMemoryWarningNavController,
                               public KCResChangeSkinProtocol,
                               public KNContentControllerDelegate,
                               public KSPannableNavigation {
public:
    // Where a pan may start.
    enum PanGestureType : int32_t {
        kPanGestureNone = 0,
        kPanGestureTopStrip = 2, // only in the 320 x 44 strip at the top
        kPanGestureWholeView = 3,
    };
    static constexpr double kOpenOffset = 290;
    static constexpr double kSlideDuration = 0.3;
    static constexpr double kMinimumSlideDuration = 0.1;
    // Views of the feed's mini publisher bar never start a pan.
    static constexpr int kNoPanButtonTag = 19900219;
    static constexpr int kNoPanViewTag = 19900218;

    static std::shared_ptr<KNNavigationController> create(std::shared_ptr<ui::ViewController> root = nullptr);
    // A stack of the root container: follows skin changes and pans anywhere (a stack with nothing to uncover
    // behind it sets its pan off).
    static std::shared_ptr<KNNavigationController> createWithCustomRoot(std::shared_ptr<ui::ViewController> root);

    KNNavigationController() = default;
    ~KNNavigationController() override;

    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;

    // --- Stack
    // Wires the screen's back button (back arrow, or the list icon on an empty stack) before the push.
    void pushViewController(std::shared_ptr<ui::ViewController> viewController, bool animated) override;
    // The stack becomes the one screen, unwired.
    void pushViewControllerWithClearAll(std::shared_ptr<ui::ViewController> viewController, bool animated);
    // Sends backActionHookFun to the top screen first; nothing with one screen or none.
    std::shared_ptr<ui::ViewController> popViewControllerAnimated(bool animated) override;
    Stack popToRootViewControllerAnimated(bool animated) override;
    // The back button of a pushed screen.
    void backAction();

    // --- Sliding
    void handlePanGesture(ui::PanGestureRecognizer& recognizer);
    // A pan that a cell hands over, measured in `view`: content to the right only.
    void handlePanGesture(ui::PanGestureRecognizer& recognizer, const ui::View* view);
    void afterPanGestureEnd();
    void tapMask();
    // The side pan is horizontal: a mostly vertical drag is left to the scroll views under it.
    bool shouldBegin(ui::GestureRecognizer& recognizer);
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch);
    void viewDidInside() override;
    void viewDidOutSide() override;

    // Passes the counts to the root screen's bar.
    void showTipIcon(int32_t count, std::string_view kind);

    void changeSkinAction(KCResManager& manager) override { (void)manager; }

    std::shared_ptr<KNRevealContainer> mainViewCtl() const { return mainViewCtl_.lock(); }
    void setMainViewCtl(std::weak_ptr<KNRevealContainer> container) { mainViewCtl_ = std::move(container); }
    int32_t panGestureType() const { return panGestureType_; }
    void setPanGestureType(int32_t type) override { panGestureType_ = type; }
    bool isRotate() const { return isRotate_; }
    void setIsRotate(bool rotate) { isRotate_ = rotate; }
    bool isInside() const { return isInside_; }
    const std::shared_ptr<ui::View>& maskView() const { return maskView_; }
    const std::shared_ptr<ui::PanGestureRecognizer>& panGesture() const { return panGesture_; }

    // The bar of a screen: its own as a navigation screen, else what the installed screen kinds know.
    static std::shared_ptr<KNNavigationBar> navBarOf(const ui::ViewController& screen);

private:
    void windowDidBecomeHidden();
    // Moves the content to x, then settles the inside state.
    void slideTo(double x, double duration);
    void setContentX(double x);
    double contentX();
    void addMask();
    void removeMask();

    std::shared_ptr<ui::PanGestureRecognizer> panGesture_;
    std::shared_ptr<KNNavigationPanListener> panListener_;
    double preLationX_ = 0;
    std::weak_ptr<KNRevealContainer> mainViewCtl_;
    int32_t panGestureType_ = kPanGestureNone;
    std::shared_ptr<ui::View> maskView_;
    bool isInside_ = true;
    bool isRotate_ = false;
    KNSkinRegistration skinRegistration_;
    base::ObserverToken windowHidden_;
};
