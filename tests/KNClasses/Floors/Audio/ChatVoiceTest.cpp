// The chat voice queue and hold-to-talk recording on the manual clock.

#include "KNClasses/Floors/Audio/KSAudioPlayListManager.h"
#include "KNClasses/Floors/Audio/KSChatRecordManager.h"
#include "KNClasses/Floors/Audio/KVFileDataCache.h"
#include "tests/KNClasses/Floors/Audio/AudioFixture.h"

#include "KCCommon/SocketCenter/KSAudioDownloadQueue.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"

#include "platform/base/NotificationCenter.h"
#include "platform/media/AudioSession.h"
#include "platform/media/InputQueue.h"
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

namespace {

// Shared base for the queue and recorder tests. It plugs the default player and recorder into the
// shared audio manager and turns the queue's start and end notices into lines in heard, in order
// of arrival. A test adds voices, moves the manual clock with advanceBy and compares heard with
// the exact sequence it expects.
class ChatVoiceFixture : public audiotest::AudioFixture {
protected:
    ChatVoiceFixture() {
        // With no network a voice without a file cannot arrive by itself. It becomes present when
        // a test calls downloaded().
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable); // downloads fail at once
        manager = AudioManager::sharedInstance();
        manager->setAudioPlayer(AudioManager::defaultAudioPlayer());
        manager->setAudioRecorder(AudioManager::defaultAudioRecorder());
        queue = KSAudioPlayListManager::sharedInstance();
        for (auto name : {KSAudioPlayListManager::KSChatAudioStartPlayNotification,
                          KSAudioPlayListManager::KSChatAudioEndPlayNotification}) {
            // One handler serves both notices, so the name is captured by value and compared
            // inside to pick the prefix.
            tokens.push_back(
                base::NotificationCenter::defaultCenter().addObserver(name, [this, name](const base::Notification& n) {
                    // A notice without a text object gives no id and is logged as "nil".
                    // clearAll() produces such an "end nil".
                    const auto id = n.objectAs<std::string>();
                    heard.push_back(std::string(name == KSAudioPlayListManager::KSChatAudioStartPlayNotification
                                                    ? "start "
                                                    : "end ") +
                                    (id ? *id : "nil"));
                }));
        }
    }
    ~ChatVoiceFixture() override {}

