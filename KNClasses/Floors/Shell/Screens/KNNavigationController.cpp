/*
 * Runs a content stack that slides sideways as a whole over the views its reveal container keeps
 * beneath it. A push wires the screen's back button; above the root, taps on it reach backAction,
 * which slides back, closes a menu or pops. A pan first passes the listener's two checks, then
 * moves the view's frame, and on release afterPanGestureEnd picks a resting place and slideTo
 * animates to it. isInside_ links these parts: it selects the back action and the release
 * threshold, and it has to change together with the mask. The container is held weakly and looked
 * up at each use.
 */
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KNClasses/Floors/Shell/Screens/KNMemoryWarningViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationScreenKinds.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "KLBaseLibs/KLUtility.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace {

// Marks the action the stack puts on a back button, so that a later push can find and remove that
// action by the same key.
constexpr std::string_view kBackActionKey = "backAction";
constexpr gfx::Rect kTopStrip{0, 0, 320, 44};

std::shared_ptr<KNNavigationScreenKinds> kinds() {
    return KNNavigationScreenKinds::current();
}

// With no screen, or no screen kinds installed, the answer is false, and the stack treats the
// screen as an ordinary portrait one. The two helpers below follow the same rule.
bool isRotating(const std::shared_ptr<ui::ViewController>& screen) {
    const auto k = kinds();
    return screen && k && k->isRotating(*screen);
}

bool isInstantMessage(const std::shared_ptr<ui::ViewController>& screen) {
    const auto k = kinds();
    return screen && k && k->isInstantMessage(*screen);
}

bool isPublicHome(const std::shared_ptr<ui::ViewController>& screen) {
    const auto k = kinds();
    return screen && k && k->isPublicHome(*screen);
}

} // namespace

// The side pan's questions, answered by the stack while it lives.
class KNNavigationPanListener final : public ui::GestureRecognizerDelegate {
public:
    // The stack owns the listener through panListener_, so the link back must be weak; a strong
    // one would keep both alive for ever. Once the stack is gone, both questions are answered with
    // false.
    explicit KNNavigationPanListener(std::weak_ptr<KNNavigationController> navigation)
        : navigation_(std::move(navigation)) {}
    bool shouldBegin(ui::GestureRecognizer& recognizer) override {
        const auto navigation = navigation_.lock();
        return navigation && navigation->shouldBegin(recognizer);
    }
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override {
        const auto navigation = navigation_.lock();
        return navigation && navigation->shouldReceiveTouch(recognizer, touch);
    }

private:
    std::weak_ptr<KNNavigationController> navigation_;
};

// The pan type stays kPanGestureNone here, so the stack's own pan receives no touches until
// setPanGestureType is called.
std::shared_ptr<KNNavigationController> KNNavigationController::create(std::shared_ptr<ui::ViewController> root) {
    auto navigation = std::make_shared<KNNavigationController>();
    if (root) {
        navigation->pushViewController(root, false);
        // Has to follow the push, because pushViewController ends by clearing isRotate_.
        navigation->isRotate_ = isRotating(root);
    }
    return navigation;
}

std::shared_ptr<KNNavigationController>
KNNavigationController::createWithCustomRoot(std::shared_ptr<ui::ViewController> root) {
    // The stack must already be owned by a shared pointer when the root is pushed, since the back
    // button's action takes a weak reference from it.
    auto navigation = std::make_shared<KNNavigationController>();
    if (root) {
        navigation->pushViewController(std::move(root), false);
    }
    navigation->isRotate_ = false;
    navigation->skinRegistration_.registerObject(std::static_pointer_cast<KCResChangeSkinProtocol>(navigation));
    navigation->panGestureType_ = kPanGestureWholeView;
    return navigation;
}

KNNavigationController::~KNNavigationController() = default;

std::shared_ptr<KNNavigationBar> KNNavigationController::navBarOf(const ui::ViewController& screen) {
    if (const auto* navigationScreen = dynamic_cast<const KNNavigationViewController*>(&screen)) {
        return navigationScreen->navBar();
    }
    // Screens of other classes may still have a bar that the installed kinds can find. The result
    // can be null, so callers test it before use.
    const auto k = kinds();
    return k ? k->navBarOf(screen) : nullptr;
}

