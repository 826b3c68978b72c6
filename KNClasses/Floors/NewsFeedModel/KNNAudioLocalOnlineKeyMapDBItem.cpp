/*
 * Describes the key-map record to the persistence layer by binding each property name to its
 * getter and setter.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNAudioLocalOnlineKeyMapDBItem.h"

#include "platform/base/NoDestructor.h"

const KSPersistenceClass& KNNAudioLocalOnlineKeyMapDBItem::recordClass() {
    // Built on the first call and never destroyed, so the returned reference stays valid until the
    // process ends.
    static base::NoDestructor<const KSPersistenceClass> cls(
        KSPersistenceClass::of<KNNAudioLocalOnlineKeyMapDBItem>("KNNAudioLocalOnlineKeyMapDBItem")
            .property("localKey", &KNNAudioLocalOnlineKeyMapDBItem::localKey,
                      &KNNAudioLocalOnlineKeyMapDBItem::setLocalKey)
            .property("onlineKey", &KNNAudioLocalOnlineKeyMapDBItem::onlineKey,
                      &KNNAudioLocalOnlineKeyMapDBItem::setOnlineKey));
    return *cls;
}
