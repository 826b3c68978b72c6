// The file player and the queue recorder on the simulated device: which files each takes, pause and resume,
// the end of a file, and what a recording writes.

#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Audio/AudioQueuePlayer.h"
#include "KNClasses/Floors/Audio/AudioQueueRecorder.h"
#include "KNClasses/Floors/Audio/OggAudioDecoder.h"
#include "KNClasses/Floors/Audio/RemoteIORecorder.h"
#include "tests/KNClasses/Floors/Audio/AudioFixture.h"

#include "platform/media/InputQueue.h"
#include "platform/media/Mp3.h"
#include "platform/media/OutputQueue.h"
#include "platform/media/SdlAudioDevice.h"
#include "platform/media/Wav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Plays and records short clips on a simulated device and checks the outcome through the
// delegate's counters, the returned status and the files on disk. Time moves only when a test
// calls advanceBy, which is why positions can be checked to within hundredths of a second. Each
// player test gets a new AudioQueuePlayer with the Ogg decoder registered; it prepares a file,
// plays it and then moves the clock. The recorder tests set the microphone's source first and
// compare file sizes before and after the stop to see what the stop itself writes. Device, wav
// folder and start failures are set on static members of media::OutputSink, so they reach
// whichever player or recorder starts next.
struct PlayerEvents : AudioPlayerDelegate {
    int finished = 0;
    std::vector<base::Status> errors;
    void audioPlayerDidFinishPlaying(AudioPlayer&) override { ++finished; }
    void audioPlayerDidOccurError(AudioPlayer&, const base::Status& error) override { errors.push_back(error); }
};

class AudioPlayerTest : public audiotest::AudioFixture {
protected:
    AudioPlayerTest() {
        player = AudioQueuePlayer::create();
        // The player needs this decoder for spx files; the "a.ogg" case below shows what happens
        // to an extension that no decoder claims.
        player->registerAudioDecoder(std::make_unique<OggAudioDecoder>());
        player->setDelegate(events);
    }
    std::shared_ptr<AudioQueuePlayer> player;
    std::shared_ptr<PlayerEvents> events = std::make_shared<PlayerEvents>();
};

TEST_F(AudioPlayerTest, ExtensionsPickThePlayer) {
    EXPECT_TRUE(AudioPlayer::canProcessedBySystemPlayer("MP3"));
    EXPECT_TRUE(AudioPlayer::canProcessedBySystemPlayer(""));
    EXPECT_FALSE(AudioPlayer::canProcessedBySystemPlayer("spx"));
    EXPECT_NE(player->decoderCanProcessAudioFile("SPX"), nullptr);

    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        bool plays;
        int64_t code;
    };
    const Case cases[] = {
        {"a.SPX", audiotest::spxBytes(0.5), true, 0},
        {"a.MP3", audiotest::mp3Bytes(0.5), true, 0},
        {"a.ogg", audiotest::spxBytes(0.5), false, 1}, // no decoder for the extension
    };
    for (const auto& c : cases) {
        // Preparing succeeds for "a.ogg" too, as the file is there; the unknown extension only
        // shows when play is called, as code 1.
        ASSERT_TRUE(player->prepareWithContentsOfURL(write(c.name, c.bytes))) << c.name;
        const auto played = player->playWithError();
        EXPECT_EQ(played.has_value(), c.plays) << c.name;
        // A successful play counts as code 0, so one comparison covers both outcomes.
        EXPECT_EQ(played ? 0 : played.error().code(), c.code) << c.name;
        player->stop();
    }
    EXPECT_FALSE(player->prepareWithContentsOfURL(dir / "missing.spx"));
    // A failed prepare leaves no URL set, although the cases before it had each prepared a file.
    EXPECT_FALSE(player->url());
}

TEST_F(AudioPlayerTest, SpeexPlaysToItsEndAtEightKilohertz) {
    ASSERT_TRUE(player->prepareWithContentsOfURL(write("v.spx", audiotest::spxBytes(1.0))));
    ASSERT_TRUE(player->playWithError());
    advanceBy(0.5);
    EXPECT_TRUE(player->playing());
    EXPECT_GT(player->averagePower(), 0.0f);
    // 0.5 + 0.6 = 1.1 s, a tenth past the end of the one-second clip.
    advanceBy(0.6);
    EXPECT_EQ(events->finished, 1);
    EXPECT_FALSE(player->playing());
    ASSERT_EQ(media::OutputSink::log().entries().size(), 1u);
    // 8000 frames at 8000 Hz are the whole second, and the single log entry shows it went through
    // one output.
    EXPECT_TRUE(media::OutputSink::log().entries()[0].starts_with("output 8000 Hz 8000 frames"));
}

