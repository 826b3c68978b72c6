#pragma once
// The send-queue strip: a window at the status-bar level over the status bar, 20 points high, showing what
// the send queue and the photo uploads do through its text status view: sending with the number of items in
// flight, sent, failed (kept in the queue, or not), a network failure, the automatic resend, and a hint that
// the queue holds posts. The application delegate makes one at launch (its sendQueueNotifyWnd) and installs it
// for the queue.
//
// The window is hidden while it shows nothing. Any status but sending hides it again 5 s after the last status;
// a sending status stops a hide timer started before it. While force-hidden (screens that cover the whole
// display) every status is dropped, not kept for later. Going to the background, termination and sendStop
// hide it at once.
//
// Main thread only.

#include "KCCommon/KCSendQueueNotifyWindow.h"
#include "KNClasses/Publishing/KNTextStatusView.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Timer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <memory>
#include <string>
#include <string_view>

class KNSendQueueNotifyWindow final : public ui::Window, public KCSendQueueNotifyWindow {
public:
    static constexpr double kHideDelay = 5.0;
    static constexpr double kHeight = 20;
    static constexpr std::string_view kHasMoreText = "发送队列有内容，点击查看";

    // Hidden, at the status-bar level; frame (0, 0, screen width, 20) at launch.
    static std::shared_ptr<KNSendQueueNotifyWindow> create(const gfx::Rect& frame);
    explicit KNSendQueueNotifyWindow(const gfx::Rect& frame);
    // The strip over the status bar of the screen; made by std::make_shared, it builds its views on first use.
    KNSendQueueNotifyWindow();
    ~KNSendQueueNotifyWindow() override;

    // Status 1 with the count: "99+" above 99.
    void sendExcute(int count) override;
    void sendSuccess() override;
    void sendError() override;
    void sendNetworkError();
    void sendErrorWithoutShowSave() override;
    // Status 5; the count as for sendExcute, empty for 1.
    void sendAuto(int count) override;
    // Status 6 with the queue hint; the number is not shown.
    void sendQueueHasMore(int count) override;
    void sendStop() override;

    bool forceHidden() const { return forceHidden_; }
    // True also hides the strip at once.
    void setForceHidden(bool hidden) override;
    // Status 0, the hide timer stopped, the window hidden.
    void enterBackground();

    const std::shared_ptr<KNTextStatusView>& textStatusView();
    // A tap on the strip: the send-queue screen, presented from the root navigation controller unless it shows
    // already; a screen of the delegate's own modal stack is closed first when the member agrees.
    static void buttonClickd();
    // Whether the hide timer runs.
    bool isHideTimerRunning() const { return displayDelayTimer_.isValid(); }

private:
    // The text status view and the notice observers, once.
    void build();
    // The common step of the status operations.
    void setTextViewWithStatus(int status);
    static std::string countText(int count);
    static bool isSendQueueShowing(const ui::NavigationController& root);

    std::shared_ptr<KNTextStatusView> textStatusView_;
    base::Timer displayDelayTimer_;
    bool forceHidden_ = false;
    base::ObserverToken background_;
    base::ObserverToken terminate_;
};
