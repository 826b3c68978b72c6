// The new-feed notification bar under the publish bar: hidden by a reset or its cancel button, and ready
// again three minutes after the last hide.

#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KNClasses/Settings/KNActionLogManager.h"
#include "KNClasses/Settings/KNSettingManager.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/IndexPath.h"

#include <cstdio>

// Builds the bar and adds it to the screen's view. Its alpha starts at 0, which
// onNewsFeedNotificationTimeOut reads as the hidden state, so a new bar counts as hidden before it
// was ever shown. The touch handler holds the screen weakly, so the button doesn't keep its own
// screen alive.
void KNNewsFeedNativeViewController::makeNotificationButton() {
    notificationButton_ = KNNewsFeedNotificationBtn::create({4, 49, 312, 32});
    notificationButton_->setAlpha(0);
    auto skin = KCResManager::getInstance();
    notificationButton_->setBackgroundImage(skin->imageForKey("newsfeed_notify"), ui::ControlStateNormal);
    notificationButton_->setBackgroundImage(skin->imageForKey("newsfeed_notify_hl"), ui::ControlStateHighlighted);
    notificationButton_->setTitleColor(skin->colorForKey("60PushLabel"), ui::ControlStateNormal);
    notificationButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNNewsFeedNativeViewController& screen, ui::Control&) { screen.onClickNotifyBtn(); }));
    notificationButton_->setDelegate(self());
    view()->addSubview(notificationButton_);
}

// Fades the bar out, turns its function off and starts the wait after which
// onNewsFeedNotificationTimeOut turns it on again. The notification and the timer don't depend on
// the bar, so they also go out when it was never made.
void KNNewsFeedNativeViewController::hideNewsFeedNotificationBar() {
    if (notificationButton_) {
        const std::weak_ptr<KNNewsFeedNotificationBtn> bar = notificationButton_;
        ui::View::animate(0.5, [bar] {
            if (const auto shown = bar.lock()) {
                shown->setAlpha(0);
            }
        });
        notificationButton_->setBFunctionEnabled(false);
    }
    base::NotificationCenter::defaultCenter().post(kMainCatalogClearTipNumNotification,
                                                   std::make_shared<ui::IndexPath>(ui::IndexPath::forRow(0, 0)));
    // One pending time-out per screen: a new hide starts the three minutes again.
    notificationTimeOut_.start(
        kNotificationTimeOut, false,
        base::bindWeak(this, [](KNNewsFeedNativeViewController& screen) { screen.onNewsFeedNotificationTimeOut(); }));
}

// Makes the bar ready again and compares the number of stored feeds with the count remembered at
// the last time-out. A missing store counts as 0.
void KNNewsFeedNativeViewController::onNewsFeedNotificationTimeOut() {
    if (!notificationButton_) {
        return;
    }
    notificationButton_->setBFunctionEnabled(true);
    const auto stored = newsFeedBarData();
    const auto count = static_cast<int32_t>(stored ? stored->size() : 0);
    if (notificationButton_->alpha() == 0) {
        char zero[64];
        std::snprintf(zero, sizeof zero, "有%d条新鲜事，点击显示", 0);
        const std::string title = notificationButton_->titleForState(ui::ControlStateNormal).value_or("");
        const bool untitled = !notificationButton_->titleForState(ui::ControlStateNormal).has_value();
        // Growth is acted on when the bar has no title at all, or a title that is neither empty
        // nor the one for zero feeds. With 3 remembered, 5 stored feeds are logged and reload the
        // extend table, while 3 or fewer do nothing.
        if ((untitled || (title != zero && !title.empty())) && notificationButton_->notificationCountBackup() < count) {
            KNActionLogManager::getInstance()->addAnActionWithHtf("10168");
            if (extendViewController() && extendViewController()->tableView()) {
                extendViewController()->tableView()->reloadData();
            }
        }
    }
    // Remembered even when the count fell or the bar is visible, so the next time-out compares
    // with this one: after 5 and then 2, a count of 4 is growth again.
    notificationButton_->setNotificationCountBackup(count);
}

void KNNewsFeedNativeViewController::onClickNotifyBtn() {
    changePage(kAllFeeds, true);
    newsFeedNotifyReset(false);
}

void KNNewsFeedNativeViewController::onClickNotificationCancelButton() {
    hideNewsFeedNotificationBar();
}
