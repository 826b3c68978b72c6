/*
 * Turns a date into the short Chinese text a list row shows beside it. The texts that name a day
 * or leave out the year rest on two questions, whether the date lies in the current year and which
 * day it has relative to today, and a fixed format or a word is picked from the answers. Both
 * questions lean on one record of the current day, shared by all threads under a mutex and rebuilt
 * once the clock leaves that day or the device's zone changes. Wordings in seconds, minutes and
 * hours use the distance from the present instead, for which the clock is read again.
 */
#include "KLBaseLibs/Categories/NSDateExt.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace {

constexpr int64_t kDay = 86400;

// Seconds from now to the date, truncated toward zero (negative in the past).
int64_t secondsFromNow(base::Date date) {
    return static_cast<int64_t>(std::trunc(date.timeIntervalSince(base::Date::now())));
}

// Expects a time at least a minute back: the callers pass -60 to -3599, which gives 1 to 59, and
// -150 gives "2分钟前".
std::string minutesAgo(int64_t t) {
    return std::to_string(-t / 60) + "分钟前";
}

// Today's date in the feed and visitor forms: just now, minutes, then `hourText` for the rest of the day.
std::optional<std::string> todayAsUpdated(base::Date date, std::string hourText) {
    const int64_t t = secondsFromNow(date);
    // Dates in the future have a positive t and end here as well, so a server clock that runs
    // ahead still reads as just now.
    if (t >= -59) {
        return "刚刚更新";
    }
    if (t >= -3599) {
        return minutesAgo(t);
    }
    if (t >= -86399) {
        return hourText;
    }
    // Reached when the date is 24 hours or more back although its day index is 0: late in a
    // 25-hour day, or when the start of today could not be worked out.
    return std::nullopt;
}

// Future days and days before the day before yesterday take `otherwise`, which the caller has
// already formatted.
std::string withDayWord(int day, base::Date date, const std::string& otherwise) {
    const std::string time = NSDateExt::stringForTimeline2(date);
    switch (day) {
    case 0:
        return "今天 " + time;
    case -1:
        return "昨天 " + time;
    case -2:
        return "前天 " + time;
    default:
        return otherwise;
    }
}

// Section titles that show only the time for today.
std::string withTimeForToday(base::Date date, std::string_view otherFormat) {
    const int day = NSDateExt::compareWithToday(date);
    // Today is taken out before withDayWord could put "今天" in front: 08:15 today reads "08:15",
    // the same time yesterday "昨天 08:15".
    if (day == 0) {
        return NSDateExt::stringForTimeline2(date);
    }
    return withDayWord(day, date, date.format(otherFormat));
}

// Midnight of the day in the device's zone: the clock time taken off, checked against the calendar; a day whose
// clock was moved since midnight takes the long way through the day's text.
std::optional<base::Date> startOfDay(base::Date now) {
    const base::Date::Components today = now.components();
    // The fraction of a second goes first, so that the guess falls on a whole second: at 08:15:30
    // exactly 29730 seconds are taken off.
    const double seconds = std::floor(now.timeIntervalSince1970());
    const base::Date guess(seconds - (today.hour * 3600 + today.minute * 60 + today.second));
    const base::Date::Components midnight = guess.components();
    // If the clock went forward an hour since midnight, the subtraction takes off an hour too much
    // and lands on 23:00 of the day before, which the comparison catches. A year of 0 is refused
    // too.
    if (today.year != 0 && midnight.year == today.year && midnight.month == today.month && midnight.day == today.day &&
        midnight.hour == 0 && midnight.minute == 0 && midnight.second == 0) {
        return guess;
    }
    return base::optionalOf(base::Date::parse(now.format("yyyy-MM-dd"), "yyyy-MM-dd"));
}

// Today in the device's zone: [start, next) and its year.
struct Today {
    std::string zone;
    base::Date start;
    base::Date next;
    int year = 0;
};

// Every row of a list asks for today, and working it out from the calendar cost more than the row's own date: it
// is kept until the clock leaves the day or the zone changes.
std::optional<Today> today() {
    static base::NoDestructor<std::mutex> mutex;
    static base::NoDestructor<std::optional<Today>> kept;
    // The registered action empties the record under the same lock, so the next call works the day
    // out again.
    static const base::ResetRegistry::Registration reset("NSDateExt today", [] {
        std::lock_guard lock(*mutex);
        kept->reset();
    });
    const base::Date now = base::Date::now();
    std::string zone = base::Date::deviceTimeZone();
    {
        // The result is copied while the lock is held, and the calendar work below runs without
        // it. Two threads may therefore both work out the day; the later one to finish is kept.
        std::lock_guard lock(*mutex);
        const std::optional<Today>& day = *kept;
        if (day && day->zone == zone && day->start <= now && now < day->next) {
            return day;
        }
    }
    const auto start = startOfDay(now);
    if (!start) {
        return std::nullopt;
    }
    // From well inside the next day, whether today has 23, 24 or 25 hours.
    const auto next = startOfDay(start->addingTimeInterval(kDay + 3 * 3600));
    // Without a next midnight the range becomes empty (next equals start), so the check below
    // keeps it out of the record and the following call tries again. The caller still gets a
    // usable start and year.
    Today day{std::move(zone), *start, next.value_or(*start), now.components().year};
    std::lock_guard lock(*mutex);
    if (day.start <= now && now < day.next) {
        *kept = day;
    }
    return day;
}

} // namespace

bool NSDateExt::compareWithThisYear(base::Date date) {
    // The calendar's fields, without formatting two texts to compare.
    const base::Date::Components then = date.components();
    const auto now = today();
    // A year of 0 never counts as this year. When today's start is not to be had, the year is read
    // straight from the clock.
    return then.year != 0 && then.year == (now ? now->year : base::Date::now().components().year);
}

