// The audio engine on the manual clock: the play list, record states, routes, proximity, interruptions,
// system sounds and the notices' info maps.

#include "KNClasses/Floors/Audio/AudioManager.h"
#include "tests/KNClasses/Floors/Audio/AudioFixture.h"

#include "platform/base/Lifecycle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/media/AudioSession.h"
#include "platform/media/SystemSound.h"
#include "platform/media/Wav.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

namespace {

// Records what the manager reports. A play notice becomes a line such as "start A", made of the
// event and the item's tag, and its full info map goes into `infos`. Record failures and
// interruptions add a line to `log` only, so the two lists share indexes only as long as there are
// none of those.
struct Notices : AudioManagerDelegate {
    std::vector<std::string> log;
    std::vector<base::Value> infos;
    void add(std::string what, const base::Value& info) {
        const auto tag = info["userInfo"].asString();
        // An item without a text tag is logged with "-".
        log.push_back(what + " " + (tag ? std::string(*tag) : "-"));
        infos.push_back(info);
    }
    void audioStartPlayWithInfo(AudioManager&, const base::Value& info) override { add("start", info); }
    void playAudioFailedWithInfo(AudioManager&, const base::Value& info) override { add("failed", info); }
    void playAudioFinishedWithInfo(AudioManager&, const base::Value& info) override { add("finished", info); }
    void playAudioPauseWithInfo(AudioManager&, const base::Value& info) override { add("pause", info); }
    void replayAudioWithInfo(AudioManager&, const base::Value& info) override { add("replay", info); }
    void recordAudioFailedWithError(AudioManager&, const base::Status& error) override {
        log.push_back("record failed " + std::to_string(error.code()) + " " + AudioError::description(error));
    }
    void audioManagerBeginInterruption(AudioManager&) override { log.push_back("interruption begin"); }
    void audioManagerEndInterruption(AudioManager&) override { log.push_back("interruption end"); }
};

// The manager is a shared instance that outlives each test, so the constructor gives it the
// default players and recorder again and turns proximity monitoring back on. The base class has
// already pointed file storage at the temporary folder, and the member initializers have made
// `notices` before the body adds it as a delegate.
class AudioManagerTest : public audiotest::AudioFixture {
protected:
    AudioManagerTest() {
        manager = AudioManager::sharedInstance();
        manager->setAudioPlayer(AudioManager::defaultAudioPlayer());
        manager->setAudioRecorder(AudioManager::defaultAudioRecorder());
        manager->setAudioStreamerPlayer(AudioManager::defaultAudioStreamPlayer());
        manager->setProximityMonitoringEnabled(true);
        manager->addDelegate(notices);
    }
    bool logged(const std::string& line) const { return media::AudioSession::log().contains(line); }

