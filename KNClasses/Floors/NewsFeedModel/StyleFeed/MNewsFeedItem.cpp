/*
 * Copies a feed JSON object into the record, one key per field, through the typed readers of
 * MFeedRecordReader. The key strings here are the contract with the server, and several differ
 * from the field names, such as "source_id" for feedSourceId_ and "place" for placeList_.
 */
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MNewsFeedItem.h"

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MFeedRecordReader.h"

// Works as a merge: a key that is absent leaves the old value, so filling a used record from
// another feed would mix the two. Start from a fresh record for a new feed.
void MNewsFeedItem::getProperty(const base::Value& dictionary) {
    if (!dictionary.isDictionary()) {
        return;
    }
    using R = MFeedRecordReader;
    // Ids of feeds, sources and users and the time go through the 64-bit reader; origin_page_id is
    // read as 32 bits, like the counts and flags.
    R::readInt64(dictionary, "id", feedId_);
    R::readInt64(dictionary, "source_id", feedSourceId_);
    R::readInt(dictionary, "type", type_);
    R::readInt64(dictionary, "time", time_);
    R::readString(dictionary, "str_time", strTime_);
    R::readInt64(dictionary, "user_id", userId_);
    R::readString(dictionary, "user_name", userName_);
    R::readString(dictionary, "head_url", headUrl_);
    R::readString(dictionary, "prefix", prefix_);
    R::readString(dictionary, "content", content_);
    R::readString(dictionary, "title", title_);
    R::readString(dictionary, "url", url_);
    R::readInt(dictionary, "origin_type", originType_);
    R::readString(dictionary, "origin_title", originTitle_);
    R::readString(dictionary, "origin_img", originImg_);
    R::readInt(dictionary, "origin_page_id", originPageId_);
    R::readString(dictionary, "origin_url", originUrl_);
    R::readString(dictionary, "description", description_);
    R::readList(dictionary, "attachement_list", attachmentList_);
    R::readInt(dictionary, "comment_count", commentCount_);
    R::readList(dictionary, "comment_list", commentList_);
    R::readList(dictionary, "place", placeList_);
    R::readList(dictionary, "share", shareList_);
    R::readList(dictionary, "status_forward", statusForward_);
    R::readInt(dictionary, "has_more", hasMore_);
    // Not the same as "is_checked" below; the two keys fill separate fields.
    R::readInt(dictionary, "page_checked", pageChecked_);
    R::readString(dictionary, "page_image_url", pageImageUrl_);
    R::readString(dictionary, "head_link", headLink_);
    R::readInt(dictionary, "link_type", linkType_);
    R::readInt(dictionary, "vip_level", vipLevel_);
    R::readInt(dictionary, "is_checked", isChecked_);
    R::readInt(dictionary, "photo_width", photoWidth_);
    R::readInt(dictionary, "photo_heigth", photoHeigth_);
    R::readString(dictionary, "gid", gid_);
    R::readList(dictionary, "voice", voiceList_);
    R::readList(dictionary, "like", likeList_);
    R::readString(dictionary, "vip_icon_url", vipIconUrl_);
}
