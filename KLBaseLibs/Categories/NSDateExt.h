#pragma once
// The short Chinese time texts that lists show for a date ("刚刚更新", "5分钟前", "昨天 08:15" ...), one
// operation per list style, all built on two tests: same year as now, and calendar day relative to today.
// Dates are read in the device's time zone and locale; "now" is base::Clock's.
//
// Days are counted in fixed steps of 86,400 seconds from the start of today, and the very first second of
// today counts as yesterday: lists have always grouped that way.
//
// Any thread.

#include "platform/base/Date.h"

#include <optional>
#include <string>
#include <string_view>

struct NSDateExt {
    // --- Tests
    // The date's year text equals the current year text.
    static bool compareWithThisYear(base::Date date);
    // Signed day index relative to today: 0 today (from its second second on), -1 yesterday and the first
    // second of today, 1 tomorrow.
    static int compareWithToday(base::Date date);
    static bool compareWithToday2(base::Date date);

    // --- Fixed formats
    static std::string stringForDateline(base::Date date);   // yyyy-MM-dd
    static std::string stringForDatelineCN(base::Date date); // yyyy年MM月dd日
    static std::string stringForTimelineCN(base::Date date); // MM月dd日 HH:mm
    static std::string stringForTimeline(base::Date date);   // MM-dd HH:mm
    static std::string stringForTimeline2(base::Date date);  // HH:mm
    static std::string stringForTimelineWithFormat(base::Date date, std::string_view format);
    static std::string stringForYyyymmddhhmmss(base::Date date);
    // The seconds since 1970 as the text of a double.
    static std::string stringForIntervalSince1970(base::Date date);

    // --- Relative texts; nothing where a list shows no time
    static std::string stringForTimeRelative(base::Date date);
    static std::optional<std::string> stringForTimeRelativeForFeed(base::Date date);
    static std::optional<std::string> stringForVisitorTitle(base::Date date);
    static std::string stringForSectionTitle(base::Date date);
    static std::string stringForSectionTitle2(base::Date date);
    static std::string stringForSectionTitle3(base::Date date);
    static std::string stringForSectionTitle4(base::Date date);
    static std::optional<std::string> stringForSectionTitle5(base::Date date);
    static std::string stringForSectionTitle6(base::Date date);
};
