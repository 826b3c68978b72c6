/*
 * Binds the record's one property to its accessors, in a description built once and shared by all
 * calls.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNAudioReadStateDBItem.h"

#include "platform/base/NoDestructor.h"

const KSPersistenceClass& KNNAudioReadStateDBItem::recordClass() {
    static base::NoDestructor<const KSPersistenceClass> cls(
        KSPersistenceClass::of<KNNAudioReadStateDBItem>("KNNAudioReadStateDBItem")
            .property("audioKey", &KNNAudioReadStateDBItem::audioKey, &KNNAudioReadStateDBItem::setAudioKey));
    return *cls;
}
