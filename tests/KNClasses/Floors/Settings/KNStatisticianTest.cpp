// Usage records: the sampling gate, the extras, the timers, the buffer, its file and its uploads.

#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Settings/KNTelemetryShell.h"

#include "tests/KCCommon/ApiFixture.h"

#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLTelemetry.h"

#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Json.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/ValueCodec.h"
#include "platform/net/Reachability.h"
#include "platform/ui/ViewController.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

class KNStatisticianTest : public ::testing::Test {
protected:
    // The members are initialised before this body runs, so the recorder already exists here. It
    // is cleared last, once the folder, the sampling value and the clock it works with are in
    // place.
    KNStatisticianTest() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
        KCMainUser::sharedInstance()->setSample(1);
        base::Clock::setCurrent(clock);
        recorder->clearForTesting();
    }
    // The current clock is global and outlives the fixture, so the manual one is taken off again;
    // otherwise later tests would run on a clock that nobody advances.
    ~KNStatisticianTest() override { base::Clock::setCurrent(nullptr); }
    static base::Array texts(std::initializer_list<base::Value> values) { return base::Array(values); }

    testsupport::TempDir dir;
    std::shared_ptr<base::ManualClock> clock = std::make_shared<base::ManualClock>();
    std::shared_ptr<KNStatistician> recorder = KNStatistician::sharedStatistican();
};

// With sampling at 0 a plain record, a timed one and a directly built one all come to nothing. The
// timer count at the end covers the timed call, which would leave an open timer rather than a
// buffered record.
TEST_F(KNStatisticianTest, NothingIsRecordedWhileSamplingIsOffOrWithoutIdentifier) {
    KCMainUser::sharedInstance()->setSample(0);
    recorder->addRecordWithIdentifier("page", {}, std::nullopt, false);
    recorder->addRecordWithIdentifier("loadImage", {}, std::nullopt, true);
    EXPECT_TRUE(recorder->buildRecordDictWithIdentifier("page", 0, {}, std::nullopt).empty());
    KCMainUser::sharedInstance()->setSample(1);
    // Sampling is on again here, so the empty identifier is the only reason left for refusing the
    // record.
    recorder->addRecordWithIdentifier("", {}, std::nullopt, false);
    EXPECT_TRUE(recorder->bufferedRecords().empty());
    EXPECT_EQ(recorder->openTimerCount(), 0u);
}

