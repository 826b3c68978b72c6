/*
 * Registers three bundled sound files once, in the constructor, and later plays them by id. The
 * public methods check the calling sequence and hand their id to playWhenSoundOn; vibration
 * bypasses it because it obeys another switch.
 */
#include "KNClasses/Chat/Notice/KCPlaySounds.h"

#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KLBaseLibs/KLBundle.h"
#include "platform/base/SharedInstance.h"
#include "platform/media/SystemSound.h"

namespace {

// The path is built from the bundle's resource directory, so file is a bare name such as "in.wav".
uint32_t KCPlaySoundsRegister(const char* file) {
    return media::SystemSound::create(KLBundle::resourcePath() / file);
}

} // namespace

KCPlaySounds& KCPlaySounds::sharedInstance() {
    // The sound ids are never disposed; a program reset forgets them, and so the player with them.
    return *base::SharedInstance<KCPlaySounds>::get([] { return std::shared_ptr<KCPlaySounds>(new KCPlaySounds()); });
}

KCPlaySounds::KCPlaySounds()
    : soundFileObject_(KCPlaySoundsRegister("in.wav")), chatingSound_(KCPlaySoundsRegister("receive_msg.wav")),
      chatAudioSound_(KCPlaySoundsRegister("send_receive_audio_msg.wav")) {}

void KCPlaySounds::playWhenSoundOn(uint32_t soundId) {
    // An id of 0 means there is no sound to play; it is tested first, so the switch is not even
    // read for it.
    if (soundId != 0 && KNSettingManager::voiceValue()) {
        media::SystemSound::play(soundId);
    }
}

void KCPlaySounds::playMessageSounds() {
    sequence_.check();
    playWhenSoundOn(soundFileObject_);
}

void KCPlaySounds::playChatingSounds() {
    sequence_.check();
    playWhenSoundOn(chatingSound_);
}

void KCPlaySounds::playChatAudioSounds() {
    sequence_.check();
    playWhenSoundOn(chatAudioSound_);
}

void KCPlaySounds::playVibrate() {
    sequence_.check();
    if (KNSettingManager::vibrationValue()) {
        media::SystemSound::play(media::SystemSound::kVibrate);
    }
}

void KCPlaySounds::playMessageSoundsAndVibrate() {
    sequence_.check();
    playMessageSounds();
    playVibrate();
}
