/*
 * Turns a feed dictionary into the item of a played application. The promotion loader of
 * KNNActivityFeedItem fills the base part and the terminal, then the application's own keys are
 * copied.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNPlayingApplicationFeedItem.h"

#include "KNClasses/Floors/NewsFeedModel/KNNActivityFeedItem.h"

std::shared_ptr<KNNPlayingApplicationFeedItem>
KNNPlayingApplicationFeedItem::getNewsFeedWithData(const base::Value& data, int32_t cellType) {
    // The type is taken over unchecked, so choosing this class for the right feeds is up to the
    // caller.
    auto item = std::make_shared<KNNPlayingApplicationFeedItem>(integerForKey("type", data));
    KNNActivityFeedItem::loadPromotionBase(data, cellType, *item, item->terminal_);
    item->action_ = stringForKey("title", data);
    item->playerCount_ = longForKey("appPlayerCount", data);
    item->appId_ = intForKey("app_id", data);
    item->appIosDownloadUrl_ = textForKey("appIosDownloadUrl", data);
    item->appSummary_ = stringForKey("appSummary", data);
    item->appIosUrl_ = textForKey("appIosUrl", data);
    item->appIcon_ = textForKey("app_icon", data);
    item->appName_ = stringForKey("app_name", data);
    return item;
}