// Seven extras go in and at most the first five count. "0", the empty text and the number 7 are
// left out without moving the others up, so "x" stays extra5; "y" and "z" come too late to be
// stored.
TEST_F(KNStatisticianTest, ExtrasKeepTheirPositionsAndLoseTheirBars) {
    const base::Array extras = texts({base::Value("a|b"), base::Value("0"), base::Value(""), base::Value(7),
                                      base::Value("x"), base::Value("y"), base::Value("z")});
    const base::Dictionary record = recorder->buildRecordDictWithIdentifier("share", 0, extras, "m|n");
    EXPECT_EQ(record.find("identifier").asString(), "share");
    EXPECT_EQ(record.find("extra1").asString(), "a_b");
    EXPECT_EQ(record.find("extra5").asString(), "x");
    for (const char* absent : {"extra2", "extra3", "extra4", "extra6"})
        EXPECT_FALSE(record.contains(absent)) << absent;
    EXPECT_EQ(record.find("expand").asString(), "m_n");
    // The key joins the identifier, the kept extras and the expand text with their bars untouched:
    // "share" + "a|b" + "x" + "m|n". Dropped extras add nothing to it.
    EXPECT_EQ(record.find("timedKey").asString(), "sharea|bxm|n");
    // The clock counts in seconds, the record in milliseconds.
    EXPECT_EQ(record.find("time").asDouble(), clock->now() * 1000);

    recorder->addRecordWithIdentifier("share", extras, "m|n", false);
    const base::Array buffered = recorder->bufferedRecords();
    ASSERT_EQ(buffered.size(), 1u);
    // The key belongs to the built dictionary only and must not reach the buffer. An untimed
    // record carries the value 0.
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
    // The limit is half a second and is exclusive: 0.5 s leaves no record, 0.501 s leaves one with
    // the value 501. An error is kept however short it was, with -1 in place of its 100 ms.
    for (const Case& c : {Case{0.5, false, std::nullopt}, Case{0.501, false, 501}, Case{0.1, true, -1}}) {
        SCOPED_TRACE(c.seconds);
        recorder->clearForTesting();
        recorder->addRecordWithIdentifier("loadImage", url, std::nullopt, true);
        clock->advance(c.seconds);
        recorder->endAddRecordWithIdentifier("loadImage", url, std::nullopt, c.error);
        // The timer is closed even when its record is too quick to be kept.
        EXPECT_EQ(recorder->openTimerCount(), 0u);
        const base::Array buffered = recorder->bufferedRecords();
        ASSERT_EQ(buffered.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(buffered[0]["value"].asInt64(), *c.kept);
            EXPECT_EQ(buffered[0]["extra1"].asString(), "http://img/a.jpg");
        }
    }
    // Closing without an open timer does nothing; opening twice keeps the second start.
    recorder->clearForTesting();
    // This close reports an error, which would be kept if a timer were open, so the single record
    // expected below also proves that it was ignored. The value of 600 comes from the second
    // start; measured from the first it would be 10600.
    recorder->endAddRecordWithIdentifier("loadImage", url, std::nullopt, true);
    recorder->addRecordWithIdentifier("loadImage", url, std::nullopt, true);
    clock->advance(10);
    recorder->addRecordWithIdentifier("loadImage", url, std::nullopt, true);
    clock->advance(0.6);
    recorder->endAddRecordWithIdentifier("loadImage", url, std::nullopt, false);
    ASSERT_EQ(recorder->bufferedRecords().size(), 1u);
    EXPECT_EQ(recorder->bufferedRecords()[0]["value"].asInt64(), 600);
}

// Once the sink is installed, the library's begin and end calls reach the recorder under the same
// rules as direct ones. The two seconds matter, since a load of half a second or less would leave
// no record.
TEST_F(KNStatisticianTest, TheEnginesPictureTimingsReachTheRecorder) {
    KNStatistician::installTimedRecordSink();
    KLTelemetry::beginTimedRecord("loadImage", {"http://img/b.jpg"});
    clock->advance(2);
    KLTelemetry::endTimedRecord("loadImage", {"http://img/b.jpg"}, false);
    ASSERT_EQ(recorder->bufferedRecords().size(), 1u);
    EXPECT_EQ(recorder->bufferedRecords()[0]["value"].asInt64(), 2000);
}

// The records r0 to r1000 are offered one after the other. The buffer is full after r999, so r1000
// is turned away and nothing older makes room for it.
TEST_F(KNStatisticianTest, TheBufferKeepsItsOldestThousandRecords) {
    for (int i = 0; i < 1001; ++i)
        recorder->addRecordWithIdentifier("r" + std::to_string(i), {}, std::nullopt, false);
    const base::Array buffered = recorder->bufferedRecords();
    ASSERT_EQ(buffered.size(), KNStatistician::kMaxBufferedRecords);
    EXPECT_EQ(buffered.front()["identifier"].asString(), "r999"); // newest first
    EXPECT_EQ(buffered.back()["identifier"].asString(), "r0");
}

// A screen without behaviour, needed only so that a page identity can be looked up from it.
class KNStatisticianAtTestScreen : public ui::ViewController {};

