/*
 * Builds the item of a followed public page from a feed of type 2002 and returns null for other
 * types. The page's id and name come from the feed itself, its picture from the first attachment,
 * with the feed's own page image as a fallback.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNPubPageAttentionFeedItem.h"

std::shared_ptr<KNNPubPageAttentionFeedItem> KNNPubPageAttentionFeedItem::getNewsFeedWithData(const base::Value& data,
                                                                                              int32_t cellType) {
    if (integerForKey("type", data) != 2002) {
        return nullptr;
    }
    auto item = std::make_shared<KNNPubPageAttentionFeedItem>(2002);
    item->setNewsFeedCellType(cellType);
    loadBaseDataWithData(data, *item);
    item->sourceID_ = longLongForKey("source_id", data);
    item->pubPageName_ = stringForKey("title", data);
    // Later attachments are ignored. If the first entry is not a dictionary, the picture fields
    // keep their defaults.
    const base::Value& first = data["attachement_list"][size_t{0}];
    if (first.isDictionary()) {
        item->photoUrl_ = textForKey("url", first);
        item->photoMainUrl_ = textForKey("main_url", first);
        item->photoLargeUrl_ = textForKey("large_url", first);
        item->bigHeight_ = intForKey("big_height", first);
        item->bigWidth_ = intForKey("big_width", first);
    }
    // Only the main URL has this fallback; the plain and large URLs and the sizes stay as the
    // attachment left them.
    if (item->photoMainUrl_.empty()) {
        item->photoMainUrl_ = textForKey("page_image_url", data);
    }
    loadCommonDataWithData(data, item.get());
    return item;
}
