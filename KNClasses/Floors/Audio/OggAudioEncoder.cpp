/*
 * Compresses 16-bit samples with Speex and returns Ogg pages to append to a file. setup() only
 * queues the header and comment pages; the first encode call returns them ahead of its own audio
 * page, so its output has to open the file. Packet numbers and granule positions run on between
 * calls, which ties one setup() to one stream, with finish() before the next. The returned span
 * views an internal buffer that the next encode call overwrites and finish() frees.
 */
#include "KNClasses/Floors/Audio/OggAudioEncoder.h"

#include "platform/media/VoiceCodecs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// The read size for finished pages and the step by which the output buffer grows. It is also the
// most one call's Speex packet can hold, so it bounds how many samples a caller can pass at a
// time.
constexpr std::size_t kChunk = 2048;

} // namespace

struct OggAudioEncoder::Internal {
    const media::SpeexLibrary* speex = media::SpeexLibrary::get();
    const media::OggzLibrary* ogg = media::OggzLibrary::get();
    SpeexBits bits{};
    void* state = nullptr;
    OGGZ* oggz = nullptr;
    long serialNo = 0;
    int frameSize = 0;
    int64_t granulePos = 0;
    int32_t packetNo = 0;
    std::vector<uint8_t> out;
    std::vector<int16_t> frame;

    ~Internal() {
        if (state) {
            speex->bits_destroy(&bits);
            speex->encoder_destroy(state);
        }
        if (oggz) {
            ogg->close(oggz);
        }
    }

    bool feed(unsigned char* data, long bytes, bool bos, int64_t granule, int64_t packetNumber) {
        ogg_packet op{};
        op.packet = data;
        op.bytes = bytes;
        op.b_o_s = bos ? 1 : 0;
        op.e_o_s = 0;
        op.granulepos = granule;
        op.packetno = packetNumber;
        // The flush flag closes a page after each packet. The null guard makes the writer copy the
        // packet, which is why callers may free or reuse their bytes straight away.
        return ogg->write_feed(oggz, &op, serialNo, OGGZ_FLUSH_AFTER, nullptr) == 0;
    }

    bool setupWithQuality(uint32_t quality, uint32_t rate, uint32_t channels) {
        if (!speex || !ogg) {
            return false;
        }
        SpeexHeader header;
        speex->init_header(&header, static_cast<int>(rate), static_cast<int>(channels), speex->narrowband);
        speex->bits_init(&bits);
        state = speex->encoder_init(speex->narrowband);
        if (!state) {
            // Freed by hand, because the destructor frees the bits only when there is a state.
            speex->bits_destroy(&bits);
            return false;
        }
        int vad = 1;
        speex->encoder_ctl(state, SPEEX_SET_VAD, &vad);
        int q = static_cast<int>(quality);
        speex->encoder_ctl(state, SPEEX_SET_QUALITY, &q);
        speex->encoder_ctl(state, SPEEX_GET_FRAME_SIZE, &frameSize);
        frame.assign(static_cast<std::size_t>(frameSize), 0);
        oggz = ogg->new_(OGGZ_WRITE);
        if (!oggz) {
            return false;
        }
        serialNo = ogg->serialno_new(oggz);
        int headerBytes = 0;
        char* packet = speex->header_to_packet(&header, &headerBytes);
        // Only this first packet is marked as the beginning of the stream. Position 0, here and
        // for the comment, is what OggAudioDecoder tells header packets by.
        const bool headerFed = feed(reinterpret_cast<unsigned char*>(packet), headerBytes, true, 0, 0);
        speex->header_free(packet);
        std::array<unsigned char, 8> comment{}; // vendor length 0, comment count 0
        const bool commentFed = feed(comment.data(), static_cast<long>(comment.size()), false, 0, 1);
        // Numbers 0 and 1 went to the header and the comment.
        packetNo = 2;
        out.reserve(kChunk);
        return headerFed && commentFed;
    }

    std::span<const uint8_t> encode(std::span<const int16_t> data) {
        // Without the reset the packet would repeat the frames of earlier calls.
        speex->bits_reset(&bits);
        const std::size_t fs = static_cast<std::size_t>(frameSize);
        // With frames of 160 samples, 400 samples make three frames, at 0, 160 and 320; the last
        // takes 80 samples and 80 zeros.
        for (std::size_t at = 0; at < data.size(); at += fs) {
            const std::size_t n = std::min(fs, data.size() - at);
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), n, frame.begin());
            std::fill(frame.begin() + static_cast<std::ptrdiff_t>(n), frame.end(), 0); // pad the last frame
            speex->encode_int(state, frame.data(), &bits);
        }
        // Without samples no packet is written, but the pages still waiting are drained below, so
        // an empty call right after setup() returns just the two header pages.
        if (!data.empty()) {
            std::array<char, kChunk> packet{};
            const int bytes = speex->bits_write(&bits, packet.data(), static_cast<int>(packet.size()));
            // Counts the samples passed in, not the padding: the 400 samples above add 400, not
            // 480.
            granulePos += static_cast<int64_t>(data.size());
            feed(reinterpret_cast<unsigned char*>(packet.data()), bytes, false, granulePos, packetNo++);
        }
        out.clear();
        std::array<unsigned char, kChunk> chunk{};
        for (;;) {
            const long n = ogg->write_output(oggz, chunk.data(), static_cast<long>(chunk.size()));
            if (n <= 0) {
                break;
            }
            // Grows in whole chunks: when 2048 bytes are full, the next page of up to 2048 raises
            // the capacity to 4096. Clearing keeps the capacity for later calls.
            if (out.size() + static_cast<std::size_t>(n) > out.capacity()) {
                out.reserve(out.capacity() + kChunk * ((static_cast<std::size_t>(n) + kChunk - 1) / kChunk));
            }
            out.insert(out.end(), chunk.begin(), chunk.begin() + n);
        }
        return out;
    }
};

OggAudioEncoder::OggAudioEncoder() : AudioEncoder("spx") {}

OggAudioEncoder::~OggAudioEncoder() = default;

bool OggAudioEncoder::setup() {
    // A running stream is kept as it is, so a new rate, channel count or quality needs finish()
    // first.
    if (impl_) {
        return true;
    }
    impl_ = std::make_unique<Internal>();
    if (!impl_->setupWithQuality(compressQuality_, rate(), channels())) {
        impl_.reset();
        return false;
    }
    return true;
}

void OggAudioEncoder::finish() {
    impl_.reset();
}

int OggAudioEncoder::encodeWithData(std::span<const int16_t> data, std::span<const uint8_t>& encoded) {
    encoded = {};
    if (!impl_) {
        return -1;
    }
    encoded = impl_->encode(data);
    return 0;
}

// Only setup() reads this value, so a change during a stream waits for the next one.
void OggAudioEncoder::setCompressQuality(uint32_t quality) {
    compressQuality_ = std::clamp<uint32_t>(quality, 1, 10);
}

int OggAudioEncoder::frameSize() const {
    return impl_ ? impl_->frameSize : 0;
}
