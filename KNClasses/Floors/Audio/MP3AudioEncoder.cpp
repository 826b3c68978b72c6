/*
 * Runs 16-bit samples through one LAME handle and returns each call's MP3 bytes as a view of its
 * own buffer. setup() has to succeed before encoding; a last call without samples fetches what
 * LAME still holds, and finish() then closes the handle and frees the buffer. The view stays valid
 * only until the next encode, finish() or destruction, so the caller writes or copies it at once.
 */
#include "KNClasses/Floors/Audio/MP3AudioEncoder.h"

#include "platform/media/VoiceCodecs.h"

#include <cstring>

namespace {

constexpr std::size_t kInitialBuffer = 8192;

// The encoder's functions, where an encoder exists (so the library was opened).
const media::LameLibrary& lame() {
    return *media::LameLibrary::get();
}

} // namespace

MP3AudioEncoder::MP3AudioEncoder() : AudioEncoder("mp3") {}

MP3AudioEncoder::~MP3AudioEncoder() {
    finish();
}

bool MP3AudioEncoder::setup() {
    if (!AudioEncoder::setup()) {
        return false;
    }
    if (!media::LameLibrary::get()) {
        return false;
    }
    if (buffer_.empty()) {
        buffer_.resize(kInitialBuffer);
    }
    // A repeated setup() begins a new stream, and the earlier handle would leak if it were not
    // closed first.
    if (lame_) {
        lame().close(lame_);
    }
    lame_ = lame().init();
    if (!lame_) {
        return false;
    }
    lame().set_in_samplerate(lame_, static_cast<int>(rate()));
    lame().set_num_channels(lame_, static_cast<int>(channels()));
    lame().init_params(lame_);
    return true;
}

void MP3AudioEncoder::finish() {
    if (lame_) {
        lame().close(lame_);
        lame_ = nullptr;
    }
    buffer_.clear();
    buffer_.shrink_to_fit();
}

int MP3AudioEncoder::encodeWithData(std::span<const int16_t> data, std::span<const uint8_t>& encoded) {
    encoded = {};
    if (!lame_) {
        return -1;
    }
    // LAME's worst-case output size. For 1600 samples it is 1.25 * 1600 + 7200 = 9200 bytes, so
    // the initial 8192 grows; for a flush it is 7200, which already fits.
    const auto needed = static_cast<std::size_t>(1.25 * static_cast<double>(data.size()) + 7200);
    if (buffer_.size() < needed) {
        buffer_.resize(needed);
    }
    std::memset(buffer_.data(), 0, 4);
    int result = 0;
    if (!data.empty()) {
        // LAME reads the right channel only in stereo; mono input passes the same samples for both.
        auto* samples = const_cast<short*>(data.data());
        result = lame().encode_buffer(lame_, samples, samples, static_cast<int>(data.size()), buffer_.data(),
                                      static_cast<int>(buffer_.size()));
    } else {
        result = lame().encode_flush(lame_, buffer_.data(), static_cast<int>(buffer_.size()));
    }
    if (result < 0) {
        return -1;
    }
    encoded = std::span<const uint8_t>(buffer_.data(), static_cast<std::size_t>(result));
    return 0;
}
