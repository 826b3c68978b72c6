/*
 * Builds status and blog entries of a home timeline from reply dictionaries and fits their texts
 * to a cell type. Both factories refuse a record without an id, load the shared fields through
 * loadTimelineRecord, then lay out their own texts at the width of the cell type. The relayout
 * methods repeat the width calculation on the finished item, so the two paths must use the same
 * widths and indents. A last function finds the voice of a row whatever its class.
 */
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHomeFeedItems.h"

#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"

#include "KCCommon/KCUser.h"

namespace {

using B = KNNNewsFeedItemBase;

const B::TextStyle kStatusStyle{std::string("_newsFeedSelfStatus"), 16, false, 5.0};
const B::TextStyle kBlogTitleStyle{std::nullopt, 15.0, true, 5.0};
const B::TextStyle kBlogContentStyle{std::string("_newsFeedBlogContent"), 16, false, 5.0};
// A quoted status sits indented inside the status's text column.
constexpr double kOriginIndent = 11;

// Ids, time and like state of a timeline record.
void loadTimelineRecord(const base::Value& data, int32_t cellType, KNNNewsFeedItemBase& item) {
    // The record has a single id, which serves as both feed id and source id. The type is left to
    // the caller.
    item.setNewsFeedCellType(cellType);
    item.setFeedId(B::longLongForKey("id", data));
    item.setFeedSourceId(B::longLongForKey("id", data));
    item.setUserId(B::longLongForKey("user_id", data));
    item.setHeadUrl(B::textForKey("head_url", data));
    auto time = std::make_shared<KNNTimeData>();
    time->setTime(B::longLongForKey("time", data));
    item.setTime(std::move(time));
    B::loadCommonDataWithData(data, &item);
}

void relayoutTime(const KNNNewsFeedItemBase& item) {
    if (item.time()) {
        item.time()->relayout();
    }
}

} // namespace

// An origin that is no dictionary, or an empty one, leaves the content null, which
// relayoutWithWidth allows for.
StatusOriginInfo::StatusOriginInfo(const base::Value& origin, double width) {
    if (!origin.isDictionary() || origin.size() == 0) {
        return;
    }
    headURL_ = B::textForKey("head_url", origin);
    content_ = B::richText(B::textForKey("content", origin), width, kStatusStyle);
    userName_ = B::stringForKey("user_name", origin);
    commentCount_ = B::intForKey("comment_count", origin);
    userID_ = B::longLongForKey("user_id", origin);
    feedID_ = B::longLongForKey("id", origin);
    time_ = B::longLongForKey("time", origin);
}

void StatusOriginInfo::relayoutWithWidth(double width) {
    if (content_) {
        content_->layoutWithWidth(width);
    }
}

std::shared_ptr<KNNUserHomeStatusFeedItemClass>
KNNUserHomeStatusFeedItemClass::getNewsFeedWithData(const base::Value& data, int32_t cellType) {
    // A missing id counts as 0 here, so such a record gives no item.
    if (longLongForKey("id", data) == 0) {
        return nullptr;
    }
    const double width = contentWidthForCellType(cellType);
    auto item = std::make_shared<KNNUserHomeStatusFeedItemClass>();
    loadTimelineRecord(data, cellType, *item);
    item->commentsCount_ = intForKey("comment_count", data);
    item->setUserName(stringForKey("user_name", data));
    item->content_ = richText(textForKey("content", data), width, kStatusStyle);
    // Needs the user id that loadTimelineRecord has just set; asked earlier, it would test an
    // unset id.
    const bool byPage = KCUser::isPageUser(item->userId());
    const base::Value& origin = data["origin"];
    if (origin.isDictionary() && origin.size() > 0) {
        // The quoted text gets 11 less than the column: 289 for a width of 300.
        // relayoutWithCellType subtracts the same amount.
        item->originInfo_ = std::make_shared<StatusOriginInfo>(origin, width - kOriginIndent);
        item->setType(byPage ? 2109 : 504);
    } else {
        item->setType(byPage ? 2108 : 503);
    }
    item->place_ = loadPlaceWithData(data, width);
    if (item->place_) {
        // Only what a later layout reads again.
        for (const char* key : {"place", "lbs_data"}) {
            // A place is built anew at each relayout, so its source dictionaries are kept; the
            // rest of the reply is not.
            if (data[key].isDictionary()) {
                item->placeData_.set(key, data[key]);
            }
        }
    }
    item->voice_ = loadVoiceDataWith(data);
    // Comes after the choice above because a voice overrides it: a page's forwarded status is
    // first 2109, then 580. Its originInfo_ stays, so test that field and not the type to learn
    // whether a status was forwarded.
    if (item->voice_) {
        item->setType(580);
    }
    return item;
}

