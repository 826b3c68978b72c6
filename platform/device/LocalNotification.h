#pragma once
// A notification the client schedules on the device for later (a reminder), as plain data.

#include "platform/base/Value.h"

#include <optional>
#include <string>

namespace device {

// The calendar unit a notification repeats by; none: once.
enum class RepeatInterval : int { None = 0, Minute = 1, Hour = 2, Day = 3, Week = 4, Month = 5, Year = 6 };

struct LocalNotification {
    // Seconds since 1970; none: now.
    std::optional<double> fireDate;
    // None: the fire date is absolute; otherwise it is a wall-clock time in that zone.
    std::optional<std::string> timeZone;
    RepeatInterval repeatInterval = RepeatInterval::None;
    std::string alertBody;
    std::string alertAction;
    bool hasAction = true;
    std::string soundName;
    int applicationIconBadgeNumber = 0;
    base::Value userInfo;

    bool operator==(const LocalNotification&) const = default;
};

} // namespace device
