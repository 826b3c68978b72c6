/*
 * Builds the item for a status that forwards another one, and wraps its two texts again for a new
 * cell type. Two dictionaries feed it: the outer one gives the forwarder's words, comments and
 * terminal, the nested status_forward gives the original text and its owner. The type check and
 * the check for that nested dictionary both come before the item is created.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNSharedStatusFeedItem.h"

std::shared_ptr<KNNSharedStatusFeedItem> KNNSharedStatusFeedItem::getNewsFeedWithData(const base::Value& data,
                                                                                      int32_t cellType) {
    if (!data.isDictionary() || data.size() == 0) {
        return nullptr;
    }
    const double width = contentWidthForCellType(cellType);
    const int32_t type = integerForKey("type", data);
    const base::Value& forward = data["status_forward"];
    // A status without a filled status_forward is turned away, so null here does not mean that the
    // data is malformed.
    if ((type != 502 && type != 2008) || !forward.isDictionary() || forward.size() == 0) {
        return nullptr;
    }
    // Code that tests the item's type has to look for the new number, not the one in the data.
    auto item = std::make_shared<KNNSharedStatusFeedItem>(type == 502 ? 504 : 2109);
    item->setNewsFeedCellType(cellType);
    loadBaseDataWithData(data, *item);
    loadCommonDataWithData(data, item.get());
    item->setForwardComments(
        richText(stringForKey("title", data), width, {std::string(kSharerFontKey), 16, false, 5.0}));
    // The id is read from the outer dictionary, while the owner comes from the nested one.
    item->setSourceID(longLongForKey("source_id", data));
    item->setSourceUserName(stringForKey("owner_name", forward));
    item->setSourceOwnerID(longLongForKey("owner_id", forward));
    // Only a text is shown as the forwarded status.
    item->content_ = richText(textForKey("status", forward), width - kSharedInset,
                              {std::string(kSharedTextFontKey), 16, false, 5.0});
    item->setTerminal(loadTerminalWithData(data, width, item->terminalX()));
    item->setCommentsCount(integerForKey("comment_count", data));
    item->setComments(loadCommentsWithData(data, width, item));
    return item;
}

void KNNSharedStatusFeedItem::relayoutWithCellType(int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    if (forwardComments()) {
        forwardComments()->layoutWithWidth(width);
    }
    if (content_) {
        content_->layoutWithWidth(width - kSharedInset);
    }
    relayoutFooterParts(*this, width);
}
