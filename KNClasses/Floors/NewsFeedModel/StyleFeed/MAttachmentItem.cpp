/*
 * Maps the server's snake_case keys onto the attachment's fields through the shared record reader.
 */
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MAttachmentItem.h"

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MFeedRecordReader.h"

// Reading adds to what the record already holds: fields are not reset first, so a value that is no
// dictionary leaves earlier contents in place.
void MAttachmentItem::getProperty(const base::Value& dictionary) {
    if (!dictionary.isDictionary()) {
        return;
    }
    using R = MFeedRecordReader;
    R::readString(dictionary, "url", url_);
    R::readString(dictionary, "main_url", mainUrl_);
    R::readString(dictionary, "large_url", largeUrl_);
    R::readString(dictionary, "type", type_);
    R::readString(dictionary, "src", src_);
    R::readInt64(dictionary, "media_id", mediaId_);
    R::readInt64(dictionary, "owner_id", ownerId_);
    R::readString(dictionary, "digest", digest_);
    R::readInt(dictionary, "is_gif", isGif_);
    R::readString(dictionary, "gif_url", gifUrl_);
}