// The texts are laid out in place, but the place is replaced by a new object, so a pointer taken
// from place() earlier doesn't see the new layout.
void KNNUserHomeStatusFeedItemClass::relayoutWithCellType(int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    setNewsFeedCellType(cellType);
    if (content_) {
        content_->layoutWithWidth(width);
    }
    if (originInfo_) {
        originInfo_->relayoutWithWidth(width - kOriginIndent);
    }
    if (place_) {
        place_ = loadPlaceWithData(placeData_, width);
    }
    relayoutTime(*this);
}

// Refuses a record without an id, as for a status. The mere presence of "content" decides which
// text is read: an empty "content" still wins over a filled "description".
std::shared_ptr<KNNUserHomeBlogFeedItemClass> KNNUserHomeBlogFeedItemClass::getNewsFeedWithData(const base::Value& data,
                                                                                                int32_t cellType) {
    if (longLongForKey("id", data) == 0) {
        return nullptr;
    }
    const double width = contentWidthForCellType(cellType);
    auto item = std::make_shared<KNNUserHomeBlogFeedItemClass>();
    loadTimelineRecord(data, cellType, *item);
    item->title_ = titleText(stringForKey("title", data), width, 1, kBlogTitleStyle);
    // The timeline's blogs carry their text as "content"; as a feed they carry it as "description".
    item->content_ =
        richText(textForKey(data.contains("content") ? "content" : "description", data), width, kBlogContentStyle);
    item->commentCount_ = intForKey("comment_count", data);
    item->viewCount_ = intForKey("view_count", data);
    // A missing value reads as 0; only a value that is no number keeps the default.
    const base::Value& visible = data["visible"];
    const auto text = visible.asString();
    // Text counts as a number when it has only digits and minus signs, so that "-1" is accepted.
    // "4" gives 4, while "abc" and an empty text leave visible_ at 99.
    const bool number = visible.isNull() || visible.asInt64() ||
                        (text && !text->empty() && text->find_first_not_of("-0123456789") == std::string_view::npos);
    if (number) {
        item->visible_ = intForKey("visible", data);
    }
    item->cate_ = stringForKey("cate", data);
    return item;
}

// Title and content were laid out at the full column width, so neither has an indent to subtract
// here.
void KNNUserHomeBlogFeedItemClass::relayoutWithCellType(int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    setNewsFeedCellType(cellType);
    if (title_) {
        title_->layoutWithWidth(width);
    }
    if (content_) {
        content_->layoutWithWidth(width);
    }
    relayoutTime(*this);
}

// Casts to each class that offers a voice in turn and returns at the first match, even if that
// item's voice is null. A new kind of row with a voice must be added here, or it gives null as a
// blog does.
std::shared_ptr<KNNNewsFeedVoice> knnTimelineVoiceOf(const KNNNewsFeedItemBase& item) {
    if (const auto* simple = dynamic_cast<const KNNSimpleFeedItem*>(&item)) {
        return simple->voice();
    }
    if (const auto* photo = dynamic_cast<const KNNPhotoFeedItem*>(&item)) {
        return photo->voice();
    }
    if (const auto* shared = dynamic_cast<const KNNSharedPhotoFeedItem*>(&item)) {
        return shared->voice();
    }
    if (const auto* collected = dynamic_cast<const KNNCollectionFeedItem*>(&item)) {
        return collected->voice();
    }
    if (const auto* status = dynamic_cast<const KNNUserHomeStatusFeedItemClass*>(&item)) {
        return status->voice();
    }
    return nullptr;
}
