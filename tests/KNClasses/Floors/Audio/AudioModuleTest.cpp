// What the program assembly installs of the audio feature.

#include "KNClasses/Floors/Audio/Module/AudioModule.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"
#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Audio/KSAudioPlayListManager.h"
#include "KNClasses/Floors/Audio/KVFileDataCache.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "tests/KNClasses/Floors/Audio/AudioFixture.h"
#include "tests/support/ClientReset.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct Pages final : KSShellPages {
    int cleared = 0;
    int warmed = 0;
    std::shared_ptr<TesselURLCache> cache = std::make_shared<TesselURLCache>(1024, 1024);
    std::shared_ptr<TesselURLCache> makePageCache() override { return cache; }
    void warmPages() override { ++warmed; }
    uint64_t deletableCacheFileCount() override { return 3; }
    uint64_t deletableCacheBytes() override { return 300; }
    void clearPageAndVoiceCaches(const std::function<void(uint64_t handled)>& handled) override {
        ++cleared;
        for (uint64_t count = 1; count <= 3; ++count)
            handled(count);
    }
};

class AudioModuleTest : public audiotest::AudioFixture {
protected:
    // The source is static state of KSAppContext and would outlive the test, so it is taken away
    // before the base fixture is torn down.
    ~AudioModuleTest() override { KSAppContext::setAudioPlayListSource(nullptr); }
};

TEST_F(AudioModuleTest, LaunchSetsUpTheEngineAndTheShellCountsFeedVoices) {
    auto pages = std::make_shared<Pages>();
    KSShellPages::install(pages);
    AudioModule::install();

    KSShellEngines::get()->setupAudio();
    auto manager = AudioManager::sharedInstance();
    EXPECT_TRUE(manager->audioPlayer());
    EXPECT_TRUE(manager->audioRecorder());
    EXPECT_TRUE(manager->proximityMonitoringEnabled());
    EXPECT_TRUE(manager->replayWhenProximityChanged());
    // The shell reaches the one chat voice queue, also after the queue was made anew.
    EXPECT_EQ(KSAppContext::shareAppContext()->audioPlayListManager(), KSAudioPlayListManager::sharedInstance());
    // A source that kept the queue's first instance would fail the next check, since the restart
    // replaces it: the queue has to be looked up on each call.
    testsupport::restart<KSAudioPlayListManager>();
    EXPECT_EQ(KSAppContext::shareAppContext()->audioPlayListManager(), KSAudioPlayListManager::sharedInstance());

    auto cache = KVFileDataCache::sharedInstance();
    for (const auto* key : {"a", "b"}) {
        // The unnamed stream closes at the end of the statement, so the one byte is on disk before
        // sizes are asked for.
        std::ofstream(cache->cachePathForKey(key, 0)) << key;
    }
    std::ofstream(cache->cachePathForKey("comment", 1)) << "c"; // not a feed voice
    EXPECT_EQ(KSShellPages::get()->deletableCacheFileCount(), 5u);
    // 300 bytes from the pages and one byte each for "a" and "b"; the type 1 file is left out.
    EXPECT_EQ(KSShellPages::get()->deletableCacheBytes(), 302u);
    std::vector<uint64_t> handled;
    KSShellPages::get()->clearPageAndVoiceCaches([&handled](uint64_t count) { handled.push_back(count); });
    EXPECT_EQ(pages->cleared, 1);
    EXPECT_EQ(handled, (std::vector<uint64_t>{1, 2, 3, 4, 5})); // the voices count on from the pages
    EXPECT_EQ(cache->getDiskCount(0), 0);
    EXPECT_EQ(cache->getDiskCount(1), 1);

    // The pages' own hooks still reach the pages: their cache, and WebKit warmed once the feed shows.
    EXPECT_EQ(KSShellPages::get()->makePageCache(), pages->cache);
    KSShellPages::get()->warmPages();
    EXPECT_EQ(pages->warmed, 1);
}

} // namespace
