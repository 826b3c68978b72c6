/*
 * Describes a row that holds jsonData beside its feedId; the function-local static lets later
 * calls reuse the first description.
 */
#include "KNClasses/NewsFeedModel/KNNNewsFeedDBItem.h"

const KSPersistenceClass& KNNNewsFeedDBItem::recordClass() {
    static const KSPersistenceClass cls =
        KSPersistenceClass::of<KNNNewsFeedDBItem>("KNNNewsFeedDBItem")
            .property("feedId", &KNNNewsFeedDBItem::feedId, &KNNNewsFeedDBItem::setFeedId)
            .property("jsonData", &KNNNewsFeedDBItem::jsonData, &KNNNewsFeedDBItem::setJsonData);
    return cls;
}
