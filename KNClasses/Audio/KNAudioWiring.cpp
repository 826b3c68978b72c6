/*
 * Ties the audio classes to the shell. One object gives the audio manager its players and recorder
 * when setupAudio() is called; another wraps the page hooks already installed, so that feed voices
 * are counted and cleared together with the page cache. install() creates the voice cache and
 * registers both objects.
 */
#include "KNClasses/Audio/KNAudioWiring.h"

#include "KNClasses/Audio/AudioManager.h"
#include "KNClasses/Audio/KSAudioPlayListManager.h"
#include "KNClasses/Audio/KVFileDataCache.h"
#include "KNClasses/Shell/KSAppContext.h"
#include "KNClasses/Shell/KSShellWiring.h"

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
    uint64_t deletableCacheFileCount() override {
        // The count is signed, so a negative one is raised to 0 before the cast. Without that, -1
        // would wrap in uint64_t and turn 12 page files into a total of 11.
        const int32_t voices = KVFileDataCache::sharedInstance()->getDiskCount(KCVoiceFileStore::kFeedVoices);
        return pages_->deletableCacheFileCount() + static_cast<uint64_t>(std::max(voices, 0));
    }
    void clearPageAndVoiceCaches() override {
        pages_->clearPageAndVoiceCaches();
        // Only the feed type is passed, so comment voices and stream downloads are not part of
        // this clearing.
        KVFileDataCache::sharedInstance()->clearDiskWithBlock(nullptr, KCVoiceFileStore::kFeedVoices);
    }
    void dismissFinishedAppModal() override { pages_->dismissFinishedAppModal(); }

private:
    std::shared_ptr<KSShellPages> pages_;
};

} // namespace

void KNAudioWiring::install() {
    KVFileDataCache::sharedInstance();
    // The manager is looked up when the lambda runs, so installing the source does not create it.
    KSAppContext::setAudioPlayListSource([] { return KSAudioPlayListManager::sharedInstance(); });
    KSShellEngines::install(std::make_shared<AudioEngines>());
    // After the pages' hooks are in (they may be the default ones).
    KSShellPages::install(std::make_shared<PagesWithVoices>(KSShellPages::get()));
}
