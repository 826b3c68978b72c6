/*
 * Runs one press-and-hold voice recording, from the touch down to the result given to the
 * delegate. Starting sets the hold on the voice queue, starts the shared recorder and a repeating
 * tick that refreshes the overlay and stops the recorder at the length limit. A release completes
 * after a short delay, while a lift outside, a recorder failure or a too short take ends in
 * cancelRecord. forceStopped_, interrupted_ and nothingRecorded_ carry how the recorder stopped to
 * the later completion, which judges success by them and the measured seconds. Both endings
 * schedule the return of queued voices or system music.
 */
#include "KNClasses/Floors/Audio/KSChatRecordManager.h"

#include "KNClasses/Floors/Audio/KSAudioPlayListManager.h"
#include "KNClasses/Floors/Audio/KVFileDataCache.h"

#include "KLBaseLibs/KLUtility.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/FileLocations.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/media/AudioSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace {

constexpr double kOverlayTop = 125;
constexpr double kBottomGap = 48;
constexpr double kOverlayAnimation = 0.5;
constexpr double kHintAnimation = 0.33;
// Counted from the start of the fade-in, so the hint stands at full opacity for about 2.67 s.
constexpr double kHintShown = 3.0;

gfx::Size screenSize() {
    if (auto window = ui::Application::sharedInstance().keyWindow()) {
        return window->bounds().size;
    }
    return {320, 568};
}

std::string limitText(float seconds) {
    return "语音最长为" + std::to_string(static_cast<int>(seconds)) + "''";
}

} // namespace

// A factory because the observer and the delegate registration need a shared_ptr that already
// exists, which a constructor cannot supply. The proximity observer holds the manager weakly, so
// it does not keep it alive.
std::shared_ptr<KSChatRecordManager>
KSChatRecordManager::initWithDelegate(std::weak_ptr<KSChatRecordManagerDelegate> delegate) {
    auto manager = std::shared_ptr<KSChatRecordManager>(new KSChatRecordManager());
    manager->delegate_ = std::move(delegate);
    std::weak_ptr<KSChatRecordManager> weak = manager;
    manager->proximityObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        media::AudioSession::kProximityStateDidChangeNotification, base::mainQueue(),
        base::bindWeak(weak, [](KSChatRecordManager& self, const base::Notification&) { self.sensorStateChange(); }));
    AudioManager::sharedInstance()->addDelegate(manager);
    const double width = screenSize().width;
    manager->recordVoiceView_ = KNNRecordVoiceView::create(
        {(width - KNNRecordVoiceView::kSide) / 2, kOverlayTop, KNNRecordVoiceView::kSide, KNNRecordVoiceView::kSide});
    return manager;
}

KSChatRecordManager::~KSChatRecordManager() {
    AudioManager::sharedInstance()->removeDelegate(this);
    // A valid delay timer means a release is still waiting for its completion. That completion can
    // no longer run, so the recorder, which is shared and outlives this object, is stopped here.
    if (recordDelayTimer_.isValid()) {
        recordDelayTimer_.stop();
        isRecordDelay_ = false;
        forceStopped_ = false;
        interrupted_ = false;
        AudioManager::sharedInstance()->stopRecord();
        recordUpdateTimer_.stop();
    }
    // The window holds its own reference to the container, so dropping hideView_ alone would leave
    // the overlay on screen.
    if (hideView_) {
        hideView_->removeFromSuperview();
    }
}

// The name is fixed per type, so the next recording of a type goes to the same path; whoever needs
// the file longer has to copy it first. A type other than 2 gets the Speex name.
std::filesystem::path KSChatRecordManager::recordFilePath(int type) {
    return base::FileLocations::sharedInstance().temporary() / (type == 2 ? "record.mp3" : "record.spx");
}

// --- Touches

