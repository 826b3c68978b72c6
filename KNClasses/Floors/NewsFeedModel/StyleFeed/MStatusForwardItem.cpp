/*
 * Fills an MStatusForwardItem from its dictionary: the forwarded status with its id, and the owner
 * with id and name, each under its own key.
 */
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MStatusForwardItem.h"

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MFeedRecordReader.h"

void MStatusForwardItem::getProperty(const base::Value& dictionary) {
    if (!dictionary.isDictionary()) {
        return;
    }
    using R = MFeedRecordReader;
    R::readInt64(dictionary, "id", statusId_);
    R::readString(dictionary, "status", status_);
    R::readInt64(dictionary, "owner_id", ownerId_);
    R::readString(dictionary, "owner_name", ownerName_);
}
