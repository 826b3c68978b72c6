/*
 * Sorts out the statuses that are not forwards, renumbers the plain ones and loads their text,
 * voice and footer. The final type has to be settled before the item is constructed, since the
 * constructor picks the action word from it. The relayout then wraps the text and the footer parts
 * for another cell type.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"

KNNSimpleFeedItem::KNNSimpleFeedItem(int32_t type) : KNNNewsFeedItemBase(type) {
    switch (type) {
    case 1101:
        action_ = "报到";
        break;
    case 1104:
        action_ = "评价";
        break;
    case 1105:
        action_ = "想去";
        break;
    // Text statuses keep an empty action; a voice status gets its words in the loader.
    default:
        break;
    }
}

std::shared_ptr<KNNSimpleFeedItem> KNNSimpleFeedItem::getNewsFeedWithData(const base::Value& data, int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    int32_t type = integerForKey("type", data);
    // Even an empty status_forward counts as forwarded here, which excludes 502, 504 and 2008 but
    // not the place types.
    const bool forwarded = data["status_forward"].isDictionary();
    const bool placeStatus = type == 1101 || type == 1104 || type == 1105;
    if (!placeStatus && !((type == 502 || type == 504 || type == 2008) && !forwarded)) {
        return nullptr;
    }
    const base::Value& voiceData = data["voice"];
    const bool hasVoice = voiceData.isDictionary() && voiceData.size() > 0;
    // An incoming 502 becomes 503 whether or not voice data is there; 504 becomes 580 with voice
    // data and 503 without.
    if (type == 502) {
        type = 503;
    } else if (type == 504) {
        type = hasVoice ? 580 : 503;
    } else if (type == 2008) {
        type = 2108;
    }
    auto item = std::make_shared<KNNSimpleFeedItem>(type);
    item->setNewsFeedCellType(cellType);
    loadBaseDataWithData(data, *item);

    const TextStyle style{std::string(kContentFontKey), 16, false, 3.0};
    if (placeStatus) {
        const base::Value& place = data["place"];
        // Without a place dictionary the item is still returned, with content_ left null.
        if (place.isDictionary()) {
            item->content_ = richText(stringForKey("comment", place), width, style);
        }
    } else {
        item->content_ = richText(stringForKey("title", data), width, style);
        if (type == 580) {
            item->setVoice(std::make_shared<KNNNewsFeedVoice>(voiceData));
            item->action_ = "说了一段话";
        }
    }
    item->loadFooterParts(data, width, item);
    loadCommonDataWithData(data, item.get());
    return item;
}

void KNNSimpleFeedItem::relayoutWithCellType(int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    if (content_) {
        content_->layoutWithWidth(width);
    }
    relayoutFooterParts(*this, width);
}
