/*
 * Turns the touches of a hold-to-record button into calls on a recorder and hands the recorder's
 * results to the bar through Events. A press makes the recorder if needed and starts it; sliding,
 * releasing and cancelling are passed on to it, and its delegate calls come back here. The button
 * is disabled from the press until the recorder's view is gone, which also ends the recording
 * state told to the bar. Apart from that, addVoice works without an instance: it reads a stored
 * recording and publishes it.
 */
#include "KNClasses/Floors/Publisher/KNMiniPublisherVoice.h"

#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Audio/KVFileDataCache.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherTarget.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"

#include "platform/base/AtomicFile.h"

KNMiniPublisherVoice::KNMiniPublisherVoice(std::shared_ptr<ui::Button> button, Events events)
    : button_(std::move(button)), events_(std::move(events)) {}

void KNMiniPublisherVoice::resetRecordTitle() {
    sequence_.check();
    button_->setTitle(std::string(kRecordTitle), ui::ControlStateNormal);
}

void KNMiniPublisherVoice::touchDown() {
    sequence_.check();
    // Enabled again in recordVoiceViewDidDismiss, so a new press has to wait until the recorder's
    // view has gone.
    button_->setEnabled(false);
    button_->setTitle(std::string(kReleaseTitle), ui::ControlStateNormal);
    events_.recording(true);
    // shared_from_this needs an owning pointer, which does not exist yet in the constructor, so
    // the recorder is made at the first press and reused afterwards.
    if (!recordManager_) {
        recordManager_ = KSChatRecordManager::initWithDelegate(shared_from_this());
    }
    // The previous recording is still being finished: the buttons wait for its view to go.
    if (recordManager_->isRecordDelay()) {
        return;
    }
    button_->setHighlighted(true);
    recordManager_->startRecordWithAudioType(2);
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10920");
}

void KNMiniPublisherVoice::touchDragExit() {
    sequence_.check();
    if (recordManager_) {
        recordManager_->readyToCancelRecord();
    }
}

void KNMiniPublisherVoice::touchDragEnter() {
    sequence_.check();
    if (recordManager_) {
        recordManager_->restoreFromReadyCancel();
    }
}

// Ends the recording rather than cancelling it; the outcome arrives later in
// recordManagerCompleteRecord.
void KNMiniPublisherVoice::touchUpInside() {
    sequence_.check();
    resetRecordTitle();
    button_->setEnabled(false);
    if (recordManager_) {
        recordManager_->endRecordAnimationAction();
    }
}

void KNMiniPublisherVoice::touchUpOutSide() {
    sequence_.check();
    resetRecordTitle();
    if (recordManager_) {
        recordManager_->cancelRecord();
    }
}

// A touch taken away by the system ends the recording just as a release on the button does; the
// release outside is the one that discards it.
void KNMiniPublisherVoice::touchCancel() {
    sequence_.check();
    resetRecordTitle();
    if (recordManager_) {
        recordManager_->endRecordAnimationAction();
    }
}

void KNMiniPublisherVoice::recordVoiceViewDidDismiss() {
    sequence_.check();
    button_->setEnabled(true);
    button_->setHighlighted(false);
    events_.recording(false);
}

std::optional<double> KNMiniPublisherVoice::recordVoiceViewBottomEdge() {
    sequence_.check();
    return events_.bottomEdge();
}

void KNMiniPublisherVoice::recordManagerCancelRecord(KSChatRecordManager&) {
    sequence_.check();
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10919");
}

void KNMiniPublisherVoice::recordManagerCompleteRecord(KSChatRecordManager& manager, bool success) {
    sequence_.check();
    if (!success) {
        return;
    }
    // A missing local URL is passed on as an empty string, so the receiver has to expect one.
    events_.recorded(manager.localUrl().value_or(""));
}

// The recording is read before anything is written, so a false return leaves post, params and info
// as they were.
bool KNMiniPublisherVoice::addVoice(KCPublishPost& post, const base::Dictionary& query, const std::string& method,
                                    base::Dictionary& params, base::Dictionary& info) {
    using miniPublisher::textOf;
    const std::string key = textOf(query.find("voice_url"));
    if (key.empty()) {
        return false;
    }
    const auto path = KVFileDataCache::sharedInstance()->cachePathForKey(key, KCVoiceFileStore::kCommentVoices);
    const auto voice = base::AtomicFile::read(path);
    if (!voice || voice->empty()) {
        return false;
    }
    // The cast drops the fraction: an estimate of 3.8 seconds is sent as 3.
    const auto seconds = static_cast<int64_t>(AudioManager::getEstimateDuration(path.string()));
    // A reply by rid names the person replied to; other replies and comments say only what they are.
    std::string content(kVoiceContent);
    // Both keys are needed. With rid and a user_name of N the content becomes "回复N: 这是一条语音评论。";
    // with one of them missing it stays the plain sentence.
    if (query.contains("rid") && query.contains("user_name")) {
        content = "回复" + textOf(query.find("user_name")) + ": " + content;
    }
    // The request takes the length as text, while the host's description below takes the same
    // seconds as a number.
    params.set("voice_length", base::Value(std::to_string(seconds)));
    params.set("voice_rate", base::Value(kVoiceRate));
    params.set("misc", base::Value(KNActionLogManager::sharedInstance()->getMiscWithHtf(std::nullopt, true, seconds)));
    params.set("content", base::Value(content));
    info.set("content", base::Value(content));
    info.set("voice_url", base::Value(key));
    info.set("voice_id", base::Value(int64_t{0}));
    info.set("voice_length", base::Value(seconds));
    info.set("voice_rate", base::Value(kVoiceRate));
    info.set("voice_size", base::Value(int64_t{0}));
    info.set("voice_count", base::Value(int64_t{0}));
    // Set before publishing, so the post already knows its recording when the sending starts.
    post.setVoiceFileKey(key);
    post.publishPostWith(nullptr, *voice, params, method);
    return true;
}
