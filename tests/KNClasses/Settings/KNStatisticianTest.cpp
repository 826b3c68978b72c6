// Usage records: the sampling gate, the extras, the timers and the buffer.

#include "KNClasses/Settings/KNStatistician.h"

#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/KLTelemetry.h"

#include "KNClasses/Shell/Screens/KNPageIdentity.h"

#include "platform/base/Clock.h"
#include "platform/base/FileLocations.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/ViewController.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Checks what the usage recorder lets into its buffer and in what form. A plain add builds a
// record and buffers it at once; a timed add opens a timer, and the matching end call decides
// whether a record is kept. The member's sample value gates both. Recorder, member and clock are
// shared by the process, so the fixture resets the recorder around each test and moves time by
// hand with a manual clock.
class KNStatisticianTest : public ::testing::Test {
protected:
    KNStatisticianTest() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
        // Opens the sampling gate for all tests; those that need it closed set 0 themselves.
        KCMainUser::getInstance()->setSample(1);
        base::Clock::setCurrent(clock);
        recorder->resetForTesting();
    }
    // The recorder outlives the fixture, so its records and timers are cleared before the manual
    // clock is taken away.
    ~KNStatisticianTest() override {
        recorder->resetForTesting();
        base::Clock::setCurrent(nullptr);
    }
    static base::Array texts(std::initializer_list<base::Value> values) { return base::Array(values); }

    testsupport::TempDir dir;
    std::shared_ptr<base::ManualClock> clock = std::make_shared<base::ManualClock>();
    std::shared_ptr<KNStatistician> recorder = KNStatistician::sharedStatistican();
};

TEST_F(KNStatisticianTest, NothingIsRecordedWhileSamplingIsOffOrWithoutIdentifier) {
    KCMainUser::getInstance()->setSample(0);
    recorder->addRecordWithIdentifier("page", {}, std::nullopt, false);
    recorder->addRecordWithIdentifier("loadImage", {}, std::nullopt, true);
    // With sampling off even the build step returns an empty record, so the gate does not sit in
    // the add call alone.
    EXPECT_TRUE(recorder->buildRecordDictWithIdentifier("page", 0, {}, std::nullopt).empty());
    KCMainUser::getInstance()->setSample(1);
    // Sampling is on again here, so it is the empty identifier that stops this record.
    recorder->addRecordWithIdentifier("", {}, std::nullopt, false);
    EXPECT_TRUE(recorder->bufferedRecords().empty());
    EXPECT_EQ(recorder->openTimerCount(), 0u);
}

TEST_F(KNStatisticianTest, ExtrasKeepTheirPositionsAndLoseTheirBars) {
    // Each extra keeps the number of its position: "a|b" becomes extra1 "a_b" and "x" stays
    // extra5, although the three between them are left out. Those are "0", an empty text and a
    // number that is not text. Nothing after the fifth is taken, so "y" makes no extra6.
    const base::Array extras = texts({base::Value("a|b"), base::Value("0"), base::Value(""), base::Value(7),
                                      base::Value("x"), base::Value("y"), base::Value("z")});
    const base::Dictionary record = recorder->buildRecordDictWithIdentifier("share", 0, extras, "m|n");
    EXPECT_EQ(record.find("identifier").asString(), "share");
    EXPECT_EQ(record.find("extra1").asString(), "a_b");
    EXPECT_EQ(record.find("extra5").asString(), "x");
    for (const char* absent : {"extra2", "extra3", "extra4", "extra6"})
        EXPECT_FALSE(record.contains(absent)) << absent;
    EXPECT_EQ(record.find("expand").asString(), "m_n");
    // The key is the identifier, the kept extras and the expand text run together, with their bars
    // still in place: "share" + "a|b" + "x" + "m|n".
    EXPECT_EQ(record.find("timedKey").asString(), "sharea|bxm|n");
    // The clock counts in seconds, the record in milliseconds.
    EXPECT_EQ(record.find("time").asDouble(), clock->now() * 1000);

    recorder->addRecordWithIdentifier("share", extras, "m|n", false);
    const base::Array buffered = recorder->bufferedRecords();
    ASSERT_EQ(buffered.size(), 1u);
    // The key is taken out before the record is buffered, and a record without a timer has the
    // value 0.
    EXPECT_FALSE(buffered[0].contains("timedKey"));
    EXPECT_EQ(buffered[0]["value"].asInt64(), 0);
}

