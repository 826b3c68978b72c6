/*
 * Creates a shared video item from feed data and wraps its two texts again when the cell type
 * changes. The loader checks the type, loads the common fields, takes page address and source from
 * the share dictionary and the thumbnail from the first attachment, and finishes with comments and
 * terminal. Without a share the item is still returned, only without those details.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNSharedVideoFeedItem.h"

std::shared_ptr<KNNSharedVideoFeedItem> KNNSharedVideoFeedItem::getNewsFeedWithData(const base::Value& data,
                                                                                    int32_t cellType) {
    if (!data.isDictionary() || data.size() == 0) {
        return nullptr;
    }
    const double width = contentWidthForCellType(cellType);
    const int32_t type = integerForKey("type", data);
    if (type != 110 && type != 2006) {
        return nullptr;
    }
    auto item = std::make_shared<KNNSharedVideoFeedItem>(type);
    item->setNewsFeedCellType(cellType);
    loadBaseDataWithData(data, *item);
    loadCommonDataWithData(data, item.get());
    const base::Value& share = data["share"];
    if (share.isDictionary() && share.size() > 0) {
        // Only the forwarding words: a video share's "comment" is not the sharer's.
        item->setForwardComments(
            richText(stringForKey("forward_comment", share), width, {std::string(kSharerFontKey), 16, false, 2.0}));
        item->setSourceUserName(stringForKey("owner_name", share));
        // The video's page; the same key in the first attachment below holds the thumbnail's
        // address, so the two must not be swapped.
        item->videoLinkUrl_ = textForKey("url", share);
        item->setSourceID(longLongForKey("source_id", share));
        item->setSourceOwnerID(longLongForKey("owner_id", share));
    }
    // Wrapped to the inset width, which the relayout below has to repeat.
    item->title_ = titleText(stringForKey("title", data), width - kSharedInset, 1,
                             {std::string(kSharedTextFontKey), 16, false, 2.0});
    item->photoUrl_ = textForKey("url", data["attachement_list"][size_t{0}]);
    item->setCommentsCount(integerForKey("comment_count", data));
    item->setComments(loadCommentsWithData(data, width, item));
    item->setTerminal(loadTerminalWithData(data, width, item->terminalX()));
    return item;
}

void KNNSharedVideoFeedItem::relayoutWithCellType(int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    // Not set from the share when that is absent or empty, hence the check.
    if (forwardComments()) {
        forwardComments()->layoutWithWidth(width);
    }
    if (title_) {
        title_->layoutWithWidth(width - kSharedInset);
    }
    relayoutFooterParts(*this, width);
}
