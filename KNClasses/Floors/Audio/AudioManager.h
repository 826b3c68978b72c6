#pragma once
// The one audio engine of the process. It owns a play list of local files and HTTP streams played one after
// another, one file player, one stream player and one recorder; it decides the audio session's category and
// route (speaker, earpiece, headset), reacts to interruptions, route changes, the proximity sensor and the
// application leaving the foreground, plays short system sounds, and tells any number of delegates about
// every step. It holds no user data: whatever it plays or records is named by the caller's path or URL.
//
// Main thread, except that a record start runs on the global queue and comes back to the main thread.
// Not for: mixing several sounds at once.

#include "KNClasses/Floors/Audio/AudioError.h"
#include "KNClasses/Floors/Audio/AudioPlayer.h"
#include "KNClasses/Floors/Audio/AudioRecorder.h"
#include "KNClasses/Floors/Audio/AudioStreamer.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/ObserverList.h"
#include "platform/base/PassKey.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class AudioManager;

// Every notice is optional. `info` holds "audioFilePath", "userInfo" when the item has one, and "error" (the
// error's domain, code and message) on failures.
class AudioManagerDelegate {
public:
    virtual ~AudioManagerDelegate() = default;
    virtual void audioStartPlayWithInfo(AudioManager& manager, const base::Value& info) { (void)manager, (void)info; }
    virtual void audioPlayBuffingData(AudioManager& manager, const base::Value& info) { (void)manager, (void)info; }
    virtual void audioPlaySuccess(AudioManager& manager, const base::Value& info) { (void)manager, (void)info; }
    virtual void playAudioFailedWithInfo(AudioManager& manager, const base::Value& info) { (void)manager, (void)info; }
    virtual void playAudioFinishedWithInfo(AudioManager& manager, const base::Value& info) {
        (void)manager, (void)info;
    }
    virtual void playAudioPauseWithInfo(AudioManager& manager, const base::Value& info) { (void)manager, (void)info; }
    virtual void replayAudioWithInfo(AudioManager& manager, const base::Value& info) { (void)manager, (void)info; }
    virtual void recordAudioFailedWithError(AudioManager& manager, const base::Status& error) {
        (void)manager, (void)error;
    }
    virtual void audioManagerBeginInterruption(AudioManager& manager) { (void)manager; }
    virtual void audioManagerEndInterruption(AudioManager& manager) { (void)manager; }
};

struct AudioPlayObject {
    std::string audioFilePath; // a local path (play type 1) or a URL text (play type 0)
    base::Value userInfo;      // the caller's tag; null when none
    int voiceAudioType = 1;
    int voiceAudioPlayType = 1;
};

