/*
 * Shows a member's new head photo as one large picture under the feed header. cellHeight computes
 * the row from the item alone, while setObject fills the photo layer and finishes the layout from
 * that layer's height, so both must use the same address choice and the same header offset. Taps
 * on the photo and on the row end in photoLayerDidClick, which opens the full-size view.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNUpdateHeadNewsFeedCell.h"

#include "KNClasses/Floors/NewsFeedModel/KNNUpdateFeedItem.h"

namespace {

// Prefers the main address and falls back to the other. If both are empty the result is empty,
// which cellHeight and setObject both take to mean that there is no photo. The result is a
// reference, so the item has to outlive its use.
const std::string& KNNUpdateHeadNewsFeedCellPhotoUrl(const KNNUpdateFeedItem& item) {
    return item.photoMainUrl().empty() ? item.photoUrl() : item.photoMainUrl();
}

} // namespace

std::shared_ptr<KNNUpdateHeadNewsFeedCell> KNNUpdateHeadNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNUpdateHeadNewsFeedCell>(identifier);
    cell->setUp();
    return cell;
}

float KNNUpdateHeadNewsFeedCell::cellHeight(ui::TableView*, const KNNFeedItemPtr& data, int32_t cellType) {
    const auto item = std::dynamic_pointer_cast<KNNUpdateFeedItem>(data);
    if (!item) {
        return 6;
    }
    // The photo always sits under the header, named or not; without an address there is none.
    const double photo = KNNUpdateHeadNewsFeedCellPhotoUrl(*item).empty()
                             ? 0
                             : KNNPhotoLayer::getLargePhotoLayerHeight(item->big_width(), item->big_height());
    // The closing part depends on the cell type, so the same item can have different heights on
    // different screens.
    return static_cast<float>(KNNFeedCellFrame::kHeaderBottom + photo + KNNFeedCellFrame::closingHeight(cellType));
}

// Null or an item of another kind returns before anything is touched, so the cell keeps its
// previous content.
void KNNUpdateHeadNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNUpdateFeedItem>(data);
    if (!item) {
        return;
    }
    KNNNewsFeedCell::setObject(data);
    const int32_t cellType = newsFeedCellType();
    const double edge = KNNFeedCellFrame::bodyEdge(cellType);
    hidePlusOutsideOwnHome();
    setHeaderAction(item->action());
    if (!photoLayer_) {
        photoLayer_ = KNNPhotoLayer::create();
    }
    const std::string& url = KNNUpdateHeadNewsFeedCellPhotoUrl(*item);
    if (url.empty()) {
        // A reused cell must not show the previous member's photo.
        photoLayer_->clearOldData();
    } else {
        // One flag for the single address handed to the layer below.
        photoLayer_->isAllowedAddGifIcon({item->isGif()});
        const std::string thumbnail = KNNFeedCellFrame::transformPhotoURLIfNeeded(
            static_cast<float>(item->big_width()), static_cast<float>(item->big_height()), url);
        // Places the photo directly under the header, at the offset cellHeight counts from, and
        // makes this cell the receiver of its taps.
        photoLayer_->resetWithLargeUrls({thumbnail}, edge, KNNFeedCellFrame::kHeaderBottom,
                                        gfx::Size(item->big_width(), item->big_height()),
                                        std::dynamic_pointer_cast<KNNPhotoLayerClickDelegate>(shared_from_this()));
        contentView()->addSubview(photoLayer_);
    }
    if (item->terminal() && cellTitleControl()) {
        cellTitleControl()->setTerminal(item->terminal()->name(), taps());
    }
    // Must follow the reset or clearing above, since the body's bottom edge is read from the
    // layer's current height.
    finishLayout(KNNFeedCellFrame::kHeaderBottom + photoLayer_->getLayerHeight());
}

void KNNUpdateHeadNewsFeedCell::photoLayerDidClick(const ui::ImageViewPtr& photo) {
    // A null photo means the row was tapped, so the layer's first image is used, or null when no
    // layer exists yet.
    popupPhoto(photo ? photo : (photoLayer_ ? photoLayer_->imageViewAtIndex(0) : nullptr));
}

void KNNUpdateHeadNewsFeedCell::cellDidSelected() {
    // A tap already handled by an element in the text must not open the photo as well. Clearing
    // the flag limits this to one tap, and the next one opens the photo.
    if (attributeElementClicked()) {
        setAttributeElementClicked(false);
        return;
    }
    photoLayerDidClick(nullptr);
}
