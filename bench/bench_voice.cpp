// Voice recording and playback through the client's audio path beside the bare codec libraries doing the same
// work. Recording: 60 s of speech-like PCM from the microphone stand-in through the queue recorder (input
// queue buffers of 0.1 s, the encoder, the file) on a manual clock, to Speex in Ogg at 8 kHz and to MP3 at
// 16 kHz; the bare side encodes the same buffers with libspeex and liboggz, or LAME, and writes them out.
// Playback: the Speex file through the queue player into the unpaced null sink, beside liboggz and libspeex
// decoding it. "rtf" is seconds of audio per second of work.
#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Audio/AudioQueuePlayer.h"
#include "KNClasses/Floors/Audio/OggAudioDecoder.h"

#include "bench/BenchMain.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/media/InputQueue.h"
#include "platform/media/OutputQueue.h"
#include "tests/KNClasses/Floors/Audio/AudioSignals.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <lame/lame.h>
#include <oggz/oggz.h>
#include <speex/speex.h>
#include <speex/speex_header.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Six benchmarks turn the same length of speech-like sound into files and back, in pairs of client
// path and codec library. The client recording pair shares one function steered by a type number,
// while both playback benchmarks read one file that is recorded on first use, before their timing
// loops start. The microphone source, the current clock, the main run loop and the sink's pacing
// belong to the whole process, so each function sets what it needs before its work, and the clock
// and the pacing are put back afterwards.
constexpr double kSeconds = 60;

// Swaps in a manual clock for one scope. The members initialise in declaration order, so the old
// clock is captured before the constructor body replaces it, and the destructor puts it back.
struct Clocked {
    std::shared_ptr<base::Clock> previous = base::Clock::current();
    std::shared_ptr<base::ManualClock> clock = std::make_shared<base::ManualClock>();
    Clocked() { base::Clock::setCurrent(clock); }
    ~Clocked() { base::Clock::setCurrent(previous); }
};

