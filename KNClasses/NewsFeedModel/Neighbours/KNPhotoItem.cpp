/*
 * Builds a photo from one dictionary in a single pass. Pictures that are not strings stay absent
 * and sizes that are not numbers become 0, while ids and owner fields go through the readers of
 * KNNNewsFeedItemBase.
 */
#include "KNClasses/NewsFeedModel/Neighbours/KNPhotoItem.h"

#include "KNClasses/NewsFeedModel/KNNNewsFeedItemBase.h"

namespace {
std::optional<std::string> textOrNothing(const base::Value& dictionary, std::string_view key) {
    const base::Value& value = dictionary[key];
    // An empty string still counts as a value; other kinds give nullopt.
    return value.isString() ? std::optional<std::string>(std::string(*value.asString())) : std::nullopt;
}
} // namespace

KNPhotoItem::KNPhotoItem(const base::Value& d) {
    using B = KNNNewsFeedItemBase;
    imgMain_ = textOrNothing(d, "img_main");
    imgLarge_ = textOrNothing(d, "img_large");
    imgLargeWidth_ = d["img_large_width"].asDouble().value_or(0);
    imgLargeHeight_ = d["img_large_height"].asDouble().value_or(0);
    pid_ = B::longLongForKey("id", d);
    userId_ = B::longLongForKey("user_id", d);
    albumId_ = B::longLongForKey("album_id", d);
    userName_ = B::stringForKey("user_name", d);
    headUrl_ = B::textForKey("head_url", d);
}
