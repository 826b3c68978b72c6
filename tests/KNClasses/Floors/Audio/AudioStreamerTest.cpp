// The HTTP stream player against the stand-in's voice host: what it plays, what it keeps in the cache, and how
// it fails.

#include "KNClasses/Floors/Audio/AudioStreamer.h"
#include "KNClasses/Floors/Audio/KVFileDataCache.h"
#include "tests/KNClasses/Floors/Audio/AudioFixture.h"

#include "platform/base/FileManager.h"
#include "platform/net/TrustSettings.h"
#include "server/HttpListener.h"
#include "server/TlsAuthority.h"
#include "server/VoiceHost.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Streams clips from an HTTP server on the loopback address and judges the streamer by its
// delegate events, its state and the files in the voice cache. A test that wants a bad reply or a
// slow one tells the host so before open, because open starts the stream at once. The tests then
// move the clock with playUntil until an event or state shows up, or wait with runUntil where the
// clock is to stand still. Cache entries are keyed by the full URL, port included, and type 0 is
// where a finished stream is expected.
struct StreamEvents : AudioStreamPlayerDelegate {
    std::vector<std::string> log;
    std::vector<int64_t> errors;
    void AudioStreamPlayerStartPlaying(AudioStreamer&) override { note("start"); }
    void audioStreamPlayerBuffingData(AudioStreamer&) override { note("buffering"); }
    void audioStreamPlayerReallyPlaying(AudioStreamer&) override { note("playing"); }
    void audioStreamPlayerDidFinishPlaying(AudioStreamer&) override { note("finished"); }
    void audioStreamPlayerDidOccurError(AudioStreamer&, const base::Status& error) override {
        EXPECT_EQ(error.domain(), "AudioStreamer");
        errors.push_back(error.code());
        note("error");
    }
    // Drops only repeats in a row: buffering, buffering, playing, buffering is kept as buffering,
    // playing, buffering. Errors are also counted in their own list, so a repeated one is not
    // hidden.
    void note(const std::string& what) {
        if (log.empty() || log.back() != what) {
            log.push_back(what);
        }
    }
    bool saw(const std::string& what) const { return std::find(log.begin(), log.end(), what) != log.end(); }
};

class AudioStreamerTest : public audiotest::AudioFixture {
protected:
    AudioStreamerTest() : listener("voice", [this](httplib::Server& s) { host.install(s); }) {}
    // Started here and not in the constructor, where ASSERT cannot be used. Port 0 lets the system
    // pick a free port, so url() gives a usable address only after this.
    void SetUp() override { ASSERT_TRUE(listener.start("127.0.0.1", 0)); }
    // The host is told first, so that a handler still holding chunks back can end before the
    // listener is stopped. The streamer is null when no test body has opened one.
    ~AudioStreamerTest() override {
        host.setStopping(true);
        if (streamer) {
            streamer->stop();
        }
        listener.stop();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(listener.port()) + path;
    }
    void open(const std::string& path) {
        streamer = AudioStreamer::create(url(path));
        // Set before the start, so that the first events are not missed.
        streamer->setDelegate(events);
        streamer->start();
    }
    bool cached(const std::string& path, int type) {
        return KVFileDataCache::sharedInstance()->isCacheFileExistByKey(url(path), type);
    }

    // Declared before the listener, whose routes refer to it, so it is built first and destroyed
    // last.
    server::VoiceHost host;
    server::HttpListener listener;
    std::shared_ptr<StreamEvents> events = std::make_shared<StreamEvents>();
    std::shared_ptr<AudioStreamer> streamer;
};

TEST_F(AudioStreamerTest, AShortStreamPlaysAndEndsInTheVoiceCache) {
    open("/voice/short_1s.mp3");
    ASSERT_TRUE(playUntil([&] { return events->saw("finished"); }, 4));
    EXPECT_TRUE(events->errors.empty());
    EXPECT_TRUE(events->saw("playing"));
    EXPECT_TRUE(streamer->isIdle());
    EXPECT_TRUE(cached("/voice/short_1s.mp3", 0));
    // Once the stream has finished, its file is found under type 0 and not under the download
    // type.
    EXPECT_FALSE(cached("/voice/short_1s.mp3", KVFileDataCache::kDownloadVoices));
    const auto file = KVFileDataCache::sharedInstance()->cachePathForKey(url("/voice/short_1s.mp3"), 0);
    // The same size as the host's clip: the whole body was kept, not just the part played by some
    // moment.
    EXPECT_EQ(std::filesystem::file_size(file), host.voice("/voice/short_1s.mp3")->size());
}

TEST_F(AudioStreamerTest, BadRepliesFailWithTheirCodes) {
    struct Case {
        server::VoiceFault fault;
        int64_t code;
    };
    // Replies that are not audio by status or page fail with 1; a body that starts as a normal
    // reply but is junk or cut short fails with 7.
    const Case cases[] = {{server::VoiceFault::HtmlPage, 1},
                          {server::VoiceFault::NotFound, 1},
                          {server::VoiceFault::JunkBody, 7},
                          {server::VoiceFault::TruncatedBody, 7}};
    for (const auto& c : cases) {
        // A new log for each case, so an error from the round before cannot satisfy the wait
        // below.
        events = std::make_shared<StreamEvents>();
        const std::string path = "/voice/bad_3s.mp3";
        host.failNext(path, c.fault);
        open(path);
        ASSERT_TRUE(playUntil([&] { return !events->errors.empty(); }, 6)) << c.code;
        // Comparing the whole list also shows that the error was reported exactly once.
        EXPECT_EQ(events->errors, std::vector<int64_t>{c.code});
        EXPECT_FALSE(cached(path, 0)); // no partial file under the URL
        // The next round replaces the streamer, so this one has to come to rest first.
        ASSERT_TRUE(runUntil([&] { return streamer->isIdle(); }));
    }
}

