#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"

#include "KNClasses/Floors/Audio/KVFileDataCache.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCUserSession.h"
#include "KLBaseLibs/KLTelemetry.h"
#include "KLBaseLibs/KLUtility.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/WeakCallback.h"

#include <algorithm>

namespace {

constexpr std::string_view kTagKey = "KNNAudioPlayObject";

bool active(int state) {
    return state == KNNAudioPlayObject::Loading || state == KNNAudioPlayObject::Playing ||
           state == KNNAudioPlayObject::Paused;
}

} // namespace

std::shared_ptr<KNNAudioPlayListManager> KNNAudioPlayListManager::shareInstance() {
    return base::SharedInstance<KNNAudioPlayListManager>::get([] {
        auto manager = std::make_shared<KNNAudioPlayListManager>(base::PassKey<KNNAudioPlayListManager>());
        AudioManager::sharedInstance()->addDelegate(manager);
        return manager;
    });
}

void KNNAudioPlayListManager::resetForTesting() {
    const auto old = base::SharedInstance<KNNAudioPlayListManager>::take();
    const auto audio = base::SharedInstance<AudioManager>::peek();
    if (old && audio) {
        audio->removeDelegate(old.get());
    }
}

base::Value KNNAudioPlayListManager::userInfoFor(const KNNAudioPlayObject& object) {
    base::Value tag;
    tag.set("objKey", base::Value(object.objKey));
    tag.set("ownId", base::Value(object.ownId));
    base::Value info;
    info.set(std::string(kTagKey), std::move(tag));
    return info;
}

// --- The list

void KNNAudioPlayListManager::addToPlayList(const std::shared_ptr<KNNAudioPlayObject>& object) {
    sequence_.check();
    if (!object || object->url.empty() || getAudioPlayObjByKey(object->objKey, object->ownId)) {
        return;
    }
    audioPlayList_.push_back(object);
}

void KNNAudioPlayListManager::removeFromAudioPlayListByObject(const KNNAudioPlayObject& object) {
    sequence_.check();
    removeFromAudioPlayListByKey(object.objKey, object.ownId);
}

void KNNAudioPlayListManager::removeFromAudioPlayListByKey(const std::string& key, int64_t ownerId) {
    sequence_.check();
    const auto listed = getAudioPlayObjByKey(key, ownerId);
    if (!listed) {
        return;
    }
    if (active(listed->audioState) && current_ && current_->sameVoice(*listed)) {
        stop();
    }
    std::erase(audioPlayList_, listed);
}

void KNNAudioPlayListManager::removeAll() {
    sequence_.check();
    const auto listed = audioPlayList_;
    for (const auto& object : listed) {
        removeFromAudioPlayListByObject(*object);
    }
}

std::shared_ptr<KNNAudioPlayObject> KNNAudioPlayListManager::getAudioPlayObjByKey(const std::string& key,
                                                                                  int64_t ownerId) const {
    sequence_.check();
    for (const auto& object : audioPlayList_) {
        if (object->objKey == key && object->ownId == ownerId) {
            return object;
        }
    }
    return nullptr;
}

bool KNNAudioPlayListManager::isCurrenPlayObject(const KNNAudioPlayObject& object) const {
    sequence_.check();
    return current_ && current_->sameVoice(object);
}

// --- Taps and playback

void KNNAudioPlayListManager::HandlePlayObjectAction(const KNNAudioPlayObject& object) {
    sequence_.check();
    const auto listed = getAudioPlayObjByKey(object.objKey, object.ownId);
    if (!listed) {
        return;
    }
    if (current_ && !current_->sameVoice(*listed)) {
        waiting_ = listed;
        stop();
        return;
    }
    switch (listed->audioState) {
    case KNNAudioPlayObject::New:
    case KNNAudioPlayObject::Stopped:
        bCheckFirstPlay_ = false;
        bFirstPlay_ = true;
        if (listed->sourceType == KNNAudioPlayObject::kStatusVoice) {
            KLTelemetry::addAction("10911");
        } else if (listed->sourceType == KNNAudioPlayObject::kPhotoVoice ||
                   listed->sourceType == KNNAudioPlayObject::kSharedPhotoVoice) {
            KLTelemetry::addAction("10912");
        }
        play(listed);
        break;
    case KNNAudioPlayObject::Loading:
    case KNNAudioPlayObject::Playing:
        stop();
        break;
    case KNNAudioPlayObject::Paused:
        resume();
        break;
    default:
        break;
    }
}

