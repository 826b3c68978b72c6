// The simulated audio device: WAV files, the output and input queues on the manual clock, and the MP3 stream
// parser.

#include "platform/media/AudioDevice.h"
#include "platform/media/InputQueue.h"
#include "platform/media/Mp3.h"
#include "platform/media/OutputQueue.h"
#include "platform/media/SdlAudioDevice.h"
#include "platform/media/SdlLibrary.h"
#include "platform/media/Wav.h"

#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> wavBytes(int rate, int channels, int bits, std::vector<uint8_t> data) {
    media::PcmAudio header{rate, channels, {}};
    auto bytes = media::Wav::write(header);
    bytes[34] = static_cast<uint8_t>(bits);
    bytes[32] = static_cast<uint8_t>(channels * bits / 8);
    const auto size = static_cast<uint32_t>(data.size());
    std::memcpy(bytes.data() + 40, &size, 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

TEST(WavTest, ReadsPcmAndRefusesTheRest) {
    const media::PcmAudio tone{8000, 1, {0, 1000, -1000, 32767, -32768}};
    const auto back = media::Wav::read(media::Wav::write(tone));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->samples, tone.samples);
    EXPECT_EQ(back->sampleRate, 8000);

    // 8-bit samples are centred on 128.
    const auto eight = media::Wav::read(wavBytes(8000, 1, 8, {128, 255, 0}));
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->samples, (std::vector<int16_t>{0, 127 << 8, -128 << 8}));

    // A data chunk cut inside a stereo frame keeps the whole frames.
    auto cut = wavBytes(16000, 2, 16, {1, 0, 2, 0, 3, 0, 4, 0});
    cut.resize(cut.size() - 3);
    const auto stereo = media::Wav::read(cut);
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->samples, (std::vector<int16_t>{1, 2}));

    auto adpcm = media::Wav::write(tone);
    adpcm[20] = 2; // not PCM
    EXPECT_FALSE(media::Wav::read(adpcm));
    EXPECT_FALSE(media::Wav::read(std::vector<uint8_t>{'R', 'I', 'F', 'F'}));
}

TEST(WavTest, MonoMixAndResampling) {
    const media::PcmAudio stereo{16000, 2, {100, 300, 100, 300, 100, 300, 100, 300}};
    const auto mono = media::Wav::toMono(stereo, 16000);
    EXPECT_EQ(mono.samples, (std::vector<int16_t>{200, 200, 200, 200}));
    const media::PcmAudio second{16000, 1, std::vector<int16_t>(16000, 5)};
    const auto half = media::Wav::toMono(second, 8000);
    EXPECT_EQ(half.samples.size(), 8000u);
    EXPECT_DOUBLE_EQ(half.duration(), 1.0);
}

class QueueTest : public testsupport::RunLoopFixture {};

TEST_F(QueueTest, OutputPlaysOnTheClockAndPausesInPlace) {
    std::vector<int> played;
    auto queue = media::OutputQueue::create(8000, media::OutputQueue::CallbackThread::MainRunLoop,
                                            [&](media::OutputQueue&, int buffer) { played.push_back(buffer); });
    const std::vector<int16_t> tenth(800, 1000);
    for (int i = 0; i < 3; ++i) {
        queue->enqueue(queue->allocateBuffer(800), tenth);
    }
    ASSERT_EQ(queue->start(), 0);
    advanceBy(0.15);
    EXPECT_EQ(played, std::vector<int>{0});
    double sampleTime = 0;
    ASSERT_EQ(queue->currentSampleTime(sampleTime), 0);
    EXPECT_NEAR(sampleTime, 1200, 1);
    queue->pause();
    advanceBy(1);
    ASSERT_EQ(queue->currentSampleTime(sampleTime), 0);
    EXPECT_NEAR(sampleTime, 1200, 1);
    queue->start();
    queue->stop(false); // after what is queued
    advanceBy(0.25);
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2}));
    runUntilIdle();
    EXPECT_FALSE(queue->isRunning());
    EXPECT_NEAR(queue->levels().average, 1000 / 32768.0, 1e-4);
    queue->dispose();
    ASSERT_EQ(media::OutputSink::log().entries().size(), 1u);
    EXPECT_TRUE(media::OutputSink::log().entries()[0].starts_with("output 8000 Hz 2400 frames "));
}

