/*
 * Maps a comment's keys onto its fields through the shared record reader.
 */
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MCommentItem.h"

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MFeedRecordReader.h"

// Nothing is cleared beforehand, so use a new record for each comment if values of an earlier one
// must not remain.
void MCommentItem::getProperty(const base::Value& dictionary) {
    if (!dictionary.isDictionary()) {
        return;
    }
    using R = MFeedRecordReader;
    R::readString(dictionary, "comment", comment_);
    R::readInt64(dictionary, "id", commentId_);
    R::readInt64(dictionary, "user_id", userId_);
    R::readString(dictionary, "user_name", userName_);
    R::readString(dictionary, "head_url", headUrl_);
    R::readString(dictionary, "time", time_);
    R::readString(dictionary, "content", content_);
}
