/*
 * Keeps heard voices and local-to-online key pairs in two capped tables. Both writers look for an
 * existing row first and make room only when a new one is needed, so a repeated key costs no other
 * row its place.
 */
#include "KNClasses/NewsFeedModel/KNNNewsFeedPersistenceService.h"

#include "KNClasses/Audio/KNNAudioLocalOnlineKeyMapDBItem.h"
#include "KNClasses/Audio/KNNAudioReadStateDBItem.h"

#include "KLBaseLibs/Categories/NSStringEx.h"

KNNNewsFeedPersistenceService::KNNNewsFeedPersistenceService(std::shared_ptr<KSPersistenceContext> context)
    : KSPersistenceService(std::move(context)) {
    // The this-> is needed: the parameter named context hides the method and has already been
    // moved from.
    this->context()->registerClass(KNNAudioReadStateDBItem::recordClass());
    this->context()->registerClass(KNNAudioLocalOnlineKeyMapDBItem::recordClass());
}

void KNNNewsFeedPersistenceService::setAudioRead(const std::string& key) {
    if (key.empty()) {
        return;
    }
    const auto md5 = NSStringEx::md5(key);
    if (!md5) {
        return;
    }
    const auto& cls = KNNAudioReadStateDBItem::recordClass();
    if (findFirstObjectByClass(cls, " where audio_key = ?", {base::Value(*md5)})) {
        return;
    }
    // Room is made before the insert: with 200 rows one is deleted, and the new one brings the
    // count back to 200.
    if (countOfObject(cls) >= kMaxHeardVoices) {
        if (auto oldest = findFirstObjectByClass(cls, " limit 1")) {
            deleteObject(*oldest);
        }
    }
    KNNAudioReadStateDBItem row(*md5);
    saveOrUpdateObject(row);
}

void KNNNewsFeedPersistenceService::recordFilekeyMapLocal(const std::string& localKey, const std::string& onlineKey) {
    if (localKey.empty()) {
        return;
    }
    if (auto row =
            findFirstObjectByClass<KNNAudioLocalOnlineKeyMapDBItem>(" where local_key = ?", {base::Value(localKey)})) {
        // Changing the found row instead of building a new one keeps a single row per local key.
        row->setOnlineKey(onlineKey);
        saveOrUpdateObject(*row);
        return;
    }
    const auto& cls = KNNAudioLocalOnlineKeyMapDBItem::recordClass();
    if (countOfObject(cls) >= kMaxVoiceKeyMaps) {
        if (auto oldest = findFirstObjectByClass(cls, " limit 1")) {
            deleteObject(*oldest);
        }
    }
    KNNAudioLocalOnlineKeyMapDBItem row(localKey, onlineKey);
    saveOrUpdateObject(row);
}
