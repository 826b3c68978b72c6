/*
 * Turns PCM WAVE bytes into 16-bit interleaved samples and back, and reduces such samples to one
 * channel at a chosen rate. read walks the RIFF chunks in file order, remembers the format from
 * the fmt chunk and returns at the first data chunk, so the format has to come first. write builds
 * the complete file in memory, and the file variants add only the disk access through AtomicFile.
 * The methods share no state.
 */
#include "platform/media/Wav.h"

#include "platform/base/AtomicFile.h"

#include <cstring>
#include <iterator>

namespace media {

namespace {

// The caller makes sure that four bytes exist at the offset. The casts come before the shifts
// because a byte of 128 or more shifted by 24 would not fit a signed int.
uint32_t readLe32(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t readLe16(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

} // namespace

base::Result<PcmAudio> Wav::read(std::span<const uint8_t> bytes) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return base::fail(base::kFormatDomain, 0, "WAV: no RIFF/WAVE header");
    }
    std::optional<uint16_t> channels;
    uint32_t rate = 0;
    uint16_t bits = 0;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = readLe32(bytes, at + 4);
        const std::size_t body = at + 8;
        const std::size_t available = bytes.size() - body;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
            if (size < 16 || available < 16 || readLe16(bytes, body) != 1) {
                return base::fail(base::kFormatDomain, 0, "WAV: not PCM");
            }
            channels = readLe16(bytes, body + 2);
            rate = readLe32(bytes, body + 4);
            bits = readLe16(bytes, body + 14);
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            // Empty channels mean that no fmt chunk came before the data. Refusing zero channels
            // also keeps frameBytes from being zero in the remainder below.
            if (!channels || *channels == 0 || rate == 0 || (bits != 8 && bits != 16)) {
                return base::fail(base::kFormatDomain, 0, "WAV: a format it cannot play");
            }
            const std::size_t sampleBytes = bits / 8;
            const std::size_t frameBytes = sampleBytes * *channels;
            // The size field may promise more than the file holds, so the smaller one wins, cut to
            // whole frames: 10 bytes of 16-bit stereo keep 8, which is two frames.
            std::size_t length = std::min<std::size_t>(size, available);
            length -= length % frameBytes;
            PcmAudio audio;
            audio.sampleRate = static_cast<int>(rate);
            audio.channels = *channels;
            audio.samples.reserve(length / sampleBytes);
            for (std::size_t i = 0; i < length; i += sampleBytes) {
                if (bits == 16) {
                    audio.samples.push_back(static_cast<int16_t>(readLe16(bytes, body + i)));
                } else {
                    // 8-bit samples are unsigned with silence at 128: 128 becomes 0, 0 becomes
                    // -32768 and 255 becomes 32512.
                    audio.samples.push_back(static_cast<int16_t>((bytes[body + i] - 128) << 8));
                }
            }
            return audio;
        }
        if (size > available) {
            break;
        }
        // RIFF pads odd-sized chunks to an even length, so after a 5-byte body the next chunk
        // starts 6 bytes on.
        at = body + size + (size & 1);
    }
    return base::fail(base::kFormatDomain, 0, "WAV: no data");
}

base::Result<PcmAudio> Wav::readFile(const std::filesystem::path& file) {
    return base::AtomicFile::read(file).and_then([](const base::Bytes& bytes) { return read(bytes); });
}

std::vector<uint8_t> Wav::write(const PcmAudio& audio) {
    const auto dataBytes = static_cast<uint32_t>(audio.samples.size() * 2);
    const auto channels = static_cast<uint32_t>(std::max(audio.channels, 1));
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the first 8 bytes of the file. Two stereo frames take 8 data bytes,
    // giving 44 here and a file of 52.
    putLe(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe(out, 16, 4);
    putLe(out, 1, 2);
    putLe(out, channels, 2);
    putLe(out, static_cast<uint32_t>(audio.sampleRate), 4);
    putLe(out, static_cast<uint32_t>(audio.sampleRate) * channels * 2, 4);
    putLe(out, channels * 2, 2);
    putLe(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLe(out, dataBytes, 4);
    for (int16_t s : audio.samples) {
        putLe(out, static_cast<uint16_t>(s), 2);
    }
    return out;
}

bool Wav::writeFile(const std::filesystem::path& file, const PcmAudio& audio) {
    const std::vector<uint8_t> bytes = write(audio);
    return base::AtomicFile::write(file, std::span<const uint8_t>(bytes)).has_value();
}

PcmAudio Wav::toMono(const PcmAudio& audio, int rate) {
    PcmAudio mono;
    mono.sampleRate = rate;
    mono.channels = 1;
    const std::size_t frames = audio.frameCount();
    // frameCount is also 0 for a channel count below 1, so the divisions below never see a zero.
    if (frames == 0 || audio.sampleRate <= 0 || rate <= 0) {
        return mono;
    }
    std::vector<int16_t> mixed(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        int32_t sum = 0;
        for (int c = 0; c < audio.channels; ++c) {
            sum += audio.samples[f * audio.channels + c];
        }
        mixed[f] = static_cast<int16_t>(sum / audio.channels);
    }
    if (audio.sampleRate == rate) {
        mono.samples = std::move(mixed);
        return mono;
    }
    // One second of 44100 Hz audio brought to 8000 Hz gives 8000 frames and a step of 5.5125;
    // output frame 1 then lies between source frames 5 and 6.
    const auto outFrames = static_cast<std::size_t>(static_cast<double>(frames) * rate / audio.sampleRate);
    mono.samples.resize(outFrames);
    const double step = static_cast<double>(audio.sampleRate) / rate;
    for (std::size_t i = 0; i < outFrames; ++i) {
        const double pos = static_cast<double>(i) * step;
        const auto left = static_cast<std::size_t>(pos);
        const double frac = pos - static_cast<double>(left);
        const double a = mixed[std::min(left, frames - 1)];
        // The last frame has no right neighbour, which matters when the rate goes up; holding the
        // index there repeats that frame.
        const double b = mixed[std::min(left + 1, frames - 1)];
        mono.samples[i] = static_cast<int16_t>(a + (b - a) * frac);
    }
    return mono;
}

} // namespace media