// A voice message heard through the desktop's output: SDL's disk driver writes what the device played to a file,
// which holds the decoded voice the queue played.
TEST_F(AudioPlayerTest, AVoiceMessageIsHeardThroughTheDesktopsOutput) {
    // SDL reads both variables when its audio driver starts, so they have to be set before
    // SdlAudioDevice::open below.
    const auto heard = dir / "heard.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", heard.c_str(), 1);
    // A failed ASSERT returns from the test at once, so the cleanup sits in a destructor.
    // Environment, device and wav folder belong to the whole process and would otherwise change
    // the tests that run afterwards.
    struct Unset {
        ~Unset() {
            for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"}) {
                ::unsetenv(name);
            }
            media::OutputSink::setDevice(nullptr);
            media::OutputSink::setWavFolder(std::nullopt);
        }
    } unset;
    // On a desktop the device plays along with the clock; here the clock is manual and runs ahead of the device,
    // so a stream hands the device what it was given when it closes, and waits (in real time) until it is played.
    struct Draining : media::AudioDevice {
        struct Stream : media::AudioStream {
            explicit Stream(std::unique_ptr<media::AudioStream> inner) : inner(std::move(inner)) {}
            // All samples collected so far go to SDL in one write, then the close waits up to 30
            // seconds for them to be played. This runs before the inner stream is destroyed.
            // EXPECT is used because ASSERT, which returns a value-less return, cannot stand in a
            // destructor.
            ~Stream() override {
                inner->write(given);
                EXPECT_TRUE(inner->drain(30));
            }
            void write(std::span<const int16_t> samples) override {
                given.insert(given.end(), samples.begin(), samples.end());
            }
            // Does nothing, so that a clear before the close cannot drop the samples held for the
            // device.
            void clear() override {}
            void setPaused(bool paused) override { inner->setPaused(paused); }
            bool drain(double seconds) override { return inner->drain(seconds); }
            std::unique_ptr<media::AudioStream> inner;
            std::vector<int16_t> given;
        };
        explicit Draining(std::shared_ptr<media::AudioDevice> sdl) : sdl(std::move(sdl)) {}
        std::unique_ptr<media::AudioStream> openStream(int rate) override {
            auto inner = sdl->openStream(rate);
            // A stream SDL could not open stays null instead of being wrapped, so the caller still
            // sees the failure.
            return inner ? std::make_unique<Stream>(std::move(inner)) : nullptr;
        }
        std::unique_ptr<media::AudioCapture> openCapture(int) override { return nullptr; }
        std::shared_ptr<media::AudioDevice> sdl;
    };
    const auto sdl = media::SdlAudioDevice::open();
    ASSERT_TRUE(sdl) << "SDL's disk audio driver did not open";
    media::OutputSink::setDevice(std::make_shared<Draining>(sdl));
    // The sink's own recording of what was played, read back below as the reference for SDL's
    // file.
    media::OutputSink::setWavFolder(dir / "played");
    std::filesystem::create_directories(dir / "played");

    ASSERT_TRUE(player->prepareWithContentsOfURL(write("v.spx", audiotest::spxBytes(1.0))));
    ASSERT_TRUE(player->playWithError());
    advanceBy(1.1);
    EXPECT_EQ(events->finished, 1);
    player->stop();
    // Closing the stream is what hands SDL its samples, so the player is let go and pending work
    // is run before either file is read.
    player.reset();
    runUntilIdle();

    const auto played = media::Wav::readFile(dir / "played" / "1.wav");
    ASSERT_TRUE(played);
    ASSERT_EQ(played->samples.size(), 8000u);
    std::ifstream in(heard, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // The raw file has no header, just two bytes a sample; an odd last byte is left out by the
    // division.
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    ASSERT_GE(samples.size(), played->samples.size());
    // A paused SDL device writes silence, so the voice comes after some: whole and in order.
    EXPECT_NE(std::search(samples.begin(), samples.end(), played->samples.begin(), played->samples.end()),
              samples.end());
    // Without this an all-zero recording would pass the search above, as it would match the
    // leading silence.
    EXPECT_TRUE(std::any_of(played->samples.begin(), played->samples.end(), [](int16_t s) { return s != 0; }));
}