TEST_F(KNStatisticianTest, MentionsRecordThePageAndEveryMentionedKey) {
    const auto screen = std::make_shared<KNStatisticianAtTestScreen>();
    const base::Array friends{base::Value(base::Dictionary{{"101", "李娜"}}),
                              base::Value(base::Dictionary{{"102", "王芳"}, {"103", "张伟"}})};

    // An empty list of friends records nothing even while sampling is on; the full list that
    // follows records nothing because sampling is off.
    recorder->addAtRecordWithClass(*screen, base::Array{});
    KCMainUser::sharedInstance()->setSample(0);
    recorder->addAtRecordWithClass(*screen, friends);
    EXPECT_TRUE(recorder->bufferedRecords().empty());

    KCMainUser::sharedInstance()->setSample(1);
    recorder->addAtRecordWithClass(*screen, friends);
    const base::Array records = recorder->bufferedRecords();
    ASSERT_EQ(records.size(), 1u);
    const base::Dictionary& record = records[0].asDictionary();
    EXPECT_EQ(record.find("identifier").asString(), "at");
    EXPECT_EQ(record.find("extra1").asString(), KNPageIdentity::pageIDWithSource(*screen));
    // An extra of "0" is dropped when a record is built, so a page that mapped to "0" would lose
    // its place in the record.
    EXPECT_NE(record.find("extra1").asString(), "0");
    EXPECT_FALSE(record.contains("extra2"));
    // The keys of all the dictionaries are joined in list order, 101 from the first and 102 and
    // 103 from the second. The names stay out of it.
    EXPECT_EQ(record.find("expand").asString(), "101,102,103");
}

} // namespace

namespace {

// Uploads against the stand-in: batches of 50 on Wi-Fi, the 900 s interval, failed batches, the file and the
// sampling value the start-up chain fetches.
class StatisticsUploadTest : public apitest::ApiFixture {
protected:
    // The folder has to exist because some tests write the log file themselves. Uploads are turned
    // on after the clear, the order the failed-batch test repeats for each of its cases.
    StatisticsUploadTest() {
        std::filesystem::create_directories(KNStatistician::logFilePath().parent_path());
        recorder->clearForTesting();
        recorder->setUploadsEnabled(true);
    }
    void SetUp() override {
        ApiFixture::SetUp();
        // Set after the base set-up so that this is the value each test begins with; at 0 nothing
        // would be recorded or sent.
        KCMainUser::sharedInstance()->setSample(1);
    }

    // Adds prefix0, prefix1 and so on, and settles the network only once, after the last one. An
    // upload that one of these additions starts has therefore finished by the time the caller
    // looks.
    void add(int count, const std::string& prefix = "r") {
        for (int i = 0; i < count; ++i)
            recorder->addRecordWithIdentifier(prefix + std::to_string(i), {}, std::nullopt, false);
        settle();
    }
    // The identifiers of every record the server took, batch by batch.
    std::vector<std::vector<std::string>> uploaded() const {
        std::vector<std::vector<std::string>> batches;
        // The list holds every kind of request, so other calls are skipped.
        for (const auto& request : server.requests()) {
            if (request.method != "phoneclient/statisticLog")
                continue;
            std::vector<std::string> batch;
            // The records travel as JSON text in one parameter. Text that can't be read becomes an
            // empty value here.
            const base::Value data = base::Json::read(request.params.value("data")).value_or(base::Value());
            for (const auto& record : data.asArray())
                batch.emplace_back(record["identifier"].asString().value_or(""));
            batches.push_back(std::move(batch));
        }
        return batches;
    }
    // Ignores order but still counts repeats, so a record that came back twice or got lost shows
    // up as a difference.
    static std::multiset<std::string> identifiers(const base::Array& records) {
        std::multiset<std::string> names;
        for (const auto& record : records)
            names.emplace(record["identifier"].asString().value_or(""));
        return names;
    }
    static std::string recordsKey() {
        return "records_" + KLBundle::objectForInfoDictionaryKey("CFBundleShortVersionString").value_or("");
    }