void KSChatRecordManager::startRecordWithAudioType(int type) {
    sequence_.check();
    forceStopped_ = false;
    interrupted_ = false;
    nothingRecorded_ = false;
    // Initial state of the overlay.
    recordVoiceView_->setContentImage("voice_record_recorder_bg");
    recordVoiceView_->processLabel()->setHidden(false);
    recordVoiceView_->processLabel()->setTextColor(gfx::Color::whiteColor());
    recordVoiceView_->processLabel()->setText("");
    recordVoiceView_->tipLabel()->setHidden(false);
    recordVoiceView_->tipLabel()->setText("");
    recordVoiceView_->alertLabel()->setHidden(true);
    recordVoiceView_->alertLabel()->setText("");
    showRecordView();
    // Set before the recorder starts, and cleared in resumeOtherAudio once the recording is over.
    KSAudioPlayListManager::sharedInstance()->setWaitingForRecord(true);

    recorderAudioType_ = type;
    if (type == 2) {
        // A fresh key for each voice comment, under which copyMp3IntoCache stores the file. Chat
        // voices have none, and that also keeps them out of the cache step in completeRecord.
        localUrl_ = KLUtility::getLocalKeyString();
        maxRecordTime_ = 90;
        alarmRecordTime_ = 85;
    } else {
        localUrl_.reset();
        maxRecordTime_ = 60;
        alarmRecordTime_ = 55;
    }
    const auto path = recordFilePath(type);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    AudioManager::sharedInstance()->startRecord(path.string(), type);
    startTime_ = base::Clock::currentNow();

    std::weak_ptr<KSChatRecordManager> weak = weak_from_this();
    recordUpdateTimer_.start(kLevelInterval, true,
                             base::bindWeak(weak, [](KSChatRecordManager& self) { self.updateRecord(); }));
    // The first count runs at once instead of one interval later.
    updateRecord();
    showDragOutTip();
    if (auto d = delegate()) {
        d->recordManagerStartRecord(*this);
    }
}

void KSChatRecordManager::readyToCancelRecord() {
    sequence_.check();
    recordVoiceView_->setContentImage("chat_audio_record_cancel");
    recordVoiceView_->voiceAnimationHide();
    recordVoiceView_->tipLabel()->setText(std::string(kReadyToCancelText));
    // At the limit showTooLong has hidden the tip label, so the cancel text must also go into the
    // alert label to be seen.
    if (forceStopped_) {
        recordVoiceView_->alertLabel()->setText(std::string(kReadyToCancelText));
    }
}

void KSChatRecordManager::restoreFromReadyCancel() {
    sequence_.check();
    if (forceStopped_) {
        showTooLong();
    } else {
        showDragOutTip();
    }
}

// Completion waits 0.3 s with the recorder still running, so the end of the speech is kept. A
// second call restarts the wait. isRecordDelay() stays true meanwhile, which tells callers not to
// start another recording.
void KSChatRecordManager::endRecordAnimationAction() {
    sequence_.check();
    recordDelayTimer_.stop();
    isRecordDelay_ = false;
    std::weak_ptr<KSChatRecordManager> weak = weak_from_this();
    recordDelayTimer_.start(kCompletionDelay, false, base::bindWeak(weak, [](KSChatRecordManager& self) {
                                self.completeRecord();
                                self.isRecordDelay_ = false;
                            }));
    // Skipped once the recorder has stopped: another pass at the limit would run stopRecorder
    // again and overwrite stopTime_ and nothingRecorded_.
    if (recordUpdateTimer_.isValid()) {
        updateRecord(); // a last count, which may still reach the limit
    }
    isRecordDelay_ = true;
}

void KSChatRecordManager::cancelRecord() {
    sequence_.check();
    // Starting does not clear this flag, so cancel and completion both do; otherwise the next
    // recording would not report its two seconds.
    recordReported_ = false;
    dismissRecordView();
    forceStopped_ = false;
    AudioManager::sharedInstance()->stopRecord();
    scheduleResume();
    recordUpdateTimer_.stop();
    if (auto d = delegate()) {
        d->recordManagerCancelRecord(*this);
    }
    recordVoiceView_->resetMembers();
}

