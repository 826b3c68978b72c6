/*
 * Turns announcements of new feeds into a stored list, a tip number in the catalog and a pulsing
 * mark, and runs the notification bar with its time-out. A notification of kind 2 copies the
 * dispatcher's data into the user defaults, raises the reminder flag and passes the count to
 * handelNewsFeedRemind, which posts the tip and starts the mark on the two all-feeds pages.
 * onHighLightedRefreshButton does the same from the stored list. takeIn and newsFeedNotifyReset
 * both empty the dispatcher and the stored list, but only takeIn lowers the flag and stops the
 * mark.
 */
#include "KNClasses/NewsFeed/KNNewsFeedRemind.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationExtendViewController.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/SocketCenter/Socket/Core/KNDispatchCenter.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/KeyframeAnimation.h"

#include <cfloat>
#include <cstdio>

void KNNewsFeedRemind::onGetNewsFeedNotification(const base::Notification& notification) {
    sequence_.check();
    const auto object = notification.objectAs<const base::Value>();
    // A missing or non-numeric object counts as kind 0, which is ignored below.
    const int64_t kind = object ? object->asInt64().value_or(0) : 0;
    if (kind == 11) {
        // Kind 11 only sets the special-focus badge; the stored list, the flag and the tip number
        // stay as they are.
        handleSpecialFeedRemind();
        return;
    }
    if (kind != 2 || !notification.userInfo().isDictionary() || notification.userInfo().size() == 0) {
        return;
    }
    const auto dispatcher = KNDispatchCenter::sharedInstance();
    const base::Array data = dispatcher ? dispatcher->newsFeedData() : base::Array();
    // The list is stored even when empty and so replaces the previous one, but the flag and the
    // tip change only for a filled list. Three entries give a tip number of 3.
    setNewsFeedBarData(data);
    if (!data.empty()) {
        hasNewsFeedRemind_ = true;
        handelNewsFeedRemind(static_cast<int64_t>(data.size()));
    }
}

void KNNewsFeedRemind::handelNewsFeedRemind(int64_t count) {
    sequence_.check();
    // The catalog tip is posted whatever page is open; only the mark depends on the page.
    base::NotificationCenter::defaultCenter().post(kMainCatalogTipNumNotification,
                                                   std::make_shared<ui::IndexPath>(ui::IndexPath::forRow(0, 0)),
                                                   base::Value(base::Dictionary{{"tipNum", base::Value(count)}}));
    if (screen_.curPageId() == KNNewsFeedNativeViewController::kAllFeeds ||
        screen_.curPageId() == KNNewsFeedNativeViewController::kTimeOrdered) {
        newsFeedRemind(hasNewsFeedRemind_);
    }
}

void KNNewsFeedRemind::newsFeedRemind(bool on) {
    sequence_.check();
    // Starting is refused while the button spins, since the mark lies under it; stopping is
    // allowed during a spin, which takeIn relies on.
    if (!screen_.refreshBtn() || (on && !screen_.isFreshButtonAniEnd())) {
        return;
    }
    if (on) {
        startRemindAnimation();
    } else {
        stopRemindAnimation();
    }
}

void KNNewsFeedRemind::startRemindAnimation() {
    sequence_.check();
    if (!screen_.remindAnimationImageView()) {
        return;
    }
    auto fade = ui::BasicAnimation::create("opacity");
    fade->setFromValue(1.0);
    fade->setToValue(0.1);
    auto grow = ui::KeyframeAnimation::create("transform.scale");
    grow->setValues({1.1, 1.4, 1.1});
    auto group = ui::AnimationGroup::create();
    group->setAnimations({fade, grow});
    group->setDuration(4.0);
    group->setRemovedOnCompletion(false);
    group->setRepeatCount(FLT_MAX);
    screen_.remindAnimationImageView()->setHidden(false);
    // Adding the group under a fixed key replaces the one already running, so repeated
    // announcements do not pile up pulses.
    screen_.remindAnimationImageView()->layer()->addAnimation(
        group, std::string(KNNewsFeedNativeViewController::kRemindAnimationKey));
}