    std::shared_ptr<KNStatistician> recorder = KNStatistician::sharedStatistican();
};

// Forty-nine records wait; the fiftieth sends them all at once, without the interval having to
// pass.
TEST_F(StatisticsUploadTest, FiftyWaitingRecordsGoAsOneBatchOnWifiOnly) {
    add(49);
    EXPECT_TRUE(uploaded().empty());
    add(1, "last");
    ASSERT_EQ(uploaded().size(), 1u);
    EXPECT_EQ(uploaded()[0].size(), 50u);
    EXPECT_EQ(uploaded()[0].front(), "last0"); // newest first
    EXPECT_TRUE(recorder->bufferedRecords().empty());

    // Off Wi-Fi the buffer only grows; the first addition back on Wi-Fi sends it in batches of 50.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWWAN);
    add(70);
    EXPECT_EQ(uploaded().size(), 1u);
    EXPECT_EQ(recorder->bufferedRecords().size(), 70u);
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    add(1, "wifi");
    // The order in which the two batches arrive is not fixed, so only their sizes are compared. 70
    // waiting records and the new one make 71, sent as 50 and 21: the short remainder goes along
    // and is not held back for a full batch.
    std::multiset<size_t> sizes;
    for (size_t i = 1; i < uploaded().size(); ++i)
        sizes.insert(uploaded()[i].size());
    EXPECT_EQ(sizes, (std::multiset<size_t>{21, 50}));
    EXPECT_TRUE(recorder->bufferedRecords().empty());
}

// The passing of time sends nothing by itself. The next addition finds the interval over and takes
// the three waiting records with it, hence one batch of four.
TEST_F(StatisticsUploadTest, AFewRecordsGoOnceTheIntervalHasPassed) {
    add(3);
    EXPECT_TRUE(uploaded().empty());
    advanceBy(KNStatistician::kFlushInterval + 1);
    add(1, "late");
    ASSERT_EQ(uploaded().size(), 1u);
    EXPECT_EQ(uploaded()[0].size(), 4u);
}

TEST_F(StatisticsUploadTest, FailedBatchesComeBackHoweverManyFailed) {
    // The server does answer, but a result of 0 counts as a failed upload.
    server.failAlways("phoneclient/statisticLog", server::Fault::body(R"({"result":0})"));
    struct Case {
        int waiting;
        size_t kept;
    };
    // 121 records in three batches, 250 in five: all fail and all come back.
    for (const Case c : {Case{120, 121}, Case{249, 250}}) {
        SCOPED_TRACE(c.waiting);
        recorder->clearForTesting();
        recorder->setUploadsEnabled(true);
        // Off Wi-Fi the records can pile up past fifty without a batch leaving early, so the whole
        // amount is sent by the one trigger below.
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWWAN);
        add(c.waiting);
        const auto before = identifiers(recorder->bufferedRecords());
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        // Added directly because add() would append a number to the name.
        recorder->addRecordWithIdentifier("trigger", {}, std::nullopt, false);
        settle();
        const base::Array kept = recorder->bufferedRecords();
        ASSERT_EQ(kept.size(), c.kept);
        auto expected = before;
        expected.insert("trigger");
        EXPECT_EQ(identifiers(kept), expected);
    }
    // After a failure only the interval sends again, not each new record.
    server.clearFaults();
    const size_t calls = uploaded().size();
    add(1, "next");
    EXPECT_EQ(uploaded().size(), calls);
    advanceBy(KNStatistician::kFlushInterval + 1);
    add(1, "late");
    // The 250 records that came back, "next" and "late" make 252, which is five batches of 50 and
    // one of 2.
    EXPECT_EQ(uploaded().size(), calls + 6); // 252 records
    EXPECT_TRUE(recorder->bufferedRecords().empty());
}

