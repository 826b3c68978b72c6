/*
 * Keeps the scheduled notifications in one process-wide list and hands over those whose time has
 * come. Nothing here runs a timer: a caller can learn from nextFireDate when to wake, then calls
 * takeDue with the current time, which returns the due ones and drops or re-dates them in the
 * list. Displaying them is left to the caller, who records it with shown. Scheduling, cancelling
 * and presenting each leave a line in the log as well.
 */
#include "platform/device/LocalNotificationCenter.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace device {

namespace {

// The mutex guards `scheduled`; the log is reached without it, also through the reference that
// log() hands out.
struct NotificationState {
    std::mutex mutex;
    std::vector<LocalNotification> scheduled;
    StandInLog log;
};

// Both statics are set up on the first call, so the reset is registered once, when the center is
// first used.
NotificationState& notificationState() {
    static base::NoDestructor<NotificationState> instance;
    static const base::ResetRegistry::Registration reset("device::LocalNotificationCenter",
                                                         [] { LocalNotificationCenter::reset(); });
    return *instance;
}

std::string describe(const LocalNotification& n) {
    return n.alertBody.empty() ? std::string("(no text)") : n.alertBody;
}

// The next fire date of a repeating notification (calendar units counted in UTC).
double nextFire(double date, RepeatInterval interval) {
    using namespace std::chrono;
    switch (interval) {
    case RepeatInterval::None:
        return date;
    case RepeatInterval::Minute:
        return date + 60;
    case RepeatInterval::Hour:
        return date + 3600;
    case RepeatInterval::Day:
        return date + 86400;
    case RepeatInterval::Week:
        return date + 7 * 86400;
    case RepeatInterval::Month:
    case RepeatInterval::Year: {
        const double whole = std::floor(date);
        const sys_days day = floor<days>(sys_seconds(seconds(int64_t(whole))));
        // The time within the day is carried over with its fraction: 100000.5 is day 1 (86400)
        // plus 13600.5. Flooring first puts dates before 1970 in the right day, so this part is
        // not negative.
        const double inDay = date - double(duration_cast<seconds>(day.time_since_epoch()).count());
        year_month_day ymd(day);
        ymd = interval == RepeatInterval::Month ? ymd + months(1) : ymd + years(1);
        // 29 February plus one year lands here too: 29 February 2024 becomes 28 February 2025.
        if (!ymd.ok()) {
            ymd = ymd.year() / ymd.month() / last; // 31 January + 1 month: the end of February
        }
        return double(duration_cast<seconds>(sys_days(ymd).time_since_epoch()).count()) + inDay;
    }
    }
    return date;
}

} // namespace

void LocalNotificationCenter::schedule(const LocalNotification& notification) {
    NotificationState& s = notificationState();
    s.log.append("schedule " + describe(notification));
    std::lock_guard lock(s.mutex);
    // Duplicates are not merged: the same notification scheduled twice is held twice and comes due
    // twice.
    s.scheduled.push_back(notification);
}

void LocalNotificationCenter::presentNow(const LocalNotification& notification) {
    notificationState().log.append("present " + describe(notification));
}

void LocalNotificationCenter::cancel(const LocalNotification& notification) {
    NotificationState& s = notificationState();
    s.log.append("cancel " + describe(notification));
    std::lock_guard lock(s.mutex);
    // Equality covers the fire date too, so a repeating notification is matched by the date
    // takeDue last gave it.
    std::erase(s.scheduled, notification);
}

void LocalNotificationCenter::cancelAll() {
    NotificationState& s = notificationState();
    s.log.append("cancel all");
    std::lock_guard lock(s.mutex);
    s.scheduled.clear();
}

std::vector<LocalNotification> LocalNotificationCenter::scheduled() {
    NotificationState& s = notificationState();
    std::lock_guard lock(s.mutex);
    return s.scheduled;
}

std::vector<LocalNotification> LocalNotificationCenter::takeDue(double now) {
    NotificationState& s = notificationState();
    std::vector<LocalNotification> due;
    std::lock_guard lock(s.mutex);
    for (auto it = s.scheduled.begin(); it != s.scheduled.end();) {
        // A notification without a date is due at the first call after it was scheduled.
        const double fire = it->fireDate.value_or(now);
        if (fire > now) {
            ++it;
            continue;
        }
        // The copy is taken before the entry is re-dated, so the caller sees the date that came
        // due, not the next one.
        due.push_back(*it);
        if (it->repeatInterval != RepeatInterval::None) {
            // Skip the fires that were missed: one delivery, then the next future date.
            double next = fire;
            // At least one step is needed, since a fire equal to `now` must move on. With a date
            // of 100, repeating by the minute, and `now` 250, it passes 160 and 220 and stores
            // 280. The check for None above matters: nextFire returns such a date unchanged and
            // the loop would not end.
            do {
                next = nextFire(next, it->repeatInterval);
            } while (next <= now);
            it->fireDate = next;
            ++it;
        } else {
            it = s.scheduled.erase(it);
        }
    }
    // Stable, so notifications with the same date stay in the order they were scheduled.
    std::stable_sort(due.begin(), due.end(), [now](const LocalNotification& a, const LocalNotification& b) {
        return a.fireDate.value_or(now) < b.fireDate.value_or(now);
    });
    return due;
}

// The result may lie before `now` when an overdue notification has not been taken yet.
std::optional<double> LocalNotificationCenter::nextFireDate(double now) {
    NotificationState& s = notificationState();
    std::lock_guard lock(s.mutex);
    std::optional<double> next;
    for (const auto& n : s.scheduled) {
        const double fire = n.fireDate.value_or(now);
        next = next ? std::min(*next, fire) : fire;
    }
    return next;
}

void LocalNotificationCenter::shown(const LocalNotification& notification) {
    notificationState().log.append("show " + describe(notification));
}

StandInLog& LocalNotificationCenter::log() {
    return notificationState().log;
}

void LocalNotificationCenter::reset() {
    NotificationState& s = notificationState();
    {
        std::lock_guard lock(s.mutex);
        s.scheduled.clear();
    }
    s.log.clear();
}

} // namespace device
