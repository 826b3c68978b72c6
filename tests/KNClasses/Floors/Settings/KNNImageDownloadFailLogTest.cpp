// The log of failed picture downloads: which failures count, the fifth one's probe and upload, the day between
// uploads, the cap of six waiting records, and the file that keeps them per member.

#include "KNClasses/Floors/Settings/KNNImageDownloadFailLog.h"

#include "tests/KCCommon/ApiFixture.h"
#include "tests/support/ClientReset.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/Json.h"
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace {

using Log = KNNImageDownloadFailLog;

net::Error failure(int64_t code, double totalLength = 2048) {
    base::Value info(base::Dictionary{{std::string(net::kErrorFailingURLStringKey),
                                       base::Value("http://img.kelvor.com/p/" + std::to_string(code) + ".jpg")},
                                      {std::string(Log::kTotalLengthKey), base::Value(totalLength)}});
    return net::Error(std::string(net::kURLErrorDomain), code, std::move(info));
}

class ImageFailLogTest : public apitest::ApiFixture {
protected:
    ImageFailLogTest() {
        Log::sharedInstance().setProbe([this] {
            ++probes;
            return std::optional<base::Value>(
                base::Value(base::Dictionary{{"ip", base::Value("203.0.113.9")}, {"dns", base::Value("8.8.4.4")}}));
        });
    }

    static size_t waiting() { return Log::sharedInstance().logDic()[Log::kRecordsKey].size(); }
    size_t uploads() const {
        size_t count = 0;
        for (const auto& request : server.requests()) {
            count += request.method == "phoneclient/statisticLog" ? 1 : 0;
        }
        return count;
    }
    // Failures 404 one after another, then everything they started has run.
    void fail(int times) {
        for (int i = 0; i < times; ++i) {
            Log::sharedInstance().addLogWithError(failure(404));
        }
        settle();
        runUntilIdle();
        settle();
    }

    std::atomic<int> probes{0};
};

TEST_F(ImageFailLogTest, OnlyTimeOutsAndErrorStatusesAreRecorded) {
    const struct {
        int64_t code;
        bool kept;
    } cases[] = {{-999, false}, {-1009, false}, {0, false}, {-1001, true}, {404, true}};
    size_t expected = 0;
    for (const auto& c : cases) {
        Log::sharedInstance().addLogWithError(failure(c.code));
        expected += c.kept ? 1 : 0;
        EXPECT_EQ(waiting(), expected) << c.code;
    }
    const base::Value record = Log::sharedInstance().logDic()[Log::kRecordsKey][1];
    EXPECT_EQ(record["identifier"].asString(), "imgcheck");
    EXPECT_EQ(record["value"].asInt64(), 1) << "Wi-Fi";
    EXPECT_EQ(record["extra5"].asString(), "http://img.kelvor.com/p/404.jpg");
    EXPECT_EQ(record["expand"].asString(), "404,2048");
    EXPECT_EQ(record["sample"].asInt64(), 1);
    EXPECT_TRUE(record["extra3"].isNull()) << "only the fifth record is probed";
    EXPECT_EQ(probes, 0);
}

TEST_F(ImageFailLogTest, TheFifthFailureIsProbedAndSentOnceADayAndSixWaitAtMost) {
    fail(4);
    EXPECT_EQ(uploads(), 0u);
    EXPECT_EQ(probes, 0);
    // The fifth: one probe, then its record alone goes up and the log starts again.
    fail(1);
    ASSERT_TRUE(runUntil([&] { return uploads() == 1; }));
    EXPECT_EQ(probes, 1);
    const auto sent = server.lastRequest("phoneclient/statisticLog");
    ASSERT_TRUE(sent);
    const auto data = base::Json::read(sent->params.value("data"));
    ASSERT_TRUE(data && data->size() == 1) << sent->params.value("data");
    EXPECT_EQ((*data)[0]["extra3"].asString(), "203.0.113.9");
    EXPECT_EQ((*data)[0]["extra4"].asString(), "8.8.4.4");
    EXPECT_EQ(waiting(), 0u);
    EXPECT_TRUE(Log::sharedInstance().logDic()[Log::kLastUploadKey].asDouble());

    // Within the day: five and a sixth wait, a seventh is not kept; nothing goes up.
    fail(7);
    EXPECT_EQ(probes, 2);
    EXPECT_EQ(waiting(), 6u);
    EXPECT_EQ(uploads(), 1u);

    // A restart reads them back from the member's file.
    testsupport::restart<Log>();
    EXPECT_EQ(waiting(), 6u);

    // The day over: the next failure is not kept but sends the waiting fifth.
    clock().setNow(clock().now() + Log::kUploadInterval + 1);
    fail(1);
    ASSERT_TRUE(runUntil([&] { return uploads() == 2; }));
    EXPECT_EQ(waiting(), 0u);
}

TEST_F(ImageFailLogTest, WithoutNetworkTheRecordsWaitAndEachMemberHasTheirOwn) {
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    fail(5);
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(uploads(), 0u);
    EXPECT_EQ(waiting(), 5u);
    // Another member signs in on the device: their log is empty, and the first member's stays in their file.
    KCMainUser::sharedInstance()->setUserId(int64_t{200000002});
    EXPECT_EQ(waiting(), 0u);
    fail(1);
    EXPECT_EQ(waiting(), 1u);
    KCMainUser::sharedInstance()->setUserId(static_cast<int64_t>(kMember));
    EXPECT_EQ(waiting(), 5u);
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
}

TEST_F(ImageFailLogTest, TheStandInAnswersTheProbeByItsDiagnosisNames) {
    for (const auto& [name, value] : server.clientEnvironment()) {
        if (name == "KELVOR_DIAGNOSIS_HOST")
            setenv(name.c_str(), value.c_str(), 1);
    }
    ASSERT_NE(getenv("KELVOR_DIAGNOSIS_HOST"), nullptr);
    // The names come first, so the fixed addresses, which no stand-in can hold, are never reached.
    const auto answer = Log::getExternalIp();
    unsetenv("KELVOR_DIAGNOSIS_HOST");
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["ip"].asString(), "127.0.0.1");
    EXPECT_EQ((*answer)["dns"].asString(), "127.0.0.1");
}

} // namespace
