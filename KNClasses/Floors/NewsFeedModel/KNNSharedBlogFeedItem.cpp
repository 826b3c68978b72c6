/*
 * Turns a feed dictionary into a shared blog post item and wraps its texts again when the cell
 * type changes. The loader refuses unsuitable input first, then fills the common fields, the
 * sharer's part from the share dictionary, the post's texts and last the footer. Both it and the
 * relayout derive their widths from contentWidthForCellType, so the two have to apply the same
 * inset to the same text.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNSharedBlogFeedItem.h"

#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"

KNNSharedBlogFeedItem::KNNSharedBlogFeedItem(int32_t type) : KNNNewsFeedItemBase(type) {
    setSourceID(-1);
    setSourceOwnerID(-1);
}

std::shared_ptr<KNNSharedBlogFeedItem> KNNSharedBlogFeedItem::getNewsFeedWithData(const base::Value& data,
                                                                                  int32_t cellType) {
    if (!data.isDictionary() || data.size() == 0) {
        return nullptr;
    }
    const double width = contentWidthForCellType(cellType);
    const int32_t type = integerForKey("type", data);
    if (type != 102 && type != 2003 && type != 2032) {
        return nullptr;
    }
    auto item = std::make_shared<KNNSharedBlogFeedItem>(type);
    item->setNewsFeedCellType(cellType);
    loadBaseDataWithData(data, *item);
    loadCommonDataWithData(data, item.get());
    const base::Value& share = data["share"];
    // An absent or empty share is no reason to give up: the post's own texts below are loaded
    // either way.
    if (share.isDictionary() && share.size() > 0) {
        item->setForwardComments(richText(sharerWords(share), width, {std::string(kSharerFontKey), 16, false, 5.0}));
        item->setSourceUserName(stringForKey("owner_name", share));
        item->setSourceID(longLongForKey("source_id", share));
        item->setSourceOwnerID(longLongForKey("owner_id", share));
    }
    item->content_ = richText(stringForKey("description", data), width - kSharedInset,
                              {std::string(KNNBlogFeedItem::kContentFontKey), 16, false, 5.0});
    item->title_ = titleText(stringForKey("title", data), width - kSharedInset, 1, {std::nullopt, 14.0, true, 5.0});
    item->setCommentsCount(integerForKey("comment_count", data));
    item->setComments(loadCommentsWithData(data, width, item));
    item->setTerminal(loadTerminalWithData(data, width, item->terminalX()));
    return item;
}

void KNNSharedBlogFeedItem::relayoutWithCellType(int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    if (forwardComments()) {
        forwardComments()->layoutWithWidth(width);
    }
    if (title_) {
        // Same reduced width as at load; the sharer's words above take the full one.
        title_->layoutWithWidth(width - kSharedInset);
    }
    if (content_) {
        content_->layoutWithWidth(width - kSharedInset);
    }
    relayoutFooterParts(*this, width);
}
