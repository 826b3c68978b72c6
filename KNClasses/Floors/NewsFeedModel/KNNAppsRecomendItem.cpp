#include "KNClasses/Floors/NewsFeedModel/KNNAppsRecomendItem.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

KNNAppsRecomendItem::KNNAppsRecomendItem(const base::Value& d) {
    // The item base's reading: a number gives its text, a null gives "" (never "<null>" on a card).
    using B = KNNNewsFeedItemBase;
    appName_ = B::stringForKey("appName", d);
    title_ = B::stringForKey("appTitle", d);
    imageUrl_ = B::stringForKey("appIcon", d);
    downloadCount_ = B::intForKey("appDownloadCount", d);
    displayOrder_ = B::intForKey("appDisplayOrder", d);
    schemeUrl_ = B::stringForKey("appSchemeUrl", d);
    iosDownloadUrl_ = B::stringForKey("appIosDownloadUrl", d);
    actionLink_ = B::stringForKey("appActionLink", d);
    recommendMsg_ = B::stringForKey("appRecommendMsg", d);
    buttonMsg_ = B::stringForKey("appBtnMsg", d);
    appUrl_ = B::stringForKey("appIosUrl", d);
}
