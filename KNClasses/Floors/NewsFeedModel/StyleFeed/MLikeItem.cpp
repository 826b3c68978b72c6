#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MLikeItem.h"

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MFeedRecordReader.h"

void MLikeItem::getProperty(const base::Value& dictionary) {
    if (!dictionary.isDictionary()) {
        return;
    }
    using R = MFeedRecordReader;
    R::readString(dictionary, "gid", gid_);
    R::readInt(dictionary, "is_like", isLike_);
    // The style files once spelt the key with a trailing blank; the plain key wins when both are there.
    R::readInt(dictionary, "like_count ", likeCount_);
    R::readInt(dictionary, "like_count", likeCount_);
}
