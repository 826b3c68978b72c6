/*
 * Converts a pair of device times to whole server hours and sends them with the session key. The
 * request goes out even when the hours are missing or unreadable, and then carries empty texts.
 */
#include "KNClasses/Floors/Settings/KCSetUndisturbedRequest.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/Date.h"

#include <cstdio>

void KCSetUndisturbedRequest::sendQueryWithStartTime(const std::optional<std::string>& startTime,
                                                     const std::optional<std::string>& endTime) {
    sequence_.check();
    std::string start;
    std::string end;
    // Both texts are filled only when both times convert, so the server never gets half a range.
    if (startTime && endTime) {
        const auto startHour = serverHour(*startTime);
        const auto endHour = serverHour(*endTime);
        if (startHour && endHour) {
            start = *startHour;
            end = *endHour;
        }
    }
    sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                               {"pusher", base::Value(1)},
                               {"start_time", base::Value(start)},
                               {"end_time", base::Value(end)}},
              "push/setUndisturbed");
}

// Minutes are dropped after the conversion: on a device at UTC, "22:30" is 06:30 the next day in
// Shanghai and gives "0600". With "24:00", midnight of today is parsed and a day of 86400 seconds
// added.
std::optional<std::string> KCSetUndisturbedRequest::serverHour(std::string_view deviceTime) {
    // "24:00" is midnight at the end of the day: hour 00 of the next day, never 23.
    const bool endOfDay = deviceTime == "24:00";
    const std::string time = endOfDay ? std::string("00:00") : std::string(deviceTime);
    // Today's date, so that the zones' offsets are today's (summer time included).
    const std::string today = base::Date::now().format("yyyy-MM-dd");
    auto date = base::Date::parse(today + " " + time, "yyyy-MM-dd HH:mm");
    if (!date) {
        return std::nullopt;
    }
    if (endOfDay) {
        date = date->addingTimeInterval(24 * 60 * 60);
    }
    char text[8];
    std::snprintf(text, sizeof text, "%02d00", date->components(kServerTimeZone).hour);
    return std::string(text);
}
