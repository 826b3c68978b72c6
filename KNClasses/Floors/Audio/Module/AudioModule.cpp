#include "KNClasses/Floors/Audio/Module/AudioModule.h"

#include "KNClasses/Floors/Audio/KNAudioWiring.h"

#include "KCCommon/KCVoiceFileStore.h"

void AudioModule::install() {
    KNAudioWiring::install();
}

std::vector<KCHookSlotEntry> AudioModule::slots() {
    return {KCHookSlotEntry::of<KCVoiceFileStore>("KCVoiceFileStore")};
}
