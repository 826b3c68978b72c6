/*
 * Checks how dates are put into words relative to now, how days are counted from today, and the
 * fixed date formats. The results depend on three settings shared by the whole process: the
 * current clock, the device zone and the locale. The fixture pins the zone and locale and restores
 * all three afterwards. Each test that needs a "now" sets it first, and date texts are read in
 * whatever zone is set at that moment, so the order of zone changes and parsing matters.
 */
#include "KLBaseLibs/Categories/NSDateExt.h"

#include "platform/base/Clock.h"
#include "platform/base/Date.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using DateOp = std::function<std::optional<std::string>(base::Date)>;

// A fixed zone and locale and a manual clock at the case's "now"; what was there before comes back.
class NSDateExtTest : public testing::Test {
protected:
    // The old zone and locale are saved before they are replaced, so that TearDown can put them
    // back for later tests in the same process.
    void SetUp() override {
        savedZone_ = base::Date::deviceTimeZone();
        savedLocale_ = base::Date::deviceLocale();
        ASSERT_TRUE(base::Date::setDeviceTimeZone("Asia/Shanghai"));
        base::Date::setDeviceLocale("zh_CN");
        previous_ = base::Clock::current();
    }
    void TearDown() override {
        base::Clock::setCurrent(previous_);
        base::Date::setDeviceTimeZone(savedZone_);
        base::Date::setDeviceLocale(savedLocale_);
    }
    // Parses in the current device zone, so the same text means a different instant after the zone
    // changes. The fallback date merely lets the helper return after a reported failure.
    static base::Date at(const char* text) {
        auto date = base::Date::parse(text, "yyyy-MM-dd HH:mm:ss");
        EXPECT_TRUE(date) << text;
        return date.value_or(base::Date());
    }
    // Installs a fresh manual clock at this local time. It goes through at(), so the zone has to
    // be set beforehand.
    void setNow(const char* text) {
        base::Clock::setCurrent(std::make_shared<base::ManualClock>(at(text).timeIntervalSince1970()));
    }

private:
    std::string savedZone_, savedLocale_;
    std::shared_ptr<base::Clock> previous_;
};

constexpr const char* kDateNow = "2014-05-13 15:00:00";

// Gives the formatting functions one common signature with an optional result, so a single table
// can hold them.
template <class F> DateOp dateOp(F f) {
    return [f](base::Date d) -> std::optional<std::string> { return f(d); };
}

// The form is a label for the failure message; the function that is run is text.
struct DateCase {
    const char* now;
    const char* date;
    const char* form;
    DateOp text;
    std::optional<std::string> expected;
};

