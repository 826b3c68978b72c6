// The voice codecs: how Speex frames are framed into Ogg pages, reading them back, and MP3 encoding, checked
// also against the bare libraries.

#include "KNClasses/Floors/Audio/MP3AudioEncoder.h"
#include "KNClasses/Floors/Audio/OggAudioDecoder.h"
#include "KNClasses/Floors/Audio/OggAudioEncoder.h"
#include "tests/KNClasses/Floors/Audio/AudioSignals.h"

#include "platform/media/Mp3.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <speex/speex.h>
#include <speex/speex_header.h>

#include <fstream>

namespace {

using audiotest::oggPages;

// Encodes in calls of 800 samples by default, which is five frames of 160. The last call takes
// what is left, and empty input makes no call and gives an empty file.
std::vector<uint8_t> encodeSpx(std::span<const int16_t> pcm, std::size_t chunk = 800) {
    OggAudioEncoder encoder;
    encoder.setRate(8000);
    encoder.setChannels(1);
    EXPECT_TRUE(encoder.setup());
    std::vector<uint8_t> file;
    for (std::size_t at = 0; at < pcm.size(); at += chunk) {
        std::span<const uint8_t> out;
        EXPECT_EQ(encoder.encodeWithData(pcm.subspan(at, std::min(chunk, pcm.size() - at)), out), 0);
        // `out` is only a view, so its bytes are copied before the next call replaces it.
        file.insert(file.end(), out.begin(), out.end());
    }
    encoder.finish();
    return file;
}

// Feeds the file piece by piece and collects at most one frame per call. A positive result is the
// number of samples in `frame`, 0 means that nothing came out yet, and -1 is the end. Once the
// file is used up, the calls go on with empty input, so the decoder can hand out the frames it
// still holds.
std::vector<int16_t> decodeSpx(std::span<const uint8_t> file, std::size_t chunk = 1024) {
    OggAudioDecoder decoder;
    EXPECT_TRUE(decoder.setup());
    std::vector<int16_t> pcm;
    std::vector<int16_t> frame(160);
    std::size_t at = 0;
    // The bound keeps a decoder that never reports its end from hanging the test.
    for (int guard = 0; guard < 100000; ++guard) {
        // Clipping to what is left keeps `at` from passing the file's size, so the unsigned
        // subtraction cannot wrap.
        const std::size_t n = std::min(chunk, file.size() - at);
        const long got = decoder.decodeWithData(file.subspan(at, n), frame);
        at += n;
        if (got == -1) {
            break;
        }
        if (got > 0) {
            pcm.insert(pcm.end(), frame.begin(), frame.begin() + got);
        }
    }
    decoder.finish();
    return pcm;
}

// Frames in one packet, counted with bare libspeex.
int speexFrames(const std::vector<uint8_t>& packet) {
    void* state = speex_decoder_init(&speex_nb_mode);
    SpeexBits bits;
    speex_bits_init(&bits);
    speex_bits_read_from(&bits, reinterpret_cast<const char*>(packet.data()), static_cast<int>(packet.size()));
    int frames = 0;
    short out[160];
    // speex_decode_int returns 0 for each decoded frame and a negative value at the end of the
    // stream or on corrupt data. The limit of 100 ends the loop whatever the packet holds.
    while (frames < 100 && speex_decode_int(state, &bits, out) == 0) {
        ++frames;
        if (speex_bits_remaining(&bits) <= 0) {
            break;
        }
    }
    speex_bits_destroy(&bits);
    speex_decoder_destroy(state);
    return frames;
}

TEST(OggAudioEncoderTest, PagesOfARecording) {
    const auto pcm = audiotest::speechLike(0.2, 8000);
    OggAudioEncoder encoder;
    encoder.setRate(8000);
    encoder.setChannels(1);
    ASSERT_TRUE(encoder.setup());
    // 160 samples are 20 ms at 8000 Hz; the granule and frame counts below follow from this size.
    EXPECT_EQ(encoder.frameSize(), 160);

    std::span<const uint8_t> out;
    ASSERT_EQ(encoder.encodeWithData(std::span(pcm).first(800), out), 0);
    const auto first = oggPages(out);
    // The first call also brings out the two header pages, so 800 samples give three pages: stream
    // header, comments, and one packet with five frames.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].flags, 0x02); // beginning of stream
    ASSERT_EQ(first[0].packets.size(), 1u);
    ASSERT_EQ(first[0].packets[0].size(), 80u);
    // libspeex takes a pointer to non-const data, so it gets a copy of the packet.
    auto packet0 = first[0].packets[0];
    auto* header = speex_packet_to_header(reinterpret_cast<char*>(packet0.data()), 80);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->rate, 8000);
    EXPECT_EQ(header->nb_channels, 1);
    EXPECT_EQ(header->frames_per_packet, 0);
    EXPECT_EQ(header->vbr, 0);
    speex_header_free(header);
    EXPECT_EQ(first[1].packets, (std::vector<std::vector<uint8_t>>{std::vector<uint8_t>(8, 0)}));
    EXPECT_EQ(first[1].granule, 0);
    // The granule counts samples up to the end of the page: 5 frames of 160 make 800. The header
    // pages carry no sound and stay at 0.
    EXPECT_EQ(first[2].granule, 800);
    ASSERT_EQ(first[2].packets.size(), 1u);
    EXPECT_EQ(speexFrames(first[2].packets[0]), 5);

