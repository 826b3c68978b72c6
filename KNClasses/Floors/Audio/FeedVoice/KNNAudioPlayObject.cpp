#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayObject.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedVoice.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KLBaseLibs/Categories/NSStringEx.h"

namespace {

bool heard(const std::string& url) {
    const auto member = KCUserSession::current();
    return member && member->feedCache().checkAudioRead(url);
}

std::shared_ptr<KNNAudioPlayObject> fromVoice(int64_t ownerId, int64_t userId, const KNNNewsFeedVoice& voice) {
    auto object = std::make_shared<KNNAudioPlayObject>();
    object->url = voice.voiceUrl().value_or("");
    object->objKey = NSStringEx::md5(object->url).value_or("");
    object->ownId = ownerId;
    object->userId = userId;
    object->audioId = voice.voiceID();
    object->totalTime = voice.voiceTimeLen();
    return object;
}

} // namespace

std::shared_ptr<KNNAudioPlayObject> KNNAudioPlayObject::objectWithInfo(int64_t ownerId, int64_t userId,
                                                                       const std::shared_ptr<KNNNewsFeedVoice>& voice) {
    if (!voice) {
        return nullptr;
    }
    auto object = fromVoice(ownerId, userId, *voice);
    object->readTag = heard(object->url) || KCMainUser::sharedInstance()->isMainUserId(userId) ? 1 : 0;
    return object;
}

std::shared_ptr<KNNAudioPlayObject>
KNNAudioPlayObject::objectWithItem(const std::shared_ptr<KNNNewsFeedItemBase>& item) {
    std::shared_ptr<KNNNewsFeedVoice> voice;
    int source = 0;
    if (auto simple = std::dynamic_pointer_cast<KNNSimpleFeedItem>(item)) {
        voice = simple->voice();
        source = kStatusVoice;
    } else if (auto photo = std::dynamic_pointer_cast<KNNPhotoFeedItem>(item)) {
        voice = photo->voice();
        source = kPhotoVoice;
    } else if (auto shared = std::dynamic_pointer_cast<KNNSharedPhotoFeedItem>(item)) {
        voice = shared->voice();
        source = kSharedPhotoVoice;
    }
    if (!voice) {
        return nullptr;
    }
    auto object = fromVoice(item->feedId(), item->userId(), *voice);
    object->sourceType = source;
    object->readTag = heard(object->url) ? 1 : 0;
    object->item = item;
    return object;
}

std::shared_ptr<KNNAudioPlayObject> KNNAudioPlayObject::objectWithObject(const KNNAudioPlayObject& object) {
    auto copy = std::make_shared<KNNAudioPlayObject>(object);
    copy->delegate.reset();
    copy->item.reset();
    return copy;
}

int KNNAudioPlayObject::getRemainderTime() const {
    sequence_.check();
    if (playTime > 0) {
        const double length = realTotalTime > 0 ? realTotalTime : totalTime;
        const double left = length - playTime;
        if (left > 0) {
            return static_cast<int>(left);
        }
    }
    return totalTime;
}

void KNNAudioPlayObject::notifyStateChanged(int state) {
    sequence_.check();
    if (auto d = delegate.lock()) {
        d->audioPlayObjStateChanged(*this, state);
    }
}

void KNNAudioPlayObject::notifyPlayTimeChanged(double remaining) {
    sequence_.check();
    if (auto d = delegate.lock()) {
        d->audioPlayObjPlayTimeChanged(*this, remaining);
    }
}