class AudioManager final : public AudioPlayerDelegate,
                           public AudioStreamPlayerDelegate,
                           public std::enable_shared_from_this<AudioManager> {
public:
    static constexpr std::string_view kBackgroundInterruptionMessage = "录音被后台事件打断";
    static constexpr int kRecordTypeSpeex = 1;
    static constexpr int kRecordTypeMp3 = 2;

    static std::shared_ptr<AudioManager> sharedInstance();
    // For tests: the next sharedInstance() is a new manager.
    static void resetForTesting();
    ~AudioManager() override;

    // --- Start-up configuration
    static std::shared_ptr<AudioPlayer> defaultAudioPlayer();
    static std::shared_ptr<AudioRecorder> defaultAudioRecorder();
    static std::shared_ptr<AudioStreamer> defaultAudioStreamPlayer();
    void setAudioPlayer(std::shared_ptr<AudioPlayer> player);
    void setAudioRecorder(std::shared_ptr<AudioRecorder> recorder);
    void setAudioStreamerPlayer(std::shared_ptr<AudioStreamer> streamer);
    const std::shared_ptr<AudioPlayer>& audioPlayer() const { return audioPlayer_; }
    const std::shared_ptr<AudioRecorder>& audioRecorder() const { return audioRecorder_; }
    const std::shared_ptr<AudioStreamer>& audioStreamerPlayer() const { return audioStreamerPlayer_; }

    // --- Play list
    void addToPlayList(const std::string& path, base::Value userInfo);
    void addToPlayList(const std::string& path, int audioType, base::Value userInfo);
    void addOnlineFileToPlayList(const std::string& url, int audioType, base::Value userInfo);
    void removeFromPlayListByFilePath(const std::string& path);
    void clearPlayList();
    const std::deque<AudioPlayObject>& audioPlayList() const { return audioPlayList_; }
    const std::optional<AudioPlayObject>& currentPlayingAudioObject() const { return current_; }

    void play();
    void stopPlay();
    void pasusePlay();

    bool playing() const;
    bool isPlaying() const;
    bool isPaused() const;
    bool recording() const { return recordState_ == 1 || recordState_ == 3; }
    int recordState() const { return recordState_; }
    double getPlayingTotalTimeLen() const;
    double getPlayedTimeLen() const;
    float averagePower() const;
    float peakPower() const;
    // Seconds, or -1 when the file cannot be read.
    static float getEstimateDuration(const std::string& path);

    // --- Recording
    void startRecord(const std::string& path) { startRecord(path, kRecordTypeSpeex); }
    void startRecord(const std::string& path, int audioType);
    void stopRecord();
    double getRecordTimeLen() const;
    static std::optional<base::Value> defaultAudioSettingByType(int type);

    // --- Session and route
    bool hasHeadset() const;
    void prepareDeviceForPlay();
    void resetDevice();
    void resumeSystemMusic();
    void sysMusicPlay();
    void initAudioSession();
    void activeAudioSession();
    void activeAudioSessionByPlay();

    // --- System sounds
    uint32_t createSystemSoundWithFile(const std::string& path);
    uint32_t createSystemSoundWithTag(int tag, const std::string& path);
    void playSystemSoundWithSoundId(uint32_t soundId);
    void playSystemSoundWithTag(int tag);
    void playSystemSoundWithFile(const std::string& path);
    void playSystemSoundWithSoundId(uint32_t soundId, bool mixShake);
    void playSystemSoundWithTag(int tag, bool mixShake);

    // --- Delegates: not kept alive; one that goes away is no longer told.
    void addDelegate(const std::shared_ptr<AudioManagerDelegate>& delegate);
    void removeDelegate(const AudioManagerDelegate* delegate);
    void removeAllDelegates();

    // --- Settings
    bool applicationActive() const { return applicationActive_; }
    bool interrupteOthers() const { return interrupteOthers_; }
    bool proximityMonitoringEnabled() const { return proximityMonitoringEnabled_; }
    void setProximityMonitoringEnabled(bool enabled) { proximityMonitoringEnabled_ = enabled; }
    bool replayWhenProximityChanged() const { return replayWhenProximityChanged_; }
    void setReplayWhenProximityChanged(bool replay) { replayWhenProximityChanged_ = replay; }
    bool stopPlayWhenRecording() const { return stopPlayWhenRecording_; }
    void setStopPlayWhenRecording(bool stop) { stopPlayWhenRecording_ = stop; }
    uint32_t playControl() const { return playControl_; }
    void setPlayControl(uint32_t control) { playControl_ = control; }
    bool enableSystemSound() const { return enableSystemSound_; }
    void setEnableSystemSound(bool enable) { enableSystemSound_ = enable; }
    bool enableShake() const { return enableShake_; }
    void setEnableShake(bool enable) { enableShake_ = enable; }
    // The near-ear flag: the phone was at the ear when the proximity state last changed during playback.
    static bool nearEar();

    // --- Platform events (also called by the application notices the manager observes)
    void applicationDidBecomeActive();
    void applicationWillResignActive();
    void proximityStateChanged();

    // --- AudioPlayerDelegate, AudioStreamPlayerDelegate
    void audioPlayerDidFinishPlaying(AudioPlayer& player) override;
    void audioPlayerDidOccurError(AudioPlayer& player, const base::Status& error) override;
    void AudioStreamPlayerStartPlaying(AudioStreamer& streamer) override;
    void audioStreamPlayerBuffingData(AudioStreamer& streamer) override;
    void audioStreamPlayerReallyPlaying(AudioStreamer& streamer) override;
    void audioStreamPlayerDidFinishPlaying(AudioStreamer& streamer) override;
    void audioStreamPlayerDidOccurError(AudioStreamer& streamer, const base::Status& error) override;

    // The info map of an item: "audioFilePath", "userInfo" and, when given, "error".
    static base::Value infoFor(const AudioPlayObject& item, const base::Status* error = nullptr);

    explicit AudioManager(base::PassKey<AudioManager>);

private:
    void observeApplication();
    void startRecordThread(std::string path, int type);
    void startRecordThreadFinished(const AudioResult<>& recorded);
    void interruption(int state);
    void routeChanged(int reason);
    // How the current item ended: played to its end, or the player's error.
    void itemEnded(const AudioResult<>& played);
    bool isCurrentStreamer(const AudioStreamer& streamer) const;
    template <class F> void notify(F&& f);
    using Notice = void (AudioManagerDelegate::*)(AudioManager&, const base::Value&);
    // The notice about the current item, if there is one; the screen stays awake while sound goes on.
    void noticeCurrent(Notice notice, bool keepAwake);
    void setIdleTimerDisabled(bool disabled);

    std::map<std::string, uint32_t> systemSoundFileDictionary_;
    std::map<int, uint32_t> systemSoundTagDictionary_;
    std::deque<AudioPlayObject> audioPlayList_;
    std::optional<AudioPlayObject> current_;
    std::shared_ptr<AudioRecorder> audioRecorder_;
    std::shared_ptr<AudioPlayer> audioPlayer_;
    std::shared_ptr<AudioStreamer> audioStreamerPlayer_;
    base::ObserverList<AudioManagerDelegate> delegates_;
    int recordState_ = 0;
    std::recursive_mutex monitor_; // guards the session set-up and interrupteOthers
    bool applicationActive_ = false;
    uint32_t playControl_ = 0;
    bool interrupteOthers_ = false;
    bool proximityMonitoringEnabled_ = false;
    bool replayWhenProximityChanged_ = false;
    bool stopPlayWhenRecording_ = false;
    bool enableSystemSound_ = false;
    bool enableShake_ = false;
    std::vector<base::ObserverToken> observers_;
    base::SequenceChecker sequence_;
};
