/*
 * Describes the heard-voice row, whose single property audioKey is queried by the persistence
 * service as the column audio_key.
 */
#include "KNClasses/NewsFeedModel/KNNAudioReadStateDBItem.h"

const KSPersistenceClass& KNNAudioReadStateDBItem::recordClass() {
    static const KSPersistenceClass cls =
        KSPersistenceClass::of<KNNAudioReadStateDBItem>("KNNAudioReadStateDBItem")
            .property("audioKey", &KNNAudioReadStateDBItem::audioKey, &KNNAudioReadStateDBItem::setAudioKey);
    return cls;
}
