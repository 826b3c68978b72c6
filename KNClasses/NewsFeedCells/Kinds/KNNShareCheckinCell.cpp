/*
 * Lays out a shared or recommended check-in and decides what a tap on it does. cellHeight and
 * setObject add the same blocks in the same order, with conditions that have to agree, or the row
 * would be too high or too low. Taps on the photo and on the row meet in photoLayerDidClick, which
 * branches on the item's type. The album name has its own action, and its button and measuring are
 * borrowed from KNNShareAlbumNewsFeedCell.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNShareCheckinCell.h"

#include "KNClasses/Floors/NewsFeedModel/KNNShareCheckInFeedItem.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNCheckInStatic.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNCheckInView.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareAlbumNewsFeedCell.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

#include <cmath>

namespace {

// A voice without an address counts as none and gets no room in cellHeight.
bool KNNShareCheckinCellHasVoice(const KNNShareCheckInFeedItem& item) {
    return item.voice() && item.voice()->voiceUrl() && !item.voice()->voiceUrl()->empty();
}

// The photo's address: its main picture, else the plain one.
std::string KNNShareCheckinCellPhoto(const KNNShareCheckInFeedItem& item) {
    // An empty result covers both a missing attachment and one without an address, so a non-empty
    // one also proves that attachMent() can be dereferenced.
    const auto& photo = item.attachMent();
    if (!photo) {
        return {};
    }
    return photo->mainUrl().empty() ? photo->url() : photo->mainUrl();
}

} // namespace

std::shared_ptr<KNNShareCheckinCell> KNNShareCheckinCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNShareCheckinCell>(identifier);
    cell->setUp();
    return cell;
}

gfx::Size KNNShareCheckinCell::albumTitleSize(const std::string& albumName, double width) {
    // Shares the album cell's measuring because the button is laid out by that cell's
    // layoutAlbumName; separate rules could give a height that doesn't fit the title.
    return KNNShareAlbumNewsFeedCell::albumTitleSize(albumName, width);
}

float KNNShareCheckinCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& data, int32_t cellType) {
    const auto item = std::dynamic_pointer_cast<KNNShareCheckInFeedItem>(data);
    if (!item) {
        return 16;
    }
    const double width = table ? table->bounds().width() : 320;
    // The layout's body edge, so that the album name measures alike in both.
    const double left = sourceEdge(shareEdge(cellType));
    double y = sourceTop(item->forwardComments().get());
    y += sourceTitleHeight(item->sourceUserName(), ownerNameFont());
    if (const auto& description = item->photoDescription()) {
        y += description->height() + kCommentGap;
    }
    if (!KNNShareCheckinCellPhoto(*item).empty()) {
        const auto& photo = *item->attachMent();
        // Truncated like the layer's height in setObject, so that fractions don't pull the two
        // passes apart: 150.8 takes 150 + 7 = 157.
        y += std::trunc(KNNPhotoLayer::getLargePhotoLayerHeight(photo.big_width(), photo.big_height())) + 7;
    }
    // The same 41 is added in setObject when layoutVoice returns true, so both tests must accept
    // the same voices.
    if (KNNShareCheckinCellHasVoice(*item)) {
        y += 41;
    }
    y += albumTitleSize(item->albumName(), width - left - 10).height;
    return shareRowHeight(y, *item, *item, table, cellType);
}

std::shared_ptr<KNNShareCheckInFeedItem> KNNShareCheckinCell::item() const {
    return std::dynamic_pointer_cast<KNNShareCheckInFeedItem>(newsFeedItem());
}

void KNNShareCheckinCell::setObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNShareCheckInFeedItem>(data);
    if (!item) {
        return;
    }
    KNNNewsFeedCell::setObject(data);
    auto manager = KCResManager::sharedInstance();
    const double edge = shareEdge(newsFeedCellType());
    const double left = sourceEdge(edge);
    // y moves on through the blocks below, while top is kept for finishShare.
    auto [top, y] = layoutPhotoShareHead(*item, item->attachMent().get(), edge);

    if (const auto& description = item->photoDescription()) {
        // The style is set once, when the label is made; the text and frame change with each item.
        if (!photoDescription_) {
            photoDescription_ = makeSourceLabel("_newsFeedPhotoAlbum", true);
            photoDescription_->setFont(manager->fontForKey("_newsFeedShareTargetStatus"));
            photoDescription_->setLineSpace(5);
            photoDescription_->setHighlightBgColor(manager->colorForKey("_customTextHighlightBgColor"));
        }
        photoDescription_->setRichData(description->richData());
        photoDescription_->setFrame({left, y, description->width(), description->height()});
        contentView()->addSubview(photoDescription_);
        y += description->height() + kCommentGap;
    }

    if (!photoLayer_) {
        photoLayer_ = KNNPhotoLayer::create();
    }
    // Starts as the original address and is replaced below by the one really loaded, so photoUrl()
    // returns the fitted address. It is empty when there is no photo.
    photoUrl_ = KNNShareCheckinCellPhoto(*item);
    if (photoUrl_.empty()) {
        // No photo: never the previous check-in's.
        photoLayer_->clearOldData();
    } else {
        const auto& photo = *item->attachMent();
        const std::string thumbnail = buildWebPUrl(KNNFeedCellFrame::transformPhotoURLIfNeededGuarded(
            static_cast<float>(photo.big_width()), static_cast<float>(photo.big_height()), photoUrl_));
        if (thumbnail != photoUrl_) {
            photoUrl_ = thumbnail;
        }
        photoLayer_->isAllowedAddGifIcon({photo.isGif()});
        // The layer gets the photo's original size, not the fitted one, which is also what
        // cellHeight measures with. The delegate comes from shared_from_this, so the cell must be
        // owned by a shared_ptr.
        photoLayer_->resetWithLargeUrls({photoUrl_}, left, y, gfx::Size(photo.big_width(), photo.big_height()),
                                        std::dynamic_pointer_cast<KNNPhotoLayerClickDelegate>(shared_from_this()));
        contentView()->addSubview(photoLayer_);
        y += std::trunc(photoLayer_->getLayerHeight()) + 7;
    }

    // Beside the share line like the name above it; there is no play count.
    if (layoutVoice(item->voice(), {left - 6, y, KNNFeedCellFrame::kVoiceWidth, KNNFeedCellFrame::kVoiceHeight}, 3,
                    true)) {
        y += 41;
    }

    if (!item->albumName().empty()) {
        // Made on the first check-in that names an album and then reused; the weak binding keeps
        // the button from holding its own cell.
        if (!alumNameBtn_) {
            alumNameBtn_ = KNNShareAlbumNewsFeedCell::makeAlbumNameButton(
                base::bindWeak(this, [](KNNShareCheckinCell& self) { self.shareAlbumClickAction(); }));
        }
        // The same width as in cellHeight, the row's less left and 10, so the name wraps alike in
        // both.
        y += KNNShareAlbumNewsFeedCell::layoutAlbumName(*alumNameBtn_, item->albumName(), left, y,
                                                        bounds().width() - left - 10);
        contentView()->addSubview(alumNameBtn_);
    } else if (alumNameBtn_) {
        // Never the previous check-in's album.
        alumNameBtn_->removeFromSuperview();
    }
    finishShare(*item, edge, top, y);
}

void KNNShareCheckinCell::photoLayerDidClick(const ui::ImageViewPtr& photo) {
    const auto shown = item();
    if (!shown) {
        return;
    }
    if (shown->type() == kSharedCheckIn) {
        // A row tap passes no image view, so the layer's first one stands in; without a layer
        // popupPhoto gets null.
        popupPhoto(photo ? photo : (photoLayer_ ? photoLayer_->imageViewAtIndex(0) : nullptr));
        return;
    }
    // A recommendation without the merchant's picture page opens nothing and reports nothing.
    const std::string page = KNNNewsFeedItemBase::textForKey("imageUrl", shown->checkInPara());
    if (page.empty()) {
        return;
    }
    KNNCheckInView::openPage(page);
    // Reported after the page is opened, with the same parameters and key that supplied its
    // address.
    KNNCheckInStatic::sharedInstance().reportClick(shown->checkInPara(), "imageUrl", 10);
}

void KNNShareCheckinCell::cellDidSelected() {
    // An element inside the row has already handled this tap. Clearing the flag lets the next
    // selection through.
    if (attributeElementClicked()) {
        setAttributeElementClicked(false);
        return;
    }
    // The null image view tells the photo handler that the row was tapped, so a shared check-in
    // pops up its first photo and a recommended one opens its page.
    photoLayerDidClick(ui::ImageViewPtr{});
}

void KNNShareCheckinCell::shareAlbumClickAction() {
    // On a recommended check-in the album name can still be shown, but a tap on it reports
    // nothing.
    if (const auto shown = item(); shown && shown->type() == kSharedCheckIn) {
        report(KNNFeedActionCode::Album);
    }
}

std::shared_ptr<KNNNewsFeedVoice> KNNShareCheckinCell::shownVoice() const {
    const auto shown = item();
    return shown ? shown->voice() : nullptr;
}

void KNNShareCheckinCell::clearPressedLook() {
    KNNFeedShareCell::clearPressedLook();
    // Both views are created on demand, so a cell that has not needed one yet skips it.
    if (alumNameBtn_) {
        alumNameBtn_->setHighlighted(false);
    }
    if (photoLayer_) {
        photoLayer_->setPhotos();
    }
}
