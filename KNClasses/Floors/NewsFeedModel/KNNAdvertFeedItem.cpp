/*
 * Reads an advert from the server's dictionary into the item. Anything but a dictionary leaves the
 * fields at their defaults, with just the advert type set.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNAdvertFeedItem.h"

KNNAdvertFeedItem::KNNAdvertFeedItem(const base::Value& data) : KNNNewsFeedItemBase(kAdvertType) {
    if (!data.isDictionary()) {
        return;
    }
    dataType_ = intForKey("data_type", data);
    advertId_ = longLongForKey("id", data);
    slotId_ = advertText("slot_id", data);
    requestId_ = advertText("request_id", data);
    auto time = std::make_shared<KNNTimeData>();
    time->setTime(longLongForKey("delivered_time", data));
    setTime(std::move(time));
    clickUrl_ = advertText("click_url", data);
    clickUrlType_ = intForKey("click_url_type", data);
    data_ = advertText("data", data);
    cookie_ = intForKey("cookie", data);
    flag_ = intForKey("flag", data);
}

std::string KNNAdvertFeedItem::advertText(std::string_view key, const base::Value& data) {
    const base::Value& value = data[key];
    // The kind is tested on the raw value first, so stringForKey runs only for a text or a number,
    // such as 12 giving "12".
    if (value.isString() || value.isNumber()) {
        return stringForKey(key, data);
    }
    return {};
}
