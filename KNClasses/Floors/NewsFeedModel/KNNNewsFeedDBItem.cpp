/*
 * Describes the cached feed row to the persistence layer: its name and two properties with their
 * accessors, built on the first call and shared afterwards.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedDBItem.h"

#include "platform/base/NoDestructor.h"

const KSPersistenceClass& KNNNewsFeedDBItem::recordClass() {
    static base::NoDestructor<const KSPersistenceClass> cls(
        KSPersistenceClass::of<KNNNewsFeedDBItem>("KNNNewsFeedDBItem")
            .property("feedId", &KNNNewsFeedDBItem::feedId, &KNNNewsFeedDBItem::setFeedId)
            .property("jsonData", &KNNNewsFeedDBItem::jsonData, &KNNNewsFeedDBItem::setJsonData));
    return *cls;
}
