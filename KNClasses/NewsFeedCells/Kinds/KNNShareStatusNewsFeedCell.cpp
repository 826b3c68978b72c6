/*
 * Measures and lays out a forwarded status. cellHeight and setObject add the same pieces in the
 * same order: the head with the sharer's words and the author's name, the forwarded text, then the
 * shared footer through shareRowHeight or finishShare. A piece changed in one has to change in the
 * other, or the row no longer fits its views.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNShareStatusNewsFeedCell.h"

#include "KNClasses/Floors/NewsFeedModel/KNNSharedStatusFeedItem.h"

#include "core/Skin/KCResManager.h"

std::shared_ptr<KNNShareStatusNewsFeedCell> KNNShareStatusNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNShareStatusNewsFeedCell>(identifier);
    cell->setUp();
    return cell;
}

float KNNShareStatusNewsFeedCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& data, int32_t cellType) {
    const auto item = std::dynamic_pointer_cast<KNNSharedStatusFeedItem>(data);
    if (!item) {
        return 6;
    }
    double y = sourceTop(item->forwardComments().get());
    y += sourceTitleHeight(item->sourceUserName(), sourceNameFont());
    // The text adds its bare height with no gap below, just as setObject does: a text of 54 moves
    // y by 54.
    if (item->content()) {
        y += item->content()->height();
    }
    return shareRowHeight(y, *item, *item, table, cellType);
}

void KNNShareStatusNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNSharedStatusFeedItem>(data);
    if (!item) {
        return;
    }
    KNNNewsFeedCell::setObject(data);
    const double edge = shareEdge(newsFeedCellType());
    const auto [top, nameBottom] =
        layoutShareHead(item->forwardComments(), item->sourceUserName(), item->sourceOwnerID(), edge, sourceNameFont());
    double y = nameBottom;
    if (const auto& content = item->content()) {
        // The label is made once and kept; the text and frame below are set anew for each item
        // that has content.
        if (!statusContent_) {
            auto manager = KCResManager::sharedInstance();
            statusContent_ = makeSourceLabel("_newsFeedPhotoAlbum", true);
            statusContent_->setFont(manager->fontForKey(KNNSharedStatusFeedItem::kSharedTextFontKey));
            statusContent_->setHighlightBgColor(manager->colorForKey("_customTextHighlightBgColor"));
        }
        statusContent_->setRichData(content->richData());
        statusContent_->setFrame({sourceEdge(edge), y, content->width(), content->height()});
        contentView()->addSubview(statusContent_);
        y += content->height();
    }
    finishShare(*item, edge, top, y);
}
