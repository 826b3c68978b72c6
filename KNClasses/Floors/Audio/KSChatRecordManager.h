#pragma once
// One press-and-hold voice recording for a caller that owns a record button: chat voices (type 1, Speex in
// Ogg, up to 60 s) from the chat input bar, voice comments (type 2, MP3, up to 90 s) from the mini publisher.
// It drives the audio manager's recorder, shows the record overlay over the window with a seconds counter,
// a level bar and tips, stops at the length limit, rejects recordings under one second, cancels when the
// finger is lifted off the button, holds the chat voice queue while recording, and tells its delegate.
//
// Callers map the button's touches: down -> startRecordWithAudioType (while isRecordDelay() is false); drag
// exit -> readyToCancelRecord; drag enter -> restoreFromReadyCancel; up outside -> cancelRecord; up inside and
// cancel -> endRecordAnimationAction.
//
// Main thread only.

#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Audio/KNNRecordVoiceView.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Timer.h"
#include "platform/ui/View.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KSChatRecordManager;

class KSChatRecordManagerDelegate {
public:
    virtual ~KSChatRecordManagerDelegate() = default;
    // Declared for callers; the manager does not ask for it.
    virtual std::optional<gfx::Rect> recordManagerGetViewBounds(KSChatRecordManager& manager) {
        (void)manager;
        return std::nullopt;
    }
    // recordManager:completeRecord:. Success: the file is ready.
    virtual void recordManagerCompleteRecord(KSChatRecordManager& manager, bool success) {
        (void)manager, (void)success;
    }
    virtual void recordManagerCancelRecord(KSChatRecordManager& manager) { (void)manager; }
    virtual void recordManagerStartRecord(KSChatRecordManager& manager) { (void)manager; }
    // Once per recording, at two whole seconds.
    virtual void recordManagerUpdateRecord(KSChatRecordManager& manager) { (void)manager; }
    // The speaker hint, for the caller to place on its screen.
    virtual void recordManagerShowViewOnParentView(KSChatRecordManager& manager,
                                                   const std::vector<ui::ViewPtr>& views) {
        (void)manager, (void)views;
    }
    virtual void recordVoiceAlarmViewShow() {}
    virtual void recordVoiceViewWillShow() {}
    virtual void recordVoiceViewDidDismiss() {}
    // Where the overlay's container ends: a bar's top edge (the mini publisher); none: 48 points above the
    // bottom of the screen.
    virtual std::optional<double> recordVoiceViewBottomEdge() { return std::nullopt; }
};

class KSChatRecordManager final : public AudioManagerDelegate,
                                  public std::enable_shared_from_this<KSChatRecordManager> {
public:
    static constexpr std::string_view kTooShortText = "录音时间太短";
    static constexpr std::string_view kReadyToCancelText = "松开取消发送";
    static constexpr std::string_view kDragOutTipText = "滑动至此可取消发送";
    static constexpr std::string_view kSpeakerHintText = "已转为扬声器收听";
    static constexpr double kLevelInterval = 1.0 / 30;
    static constexpr double kCompletionDelay = 0.3;
    static constexpr double kResumeDelay = 0.8;
    static constexpr double kRejectedCancelDelay = 1.5;

    static std::shared_ptr<KSChatRecordManager> initWithDelegate(std::weak_ptr<KSChatRecordManagerDelegate> delegate);
    ~KSChatRecordManager() override;

    void startRecordWithAudioType(int type);
    void readyToCancelRecord();
    void restoreFromReadyCancel();
    void endRecordAnimationAction();
    void cancelRecord();
    void completeRecord();
    int getRecordTotalTime() const;
    void skinChanged() {}

    // "record.spx" or "record.mp3" in the temporary folder.
    static std::filesystem::path recordFilePath(int type);

    bool isRecordDelay() const { return isRecordDelay_; }
    const std::optional<std::string>& localUrl() const { return localUrl_; }
    const std::optional<std::string>& recorderPath() const { return recorderPath_; }
    int recorderAudioType() const { return recorderAudioType_; }
    float maxRecordTime() const { return maxRecordTime_; }
    float alarmRecordTime() const { return alarmRecordTime_; }
    const std::shared_ptr<KNNRecordVoiceView>& recordVoiceView() const { return recordVoiceView_; }
    // The overlay's container while it is laid over the window.
    const std::shared_ptr<ui::View>& hideView() const { return hideView_; }
    bool levelTimerRunning() const { return recordUpdateTimer_.isValid(); }

    // AudioManagerDelegate
    void recordAudioFailedWithError(AudioManager& manager, const base::Status& error) override;
    void audioManagerBeginInterruption(AudioManager& manager) override;

private:
    KSChatRecordManager() = default;
    void sensorStateChange();
    void updateRecord();
    void stopRecorder();
    void resumeOtherAudio();
    void scheduleResume();
    double measuredSeconds() const;
    void showRecordView();
    void dismissRecordView();
    void copyMp3IntoCache();
    void showTooLong();
    void showTooShort();
    void showDragOutTip();
    void showSpeakerHint();
    std::shared_ptr<KSChatRecordManagerDelegate> delegate() const { return delegate_.lock(); }

    std::weak_ptr<KSChatRecordManagerDelegate> delegate_;
    int recorderAudioType_ = 1;
    float maxRecordTime_ = 60;
    float alarmRecordTime_ = 55;
    std::optional<std::string> localUrl_;
    std::optional<std::string> recorderPath_;
    double startTime_ = 0;
    double stopTime_ = 0;
    bool forceStopped_ = false;
    bool alarmed_ = false;
    bool recordReported_ = false;
    bool interrupted_ = false;
    // The recorder's start had not come back when it was stopped: the file holds nothing of this recording.
    bool nothingRecorded_ = false;
    bool isRecordDelay_ = false;
    base::Timer recordUpdateTimer_;
    base::Timer recordDelayTimer_;
    std::shared_ptr<KNNRecordVoiceView> recordVoiceView_;
    std::shared_ptr<ui::View> hideView_;
    base::ObserverToken proximityObserver_;
    base::SequenceChecker sequence_;
};