void KSChatRecordManager::completeRecord() {
    sequence_.check();
    // A completion when no recording runs (the proximity sensor already completed it) is ignored, so the
    // release that follows does not report a second, failed completion.
    if (!recordUpdateTimer_.isValid() && !interrupted_ && !forceStopped_ && startTime_ > 0.1 &&
        !AudioManager::sharedInstance()->recording()) {
        return;
    }
    // Must be read before stopRecorder, which stops this timer and would make a normal completion
    // look failed.
    bool failed = !recordUpdateTimer_.isValid() && !interrupted_;
    // At the limit updateRecord has already stopped the recorder, and the take counts as a
    // success. An interrupted one is also stopped already and keeps its earlier stopTime_.
    if (forceStopped_) {
        forceStopped_ = false;
        failed = false;
    } else if (!interrupted_) {
        stopRecorder();
    }
    scheduleResume();
    // Has to come before measuredSeconds: the copy sets recorderPath_, from which the length of a
    // voice comment is read.
    if (recorderAudioType_ == 2 && localUrl_ && !nothingRecorded_) {
        copyMp3IntoCache();
    }
    const double seconds = measuredSeconds();
    // startTime_ is still 0 when no recording was ever started, so this completion is reported as
    // failed whatever the measured seconds say.
    if (startTime_ <= 0.1) {
        showTooShort();
        failed = true;
        if (seconds > 0) {
            dismissRecordView();
        } else {
            AudioManager::sharedInstance()->stopRecord();
            recordUpdateTimer_.stop();
        }
    } else if (seconds > 0) {
        dismissRecordView();
    } else {
        if (auto d = delegate()) {
            d->recordVoiceAlarmViewShow();
        }
        showTooShort();
        // The alert stays up for 1.5 s before cancelRecord removes the overlay. The delegate
        // therefore gets a failed completion first and a cancel afterwards, and must cope with
        // both for one press.
        std::weak_ptr<KSChatRecordManager> weak = weak_from_this();
        base::RunLoop::main().performAfterDelay(
            kRejectedCancelDelay, base::bindWeak(weak, [](KSChatRecordManager& self) { self.cancelRecord(); }));
        failed = true;
        AudioManager::sharedInstance()->stopRecord();
        recordUpdateTimer_.stop();
    }
    recordReported_ = false;
    if (auto d = delegate()) {
        d->recordManagerCompleteRecord(*this, !failed);
    }
}

// Whole seconds from 1 up to the limit. The cap matters when the button stays down past the limit,
// because the clock count goes on: a chat voice stopped at 60 s and released at 72 s measures 72
// and returns 60.
int KSChatRecordManager::getRecordTotalTime() const {
    sequence_.check();
    double seconds = measuredSeconds();
    if (seconds < 1) {
        seconds = 1;
    }
    if (seconds > maxRecordTime_) {
        return static_cast<int>(maxRecordTime_);
    }
    return static_cast<int>(seconds);
}

// --- Recording

double KSChatRecordManager::measuredSeconds() const {
    if (nothingRecorded_) {
        return 0; // the hold is no measure of a recording that never ran
    }
    // A voice comment is measured from its cached file; without a path it falls back to the clock
    // like a chat voice.
    if (recorderAudioType_ == 2 && recorderPath_) {
        return std::trunc(AudioManager::getEstimateDuration(*recorderPath_));
    }
    const double end = interrupted_ ? stopTime_ : base::Clock::currentNow();
    // Truncation sets the one second minimum: 0.97 s becomes 0 and is rejected as too short, 1.9 s
    // becomes 1 and passes.
    return std::trunc(end - startTime_);
}

// One tick, run by the repeating timer, at the start and once more on release. Voice comments
// count the recorder's own length, chat voices the clock since startTime_.
void KSChatRecordManager::updateRecord() {
    auto manager = AudioManager::sharedInstance();
    const double seconds =
        std::trunc(recorderAudioType_ == 2 ? manager->getRecordTimeLen() : base::Clock::currentNow() - startTime_);
    if (seconds < 0) {
        return;
    }
    if (seconds >= 2 && !recordReported_) {
        recordReported_ = true;
        if (auto d = delegate()) {
            d->recordManagerUpdateRecord(*this);
        }
    }
    if (seconds >= maxRecordTime_) {
        // Set before stopping, so the completion that follows the release knows the recorder ended
        // at the limit and not by an error.
        forceStopped_ = true;
        showTooLong();
        stopRecorder();
        return;
    }
    // The count is in whole seconds and the test is strict, so with an alarm time of 55 the label
    // turns red at 56. alarmed_ keeps this from being repeated on each tick.
    if (seconds > alarmRecordTime_ && !alarmed_) {
        recordVoiceView_->processLabel()->setTextColor(gfx::Color::redColor());
        alarmed_ = true;
    }
    base::Value levels;
    levels.set("averageLevel", base::Value(manager->averagePower()));
    levels.set("maxLevel", base::Value(manager->peakPower()));
    recordVoiceView_->setVoiceValue(static_cast<float>(levels["averageLevel"].asDouble().value_or(0)));
    recordVoiceView_->setRecordProcessLabelText(static_cast<int>(seconds));
}