void KNNAudioPlayListManager::play(const std::shared_ptr<KNNAudioPlayObject>& object) {
    sequence_.check();
    auto engine = AudioManager::sharedInstance();
    if (engine->playing()) {
        engine->stopPlay(); // the tap only stops the other audio
        return;
    }
    current_ = object;
    if (!current_) {
        return;
    }
    engine->clearPlayList();
    auto cache = KVFileDataCache::sharedInstance();
    const base::Value tag = userInfoFor(*current_);
    auto queueFileOrStream = [&](const std::string& key) {
        if (cache->isCacheFileExistByKey(key, KCVoiceFileStore::kFeedVoices)) {
            engine->addToPlayList(cache->cachePathForKey(key, KCVoiceFileStore::kFeedVoices).string(), 0, tag);
        } else {
            engine->addOnlineFileToPlayList(key, 0, tag);
            bCheckFirstPlay_ = true;
        }
    };
    if (KLUtility::IsLocalUrl(current_->url)) {
        if (cache->isCacheFileExistByKey(current_->url, KCVoiceFileStore::kCommentVoices)) {
            engine->addToPlayList(cache->cachePathForKey(current_->url, KCVoiceFileStore::kCommentVoices).string(), 0,
                                  tag);
        } else {
            const auto member = KCUserSession::current();
            if (const auto online = member ? member->feedCache().getOnlineKeyByLocalKey(current_->url) : std::nullopt) {
                queueFileOrStream(*online);
            }
        }
    } else {
        queueFileOrStream(current_->url);
    }
    engine->play();
    if (current_) {
        current_->realTotalTime = engine->getPlayingTotalTimeLen();
    }
}

void KNNAudioPlayListManager::stop() {
    sequence_.check();
    if (!current_) {
        return;
    }
    auto engine = AudioManager::sharedInstance();
    const int state = current_->audioState;
    if (state == KNNAudioPlayObject::Playing || state == KNNAudioPlayObject::Loading ||
        state == KNNAudioPlayObject::Paused) {
        if (!engine->playing()) {
            return;
        }
        engine->stopPlay();
        closeTimer();
        if (waiting_) {
            startWaiting();
        } else if (state == KNNAudioPlayObject::Playing) {
            engine->resumeSystemMusic();
        }
        return;
    }
    current_->audioState = KNNAudioPlayObject::Stopped;
    current_->playTime = 0;
    current_->notifyStateChanged(KNNAudioPlayObject::Stopped);
    current_.reset();
    startWaiting();
}

void KNNAudioPlayListManager::startWaiting() {
    if (auto waiting = std::move(waiting_)) {
        waiting_.reset();
        HandlePlayObjectAction(*waiting);
    }
}

void KNNAudioPlayListManager::pause() {
    sequence_.check();
    if (current_) {
        AudioManager::sharedInstance()->pasusePlay();
        closeTimer();
    }
}

void KNNAudioPlayListManager::resume() {
    sequence_.check();
    if (current_) {
        AudioManager::sharedInstance()->play();
        startTimer();
    }
}

void KNNAudioPlayListManager::stopAll() {
    sequence_.check();
    waiting_.reset();
    if (current_ && getAudioPlayObjByKey(current_->objKey, current_->ownId) && active(current_->audioState)) {
        stop();
    }
}

void KNNAudioPlayListManager::stopSpecial(const std::string& key, int64_t ownerId) {
    sequence_.check();
    if (current_ && current_->objKey == key && current_->ownId == ownerId && active(current_->audioState)) {
        stop();
    }
}

void KNNAudioPlayListManager::stopSpecialByOwnerId(int64_t ownerId) {
    sequence_.check();
    waiting_.reset();
    if (current_ && current_->ownId == ownerId && active(current_->audioState)) {
        stop();
    }
}

void KNNAudioPlayListManager::setReadTag(const std::string& key, int64_t ownerId, bool value) {
    sequence_.check();
    if (auto object = getAudioPlayObjByKey(key, ownerId)) {
        object->readTag = value ? 1 : 0;
    }
}

bool KNNAudioPlayListManager::getReadTag(const std::string& key, int64_t ownerId) const {
    sequence_.check();
    const auto object = getAudioPlayObjByKey(key, ownerId);
    return object && object->readTag == 1;
}

void KNNAudioPlayListManager::setPlayObjectRealTotalTime(const std::string& key, int64_t ownerId, double time) {
    sequence_.check();
    if (auto object = getAudioPlayObjByKey(key, ownerId)) {
        object->realTotalTime = time;
    }
}