TEST_F(AudioPlayerTest, PauseHoldsThePositionAndAFailedResumeSaysSo) {
    ASSERT_TRUE(player->prepareWithContentsOfURL(write("v.spx", audiotest::spxBytes(1.0))));
    ASSERT_TRUE(player->playWithError());
    advanceBy(0.3);
    player->pause();
    // Five seconds pass while paused, far more than the 0.7 s left, so a position that still moved
    // would end the file here.
    advanceBy(5);
    EXPECT_EQ(events->finished, 0);

    // Only the next start fails. The player has to stay paused at 0.3 s, so that the second
    // attempt can go on from there.
    media::OutputSink::failNextStarts(1);
    const auto resumed = player->playWithError();
    ASSERT_FALSE(resumed);
    EXPECT_EQ(resumed.error().domain(), "AudioPlayer");
    EXPECT_TRUE(player->paused());

    EXPECT_TRUE(player->playWithError());
    // 0.3 + 0.69 = 0.99 s, just short of the end; the 0.02 s after it makes 1.01 s. A resume that
    // started over or skipped ahead would miss this window.
    advanceBy(0.69);
    EXPECT_EQ(events->finished, 0);
    advanceBy(0.02);
    EXPECT_EQ(events->finished, 1);
}

TEST_F(AudioPlayerTest, DamagedSpeexFilesEndOrFail) {
    // Cut mid-page: every whole frame plays, then the end.
    auto bytes = audiotest::spxBytes(1.0);
    // Taking 20 bytes off the end leaves the last page shorter than its header says.
    bytes.resize(bytes.size() - 20);
    ASSERT_TRUE(player->prepareWithContentsOfURL(write("cut.spx", bytes)));
    ASSERT_TRUE(player->playWithError());
    advanceBy(2);
    EXPECT_EQ(events->finished, 1);
    EXPECT_TRUE(events->errors.empty());

    // Not Ogg at all: an error, not an endless read.
    ASSERT_TRUE(player->prepareWithContentsOfURL(write("junk.spx", std::vector<uint8_t>(5000, 0x41))));
    // Play itself succeeds on junk: the fault is found while decoding and reaches the delegate as
    // code 2 once the clock moves.
    ASSERT_TRUE(player->playWithError());
    advanceBy(1);
    ASSERT_EQ(events->errors.size(), 1u);
    EXPECT_EQ(events->errors[0].code(), 2);
    EXPECT_FALSE(player->playing());
}

class AudioRecorderTest : public audiotest::AudioFixture {
protected:
    std::shared_ptr<AudioRecorder> recorder = AudioManager::defaultAudioRecorder();
};

TEST_F(AudioRecorderTest, EncoderAndBuffersFollowTheExtension) {
    struct Case {
        std::string name;
        int type;
        int64_t code; // 0: records
        std::size_t bufferBytes;
    };
    // Settings alone do not choose the encoder: wav with type 1 settings is refused with code 3.
    // The match is case-sensitive here, so "r.SPX" is refused as well, while the player takes
    // "a.SPX". The 1600 bytes for spx are a tenth of the 16000 that the input unit test below
    // expects for one second of the same settings.
    const Case cases[] = {{"r.spx", 1, 0, 1600}, {"r.mp3", 2, 0, 3200}, {"r.wav", 1, 3, 0}, {"r.SPX", 1, 3, 0}};
    for (const auto& c : cases) {
        const auto path = dir / c.name;
        const auto started = recorder->recordWithURL(path, *AudioManager::defaultAudioSettingByType(c.type));
        EXPECT_EQ(started.has_value(), c.code == 0) << c.name;
        if (started) {
            // The cast relies on the default recorder being the queue recorder; the base type is
            // what the manager hands out.
            EXPECT_EQ(static_cast<AudioQueueRecorder&>(*recorder).bufferByteSize(), c.bufferBytes) << c.name;
            recorder->stop();
        } else {
            EXPECT_EQ(started.error().domain(), "AudioRecorder");
            EXPECT_EQ(started.error().code(), c.code) << c.name;
            // A refused start must not leave an empty file behind.
            EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
        }
    }
    const auto noFile = recorder->recordWithURL(std::nullopt, *AudioManager::defaultAudioSettingByType(1));
    ASSERT_FALSE(noFile);
    EXPECT_EQ(noFile.error().code(), 1);
    // An empty value stands for absent settings and has its own code, 2, apart from the missing
    // file's 1.
    const auto noSettings = recorder->recordWithURL(dir / "r.spx", base::Value());
    ASSERT_FALSE(noSettings);
    EXPECT_EQ(noSettings.error().code(), 2);
}

