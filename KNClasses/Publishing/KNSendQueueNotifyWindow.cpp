#include "KNClasses/Publishing/KNSendQueueNotifyWindow.h"

#include <string>

namespace {

std::string sendingCountText(int count) {
    return count > 99 ? "99+" : std::to_string(count);
}

} // namespace

void KNSendQueueNotifyWindow::sendExcute(int count) {
    calls_.push_back({"sendExcute", count});
    show(Status::Sending, sendingCountText(count), {});
}

void KNSendQueueNotifyWindow::sendSuccess() {
    calls_.push_back({"sendSuccess", std::nullopt});
    show(Status::Sent, {}, {});
}

void KNSendQueueNotifyWindow::sendError() {
    calls_.push_back({"sendError", std::nullopt});
    show(Status::Failed, {}, {});
}

void KNSendQueueNotifyWindow::sendQueueHasMore(int count) {
    calls_.push_back({"sendQueueHasMore", count});
    show(Status::HasMore, {}, std::string(kHasMoreText));
}

void KNSendQueueNotifyWindow::sendAuto(int count) {
    calls_.push_back({"sendAuto", count});
    show(Status::Auto, count == 1 ? std::string() : std::to_string(count), {});
}

void KNSendQueueNotifyWindow::sendStop() {
    calls_.push_back({"sendStop", std::nullopt});
    hideTimer_.stop();
    status_ = Status::None;
    visible_ = false;
    countText_.clear();
    text_.clear();
}

void KNSendQueueNotifyWindow::show(Status status, std::string countText, std::string text) {
    status_ = status;
    countText_ = std::move(countText);
    text_ = std::move(text);
    visible_ = true;
    if (status == Status::Sending) {
        hideTimer_.stop(); // stays while posts are being sent
        return;
    }
    // The timer is this window's own: it stops when the window goes.
    hideTimer_.start(kHideDelay, false, [this] { visible_ = false; });
}
