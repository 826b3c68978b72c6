/*
 * Builds a head photo feed entry from a reply and lays it out again when the cell width changes.
 * The factory rejects other types before it allocates, then loads the base fields, the first
 * attachment's photo and the terminal.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNUpdateFeedItem.h"

std::shared_ptr<KNNUpdateFeedItem> KNNUpdateFeedItem::getNewsFeedWithData(const base::Value& data, int32_t cellType) {
    const int32_t type = integerForKey("type", data);
    if (type != 501 && type != 2015) {
        return nullptr;
    }
    auto item = std::make_shared<KNNUpdateFeedItem>(type);
    item->setNewsFeedCellType(cellType);
    loadBaseDataWithData(data, *item);
    const base::Value& first = data["attachement_list"][size_t{0}];
    // Without a usable first attachment the item is still returned, with empty URLs and a size of
    // 0 by 0.
    if (first.isDictionary()) {
        item->photoUrl_ = textForKey("url", first);
        item->photoMainUrl_ = textForKey("main_url", first);
        item->photoBigUrl_ = textForKey("large_url", first);
        item->photoId_ = stringForKey("media_id", first);
        item->isGif_ = boolForKey("is_gif", first);
        item->bigWidth_ = intForKey("big_width", first);
        item->bigHeight_ = intForKey("big_height", first);
    }
    // The width comes from the cell type, so relayoutWithCellType has to derive it the same way.
    item->terminal_ = loadTerminalWithData(data, contentWidthForCellType(cellType), item->terminalX());
    loadCommonDataWithData(data, item.get());
    return item;
}

void KNNUpdateFeedItem::relayoutWithCellType(int32_t cellType) {
    if (time()) {
        time()->relayout();
    }
    relayoutTerminal(terminal_, contentWidthForCellType(cellType));
}
