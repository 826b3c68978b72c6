// The feed voice player over the audio engine: taps by state, cache or stream, the notices and the clock.

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Audio/KVFileDataCache.h"
#include "tests/KNClasses/Floors/Audio/AudioFixture.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLTelemetry.h"

#include "platform/base/NotificationCenter.h"
#include "server/HttpListener.h"
#include "server/VoiceHost.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the button of a voice and records what the player tells it. The remaining time
// starts at -1, a value that shows no clock callback has come yet.
struct Button : AudioPlayObjDelegate {
    std::vector<int> states;
    double remaining = -1;
    void audioPlayObjStateChanged(KNNAudioPlayObject&, int state) override {
        // Repeats of the same state are dropped, so states lists changes and not the number of
        // callbacks.
        if (states.empty() || states.back() != state) {
            states.push_back(state);
        }
    }
    void audioPlayObjPlayTimeChanged(KNNAudioPlayObject&, double left) override { remaining = left; }
};

// Connects the feed player to the real audio engine and to a local voice host, and records four
// outputs: button states, action codes, read-tag notices and play reports. Voices come from
// voice(), either already in the cache or to be streamed from the listener. Most tests then tap
// with HandlePlayObjectAction and use the clock to carry the sound forward.
class FeedVoicePlayerTest : public audiotest::AudioFixture {
protected:
    FeedVoicePlayerTest() : listener("voice", [this](httplib::Server& s) { host.install(s); }) {
        auto engine = AudioManager::sharedInstance();
        engine->setAudioPlayer(AudioManager::defaultAudioPlayer());
        engine->setAudioRecorder(AudioManager::defaultAudioRecorder());
        player = KNNAudioPlayListManager::shareInstance();
        // The sink holds a pointer to this fixture, so the destructor has to remove it.
        KLTelemetry::setActionSink([this](std::string_view code) { actions.emplace_back(code); });
        auto& center = base::NotificationCenter::defaultCenter();
        tokens.push_back(center.addObserver(
            KNNAudioPlayListManager::kBeginDownLoadingNotification, [this](const base::Notification& n) {
                const auto object = n.objectAs<base::Value>();
                downloads.push_back(object ? (*object)["sourcetype"].asInt64().value_or(-1) : -1);
            }));
    }
    void SetUp() override { ASSERT_TRUE(listener.start("127.0.0.1", 0)); }
    ~FeedVoicePlayerTest() override {
        KLTelemetry::setActionSink(nullptr);
        host.setStopping(true);
        // Play-back is stopped before the listener, since a streamed voice may still be reading
        // from it.
        AudioManager::sharedInstance()->stopPlay();
        listener.stop();
    }

    // A listed voice with its button; cached: its MP3 is already in the voice cache under the URL.
    std::shared_ptr<KNNAudioPlayObject> voice(const std::string& name, int64_t owner, int source, bool cached,
                                              const std::shared_ptr<Button>& button) {
        auto object = std::make_shared<KNNAudioPlayObject>();
        object->url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/voice/" + name;
        // The key is the MD5 of the URL and also forms the end of the read-tag notice's name. The
        // file cache below is given the plain URL instead.
        object->objKey = NSStringEx::md5(object->url).value_or("");
        object->ownId = owner;
        object->sourceType = source;
        // Each voice is listed with one second, including those with 2s in their names.
        object->totalTime = 1;
        object->delegate = button;
        if (cached) {
            // The name must be one the voice host knows, because the result is dereferenced
            // unchecked.
            KVFileDataCache::sharedInstance()->storeData(*host.voice("/voice/" + name), object->url, 0);
        }
        player->addToPlayList(object);
        // Observed per voice, so heard receives the file name once for each read-tag notice.
        readTags.push_back(base::NotificationCenter::defaultCenter().addObserver(
            std::string(KNNAudioPlayListManager::kReadTagChangePrefix) + object->objKey,
            [this, name](const base::Notification&) { heard.push_back(name); }));
        return object;
    }

    server::VoiceHost host;
    server::HttpListener listener;
    std::shared_ptr<KNNAudioPlayListManager> player;
    std::vector<std::string> actions;
    std::vector<std::string> heard;
    std::vector<int64_t> downloads;
    std::vector<base::ObserverToken> tokens;
    std::vector<base::ObserverToken> readTags;
};

TEST_F(FeedVoicePlayerTest, CachedVoicePlaysFromTheFileAndCountsAsHeard) {
    auto button = std::make_shared<Button>();
    auto a = voice("a_1s.mp3", 1, KNNAudioPlayObject::kStatusVoice, true, button);
    player->HandlePlayObjectAction(*a);
    // With the file in the cache, the voice is playing as soon as the tap returns, and the
    // read-tag notice has been sent too.
    EXPECT_EQ(a->audioState, KNNAudioPlayObject::Playing);
    EXPECT_EQ(heard, std::vector<std::string>{"a_1s.mp3"});
    EXPECT_EQ(actions, std::vector<std::string>{"10911"});
    advanceBy(0.6);
    // After 0.6 s of a one-second voice about 0.4 s would be left, but the button is told at least
    // one.
    EXPECT_GE(button->remaining, 1.0); // never below one second while playing
    ASSERT_TRUE(playUntil([&] { return !player->currenPlayObject(); }, 3));
    EXPECT_EQ(button->states, (std::vector<int>{3, 1}));
    EXPECT_TRUE(downloads.empty()); // a cached voice is no play to report
    // A voice that played to its end is also gone from the list.
    EXPECT_FALSE(player->getAudioPlayObjByKey(a->objKey, 1));
}

