/*
 * Measures and lays out the rows of two item classes: shared photos through setObject and
 * favourites through setUserHomeObject. Both build a head, then hand layoutSource a function that
 * places their photo, and end with a share line and footer. cellHeight repeats that walk without
 * views, adding up the source's blocks in KNNSharePhotosNewsFeedCellSourceHeight, so heights and
 * gaps have to change in both places. The two kinds differ in their edge, photo height and footer.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNSharePhotosNewsFeedCell.h"

#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareAlbumNewsFeedCell.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

#include <cmath>

namespace {

// Room left under a shared photo. A favourites photo does not add it, as its fixed height is used
// as it stands.
constexpr double KNNSharePhotosNewsFeedCellPhotoGap = 7;
constexpr double KNNSharePhotosNewsFeedCellVoiceLine = 41;

// A voice counts when the object, its address and the address's text are all there. The height
// relies on this test while layoutSource goes by the result of layoutVoice, so the two have to
// agree or the row is off by 41 points.
bool KNNSharePhotosNewsFeedCellHasVoice(const std::shared_ptr<KNNNewsFeedVoice>& voice) {
    return voice && voice->voiceUrl() && !voice->voiceUrl()->empty();
}

// A missing album record and a missing name both become an empty string, for which layoutSource
// adds no button.
std::string KNNSharePhotosNewsFeedCellAlbum(const KNNCollectionFeedItem& item) {
    return item.albumInfo() ? item.albumInfo()->albumName().value_or("") : "";
}

// The shared photo's address: its main copy, else the original; empty without a photo.
std::string KNNSharePhotosNewsFeedCellAddress(const KNNSharedPhotoFeedItem& item) {
    const auto& photo = item.attachMent();
    if (!photo) {
        return {};
    }
    return photo->mainUrl().empty() ? photo->url() : photo->mainUrl();
}

// The source's blocks below the owner's name, as both the layout and the row height count them.
double KNNSharePhotosNewsFeedCellSourceHeight(const KNNCustomRichText* description, double photoHeight,
                                              const std::shared_ptr<KNNNewsFeedVoice>& voice,
                                              const std::string& albumName, double albumWidth) {
    // The gap belongs to the description and goes away with it. The photo height arrives with its
    // own gap included: without a description, a photo block of 207 and a voice give 248, plus the
    // album title's height.
    double y = description ? description->height() + KNNFeedShareCell::kCommentGap : 0;
    y += photoHeight;
    y += KNNSharePhotosNewsFeedCellHasVoice(voice) ? KNNSharePhotosNewsFeedCellVoiceLine : 0;
    return y + KNNShareAlbumNewsFeedCell::albumTitleSize(albumName, albumWidth).height;
}

} // namespace

std::shared_ptr<KNNSharePhotosNewsFeedCell> KNNSharePhotosNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNSharePhotosNewsFeedCell>(identifier);
    cell->setUp();
    return cell;
}

// The size rule is applied first and buildWebPUrl gets its result, so the WebP step works on the
// address already chosen for the given size.
std::string KNNSharePhotosNewsFeedCell::transformPhotoURLIfNeeded(float width, float height, std::string_view url) {
    return buildWebPUrl(KNNFeedCellFrame::transformPhotoURLIfNeededGuarded(width, height, url));
}

float KNNSharePhotosNewsFeedCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& data, int32_t cellType) {
    // Without a table the row is measured for a width of 320. The width affects the album name, so
    // the measured height fits the layout when the cell is as wide as the table.
    const double width = table ? table->bounds().width() : 320;
    const auto nameFont = ownerNameFont();
    if (const auto item = std::dynamic_pointer_cast<KNNSharedPhotoFeedItem>(data)) {
        // The layout's edges, so that the album name and the summary measure alike in both.
        const double edge = shareEdge(cellType);
        const double left = sourceEdge(edge);
        const auto& photo = item->attachMent();
        // The fraction is dropped before the gap is added, as setObject does with the laid-out
        // layer. A layer height of 200.7 gives 207 in both; rounding in one place alone would make
        // them drift apart. A missing photo is measured as 0 by 0, again as in setObject.
        const double photoHeight = std::trunc(KNNPhotoLayer::getLargePhotoLayerHeight(
                                       photo ? photo->big_width() : 0, photo ? photo->big_height() : 0)) +
                                   KNNSharePhotosNewsFeedCellPhotoGap;
        double y = sourceTop(item->forwardComments().get()) + sourceTitleHeight(item->sourceUserName(), nameFont);
        y += KNNSharePhotosNewsFeedCellSourceHeight(item->photoDescription().get(), photoHeight, item->voice(),
                                                    item->albumName(), width - left - 10);
        return shareRowHeight(y, *item, *item, table, cellType);
    }
    if (const auto item = std::dynamic_pointer_cast<KNNCollectionFeedItem>(data)) {
        // Favourites take their edge from userHomeBodyEdge and not from shareEdge, matching
        // setUserHomeObject. They also skip shareRowHeight and add the footer and closing heights
        // themselves.
        const double edge = KNNFeedCellFrame::userHomeBodyEdge(cellType);
        const double left = sourceEdge(edge);
        double y = sourceTop(item->forwardComment().get()) + sourceTitleHeight(item->sourceOwnerName(), nameFont);
        y += KNNSharePhotosNewsFeedCellSourceHeight(item->newsFeedDescription().get(), kFavouritePhotoHeight,
                                                    item->voice(), KNNSharePhotosNewsFeedCellAlbum(*item),
                                                    width - left - 10);
        y += KNNFeedCellFrame::footerHeight(item->commentsCount(), *item, cellType);
        return static_cast<float>(y + KNNFeedCellFrame::closingHeight(cellType));
    }
    return 16;
}

// Works down from y, moving it past each block that is present. The photo function is called
// before this method returns, so the callers' lambdas may capture their locals by reference.
double KNNSharePhotosNewsFeedCell::layoutSource(const std::shared_ptr<KNNCustomRichText>& description,
                                                const std::function<double(double)>& photo,
                                                const std::shared_ptr<KNNNewsFeedVoice>& voice,
                                                const std::string& albumName, double left, double y) {
    auto manager = KCResManager::sharedInstance();
    if (description) {
        if (!photoDescription_) {
            photoDescription_ = makeSourceLabel("_newsFeedPhotoAlbum", true);
            photoDescription_->setFont(manager->fontForKey("_newsFeedShareTargetStatus"));
            photoDescription_->setHighlightBgColor(manager->colorForKey("_customTextHighlightBgColor"));
        }
        photoDescription_->setRichData(description->richData());
        photoDescription_->setFrame({left, y, description->width(), description->height()});
        contentView()->addSubview(photoDescription_);
        y += description->height() + kCommentGap;
    }
    // The layer has to exist before the photo function runs, since both callers' lambdas use
    // photoLayer_ without a check.
    if (!photoLayer_) {
        photoLayer_ = KNNPhotoLayer::create();
    }
    y = photo(y);
    // Beside the share line like the name above it, with or without the owner's name.
    if (layoutVoice(voice, {left - 6, y, KNNFeedCellFrame::kVoiceWidth, KNNFeedCellFrame::kVoiceHeight}, 3, true)) {
        y += KNNSharePhotosNewsFeedCellVoiceLine;
    }
    if (!albumName.empty()) {
        if (!alumNameBtn_) {
            // The cell owns the button, so the button's action holds the cell weakly; a strong
            // reference would form a cycle and keep both alive.
            alumNameBtn_ = KNNShareAlbumNewsFeedCell::makeAlbumNameButton(
                base::bindWeak(this, [](KNNSharePhotosNewsFeedCell& self) { self.shareAlbumClickAction(); }));
        }
        // The name may run from left to 10 points short of the cell's right edge: a width of 320
        // and a left of 80 leave 230. cellHeight measures with the same formula, so that the name
        // takes the same height there.
        y +=
            KNNShareAlbumNewsFeedCell::layoutAlbumName(*alumNameBtn_, albumName, left, y, bounds().width() - left - 10);
        contentView()->addSubview(alumNameBtn_);
    }
    return y;
}

void KNNSharePhotosNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNSharedPhotoFeedItem>(data);
    if (!item) {
        return;
    }
    // The class check comes first, so an item of another class leaves the cell as it was.
    KNNNewsFeedCell::setObject(data);
    const double edge = shareEdge(newsFeedCellType());
    const double left = sourceEdge(edge);
    auto [top, y] = layoutPhotoShareHead(*item, item->attachMent().get(), edge);
    const auto delegate = std::dynamic_pointer_cast<KNNPhotoLayerClickDelegate>(shared_from_this());
    y = layoutSource(
        item->photoDescription(),
        [&](double photoTop) {
            // The photo always takes its room; without an address it shows an empty frame, never the last one.
            const auto& photo = item->attachMent();
            const float width = photo ? static_cast<float>(photo->big_width()) : 0;
            const float height = photo ? static_cast<float>(photo->big_height()) : 0;
            photoUrl_ = KNNSharePhotosNewsFeedCellAddress(*item);
            // The member is passed as a view and assigned after the new string has been returned,
            // so the view is still valid while the address is worked out. photoUrl() therefore
            // gives the transformed address, not the feed's.
            photoUrl_ = transformPhotoURLIfNeeded(width, height, photoUrl_);
            photoLayer_->isAllowedAddGifIcon({photo && photo->isGif()});
            photoLayer_->resetWithLargeUrls({photoUrl_}, left, photoTop, gfx::Size(width, height), delegate);
            contentView()->addSubview(photoLayer_);
            // Uses the height the layer reports after the reset, so this line has to stay below
            // resetWithLargeUrls.
            return photoTop + std::trunc(photoLayer_->getLayerHeight()) + KNNSharePhotosNewsFeedCellPhotoGap;
        },
        item->voice(), item->albumName(), left, y);
    finishShare(*item, edge, top, y);
}

void KNNSharePhotosNewsFeedCell::setUserHomeObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNCollectionFeedItem>(data);
    if (!item) {
        return;
    }
    // The base version is named outright: a plain setObject call would reach this class's
    // override, which accepts KNNSharedPhotoFeedItem and returns early for other items.
    KNNNewsFeedCell::setObject(data);
    const double edge = KNNFeedCellFrame::userHomeBodyEdge(newsFeedCellType());
    const double left = sourceEdge(edge);
    const auto [top, nameBottom] =
        layoutShareHead(item->forwardComment(), item->sourceOwnerName(), item->sourceOwnerID(), edge, ownerNameFont());
    double y = nameBottom;
    const auto delegate = std::dynamic_pointer_cast<KNNPhotoLayerClickDelegate>(shared_from_this());
    y = layoutSource(
        item->newsFeedDescription(),
        [&](double photoTop) {
            photoUrl_ = item->photoUrl();
            // The layer is reused, so without an address the previous photo is cleared. The block
            // still takes its 127 points, because cellHeight adds them without looking at the
            // address.
            if (photoUrl_.empty()) {
                photoLayer_->clearOldData();
            } else {
                photoLayer_->isAllowedAddGifIcon({item->isGif()});
                photoLayer_->resetWithPhotoURLS({photoUrl_}, "", left, photoTop, delegate);
                contentView()->addSubview(photoLayer_);
            }
            return photoTop + kFavouritePhotoHeight;
        },
        item->voice(), KNNSharePhotosNewsFeedCellAlbum(*item), left, y);
    layoutShareLine(edge, top, y);
    finishLayout(layoutFooter({}, item->commentsCount(), edge, y, false));
}

void KNNSharePhotosNewsFeedCell::photoLayerDidClick(const ui::ImageViewPtr& photo) {
    // A tap on the row brings no image view, so the first one in the layer stands in; with no
    // layer yet, popupPhoto gets null.
    popupPhoto(photo ? photo : (photoLayer_ ? photoLayer_->imageViewAtIndex(0) : nullptr));
}

void KNNSharePhotosNewsFeedCell::cellDidSelected() {
    // A tap already taken by an element inside the text must not open the photo as well. The flag
    // is cleared here so that the next tap on the row works again.
    if (attributeElementClicked()) {
        setAttributeElementClicked(false);
        return;
    }
    // The typed empty pointer picks the image view overload among those the header brings in from
    // the base class.
    photoLayerDidClick(ui::ImageViewPtr{});
}

// The cell may hold either item class, so both are tried; null means the current item is neither
// or has no voice.
std::shared_ptr<KNNNewsFeedVoice> KNNSharePhotosNewsFeedCell::shownVoice() const {
    if (const auto item = std::dynamic_pointer_cast<KNNSharedPhotoFeedItem>(newsFeedItem())) {
        return item->voice();
    }
    const auto item = std::dynamic_pointer_cast<KNNCollectionFeedItem>(newsFeedItem());
    return item ? item->voice() : nullptr;
}

// The button and the photo layer are made on demand, so either may still be missing when the
// pressed look is cleared.
void KNNSharePhotosNewsFeedCell::clearPressedLook() {
    KNNFeedShareCell::clearPressedLook();
    if (alumNameBtn_) {
        alumNameBtn_->setHighlighted(false);
    }
    if (photoLayer_) {
        photoLayer_->setPhotos();
    }
}
