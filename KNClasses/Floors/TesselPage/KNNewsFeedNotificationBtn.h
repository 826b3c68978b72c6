#pragma once
// The floating tip bar under the feed's navigation bar: "有N条新鲜事，点击显示", a tap shows the new feeds,
// its cancel button hides it. Whether it may show and the count it last counted belong to it.
//
// Main thread only.

#include "platform/ui/Button.h"

#include <cstdint>
#include <memory>

class KNNewsFeedNotificationBtnDelegate {
public:
    virtual ~KNNewsFeedNotificationBtnDelegate() = default;
    virtual void onClickNotificationCancelButton() = 0;
};

class KNNewsFeedNotificationBtn : public ui::Button {
public:
    // The cancel control sits at the right end of the 312-point bar.
    static constexpr gfx::Rect kCancelFrame{275, 0, 37, 32};

    explicit KNNewsFeedNotificationBtn(const gfx::Rect& frame);
    static std::shared_ptr<KNNewsFeedNotificationBtn> create(const gfx::Rect& frame);

    bool bFunctionEnabled() const { return bFunctionEnabled_; }
    void setBFunctionEnabled(bool enabled) { bFunctionEnabled_ = enabled; }
    int32_t notificationCountBackup() const { return notificationCountBackup_; }
    void setNotificationCountBackup(int32_t count) { notificationCountBackup_ = count; }
    void setDelegate(std::weak_ptr<KNNewsFeedNotificationBtnDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }

    // Counts the dismissal (action 10170), then tells the delegate, which hides the bar.
    void onCancel();

private:
    bool bFunctionEnabled_ = true;
    int32_t notificationCountBackup_ = 0;
    std::weak_ptr<KNNewsFeedNotificationBtnDelegate> delegate_;
    std::shared_ptr<ui::Button> cancelButton_;
};