// --- View

void KNNavigationController::loadView() {
    KNMemoryWarningNavController::loadView();
    setNavigationBarHidden(true, false);
    view()->setBackgroundColor(gfx::Color::clearColor());
    // Built once for each loaded view: kelvorViewDidUnload drops the mask, and the next load makes
    // one to fit the new view. It is only prepared here; addMask puts it on screen.
    if (!maskView_) {
        const gfx::Rect bounds = view()->bounds();
        maskView_ = ui::View::create({0, 0, bounds.width(), bounds.height()});
        maskView_->setBackgroundColor(gfx::Color::clearColor());
        maskView_->setAlpha(1);
        const std::weak_ptr<KNNavigationController> weak =
            std::dynamic_pointer_cast<KNNavigationController>(sharedFromThis());
        maskView_->addGestureRecognizer(ui::TapGestureRecognizer::create(base::bindWeak(
            weak, [](KNNavigationController& navigation, ui::TapGestureRecognizer&) { navigation.tapMask(); })));
    }
    if (KLUtility::isHigherIOS6()) {
        const std::weak_ptr<KNNavigationController> weak =
            std::dynamic_pointer_cast<KNNavigationController>(sharedFromThis());
        // When some window hides, the key status may not return to the stack's own window, so the
        // handler claims it back.
        windowHidden_ = base::NotificationCenter::defaultCenter().addObserver(
            ui::kWindowDidBecomeHiddenNotification,
            base::bindWeak(weak, [](KNNavigationController& navigation, const base::Notification&) {
                navigation.windowDidBecomeHidden();
            }));
    }
}

void KNNavigationController::windowDidBecomeHidden() {
    if (!isViewLoaded()) {
        return;
    }
    const auto window = view()->window();
    // A window that is key already is left alone, so the handler does nothing when the hidden
    // window never took the key status.
    if (window && !window->isKeyWindow()) {
        window->makeKeyAndVisible();
    }
}

void KNNavigationController::viewDidLoad() {
    KNMemoryWarningNavController::viewDidLoad();
    // The recogniser and its listener outlive the view, unlike the mask, so they are made only
    // once.
    if (!panGesture_) {
        const std::weak_ptr<KNNavigationController> weak =
            std::dynamic_pointer_cast<KNNavigationController>(sharedFromThis());
        panGesture_ = ui::PanGestureRecognizer::create(
            base::bindWeak(weak, [](KNNavigationController& navigation, ui::PanGestureRecognizer& recognizer) {
                navigation.handlePanGesture(recognizer);
            }));
        panGesture_->setMinimumNumberOfTouches(1);
        panGesture_->setMaximumNumberOfTouches(1);
        panListener_ = std::make_shared<KNNavigationPanListener>(weak);
        panGesture_->setDelegate(panListener_);
    }
    // A view made again after a memory warning gets the same recogniser.
    view()->addGestureRecognizer(panGesture_);
}

void KNNavigationController::kelvorViewDidUnload() {
    // loadView makes a mask only when there is none, so without this reset a reloaded view would
    // get the old one.
    maskView_.reset();
    KNMemoryWarningNavController::kelvorViewDidUnload();
}

unsigned KNNavigationController::supportedInterfaceOrientations() const {
    return isRotate_ ? ui::InterfaceOrientationMaskPortrait | ui::InterfaceOrientationMaskLandscape
                     : ui::InterfaceOrientationMaskPortrait;
}

// --- Stack

