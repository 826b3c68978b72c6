/*
 * Turns one photo dictionary into typed fields in a single pass of the constructor. Plain texts
 * and numbers fall back to an empty text or 0, while optional members stay unset so that a reader
 * can tell an absent part from an empty one. Nested objects for place, privacy, likes and tags are
 * read only when they are dictionaries.
 */
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNPhotoItem.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

namespace {

using D = NSDictionaryKNAdditions;

// An empty string from the server is kept as a value; a missing key or a value of another type
// gives nothing.
std::optional<std::string> textOrNothing(const base::Value& dictionary, std::string_view key) {
    const base::Value& value = dictionary[key];
    return value.isString() ? std::optional<std::string>(std::string(*value.asString())) : std::nullopt;
}

std::string text(const base::Value& d, std::string_view key) {
    return D::stringForKey(d, key, "");
}

// Ids keep the server's number; a text id is read as its number.
int64_t id(const base::Value& d, std::string_view key) {
    return D::longLongForKey(d, key, 0);
}

} // namespace

KNPhotoLbsItem::KNPhotoLbsItem(const base::Value& d)
    : lbsId_(id(d, "id")), lbsPid_(text(d, "pid")), pname_(text(d, "pname")), location_(text(d, "location")),
      longitude_(id(d, "longitude")), latitude_(id(d, "latitude")) {}

KNPhotoItem::KNPhotoItem(const base::Value& d) {
    imgMain_ = textOrNothing(d, "img_main");
    imgLarge_ = textOrNothing(d, "img_large");
    imgLargeWidth_ = D::floatForKey(d, "img_large_width", 0);
    imgLargeHeight_ = D::floatForKey(d, "img_large_height", 0);
    imgHead_ = text(d, "img_head");
    imgOrigin_ = text(d, "img_origin");
    imgOriginWidth_ = D::floatForKey(d, "img_origin_width", 0);
    imgOriginHeight_ = D::floatForKey(d, "img_origin_height", 0);
    // The test on the key keeps a still picture's address unset, since text() alone would give an
    // empty string for it.
    if (d.contains("gif_url")) {
        imgGif_ = text(d, "gif_url");
    }
    pid_ = id(d, "id");
    userId_ = id(d, "user_id");
    albumId_ = id(d, "album_id");
    albumName_ = text(d, "album_name");
    caption_ = text(d, "caption");
    userName_ = text(d, "user_name");
    // The feed's photo objects name the owner's head "head_url".
    headUrl_ = d.contains("user_head_url") ? text(d, "user_head_url") : text(d, "head_url");
    time_ = D::timeIntervalForKey(d, "time", 0);
    viewCount_ = D::intForKey(d, "view_count", 0);
    commentCount_ = D::intForKey(d, "comment_count", 0);
    if (d["lbs_data"].isDictionary()) {
        lbsItem_ = KNPhotoLbsItem(d["lbs_data"]);
    }
    // Presence of the key decides here, not the type of its value.
    if (d.contains("voice")) {
        voiceItem_ = std::make_shared<KNNNewsFeedVoice>(d["voice"]);
    }
    // A privacy object without a level gives 0; no object leaves the level unset.
    if (d["privacy"].isDictionary()) {
        privacyLevel_ = D::longLongForKey(d["privacy"], "privacy_level", 0);
    }
    if (d["like"].isDictionary()) {
        likeInfoDic_ = d["like"];
    }
    const base::Value& tags = d["photo_tag_list"];
    // Count and list are taken separately: the count is the server's number, not the length of the
    // list.
    if (tags.isDictionary()) {
        tagListCount_ = D::longLongForKey(tags, "count", 0);
        tagList_ = tags["tag_list"];
    }
}
