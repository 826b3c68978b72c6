#pragma once
// A point in time as the client holds it: seconds since 1970-01-01 00:00 UTC, a double, compared and moved by
// intervals in seconds. Texts and calendar fields always name their pattern, locale and time zone, or take the
// device's, which a run sets once (tests fix it so that date texts do not depend on the machine).
//
// Patterns are ICU date patterns ("yyyy-MM-dd HH:mm:ss", "MM月dd日", "EEE',' dd MMM yyyy HH':'mm':'ss z").
// Parsing is strict: the whole text must match the pattern and every field must be in range; anything else,
// an unknown pattern letter or a non-finite date gives no result rather than a guess.
//
// Not for: measuring durations or time-outs (base::Clock::monotonic), calendars other than the Gregorian.

#include "platform/base/Status.h"

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// Posted (no object) when setDeviceTimeZone changes the device's zone.
inline constexpr std::string_view kSystemTimeZoneDidChangeNotification = "SystemTimeZoneDidChangeNotification";

class Date {
public:
    constexpr Date() = default;
    constexpr explicit Date(double secondsSince1970) : seconds_(secondsSince1970) {}

    // The current date of base::Clock.
    static Date now();

    constexpr double timeIntervalSince1970() const { return seconds_; }
    constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
    constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

    constexpr auto operator<=>(const Date&) const = default;

    // An empty time zone or locale means the device's. An unknown zone reads as GMT.
    std::string format(std::string_view pattern, std::string_view timeZone = {}, std::string_view locale = {}) const;
    static Result<Date> parse(std::string_view text, std::string_view pattern, std::string_view timeZone = {},
                              std::string_view locale = {});

    // Gregorian calendar fields in a zone. A non-finite date gives all fields 0.
    struct Components {
        int year = 0;
        int month = 0;   // 1..12
        int day = 0;     // 1..31
        int weekday = 0; // 1 Sunday .. 7 Saturday
        int hour = 0;    // 0..23
        int minute = 0;
        int second = 0;
        bool operator==(const Components&) const = default;
    };
    Components components(std::string_view timeZone = {}) const;

    // The device's settings. The zone starts as the host's, the locale as "zh_CN", the client's audience.
    // setDeviceTimeZone refuses (false) an id that names no zone.
    static std::string deviceTimeZone();
    static bool setDeviceTimeZone(std::string_view id);
    static std::string deviceLocale();
    static void setDeviceLocale(std::string_view id);

private:
    double seconds_ = 0;
};

} // namespace base