void KSChatRecordManager::stopRecorder() {
    alarmed_ = false;
    recordUpdateTimer_.stop();
    stopTime_ = base::Clock::currentNow();
    auto manager = AudioManager::sharedInstance();
    // Has to be read before stopRecord, while the state still describes the running recorder. When
    // true, measuredSeconds returns 0 and nothing is copied to the cache.
    nothingRecorded_ = manager->recordState() != 3;
    manager->stopRecord();
}

void KSChatRecordManager::scheduleResume() {
    std::weak_ptr<KSChatRecordManager> weak = weak_from_this();
    base::RunLoop::main().performAfterDelay(
        kResumeDelay, base::bindWeak(weak, [](KSChatRecordManager& self) { self.resumeOtherAudio(); }));
}

void KSChatRecordManager::resumeOtherAudio() {
    auto manager = AudioManager::sharedInstance();
    // If a new recording began within the 0.8 s delay, the hold must stay on; that recording
    // schedules its own resume.
    if (manager->playing() || manager->recording()) {
        return;
    }
    auto queue = KSAudioPlayListManager::sharedInstance();
    queue->setWaitingForRecord(false);
    if (!queue->playList().empty()) {
        if (queue->prepareToPlay()) {
            manager->play();
        }
        // Queued voices go before system music, even when the first cannot be prepared yet.
        return;
    }
    manager->resumeSystemMusic();
}

// Needs localUrl_ to be set, which completeRecord checks. A missing or empty file stores nothing
// and leaves recorderPath_ as it was.
void KSChatRecordManager::copyMp3IntoCache() {
    const auto bytes = base::AtomicFile::read(recordFilePath(2));
    if (!bytes || bytes->empty()) {
        return;
    }
    auto cache = KVFileDataCache::sharedInstance();
    cache->storeData(*bytes, *localUrl_, KCVoiceFileStore::kCommentVoices);
    recorderPath_ = cache->cachePathForKey(*localUrl_, KCVoiceFileStore::kCommentVoices).string();
}

// --- Overlay

void KSChatRecordManager::showRecordView() {
    const gfx::Size screen = screenSize();
    double height = screen.height - kBottomGap;
    if (auto d = delegate()) {
        // The delegate is told first, so it can lay out its bar before its edge is asked for.
        // Without an edge, a 568 point screen gives a height of 520.
        d->recordVoiceViewWillShow();
        if (const auto edge = d->recordVoiceViewBottomEdge()) {
            height = *edge;
        }
    }
    // The container is kept after a dismissal and only resized here, so the voice view is added to
    // it once.
    if (hideView_) {
        gfx::Rect frame = hideView_->frame();
        frame.size.height = height;
        hideView_->setFrame(frame);
    } else {
        hideView_ = KNView::create({0, 0, screen.width, height});
        hideView_->setBackgroundColor(gfx::Color::clearColor());
        hideView_->addSubview(recordVoiceView_);
    }
    auto window = ui::Application::sharedInstance().keyWindow();
    ui::View::animate(kOverlayAnimation, [this, window] {
        if (window) {
            window->addSubview(hideView_);
        }
    });
}

void KSChatRecordManager::dismissRecordView() {
    std::weak_ptr<KSChatRecordManager> weak = weak_from_this();
    ui::View::animate(
        kOverlayAnimation,
        [this] {
            if (hideView_) {
                hideView_->removeFromSuperview();
            }
            recordVoiceView_->resetMembers();
        },
        base::bindWeak(weak, [](KSChatRecordManager& self, bool) {
            if (auto d = self.delegate()) {
                d->recordVoiceViewDidDismiss();
            }
        }));
}

