/*
 * Measures and lays out the row of a shared link. The table's height comes from the static
 * cellHeight and the views from setObject, and the two walk the same blocks in the same order:
 * sharer's comment, title, thumbnail and description, footer. Both take the middle block from
 * linkBlockHeight, so a change to one walk has to be made in the other, or rows get cut off or
 * leave a gap. Labels and the photo layer are made on first use and refilled for later items.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNShareLinkNewsFeedCell.h"

#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

#include <algorithm>
#include <cmath>

namespace {

// The thumbnail's address: a reduced copy of the large picture when there is one, else the feed's picture.
std::string KNNShareLinkNewsFeedCellThumbnail(const KNNSharedLinkFeedItem& item) {
    const auto& photo = item.attachMent();
    if (photo && !photo->largeUrl().empty()) {
        const std::string url = KNNNewsFeedImageRules::getMultiblePhotoCompressUrl(
            {photo->mainUrl(), photo->url(), photo->largeUrl(), photo->big_width(), photo->big_height()});
        // When the rules hand back the plain url, the large picture is taken instead; a different,
        // compressed address is kept. With url A and large B, a result of A gives B, while a
        // result of C stays C.
        return url == photo->url() ? photo->largeUrl() : url;
    }
    return item.photoUrl();
}

} // namespace

// setObject calls shared_from_this, which needs a shared_ptr owner, so cells are made here and not
// on the stack.
std::shared_ptr<KNNShareLinkNewsFeedCell> KNNShareLinkNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNShareLinkNewsFeedCell>(identifier);
    cell->setUp();
    return cell;
}

// The thumbnail and the description stand side by side, so the taller one counts. The 5 is the
// description's drop below the thumbnail's top in setObject. With a thumbnail, a description of
// 80.6 gives max(120, 85) = 120 and one of 130.6 gives 135; without a thumbnail the latter gives
// 130.
double KNNShareLinkNewsFeedCell::linkBlockHeight(const KNNSharedLinkFeedItem& item) {
    const double description = item.linkDescription() ? std::trunc(item.linkDescription()->height()) : 0;
    if (item.photoUrl().empty()) {
        return description;
    }
    return item.linkDescription() ? std::max(kThumbnailSide, 5 + description) : kThumbnailSide;
}

float KNNShareLinkNewsFeedCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& data, int32_t cellType) {
    const auto item = std::dynamic_pointer_cast<KNNSharedLinkFeedItem>(data);
    // This comes before the null check, so a value from favouritesHeight wins even when the item
    // is of another class.
    if (const auto favourites = favouritesHeight(data)) {
        return *favourites;
    }
    if (!item) {
        return 0;
    }
    double y = sourceTop(item->shareComments().get());
    if (item->title()) {
        y += item->title()->height() + kCommentGap;
    }
    y += linkBlockHeight(*item);
    if (hidesFooter(item->type())) {
        return static_cast<float>(y + KNNFeedCellFrame::closingHeight(cellType));
    }
    return shareRowHeight(y, *item, *item, table, cellType);
}

void KNNShareLinkNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNSharedLinkFeedItem>(data);
    if (!item) {
        return;
    }
    KNNNewsFeedCell::setObject(data);
    auto manager = KCResManager::sharedInstance();
    const double edge = shareEdge(newsFeedCellType());
    const double left = sourceEdge(edge);
    const double top = layoutSharerComment(item->shareComments(), edge, true);
    double y = top;
    if (const auto& title = item->title()) {
        if (!linkTitle_) {
            linkTitle_ = makeSourceLabel("_newsFeedSharePhotoAlbum", false);
            linkTitle_->setFont(gfx::Font::boldSystemFont(15));
            linkTitle_->setLineSpace(2);
            linkTitle_->setHighlightBgColor(manager->colorForKey("_customTextHighlightBgColor"));
        }
        y = layoutTappableTitle(linkTitle_, *title, left, y);
    }
    // The feed's own photoUrl decides whether there is a thumbnail, even if the address loaded
    // comes from the attachment. linkBlockHeight makes the same test, which keeps the height in
    // step.
    const bool thumbnail = !item->photoUrl().empty();
    if (thumbnail) {
        if (!photoLayer_) {
            photoLayer_ = KNNPhotoLayer::create();
        }
        const std::string url = KNNShareLinkNewsFeedCellThumbnail(*item);
        if (url.empty()) {
            // No address to load: never leave the previous link's picture in the grid.
            photoLayer_->clearOldData();
        } else {
            photoLayer_->isAllowedAddGifIcon({item->isGif()});
            photoLayer_->resetWithPhotoURLS({url}, "", left, y,
                                            std::dynamic_pointer_cast<KNNPhotoLayerClickDelegate>(shared_from_this()));
            contentView()->addSubview(photoLayer_);
        }
    }
    if (const auto& description = item->linkDescription()) {
        if (!linkDescription_) {
            linkDescription_ = makeSourceLabel("_newsFeedPhotoAlbum", false);
            linkDescription_->setLineSpace(2);
            linkDescription_->setHighlightBgColor(manager->colorForKey("_customTextHighlightBgColor"));
        }
        // The font depends on the thumbnail, so it is set for every described item and not just
        // when the label is made; a reused cell may switch between the two.
        linkDescription_->setFont(manager->fontForKey(thumbnail ? "_newsFeedShareLinkContentWithThumbnail"
                                                                : "_newsFeedShareLinkContentNoThumbnail"));
        linkDescription_->setRichData(description->richData());
        linkDescription_->setFrame({thumbnail ? left + kDescriptionOffset : left, thumbnail ? y + 5 : y,
                                    description->width(), description->height()});
        contentView()->addSubview(linkDescription_);
    }
    y += linkBlockHeight(*item);
    if (hidesFooter(item->type())) {
        layoutShareLine(edge, top, y);
        finishLayout(y);
        return;
    }
    finishShare(*item, edge, top, y);
    // These types lose the comment button, and the share button moves to the row's right end. Its
    // right edge lies 9 points past the body width: a width of 300 gives x = 231 and a right edge
    // at 309.
    if ((item->type() == 8001 || item->type() == 8015) && operation()) {
        operation()->setCommentButtonHidden();
        const double width = KNNFeedCellFrame::bodyWidth(bounds().width(), edge);
        operation()->setShareButtonFrame({width + 9 - 78, 0, 78, 43});
    }
}
