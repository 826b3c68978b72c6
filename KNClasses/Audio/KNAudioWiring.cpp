#include "KNClasses/Audio/KNAudioWiring.h"

#include "KNClasses/Audio/AudioManager.h"
#include "KNClasses/Audio/KSAudioPlayListManager.h"
#include "KNClasses/Audio/KVFileDataCache.h"
#include "KNClasses/Shell/KSShellWiring.h"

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

} // namespace

void KNAudioWiring::install() {
    KVFileDataCache::sharedInstance();
    KSShellEngines::install(std::make_shared<AudioEngines>());
}
