/*
 * Describes a row that keeps blogData beside its sourceId, so the persistence layer can read and
 * write both through accessors.
 */
#include "KNClasses/NewsFeedModel/KNNBlogDBItem.h"

const KSPersistenceClass& KNNBlogDBItem::recordClass() {
    static const KSPersistenceClass cls =
        KSPersistenceClass::of<KNNBlogDBItem>("KNNBlogDBItem")
            .property("sourceId", &KNNBlogDBItem::sourceId, &KNNBlogDBItem::setSourceId)
            .property("blogData", &KNNBlogDBItem::blogData, &KNNBlogDBItem::setBlogData);
    return cls;
}