    ASSERT_EQ(encoder.encodeWithData(std::span(pcm).subspan(800, 800), out), 0);
    const auto second = oggPages(out);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].granule, 1600);
    // Sequence numbers run on from the pages 0, 1 and 2 of the first call, and the headers are not
    // sent again.
    EXPECT_EQ(second[0].sequence, 3u);
    EXPECT_EQ(second[0].flags & 0x04, 0); // never end of stream

    // A call whose count is not a whole number of frames ends with a frame padded with silence.
    ASSERT_EQ(encoder.encodeWithData(std::span(pcm).first(170), out), 0);
    const auto padded = oggPages(out);
    ASSERT_EQ(padded.size(), 1u);
    // The granule grows by the samples given, 1600 + 170 = 1770, although the packet holds two
    // full frames, or 320 samples. The 150 samples of padding are not counted.
    EXPECT_EQ(padded[0].granule, 1770);
    EXPECT_EQ(speexFrames(padded[0].packets[0]), 2);
}

TEST(OggAudioEncoderTest, UseBeforeSetupFailsAndQualityIsBounded) {
    OggAudioEncoder encoder;
    const std::vector<int16_t> pcm(160);
    std::span<const uint8_t> out;
    EXPECT_EQ(encoder.encodeWithData(pcm, out), -1);
    EXPECT_TRUE(out.empty());

    // Each pair is the value given and the value kept: 0 is raised to 1, 25 is cut to 10, and the
    // bounds themselves pass unchanged.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 1}, {1, 1}, {4, 4}, {10, 10}, {25, 10}};
    for (auto [given, stored] : cases) {
        encoder.setCompressQuality(given);
        EXPECT_EQ(encoder.compressQuality(), stored) << given;
    }
}

TEST(OggAudioDecoderTest, EndsAndWaitsAsTheInputSays) {
    OggAudioDecoder decoder;
    ASSERT_TRUE(decoder.setup());
    std::vector<int16_t> frame(160);
    EXPECT_EQ(decoder.decodeWithData({}, frame), 0); // nothing read yet: more input needed

    // Header and comment pages only: the end, without a frame.
    OggAudioEncoder encoder;
    encoder.setRate(8000);
    encoder.setChannels(1);
    ASSERT_TRUE(encoder.setup());
    std::span<const uint8_t> headers;
    // An empty call after setup still brings out the two header pages, which makes a file without
    // any sound.
    ASSERT_EQ(encoder.encodeWithData({}, headers), 0);
    EXPECT_EQ(oggPages(headers).size(), 2u);
    EXPECT_EQ(decodeSpx(headers), std::vector<int16_t>{});
    // This decoder answered 0 above, when it had seen nothing. Now it has both header pages and no
    // audio page follows, so it reports the end.
    EXPECT_EQ(decoder.decodeWithData(headers, frame), -1);
}

