// The feed voice download queue against the stand-in's voice host.

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioDownLoadManager.h"
#include "KNClasses/Floors/Audio/KVFileDataCache.h"
#include "tests/KNClasses/Floors/Audio/AudioFixture.h"

#include "KLBaseLibs/Categories/NSStringEx.h"

#include "platform/base/NotificationCenter.h"
#include "server/HttpListener.h"
#include "server/VoiceHost.h"

#include <gtest/gtest.h>

namespace {

// Runs a local HTTP listener serving the voice host's files, and collects the outcome of each
// watched URL. A test calls watch() first, starts the downloads, then waits until results has the
// expected number of entries.
class FeedVoiceDownloadTest : public audiotest::AudioFixture {
protected:
    FeedVoiceDownloadTest() : listener("voice", [this](httplib::Server& s) { host.install(s); }) {}
    // Port 0 lets the system choose a free port, which url() then reads back. URLs can therefore
    // be built only after this.
    void SetUp() override { ASSERT_TRUE(listener.start("127.0.0.1", 0)); }
    // The listener is stopped here while host, the member its handlers use, still exists.
    ~FeedVoiceDownloadTest() override {
        host.setStopping(true);
        listener.stop();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(listener.port()) + path;
    }
    // The success notice is named after the MD5 of the URL, so each URL needs its own observer. A
    // notice without an object or without "result" counts as a failure.
    void watch(const std::string& u) {
        tokens.push_back(base::NotificationCenter::defaultCenter().addObserver(
            std::string(KNNAudioDownLoadManager::kDownLoadSuccessPrefix) + NSStringEx::md5(u).value_or(""),
            [this, u](const base::Notification& n) {
                const auto object = n.objectAs<base::Value>();
                results.emplace_back(u, object && (*object)["result"].asBool().value_or(false));
            }));
    }

    server::VoiceHost host;
    server::HttpListener listener;
    std::vector<base::ObserverToken> tokens;
    std::vector<std::pair<std::string, bool>> results;
};

TEST_F(FeedVoiceDownloadTest, DownloadsLandInTheVoiceCacheOnceEach) {
    std::vector<int64_t> begun;
    tokens.push_back(base::NotificationCenter::defaultCenter().addObserver(
        "ugcAudioFileBeginDownLoadingNotification", [&](const base::Notification& n) {
            // A missing source type would appear as -1 and fail the comparison below.
            begun.push_back((*n.objectAs<base::Value>())["sourcetype"].asInt64().value_or(-1));
        }));
    const auto downloads = KNNAudioDownLoadManager::sharedInstance();
    const std::string good = url("/voice/a_1s.mp3");
    const std::string missing = url("/nothing/here.mp3");
    watch(good);
    watch(missing);
    downloads->downloadAudioFile(good, "", 7, 200000002, 11, 1);
    downloads->downloadAudioFile(good, "", 7, 200000002, 11, 1); // already recorded: ignored
    downloads->downloadAudioFile(missing, "", 8, 200000002, 12, 2);
    EXPECT_TRUE(downloads->isDownloadingAudioFile(good));
    ASSERT_TRUE(runUntil([&] { return results.size() == 2; }));
    std::vector<std::pair<std::string, bool>> expected{{good, true}, {missing, false}};
    // The two downloads may finish in either order, so both lists are sorted before they are
    // compared.
    std::sort(results.begin(), results.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(results, expected);
    // One entry, from the good voice with source type 1. Neither the repeated call nor the missing
    // file with source type 2 announced a beginning.
    EXPECT_EQ(begun, std::vector<int64_t>{1});
    // Two calls for the same URL led to one request at the host.
    EXPECT_EQ(host.requestCount("/voice/a_1s.mp3"), 1u);
    auto cache = KVFileDataCache::sharedInstance();
    EXPECT_TRUE(cache->isCacheFileExistByKey(good, 0));
    EXPECT_FALSE(cache->isCacheFileExistByKey(missing, 0)); // a 404 page is no voice
    EXPECT_FALSE(downloads->isDownloadingAudioFile(good));
}

} // namespace
