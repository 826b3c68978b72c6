/*
 * Turns a feed dictionary into a blog row, with texts laid out for the cell type's width, and lays
 * them out again when the row moves to another cell type. Type 8906 takes extra steps for its head
 * picture, link and footer.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"

std::shared_ptr<KNNBlogFeedItem> KNNBlogFeedItem::getNewsFeedWithData(const base::Value& data, int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    const int32_t type = integerForKey("type", data);
    if (type != 601 && type != 2012 && type != 8906) {
        return nullptr;
    }
    auto item = std::make_shared<KNNBlogFeedItem>(type);
    item->setNewsFeedCellType(cellType);
    loadBaseDataWithData(data, *item);
    item->sourceID_ = longLongForKey("source_id", data);
    loadCommonDataWithData(data, item.get());
    // Comes after the base data so that the plain head URL is the one that stays for 8906.
    if (type == 8906) {
        item->setHeadUrl(stringForKey("head_url", data));
    }
    item->title_ = titleText(stringForKey("title", data), width, 1, {std::nullopt, 15.0, true, 5.0});
    item->content_ = richText(stringForKey("description", data), width, {std::string(kContentFontKey), 16, false, 5.0});
    item->setCommentsCount(integerForKey("comment_count", data));
    // Takes the shared item itself, so it must already be owned by a shared_ptr.
    item->setComments(loadCommentsWithData(data, width, item));
    if (type == 8906) {
        // Only a text is a link a cell can open.
        const base::Value& url = data["share"]["url"];
        if (url.isString()) {
            item->clickUrl_ = std::string(*url.asString());
        }
        item->setTerminal(loadTerminalWithData(data, width, item->terminalX()));
    }
    return item;
}

void KNNBlogFeedItem::relayoutWithCellType(int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    if (content_) {
        content_->layoutWithWidth(width);
    }
    // Only the title has a special case: for cell type 0 it gets 259, while the content keeps the
    // cell type's width.
    if (title_) {
        title_->layoutWithWidth(cellType == 0 ? kHomeTitleWidth : width);
    }
    if (time()) {
        time()->relayout();
    }
}
