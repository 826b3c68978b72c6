#pragma once
// The voice codecs (Speex in Ogg, and the MP3 encoder), opened by the first voice recorded, played or served
// instead of by the loader at every start: no start records or plays a voice before its first frame. Call them
// through these tables, never by their bare names.
//
//     const media::SpeexLibrary* speex = media::SpeexLibrary::get();
//     if (!speex) { ... media::SpeexLibrary::failure() says why ... }
//     void* state = speex->encoder_init(speex->narrowband);

#include "platform/base/SharedLibrary.h"

#include <lame/lame.h>
#include <oggz/oggz.h>
#include <speex/speex.h>
#include <speex/speex_header.h>

namespace media {

struct SpeexLibrary : base::OpenedLibrary<SpeexLibrary> {
    // The narrow-band mode (8 kHz), the library's own.
    const SpeexMode* narrowband = nullptr;
    decltype(&::speex_bits_init) bits_init = nullptr;
    decltype(&::speex_bits_destroy) bits_destroy = nullptr;
    decltype(&::speex_bits_reset) bits_reset = nullptr;
    decltype(&::speex_bits_write) bits_write = nullptr;
    decltype(&::speex_bits_read_from) bits_read_from = nullptr;
    decltype(&::speex_bits_remaining) bits_remaining = nullptr;
    decltype(&::speex_encoder_init) encoder_init = nullptr;
    decltype(&::speex_encoder_destroy) encoder_destroy = nullptr;
    decltype(&::speex_encoder_ctl) encoder_ctl = nullptr;
    decltype(&::speex_encode_int) encode_int = nullptr;
    decltype(&::speex_decoder_init) decoder_init = nullptr;
    decltype(&::speex_decoder_destroy) decoder_destroy = nullptr;
    decltype(&::speex_decoder_ctl) decoder_ctl = nullptr;
    decltype(&::speex_decode_int) decode_int = nullptr;
    decltype(&::speex_init_header) init_header = nullptr;
    decltype(&::speex_header_to_packet) header_to_packet = nullptr;
    decltype(&::speex_packet_to_header) packet_to_header = nullptr;
    decltype(&::speex_header_free) header_free = nullptr;

    static base::Result<SpeexLibrary> open();
    static constexpr const char* kWithout = "Speex voices: none recorded or played";
};

struct OggzLibrary : base::OpenedLibrary<OggzLibrary> {
    decltype(&::oggz_new) new_ = nullptr;
    decltype(&::oggz_close) close = nullptr;
    decltype(&::oggz_serialno_new) serialno_new = nullptr;
    decltype(&::oggz_write_feed) write_feed = nullptr;
    decltype(&::oggz_write_output) write_output = nullptr;
    decltype(&::oggz_set_read_callback) set_read_callback = nullptr;
    decltype(&::oggz_read_input) read_input = nullptr;

    static base::Result<OggzLibrary> open();
    static constexpr const char* kWithout = "Ogg voices: none recorded or played";
};

struct LameLibrary : base::OpenedLibrary<LameLibrary> {
    decltype(&::lame_init) init = nullptr;
    decltype(&::lame_set_in_samplerate) set_in_samplerate = nullptr;
    decltype(&::lame_set_num_channels) set_num_channels = nullptr;
    decltype(&::lame_init_params) init_params = nullptr;
    decltype(&::lame_encode_buffer) encode_buffer = nullptr;
    decltype(&::lame_encode_flush) encode_flush = nullptr;
    decltype(&::lame_close) close = nullptr;

    static base::Result<LameLibrary> open();
    static constexpr const char* kWithout = "MP3 voices: none encoded";
};

} // namespace media
