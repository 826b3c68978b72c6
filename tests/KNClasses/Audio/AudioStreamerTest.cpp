// The HTTP stream player against the stand-in's voice host: what it plays, what it keeps in the cache, and how
// it fails.

#include "KNClasses/Audio/AudioStreamer.h"
#include "KNClasses/Audio/KVFileDataCache.h"
#include "tests/KNClasses/Audio/AudioFixture.h"

#include "platform/base/FileManager.h"
#include "server/HttpListener.h"
#include "server/VoiceHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace {

// Plays short files from a local HTTP server through AudioStreamer and checks the reported events,
// the error codes and the cached file. Time is partly simulated: playUntil moves the test clock
// while real threads fetch and decode. A test arms a fault on the voice host, opens the path,
// waits for an event or an error, and then looks at the cache under the full URL. StreamEvents
// gathers what the delegate is told, and the fixture takes player and server down in a fixed
// order.
struct StreamEvents : AudioStreamPlayerDelegate {
    std::vector<std::string> log;
    std::vector<int64_t> errors;
    void AudioStreamPlayerStartPlaying(AudioStreamer&) override { note("start"); }
    void audioStreamPlayerBuffingData(AudioStreamer&) override { note("buffering"); }
    void audioStreamPlayerReallyPlaying(AudioStreamer&) override { note("playing"); }
    void audioStreamPlayerDidFinishPlaying(AudioStreamer&) override { note("finished"); }
    void audioStreamPlayerDidOccurError(AudioStreamer&, const net::Error& error) override {
        EXPECT_EQ(error.domain(), "AudioStreamer");
        errors.push_back(error.code());
        note("error");
    }
    // Repeats in a row are folded into one entry, so a player that reports buffering many times
    // leaves one "buffering". Error codes bypass this and are kept one by one, which lets a test
    // notice an error reported twice.
    void note(const std::string& what) {
        if (log.empty() || log.back() != what) {
            log.push_back(what);
        }
    }
    bool saw(const std::string& what) const { return std::find(log.begin(), log.end(), what) != log.end(); }
};

class AudioStreamerTest : public audiotest::AudioFixture {
protected:
    // The lambda uses `host`, which is declared before `listener` and therefore already exists
    // here and outlives it on destruction.
    AudioStreamerTest() : listener("voice", [this](httplib::Server& s) { host.install(s); }) {}
    // Port 0 lets the system pick a free port; url() reads the real one from the listener
    // afterwards.
    void SetUp() override { ASSERT_TRUE(listener.start("127.0.0.1", 0)); }
    // The host is told to stop first, so that replies it is holding back can end. Then the player
    // stops reading, and the listener closes last, when nobody is using it.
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
    // Replaces the previous player, so a test that opens several streams waits for the old one to
    // be idle first. The delegate is set before start() so that the first events are not missed.
    void open(const std::string& path) {
        streamer = AudioStreamer::create(url(path));
        streamer->setDelegate(events);
        streamer->start();
    }
    // Moves the clock in steps while the network and the queue's thread catch up.
    bool playUntil(const std::function<bool()>& done, double seconds) {
        // A limit of 4 seconds means about 40 steps, each waiting up to 0.05 for the condition and
        // then moving the clock by 0.1.
        for (double t = 0; t < seconds; t += 0.1) {
            if (runUntil(done, 0.05)) {
                return true;
            }
            advanceBy(0.1);
        }
        // One last wait without moving the clock, for work that is finished but not yet reported.
        return runUntil(done, 1.0);
    }
    // The key is the complete URL including the port, and the type selects which of the separate
    // caches is asked.
    bool cached(const std::string& path, int type) {
        return KVFileDataCache::sharedInstance()->isCacheFileExistByKey(url(path), type);
    }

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
    // The file must be in the cache of type 0 and not in the one for downloaded voices. Comparing
    // its size with the served file shows that the whole stream was written, not just the part
    // played by then.
    EXPECT_TRUE(cached("/voice/short_1s.mp3", 0));
    EXPECT_FALSE(cached("/voice/short_1s.mp3", KVFileDataCache::kDownloadVoices));
    const auto file = KVFileDataCache::sharedInstance()->cachePathForKey(url("/voice/short_1s.mp3"), 0);
    EXPECT_EQ(std::filesystem::file_size(file), host.voice("/voice/short_1s.mp3")->size());
}

