/*
 * Reads one place dictionary into an MPlaceItem through MFeedRecordReader, each key paired with
 * the member it fills.
 */
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MPlaceItem.h"

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MFeedRecordReader.h"

void MPlaceItem::getProperty(const base::Value& dictionary) {
    if (!dictionary.isDictionary()) {
        return;
    }
    using R = MFeedRecordReader;
    // Ids are read as 64-bit numbers, the two coordinates further down with the 32-bit reader.
    R::readInt64(dictionary, "id", placeId_);
    R::readString(dictionary, "pid", pid_);
    R::readString(dictionary, "pname", pname_);
    R::readString(dictionary, "address", address_);
    R::readString(dictionary, "comment", comment_);
    R::readString(dictionary, "url", url_);
    R::readInt(dictionary, "longitude", longitude_);
    R::readInt(dictionary, "latitude", latitude_);
}