void KNNavigationController::pushViewController(std::shared_ptr<ui::ViewController> viewController, bool animated) {
    if (viewController) {
        if (const auto bar = navBarOf(*viewController)) {
            const auto manager = KCResManager::sharedInstance();
            const std::weak_ptr<KNNavigationController> weak =
                std::dynamic_pointer_cast<KNNavigationController>(weak_from_this().lock());
            const auto& back = bar->backButton();
            // A screen may be pushed again with the same bar. Taking off the earlier action first
            // keeps one tap from running two.
            back->removeTarget(this, ui::ControlEventAllEvents, kBackActionKey);
            // This runs before the push, so an empty stack means that the screen is about to
            // become the root.
            if (!viewControllers().empty()) {
                bar->setIsCatalog(false);
                back->setImage(manager->imageForKey("navigationbar_btn_back"), ui::ControlStateNormal);
                back->setImage(manager->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
                back->addTarget(this, ui::ControlEventTouchUpInside,
                                base::bindWeak(weak, [](KNNavigationController& navigation,
                                                        ui::Control&) { navigation.backAction(); }),
                                std::string(kBackActionKey));
            } else {
                bar->setIsCatalog(true);
                back->setImage(manager->imageForKey("navigationbar_btn_list"), ui::ControlStateNormal);
                back->addTarget(
                    this, ui::ControlEventTouchUpInside,
                    [weak](ui::Control&) {
                        // The button belongs to the screen, which may outlive the stack, so the
                        // action holds the stack weakly. The container is looked up at the tap,
                        // since it can be set after the root was pushed.
                        const auto navigation = weak.lock();
                        if (const auto container = navigation ? navigation->mainViewCtl() : nullptr) {
                            container->changeRevealView();
                        }
                    },
                    std::string(kBackActionKey));
            }
        }
    }
    KNMemoryWarningNavController::pushViewController(viewController, animated);
    const Stack& stack = viewControllers();
    // Only the step from one screen to two hides the root's content. A third screen finds it
    // hidden already, and the way back to one screen restores it.
    if (stack.size() == 2 && isInstantMessage(stack.front())) {
        if (const auto container = mainViewCtl()) {
            container->hideContentViewToLeft();
        }
    }
    // Each push falls back to portrait. A caller that wants landscape for the new screen has to
    // call setIsRotate after the push.
    isRotate_ = false;
}

void KNNavigationController::pushViewControllerWithClearAll(std::shared_ptr<ui::ViewController> viewController,
                                                            bool animated) {
    // Replaces the stack without passing through pushViewController, so isRotate_ keeps its value
    // and the container is not asked to hide anything.
    setViewControllers({std::move(viewController)}, animated);
}

std::shared_ptr<ui::ViewController> KNNavigationController::popViewControllerAnimated(bool animated) {
    // A copy, so that the shorter stack can be prepared and examined while the live one is still
    // unchanged.
    Stack stack = viewControllers();
    // The root stays: a stack never pops itself empty.
    if (stack.size() < 2) {
        return nullptr;
    }
    const std::shared_ptr<ui::ViewController> top = stack.back();
    // The hook runs while the screen is still in the stack, before any state below changes.
    if (const auto screen = std::dynamic_pointer_cast<KNMemoryWarningViewController>(top)) {
        screen->backActionHookFun();
    }
    stack.pop_back();
    // After pop_back the last entry is the screen that will show, so its kind decides whether
    // landscape is allowed.
    if (isRotating(stack.back())) {
        isRotate_ = true;
    }
    if (stack.size() == 1 && isInstantMessage(stack.front())) {
        if (const auto container = mainViewCtl()) {
            container->restoreContentViewFromLeft();
        }
    }
    setViewControllers(std::move(stack), animated);
    return top;
}

KNNavigationController::Stack KNNavigationController::popToRootViewControllerAnimated(bool animated) {
    const Stack& stack = viewControllers();
    if (stack.empty()) {
        return {};
    }
    // Held by its own shared pointer, because the stack it came from is replaced below.
    const std::shared_ptr<ui::ViewController> root = stack.front();
    if (isRotating(root)) {
        isRotate_ = true;
    }
    // With just the root in the stack nothing was hidden by a push, so there is nothing to
    // restore.
    if (stack.size() > 1 && isInstantMessage(root)) {
        if (const auto container = mainViewCtl()) {
            container->restoreContentViewFromLeft();
        }
    }
    setViewControllers({root}, animated);
    return {root};
}

void KNNavigationController::backAction() {
    // While the content is slid out, the back button brings in the container instead of popping,
    // so no screen is lost behind the edge.
    if (!isInside_) {
        if (const auto container = mainViewCtl()) {
            container->changeRevealView();
        }
        return;
    }
    const auto top = topViewController();
    // An open menu uses up the first tap; the next one pops. isPublicHome is false for a null
    // screen, so top can be dereferenced inside.
    if (isPublicHome(top)) {
        const auto bar = navBarOf(*top);
        if (bar && bar->isExpand()) {
            bar->setIsExpand(false);
            return;
        }
    }
    popViewControllerAnimated(true);
}

// --- Sliding

double KNNavigationController::contentX() {
    return view()->frame().x();
}

void KNNavigationController::setContentX(double x) {
    gfx::Rect frame = view()->frame();
    frame.origin.x = x;
    view()->setFrame(frame);
}

void KNNavigationController::handlePanGesture(ui::PanGestureRecognizer& recognizer) {
    const Stack& stack = viewControllers();
    if (!stack.empty() && isInstantMessage(stack.front())) {
        return;
    }
    const auto container = mainViewCtl();
    if (container) {
        container->dealAtPanGesture();
    }
    const double translation = recognizer.translationInView(view().get()).x;
    const double x = contentX();
    // The recogniser reports the distance since the pan began, so only the change since the last
    // event is added. With content at 40 and translation going from 40 to 55, it moves by 15 to
    // 55.
    double newX = x + (translation - preLationX_);
    if (container) {
        // The view to be uncovered is brought forward as the content leaves or crosses zero,
        // before the frame moves. From 0 to -5 that is the talk list, from 0 to 5 the main
        // catalogue.
        if (x >= 0 && newX < 0) {
            container->bringTalkListViewToFront();
        } else if (x <= 0 && newX > 0) {
            container->bringMainCatlogViewToFront();
        }
    }
    setContentX(std::clamp(newX, -kOpenOffset, kOpenOffset));
    const auto state = recognizer.state();
    if (state == ui::GestureRecognizerState::Ended || state == ui::GestureRecognizerState::Cancelled ||
        state == ui::GestureRecognizerState::Failed) {
        // The next pan counts from zero again; a leftover value would make the content jump at its
        // first event. Cancelled and failed pans settle too, so the content does not stay halfway.
        preLationX_ = 0;
        afterPanGestureEnd();
    } else {
        preLationX_ = translation;
    }
}

void KNNavigationController::handlePanGesture(ui::PanGestureRecognizer& recognizer, const ui::View* measuredIn) {
    if (const auto container = mainViewCtl()) {
        container->dealAtPanGesture();
    }
    const double translation = recognizer.translationInView(measuredIn).x;
    const double newX = contentX() + (translation - preLationX_);
    // The lower bound of 0 keeps a handed-over pan from uncovering the talk list, so no view needs
    // bringing forward here.
    setContentX(std::clamp(newX, 0.0, kOpenOffset));
    if (recognizer.state() == ui::GestureRecognizerState::Ended) {
        preLationX_ = 0;
        afterPanGestureEnd();
    } else {
        preLationX_ = translation;
    }
}

void KNNavigationController::afterPanGestureEnd() {
    const Stack& stack = viewControllers();
    if (!stack.empty() && isInstantMessage(stack.front())) {
        return;
    }
    const double x = contentX();
    const double width = view()->frame().width();
    // A short drag is enough in either direction. At a width of 320, content that was in place
    // opens beyond 80, and content that was open closes at 240 or less.
    const double threshold = isInside_ ? width / 4 : width * 3 / 4;
    double target = 0;
    double duration = 0;
    if (std::abs(x) > threshold) {
        target = x > 0 ? kOpenOffset : -kOpenOffset;
        // The time shrinks with the distance left, measured against the full width. At width 320
        // and x 100 it is 220 * 0.3 / 320, about 0.21 seconds.
        duration = (width - std::abs(x)) * kSlideDuration / width;
    } else {
        duration = std::abs(x) * kSlideDuration / width;
    }
    // Content released at 290 would get about 0.03 seconds, which is raised to 0.1.
    slideTo(target, std::max(duration, kMinimumSlideDuration));
}

void KNNavigationController::slideTo(double target, double duration) {
    const std::weak_ptr<KNNavigationController> weak =
        std::dynamic_pointer_cast<KNNavigationController>(sharedFromThis());
    // The state settles in the completion, not at the start, so isInside_ and the mask keep their
    // old values during the slide. The completion is bound weakly because the stack may be gone by
    // then.
    ui::View::animate(
        duration, [this, target] { setContentX(target); },
        base::bindWeak(weak, [target](KNNavigationController& navigation, bool) {
            const auto container = navigation.mainViewCtl();
            if (target != 0) {
                navigation.isInside_ = false;
                navigation.addMask();
            } else {
                navigation.isInside_ = true;
                navigation.removeMask();
                // Puts the left-hand menu back as the view beneath, whichever side was open
                // before.
                if (container) {
                    container->bringMainCatlogViewToFront();
                }
            }
            // Comes last, so the container is told the new state after isInside_ and the mask
            // agree with it.
            if (container) {
                container->dealAfterPanGesture(navigation.isInside_);
            }
        }));
}

void KNNavigationController::tapMask() {
    // A negative x means the talk list is showing. The stack closes that side itself, while the
    // other side is handed to the container.
    if (contentX() < 0) {
        const std::weak_ptr<KNNavigationController> weak =
            std::dynamic_pointer_cast<KNNavigationController>(sharedFromThis());
        ui::View::animate(
            kSlideDuration, [this] { setContentX(0); },
            base::bindWeak(weak, [](KNNavigationController& navigation, bool) {
                navigation.isInside_ = true;
                navigation.removeMask();
                if (const auto container = navigation.mainViewCtl()) {
                    container->bringMainCatlogViewToFront();
                }
            }));
        return;
    }
    if (const auto container = mainViewCtl()) {
        container->changeRevealView();
    }
}

void KNNavigationController::addMask() {
    if (maskView_ && isViewLoaded()) {
        // Sized at each use because the bounds may have changed since the mask was made. Added
        // last, it lies over the screens and takes their taps.
        maskView_->setFrame({0, 0, view()->bounds().width(), view()->bounds().height()});
        view()->addSubview(maskView_);
    }
}

void KNNavigationController::removeMask() {
    if (maskView_) {
        maskView_->removeFromSuperview();
    }
}

bool KNNavigationController::shouldBegin(ui::GestureRecognizer& recognizer) {
    if (&recognizer != panGesture_.get()) {
        return true;
    }
    const gfx::Point moved = panGesture_->translationInView(view().get());
    // A drag with equal parts, such as 10 across and 10 down, does not begin the pan.
    return std::abs(moved.x) > std::abs(moved.y);
}

bool KNNavigationController::shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) {
    if (&recognizer != panGesture_.get()) {
        return false;
    }
    if (const auto touched = touch.view()) {
        // The view tag blocks the pan on its own, while the button tag counts only when the
        // touched view really is a button.
        if (touched->tag() == kNoPanViewTag ||
            (touched->tag() == kNoPanButtonTag && dynamic_cast<ui::Button*>(touched.get()))) {
            return false;
        }
    }
    switch (panGestureType_) {
    case kPanGestureWholeView:
        return true;
    case kPanGestureTopStrip:
        // Measured in the stack's own view, so the strip moves along with slid-out content.
        return kTopStrip.contains(touch.locationInView(view().get()));
    default:
        return false;
    }
}

// Updates the state and the mask without moving the content; the same goes for viewDidOutSide.
void KNNavigationController::viewDidInside() {
    isInside_ = true;
    removeMask();
}

void KNNavigationController::viewDidOutSide() {
    isInside_ = false;
    addMask();
}

void KNNavigationController::showTipIcon(int32_t count, std::string_view kind) {
    const Stack& stack = viewControllers();
    if (stack.empty()) {
        return;
    }
    // The counts go to the root's bar even while other screens cover it. With an empty stack they
    // are dropped, not kept for a later root.
    if (const auto bar = navBarOf(*stack.front())) {
        bar->showTipIcon(count, kind);
    }
}
