/*
 * Turns feed dictionaries into item objects by switching on their integer type code. A page is
 * walked in order and each entry goes through the single-feed function, where a null result means
 * that the entry leaves no item. The chosen class then builds the item from the same dictionary
 * and cell type.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemFactory.h"

#include "KNClasses/Floors/NewsFeedModel/KNNActivityFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNGameDefineFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPlayingApplicationFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPubPageAttentionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNShareCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedStatusFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedVideoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNUpdateFeedItem.h"

// The getter gives 0 for a missing "type", which no case lists, so a feed without a code ends in
// the default branch. Several codes share a class: 701 and 2013 both become a KNNPhotoFeedItem. A
// new code needs a case here before its feeds can appear.
KNNNewsFeedItemPtr KNNNewsFeedItemFactory::itemWithFeed(const base::Value& feed, int32_t cellType) {
    if (!feed.isDictionary() || feed.size() == 0) {
        return nullptr;
    }
    switch (KNNNewsFeedItemBase::integerForKey("type", feed)) {
    case 102:
    case 2003:
    case 2032:
        return KNNSharedBlogFeedItem::getNewsFeedWithData(feed, cellType);
    case 103:
    case 104:
    case 2004:
    case 2009:
    case 2035:
    case 2036:
    case 8020:
    case 8022:
        return KNNSharedPhotoFeedItem::getNewsFeedWithData(feed, cellType);
    case 107:
    case 2005:
    case 8001:
    case 8002:
    case 8015:
        return KNNSharedLinkFeedItem::getNewsFeedWithData(feed, cellType);
    case 110:
    case 2006:
        return KNNSharedVideoFeedItem::getNewsFeedWithData(feed, cellType);
    case 411:
        return KNNActivityFeedItem::getNewsFeedWithData(feed, cellType);
    case 501:
    case 2015:
        return KNNUpdateFeedItem::getNewsFeedWithData(feed, cellType);
    case 502:
    case 504:
    case 2008:
        // The key alone decides between two classes for the same code: a 502 feed with
        // "status_forward" becomes a KNNSharedStatusFeedItem, one without it a KNNSimpleFeedItem.
        if (feed.contains("status_forward")) {
            return KNNSharedStatusFeedItem::getNewsFeedWithData(feed, cellType);
        }
        return KNNSimpleFeedItem::getNewsFeedWithData(feed, cellType);
    case 601:
    case 2012:
    case 8906:
        return KNNBlogFeedItem::getNewsFeedWithData(feed, cellType);
    case 701:
    case 709:
    case 2013:
    case 2038:
    case 8905:
        return KNNPhotoFeedItem::getNewsFeedWithData(feed, cellType);
    case 1101:
    case 1104:
    case 1105:
        return KNNSimpleFeedItem::getNewsFeedWithData(feed, cellType);
    case 1209:
    case 1213:
    case 1215:
    case 1216:
    case 1221:
        return KNNSocialGraphicFeedItem::getNewsFeedWithData(feed, cellType);
    case 8198: {
        auto card = KNNSocialGraphicFeedItem::getNewsFeedWithData(feed, cellType);
        // The card has to be built before it can be asked, since the answer comes from the
        // finished item. The codes of the case above use the same class but skip this question.
        // The null test covers a feed that the builder refused.
        return card && card->isNeedShowAppRecomend() ? card : nullptr;
    }
    case 2002:
        return KNNPubPageAttentionFeedItem::getNewsFeedWithData(feed, cellType);
    case 8024:
    case 8026:
    case 8028:
        return KNNCheckInFeedItem::getNewsFeedWithData(feed, cellType);
    case 8025:
    case 8027:
    case 8029:
        return KNNShareCheckInFeedItem::getNewsFeedWithData(feed, cellType);
    case 8197:
        return KNNPlayingApplicationFeedItem::getNewsFeedWithData(feed, cellType);
    case 8201:
        return KNNGameDefineFeedItem::getNewsFeedWithData(feed, cellType);
    default:
        return nullptr;
    }
}

KNNNewsFeedItemFactory::Items KNNNewsFeedItemFactory::itemsWithFeeds(const base::Value& feeds, int32_t cellType) {
    Items items;
    for (const base::Value& feed : feeds.asArray()) {
        // Skipped entries leave no gap, so the result can be shorter than the page and its indexes
        // need not match those of the feeds: types 502, 503 and 601 give at most two items.
        if (auto item = itemWithFeed(feed, cellType)) {
            items.push_back(std::move(item));
        }
    }
    return items;
}
