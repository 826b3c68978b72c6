/*
 * Builds a check-in row from the feed dictionary. An 8024 takes the uploaded photos, while the
 * promotions 8026 and 8028 get one made-up photo entry and a visitor line as their description.
 * Album, footer, voice and promotion parameters follow for all three.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"

// Puts the one image into a dictionary shaped like a server photo entry, so the ordinary photo
// loader can read it. The same URL serves all three sizes.
std::shared_ptr<KNNNewsSharePhotoAttacheMent> KNNCheckInFeedItem::promotionPhoto(const base::Value& data,
                                                                                 int64_t mediaId) {
    const std::string image = textForKey("imageSrc", data);
    base::Value entry;
    entry.set("url", image);
    entry.set("main_url", image);
    entry.set("large_url", image);
    entry.set("type", "photo");
    entry.set("media_id", std::to_string(mediaId));
    entry.set("owner_id", "-99");
    entry.set("digest", "");
    // The feed entry's own sizes are not read: each side is given as the text "300".
    for (const char* key : {"x_width", "x_height", "big_width", "big_height"}) {
        entry.set(key, "300");
    }
    return loadPhotoAttachMent(entry, longLongForKey("source_id", data));
}

std::optional<std::string> KNNCheckInFeedItem::visitorsText(const base::Value& data) {
    // A count of 12 gives "12个人去过"; zero or a negative count gives nullopt, and the row then has
    // no description.
    const int64_t visitors = longLongForKey("content", data);
    if (visitors <= 0) {
        return std::nullopt;
    }
    return std::to_string(visitors) + "个人去过";
}

namespace {

// Merchant entries, then the promotion's own keys that are present, as sent.
base::Value ownCheckInPara(const base::Value& data) {
    // Made a dictionary from the start, so the result is one even when nothing is copied into it.
    base::Value para = base::Value(base::Dictionary());
    for (const auto& [key, value] : data["merchant"].asDictionary()) {
        para.set(std::string(key), value);
    }
    for (const char* key : {"ss_click_url", "creative_id", "user_url", "imageUrl"}) {
        // A key the server left out stays out, so readers can tell it from one sent as null.
        if (data.contains(key)) {
            para.set(key, data[key]);
        }
    }
    return para;
}

} // namespace

std::shared_ptr<KNNCheckInFeedItem> KNNCheckInFeedItem::getNewsFeedWithData(const base::Value& data, int32_t cellType) {
    const int32_t type = integerForKey("type", data);
    if (type != 8024 && type != 8026 && type != 8028) {
        return nullptr;
    }
    const double width = contentWidthForCellType(cellType);
    auto item = std::make_shared<KNNCheckInFeedItem>(type);
    item->setNewsFeedCellType(cellType);
    loadBaseDataWithData(data, *item);
    // Cleared here for every type; the promotion branch below then sets it to source_id, which
    // also serves as the photo's media id.
    item->setFeedSourceId(0);
    loadCommonDataWithData(data, item.get());
    if (type != 8024) {
        item->setHeadUrl(stringForKey("head_url", data));
    }
    const TextStyle style{std::string(kTextFontKey), 16, false, 2.0};
    if (type == 8024) {
        item->loadUploadedPhotos(data, width, *item);
    } else {
        const int64_t sourceId = longLongForKey("source_id", data);
        item->setFeedSourceId(sourceId);
        item->photos_.push_back(promotionPhoto(data, sourceId));
    }
    item->loadAlbum(data, *item);
    item->loadFooterParts(data, width, item);
    item->loadVoice(data);
    item->checkInPara_ = ownCheckInPara(data);
    // Runs after the shared loaders, so for promotions the visitor line, or null without a count,
    // replaces any description set before.
    if (type != 8024) {
        const auto visitors = visitorsText(data);
        item->photoDescription_ = visitors ? richText(*visitors, width, style) : nullptr;
    }
    return item;
}

// Lays out existing texts only; the description may be null, as for a promotion without visitors.
void KNNCheckInFeedItem::relayoutWithCellType(int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    if (photoDescription_) {
        photoDescription_->layoutWithWidth(width);
    }
    relayoutFooterParts(*this, width);
}
