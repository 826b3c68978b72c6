/*
 * Pins down how an instant, held as seconds since 1970, becomes text or calendar fields and how
 * text becomes an instant again. Zone and locale come either from the call or from device-wide
 * settings, which the fixture first sets to GMT and en_US_POSIX. Many expectations derive from
 * kInstant, shifted by whole hours or days or by the 3200 seconds since Shanghai's midnight. Zone,
 * locale and current clock are process-wide, so a case that changes them depends on TearDown to
 * undo it.
 */
#include "platform/base/Date.h"
#include "platform/base/NotificationCenter.h"

#include "platform/base/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using base::Date;

namespace {

// 2014-05-13 16:53:20 UTC, a Tuesday; already Wednesday 00:53:20 in Shanghai.
constexpr double kInstant = 1400000000.0;

// Fixes the device's zone and locale for each case and puts back what was there.
class DateTest : public testing::Test {
protected:
    void SetUp() override {
        // Read before anything changes: TearDown runs even if the assertion below fails, and it
        // puts these values back.
        savedZone_ = Date::deviceTimeZone();
        savedLocale_ = Date::deviceLocale();
        ASSERT_TRUE(Date::setDeviceTimeZone("GMT"));
        Date::setDeviceLocale("en_US_POSIX");
    }
    void TearDown() override {
        Date::setDeviceTimeZone(savedZone_);
        Date::setDeviceLocale(savedLocale_);
        // A case may have installed a manual clock; null brings the real one back.
        base::Clock::setCurrent(nullptr);
    }

private:
    std::string savedZone_, savedLocale_;
};

} // namespace

TEST_F(DateTest, ValueArithmeticAndOrder) {
    const Date a(kInstant);
    const Date b = a.addingTimeInterval(90.5);
    EXPECT_EQ(b.timeIntervalSince1970(), kInstant + 90.5);
    EXPECT_EQ(b.timeIntervalSince(a), 90.5);
    EXPECT_LT(a, b);
    EXPECT_EQ(a, Date(kInstant));
    EXPECT_EQ(Date().timeIntervalSince1970(), 0.0);
}

TEST_F(DateTest, NowComesFromTheClock) {
    auto clock = std::make_shared<base::ManualClock>(kInstant);
    base::Clock::setCurrent(clock);
    EXPECT_EQ(Date::now(), Date(kInstant));
    clock->advance(30);
    EXPECT_EQ(Date::now(), Date(kInstant + 30));
}

TEST_F(DateTest, FormatsInTheGivenZoneAndLocale) {
    const Date d(kInstant);
    const struct {
        const char *pattern, *zone, *locale, *expected;
    } cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "GMT", "en_US_POSIX", "2014-05-13 16:53:20"},
        {"yyyy-MM-dd HH:mm:ss", "Asia/Shanghai", "en_US_POSIX", "2014-05-14 00:53:20"},
        {"yyyy年MM月dd日 EEEE", "Asia/Shanghai", "zh_CN", "2014年05月14日 星期三"},
        {"MMM d EEE", "Asia/Shanghai", "zh_CN", "5月 14 周三"},
        {"EEE',' dd MMM yyyy HH':'mm':'ss z", "GMT", "en_US_POSIX", "Tue, 13 May 2014 16:53:20 GMT"},
        {"MM-dd HH:mm", "GMT+08:00", "zh_CN", "05-14 00:53"},
        {"yyyyMMdd", "Nowhere/Unknown", "en_US_POSIX", "20140513"}, // an unknown zone reads as GMT
    };
    // One instant yields every expected text. Shanghai is eight hours ahead, so 16:53:20 on the
    // 13th reads 00:53:20 on the 14th, and the weekday moves along with the date.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(d.format(c.pattern, c.zone, c.locale), c.expected);
    }
    // A quarter second is exact in binary, so the milliseconds are 250 without rounding.
    const double fraction = kInstant + 0.25;
    EXPECT_EQ(Date(fraction).format("ss.SSS", "GMT", "en_US_POSIX"), "20.250");
}

TEST_F(DateTest, ParsesTheWholeTextStrictly) {
    const struct {
        const char *text, *pattern, *zone, *locale;
        double expected;
    } cases[] = {
        {"2014-05-14 00:53:20", "yyyy-MM-dd HH:mm:ss", "Asia/Shanghai", "en_US_POSIX", kInstant},
        {"2014-05-14 00:53:20", "yyyy-MM-dd HH:mm:ss", "GMT", "en_US_POSIX", kInstant + 8 * 3600},
        {"20140514", "yyyyMMdd", "Asia/Shanghai", "en_US_POSIX", kInstant - 3200},
        {"Tue, 13 May 2014 16:53:20 GMT", "EEE',' dd MMM yyyy HH':'mm':'ss z", "GMT", "en_US", kInstant},
        {"2014年05月14日 星期三", "yyyy年MM月dd日 EEEE", "Asia/Shanghai", "zh_CN", kInstant - 3200},
    };
    // Time fields absent from the pattern count as zero: a bare Shanghai date means its midnight,
    // 53 minutes 20 seconds (3200 seconds) before kInstant. The same digits read as GMT lie 8 *
    // 3600 seconds later than when read as Shanghai time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = Date::parse(c.text, c.pattern, c.zone, c.locale);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->timeIntervalSince1970(), c.expected);
    }
}

