// Speex voices in Ogg come from other members: the decoder must take any bytes, fed in any cut, and end.
#include "KNClasses/Floors/Audio/OggAudioDecoder.h"

#include <array>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OggAudioDecoder decoder;
    if (!decoder.setup()) {
        return 0;
    }
    std::array<int16_t, 160> frame{};
    const std::span<const uint8_t> bytes(data, size);
    std::size_t at = 0;
    // Every frame needs at least one byte of input, so this many calls always reach the end.
    for (std::size_t calls = 0; calls < size * 8 + 16; ++calls) {
        const std::size_t n = std::min<std::size_t>(97, size - at);
        const long got = decoder.decodeWithData(bytes.subspan(at, n), frame);
        at += n;
        if (got < -1 || got > 160) {
            std::abort();
        }
        if (got == -1 || (got == 0 && at == size)) {
            break;
        }
    }
    decoder.finish();
    return 0;
}
