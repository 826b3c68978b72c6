/*
 * Takes Ogg bytes in and gives single PCM frames out. setup() opens the Speex state and the Ogg
 * reader; decodeWithData() feeds the reader, which calls onPacket() for each packet it completes,
 * and packet() puts the decoded frames in a queue. One call can queue many frames but returns just
 * one, so the caller goes on calling, with empty input if need be, to fetch the rest.
 */
#include "KNClasses/Floors/Audio/OggAudioDecoder.h"

#include "platform/media/VoiceCodecs.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace {

// A packet of the recorder holds 5 frames; a corrupt one must not spin the frame loop forever.
constexpr int kMaxFramesPerPacket = 1000;

} // namespace

struct OggAudioDecoder::Internal {
    const media::SpeexLibrary* speex = media::SpeexLibrary::get();
    const media::OggzLibrary* ogg = media::OggzLibrary::get();
    OGGZ* oggz = nullptr;
    SpeexBits bits{};
    void* state = nullptr;
    int frameSize = 0;
    std::deque<std::vector<int16_t>> frames;
    SpeexHeader* header = nullptr;

    ~Internal() {
        if (header) {
            speex->header_free(header);
        }
        // The bits are set up right after the state in setup(), so a state means both need
        // freeing.
        if (state) {
            speex->bits_destroy(&bits);
            speex->decoder_destroy(state);
        }
        if (oggz) {
            ogg->close(oggz);
        }
    }

    static int onPacket(OGGZ*, oggz_packet* zp, long, void* user) {
        static_cast<Internal*>(user)->packet(zp->op);
        return 0;
    }

    void packet(const ogg_packet& op) {
        // OggAudioEncoder writes its header and comment packets at granule position 0 and audio at
        // the samples so far, so a first packet of 800 samples carries 800 and passes on to
        // decoding.
        if (op.granulepos <= 0) {
            if (!header) {
                header = speex->packet_to_header(reinterpret_cast<char*>(op.packet), static_cast<int>(op.bytes));
            }
            return;
        }
        speex->bits_read_from(&bits, reinterpret_cast<char*>(op.packet), static_cast<int>(op.bytes));
        for (int i = 0; i < kMaxFramesPerPacket; ++i) {
            std::vector<int16_t> frame(static_cast<std::size_t>(frameSize));
            // A nonzero answer means the end of the packet's frames or corrupt data; frames
            // decoded before it stay queued.
            if (speex->decode_int(state, &bits, frame.data()) != 0) {
                break;
            }
            frames.push_back(std::move(frame));
            if (speex->bits_remaining(&bits) <= 0) {
                break;
            }
        }
    }
};

OggAudioDecoder::OggAudioDecoder() : AudioDecoder("spx") {}

OggAudioDecoder::~OggAudioDecoder() = default;

bool OggAudioDecoder::setup() {
    if (impl_) {
        return true;
    }
    // Built in a local and moved to impl_ only when complete, so a failed setup() releases what it
    // opened and can be tried again.
    auto impl = std::make_unique<Internal>();
    if (!impl->speex || !impl->ogg) {
        return false;
    }
    impl->state = impl->speex->decoder_init(impl->speex->narrowband);
    if (!impl->state) {
        return false;
    }
    impl->speex->bits_init(&impl->bits);
    impl->speex->decoder_ctl(impl->state, SPEEX_GET_FRAME_SIZE, &impl->frameSize);
    impl->oggz = impl->ogg->new_(OGGZ_READ | OGGZ_AUTO);
    // The reader keeps this raw pointer. It stays valid after the move below, because the move
    // hands over ownership and leaves the object at its address.
    if (!impl->oggz || impl->ogg->set_read_callback(impl->oggz, -1, &Internal::onPacket, impl.get()) != 0) {
        return false;
    }
    impl_ = std::move(impl);
    return true;
}

void OggAudioDecoder::finish() {
    impl_.reset();
}

long OggAudioDecoder::decodeWithData(std::span<const uint8_t> data, std::span<int16_t> decoded) {
    if (!impl_) {
        return -1;
    }
    auto* bytes = const_cast<unsigned char*>(data.data());
    std::size_t left = data.size();
    while (left > 0) {
        // The reader may take fewer bytes than offered, so the loop offers it the remainder.
        const long taken = impl_->ogg->read_input(impl_->oggz, bytes, static_cast<long>(left));
        if (taken <= 0) {
            break;
        }
        bytes += taken;
        left -= static_cast<std::size_t>(taken);
    }
    if (impl_->frames.empty()) {
        // With the queue empty, -1 says the header was read but no frame is waiting, and 0 says
        // the header has not arrived yet.
        return impl_->header ? -1 : 0;
    }
    const auto& frame = impl_->frames.front();
    // The return value is the full frame size even if less was copied, so a caller needs room for
    // a whole frame.
    std::copy_n(frame.begin(), std::min(frame.size(), decoded.size()), decoded.begin());
    impl_->frames.pop_front();
    return impl_->frameSize;
}
