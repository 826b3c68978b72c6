/*
 * Shows the sending state in a strip at status bar level and opens the send queue when it is
 * tapped. Status calls set the strip's state through setTextViewWithStatus, which also decides
 * whether the single hide timer runs; while forceHidden_ is set they are dropped. Stopping, forced
 * hiding and the application leaving the foreground or terminating all end in enterBackground,
 * which clears the strip and its timer. The tap path uses no window state: it finds the screens
 * through the application delegate.
 */
#include "KNClasses/Publishing/KNSendQueueNotifyWindow.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Publishing/KNSendQueueViewController.h"

#include "platform/base/Lifecycle.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"

KNSendQueueNotifyWindow::KNSendQueueNotifyWindow(const gfx::Rect& frame) : ui::Window(frame) {
    setWindowLevel(ui::kWindowLevelStatusBar);
    setBackgroundColor(gfx::Color::clearColor());
}

KNSendQueueNotifyWindow::KNSendQueueNotifyWindow()
    : KNSendQueueNotifyWindow(gfx::Rect(0, 0, gfx::Screen::size().width, kHeight)) {}

KNSendQueueNotifyWindow::~KNSendQueueNotifyWindow() {
    displayDelayTimer_.stop();
}

std::shared_ptr<KNSendQueueNotifyWindow> KNSendQueueNotifyWindow::create(const gfx::Rect& frame) {
    auto window = std::make_shared<KNSendQueueNotifyWindow>(frame);
    window->build();
    return window;
}

// Builds on first use, so a window made by a constructor alone also works; the status methods
// reach the strip through here for that reason.
const std::shared_ptr<KNTextStatusView>& KNSendQueueNotifyWindow::textStatusView() {
    build();
    return textStatusView_;
}

void KNSendQueueNotifyWindow::build() {
    // The strip doubles as the built mark: a second pass would add another strip and register the
    // observers again.
    if (textStatusView_) {
        return;
    }
    textStatusView_ = KNTextStatusView::create(gfx::Rect(0, 0, frame().width(), frame().height()));
    textStatusView_->setHasMoreText(std::string(kHasMoreText));
    addSubview(textStatusView_);
    textStatusView_->setTapAction([] { buttonClickd(); });
    // weak_from_this() is empty until a shared_ptr owns the window, so building inside the
    // constructor would leave this handler doing nothing.
    auto hide = [weak = weak_from_this()](const base::Notification&) {
        if (auto self = std::static_pointer_cast<KNSendQueueNotifyWindow>(weak.lock())) {
            self->enterBackground();
        }
    };
    auto& centre = base::NotificationCenter::defaultCenter();
    background_ = centre.addObserver(base::kApplicationDidEnterBackgroundNotification, hide);
    terminate_ = centre.addObserver(base::kApplicationWillTerminateNotification, hide);
}

// 99 stays "99" and 100 becomes "99+".
std::string KNSendQueueNotifyWindow::countText(int count) {
    return count > 99 ? "99+" : std::to_string(count);
}

// Sending keeps the strip up until another status or a stop arrives; every other status passed
// here hides it after kHideDelay.
void KNSendQueueNotifyWindow::setTextViewWithStatus(int status) {
    textStatusView()->setSendStatus(status);
    setHidden(false);
    if (status == KNTextStatusView::kStatusSending) {
        // A hide left over from an earlier status would take the strip away while sending.
        displayDelayTimer_.stop();
        return;
    }
    // The timer is this window's own: it stops when the window goes.
    displayDelayTimer_.start(kHideDelay, false, base::bindWeak(this, [](KNSendQueueNotifyWindow& self) {
                                 self.textStatusView()->setSendStatus(KNTextStatusView::kStatusNone);
                                 self.setHidden(true);
                             }));
}

// A call made while hidden by force is lost, count included; nothing is replayed later.
void KNSendQueueNotifyWindow::sendExcute(int count) {
    if (forceHidden_) {
        return;
    }
    textStatusView()->countText()->setText(countText(count));
    setTextViewWithStatus(KNTextStatusView::kStatusSending);
}

void KNSendQueueNotifyWindow::sendSuccess() {
    if (!forceHidden_) {
        setTextViewWithStatus(KNTextStatusView::kStatusSent);
    }
}

void KNSendQueueNotifyWindow::sendError() {
    if (!forceHidden_) {
        setTextViewWithStatus(KNTextStatusView::kStatusFailed);
    }
}

