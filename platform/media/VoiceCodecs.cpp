/*
 * Fills the tables of function pointers through which callers reach Speex, Oggz and LAME at run
 * time. Each open() hands load a callback that binds library symbols into the table, and returns
 * the filled table or a failure. Speex needs one step more: after loading, its open() asks the
 * library for the narrow-band mode, which encoder_init and decoder_init take. The string passed to
 * bind is not checked against the pointer's declared type, so a new entry needs both to name the
 * same function.
 */
#include "platform/media/VoiceCodecs.h"

namespace media {

base::Result<SpeexLibrary> SpeexLibrary::open() {
    // Needed once, right after loading, so it is a local and not a field of the table; the
    // callback captures by reference to fill it.
    decltype(&::speex_lib_get_mode) getMode = nullptr;
    auto speex = base::SharedLibrary::load<SpeexLibrary>(
        "libspeex.so.1", "libspeex-dev", [&](base::SharedLibrary& lib, SpeexLibrary& table) {
            lib.bind(getMode, "speex_lib_get_mode");
            lib.bind(table.bits_init, "speex_bits_init");
            lib.bind(table.bits_destroy, "speex_bits_destroy");
            lib.bind(table.bits_reset, "speex_bits_reset");
            lib.bind(table.bits_write, "speex_bits_write");
            lib.bind(table.bits_read_from, "speex_bits_read_from");
            lib.bind(table.bits_remaining, "speex_bits_remaining");
            lib.bind(table.encoder_init, "speex_encoder_init");
            lib.bind(table.encoder_destroy, "speex_encoder_destroy");
            lib.bind(table.encoder_ctl, "speex_encoder_ctl");
            lib.bind(table.encode_int, "speex_encode_int");
            lib.bind(table.decoder_init, "speex_decoder_init");
            lib.bind(table.decoder_destroy, "speex_decoder_destroy");
            lib.bind(table.decoder_ctl, "speex_decoder_ctl");
            lib.bind(table.decode_int, "speex_decode_int");
            lib.bind(table.init_header, "speex_init_header");
            lib.bind(table.header_to_packet, "speex_header_to_packet");
            lib.bind(table.packet_to_header, "speex_packet_to_header");
            lib.bind(table.header_free, "speex_header_free");
        });
    // getMode may be called only when the load succeeded; otherwise the load's own failure is
    // passed on unchanged.
    if (speex) {
        speex->narrowband = getMode(SPEEX_MODEID_NB);
        if (!speex->narrowband) {
            return base::fail(base::kLibraryDomain, 0, "libspeex.so.1 has no narrow-band mode");
        }
    }
    return speex;
}

base::Result<OggzLibrary> OggzLibrary::open() {
    return base::SharedLibrary::load<OggzLibrary>(
        "liboggz.so.2", "liboggz2-dev", [](base::SharedLibrary& lib, OggzLibrary& table) {
            // The field has a trailing underscore because new is a C++ keyword.
            lib.bind(table.new_, "oggz_new");
            lib.bind(table.close, "oggz_close");
            lib.bind(table.serialno_new, "oggz_serialno_new");
            lib.bind(table.write_feed, "oggz_write_feed");
            lib.bind(table.write_output, "oggz_write_output");
            lib.bind(table.set_read_callback, "oggz_set_read_callback");
            lib.bind(table.read_input, "oggz_read_input");
        });
}

base::Result<LameLibrary> LameLibrary::open() {
    return base::SharedLibrary::load<LameLibrary>(
        "libmp3lame.so.0", "libmp3lame-dev", [](base::SharedLibrary& lib, LameLibrary& table) {
            lib.bind(table.init, "lame_init");
            lib.bind(table.set_in_samplerate, "lame_set_in_samplerate");
            lib.bind(table.set_num_channels, "lame_set_num_channels");
            // LAME wants this call after the setters and before the first encode_buffer.
            lib.bind(table.init_params, "lame_init_params");
            lib.bind(table.encode_buffer, "lame_encode_buffer");
            lib.bind(table.encode_flush, "lame_encode_flush");
            lib.bind(table.close, "lame_close");
        });
}

} // namespace media