TEST_F(AudioStreamerTest, PauseFreezesProgressAndStopEndsTheStreamWithoutTheClock) {
    host.failNext("/voice/long_6s.mp3", server::VoiceFault::SlowChunks);
    // Thirty chunks are enough to get past half a second of playback, while the transfer stays
    // open for the pause and the stop.
    host.releaseChunks(30);
    open("/voice/long_6s.mp3");
    // The stand-in holds the chunks after the thirtieth back: that transfer never ends.
    ASSERT_TRUE(playUntil([&] { return streamer->isPlaying() && streamer->progress() > 0.5; }, 6,
                          [&] { return host.waitForWaitingChunk(std::chrono::milliseconds(0)); }));
    streamer->pause();
    ASSERT_TRUE(streamer->isPaused());
    const double held = streamer->progress();
    // Two seconds of clock with the stream paused; progress has to be the same to the last digit.
    advanceBy(2);
    EXPECT_DOUBLE_EQ(streamer->progress(), held);
    // The call is a toggle: on a paused stream it plays on.
    streamer->pause(); // resumes
    EXPECT_TRUE(streamer->isPlaying());

    // The streamer's thread may wait for a buffer to play out, which only the clock brings: the stop wakes it,
    // and the streamer comes to rest with the clock standing.
    streamer->stop();
    // A wait that does not move the clock, unlike playUntil; a stop that needed a buffer to play
    // out would time out here.
    EXPECT_TRUE(runUntil([&] { return streamer->isIdle(); }));
    EXPECT_FALSE(cached("/voice/long_6s.mp3", 0)); // stopped before the end: nothing in the voice cache
}

TEST_F(AudioStreamerTest, RedirectedStreamPlays) {
    host.failNext("/voice/moved_1s.mp3", server::VoiceFault::Redirect);
    open("/voice/moved_1s.mp3");
    // The delegate sees an ordinary playback: the redirect is followed without an error.
    ASSERT_TRUE(playUntil([&] { return events->saw("finished"); }, 4));
    EXPECT_TRUE(events->errors.empty());
    EXPECT_EQ(AudioStreamer::hintForFileExtension("MP3"), 0x4d504733u);
    EXPECT_EQ(AudioStreamer::hintForFileExtension("aac"), 0x61647473u);
}

// TLS voice hosts under the run's own authority: the trusted one plays into the cache; a certificate for
// another name, or one no authority signed, is refused before any request.
TEST_F(AudioStreamerTest, HttpsPlaysOnlyFromATrustedHostOfTheRightName) {
    server::TlsAuthority authority;
    ASSERT_TRUE(authority.writeCaFile(dir.path() / "ca.pem"));
    // Adds the run's authority to the trusted ones for the whole process, which is why it is
    // cleared at the end of the test.
    ASSERT_TRUE(net::TrustSettings::setExtraCaFile(dir.path() / "ca.pem"));
    struct Case {
        const char* what;
        server::TlsAuthority::Identity identity;
        bool plays;
    };
    const Case cases[] = {
        {"trusted", authority.issue({"127.0.0.1"}), true},
        {"other name", authority.issue({"other.invalid"}), false},
        {"self-signed", server::TlsAuthority::selfSigned("127.0.0.1"), false},
    };
    for (const auto& c : cases) {
        events = std::make_shared<StreamEvents>();
        // Serves the plain listener's routes over TLS, so the same host answers and counts the
        // requests for both.
        server::HttpListener tls("voice-tls", listener.routes(), server::TlsAuthority::serverFactory(c.identity), 2);
        ASSERT_TRUE(tls.start("127.0.0.1", 0)) << c.what;
        // Both refused cases share one path, and only the trusted case uses the other, so a file
        // or request of the trusted one cannot be mistaken for theirs.
        const std::string path = std::string("/voice/tls_") + (c.plays ? "ok" : "refused") + "_1s.mp3";
        const std::string address = "https://127.0.0.1:" + std::to_string(tls.port()) + path;
        // Read before the start and compared afterwards, so the check holds whatever the path's
        // count was by then.
        const uint64_t asked = host.requestCount(path);
        streamer = AudioStreamer::create(address);
        streamer->setDelegate(events);
        streamer->start();
        if (c.plays) {
            ASSERT_TRUE(playUntil([&] { return events->saw("finished"); }, 4)) << c.what;
            EXPECT_TRUE(events->errors.empty()) << c.what;
            EXPECT_TRUE(KVFileDataCache::sharedInstance()->isCacheFileExistByKey(address, 0)) << c.what;
        } else {
            ASSERT_TRUE(playUntil([&] { return !events->errors.empty(); }, 5)) << c.what;
            // A list with the single code 7, the same one a broken body gives: a refused handshake
            // has no code of its own.
            EXPECT_EQ(events->errors, std::vector<int64_t>{7}) << c.what;
            EXPECT_EQ(host.requestCount(path), asked) << c.what; // the handshake failed before any request
            EXPECT_FALSE(KVFileDataCache::sharedInstance()->isCacheFileExistByKey(address, 0)) << c.what;
        }
        // The client goes first, so that the server does not stop under an open stream.
        streamer->stop();
        tls.stop();
    }
    net::TrustSettings::clearExtraCaFile();
}

} // namespace
