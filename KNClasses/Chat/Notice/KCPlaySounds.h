#pragma once
// The one player of the client's short chat and notice sounds. The sound and vibration switches of the
// settings are read at every play, so a change takes effect on the next sound. A missing sound file plays
// nothing. Main thread only.

#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>

class KCPlaySounds {
public:
    static KCPlaySounds& sharedInstance();

    // The new-notice sound, when the sound switch is on.
    void playMessageSounds();
    // A chat message received in an open conversation, when the sound switch is on.
    void playChatingSounds();
    // A voice message sent or received in an open conversation, when the sound switch is on.
    void playChatAudioSounds();
    // Vibrates when the vibration switch is on.
    void playVibrate();
    // Each part obeys its own switch.
    void playMessageSoundsAndVibrate();

private:
    KCPlaySounds();
    void playWhenSoundOn(uint32_t soundId);

    uint32_t soundFileObject_ = 0;
    uint32_t chatingSound_ = 0;
    uint32_t chatAudioSound_ = 0;
    base::SequenceChecker sequence_;
};