    std::shared_ptr<AudioManager> manager;
    std::shared_ptr<Notices> notices = std::make_shared<Notices>();
};

TEST_F(AudioManagerTest, PlayListPlaysInOrderAndFailuresMoveOn) {
    manager->play(); // nothing queued: nothing happens, not even a route change
    EXPECT_TRUE(media::AudioSession::log().entries().empty());

    const auto a = write("a.spx", audiotest::spxBytes(0.5));
    const auto b = write("b.spx", audiotest::spxBytes(0.5));
    manager->addToPlayList(a, base::Value("A"));
    manager->addToPlayList(dir.str() + "/missing.spx", base::Value("M"));
    manager->addToPlayList(b, base::Value("B"));
    manager->play();
    EXPECT_TRUE(manager->isPlaying());
    EXPECT_TRUE(ui::Application::sharedInstance().isIdleTimerDisabled());
    // A lasts 0.5 s, so this step of 0.6 s covers its end, the failure of the missing file and the
    // start of B. The next step of 0.6 s is again longer than B.
    advanceBy(0.6);
    // The missing file fails at once and the next one starts.
    EXPECT_EQ(notices->log, (std::vector<std::string>{"start A", "finished A", "failed M", "start B"}));
    advanceBy(0.6);
    EXPECT_EQ(notices->log.back(), "finished B");
    EXPECT_FALSE(manager->playing());
    EXPECT_FALSE(manager->currentPlayingAudioObject());
    // The idle timer is off while the list plays and is allowed again once the last item has
    // ended.
    EXPECT_FALSE(ui::Application::sharedInstance().isIdleTimerDisabled());
    EXPECT_EQ(media::AudioSession::sharedInstance().category(), media::SessionCategory::PlayAndRecord);
}

TEST_F(AudioManagerTest, NoticesCarryWhatTheItemHas) {
    manager->addToPlayList(dir.str() + "/none.spx", base::Value());
    manager->play();
    // The failure is reported inside play() itself, so the notice is there without moving the
    // clock.
    ASSERT_EQ(notices->infos.size(), 1u);
    const base::Value& info = notices->infos[0];
    EXPECT_EQ(info["audioFilePath"].asString().value_or(""), dir.str() + "/none.spx");
    // An empty tag leaves the key out of the map instead of adding a null entry.
    EXPECT_FALSE(info.contains("userInfo"));
    EXPECT_EQ(info["error"]["domain"].asString().value_or(""), "AudioPlayer"); // even without a tag
    EXPECT_EQ(info["error"]["code"].asInt64(), 1);
    EXPECT_EQ(info["error"]["message"].asString().value_or(""), AudioPlayer::kNoDecoderMessage);

    const base::Value tagged = AudioManager::infoFor({"p", base::Value("t"), 1, 1});
    // Without an error the map holds just the path and the tag.
    EXPECT_EQ(tagged.size(), 2u);
    // A stream's codes come without a text of their own.
    const base::Status streamFailure = AudioError::streamer(7);
    // The text is made from the error code, here 7, so a stream failure still has a message to
    // show.
    EXPECT_EQ(AudioManager::infoFor({"u", base::Value(), 1, 0}, &streamFailure)["error"]["message"].asString(),
              "The operation couldn’t be completed. (AudioStreamer error 7.)");
}

TEST_F(AudioManagerTest, PauseResumeAndRemovingThePlayingItem) {
    const auto a = write("a.spx", audiotest::spxBytes(1.0));
    const auto b = write("b.spx", audiotest::spxBytes(0.5));
    manager->addToPlayList(a, base::Value("A"));
    manager->addToPlayList(b, base::Value("B"));
    manager->play();
    advanceBy(0.2);
    manager->pasusePlay();
    EXPECT_TRUE(manager->isPaused());
    // play() on a paused item continues it and reports "replay"; it does not start the item again.
    manager->play();
    EXPECT_EQ(notices->log, (std::vector<std::string>{"start A", "pause A", "replay A"}));

    // Removing the item that plays ends it with a "finished" notice and starts the next one within
    // the same call, before the clock moves.
    manager->removeFromPlayListByFilePath(a);
    EXPECT_EQ(notices->log, (std::vector<std::string>{"start A", "pause A", "replay A", "finished A", "start B"}));
    manager->removeFromPlayListByFilePath("not/queued.spx"); // nothing
    EXPECT_EQ(notices->log.size(), 5u);
}

TEST_F(AudioManagerTest, RecordStatesFollowStartsAndStops) {
    const std::string path = dir.str() + "/r.spx";
    manager->startRecord(path, 1);
    // The states seen in this test are 0 for idle, 1 for a start under way, 2 for a stop requested
    // during the start, and 3 for recording. startRecord() returns in state 1, and the run loop
    // has to turn before 3 is reached.
    EXPECT_EQ(manager->recordState(), 1);
    EXPECT_TRUE(manager->recording());
    ASSERT_TRUE(runUntil([&] { return manager->recordState() == 3; }));
    advanceBy(1.0);
    // Only advanceBy() moves the manual clock, so the recorded length can be compared exactly.
    EXPECT_DOUBLE_EQ(manager->getRecordTimeLen(), 1.0);
    manager->stopRecord();
    EXPECT_EQ(manager->recordState(), 0);
    EXPECT_DOUBLE_EQ(AudioManager::getEstimateDuration(path), 1.0);

    // A stop while the start still runs: 2, and the recorder is stopped when the start finishes.
    manager->startRecord(path, 1);
    manager->stopRecord();
    EXPECT_EQ(manager->recordState(), 2);
    ASSERT_TRUE(runUntil([&] { return manager->recordState() == 0; }));
    EXPECT_FALSE(manager->audioRecorder()->isRecording());

    // ... and a start in between turns it back into a recording.
    manager->startRecord(path, 1);
    manager->stopRecord();
    manager->startRecord(path, 1);
    // The second start withdraws the waiting stop: the state goes from 2 back to 1 and then on to
    // 3 without passing through 0.
    EXPECT_EQ(manager->recordState(), 1);
    ASSERT_TRUE(runUntil([&] { return manager->recordState() == 3; }));
    // Ends the recording so that the next start begins from idle.
    manager->stopRecord();

    manager->startRecord(dir.str() + "/r.wav", 1); // no encoder
    // The format is judged while the start runs, so the failure arrives later: the state falls
    // back to 0 and the delegate gets code 3.
    ASSERT_TRUE(runUntil([&] { return manager->recordState() == 0; }));
    EXPECT_EQ(notices->log.back(), "record failed 3 录音格式错误,未查找到对应的编码器");
    manager->startRecord(path, 7); // a type without settings records nothing and reports nothing
    // The queue and the run loop are emptied first, so that a late notice would be seen. The log
    // still holds one line, the failure of r.wav.
    base::DispatchQueue::global().drain();
    runUntilIdle();
    EXPECT_EQ(notices->log.size(), 1u);
}

TEST_F(AudioManagerTest, GoingToTheBackgroundEndsARecording) {
    manager->startRecord(dir.str() + "/r.spx", 1);
    ASSERT_TRUE(runUntil([&] { return manager->recordState() == 3; }));
    // Called directly, the way leaving the foreground would reach the manager. The recording ends
    // within the call, and the delegate hears of it as a failure with code 0, not as a normal
    // stop.
    manager->applicationWillResignActive();
    EXPECT_EQ(manager->recordState(), 0);
    EXPECT_EQ(notices->log, (std::vector<std::string>{"record failed 0 录音被后台事件打断"}));
}

TEST_F(AudioManagerTest, RoutesFollowHeadsetAndEar) {
    manager->applicationDidBecomeActive();
    EXPECT_EQ(media::AudioSession::sharedInstance().category(), media::SessionCategory::MediaPlayback);
    manager->addToPlayList(write("a.spx", audiotest::spxBytes(2.0)), base::Value("A"));
    manager->play();
    auto& session = media::AudioSession::sharedInstance();
    // Without a headset, playing goes to the speaker, and the proximity sensor is watched so that
    // the sound can move to the earpiece.
    EXPECT_EQ(session.routeOverride(), media::RouteOverride::Speaker);
    EXPECT_TRUE(session.proximityMonitoringEnabled());

    session.setProximity(true); // to the ear: earpiece
    // A proximity change reaches the manager through the run loop, so the loop must turn before
    // the route is checked. The route changes further down take effect within the call.
    runUntilIdle();
    EXPECT_TRUE(AudioManager::nearEar());
    EXPECT_EQ(session.routeOverride(), media::RouteOverride::None);
    session.setProximity(false);
    runUntilIdle();
    EXPECT_EQ(session.routeOverride(), media::RouteOverride::Speaker);

    session.setRoute("Headphone", 1); // plugged in
    EXPECT_EQ(session.routeOverride(), media::RouteOverride::None);
    // With a headset in, the ear no longer decides the route, so the sensor is switched off until
    // the headset is pulled out.
    EXPECT_FALSE(session.proximityMonitoringEnabled());
    EXPECT_TRUE(manager->hasHeadset());
    session.setRoute("Speaker", 2); // pulled out while playing
    EXPECT_EQ(session.routeOverride(), media::RouteOverride::Speaker);
    EXPECT_TRUE(session.proximityMonitoringEnabled());
}

TEST_F(AudioManagerTest, InterruptionEndRetriesActivationOnTheClock) {
    manager->applicationDidBecomeActive();
    auto& session = media::AudioSession::sharedInstance();
    // `failures` is how many activation attempts are made to fail, and `endAfter` is the time in
    // seconds until the end of the interruption is reported.
    struct Case {
        int failures;
        double endAfter;
    };
    // With no failure the end is reported at once. Three failures take 1.5 s, one retry every 0.5
    // s. Fifty would need 25 s at that pace, but the manager stops waiting after 5 s and reports
    // the end anyway.
    for (const Case c : {Case{0, 0.0}, Case{3, 1.5}, Case{50, 5.0}}) {
        notices->log.clear();
        session.setActivationFailures(c.failures);
        session.injectInterruption(media::InterruptionState::Begin);
        session.injectInterruption(media::InterruptionState::End);
        if (c.endAfter > 0) {
            // Looks just before and just after the expected moment. For 1.5 s that is 1.49 s, with
            // only the beginning logged, and 1.51 s, with the end logged as well.
            advanceBy(c.endAfter - 0.01);
            EXPECT_EQ(notices->log, (std::vector<std::string>{"interruption begin"})) << c.failures;
            advanceBy(0.02);
        }
        EXPECT_EQ(notices->log, (std::vector<std::string>{"interruption begin", "interruption end"})) << c.failures;
    }
}

TEST_F(AudioManagerTest, SystemSoundsPlayOnlyWhenEnabledAndActive) {
    // 800 samples at 8000 Hz make a sound of 0.1 s.
    media::PcmAudio beep{8000, 1, std::vector<int16_t>(800, 3000)};
    const auto file = dir / "sub.wav";
    ASSERT_TRUE(media::Wav::writeFile(file, beep));
    const uint32_t id = manager->createSystemSoundWithTag(3, file.string());
    EXPECT_NE(id, 0u);
    // Asking for the same file again gives the same id, and a file that does not exist gives 0, so
    // 0 is never a usable sound here.
    EXPECT_EQ(manager->createSystemSoundWithFile(file.string()), id);
    EXPECT_EQ(manager->createSystemSoundWithFile((dir / "none.wav").string()), 0u);
    for (const char* name : {"sub.wav", "receive_msg.wav", "send_receive_audio_msg.wav"}) {
        EXPECT_NE(
            manager->createSystemSoundWithFile(testsupport::sourcePath(std::string("resources/") + name).string()),
            0u)
            << name; // the client's own sounds
    }

    struct Case {
        bool enabled;
        bool active;
        bool shake;
        std::vector<std::string> heard;
    };
    const std::string sound = "sound " + std::to_string(id) + " sub.wav";
    // The sound needs both `enabled` and `active`. The second row asks for a shake while inactive
    // and hears nothing, so the vibration depends on being active too; in the last row it follows
    // the sound.
    const Case cases[] = {{false, true, false, {}},
                          {true, false, true, {}},
                          {true, true, false, {sound}},
                          {true, true, true, {sound, "vibrate"}}};
    for (const auto& c : cases) {
        // The log is shared by all cases, so it is emptied before each one.
        media::SystemSound::log().clear();
        manager->setEnableSystemSound(c.enabled);
        manager->setEnableShake(c.shake);
        if (c.active) {
            manager->applicationDidBecomeActive();
        } else {
            manager->applicationWillResignActive();
        }
        manager->playSystemSoundWithTag(3, true);
        EXPECT_EQ(media::SystemSound::log().entries(), c.heard);
    }
}

TEST_F(AudioManagerTest, ApplicationNoticesReachTheManager) {
    // Goes through the notification centre instead of calling the manager, so it also covers the
    // manager's own subscription. The run loop has to turn before the effect is checked.
    base::NotificationCenter::defaultCenter().post(base::kApplicationDidBecomeActiveNotification);
    runUntilIdle();
    EXPECT_TRUE(manager->applicationActive());
    EXPECT_TRUE(media::AudioSession::sharedInstance().initialized());
}

} // namespace