TEST_F(KNStatisticianTest, TimersAreKeptWhenSlowOrFailed) {
    const base::Array url = texts({base::Value("http://img/a.jpg")});
    struct Case {
        double seconds;
        bool error;
        std::optional<int64_t> kept;
    };
    // Exactly 0.5 s without an error is dropped and 0.501 s is kept as 501 ms. A failure is kept
    // however short it was, with -1 in place of the time.
    for (const Case& c : {Case{0.5, false, std::nullopt}, Case{0.501, false, 501}, Case{0.1, true, -1}}) {
        SCOPED_TRACE(c.seconds);
        recorder->resetForTesting();
        recorder->addRecordWithIdentifier("loadImage", url, std::nullopt, true);
        clock->advance(c.seconds);
        // Identifier, extras and expand must be the same as at the start, because together they
        // form the timer's key.
        recorder->endAddRecordWithIdentifier("loadImage", url, std::nullopt, c.error);
        // The timer is gone even when its record was not worth keeping.
        EXPECT_EQ(recorder->openTimerCount(), 0u);
        const base::Array buffered = recorder->bufferedRecords();
        ASSERT_EQ(buffered.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(buffered[0]["value"].asInt64(), *c.kept);
            EXPECT_EQ(buffered[0]["extra1"].asString(), "http://img/a.jpg");
        }
    }
    // Closing without an open timer does nothing; opening twice keeps the second start.
    recorder->resetForTesting();
    recorder->endAddRecordWithIdentifier("loadImage", url, std::nullopt, true);
    recorder->addRecordWithIdentifier("loadImage", url, std::nullopt, true);
    clock->advance(10);
    recorder->addRecordWithIdentifier("loadImage", url, std::nullopt, true);
    clock->advance(0.6);
    recorder->endAddRecordWithIdentifier("loadImage", url, std::nullopt, false);
    ASSERT_EQ(recorder->bufferedRecords().size(), 1u);
    // Measured from the second start: 600 ms and not 10600.
    EXPECT_EQ(recorder->bufferedRecords()[0]["value"].asInt64(), 600);
}

TEST_F(KNStatisticianTest, TheEnginesPictureTimingsReachTheRecorder) {
    KNStatistician::installTimedRecordSink();
    KLTelemetry::beginTimedRecord("loadImage", {"http://img/b.jpg"});
    clock->advance(2);
    KLTelemetry::endTimedRecord("loadImage", {"http://img/b.jpg"}, false);
    ASSERT_EQ(recorder->bufferedRecords().size(), 1u);
    // 2 s is over the half-second limit, so the record is kept although nothing failed.
    EXPECT_EQ(recorder->bufferedRecords()[0]["value"].asInt64(), 2000);
}

TEST_F(KNStatisticianTest, TheBufferKeepsItsOldestThousandRecords) {
    // Record 1001, "r1000", is refused when the buffer is full; it does not push out "r0".
    for (int i = 0; i < 1001; ++i)
        recorder->addRecordWithIdentifier("r" + std::to_string(i), {}, std::nullopt, false);
    const base::Array buffered = recorder->bufferedRecords();
    ASSERT_EQ(buffered.size(), KNStatistician::kMaxBufferedRecords);
    EXPECT_EQ(buffered.front()["identifier"].asString(), "r999"); // newest first
    EXPECT_EQ(buffered.back()["identifier"].asString(), "r0");
}

class KNStatisticianAtTestScreen : public ui::ViewController {};

TEST_F(KNStatisticianTest, MentionsRecordThePageAndEveryMentionedKey) {
    const auto screen = std::make_shared<KNStatisticianAtTestScreen>();
    const base::Array friends{base::Value(base::Dictionary{{"101", "李娜"}}),
                              base::Value(base::Dictionary{{"102", "王芳"}, {"103", "张伟"}})};

    // An empty list makes no record even while sampling is on; the next call has friends but no
    // sampling. The one check below covers both.
    recorder->addAtRecordWithClass(*screen, base::Array{});
    KCMainUser::getInstance()->setSample(0);
    recorder->addAtRecordWithClass(*screen, friends);
    EXPECT_TRUE(recorder->bufferedRecords().empty());

    KCMainUser::getInstance()->setSample(1);
    recorder->addAtRecordWithClass(*screen, friends);
    const base::Array records = recorder->bufferedRecords();
    ASSERT_EQ(records.size(), 1u);
    const base::Dictionary& record = records[0].asDictionary();
    EXPECT_EQ(record.find("identifier").asString(), "at");
    EXPECT_EQ(record.find("extra1").asString(), KNPageIdentity::pageIDWithSource(*screen));
    // The line above compares the page ID with the same function that makes it, so this one makes
    // sure that it is not just "0".
    EXPECT_NE(record.find("extra1").asString(), "0");
    EXPECT_FALSE(record.contains("extra2"));
    // The keys of all the dictionaries are joined in order, including both keys of the second one.
    EXPECT_EQ(record.find("expand").asString(), "101,102,103");
}

} // namespace
