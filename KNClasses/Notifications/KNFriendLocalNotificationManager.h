#pragma once
// Birthday reminders of the specially followed friends as local notifications: for each friend of the stored
// birthday list who is in the special focus, one at 09:00 on this year's birthday and one three days
// earlier (absolute dates, read in the device's zone), neither in the past. Every run cancels the birthday
// notifications first and rebuilds them; with the reminder switched off, or either list empty, nothing changes.
//
// Also the local notifications of the other kinds: cancelling by kind and the published-photo notice.
//
// Main thread only.

#include "platform/device/LocalNotification.h"

#include <optional>
#include <string>
#include <vector>

struct KNFriendLocalNotificationManager {
    static constexpr double kThreeDays = 259200;

    static void registerFriendLocalNotification();
    // The two notifications of one birthday entry ("user_id", "user_name", "birthday" as "M月d日") for a
    // friend, those still ahead of now; none for a birthday text that does not read.
    static std::vector<device::LocalNotification> notificationsFor(const base::Value& entry);

    // Cancels the scheduled notifications whose userInfo names that kind ("KNLocalNotificationKey", missing
    // reads as 0); one without userInfo stays.
    static void cancelAllKNLocalNotifications(int kind);
    // "a photo was published", kind 3, due now.
    static void scheduleLocalNotificationForSendPhoto();
};