// Sets the text but does not unhide the label; that relies on startRecordWithAudioType having
// shown it and on no alert having hidden it since.
void KSChatRecordManager::showDragOutTip() {
    recordVoiceView_->setContentImage("voice_record_recorder_bg");
    recordVoiceView_->voiceAnimationShow();
    recordVoiceView_->tipLabel()->setText(std::string(kDragOutTipText));
}

void KSChatRecordManager::showTooLong() {
    recordVoiceView_->setContentImage("chat_audio_record_alert");
    recordVoiceView_->voiceAnimationHide();
    recordVoiceView_->processLabel()->setHidden(true);
    recordVoiceView_->tipLabel()->setHidden(true);
    recordVoiceView_->alertLabel()->setHidden(false);
    recordVoiceView_->alertLabel()->setText(limitText(maxRecordTime_));
}

void KSChatRecordManager::showTooShort() {
    recordVoiceView_->setContentImage("chat_audio_record_alert");
    recordVoiceView_->voiceAnimationHide();
    recordVoiceView_->processLabel()->setHidden(true);
    recordVoiceView_->tipLabel()->setHidden(true);
    recordVoiceView_->alertLabel()->setHidden(false);
    recordVoiceView_->alertLabel()->setText(std::string(kTooShortText));
}

// --- Sensor and audio events

void KSChatRecordManager::sensorStateChange() {
    auto manager = AudioManager::sharedInstance();
    if (media::AudioSession::sharedInstance().proximityState()) {
        // Covering the sensor ends a recording at once, without the release delay. Uncovering it
        // during playback shows the speaker hint instead.
        if (manager->recording()) {
            completeRecord();
        }
        return;
    }
    if (manager->playing()) {
        showSpeakerHint();
    }
}

void KSChatRecordManager::showSpeakerHint() {
    auto& skin = *KCResManager::sharedInstance();
    auto hintImage = skin.imageForKey("change_Speaker_mode");
    const gfx::Size size = hintImage ? hintImage->size() : gfx::Size{290, 40};
    auto hint = std::make_shared<ui::ImageView>(gfx::Rect{0, 0, size.width, size.height});
    hint->setImage(hintImage);
    auto label = std::make_shared<ui::Label>();
    label->setFont(gfx::Font::systemFont(14));
    label->setTextColor(gfx::Color::whiteColor());
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setText(std::string(kSpeakerHintText));
    label->sizeToFit();
    const gfx::Size text = label->bounds().size;
    // Icon and text are centred on a 290 by 40 layout by the text size alone: a text 112 wide puts
    // the icon at x 89 and the label at 119.
    auto icon = std::make_shared<ui::ImageView>(gfx::Rect{(290 - text.width) / 2, 9.5, 20, 21});
    icon->setImage(skin.imageForKey("speaker_icon"));
    label->setFrame({icon->frame().origin.x + 30, (40 - text.height) / 2, text.width, text.height});
    if (auto d = delegate()) {
        d->recordManagerShowViewOnParentView(*this, {hint});
    }
    hint->addSubview(icon);
    hint->addSubview(label);
    hint->setAlpha(0);
    ui::View::animate(kHintAnimation, [hint] { hint->setAlpha(1); });
    // The callbacks hold the hint themselves, so it lives until its fade-out ends even if this
    // manager is gone.
    base::RunLoop::main().performAfterDelay(kHintShown, [hint] {
        ui::View::animate(
            kHintAnimation, [hint] { hint->setAlpha(0); }, [hint](bool) { hint->removeFromSuperview(); });
    });
}

void KSChatRecordManager::recordAudioFailedWithError(AudioManager&, const base::Status&) {
    sequence_.check();
    cancelRecord();
}

// Only stops the recorder and freezes stopTime_; the result waits for the release. A chat voice
// interrupted after 7.6 s and released later still measures 7.
void KSChatRecordManager::audioManagerBeginInterruption(AudioManager&) {
    sequence_.check();
    stopRecorder();
    interrupted_ = true;
}