// What a real output was handed, in order.
struct RecordingDevice : media::AudioDevice {
    struct Stream : media::AudioStream {
        explicit Stream(std::vector<std::string>& events) : events(events) {}
        void write(std::span<const int16_t> samples) override {
            events.push_back("write " + std::to_string(samples.size()) + " " + std::to_string(samples[0]));
        }
        void clear() override { events.push_back("clear"); }
        void setPaused(bool paused) override { events.push_back(paused ? "pause" : "resume"); }
        bool drain(double) override { return true; }
        std::vector<std::string>& events;
    };
    // A microphone whose samples the test hands in.
    struct Capture : media::AudioCapture {
        explicit Capture(std::shared_ptr<std::deque<int16_t>> taken) : taken(std::move(taken)) {}
        std::size_t available() const override { return taken->size(); }
        std::size_t read(std::span<int16_t> out) override {
            const std::size_t n = std::min(out.size(), taken->size());
            std::copy_n(taken->begin(), n, out.begin());
            taken->erase(taken->begin(), taken->begin() + std::ptrdiff_t(n));
            return n;
        }
        std::shared_ptr<std::deque<int16_t>> taken;
    };
    std::unique_ptr<media::AudioStream> openStream(int sampleRate) override {
        events.push_back("open " + std::to_string(sampleRate));
        return std::make_unique<Stream>(events);
    }
    std::unique_ptr<media::AudioCapture> openCapture(int sampleRate) override {
        events.push_back("capture " + std::to_string(sampleRate));
        return std::make_unique<Capture>(microphone);
    }
    std::vector<std::string> events;
    std::shared_ptr<std::deque<int16_t>> microphone = std::make_shared<std::deque<int16_t>>();
};

TEST_F(QueueTest, WithADeviceEachBufferReachesItAsItStartsAndStopsCutIt) {
    auto device = std::make_shared<RecordingDevice>();
    media::OutputSink::setDevice(device);
    auto queue = media::OutputQueue::create(8000, media::OutputQueue::CallbackThread::MainRunLoop, nullptr);
    for (int16_t level : {1000, 2000, 3000}) {
        queue->enqueue(queue->allocateBuffer(800), std::vector<int16_t>(800, level));
    }
    queue->setVolume(0.5);
    ASSERT_EQ(queue->start(), 0);
    advanceBy(0.15);
    queue->pause();
    advanceBy(1);
    queue->start();
    advanceBy(0.06);
    queue->stop(true);
    runUntilIdle();
    EXPECT_EQ(device->events, (std::vector<std::string>{"open 8000", "write 800 500", "write 800 1000", "pause",
                                                        "resume", "write 800 1500", "clear"}));
    queue->dispose();
    media::OutputSink::setDevice(nullptr);
}

