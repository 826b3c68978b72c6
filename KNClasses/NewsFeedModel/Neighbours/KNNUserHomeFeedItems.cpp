/*
 * Builds status and blog items from timeline replies. Each factory first refuses a record without
 * an id, then loads the shared part through loadTimelineRecord() and at last adds its own texts
 * and fields. Texts are laid out during loading, so the cell type must be known by then.
 */
#include "KNClasses/NewsFeedModel/Neighbours/KNNUserHomeFeedItems.h"

namespace {

// Ids, time and like state of a timeline record.
void loadTimelineRecord(const base::Value& data, int32_t cellType, KNNNewsFeedItemBase& item) {
    using B = KNNNewsFeedItemBase;
    item.setNewsFeedCellType(cellType);
    item.setFeedId(B::longLongForKey("id", data));
    // The record's one id serves as feed id and source id alike.
    item.setFeedSourceId(B::longLongForKey("id", data));
    item.setUserId(B::longLongForKey("user_id", data));
    item.setHeadUrl(B::textForKey("head_url", data));
    auto time = std::make_shared<KNNTimeData>();
    time->setTime(B::longLongForKey("time", data));
    item.setTime(std::move(time));
    B::loadCommonDataWithData(data, &item);
}

} // namespace

std::shared_ptr<KNNUserHomeStatusFeedItemClass>
KNNUserHomeStatusFeedItemClass::getNewsFeedWithData(const base::Value& data, int32_t cellType) {
    // An id that reads as 0 marks the reply as no status, so callers have to expect a null
    // pointer.
    if (longLongForKey("id", data) == 0) {
        return nullptr;
    }
    const double width = contentWidthForCellType(cellType);
    auto item = std::make_shared<KNNUserHomeStatusFeedItemClass>();
    loadTimelineRecord(data, cellType, *item);
    const TextStyle style{std::string("_newsFeedSelfStatus"), 16, false, 5.0};
    item->content_ = richText(textForKey("content", data), width, style);
    const base::Value& origin = data["origin"];
    // originInfo_ stays null for a status that forwards nothing; test it before use.
    if (origin.isDictionary()) {
        item->originInfo_ = std::make_shared<StatusOriginInfo>();
        // The forwarded text gets 11 less width than the status itself: with a width of 300 it is
        // laid out at 289.
        item->originInfo_->setContent(richText(textForKey("content", origin), width - 11, style));
        item->originInfo_->setUserName(stringForKey("user_name", origin));
    }
    item->place_ = loadPlaceWithData(data, width);
    item->voice_ = loadVoiceDataWith(data);
    return item;
}

std::shared_ptr<KNNUserHomeBlogFeedItemClass> KNNUserHomeBlogFeedItemClass::getNewsFeedWithData(const base::Value& data,
                                                                                                int32_t cellType) {
    if (longLongForKey("id", data) == 0) {
        return nullptr;
    }
    const double width = contentWidthForCellType(cellType);
    auto item = std::make_shared<KNNUserHomeBlogFeedItemClass>();
    loadTimelineRecord(data, cellType, *item);
    item->title_ = titleText(stringForKey("title", data), width, 1, {std::nullopt, 15.0, true, 5.0});
    // A blog's content is laid out from "description", where a status reads "content".
    item->content_ =
        richText(textForKey("description", data), width, {std::string("_newsFeedBlogContent"), 16, false, 5.0});
    item->commentCount_ = intForKey("comment_count", data);
    item->visible_ = intForKey("visible", data);
    return item;
}
