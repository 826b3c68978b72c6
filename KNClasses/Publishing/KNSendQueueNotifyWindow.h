#pragma once
// The status-bar notice window of the send queue: one status at a time (sending with a count, sent, failed,
// the automatic notice, "the queue holds posts"), hidden again 5 s after any status but sending, and nothing
// shown while it is force-hidden. The application delegate makes one at launch (its sendQueueNotifyWnd) and
// installs it for the queue.
//
// Until the screens run on the UI layer this window only keeps its status and the calls it got, for tests
// and the headless host; it becomes a ui::Window that draws the same status.
//
// Main thread only.

#include "KCCommon/KCSendQueueNotifyWindow.h"

#include "platform/base/Timer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNSendQueueNotifyWindow final : public KCSendQueueNotifyWindow {
public:
    // The statuses of the window's text status view.
    enum class Status : int {
        None = 0,
        Sending = 1,
        Sent = 2,
        Failed = 3,
        Auto = 5,
        HasMore = 6,
    };
    static constexpr double kHideDelay = 5.0;
    static constexpr std::string_view kHasMoreText = "发送队列有内容，点击查看";

    // One call as the queue made it.
    struct Call {
        std::string operation; // "sendExcute", "sendSuccess", "sendError", "sendQueueHasMore", "sendAuto", "sendStop"
        std::optional<int> count;
        bool operator==(const Call&) const = default;
    };

    void sendExcute(int count) override;
    void sendSuccess() override;
    void sendError() override;
    void sendQueueHasMore(int count) override;
    void sendAuto(int count) override;
    void sendStop() override;

    Status status() const { return status_; }
    // Whether the window shows its status now.
    bool isShown() const { return visible_ && !forceHidden_; }
    // The count beside the status: "99+" above 99, nothing for the automatic notice of one post.
    const std::string& countText() const { return countText_; }
    // The text of the status, where the window sets it itself.
    const std::string& text() const { return text_; }
    bool isForceHidden() const { return forceHidden_; }
    void setForceHidden(bool hidden) { forceHidden_ = hidden; }

    const std::vector<Call>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

private:
    void show(Status status, std::string countText, std::string text);

    Status status_ = Status::None;
    bool visible_ = false;
    bool forceHidden_ = false;
    std::string countText_;
    std::string text_;
    std::vector<Call> calls_;
    base::Timer hideTimer_;
};