TEST_F(NSDateExtTest, RelativeTextsFollowTheBoundariesOfEachListForm) {
    const DateOp relative = dateOp(&NSDateExt::stringForTimeRelative);
    const DateOp feed = dateOp(&NSDateExt::stringForTimeRelativeForFeed);
    const DateOp visitor = dateOp(&NSDateExt::stringForVisitorTitle);
    const DateOp title = dateOp(&NSDateExt::stringForSectionTitle);
    const DateOp title2 = dateOp(&NSDateExt::stringForSectionTitle2);
    const DateOp title3 = dateOp(&NSDateExt::stringForSectionTitle3);
    const DateOp title4 = dateOp(&NSDateExt::stringForSectionTitle4);
    const DateOp title5 = dateOp(&NSDateExt::stringForSectionTitle5);
    const DateOp title6 = dateOp(&NSDateExt::stringForSectionTitle6);
    // The pairs of rows one second apart mark the limits. In the feed, 59 seconds is still "just
    // now" and 60 is one minute; 59 minutes 59 seconds is 59 minutes, and a full hour switches to
    // the time of day. The relative form counts 71:59:59 as two days and gives the date from 72
    // hours on. The fifth title form leaves hours for the time of day at exactly five.
    const DateCase cases[] = {
        // 30 s in the future
        {kDateNow, "2014-05-13 15:00:30", "relative", relative, "刚刚发送"},
        {kDateNow, "2014-05-13 15:00:30", "feed", feed, "刚刚更新"},
        {kDateNow, "2014-05-13 15:00:30", "title5", title5, "05-13"},
        // the minute and hour edges of the feed
        {kDateNow, "2014-05-13 14:59:01", "feed", feed, "刚刚更新"},
        {kDateNow, "2014-05-13 14:59:00", "feed", feed, "1分钟前"},
        {kDateNow, "2014-05-13 14:00:01", "feed", feed, "59分钟前"},
        {kDateNow, "2014-05-13 14:00:00", "feed", feed, "今天 14:00"},
        {kDateNow, "2014-05-13 14:00:00", "visitor", visitor, "14:00"},
        {kDateNow, "2014-05-13 14:59:00", "visitor", visitor, "1分钟前"},
        // by seconds alone, no calendar
        {kDateNow, "2014-05-12 14:00:00", "relative", relative, "1天前"},
        {kDateNow, "2014-05-10 15:00:01", "relative", relative, "2天前"},
        {kDateNow, "2014-05-10 15:00:00", "relative", relative, "05-10 15:00"},
        {kDateNow, "2014-05-13 12:30:00", "relative", relative, "2小时前"},
        // seconds and hours of the fifth section form
        {kDateNow, kDateNow, "title5", title5, "1秒前"},
        {kDateNow, "2014-05-13 14:59:55", "title5", title5, "5秒前"},
        {kDateNow, "2014-05-13 10:00:01", "title5", title5, "4小时前"},
        {kDateNow, "2014-05-13 10:00:00", "title5", title5, "10:00"},
        {kDateNow, "2014-05-11 09:00:00", "title5", title5, "2天前"},
        {kDateNow, "2014-05-08 09:00:00", "title5", title5, "05月08日"},
        {kDateNow, "2014-05-15 09:00:00", "title5", title5, "05-15"},
        {kDateNow, "2013-05-15 09:00:00", "title5", title5, "2013-05"},
        // the first second of today counts as yesterday, the second one as today
        {kDateNow, "2014-05-13 00:00:00", "feed", feed, "昨天 00:00"},
        {kDateNow, "2014-05-13 00:00:00", "title", title, "昨天"},
        {kDateNow, "2014-05-13 00:00:01", "title", title, "今天"},
        {kDateNow, "2014-05-12 08:15:00", "visitor", visitor, "昨天"},
        {kDateNow, "2014-05-10 08:15:00", "feed", feed, "05月10日 08:15"},
        {kDateNow, "2014-05-10 08:15:00", "visitor", visitor, "05月10日"},
        // 31 December seen on 1 January is last year, not yesterday
        {"2015-01-01 00:30:00", "2014-12-31 23:00:00", "feed", feed, "2014年12月31日 23:00"},
        {"2015-01-01 00:30:00", "2014-12-31 23:00:00", "visitor", visitor, "2014年12月31日"},
        {"2015-01-01 00:30:00", "2014-12-31 23:00:00", "title2", title2, "昨天 23:00"},
        // section titles by day index
        {kDateNow, "2014-05-13 09:05:00", "title2", title2, "今天 09:05"},
        {kDateNow, "2014-05-11 09:05:00", "title2", title2, "前天 09:05"},
        {kDateNow, "2014-05-01 09:05:00", "title2", title2, "05-01 09:05"},
        {kDateNow, "2013-05-01 09:05:00", "title2", title2, "2013-05-01 09:05"},
        {kDateNow, "2013-05-01 09:05:00", "title3", title3, "05-01 09:05"},
        {kDateNow, "2014-05-13 09:05:00", "title4", title4, "09:05"},
        {kDateNow, "2014-05-12 09:05:00", "title4", title4, "昨天 09:05"},
        {kDateNow, "2014-05-01 09:05:00", "title4", title4, "2014-05-01 09:05"},
        {kDateNow, "2014-05-01 09:05:00", "title6", title6, "2014-05-01"},
        {kDateNow, "2014-05-11 09:05:00", "title", title, "前天"},
        {kDateNow, "2014-05-01 09:05:00", "title", title, "2014-05-01"},
    };
    for (const DateCase& c : cases) {
        // Rows may have different values of now, so the clock is set anew for each one.
        setNow(c.now);
        EXPECT_EQ(c.text(at(c.date)), c.expected) << c.form << " of " << c.date << " at " << c.now;
    }
}

// The index is the whole number of days from the start of today, and midnight itself still belongs
// to the day before: 00:00:00 gives -1 and 00:00:01 gives 0.
TEST_F(NSDateExtTest, DayIndexCountsFixedDaysFromTheStartOfToday) {
    setNow(kDateNow);
    EXPECT_EQ(NSDateExt::compareWithToday(at("2014-05-13 23:59:59")), 0);
    EXPECT_EQ(NSDateExt::compareWithToday(at("2014-05-13 00:00:01")), 0);
    EXPECT_EQ(NSDateExt::compareWithToday(at("2014-05-13 00:00:00")), -1);
    EXPECT_EQ(NSDateExt::compareWithToday(at("2014-05-12 00:00:01")), -1);
    EXPECT_EQ(NSDateExt::compareWithToday(at("2014-05-14 00:00:01")), 1);
    EXPECT_TRUE(NSDateExt::compareWithToday2(at("2014-05-13 08:00:00")));
    EXPECT_FALSE(NSDateExt::compareWithToday2(at("2014-05-12 08:00:00")));
    // The year's lower bound is inclusive, unlike that of the day: the first second of 1 January
    // already counts as this year.
    EXPECT_TRUE(NSDateExt::compareWithThisYear(at("2014-01-01 00:00:00")));
    EXPECT_FALSE(NSDateExt::compareWithThisYear(at("2013-12-31 23:59:59")));
}

