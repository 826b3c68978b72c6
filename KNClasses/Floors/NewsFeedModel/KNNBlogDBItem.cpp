/*
 * Binds the blog id and its JSON text to their accessors, in a description built once and shared
 * by all calls.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNBlogDBItem.h"

#include "platform/base/NoDestructor.h"

const KSPersistenceClass& KNNBlogDBItem::recordClass() {
    static base::NoDestructor<const KSPersistenceClass> cls(
        KSPersistenceClass::of<KNNBlogDBItem>("KNNBlogDBItem")
            .property("sourceId", &KNNBlogDBItem::sourceId, &KNNBlogDBItem::setSourceId)
            .property("blogData", &KNNBlogDBItem::blogData, &KNNBlogDBItem::setBlogData));
    return *cls;
}
