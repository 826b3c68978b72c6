#pragma once
// The feed's announcements of new feeds: the dispatcher's count kept for the signed-in member, the pulsing
// mark on the quick-refresh button and the catalog's tip number, the special-focus badge, and the notification
// bar under the publish bar (hidden by a reset or its cancel button, ready again three minutes after the last
// hide).
//
// Main thread only.

#include "KNClasses/Floors/TesselPage/KNNewsFeedNotificationBtn.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Timer.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>

class KNNewsFeedNativeViewController;
class KNNewsFeedNotificationBtnDelegate;

class KNNewsFeedRemind final : public std::enable_shared_from_this<KNNewsFeedRemind> {
public:
    explicit KNNewsFeedRemind(KNNewsFeedNativeViewController& screen) : screen_(screen) {}

    void onGetNewsFeedNotification(const base::Notification& notification);
    void handelNewsFeedRemind(int64_t count);
    void newsFeedRemind(bool on);
    void startRemindAnimation();
    void stopRemindAnimation();
    void handleSpecialFeedRemind();
    // The announcements kept for the signed-in member; nothing when none.
    std::optional<base::Array> newsFeedBarData() const;
    void setNewsFeedBarData(const base::Array& data);
    void clearNewsFeedBarData();
    // hide: the bar goes and the time-out starts again; otherwise the bar says it is updating.
    void newsFeedNotifyReset(bool hide);
    void onHighLightedRefreshButton();
    // A refresh takes the announcements in: the mark, the stored count and the catalog's tip go.
    void takeIn();

    // The notification bar.
    void makeNotificationButton(std::weak_ptr<KNNewsFeedNotificationBtnDelegate> listener);
    void hideNewsFeedNotificationBar();
    void onNewsFeedNotificationTimeOut();
    void onClickNotifyBtn();
    // The all-feeds lists take the bar's taps again.
    void enableNotificationButton();
    const std::shared_ptr<KNNewsFeedNotificationBtn>& notificationButton() const { return notificationButton_; }
    bool isNotificationTimeOutPending() const { return notificationTimeOut_.isValid(); }

    bool hasNewsFeedRemind() const { return hasNewsFeedRemind_; }
    void forget() { hasNewsFeedRemind_ = false; }

private:
    KNNewsFeedNativeViewController& screen_;
    bool hasNewsFeedRemind_ = false;
    std::shared_ptr<KNNewsFeedNotificationBtn> notificationButton_;
    base::Timer notificationTimeOut_;
    base::SequenceChecker sequence_;
};