// Type 1 selects 8 kHz and the Speex name, any other value 16 kHz and the MP3 name. The same
// number picks the recorder's settings, so the rate here has to agree with those. The signal is
// made before the loop and stays out of the measured time.
void recordThroughClient(benchmark::State& state, int type) {
    const int rate = type == 1 ? 8000 : 16000;
    testsupport::TempDir dir;
    media::Microphone::setSource(media::PcmAudio{rate, 1, audiotest::speechLike(kSeconds, rate)});
    const auto path = dir / (type == 1 ? "r.spx" : "r.mp3");
    for (auto _ : state) {
        Clocked clocked;
        auto recorder = AudioManager::defaultAudioRecorder();
        (void)recorder->recordWithURL(path, *AudioManager::defaultAudioSettingByType(type));
        // The manual clock moves only here: one call carries the recorder through the 60 seconds,
        // and stop() must follow it, or the recording would end at once. The loop is reset while
        // the manual clock is still current, so the next round doesn't inherit this round's loop.
        base::RunLoop::main().advanceBy(kSeconds);
        recorder->stop();
        base::RunLoop::resetMain();
    }
    // kIsRate divides the value by the measured time: 10 rounds taking 0.5 s give 60 * 10 / 0.5 =
    // 1200, and higher is faster.
    state.counters["rtf"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RecordSpx(benchmark::State& state) {
    recordThroughClient(state, 1);
}

void BM_RecordMp3(benchmark::State& state) {
    recordThroughClient(state, 2);
}

void BM_RecordSpxBare(benchmark::State& state) {
    testsupport::TempDir dir;
    const auto pcm = audiotest::speechLike(kSeconds, 8000);
    for (auto _ : state) {
        std::FILE* file = std::fopen((dir / "bare.spx").c_str(), "w+b");
        OGGZ* oggz = oggz_new(OGGZ_WRITE);
        const long serial = oggz_serialno_new(oggz);
        SpeexHeader header;
        speex_init_header(&header, 8000, 1, &speex_nb_mode);
        int bytes = 0;
        char* headerPacket = speex_header_to_packet(&header, &bytes);
        int64_t granule = 0;
        int64_t number = 0;
        // Wraps one packet for the Ogg stream and drains the resulting pages to the file before
        // returning. With a null guard liboggz copies the data, so callers may free or reuse their
        // buffer afterwards. Flushing after each packet ends the page there. Packet numbers run on
        // across calls: header 0, comment 1, first audio packet 2.
        auto feed = [&](unsigned char* data, long size, bool bos) {
            ogg_packet op{};
            op.packet = data;
            op.bytes = size;
            op.b_o_s = bos;
            op.granulepos = granule;
            op.packetno = number++;
            oggz_write_feed(oggz, &op, serial, OGGZ_FLUSH_AFTER, nullptr);
            unsigned char out[4096];
            for (long n; (n = oggz_write_output(oggz, out, sizeof out)) > 0;) {
                std::fwrite(out, 1, static_cast<std::size_t>(n), file);
            }
        };
        // A Speex stream opens with its header, the only packet marked as beginning of stream,
        // then the comment packet, then audio. Both go out with granule position 0.
        feed(reinterpret_cast<unsigned char*>(headerPacket), bytes, true);
        speex_header_free(headerPacket);
        unsigned char comment[8] = {};
        feed(comment, 8, false);
        void* encoder = speex_encoder_init(&speex_nb_mode);
        int vad = 1;
        int quality = 4;
        speex_encoder_ctl(encoder, SPEEX_SET_VAD, &vad);
        speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &quality);
        SpeexBits bits;
        speex_bits_init(&bits);
        // One packet holds 0.1 s: five narrowband frames of 160 samples, written into the same
        // bits after a single reset. Each pass reads 800 whole samples, so the length must be a
        // multiple of 800; 60 s at 8 kHz is 480,000 samples, or 600 packets.
        for (std::size_t at = 0; at < pcm.size(); at += 800) {
            speex_bits_reset(&bits);
            for (std::size_t f = 0; f < 5; ++f) {
                speex_encode_int(encoder, const_cast<short*>(pcm.data() + at + f * 160), &bits);
            }
            char packet[2048];
            const int size = speex_bits_write(&bits, packet, sizeof packet);
            // The granule position counts samples up to the packet's end, so it advances before
            // the feed: 800 for the first audio packet, 480,000 for the last.
            granule += 800;
            feed(reinterpret_cast<unsigned char*>(packet), size, false);
        }
        speex_bits_destroy(&bits);
        speex_encoder_destroy(encoder);
        oggz_close(oggz);
        std::fclose(file);
    }
    state.counters["rtf"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RecordMp3Bare(benchmark::State& state) {
    testsupport::TempDir dir;
    auto pcm = audiotest::speechLike(kSeconds, 16000);
    std::vector<unsigned char> out(8192);
    for (auto _ : state) {
        std::FILE* file = std::fopen((dir / "bare.mp3").c_str(), "w+b");
        lame_t lame = lame_init();
        lame_set_in_samplerate(lame, 16000);
        lame_set_num_channels(lame, 1);
        lame_init_params(lame);
        for (std::size_t at = 0; at < pcm.size(); at += 1600) {
            // The signal is mono, so the same samples are passed for both channels. LAME buffers
            // input across calls and may return 0 bytes; a negative result is an error code, which
            // the clamp turns into writing nothing.
            const int n = lame_encode_buffer(lame, pcm.data() + at, pcm.data() + at, 1600, out.data(),
                                             static_cast<int>(out.size()));
            std::fwrite(out.data(), 1, static_cast<std::size_t>(std::max(n, 0)), file);
        }
        // Fetches the frames LAME still holds, so it has to come after the last buffer and before
        // lame_close.
        const int n = lame_encode_flush(lame, out.data(), static_cast<int>(out.size()));
        std::fwrite(out.data(), 1, static_cast<std::size_t>(std::max(n, 0)), file);
        lame_close(lame);
        std::fclose(file);
    }
    state.counters["rtf"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The Speex file both playback sides read, recorded once through the client.
const std::filesystem::path& spxFile() {
    // Static, and declared before the path whose initialiser uses it, so the folder outlives this
    // call and the file stays readable for later repetitions.
    static testsupport::TempDir dir;
    static const std::filesystem::path path = [] {
        Clocked clocked;
        media::Microphone::setSource(media::PcmAudio{8000, 1, audiotest::speechLike(kSeconds, 8000)});
        auto recorder = AudioManager::defaultAudioRecorder();
        (void)recorder->recordWithURL(dir / "play.spx", *AudioManager::defaultAudioSettingByType(1));
        base::RunLoop::main().advanceBy(kSeconds);
        recorder->stop();
        base::RunLoop::resetMain();
        return dir / "play.spx";
    }();
    return path;
}

// Turns the player's finish callback into a flag that the playback loop polls.
struct Finished : AudioPlayerDelegate {
    bool done = false;
    void audioPlayerDidFinishPlaying(AudioPlayer&) override { done = true; }
};

void BM_PlaySpx(benchmark::State& state) {
    const auto& file = spxFile();
    media::OutputSink::setPaced(false);
    for (auto _ : state) {
        auto player = AudioQueuePlayer::create();
        player->registerAudioDecoder(std::make_unique<OggAudioDecoder>());
        auto finished = std::make_shared<Finished>();
        player->setDelegate(finished);
        player->prepareWithContentsOfURL(file);
        (void)player->playWithError();
        // Runs the loop step by step until the delegate reports the end; a false result from
        // runOnce also ends the wait.
        while (!finished->done && base::RunLoop::main().runOnce()) {
        }
    }
    media::OutputSink::setPaced(true);
    state.counters["rtf"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Decodes one packet, with the decoder and its bit buffer passed through the user pointer. Packets
// at granule position 0 or below, such as stream headers, are skipped. One packet can hold several
// frames, so decoding repeats until the decoder returns non-zero or no bits remain. Summing a
// sample of each frame keeps the output in use, and returning 0 lets liboggz read on.
int onPacket(OGGZ*, oggz_packet* zp, long, void* user) {
    auto* decode = static_cast<std::pair<void*, SpeexBits*>*>(user);
    if (zp->op.granulepos <= 0) {
        return 0;
    }
    speex_bits_read_from(decode->second, reinterpret_cast<char*>(zp->op.packet), static_cast<int>(zp->op.bytes));
    short frame[160];
    int64_t sum = 0;
    while (speex_decode_int(decode->first, decode->second, frame) == 0) {
        sum += frame[0];
        if (speex_bits_remaining(decode->second) <= 0) {
            break;
        }
    }
    benchmark::DoNotOptimize(sum);
    return 0;
}

void BM_PlaySpxBare(benchmark::State& state) {
    std::ifstream in(spxFile(), std::ios::binary);
    // The whole file is loaded before timing, so the loop measures unpacking and decoding without
    // disk reads.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        void* decoder = speex_decoder_init(&speex_nb_mode);
        SpeexBits bits;
        speex_bits_init(&bits);
        // Holds pointers to this round's decoder and bits, so both must live until the reader is
        // closed. One decoder serves the entire stream because Speex carries state from frame to
        // frame.
        std::pair<void*, SpeexBits*> decode{decoder, &bits};
        OGGZ* oggz = oggz_new(OGGZ_READ | OGGZ_AUTO);
        // Serial number -1 registers the callback for all streams in the file.
        oggz_set_read_callback(oggz, -1, &onPacket, &decode);
        for (std::size_t at = 0; at < bytes.size(); at += 1024) {
            oggz_read_input(oggz, const_cast<unsigned char*>(bytes.data()) + at,
                            static_cast<long>(std::min<std::size_t>(1024, bytes.size() - at)));
        }
        oggz_close(oggz);
        speex_bits_destroy(&bits);
        speex_decoder_destroy(decoder);
    }
    state.counters["rtf"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RecordSpx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordSpxBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordMp3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordMp3Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaySpx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaySpxBare)->Unit(benchmark::kMillisecond);

} // namespace

// Random interleaving mixes the repetitions of different benchmarks, so none may count on the
// microphone source or pacing another has left.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=3", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
