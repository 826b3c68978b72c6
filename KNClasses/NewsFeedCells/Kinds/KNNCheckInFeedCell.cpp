/*
 * Extends the photo cell with a promotion block under the place line, by filling in the base
 * class's steps rather than laying out the row itself. photoBody hands the check-in to the base
 * layout, and layoutAfterPlace adds the block. Promoted check-ins also behave differently: their
 * comment button is hidden, a tap on the comment list does nothing, and a tap on a photo opens the
 * merchant's page instead of taking the base class's path.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNCheckInFeedCell.h"

#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNCheckInStatic.h"

std::shared_ptr<KNNCheckInFeedCell> KNNCheckInFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNCheckInFeedCell>(identifier);
    cell->setUp();
    return cell;
}

std::optional<KNNPhotoNewsFeedCell::PhotoBody> KNNCheckInFeedCell::photoBody(const KNNFeedItemPtr& data) const {
    const auto item = std::dynamic_pointer_cast<KNNCheckInFeedItem>(data);
    if (!item) {
        return std::nullopt;
    }
    // One check-in fills all three roles of the body. These are plain pointers that don't keep the
    // item alive, so the caller must hold `data` while using them.
    return PhotoBody{item.get(), item.get(), item.get()};
}

float KNNCheckInFeedCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& data, int32_t cellType) {
    const auto item = std::dynamic_pointer_cast<KNNCheckInFeedItem>(data);
    if (!item) {
        return 6;
    }
    // Every check-in carries a promotion dictionary, possibly empty: the block always shows.
    return bodyHeight({item.get(), item.get(), item.get()}, table, cellType, true, kPromotionHeight, true);
}

void KNNCheckInFeedCell::setObject(const KNNFeedItemPtr& data) {
    if (!std::dynamic_pointer_cast<KNNCheckInFeedItem>(data)) {
        return;
    }
    KNNPhotoNewsFeedCell::setObject(data);
    // Follows the base call so that it acts on the row as laid out for this item. The operation
    // row may be absent.
    if (isPromoted(data->type()) && operation()) {
        operation()->setCommentButtonHidden();
    }
}

// The view starts 5 below y, but y advances by kPromotionHeight, the amount cellHeight reserves,
// so the two stay equal. A new view is made at each layout. Without a check-in it gets an empty
// dictionary and type 0.
double KNNCheckInFeedCell::layoutAfterPlace(double y, double edge, double bodyWidth) {
    const auto item = std::dynamic_pointer_cast<KNNCheckInFeedItem>(newsFeedItem());
    checkInView_ =
        KNNCheckInView::create({edge, y + 5, bodyWidth, KNNCheckInView::kHeight},
                               item ? item->checkInPara() : base::Value(base::Dictionary()), item ? item->type() : 0);
    contentView()->addSubview(checkInView_);
    return y + kPromotionHeight;
}

// Points into the cell's current item, so it mustn't be kept past the moment the cell takes
// another one. Null when the item isn't a check-in.
const base::Value* KNNCheckInFeedCell::checkInPara() const {
    const auto item = std::dynamic_pointer_cast<KNNCheckInFeedItem>(newsFeedItem());
    return item ? &item->checkInPara() : nullptr;
}

void KNNCheckInFeedCell::photoLayerDidClick(const ui::ImageViewPtr& photo) {
    const auto item = std::dynamic_pointer_cast<KNNCheckInFeedItem>(newsFeedItem());
    if (!item) {
        return;
    }
    // Ordinary check-ins keep the photo cell's own handling of the tap.
    if (!isPromoted(item->type())) {
        KNNPhotoNewsFeedCell::photoLayerDidClick(photo);
        return;
    }
    // A promotion without the merchant's picture page opens nothing and reports nothing.
    const std::string page = KNNNewsFeedItemBase::textForKey("imageUrl", item->checkInPara());
    if (page.empty()) {
        return;
    }
    KNNCheckInView::openPage(page);
    KNNCheckInStatic::sharedInstance().reportClick(item->checkInPara(), "imageUrl", 10);
}

void KNNCheckInFeedCell::commentListClickAction() {
    // The tap is ignored for promoted check-ins, and also while the cell has no item.
    if (newsFeedItem() && !isPromoted(newsFeedItem()->type())) {
        KNNPhotoNewsFeedCell::commentListClickAction();
    }
}