void KNSendQueueNotifyWindow::sendNetworkError() {
    if (!forceHidden_) {
        setTextViewWithStatus(KNTextStatusView::kStatusNetworkError);
    }
}

void KNSendQueueNotifyWindow::sendErrorWithoutShowSave() {
    if (!forceHidden_) {
        setTextViewWithStatus(KNTextStatusView::kStatusFailedWithoutSave);
    }
}

void KNSendQueueNotifyWindow::sendAuto(int count) {
    if (forceHidden_) {
        return;
    }
    // A single item shows no number: 1 gives an empty label, 2 gives "2". Unlike sendExcute, this
    // status hides itself after the delay.
    textStatusView()->countText()->setText(count == 1 ? std::string() : countText(count));
    setTextViewWithStatus(KNTextStatusView::kStatusAuto);
}

void KNSendQueueNotifyWindow::sendQueueHasMore(int) {
    if (!forceHidden_) {
        setTextViewWithStatus(KNTextStatusView::kStatusHasMore);
    }
}

void KNSendQueueNotifyWindow::sendStop() {
    enterBackground();
}

// Lifting the force does not bring the strip back; the next status call does.
void KNSendQueueNotifyWindow::setForceHidden(bool hidden) {
    forceHidden_ = hidden;
    if (hidden) {
        enterBackground();
    }
}

// Leaves the strip as the timer's own hide does, and stops the timer so that no earlier hide is
// still pending.
void KNSendQueueNotifyWindow::enterBackground() {
    textStatusView()->setSendStatus(KNTextStatusView::kStatusNone);
    displayDelayTimer_.stop();
    setHidden(true);
}

// Does nothing without a root or when the queue is already on screen, so repeated taps do not
// stack a second one. With no modal screens open the queue appears at once; otherwise the user is
// asked first.
void KNSendQueueNotifyWindow::buttonClickd() {
    const auto delegate = KSAppDelegate::sharedInstance();
    const auto root = delegate ? delegate->rootNavViewController() : nullptr;
    if (!root || isSendQueueShowing(*root)) {
        return;
    }
    // This comes before the question below, so answering no does not bring the root's own modal
    // screen back.
    if (root->presentedViewController()) {
        root->dismissModalViewControllerAnimated(false);
    }
    // Looks the root up again when it runs, because the alert's answer may come much later; with
    // no captures it also keeps no screen alive meanwhile.
    const auto present = [] {
        const auto app = KSAppDelegate::sharedInstance();
        if (const auto nav = app ? app->rootNavViewController() : nullptr) {
            nav->presentModalViewController(KNSendQueueViewController::create(), true);
        }
    };
    if (delegate->modalStack()->viewControllers().empty()) {
        present();
        return;
    }
    const std::string question =
        delegate->isPublishShow() ? "是否取消发布进入发送队列" : "是否取消当前操作进入发送队列";
    KVAlertView::alertViewWith(
        std::nullopt, question, "是",
        [present] {
            if (const auto app = KSAppDelegate::sharedInstance()) {
                // The modal screens go first: dismissing them after present() would take the new
                // queue screen along. The other answer leaves them as they are.
                app->dismissAllModelViewControllersWithAnimation(0);
            }
            present();
        },
        "否", [] {})
        ->show();
}

// Checks the root's modal screen first, then walks the visible content depth first, with pending
// as the stack.
bool KNSendQueueNotifyWindow::isSendQueueShowing(const ui::NavigationController& root) {
    if (std::dynamic_pointer_cast<KNSendQueueViewController>(root.presentedViewController())) {
        return true;
    }
    // The visible screen of the main content, however deep its containers nest.
    std::vector<std::shared_ptr<ui::ViewController>> pending{root.visibleViewController()};
    while (!pending.empty()) {
        const auto screen = pending.back();
        pending.pop_back();
        // A navigation controller may have no visible screen, so empty entries are skipped here
        // and not at each push.
        if (!screen) {
            continue;
        }
        // Being in the tree is not enough: the view must be loaded and in a window. A queue screen
        // that fails this is searched like any other container.
        if (std::dynamic_pointer_cast<KNSendQueueViewController>(screen) && screen->isViewLoaded() &&
            screen->view()->window()) {
            return true;
        }
        // Only the visible screen of a navigation controller is followed, so a queue screen
        // covered by a later one does not count. Other containers push all their children, and the
        // window test above rules out those not on display.
        if (const auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(screen)) {
            pending.push_back(navigation->visibleViewController());
        } else {
            for (const auto& child : screen->childViewControllers()) {
                pending.push_back(child);
            }
        }
    }
    return false;
}
