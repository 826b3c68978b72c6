/*
 * Copies the keys of one share dictionary into the members of an MShareItem through
 * MFeedRecordReader.
 */
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MShareItem.h"

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MFeedRecordReader.h"

void MShareItem::getProperty(const base::Value& dictionary) {
    // Leaves before the first read, so a value of another type changes no member and earlier
    // contents stay.
    if (!dictionary.isDictionary()) {
        return;
    }
    using R = MFeedRecordReader;
    R::readInt64(dictionary, "source_id", sourceId_);
    R::readInt64(dictionary, "owner_id", ownerId_);
    R::readString(dictionary, "owner_name", ownerName_);
    R::readString(dictionary, "comment", comment_);
    R::readInt(dictionary, "video_support", videoSupport_);
    R::readString(dictionary, "url", url_);
    R::readString(dictionary, "forward_comment", forwardComment_);
    R::readString(dictionary, "forward_meta", forwardMeta_);
}
