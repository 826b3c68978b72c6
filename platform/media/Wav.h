#pragma once
// RIFF WAVE files of linear PCM: what the microphone stand-in reads, what the output queue can write, and what
// the file player plays besides MP3. 8- and 16-bit samples, any channel count; the reader gives 16-bit
// samples, interleaved as in the file.
//
// Not for: compressed WAVE formats (ADPCM, float), which fail to read.

#include "platform/base/Status.h"
#include <cstdint>
#include <filesystem>

#include <optional>
#include <span>
#include <vector>

namespace media {

struct PcmAudio {
    int sampleRate = 0;
    int channels = 1;
    std::vector<int16_t> samples; // interleaved

    std::size_t frameCount() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    double duration() const { return sampleRate > 0 ? static_cast<double>(frameCount()) / sampleRate : 0; }
};

struct Wav {
    // Nothing for anything that is not a complete-enough PCM WAVE file; a data chunk cut short keeps the
    // whole frames it holds.
    static base::Result<PcmAudio> read(std::span<const uint8_t> bytes);
    static base::Result<PcmAudio> readFile(const std::filesystem::path& file);
    // A 16-bit PCM file.
    static std::vector<uint8_t> write(const PcmAudio& audio);
    static bool writeFile(const std::filesystem::path& file, const PcmAudio& audio);

    // Mono at `rate`: channels averaged, then resampled by linear interpolation.
    static PcmAudio toMono(const PcmAudio& audio, int rate);
};

} // namespace media