// SDL's disk driver writes what the device plays to a file: the desktop output without a sound card. SDL's audio
// is up only while a stream is open: while up, it lists the sound cards every few seconds on a thread of its own.
TEST(SdlAudioDeviceTest, TheDiskDriverGetsThePlayedSamples) {
    testsupport::TempDir dir;
    const auto file = dir / "played.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    // The driver reads its file's name when a stream opens.
    struct Unset {
        ~Unset() {
            ::unsetenv("SDL_AUDIODRIVER");
            ::unsetenv("SDL_DISKAUDIOFILE");
        }
    } unset;
    const auto device = media::SdlAudioDevice::open();
    ASSERT_TRUE(device) << "SDL's disk audio driver did not open";
    EXPECT_EQ(media::SdlLibrary::get()->WasInit(SDL_INIT_AUDIO), 0u) << "up before anything plays";
    std::vector<int16_t> voice(4000);
    for (size_t i = 0; i < voice.size(); ++i) {
        voice[i] = static_cast<int16_t>(8000 * std::sin(double(i) * 0.05) + (i % 7));
    }
    {
        auto stream = device->openStream(16000);
        ASSERT_TRUE(stream);
        EXPECT_NE(media::SdlLibrary::get()->WasInit(SDL_INIT_AUDIO), 0u);
        stream->write(voice);
        // Real time: the driver takes a buffer every 64 ms; the bound only guards a stalled device.
        ASSERT_TRUE(stream->drain(30));
    }
    EXPECT_EQ(media::SdlLibrary::get()->WasInit(SDL_INIT_AUDIO), 0u) << "still up with no stream open";
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    ASSERT_GE(samples.size(), voice.size());
    // The voice whole, and only silence around it (a paused SDL device writes silence).
    const auto at = std::search(samples.begin(), samples.end(), voice.begin(), voice.end());
    ASSERT_NE(at, samples.end());
    const auto silent = [](int16_t s) { return s == 0; };
    EXPECT_TRUE(std::all_of(samples.begin(), at, silent));
    EXPECT_TRUE(std::all_of(at + std::ptrdiff_t(voice.size()), samples.end(), silent));
}

TEST_F(QueueTest, InputReadsTheMicrophoneThenSilenceAndHandsBackAnEmptyBuffer) {
    media::Microphone::setSource(media::PcmAudio{16000, 1, std::vector<int16_t>(2400, 700)}); // 0.15 s
    std::vector<std::size_t> sizes;
    std::vector<int16_t> last;
    auto queue = media::InputQueue::create(8000, [&](media::InputQueue& q, int buffer, std::span<const int16_t> s) {
        sizes.push_back(s.size());
        last.assign(s.begin(), s.end());
        if (!s.empty()) {
            q.enqueue(buffer);
        }
    });
    ASSERT_TRUE(queue);
    EXPECT_FALSE(media::InputQueue::create(44100, nullptr)); // 8 or 16 kHz only
    for (int i = 0; i < 3; ++i) {
        queue->enqueue(queue->allocateBuffer(800));
    }
    queue->start();
    advanceBy(0.1);
    EXPECT_EQ(last.front(), 700);
    advanceBy(0.1); // half microphone, half silence
    EXPECT_EQ(last[399], 700);
    EXPECT_EQ(last[400], 0);
    queue->stop();
    EXPECT_EQ(sizes, (std::vector<std::size_t>{800, 800, 0}));
    advanceBy(1);
    EXPECT_EQ(sizes.size(), 3u);
}

TEST_F(QueueTest, WithoutAMicrophoneFileInputRecordsTheDevicesCaptureABufferOnlyWhenFull) {
    auto device = std::make_shared<RecordingDevice>();
    media::OutputSink::setDevice(device);
    std::vector<std::vector<int16_t>> handed;
    auto queue = media::InputQueue::create(8000, [&](media::InputQueue& q, int buffer, std::span<const int16_t> s) {
        handed.emplace_back(s.begin(), s.end());
        if (!s.empty()) {
            q.enqueue(buffer);
        }
    });
    queue->enqueue(queue->allocateBuffer(400));
    queue->enqueue(queue->allocateBuffer(400));
    ASSERT_EQ(queue->start(), 0);
    EXPECT_EQ(device->events, (std::vector<std::string>{"capture 8000"}));
    device->microphone->assign(300, 5); // the device ran behind: a buffer waits for the rest
    advanceBy(0.05);
    EXPECT_TRUE(handed.empty());
    device->microphone->insert(device->microphone->end(), 500, 6);
    advanceBy(0.02);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].size(), 400u);
    EXPECT_EQ(handed[0][299], 5);
    EXPECT_EQ(handed[0][300], 6);
    advanceBy(0.05);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_TRUE(std::all_of(handed[1].begin(), handed[1].end(), [](int16_t s) { return s == 6; }));
    queue->stop();
    EXPECT_TRUE(handed.back().empty());
    // A microphone file, as tests and the device profile give, goes before the device.
    media::Microphone::setSource(media::PcmAudio{8000, 1, std::vector<int16_t>(400, 9)});
    queue = media::InputQueue::create(
        8000, [&](media::InputQueue&, int, std::span<const int16_t> s) { handed.emplace_back(s.begin(), s.end()); });
    queue->enqueue(queue->allocateBuffer(400));
    queue->start();
    advanceBy(0.06);
    EXPECT_EQ(handed.back(), std::vector<int16_t>(400, 9));
    EXPECT_EQ(device->events.size(), 1u);
    queue->dispose();
    media::OutputSink::setDevice(nullptr);
}

