/*
 * Connects voice to the shell: it makes the file cache, names the source of the audio play list
 * and registers the engine and page hooks. The page hooks wrap those already installed, forward
 * each call and add the feed voices to the file count, the byte count and the clearing. The order
 * matters for that reason: hooks installed later would replace the wrapper, and installing twice
 * without a reset would wrap the wrapper and add the voices twice.
 */
#include "KNClasses/Floors/Audio/Module/AudioModule.h"

#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Audio/KSAudioPlayListManager.h"
#include "KNClasses/Floors/Audio/KVFileDataCache.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KCCommon/KCVoiceFileStore.h"

#include <algorithm>

namespace {

class AudioEngines final : public KSShellEngines {
public:
    void setupAudio() override {
        auto manager = AudioManager::sharedInstance();
        manager->setAudioPlayer(AudioManager::defaultAudioPlayer());
        manager->setAudioRecorder(AudioManager::defaultAudioRecorder());
        manager->setAudioStreamerPlayer(AudioManager::defaultAudioStreamPlayer());
        manager->setProximityMonitoringEnabled(true);
        manager->setReplayWhenProximityChanged(true);
        // Called only so that the play list manager exists from here on; the result is not needed.
        KSAudioPlayListManager::sharedInstance();
    }
};

// The shell's cache hooks with the feed voices beside the page cache: the pages' own answers, plus the files of
// the voice cache's feed folder.
class PagesWithVoices final : public KSShellPages {
public:
    explicit PagesWithVoices(std::shared_ptr<KSShellPages> pages) : pages_(std::move(pages)) {}
    std::string webViewUserAgent() override { return pages_->webViewUserAgent(); }
    void savePageCacheMap() override { pages_->savePageCacheMap(); }
    std::shared_ptr<TesselURLCache> makePageCache() override { return pages_->makePageCache(); }
    void warmPages() override { pages_->warmPages(); }
    uint64_t deletableCacheFileCount() override {
        const int32_t voices = KVFileDataCache::sharedInstance()->getDiskCount(KCVoiceFileStore::kFeedVoices);
        // A negative count would turn into a huge number in the unsigned sum, -1 into
        // 18446744073709551615, so it is raised to 0 first.
        return pages_->deletableCacheFileCount() + static_cast<uint64_t>(std::max(voices, 0));
    }
    uint64_t deletableCacheBytes() override {
        const int32_t voices = KVFileDataCache::sharedInstance()->getSize(KCVoiceFileStore::kFeedVoices);
        return pages_->deletableCacheBytes() + static_cast<uint64_t>(std::max(voices, 0));
    }
    void clearPageAndVoiceCaches(const std::function<void(uint64_t handled)>& handled) override {
        // Keeps the last count the pages reported; it stays 0 if they report none. After 12 page
        // files the third voice is reported as 15. The callbacks capture locals by reference, so
        // they must run before the call that takes them returns.
        uint64_t pages = 0;
        pages_->clearPageAndVoiceCaches([&](uint64_t count) {
            pages = count;
            if (handled) {
                handled(count);
            }
        });
        // The voices count on from the page files.
        KVFileDataCache::sharedInstance()->clearDiskWithBlock(
            [&](int count) {
                if (handled) {
                    handled(pages + static_cast<uint64_t>(std::max(count, 0)));
                }
            },
            KCVoiceFileStore::kFeedVoices);
    }
    void dismissFinishedAppModal() override { pages_->dismissFinishedAppModal(); }

private:
    // Shared ownership keeps the wrapped hooks alive once this object has taken their place.
    std::shared_ptr<KSShellPages> pages_;
};

} // namespace

void AudioModule::install() {
    // Making the cache also installs it as the KCVoiceFileStore, which fills the slot that slots()
    // lists.
    KVFileDataCache::sharedInstance();
    // The lambda puts off asking for the manager until somebody wants the play list.
    KSAppContext::setAudioPlayListSource([] { return KSAudioPlayListManager::sharedInstance(); });
    KSShellEngines::install(std::make_shared<AudioEngines>());
    // After the pages' hooks are in (they may be the default ones).
    KSShellPages::install(std::make_shared<PagesWithVoices>(KSShellPages::get()));
}

std::vector<KCHookSlotEntry> AudioModule::slots() {
    return {KCHookSlotEntry::of<KCVoiceFileStore>("KCVoiceFileStore")};
}