TEST(OggAudioDecoderTest, PhraseSurvivesTheRoundTripAndCutsKeepWholeFrames) {
    const auto pcm = audiotest::speechLike(2.0, 8000);
    const auto file = encodeSpx(pcm);
    // The file is handed over in 1024-byte pieces, which need not line up with its pages, so the
    // decoder has to join pages across calls.
    const auto back = decodeSpx(file);
    ASSERT_EQ(back.size(), pcm.size()); // 16000 is 100 whole frames
    // The codec delays its output a little; the best alignment must resemble the input.
    double best = 0;
    // Tries delays of up to 399 samples, just under 50 ms at 8000 Hz, and keeps the best match.
    for (std::size_t lag = 0; lag < 400; ++lag) {
        best = std::max(best, audiotest::correlation(pcm, back, lag));
    }
    EXPECT_GT(best, 0.6);

    // A file cut mid-page plays every complete page's frames, then ends.
    const auto pages = oggPages(file);
    // Losing 30 bytes breaks only the last page. That page held the final 800 samples, so 15200 of
    // the 16000 remain.
    std::vector<uint8_t> cut(file.begin(), file.end() - 30);
    EXPECT_EQ(decodeSpx(cut).size(), pcm.size() - 800);

    // A corrupt body decodes what it can and ends without looping.
    std::vector<uint8_t> corrupt = file;
    // The two header pages take 108 and 36 bytes, 144 together. Starting at byte 200 leaves them
    // whole, so the damage falls on the audio pages alone.
    for (std::size_t i = 200; i < corrupt.size(); i += 7) {
        corrupt[i] ^= 0x5a;
    }
    // How many frames survive is left open; the check is only that no more samples come out than
    // went in.
    EXPECT_LE(decodeSpx(corrupt).size(), pcm.size());
}

TEST(MP3AudioEncoderTest, FlushesOnAnEmptyCallAndDecodesToItsLength) {
    const auto pcm = audiotest::speechLike(3.0, 16000);
    MP3AudioEncoder encoder;
    std::span<const uint8_t> out;
    EXPECT_EQ(encoder.encodeWithData(pcm, out), -1); // before setup
    encoder.setRate(16000);
    encoder.setChannels(1);
    ASSERT_TRUE(encoder.setup());
    std::vector<uint8_t> file;
    // Three seconds at 16000 Hz are 48000 samples, or 30 calls of 1600. The length must be a
    // multiple of 1600 here, because subspan does not clip its count.
    for (std::size_t at = 0; at < pcm.size(); at += 1600) {
        ASSERT_EQ(encoder.encodeWithData(std::span(pcm).subspan(at, 1600), out), 0);
        file.insert(file.end(), out.begin(), out.end());
    }
    ASSERT_EQ(encoder.encodeWithData({}, out), 0);
    EXPECT_FALSE(out.empty()); // the frames LAME held back
    file.insert(file.end(), out.begin(), out.end());
    encoder.finish();

    const auto decoded = media::Mp3::decode(file);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->sampleRate, 16000);
    // MP3 works in whole frames and the encoder adds some delay and padding, so the length is
    // compared with a tolerance.
    EXPECT_NEAR(decoded->duration(), 3.0, 0.1);

    testsupport::TempDir dir;
    // The stream is a temporary that closes at the end of the statement, so the whole file is on
    // disk before its duration is read.
    std::ofstream(dir / "v.mp3", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    const auto spx = encodeSpx(audiotest::speechLike(4.0, 8000));
    std::ofstream(dir / "v.spx", std::ios::binary)
        .write(reinterpret_cast<const char*>(spx.data()), static_cast<std::streamsize>(spx.size()));
    // A missing estimate becomes -1, which fails the comparison instead of reading an empty
    // optional.
    EXPECT_NEAR(media::estimatedDuration(dir / "v.mp3").value_or(-1), 3.0, 0.1);
    EXPECT_DOUBLE_EQ(media::estimatedDuration(dir / "v.spx").value_or(-1), 4.0);
    EXPECT_FALSE(media::estimatedDuration(dir / "missing.mp3"));
}

} // namespace