void KNNAudioPlayListManager::setPlayObjectPlayerTime(const std::string& key, int64_t ownerId, double time) {
    sequence_.check();
    if (auto object = getAudioPlayObjByKey(key, ownerId)) {
        object->playTime = time;
    }
}

// --- Clock

void KNNAudioPlayListManager::startTimer() {
    sequence_.check();
    closeTimer();
    std::weak_ptr<KNNAudioPlayListManager> weak = weak_from_this();
    timer_.start(kTimeInterval, true, base::bindWeak(weak, [](KNNAudioPlayListManager& self) { self.timeRefresh(); }),
                 base::RunLoopMode::Common);
}

void KNNAudioPlayListManager::closeTimer() {
    sequence_.check();
    timer_.stop();
}

void KNNAudioPlayListManager::timeRefresh() {
    sequence_.check();
    auto engine = AudioManager::sharedInstance();
    if (!engine->playing() || !current_) {
        return;
    }
    const double played = engine->getPlayedTimeLen();
    const double length = KLUtility::isHttpUrl(current_->url) ? current_->totalTime : engine->getPlayingTotalTimeLen();
    current_->playTime = played;
    current_->notifyPlayTimeChanged(std::max(1.0, length - played));
}

// --- Engine reports

bool KNNAudioPlayListManager::mine(const base::Value& info) const {
    return current_ && info["userInfo"].contains(kTagKey);
}

void KNNAudioPlayListManager::setCurrentState(int state) {
    current_->audioState = state;
    current_->notifyStateChanged(state);
}

void KNNAudioPlayListManager::postReadTagChange() {
    base::NotificationCenter::defaultCenter().post(std::string(kReadTagChangePrefix) + current_->objKey);
}

void KNNAudioPlayListManager::postBeginDownloading() {
    base::Value object;
    object.set("url", base::Value(current_->url));
    object.set("ownerId", base::Value(current_->ownId));
    object.set("audioId", base::Value(current_->audioId));
    object.set("userId", base::Value(current_->userId));
    object.set("sourcetype", base::Value(current_->sourceType));
    base::NotificationCenter::defaultCenter().post(kBeginDownLoadingNotification,
                                                   std::make_shared<const base::Value>(std::move(object)));
}

void KNNAudioPlayListManager::audioStartPlayWithInfo(AudioManager&, const base::Value& info) {
    sequence_.check();
    if (!mine(info)) {
        return;
    }
    current_->audioState = KNNAudioPlayObject::Playing;
    if (!bCheckFirstPlay_ && bFirstPlay_) {
        bFirstPlay_ = false;
        postReadTagChange();
    }
    current_->notifyStateChanged(KNNAudioPlayObject::Playing);
    startTimer();
}

void KNNAudioPlayListManager::audioPlayBuffingData(AudioManager&, const base::Value& info) {
    sequence_.check();
    if (mine(info)) {
        setCurrentState(KNNAudioPlayObject::Loading);
    }
}

void KNNAudioPlayListManager::audioPlaySuccess(AudioManager&, const base::Value& info) {
    sequence_.check();
    if (!mine(info) || !bCheckFirstPlay_ || !bFirstPlay_) {
        return;
    }
    postReadTagChange();
    bFirstPlay_ = false;
    postBeginDownloading();
}

void KNNAudioPlayListManager::playAudioPauseWithInfo(AudioManager&, const base::Value& info) {
    sequence_.check();
    if (mine(info)) {
        setCurrentState(KNNAudioPlayObject::Paused);
    }
}

void KNNAudioPlayListManager::ended() {
    closeTimer();
    current_->playTime = 0;
    setCurrentState(KNNAudioPlayObject::Stopped);
    const auto done = std::move(current_);
    current_.reset();
    std::erase_if(audioPlayList_, [&done](const auto& object) { return object->sameVoice(*done); });
}

void KNNAudioPlayListManager::playAudioFinishedWithInfo(AudioManager&, const base::Value& info) {
    sequence_.check();
    if (mine(info)) {
        ended();
    }
}

void KNNAudioPlayListManager::playAudioFailedWithInfo(AudioManager& engine, const base::Value& info) {
    sequence_.check();
    if (mine(info)) {
        ended();
    }
    engine.resumeSystemMusic();
    const int64_t code = info["error"]["code"].asInt64().value_or(0);
    if (code == 1 || code == 7) {
        KCError::errorWithCode(0, kDownloadFailedText).showHUD();
    }
}

void KNNAudioPlayListManager::audioManagerBeginInterruption(AudioManager&) {
    sequence_.check();
    if (current_ && current_->audioState == KNNAudioPlayObject::Playing) {
        stop();
    }
}