TEST_F(AudioRecorderTest, RecordsTheMicrophoneAndFlushesMp3OnStop) {
    media::PcmAudio voice{16000, 1, audiotest::speechLike(2.0, 16000)};
    // Two seconds of voice, enough for the one-second Speex recording and the one-second MP3
    // recording that follow.
    media::Microphone::setSource(voice);

    const auto spx = dir / "r.spx";
    ASSERT_TRUE(recorder->recordWithURL(spx, *AudioManager::defaultAudioSettingByType(1)));
    advanceBy(1.0);
    EXPECT_DOUBLE_EQ(recorder->getRecordTime(), 1.0);
    EXPECT_GT(recorder->averagePower(), 0.0f);
    // Taken while still recording, so that any difference after the stop is what the stop wrote.
    const auto sizeBeforeStop = std::filesystem::file_size(spx);
    recorder->stop();
    EXPECT_EQ(std::filesystem::file_size(spx), sizeBeforeStop); // a Speex stop adds nothing
    EXPECT_EQ(recorder->getRecordTime(), 0);
    // The fallback of -1 makes a file whose length cannot be read fail the comparison.
    EXPECT_DOUBLE_EQ(media::estimatedDuration(spx).value_or(-1), 1.0);

    const auto mp3 = dir / "r.mp3";
    ASSERT_TRUE(recorder->recordWithURL(mp3, *AudioManager::defaultAudioSettingByType(2)));
    advanceBy(1.0);
    const auto mp3BeforeStop = std::filesystem::file_size(mp3);
    recorder->stop();
    EXPECT_GT(std::filesystem::file_size(mp3), mp3BeforeStop); // the encoder's last frames
    // MP3 is stored in whole frames with encoder padding, so the length only comes near one
    // second, unlike the exact Speex length above.
    EXPECT_NEAR(media::estimatedDuration(mp3).value_or(-1), 1.0, 0.15);
}

// The recorder on the input unit: whole seconds rendered and written as they fill, nothing added on stop, and
// every configuration failure ends the start with its reason.
TEST_F(AudioRecorderTest, TheInputUnitRecorderWritesEachSecondAsItFills) {
    media::PcmAudio voice{8000, 1, audiotest::speechLike(3.0, 8000)};
    media::Microphone::setSource(voice);
    RemoteIORecorder unit;
    unit.registeEncoder(std::make_unique<OggAudioEncoder>());
    const auto spx = dir / "unit.spx";
    ASSERT_TRUE(unit.recordWithURL(spx, *AudioManager::defaultAudioSettingByType(1)));
    // 8000 samples of two bytes on one channel.
    EXPECT_EQ(unit.bufferByteSize(), 16000u) << "one second at 8 kHz";
    advanceBy(0.9);
    EXPECT_EQ(std::filesystem::file_size(spx), 0u) << "nothing before the first second is full";
    // Now at 0.9 + 1.6 = 2.5 s: two buffers have filled and been written, and half a second waits
    // in the third.
    advanceBy(1.6);
    const auto written = std::filesystem::file_size(spx);
    EXPECT_GT(written, 0u);
    // This recorder reports 0 here even after 2.5 s of input, so its progress shows in the file
    // size instead.
    EXPECT_EQ(unit.currentTime(), 0);
    unit.stop();
    EXPECT_FALSE(unit.isRecording());
    EXPECT_EQ(std::filesystem::file_size(spx), written) << "the half second after the last full one is lost";
    EXPECT_DOUBLE_EQ(media::estimatedDuration(spx).value_or(-1), 2.0);

    // A rate the unit cannot take, and a unit that will not start.
    const auto odd = unit.recordWithURL(
        dir / "odd.spx", base::Value(base::Dictionary{{"rate", base::Value(44100)}, {"channels", base::Value(1)}}));
    ASSERT_FALSE(odd);
    EXPECT_EQ(odd.error().message(), "Couldn't open AudioUnit component (ID=-50)");
    // The refused rate ends the start without leaving a file.
    EXPECT_FALSE(std::filesystem::exists(dir / "odd.spx"));
    // The output sink's switch also fails the start of the input unit.
    media::OutputSink::failNextStarts(1);
    const auto stuck = unit.recordWithURL(dir / "stuck.spx", *AudioManager::defaultAudioSettingByType(1));
    ASSERT_FALSE(stuck);
    EXPECT_EQ(stuck.error().code(), -66681);
    EXPECT_FALSE(unit.isRecording());
    // The parent folder does not exist, so the file cannot be created; the start has to return
    // that as an error with a text.
    const auto noFolder = unit.recordWithURL(dir / "none" / "x.spx", *AudioManager::defaultAudioSettingByType(1));
    ASSERT_FALSE(noFolder);
    EXPECT_FALSE(noFolder.error().message().empty());
}

} // namespace