int NSDateExt::compareWithToday(base::Date date) {
    const auto now = today();
    if (!now) {
        // With no start of today to count from, each date passes for today.
        return 0;
    }
    const auto s = static_cast<int64_t>(std::trunc(date.timeIntervalSince(now->start)));
    // Integer division drops toward zero, hence the two branches: 1 to 86399 gives 0 and 86400
    // gives 1, while 0 down to -86399 gives -1 and -86400 gives -2.
    return static_cast<int>(s >= 1 ? s / kDay : s / kDay - 1);
}

bool NSDateExt::compareWithToday2(base::Date date) {
    return compareWithToday(date) == 0;
}

std::string NSDateExt::stringForDateline(base::Date date) {
    return date.format("yyyy-MM-dd");
}
std::string NSDateExt::stringForDatelineCN(base::Date date) {
    return date.format("yyyy年MM月dd日");
}
std::string NSDateExt::stringForTimelineCN(base::Date date) {
    return date.format("MM月dd日 HH:mm");
}
std::string NSDateExt::stringForTimeline(base::Date date) {
    return date.format("MM-dd HH:mm");
}
std::string NSDateExt::stringForTimeline2(base::Date date) {
    return date.format("HH:mm");
}
std::string NSDateExt::stringForTimelineWithFormat(base::Date date, std::string_view format) {
    return date.format(format);
}
std::string NSDateExt::stringForYyyymmddhhmmss(base::Date date) {
    return date.format("yyyyMMddHHmmss");
}

std::string NSDateExt::stringForIntervalSince1970(base::Date date) {
    char buffer[32];
    // Writes the shortest digits that read back as the same double. No terminator is written, so
    // the end pointer bounds the text.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, date.timeIntervalSince1970());
    return std::string(buffer, result.ptr);
}

std::string NSDateExt::stringForTimeRelative(base::Date date) {
    const int64_t t = secondsFromNow(date);
    if (t >= -59) {
        return "刚刚发送";
    }
    if (t >= -3599) {
        return minutesAgo(t);
    }
    if (t >= -86399) {
        return std::to_string(-t / 3600) + "小时前";
    }
    // Counts elapsed time, not calendar days: 86400 to 172799 seconds back is "1天前", up to 259199
    // "2天前".
    if (t >= -259199) {
        return std::to_string(-t / kDay) + "天前";
    }
    return stringForTimeline(date);
}

std::optional<std::string> NSDateExt::stringForTimeRelativeForFeed(base::Date date) {
    // The year is tested before the day, so on 1 January a row from the evening before shows its
    // full date, not "昨天".
    if (!compareWithThisYear(date)) {
        // The date line and the time in one format.
        return date.format("yyyy年MM月dd日 HH:mm");
    }
    const int day = compareWithToday(date);
    if (day == 0) {
        return todayAsUpdated(date, "今天 " + stringForTimeline2(date));
    }
    if (day == -1) {
        return "昨天 " + stringForTimeline2(date);
    }
    return stringForTimelineCN(date);
}

std::optional<std::string> NSDateExt::stringForVisitorTitle(base::Date date) {
    if (!compareWithThisYear(date)) {
        return stringForDatelineCN(date);
    }
    const int day = compareWithToday(date);
    if (day == 0) {
        return todayAsUpdated(date, stringForTimeline2(date));
    }
    if (day == -1) {
        return "昨天";
    }
    return date.format("MM月dd日");
}

std::string NSDateExt::stringForSectionTitle(base::Date date) {
    switch (compareWithToday(date)) {
    case 0:
        return "今天";
    case -1:
        return "昨天";
    case -2:
        return "前天";
    default:
        return date.format("yyyy-MM-dd");
    }
}

std::string NSDateExt::stringForSectionTitle2(base::Date date) {
    // The day words win over the year: on 1 January the day before is still "昨天", and the year
    // test shapes only the text for other days.
    return withDayWord(compareWithToday(date), date,
                       date.format(compareWithThisYear(date) ? "MM-dd HH:mm" : "yyyy-MM-dd HH:mm"));
}

std::string NSDateExt::stringForSectionTitle3(base::Date date) {
    return withDayWord(compareWithToday(date), date, date.format("MM-dd HH:mm"));
}

std::string NSDateExt::stringForSectionTitle4(base::Date date) {
    return withTimeForToday(date, "yyyy-MM-dd HH:mm");
}

std::optional<std::string> NSDateExt::stringForSectionTitle5(base::Date date) {
    if (!compareWithThisYear(date)) {
        return date.format("yyyy-MM");
    }
    const int day = compareWithToday(date);
    if (day == 0) {
        const int64_t t = secondsFromNow(date);
        if (t >= 1) {
            return date.format("MM-dd");
        }
        if (t >= -59) {
            // Less than a second back truncates to 0 and is shown as 1, so that no row reads
            // "0秒前".
            return std::to_string(t == 0 ? 1 : -t) + "秒前";
        }
        if (t >= -3599) {
            return minutesAgo(t);
        }
        // Covers one to four full hours; from five hours back the clock time is shown instead.
        if (t >= -17999) {
            return std::to_string(-t / 3600) + "小时前";
        }
        if (t >= -86399) {
            return stringForTimeline2(date);
        }
        return std::nullopt;
    }
    if (day < -3) {
        return date.format("MM月dd日");
    }
    if (day > 0) {
        return date.format("MM-dd");
    }
    // Only -1 to -3 are left here, giving "1天前" to "3天前".
    return std::to_string(-day) + "天前";
}

std::string NSDateExt::stringForSectionTitle6(base::Date date) {
    return withTimeForToday(date, "yyyy-MM-dd");
}