// The disk driver's microphone reads its file: what it holds is what the client records.
TEST(SdlAudioDeviceTest, TheDiskDriversMicrophoneFileIsCaptured) {
    testsupport::TempDir dir;
    const auto file = dir / "spoken.raw";
    std::vector<int16_t> voice(3000);
    for (size_t i = 0; i < voice.size(); ++i) {
        voice[i] = static_cast<int16_t>(6000 * std::sin(double(i) * 0.07) + 1);
    }
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(voice.data()), voice.size() * 2);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILEIN", file.c_str(), 1);
    // Paced: without a delay the driver pours silence after the file's end as fast as it can, and a test
    // thread that wakes late finds the voice already pushed out of the bounded queue.
    ::setenv("SDL_DISKAUDIODELAY", "20", 1);
    struct Unset {
        ~Unset() {
            for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILEIN", "SDL_DISKAUDIODELAY"}) {
                ::unsetenv(name);
            }
        }
    } unset;
    const auto device = media::SdlAudioDevice::open();
    ASSERT_TRUE(device) << "SDL's disk audio driver did not open";
    auto capture = device->openCapture(16000);
    ASSERT_TRUE(capture);
    // SDL's thread reads the file; the bound only guards a stalled driver.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (capture->available() < voice.size() && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    std::vector<int16_t> taken(voice.size());
    ASSERT_EQ(capture->read(taken), voice.size());
    EXPECT_EQ(taken, voice);
}

TEST(Mp3StreamParserTest, SkipsTheTagAndCutsFrames) {
    // Two MPEG-2 layer III frames at 16 kHz, 32 kbit/s: 144 bytes each, after a 20-byte ID3v2 tag.
    std::vector<uint8_t> bytes = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10};
    bytes.resize(20, 0);
    for (int f = 0; f < 3; ++f) {
        const std::size_t at = bytes.size();
        bytes.resize(at + 144, 0);
        bytes[at] = 0xff;
        bytes[at + 1] = 0xf3; // MPEG-2, layer III, no CRC
        bytes[at + 2] = 0x48; // 32 kbit/s, 16 kHz
        bytes[at + 3] = 0xc4; // mono
    }
    std::size_t packets = 0;
    media::Mp3StreamParser parser(
        {nullptr, [&](std::span<const uint8_t>, std::span<const media::PacketDescription> p) { packets += p.size(); }});
    // Fed in small pieces, as a network would.
    for (std::size_t at = 0; at < bytes.size(); at += 7) {
        parser.parse(std::span<const uint8_t>(bytes).subspan(at, std::min<std::size_t>(7, bytes.size() - at)));
    }
    EXPECT_EQ(parser.dataOffset(), 20);
    EXPECT_EQ(packets, 3u);
    ASSERT_TRUE(parser.format());
    EXPECT_EQ(parser.format()->sampleRate, 16000);
    EXPECT_EQ(parser.format()->framesPerPacket, 576u);
    EXPECT_EQ(parser.bitRate(), 32000u);
    bool exact = false;
    EXPECT_EQ(parser.byteOffsetForPacket(2, exact), 288);
    EXPECT_TRUE(exact);
    EXPECT_EQ(parser.byteOffsetForPacket(10, exact), 1440);
    EXPECT_FALSE(exact);
}

} // namespace