TEST_F(FeedVoicePlayerTest, StreamedVoiceReportsItsFirstPlayWhenSoundBegins) {
    auto button = std::make_shared<Button>();
    auto b = voice("b_1s.mp3", 2, KNNAudioPlayObject::kPhotoVoice, false, button);
    player->HandlePlayObjectAction(*b);
    // Unlike a cached voice, a streamed one does not count as heard on the tap. The notice is
    // there by the time the voice has ended.
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(playUntil([&] { return !player->currenPlayObject(); }, 5));
    EXPECT_EQ(heard, std::vector<std::string>{"b_1s.mp3"});
    // The play report carries the source type of the voice.
    EXPECT_EQ(downloads, std::vector<int64_t>{KNNAudioPlayObject::kPhotoVoice});
    EXPECT_EQ(actions, std::vector<std::string>{"10912"});
    // Ensures front() and back() are valid and that there was at least one state between them.
    ASSERT_GE(button->states.size(), 3u);
    EXPECT_EQ(button->states.front(), 3);
    EXPECT_EQ(button->states.back(), 1);
    // The position of state 2 is left open, since how a stream loads may add further changes.
    EXPECT_TRUE(std::find(button->states.begin(), button->states.end(), 2) != button->states.end());
}

TEST_F(FeedVoicePlayerTest, TapsFollowTheState) {
    auto first = std::make_shared<Button>();
    auto second = std::make_shared<Button>();
    auto a = voice("a_2s.mp3", 1, KNNAudioPlayObject::kCommentVoice, true, first);
    auto b = voice("b_2s.mp3", 2, KNNAudioPlayObject::kCommentVoice, true, second);
    player->HandlePlayObjectAction(*a);
    advanceBy(0.3);
    // Pausing keeps the voice as the current one, so the next tap on it continues instead of
    // starting afresh.
    player->pause();
    EXPECT_EQ(a->audioState, KNNAudioPlayObject::Paused);
    player->HandlePlayObjectAction(*a); // resumes
    EXPECT_TRUE(AudioManager::sharedInstance()->isPlaying());
    // The key and owner passed here belong to b while a is current, so a must go on undisturbed.
    player->stopSpecial(b->objKey, 2); // not current: nothing
    EXPECT_TRUE(player->isCurrenPlayObject(*a));

    player->HandlePlayObjectAction(*b); // another voice: the first stops, the second starts
    // The first button is told of the stop by the tap on the second voice, with no separate call.
    EXPECT_EQ(first->states.back(), KNNAudioPlayObject::Stopped);
    ASSERT_TRUE(player->currenPlayObject());
    EXPECT_TRUE(player->isCurrenPlayObject(*b));
    EXPECT_EQ(b->audioState, KNNAudioPlayObject::Playing);

    player->HandlePlayObjectAction(*b); // the playing voice again: stops
    EXPECT_FALSE(player->currenPlayObject());
    EXPECT_TRUE(actions.empty()); // comment voices count no action
}

TEST_F(FeedVoicePlayerTest, ATapWhileOtherAudioPlaysOnlyStopsIt) {
    auto engine = AudioManager::sharedInstance();
    // A two-second voice put straight into the engine with a tag of its own. It is not in the feed
    // player's list.
    engine->addToPlayList(write("chat.spx", audiotest::spxBytes(2.0)), base::Value("chat-element"));
    engine->play();
    auto button = std::make_shared<Button>();
    auto a = voice("a_1s.mp3", 1, KNNAudioPlayObject::kStatusVoice, true, button);
    player->HandlePlayObjectAction(*a);
    EXPECT_FALSE(engine->playing());
    // The tapped voice may have become the current one, but it must not be playing. Starting it
    // takes another tap.
    EXPECT_FALSE(player->currenPlayObject() && player->currenPlayObject()->audioState == KNNAudioPlayObject::Playing);
}

TEST(KNNAudioPlayObjectTest, RemainderTime) {
    KNNAudioPlayObject o;
    // Before anything has played, the server's length is the answer as it stands.
    o.totalTime = 12;
    EXPECT_EQ(o.getRemainderTime(), 12);
    o.playTime = 4.5;
    // 12 - 4.5 is 7.5, and the fraction is cut off.
    EXPECT_EQ(o.getRemainderTime(), 7);
    o.realTotalTime = 10.2;
    // Once the real length is known it replaces the server's: 10.2 - 4.5 is 5.7, which gives 5.
    EXPECT_EQ(o.getRemainderTime(), 5);
    o.playTime = 11;
    // 10.2 - 11 is below zero, so the result falls back to 12 instead of going negative.
    EXPECT_EQ(o.getRemainderTime(), 12); // nothing left: the server's length
}

} // namespace