TEST_F(DateTest, MalformedTextsParseToNothing) {
    const char* pattern = "yyyy-MM-dd HH:mm:ss";
    // Month 13, 30 February and hour 25 must not roll over into a valid date, and bytes that are
    // not UTF-8 are refused.
    for (const char* bad :
         {"", "abc", "2014-13-01 00:00:00", "2014-02-30 00:00:00", "2014-05-14 25:00:00", "2014-05-14 00:53:20 junk",
          "2014/05/14 00:53:20", "2014-05-14", "\xFF\xFE", "2014-05-14\xFF 00:53:20"}) {
        EXPECT_FALSE(Date::parse(bad, pattern, "Asia/Shanghai", "zh_CN")) << bad;
    }
}

TEST_F(DateTest, BrokenPatternsAndDatesGiveNothing) {
    EXPECT_EQ(Date(kInstant).format("yyyy jjj", "GMT"), ""); // no such field letter
    EXPECT_FALSE(Date::parse("2014 x", "yyyy jjj", "GMT"));
    EXPECT_EQ(Date(kInstant).format("\xFF", "GMT"), "");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Date(nan).format("yyyy", "GMT"), "");
    // Finite, but far beyond any calendar, so it is treated like NaN.
    EXPECT_EQ(Date(1e300).format("yyyy", "GMT"), "");
    EXPECT_EQ(Date(std::numeric_limits<double>::infinity()).components("GMT"), Date::Components{});
}

TEST_F(DateTest, ComponentsInAZone) {
    const Date d(kInstant);
    // The fourth field is the weekday, counted from Sunday as 1, so Tuesday is 3.
    EXPECT_EQ(d.components("GMT"), (Date::Components{2014, 5, 13, 3, 16, 53, 20}));
    EXPECT_EQ(d.components("Asia/Shanghai"), (Date::Components{2014, 5, 14, 4, 0, 53, 20}));
    // A negative instant rounds down into the previous day, not towards zero.
    EXPECT_EQ(Date(-1).components("GMT"), (Date::Components{1969, 12, 31, 4, 23, 59, 59}));
}

TEST_F(DateTest, DeviceZoneAndLocaleApplyWhenNoneIsGiven) {
    const Date d(kInstant);
    EXPECT_EQ(d.format("HH:mm"), "16:53");
    EXPECT_EQ(d.components().day, 13);
    int changes = 0;
    const auto observer = base::NotificationCenter::defaultCenter().addObserver(
        base::kSystemTimeZoneDidChangeNotification, [&](const base::Notification&) { ++changes; });
    // Observers are called before setDeviceTimeZone returns, so the count is read without running
    // a loop.
    ASSERT_TRUE(Date::setDeviceTimeZone("Asia/Shanghai"));
    ASSERT_TRUE(Date::setDeviceTimeZone("Asia/Shanghai"));
    EXPECT_EQ(changes, 1); // the same zone again is no change
    EXPECT_EQ(Date::deviceTimeZone(), "Asia/Shanghai");
    EXPECT_EQ(d.format("HH:mm"), "00:53"); // a formatter made for the old zone is not reused
    EXPECT_EQ(d.components().day, 14);
    EXPECT_EQ(Date::parse("2014-05-14", "yyyy-MM-dd")->timeIntervalSince1970(), kInstant - 3200);

    // Setting an unknown zone is refused and leaves the old one in force, whereas format() falls
    // back to GMT for one.
    EXPECT_FALSE(Date::setDeviceTimeZone("Mars/Olympus"));
    EXPECT_EQ(Date::deviceTimeZone(), "Asia/Shanghai");
    EXPECT_EQ(changes, 1);

    EXPECT_EQ(d.format("EEE"), "Wed");
    Date::setDeviceLocale("zh_CN");
    EXPECT_EQ(d.format("EEE"), "周三");
}

TEST_F(DateTest, ManyPatternsStayCorrectThroughTheFormatterCache) {
    const Date d(kInstant);
    for (int round = 0; round < 3; ++round) {
        // The quoted prefix makes twelve distinct patterns whose output shows which was used: 'p3'
        // HH gives "p3 16". The later rounds ask for each again, after the others have been
        // through the cache.
        for (int i = 0; i < 12; ++i) {
            const std::string pattern = "'p" + std::to_string(i) + "' HH";
            EXPECT_EQ(d.format(pattern, "GMT"), "p" + std::to_string(i) + " 16");
        }
    }
}

TEST_F(DateTest, FormatsFromManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (size_t t = 0; t < wrong.size(); ++t) {
        // Each thread writes only its own element of wrong, and the vector is read after the
        // joins, so no lock is needed. All threads use the same pattern, zone and days, so they
        // compete for the same formatter.
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 200; ++i) {
                const Date d(kInstant + i * 86400.0);
                const auto parsed = Date::parse(d.format("yyyy-MM-dd HH:mm:ss", "Asia/Shanghai"), "yyyy-MM-dd HH:mm:ss",
                                                "Asia/Shanghai");
                wrong[t] += !parsed || *parsed != d;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}
