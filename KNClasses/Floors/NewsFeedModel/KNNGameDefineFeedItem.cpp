/*
 * Builds a game feed in one pass: the type goes to the constructor, the activity feed's promotion
 * loader handles the shared part and the terminal, and the app keys fill the rest.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNGameDefineFeedItem.h"

#include "KNClasses/Floors/NewsFeedModel/KNNActivityFeedItem.h"

std::shared_ptr<KNNGameDefineFeedItem> KNNGameDefineFeedItem::getNewsFeedWithData(const base::Value& data,
                                                                                  int32_t cellType) {
    auto item = std::make_shared<KNNGameDefineFeedItem>(integerForKey("type", data));
    KNNActivityFeedItem::loadPromotionBase(data, cellType, *item, item->terminal_);
    item->action_ = stringForKey("appTitle", data);
    item->appDescription_ = stringForKey("appDescription", data);
    // longForKey takes only numbers and booleans, so a count sent as text gives 0.
    item->playerCount_ = longForKey("appPlayerCount", data);
    item->appId_ = intForKey("app_id", data);
    item->appUrl_ = textForKey("appUrl", data);
    item->appIcon_ = textForKey("appImage", data);
    item->appName_ = stringForKey("app_name", data);
    return item;
}
