/*
 * Turns one feed reply into a recommendation card and keeps its records for later use. The factory
 * reads the type first, because it decides which list and count keys apply, then fills the card
 * and moves the filtered records in last. The two remaining methods work on those stored records:
 * one tests whether their applications can be opened, the other changes a record in place by
 * position.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"

#include "platform/device/UrlOpener.h"

// These titles stand for a card built directly; getNewsFeedWithData assigns title_ again from the
// reply.
KNNSocialGraphicFeedItem::KNNSocialGraphicFeedItem(int32_t type) : KNNNewsFeedItemBase(type) {
    switch (type) {
    case 1209:
        title_ = "我们猜你可能认识这些人";
        break;
    case 1213:
        title_ = "热门图片";
        break;
    case 1215:
        title_ = "特别关注";
        break;
    case 8198:
        title_ = "热门流行APP推荐";
        break;
    default:
        break;
    }
}

std::shared_ptr<KNNSocialGraphicFeedItem> KNNSocialGraphicFeedItem::getNewsFeedWithData(const base::Value& data,
                                                                                        int32_t cellType) {
    if (!data.isDictionary() || !data.contains("type") || data["type"].isNull()) {
        return nullptr;
    }
    const int32_t type = integerForKey("type", data);
    auto card = std::make_shared<KNNSocialGraphicFeedItem>(type);
    card->setNewsFeedCellType(cellType);
    card->setFeedId(longLongForKey("id", data));
    card->setFeedSourceId(longLongForKey("source_id", data));
    card->title_ = stringForKey("title", data);
    card->indexRecordCount_ = intForKey("rec_show_count", data);
    if (type == 8198) {
        card->indexRecordCount_ = intForKey("appRecCount", data);
    }
    auto time = std::make_shared<KNNTimeData>();
    time->setTime(longLongForKey("time", data));
    card->setTime(std::move(time));

    const base::Value& list = data[type == 8198 ? "appDataList" : "rec_list"];
    base::Array records;
    // Entries that are no dictionary are dropped, so a position in newsfeedrecords_ can differ
    // from the one in the reply: in [record, null, record] the third entry gets index 1.
    for (const base::Value& record : list.asArray()) {
        if (record.isDictionary()) {
            records.push_back(record);
        }
    }
    switch (type) {
    case 1215:
        card->setUserName("特别关注");
        break;
    case 1213:
        card->setUserName("热门图片");
        break;
    case 1209:
        card->setUserName("推荐好友");
        // Set even if the reply carries the key, so a person starts as not added until
        // markRecordAdded.
        for (base::Value& record : records) {
            record.set("already_add", false);
        }
        break;
    case 8198: {
        AppItems apps;
        // Must run before the records are moved into the card below. Item n here belongs to record
        // n.
        for (const base::Value& record : records) {
            apps.push_back(std::make_shared<KNNAppsRecomendItem>(record));
        }
        card->appRecommendItems_ = std::move(apps);
        card->setUserName("应用推荐");
        break;
    }
    default:
        break;
    }
    card->newsfeedrecords_ = std::move(records);
    return card;
}

// Builds a temporary item for each stored record instead of reading appRecommendItems_, so it
// follows setNewsfeedrecords. One scheme that can't be opened is enough for true.
bool KNNSocialGraphicFeedItem::isNeedShowAppRecomend() const {
    bool missing = false;
    for (const base::Value& record : newsfeedrecords_.value_or(base::Array{})) {
        if (!device::UrlOpener::canOpen(KNNAppsRecomendItem(record).schemeUrl())) {
            missing = true;
        }
    }
    return missing;
}

// The index counts the filtered records. One past the end, or a card without records, changes
// nothing.
void KNNSocialGraphicFeedItem::markRecordAdded(size_t index) {
    if (newsfeedrecords_ && index < newsfeedrecords_->size()) {
        (*newsfeedrecords_)[index].set("already_add", true);
    }
}