TEST_F(NSDateExtTest, TheStartOfTodayIsLocalMidnightOnDaysTheClockMoved) {
    // New York moved its clocks from 2:00 to 3:00 on 9 March 2014 and back from 2:00 to 1:00 on 2 November.
    ASSERT_TRUE(base::Date::setDeviceTimeZone("America/New_York"));
    // Noon on 9 March is 11 hours after midnight and on 2 November 13. Going back 12 hours from
    // noon would start the March day at 23:00 the evening before and take 23:30 for today; in
    // November it would start at 1:00 and take 00:30 for yesterday.
    const struct {
        const char* now;
        const char* date;
        int day;
    } cases[] = {
        {"2014-03-09 12:00:00", "2014-03-09 00:00:01", 0},  {"2014-03-09 12:00:00", "2014-03-08 23:30:00", -1},
        {"2014-11-02 12:00:00", "2014-11-02 00:30:00", 0},  {"2014-11-02 12:00:00", "2014-11-01 23:30:00", -1},
        {"2014-05-13 00:00:00", "2014-05-13 00:00:00", -1}, {"2014-05-13 23:59:59", "2014-05-14 00:00:01", 1},
    };
    for (const auto& c : cases) {
        setNow(c.now);
        EXPECT_EQ(NSDateExt::compareWithToday(at(c.date)), c.day) << c.date << " at " << c.now;
    }
}

TEST_F(NSDateExtTest, TodayFollowsTheClockPastMidnightAndAChangeOfZone) {
    // Read while the zone is Shanghai, so this instant is 12:00 in UTC. It stays fixed while the
    // clock and the zone change around it.
    const base::Date evening = at("2014-05-13 20:00:00");
    setNow("2014-05-13 23:59:59");
    EXPECT_EQ(NSDateExt::compareWithToday(evening), 0);
    // Two seconds later on the clock the same evening is yesterday, so the start of today cannot
    // be kept from an earlier call.
    setNow("2014-05-14 00:00:01");
    EXPECT_EQ(NSDateExt::compareWithToday(evening), -1);
    setNow("2014-12-31 23:00:00");
    EXPECT_TRUE(NSDateExt::compareWithThisYear(at("2014-01-01 08:00:00")));
    setNow("2015-01-01 01:00:00");
    EXPECT_FALSE(NSDateExt::compareWithThisYear(at("2014-01-01 08:00:00")));
    // The same instants read in UTC, eight hours behind: the evening falls on the day of "now".
    ASSERT_TRUE(base::Date::setDeviceTimeZone("UTC"));
    setNow("2014-05-13 17:00:00");
    EXPECT_EQ(NSDateExt::compareWithToday(evening), 0);
    // The year's bounds follow the zone too: in Shanghai's this instant is already in 2014.
    EXPECT_FALSE(NSDateExt::compareWithThisYear(at("2013-12-31 23:59:59")));
    EXPECT_TRUE(NSDateExt::compareWithThisYear(at("2014-01-01 00:00:00")));
    ASSERT_TRUE(base::Date::setDeviceTimeZone("Asia/Shanghai"));
    // The clock has not moved since 17:00 UTC, but in Shanghai that is 01:00 on 14 May, so the
    // evening of the 13th is yesterday again.
    EXPECT_EQ(NSDateExt::compareWithToday(evening), -1);
}

TEST_F(NSDateExtTest, FixedFormatsUseTheDeviceZone) {
    // Day, month and time all have single digits, so a format that failed to pad with zeros would
    // show.
    const base::Date date = at("2014-05-03 07:08:09");
    EXPECT_EQ(NSDateExt::stringForDateline(date), "2014-05-03");
    EXPECT_EQ(NSDateExt::stringForDatelineCN(date), "2014年05月03日");
    EXPECT_EQ(NSDateExt::stringForTimelineCN(date), "05月03日 07:08");
    EXPECT_EQ(NSDateExt::stringForTimeline(date), "05-03 07:08");
    EXPECT_EQ(NSDateExt::stringForYyyymmddhhmmss(date), "20140503070809");
    // Text that is no pattern letter, such as the Chinese character here, passes through
    // unchanged.
    EXPECT_EQ(NSDateExt::stringForTimelineWithFormat(date, "HH时"), "07时");
    // The interval is counted from 1970 and does not depend on the zone. A quarter is exact in
    // binary, so no rounding blurs the expected text.
    EXPECT_EQ(NSDateExt::stringForIntervalSince1970(base::Date(1400000000.25)), "1400000000.25");
}

} // namespace