TEST_F(AudioStreamerTest, BadRepliesFailWithTheirCodes) {
    struct Case {
        server::VoiceFault fault;
        int64_t code;
    };
    // A reply that is not audio at all, a web page or a missing file, gives 1. A reply that starts
    // as a voice but cannot be played through, junk or cut short, gives 7.
    const Case cases[] = {{server::VoiceFault::HtmlPage, 1},
                          {server::VoiceFault::NotFound, 1},
                          {server::VoiceFault::JunkBody, 7},
                          {server::VoiceFault::TruncatedBody, 7}};
    for (const auto& c : cases) {
        // A fresh recorder for each case, otherwise the error of the case before would end the
        // wait at once.
        events = std::make_shared<StreamEvents>();
        const std::string path = "/voice/bad_3s.mp3";
        host.failNext(path, c.fault);
        open(path);
        ASSERT_TRUE(playUntil([&] { return !events->errors.empty(); }, 6)) << c.code;
        // Compares the whole list, so a failure that is reported twice does not pass.
        EXPECT_EQ(events->errors, std::vector<int64_t>{c.code});
        EXPECT_FALSE(cached(path, 0)); // no partial file under the URL
        // The next round replaces the player, so this one has to come to rest first.
        ASSERT_TRUE(runUntil([&] { return streamer->isIdle(); }));
    }
}

TEST_F(AudioStreamerTest, PauseFreezesProgressAndStopReturnsPromptly) {
    // The body is sent in pieces the test lets go, 30 of them here, which keeps the stream from
    // being over before it is paused.
    host.failNext("/voice/long_6s.mp3", server::VoiceFault::SlowChunks);
    host.releaseChunks(30);
    open("/voice/long_6s.mp3");
    ASSERT_TRUE(playUntil([&] { return streamer->isPlaying() && streamer->progress() > 0.5; }, 6));
    streamer->pause();
    ASSERT_TRUE(streamer->isPaused());
    // The clock then moves 2 seconds with the player paused. Progress that was computed from the
    // clock alone would grow by that much.
    const double held = streamer->progress();
    advanceBy(2);
    EXPECT_DOUBLE_EQ(streamer->progress(), held);
    streamer->pause(); // resumes
    EXPECT_TRUE(streamer->isPlaying());

    // Measured with the real clock, as the simulated one does not advance during stop(). The call
    // has to come back even though the stream is still unfinished.
    const auto before = std::chrono::steady_clock::now();
    streamer->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1100));
    EXPECT_TRUE(streamer->isIdle());
    EXPECT_FALSE(cached("/voice/long_6s.mp3", 0)); // stopped before the end: nothing in the voice cache
}

TEST_F(AudioStreamerTest, RedirectedStreamPlays) {
    host.failNext("/voice/moved_1s.mp3", server::VoiceFault::Redirect);
    open("/voice/moved_1s.mp3");
    ASSERT_TRUE(playUntil([&] { return events->saw("finished"); }, 4));
    EXPECT_TRUE(events->errors.empty());
    // The extension is looked up regardless of capitals in the first case and in plain lower case
    // in the second.
    EXPECT_EQ(AudioStreamer::hintForFileExtension("MP3"), 0x4d504733u);
    EXPECT_EQ(AudioStreamer::hintForFileExtension("aac"), 0x61647473u);
}

// A TLS voice host whose certificate no authority signed: the stream must not be read.
TEST_F(AudioStreamerTest, UntrustedHttpsHostFails) {
    // Key and certificate belong to the test and are freed at its end, after the server that uses
    // them has stopped.
    EVP_PKEY* key = EVP_RSA_gen(2048);
    ASSERT_NE(key, nullptr);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from now for 3600 seconds, so the dates give no reason for refusal.
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same name and the certificate is signed with its own key, which
    // makes it self-signed.
    X509_set_issuer_name(cert, name);
    // Signing comes last because the signature covers the fields set above. The call returns the
    // signature's length, and 0 on failure.
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
    httplib::SSLServer tls(cert, key);
    host.install(tls);
    // Binding happens before the thread starts, so the port is known when the URL is built.
    // Listening blocks, which is why it gets a thread of its own.
    const int port = tls.bind_to_any_port("127.0.0.1");
    std::thread serving([&tls] { tls.listen_after_bind(); });

    const std::string path = "/voice/tls_1s.mp3";
    streamer = AudioStreamer::create("https://127.0.0.1:" + std::to_string(port) + path);
    streamer->setDelegate(events);
    streamer->start();
    ASSERT_TRUE(playUntil([&] { return !events->errors.empty(); }, 5));
    EXPECT_EQ(events->errors, std::vector<int64_t>{7});
    EXPECT_EQ(host.requestCount(path), 0u); // the handshake failed before any request
    EXPECT_FALSE(KVFileDataCache::sharedInstance()->isCacheFileExistByKey(
        "https://127.0.0.1:" + std::to_string(port) + path, 0));
    streamer->stop();
    // stop() makes the blocked listen call return; without it join() would wait forever. The
    // thread must be joined before it goes out of scope, or the program is terminated.
    tls.stop();
    serving.join();
    X509_free(cert);
    EVP_PKEY_free(key);
}

} // namespace