void KNNewsFeedRemind::stopRemindAnimation() {
    sequence_.check();
    if (screen_.remindAnimationImageView()) {
        screen_.remindAnimationImageView()->layer()->removeAllAnimations();
        screen_.remindAnimationImageView()->setHidden(true);
    }
}

void KNNewsFeedRemind::handleSpecialFeedRemind() {
    sequence_.check();
    if (const auto item = screen_.extendItemForID(KNNewsFeedNativeViewController::kSpecialFocus)) {
        // The badge is a sign rather than a count: a second reminder leaves it at 1. It is set
        // before the reload, so the table is redrawn with the new value.
        item->badgeNumber = 1;
        if (screen_.extendViewController() && screen_.extendViewController()->tableView()) {
            screen_.extendViewController()->tableView()->reloadData();
        }
    }
}

namespace {

// The announcements belong to the member who was signed in when they came.
std::optional<std::string> barKey() {
    const auto user = KCMainUser::sharedInstance()->userId();
    if (!user) {
        return std::nullopt;
    }
    // Member 42 gets the bar key followed by "_42". With nobody signed in there is no key, and
    // reading, storing and clearing all do nothing.
    return std::string(KNNewsFeedNativeViewController::kNewsFeedBarKey) + "_" + std::to_string(*user);
}

} // namespace

std::optional<base::Array> KNNewsFeedRemind::newsFeedBarData() const {
    sequence_.check();
    const auto key = barKey();
    if (!key) {
        return std::nullopt;
    }
    const base::Value stored = base::UserDefaults::standardUserDefaults().objectForKey(*key);
    // Anything other than an array is treated as no list; a stored empty array still comes back as
    // an empty list, so callers test for both.
    if (!stored.isArray()) {
        return std::nullopt;
    }
    return stored.asArray().toArray();
}

void KNNewsFeedRemind::setNewsFeedBarData(const base::Array& data) {
    sequence_.check();
    if (const auto key = barKey()) {
        base::UserDefaults::standardUserDefaults().setObject(base::Value(data), *key);
    }
}

void KNNewsFeedRemind::clearNewsFeedBarData() {
    sequence_.check();
    if (const auto key = barKey()) {
        base::UserDefaults::standardUserDefaults().removeObjectForKey(*key);
    }
}

void KNNewsFeedRemind::newsFeedNotifyReset(bool hide) {
    sequence_.check();
    if (hide) {
        hideNewsFeedNotificationBar();
    } else if (notificationButton_) {
        notificationButton_->setTitle(std::string(KNNewsFeedNativeViewController::kUpdatingTitle),
                                      ui::ControlStateNormal);
    }
    // With the backup at zero, the next time-out sees any stored entry as new.
    if (notificationButton_) {
        notificationButton_->setNotificationCountBackup(0);
    }
    if (const auto dispatcher = KNDispatchCenter::sharedInstance()) {
        dispatcher->clearNewsFeedData();
    }
    clearNewsFeedBarData();
}

void KNNewsFeedRemind::onHighLightedRefreshButton() {
    sequence_.check();
    const auto stored = newsFeedBarData();
    if (stored && !stored->empty()) {
        hasNewsFeedRemind_ = true;
        handelNewsFeedRemind(static_cast<int64_t>(stored->size()));
    }
}

void KNNewsFeedRemind::makeNotificationButton(std::weak_ptr<KNNewsFeedNotificationBtnDelegate> listener) {
    sequence_.check();
    notificationButton_ = KNNewsFeedNotificationBtn::create({4, 49, 312, 32});
    // The bar starts out invisible; onNewsFeedNotificationTimeOut takes an alpha of 0 to mean that
    // the bar is hidden.
    notificationButton_->setAlpha(0);
    auto skin = KCResManager::sharedInstance();
    notificationButton_->setBackgroundImage(skin->imageForKey("newsfeed_notify"), ui::ControlStateNormal);
    notificationButton_->setBackgroundImage(skin->imageForKey("newsfeed_notify_hl"), ui::ControlStateHighlighted);
    notificationButton_->setTitleColor(skin->colorForKey("60PushLabel"), ui::ControlStateNormal);
    notificationButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNNewsFeedRemind& remind, ui::Control&) { remind.onClickNotifyBtn(); }));
    notificationButton_->setDelegate(std::move(listener));
    screen_.view()->addSubview(notificationButton_);
}

