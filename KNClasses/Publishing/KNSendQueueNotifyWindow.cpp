#include "KNClasses/Publishing/KNSendQueueNotifyWindow.h"

#include "platform/base/Lifecycle.h"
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

const std::shared_ptr<KNTextStatusView>& KNSendQueueNotifyWindow::textStatusView() {
    build();
    return textStatusView_;
}

void KNSendQueueNotifyWindow::build() {
    if (textStatusView_) {
        return;
    }
    textStatusView_ = KNTextStatusView::create(gfx::Rect(0, 0, frame().width(), frame().height()));
    textStatusView_->setHasMoreText(std::string(kHasMoreText));
    addSubview(textStatusView_);
    auto hide = [weak = weak_from_this()](const base::Notification&) {
        if (auto self = std::static_pointer_cast<KNSendQueueNotifyWindow>(weak.lock())) {
            self->enterBackground();
        }
    };
    auto& centre = base::NotificationCenter::defaultCenter();
    background_ = centre.addObserver(base::kApplicationDidEnterBackgroundNotification, hide);
    terminate_ = centre.addObserver(base::kApplicationWillTerminateNotification, hide);
}

std::string KNSendQueueNotifyWindow::countText(int count) {
    return count > 99 ? "99+" : std::to_string(count);
}

void KNSendQueueNotifyWindow::setTextViewWithStatus(int status) {
    textStatusView()->setSendStatus(status);
    setHidden(false);
    if (status == KNTextStatusView::kStatusSending) {
        return;
    }
    // The timer is this window's own: it stops when the window goes.
    displayDelayTimer_.start(kHideDelay, false, [this] {
        textStatusView()->setSendStatus(KNTextStatusView::kStatusNone);
        setHidden(true);
    });
}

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

void KNSendQueueNotifyWindow::setForceHidden(bool hidden) {
    forceHidden_ = hidden;
    if (hidden) {
        enterBackground();
    }
}

void KNSendQueueNotifyWindow::enterBackground() {
    textStatusView()->setSendStatus(KNTextStatusView::kStatusNone);
    displayDelayTimer_.stop();
    setHidden(true);
}
