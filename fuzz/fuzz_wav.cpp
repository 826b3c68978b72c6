// WAV files reach the client as microphone and sound files: the reader must take any bytes, and what it reads
// must survive writing and reading again unchanged.
#include "platform/media/Wav.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto audio = media::Wav::read(std::span<const uint8_t>(data, size));
    if (!audio) {
        return 0;
    }
    if (audio->channels <= 0 || audio->sampleRate <= 0 || audio->samples.size() % audio->channels != 0) {
        std::abort();
    }
    const auto again = media::Wav::read(media::Wav::write(*audio));
    if (!again || again->samples != audio->samples || again->sampleRate != audio->sampleRate) {
        std::abort();
    }
    return 0;
}
