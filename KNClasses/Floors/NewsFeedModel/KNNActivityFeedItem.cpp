/*
 * Builds an activity row from the server's dictionary: the item takes its own texts, link and
 * first picture, then the shared promotion steps fill the base fields and the footer.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNActivityFeedItem.h"

void KNNActivityFeedItem::loadPromotionBase(const base::Value& data, int32_t cellType, KNNNewsFeedItemBase& item,
                                            std::shared_ptr<KNNNewsFeedTerminal>& terminal) {
    item.setNewsFeedCellType(cellType);
    loadBaseDataWithData(data, item);
    // The plain head URL: these kinds carry no user_urls of their own.
    item.setHeadUrl(stringForKey("head_url", data));
    // Built last because it reads terminalX from the item, which by now has its cell type and base
    // data.
    terminal = loadTerminalWithData(data, contentWidthForCellType(cellType), item.terminalX());
}

std::shared_ptr<KNNActivityFeedItem> KNNActivityFeedItem::getNewsFeedWithData(const base::Value& data,
                                                                              int32_t cellType) {
    auto item = std::make_shared<KNNActivityFeedItem>(integerForKey("type", data));
    item->activityDescription_ = stringForKey("title", data);
    item->content_ = stringForKey("description", data);
    item->clickUrl_ = textForKey("url", data);
    // Only the first attachment counts, and only when it is a dictionary; otherwise photoUrl_
    // stays nullopt.
    const base::Value& first = data["attachement_list"][size_t{0}];
    if (first.isDictionary()) {
        item->photoUrl_ = textForKey("url", first);
    }
    loadPromotionBase(data, cellType, *item, item->terminal_);
    return item;
}
