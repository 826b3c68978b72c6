/*
 * Describes the row that pairs a local key with an online key; the description is built once, on
 * the first recordClass() call, and reused by later calls.
 */
#include "KNClasses/NewsFeedModel/KNNAudioLocalOnlineKeyMapDBItem.h"

const KSPersistenceClass& KNNAudioLocalOnlineKeyMapDBItem::recordClass() {
    static const KSPersistenceClass cls =
        KSPersistenceClass::of<KNNAudioLocalOnlineKeyMapDBItem>("KNNAudioLocalOnlineKeyMapDBItem")
            .property("localKey", &KNNAudioLocalOnlineKeyMapDBItem::localKey,
                      &KNNAudioLocalOnlineKeyMapDBItem::setLocalKey)
            .property("onlineKey", &KNNAudioLocalOnlineKeyMapDBItem::onlineKey,
                      &KNNAudioLocalOnlineKeyMapDBItem::setOnlineKey);
    return cls;
}
