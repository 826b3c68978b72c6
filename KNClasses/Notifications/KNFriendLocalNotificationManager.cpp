/*
 * Builds birthday reminders from stored friend entries, hands them to the application's scheduler,
 * and cancels scheduled notices by kind. registerFriendLocalNotification matches the birthday list
 * against the focus list and schedules what notificationsFor returns for an entry. The link
 * between scheduling and cancelling is the kind number in userInfo: a notice built without it
 * could not be found again by a later run.
 */
#include "KNClasses/Notifications/KNFriendLocalNotificationManager.h"

#include "KNClasses/Notifications/KNNotificationManager.h"

#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

#include "platform/base/Date.h"
#include "platform/ui/Application.h"

namespace {

// fireDate is in seconds since 1970, as both callers pass it.
device::LocalNotification localNotice(std::string body, base::Value userInfo, double fireDate) {
    device::LocalNotification notice;
    notice.fireDate = fireDate;
    notice.soundName = "default";
    notice.alertBody = std::move(body);
    notice.userInfo = std::move(userInfo);
    return notice;
}

// Both lists are read through this one conversion, so their ids compare as numbers; a missing id
// reads as 0.
int64_t birthdayUserId(const base::Value& entry) {
    return NSDictionaryKNAdditions::longLongForKey(entry, "user_id", 0);
}

} // namespace

std::vector<device::LocalNotification> KNFriendLocalNotificationManager::notificationsFor(const base::Value& entry) {
    const std::string birthday = NSDictionaryKNAdditions::stringForKey(entry, "birthday", "");
    const base::Date now = base::Date::now();
    // For 2024 and "3月5日" the text parsed is "2024年3月5日 09:00:00"; a text that does not fit the
    // pattern gives no date.
    const auto on = [&birthday](int year) {
        return base::Date::parse(std::to_string(year) + "年" + birthday + " 09:00:00", "yyyy年M月d日 HH:mm:ss");
    };
    auto date = on(now.components().year);
    if (birthday.empty() || !date) {
        return {};
    }
    // In late December a friend born early in January has the birthday of next year coming, not this year's gone.
    if (*date < now) {
        // Next year's date wins when it is nearer than the one gone by. On 28 December, "1月2日"
        // lies 361 days back in a leap year and 5 days ahead, so the next one is taken; on 1 March
        // the past date stays and the test against now drops both notices.
        if (const auto next = on(now.components().year + 1);
            next && next->timeIntervalSince(now) < now.timeIntervalSince(*date)) {
            date = next;
        }
    }
    const std::string name = NSDictionaryKNAdditions::stringForKey(entry, "user_name", "");
    const base::Value userInfo(base::Dictionary{
        {"user_id", entry.find("user_id")},
        {std::string(KNNotificationManager::kLocalKindKey), base::Value(KNNotificationManager::kBirthdayKind)}});
    std::vector<device::LocalNotification> due;
    // Two days before the birthday the early notice is already past, so the list holds just the
    // one for the day itself.
    for (const auto& [fire, body] : {std::pair{*date, "今天是" + name + "的生日，别忘了送上一句最真诚的生日问候~"},
                                     std::pair{date->addingTimeInterval(-kThreeDays),
                                               "三天后是" + name + "的生日，去看看TA的近况，再准备一份生日惊喜吧~"}}) {
        if (fire > now) {
            due.push_back(localNotice(body, userInfo, fire.timeIntervalSince1970()));
        }
    }
    return due;
}

void KNFriendLocalNotificationManager::registerFriendLocalNotification() {
    if (!KNSettingManager::specialBirthdayRemindValue()) {
        return;
    }
    const base::Value birthdays = KCDataPersistenceAssistant::getBirthdayReminderList();
    const base::Value focus = KCDataPersistenceAssistant::getFocusFriendsList();
    if (!birthdays.isArray() || birthdays.asArray().empty() || !focus.isArray() || focus.asArray().empty()) {
        return;
    }
    // Must come before the loop below: the new notices carry the same kind and would be cancelled
    // too.
    cancelAllKNLocalNotifications(KNNotificationManager::kBirthdayKind);
    auto& application = ui::Application::sharedInstance();
    for (const base::Value& entry : birthdays.asArray()) {
        const int64_t uid = birthdayUserId(entry);
        bool followed = false;
        for (const base::Value& friendEntry : focus.asArray()) {
            followed |= birthdayUserId(friendEntry) == uid;
        }
        if (!followed) {
            continue;
        }
        for (const device::LocalNotification& notice : notificationsFor(entry)) {
            application.scheduleLocalNotification(notice);
        }
    }
}

void KNFriendLocalNotificationManager::cancelAllKNLocalNotifications(int kind) {
    auto& application = ui::Application::sharedInstance();
    for (const device::LocalNotification& notice : application.scheduledLocalNotifications()) {
        // userInfo has to be a dictionary before the kind can be looked up in it.
        if (notice.userInfo.isDictionary() &&
            NSDictionaryKNAdditions::intForKey(notice.userInfo, KNNotificationManager::kLocalKindKey, 0) == kind) {
            application.cancelLocalNotification(notice);
        }
    }
}

void KNFriendLocalNotificationManager::scheduleLocalNotificationForSendPhoto() {
    // The current time serves as the fire date, so this notice takes the same scheduler path as
    // the birthday ones.
    ui::Application::sharedInstance().scheduleLocalNotification(
        localNotice("您刚刚上传的照片已经发布成功啦，现在就去看看吧！",
                    base::Value(base::Dictionary{{std::string(KNNotificationManager::kLocalKindKey),
                                                  base::Value(KNNotificationManager::kPhotoPublishedKind)}}),
                    base::Date::now().timeIntervalSince1970()));
}