    // Builds a chat voice in one of two conditions. A positive length writes a real file, so the
    // voice is present at once. Zero gives it a path where nothing exists yet.
    std::shared_ptr<KSAudioElement> voice(const std::string& id, double seconds) {
        auto element = std::make_shared<KSAudioElement>();
        element->setElementId(id);
        element->setTargetUserId("200000002");
        if (seconds > 0) {
            element->setAudioUrl(write(id + ".spx", audiotest::spxBytes(seconds)));
        } else {
            // This path must stay the same as the one downloaded() writes to, or the voice would
            // still be absent after its notice.
            element->setAudioUrl(dir.str() + "/later/" + id + ".spx");
        }
        return element;
    }
    // Plays the part of a finished download: the file is put in place first and the notice is
    // posted second, so whoever handles the notice finds the file. The final runUntilIdle() lets
    // the resulting work run before the test looks.
    void downloaded(const std::string& id, double seconds) {
        std::filesystem::create_directories(dir / "later");
        const auto bytes = audiotest::spxBytes(seconds);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the notice goes out.
        std::ofstream(dir / "later" / (id + ".spx"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        base::Dictionary object{{"elementId", base::Value(id)}, {"result", base::Value(true)}};
        base::NotificationCenter::defaultCenter().post(KSAudioDownloadQueue::downloadNotificationName(id),
                                                       std::make_shared<const base::Value>(std::move(object)));
        runUntilIdle();
    }

    std::shared_ptr<AudioManager> manager;
    std::shared_ptr<KSAudioPlayListManager> queue;
    std::vector<base::ObserverToken> tokens;
    // Log of notices as "start id" or "end id". Tests clear it to begin a new phase.
    std::vector<std::string> heard;
};

using KSAudioPlayListManagerTest = ChatVoiceFixture;

// Three voices of 0.3 s need 0.9 s, so one second of the clock covers the whole run.
TEST_F(KSAudioPlayListManagerTest, PresentVoicesPlayOneAfterAnother) {
    for (const auto& id : {"a", "b", "c"}) {
        EXPECT_TRUE(queue->addToPlayList(voice(id, 0.3)));
    }
    queue->play();
    EXPECT_TRUE(queue->playList().empty()); // all handed to the manager at once
    // Three voices were handed over and the first is already playing, which leaves two in the
    // manager's list.
    EXPECT_EQ(manager->audioPlayList().size(), 2u);
    advanceBy(1.0);
    EXPECT_EQ(heard, (std::vector<std::string>{"start a", "end a", "start b", "end b", "start c", "end c"}));
    EXPECT_FALSE(queue->playingElementId());
}

// Both calls below answer false because the file is absent. The single notice from downloaded()
// must then lead to a single play, even though the voice was asked for twice.
TEST_F(KSAudioPlayListManagerTest, DownloadedVoiceJoinsOnceAndPlays) {
    auto element = voice("d", 0);
    EXPECT_FALSE(queue->cacheAudioOfItem(element)); // fetched in advance
    EXPECT_FALSE(queue->addToPlayList(element));    // then tapped while fetching
    downloaded("d", 0.3);
    // The test never calls play() here: the arrival of the file is enough to start the voice.
    EXPECT_EQ(heard, (std::vector<std::string>{"start d"}));
    advanceBy(1.0);
    EXPECT_EQ(heard, (std::vector<std::string>{"start d", "end d"})); // once, though observed twice
}

TEST_F(KSAudioPlayListManagerTest, RecordingHoldsTheQueueAndClearingAnnounces) {
    queue->setWaitingForRecord(true);
    EXPECT_TRUE(queue->addToPlayList(voice("a", 0.3)));
    EXPECT_TRUE(queue->addToPlayList(voice("b", 0.3)));
    // Both files are present, so this one call passes both to the manager even though the queue is
    // waiting for the recorder. Their 0.6 s fit into the second that follows.
    queue->play();
    // An end while waiting for the recorder hands nothing over.
    advanceBy(1.0);
    EXPECT_EQ(heard, (std::vector<std::string>{"start a", "end a", "start b", "end b"}));

    heard.clear();
    // Clearing announces an end without an element id and also resets the waiting flag set at the
    // top of the test.
    queue->clearAll();
    EXPECT_EQ(heard, (std::vector<std::string>{"end nil"}));
    EXPECT_FALSE(queue->waitingForRecord());

    // Voices of other players (a tag that is not a text) are none of the queue's business.
    manager->addToPlayList(write("x.spx", audiotest::spxBytes(0.2)), base::Value(7));
    // The 0.2 s voice starts and finishes within the next half second, so an unwanted start or end
    // notice would show up in heard.
    manager->play();
    advanceBy(0.5);
    EXPECT_EQ(heard, (std::vector<std::string>{"end nil"}));
}

// The clock is never advanced in this test. The "end a" therefore comes from the removal and not
// from the 1 s voice running out.
TEST_F(KSAudioPlayListManagerTest, RemovingThePlayingVoiceStartsTheRest) {
    auto a = voice("a", 1.0);
    queue->addToPlayList(a);
    queue->play();
    // Added while a is playing and without another play(), so the start of b has to come from the
    // removal.
    queue->addToPlayList(voice("b", 0.3));
    queue->removeItemsFromPlayList({a});
    EXPECT_EQ(heard, (std::vector<std::string>{"start a", "end a", "start b"}));
}

// Adds a simulated microphone and a recorder whose delegate writes each callback to events->log. A
// test calls press(), advances the clock, and ends the hold with endRecordAnimationAction() or
// cancelRecord().
class KSChatRecordManagerTest : public ChatVoiceFixture {
protected:
    // Turns each delegate callback into a word, so that order and number of callbacks can be
    // compared in one line. The alarm callback takes no manager, yet is logged in the same
    // sequence.
    struct Events : KSChatRecordManagerDelegate {
        std::vector<std::string> log;
        void recordManagerCompleteRecord(KSChatRecordManager&, bool ok) override {
            log.push_back(ok ? "complete YES" : "complete NO");
        }
        void recordManagerCancelRecord(KSChatRecordManager&) override { log.push_back("cancel"); }
        void recordManagerStartRecord(KSChatRecordManager&) override { log.push_back("start"); }
        void recordManagerUpdateRecord(KSChatRecordManager&) override { log.push_back("update"); }
        void recordVoiceAlarmViewShow() override { log.push_back("alarm"); }
    };
    KSChatRecordManagerTest() {
        media::Microphone::setSource(media::PcmAudio{8000, 1, audiotest::speechLike(100, 8000)});
        recorder = KSChatRecordManager::initWithDelegate(events);
    }
    // Starts a recording and waits for state 3, so the seconds a test then advances count from a
    // running recorder. A failed ASSERT leaves this helper, not the calling test.
    void press(int type) {
        recorder->startRecordWithAudioType(type);
        ASSERT_TRUE(runUntil([&] { return manager->recordState() == 3; }));
    }
    std::string alert() { return recorder->recordVoiceView()->alertLabel()->text(); }

    std::shared_ptr<Events> events = std::make_shared<Events>();
    std::shared_ptr<KSChatRecordManager> recorder;
};

TEST_F(KSChatRecordManagerTest, TooShortIsRejectedThenCancelled) {
    press(1);
    advanceBy(0.6);
    // The release does not decide at once. It sets the delay flag, and the verdict follows within
    // the 0.3 s advanced below.
    recorder->endRecordAnimationAction();
    EXPECT_TRUE(recorder->isRecordDelay());
    advanceBy(0.3);
    EXPECT_EQ(events->log, (std::vector<std::string>{"start", "alarm", "complete NO"}));
    EXPECT_EQ(alert(), "录音时间太短");
    // The rejected hold of 0.6 s still reports a total time of 1.
    EXPECT_EQ(recorder->getRecordTotalTime(), 1);
    // The cancel callback comes later than the rejection, within these 1.5 s.
    advanceBy(1.5);
    EXPECT_EQ(events->log.back(), "cancel");
}

// The recorder starts on a worker. A release before that start came back recorded nothing, however long the
// hold was on the clock: it is rejected as too short, and the file an earlier recording left is not taken for it.
TEST_F(KSChatRecordManagerTest, AReleaseBeforeTheRecorderRunsIsRejectedAsTooShort) {
    for (const int type : {1, 2}) {
        press(type); // an earlier recording, kept
        advanceBy(2);
        recorder->endRecordAnimationAction();
        advanceBy(0.3);
        ASSERT_EQ(events->log.back(), "complete YES") << type;
        // Lets the first recording finish its follow-up work before the log is cleared, so that
        // its late callbacks do not mix with those of the second attempt.
        advanceBy(1);
        events->log.clear();
        {
            // While this object lives the worker cannot run the recorder's start, so the state
            // stays at 1 through three seconds of clock. The release and its verdict both have to
            // happen inside this scope.
            testsupport::GlobalQueueHold hold;
            recorder->startRecordWithAudioType(type);
            advanceBy(3);
            ASSERT_EQ(manager->recordState(), 1) << type;
            recorder->endRecordAnimationAction();
            advanceBy(0.3);
        }
        // Guards the iterator arithmetic below: end() - 2 needs at least two entries. Just the
        // tail is compared, so earlier callbacks of this attempt do not matter.
        ASSERT_GE(events->log.size(), 2u) << type;
        EXPECT_EQ(std::vector<std::string>(events->log.end() - 2, events->log.end()),
                  (std::vector<std::string>{"alarm", "complete NO"}))
            << type;
        EXPECT_EQ(alert(), "录音时间太短") << type;
        // Type 2 recordings are kept in the comment voice cache under their local URL, so that is
        // where a wrongly reused file would appear.
        if (type == 2) {
            const auto kept = KVFileDataCache::sharedInstance()->cachePathForKey(*recorder->localUrl(),
                                                                                 KCVoiceFileStore::kCommentVoices);
            EXPECT_FALSE(std::filesystem::exists(kept)) << "the earlier MP3 was stored as this one";
        }
        ASSERT_TRUE(runUntil([&] { return manager->recordState() == 0; })); // the late start is stopped at once
        advanceBy(1.5);
        EXPECT_EQ(events->log.back(), "cancel") << type;
        EXPECT_FALSE(recorder->hideView()->superview()) << type;
    }
}

TEST_F(KSChatRecordManagerTest, LimitsStopTheRecorderAndTurnTheCounterRed) {
    // The type to record, the second at which the counter turns red, and the second at which
    // recording stops.
    struct Case {
        int type;
        double redAt;
        int limit;
    };
    for (const Case c : {Case{1, 56, 60}, Case{2, 86, 90}}) {
        events->log.clear();
        press(c.type);
        // Stops just short of the change: 55.95 s for type 1, where the counter is still white.
        // The next 0.1 s leads to 56.05 s, where it is red.
        advanceBy(c.redAt - 0.05);
        const auto counter = recorder->recordVoiceView()->processLabel();
        EXPECT_EQ(counter->textColor().r(), 1.0) << c.type;
        EXPECT_EQ(counter->textColor().g(), 1.0) << c.type; // still white
        advanceBy(0.1);
        EXPECT_EQ(counter->textColor().g(), 0.0) << c.type; // red
        // Goes about five seconds past the limit. For type 1, 56.05 + (60 + 5 - 56) gives 65.05 s,
        // and for type 2 it is 95.05 s.
        advanceBy(c.limit + 5 - c.redAt);
        EXPECT_FALSE(manager->recording()) << c.type;
        EXPECT_EQ(alert(), "语音最长为" + std::to_string(c.limit) + "''");
        // The finger was still down when the limit stopped the recorder. The log below shows that
        // limit and release together give one completion.
        recorder->endRecordAnimationAction();
        advanceBy(0.3);
        EXPECT_EQ(events->log, (std::vector<std::string>{"start", "update", "complete YES"})) << c.type;
        // The reported length is the limit, not the 65 or 95 seconds for which the button was
        // held.
        EXPECT_EQ(recorder->getRecordTotalTime(), c.limit) << c.type;
        // Leaves time for what follows a completion before the next case presses again.
        advanceBy(1.0);
    }
    EXPECT_TRUE(recorder->recorderPath()); // the MP3 went into the comment voice cache
    EXPECT_TRUE(std::filesystem::exists(*recorder->recorderPath()));
}

TEST_F(KSChatRecordManagerTest, ProximityCompletesOnceAndTheQueueResumesAfterward) {
    manager->setProximityMonitoringEnabled(true); // as the launch sets it
    press(1);
    media::AudioSession::sharedInstance().setProximityMonitoringEnabled(true);
    // Pressing alone makes the play queue wait; the test did not set the flag itself.
    EXPECT_TRUE(queue->waitingForRecord());
    advanceBy(2.5);
    // Covering the sensor completes the recording with no release.
    media::AudioSession::sharedInstance().setProximity(true);
    runUntilIdle();
    EXPECT_EQ(events->log, (std::vector<std::string>{"start", "update", "complete YES"}));
    recorder->endRecordAnimationAction(); // the release that follows
    advanceBy(0.3);
    // Still the three entries from before, so the later release added nothing.
    EXPECT_EQ(events->log.size(), 3u);
    EXPECT_TRUE(queue->waitingForRecord());
    // The 0.3 s above and this 0.5 s make up the 0.8 s after which the queue is let go.
    advanceBy(0.5);
    EXPECT_FALSE(queue->waitingForRecord()); // 0.8 s after the completion
    EXPECT_GT(std::filesystem::file_size(KSChatRecordManager::recordFilePath(1)), 0u);
}

TEST_F(KSChatRecordManagerTest, DraggingOffCancels) {
    press(1);
    advanceBy(1.5);
    // Dragging off changes just the picture and the tip. The recording goes on, and
    // restoreFromReadyCancel() can take the change back.
    recorder->readyToCancelRecord();
    EXPECT_EQ(recorder->recordVoiceView()->contentImageKey(), "chat_audio_record_cancel");
    EXPECT_EQ(recorder->recordVoiceView()->tipLabel()->text(), "松开取消发送");
    recorder->restoreFromReadyCancel();
    EXPECT_EQ(recorder->recordVoiceView()->tipLabel()->text(), "滑动至此可取消发送");
    // Cancelling needs no clock time: the recorder is already stopped on the next line, and no
    // completion is logged.
    recorder->cancelRecord();
    EXPECT_FALSE(manager->recording());
    EXPECT_EQ(events->log, (std::vector<std::string>{"start", "cancel"}));
}

} // namespace
