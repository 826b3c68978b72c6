#pragma once
// The desktop's audio output and microphone through SDL2 audio: one SDL device per stream, which converts our 16-bit
// mono samples to what the hardware takes and mixes with other streams where the sound server does. Samples wait in a
// buffer of the stream's own until SDL's audio thread asks for them.

#include "platform/media/AudioDevice.h"

#include <memory>

namespace media {

class SdlAudioDevice final : public AudioDevice {
public:
    // The device SDL chooses (SDL_AUDIODRIVER may name one, e.g. "disk" to write a file); nullptr when SDL finds
    // no audio output.
    static std::shared_ptr<SdlAudioDevice> open();

    std::unique_ptr<AudioStream> openStream(int sampleRate) override;
    // SDL_DISKAUDIOFILEIN names the disk driver's microphone file.
    std::unique_ptr<AudioCapture> openCapture(int sampleRate) override;
};

} // namespace media