TEST_F(StatisticsUploadTest, TheBufferSurvivesARestartAndOlderVersionsAreDroppedUnsent) {
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWWAN);
    add(30);
    // An older client left its own records in the file.
    base::Dictionary file = recorder->bufferDict();
    // Records are filed under a key that carries the client's version, so these sit beside the 30
    // current ones without mixing with them.
    file.set("records_0.0.1", base::Value(base::Array{base::Value(base::Dictionary{{"identifier", "old"}})}));
    const auto bytes = base::ValueCodec::encode(base::Value(file));
    ASSERT_TRUE(base::AtomicFile::write(KNStatistician::logFilePath(), std::span<const uint8_t>(bytes)));

    // Replaces what is in memory with the file just written, as a new launch would.
    recorder->reloadFromFileForTesting();
    EXPECT_EQ(recorder->bufferedRecords().size(), 30u);
    // Loading alone leaves the older version's entry in place; it is gone only after the upload
    // below.
    EXPECT_TRUE(recorder->bufferDict().contains("records_0.0.1"));

    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    // 30 restored and 20 new records reach fifty, so exactly one batch goes out, and it must hold
    // none of the old ones.
    add(20, "new");
    const auto batches = uploaded();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(std::count(batches[0].begin(), batches[0].end(), "old"), 0);
    // Reading the file again shows that both the removal and the emptied buffer were written to
    // it, not just changed in memory.
    recorder->reloadFromFileForTesting();
    EXPECT_FALSE(recorder->bufferDict().contains("records_0.0.1"));
    EXPECT_TRUE(recorder->bufferedRecords().empty());
}

// Covers bytes that don't decode as well as a file of no length.
TEST_F(StatisticsUploadTest, AnUnreadableFileStartsAnEmptyBuffer) {
    for (const std::string text : {std::string("not a buffer"), std::string()}) {
        ASSERT_TRUE(base::AtomicFile::write(KNStatistician::logFilePath(), text));
        recorder->reloadFromFileForTesting();
        EXPECT_TRUE(recorder->bufferedRecords().empty());
        // The fresh buffer must already hold a last flush time as a number.
        EXPECT_TRUE(recorder->bufferDict().find(KNStatistician::kLastFlushKey).asDouble());
    }
}

// One record is enough for an upload here, with neither fifty waiting nor the interval over. When
// that upload fails the record must not be lost, and its extra "2" shows that it is the second one
// that came back.
TEST_F(StatisticsUploadTest, ARecordSentAtOnceReturnsToTheBufferWhenTheUploadFails) {
    recorder->addRecordFlushingImmediately("register", base::Array{base::Value("1")}, std::nullopt);
    settle();
    ASSERT_EQ(uploaded().size(), 1u);
    EXPECT_TRUE(recorder->bufferedRecords().empty());

    server.failNext("phoneclient/statisticLog", server::Fault::body(R"({"result":0})"));
    recorder->addRecordFlushingImmediately("register", base::Array{base::Value("2")}, std::nullopt);
    settle();
    ASSERT_EQ(recorder->bufferedRecords().size(), 1u);
    EXPECT_EQ(recorder->bufferedRecords()[0]["extra1"].asString(), "2");
}

TEST_F(StatisticsUploadTest, TheStartUpStepFetchesTheSamplingValue) {
    struct Case {
        std::optional<server::Fault> fault;
        int32_t expected;
    };
    // 王小明 is sampled; an error or a reply without the value keeps what was stored.
    for (const Case& c : {Case{std::nullopt, 1}, Case{server::Fault::UnparsableBody, 7},
                          Case{server::Fault::body(R"({"other":3})"), 7}}) {
        // 7 differs from the 1 the server gives, so a value that was kept can be told from one
        // that was fetched.
        KCMainUser::sharedInstance()->setSample(7);
        if (c.fault)
            server.failAlways("phoneclient/getstatisticPara", *c.fault);
        int done = 0;
        // The shell is a temporary and is gone after this statement, so the request has to finish
        // without it. The completion must run after a failure too, or the start-up chain would
        // stop here.
        KNTelemetryShell().sendStatisticParaRequest([&done] { ++done; });
        EXPECT_TRUE(runUntil([&] { return done > 0; }));
        // Gives a second call of the completion time to show up before the count is checked.
        settle();
        EXPECT_EQ(done, 1);
        EXPECT_EQ(KCMainUser::sharedInstance()->sample(), c.expected);
        // The fault stays in force until it is cleared and would otherwise reach the next case.
        server.clearFaults();
    }
}

} // namespace