void KNNewsFeedRemind::hideNewsFeedNotificationBar() {
    sequence_.check();
    if (notificationButton_) {
        const std::weak_ptr<KNNewsFeedNotificationBtn> bar = notificationButton_;
        ui::View::animate(0.5, [bar] {
            if (const auto shown = bar.lock()) {
                shown->setAlpha(0);
            }
        });
        // Disabled as soon as the fade is started, so the bar stays off until the time-out or
        // enableNotificationButton switches it on again.
        notificationButton_->setBFunctionEnabled(false);
    }
    // The tip is cleared and the time-out started even when no bar has been made; the time-out
    // then returns early.
    base::NotificationCenter::defaultCenter().post(kMainCatalogClearTipNumNotification,
                                                   std::make_shared<ui::IndexPath>(ui::IndexPath::forRow(0, 0)));
    // One pending time-out per screen: a new hide starts the three minutes again.
    notificationTimeOut_.start(
        KNNewsFeedNativeViewController::kNotificationTimeOut, false,
        base::bindWeak(this, [](KNNewsFeedRemind& remind) { remind.onNewsFeedNotificationTimeOut(); }));
}

void KNNewsFeedRemind::onNewsFeedNotificationTimeOut() {
    sequence_.check();
    if (!notificationButton_) {
        return;
    }
    // The bar is ready again whatever the count; the conditions below decide only about the log
    // entry and the reload.
    notificationButton_->setBFunctionEnabled(true);
    const auto stored = newsFeedBarData();
    const auto count = static_cast<int32_t>(stored ? stored->size() : 0);
    if (notificationButton_->alpha() == 0) {
        char zero[64];
        // This is the title of a bar announcing nothing. It takes 31 bytes in UTF-8 plus the
        // ending null, so it fits the buffer.
        std::snprintf(zero, sizeof zero, "有%d条新鲜事，点击显示", 0);
        const std::string title = notificationButton_->titleForState(ui::ControlStateNormal).value_or("");
        const bool untitled = !notificationButton_->titleForState(ui::ControlStateNormal).has_value();
        // A bar without a title passes, while an empty title or the zero title does not, and the
        // stored count must have grown. With a backup of 0 and five entries stored the table
        // reloads; at a later time-out with the backup at 5 and the same five entries it does not.
        if ((untitled || (title != zero && !title.empty())) && notificationButton_->notificationCountBackup() < count) {
            KNActionLogManager::sharedInstance()->addAnActionWithHtf("10168");
            if (screen_.extendViewController() && screen_.extendViewController()->tableView()) {
                screen_.extendViewController()->tableView()->reloadData();
            }
        }
    }
    // Recorded even when the bar is visible, so the next comparison starts from the current count.
    notificationButton_->setNotificationCountBackup(count);
}

void KNNewsFeedRemind::onClickNotifyBtn() {
    sequence_.check();
    screen_.changePage(KNNewsFeedNativeViewController::kAllFeeds, true);
    // Passing false keeps the bar in place with its updating title instead of hiding it and
    // starting the time-out.
    newsFeedNotifyReset(false);
}

void KNNewsFeedRemind::takeIn() {
    sequence_.check();
    // A refresh with nothing pending ends here and so posts no notification and leaves the stored
    // list alone.
    if (!hasNewsFeedRemind_) {
        return;
    }
    hasNewsFeedRemind_ = false;
    newsFeedRemind(false);
    if (const auto dispatcher = KNDispatchCenter::sharedInstance()) {
        dispatcher->clearNewsFeedData();
    }
    clearNewsFeedBarData();
    base::NotificationCenter::defaultCenter().post(kMainCatalogClearTipNumNotification,
                                                   std::make_shared<ui::IndexPath>(ui::IndexPath::forRow(0, 0)));
}

void KNNewsFeedRemind::enableNotificationButton() {
    // Undoes the disabling done by a hide without waiting for the time-out, which keeps running.
    sequence_.check();
    if (notificationButton_) {
        notificationButton_->setBFunctionEnabled(true);
    }
}
