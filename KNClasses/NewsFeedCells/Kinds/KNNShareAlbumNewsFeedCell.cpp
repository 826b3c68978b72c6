/*
 * Lays out a shared or collected album in a feed row and works out that row's height without
 * needing a cell. cellHeight and the two layout methods, setObject and setUserHomeObject, walk the
 * same blocks from top to bottom with a running y, so a gap or block changed in one has to change
 * in the other. For a shared album, one helper picks the attachments to show in both passes.
 * setObject keeps that pick in shownPhotos_, which photoLayerDidClick later uses to turn a tapped
 * slot back into an attachment index.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNShareAlbumNewsFeedCell.h"

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedImageRules.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The grid's thumbnail of an attachment; empty for one without any address.
std::string KNNShareAlbumNewsFeedCellThumbnail(const KNNNewsSharePhotoAttacheMent& photo) {
    // The empty result doubles as the sign that the attachment can't be shown:
    // KNNShareAlbumNewsFeedCellShown skips it.
    if (photo.mainUrl().empty() && photo.url().empty() && photo.largeUrl().empty()) {
        return {};
    }
    const std::string thumbnail = KNNNewsFeedImageRules::getMultiblePhotoCompressUrl(
        {photo.mainUrl(), photo.url(), photo.largeUrl(), photo.big_width(), photo.big_height()});
    // A pick equal to the large or the plain address goes out unchanged; one that matches neither
    // is passed through buildWebPUrl.
    return thumbnail == photo.largeUrl() || thumbnail == photo.url() ? thumbnail
                                                                     : KNNNewsFeedImageRules::buildWebPUrl(thumbnail);
}

// The lone photo's address: its main picture, else the plain one.
std::string KNNShareAlbumNewsFeedCellLarge(const KNNNewsSharePhotoAttacheMent& photo) {
    return photo.mainUrl().empty() ? photo.url() : photo.mainUrl();
}

// Which attachments the row shows: with several, the first nine that have an address (the grid keeps each
// photo's attachment index, so a tap reports the right one); with one, that one when it has an address.
std::vector<size_t> KNNShareAlbumNewsFeedCellShown(const KNNSharedPhotoFeedItem& item) {
    std::vector<size_t> shown;
    const auto& photos = item.attachMents();
    if (photos && photos->size() > 1) {
        // The cap counts photos kept, not attachments looked at. With four attachments, the second
        // null and the third without an address, the result is {0, 3}.
        for (size_t i = 0; i < photos->size() && shown.size() < KNNPhotoLayer::kMaxPhotos; ++i) {
            if ((*photos)[i] && !KNNShareAlbumNewsFeedCellThumbnail(*(*photos)[i]).empty()) {
                shown.push_back(i);
            }
        }
    } else if (item.attachMent() && !KNNShareAlbumNewsFeedCellLarge(*item.attachMent()).empty()) {
        // The 0 merely marks that there is a photo to show; the lone photo is read through
        // attachMent(), not by this index.
        shown.push_back(0);
    }
    return shown;
}

// A missing album record and a missing name both come out empty, which layoutAlbum and
// albumTitleSize take as no name.
std::string KNNShareAlbumNewsFeedCellCollectedName(const KNNCollectionFeedItem& item) {
    return item.albumInfo() ? item.albumInfo()->albumName().value_or("") : "";
}

// Counts attachments, not shown photos. An album of three with one usable address is still a grid,
// of one photo, and a tap on it still goes through shownPhotos_.
bool KNNShareAlbumNewsFeedCellIsGrid(const KNNSharedPhotoFeedItem& item) {
    return item.attachMents() && item.attachMents()->size() > 1;
}

} // namespace

// The layout methods call shared_from_this, which needs a cell owned by a shared_ptr, as
// make_shared provides here.
std::shared_ptr<KNNShareAlbumNewsFeedCell> KNNShareAlbumNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNShareAlbumNewsFeedCell>(identifier);
    cell->setUp();
    return cell;
}

// The button's own handler holds the action. A cell that owns the button should pass a weakly
// bound action, as layoutAlbum does, or the two would keep each other alive. The action is called
// without a check, so it must not be empty.
ui::ButtonPtr KNNShareAlbumNewsFeedCell::makeAlbumNameButton(std::function<void()> action) {
    auto manager = KCResManager::sharedInstance();
    auto button = ui::Button::create();
    button->setBackgroundColor(gfx::Color::clearColor());
    // No line limit, together with word wrapping, matches how albumTitleSize measures; a limit
    // here would cut long names inside a frame sized for all their lines.
    button->titleLabel()->setNumberOfLines(0);
    button->titleLabel()->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    button->titleLabel()->setTextAlignment(gfx::TextAlignment::Left);
    if (const auto font = manager->fontForKey(kAlbumStyleKey)) {
        button->titleLabel()->setFont(*font);
    }
    button->setTitleColor(manager->colorForKey(kAlbumStyleKey), ui::ControlStateNormal);
    button->setBackgroundImage(manager->imageForKey("news_feed_link_bg"), ui::ControlStateHighlighted);
    button->addTarget(button.get(), ui::ControlEventTouchUpInside,
                      [action = std::move(action)](ui::Control&) { action(); });
    return button;
}

gfx::Size KNNShareAlbumNewsFeedCell::albumTitleSize(const std::string& albumName, double width) {
    const auto font = KCResManager::sharedInstance()->fontForKey(kAlbumStyleKey);
    if (albumName.empty() || !font) {
        return {};
    }
    // The brackets are measured too, because layoutAlbumName sets the same bracketed title. The
    // height is unbounded, so a long name wraps and grows downwards.
    return gfx::TextMeasure::size("[" + albumName + "]", *font, {width, std::numeric_limits<double>::infinity()},
                                  gfx::LineBreakMode::WordWrap);
}

double KNNShareAlbumNewsFeedCell::layoutAlbumName(ui::Button& button, const std::string& albumName, double x, double y,
                                                  double width) {
    const gfx::Size size = albumTitleSize(albumName, width);
    // The frame takes the measured size, not the full width on offer, so the pressed background
    // ends with the text.
    button.setFrame({x, y, size.width, size.height});
    button.setTitle("[" + albumName + "]", ui::ControlStateNormal);
    return size.height;
}

float KNNShareAlbumNewsFeedCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& data, int32_t cellType) {
    // Without a table the row is measured 320 wide. The layout uses the cell's own bounds, so the
    // two agree on wrapping only when the table and the cell are equally wide.
    const double width = table ? table->bounds().width() : 320;
    if (const auto collected = std::dynamic_pointer_cast<KNNCollectionFeedItem>(data)) {
        const double edge = KNNFeedCellFrame::userHomeBodyEdge(cellType);
        const double left = sourceEdge(edge);
        // The picture's room is added unconditionally, as setUserHomeObject also moves past it
        // without a picture.
        double y = sourceTop(collected->forwardComment().get()) +
                   sourceTitleHeight(collected->sourceOwnerName(), ownerNameFont()) + kFavouritePhotoHeight;
        y += albumTitleSize(KNNShareAlbumNewsFeedCellCollectedName(*collected), width - left - 10).height;
        y += KNNFeedCellFrame::footerHeight(collected->commentsCount(), *collected, cellType);
        return static_cast<float>(y + KNNFeedCellFrame::closingHeight(cellType));
    }
    const auto item = std::dynamic_pointer_cast<KNNSharedPhotoFeedItem>(data);
    if (!item) {
        return 16;
    }
    const double left = sourceEdge(shareEdge(cellType));
    double y = sourceTop(item->forwardComments().get());
    y += sourceTitleHeight(item->sourceUserName(), ownerNameFont());
    // The same selection as in setObject, so skipped attachments take no room here either.
    const auto shown = KNNShareAlbumNewsFeedCellShown(*item);
    if (!shown.empty()) {
        if (KNNShareAlbumNewsFeedCellIsGrid(*item)) {
            y += KNNPhotoLayer::getHeightWithPhotoCount(shown.size()) + 7;
        } else {
            const auto& photo = *item->attachMent();
            // Truncated before the gap is added, as in setObject: a photo 180.6 high takes 180 + 7
            // = 187.
            y += std::trunc(KNNPhotoLayer::getLargePhotoLayerHeight(photo.big_width(), photo.big_height())) + 7;
        }
    }
    // The width has to be the one layoutAlbum uses, or the name could wrap differently. In a row
    // 320 wide with left at 60, the name gets 320 - 60 - 10 = 250.
    y += albumTitleSize(item->albumName(), width - left - 10).height;
    return shareRowHeight(y, *item, *item, table, cellType);
}

// Null when the held item is of another class, so callers check before use.
std::shared_ptr<KNNSharedPhotoFeedItem> KNNShareAlbumNewsFeedCell::item() const {
    return std::dynamic_pointer_cast<KNNSharedPhotoFeedItem>(newsFeedItem());
}

// An item of another kind returns before the base is called, so the cell keeps what it showed.
void KNNShareAlbumNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNSharedPhotoFeedItem>(data);
    if (!item) {
        return;
    }
    KNNNewsFeedCell::setObject(data);
    const double edge = shareEdge(newsFeedCellType());
    const double left = sourceEdge(edge);
    // y is the running bottom edge and moves on with each block; top stays as it is until
    // finishShare needs both ends of the shared part.
    auto [top, y] = layoutPhotoShareHead(*item, item->attachMent().get(), edge);

    if (!photoLayer_) {
        photoLayer_ = KNNPhotoLayer::create();
    }
    // Kept beyond the layout because a later tap reports only the slot in the grid.
    shownPhotos_ = KNNShareAlbumNewsFeedCellShown(*item);
    const auto delegate = std::dynamic_pointer_cast<KNNPhotoLayerClickDelegate>(shared_from_this());
    if (shownPhotos_.empty()) {
        // No photo: never the previous album's.
        photoLayer_->clearOldData();
    } else if (KNNShareAlbumNewsFeedCellIsGrid(*item)) {
        std::vector<std::string> urls;
        std::vector<bool> gifs;
        // The indices name non-null attachments with a thumbnail, so they can be dereferenced
        // directly. Addresses and GIF flags are filled in step, one of each per shown photo, and
        // must stay in the same order.
        for (const size_t index : shownPhotos_) {
            const auto& photo = *(*item->attachMents())[index];
            urls.push_back(KNNShareAlbumNewsFeedCellThumbnail(photo));
            gifs.push_back(photo.isGif());
        }
        photoLayer_->isAllowedAddGifIcon(std::move(gifs));
        photoLayer_->resetWithPhotoURLS(urls, "0", left, y, delegate);
        contentView()->addSubview(photoLayer_);
        y += photoLayer_->getLayerHeight() + 7;
    } else {
        const auto& photo = *item->attachMent();
        const std::string large = KNNShareAlbumNewsFeedCellLarge(photo);
        // The large address is first fitted to the photo's size, then turned into its WebP form;
        // the layer still gets the original size for its own layout.
        const std::string thumbnail = buildWebPUrl(KNNFeedCellFrame::transformPhotoURLIfNeeded(
            static_cast<float>(photo.big_width()), static_cast<float>(photo.big_height()), large));
        photoLayer_->isAllowedAddGifIcon({photo.isGif()});
        photoLayer_->resetWithLargeUrls({thumbnail}, left, y, gfx::Size(photo.big_width(), photo.big_height()),
                                        delegate);
        contentView()->addSubview(photoLayer_);
        y += std::trunc(photoLayer_->getLayerHeight()) + 7;
    }

    // The album name comes after the photos because its top is the y they leave behind.
    y = layoutAlbum(item->albumName(), left, y);
    finishShare(*item, edge, top, y);
}

double KNNShareAlbumNewsFeedCell::layoutAlbum(const std::string& name, double left, double y) {
    // The button is taken off the view but kept, so a reused cell can show it again for the next
    // named album.
    if (name.empty()) {
        if (albumName_) {
            albumName_->removeFromSuperview();
        }
        return y;
    }
    if (!albumName_) {
        // Bound weakly because the cell owns the button, and a strong reference back would keep
        // both alive.
        albumName_ = makeAlbumNameButton(
            base::bindWeak(this, [](KNNShareAlbumNewsFeedCell& self) { self.albumNameButtonClickedAction(); }));
    }
    contentView()->addSubview(albumName_);
    return y + layoutAlbumName(*albumName_, name, left, y, bounds().width() - left - 10);
}

void KNNShareAlbumNewsFeedCell::setUserHomeObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNCollectionFeedItem>(data);
    if (!item) {
        return;
    }
    KNNNewsFeedCell::setObject(data);
    // A favourites entry starts from userHomeBodyEdge, not shareEdge; cellHeight makes the same
    // choice for a collected item.
    const double edge = KNNFeedCellFrame::userHomeBodyEdge(newsFeedCellType());
    const double left = sourceEdge(edge);
    const auto [top, nameBottom] =
        layoutShareHead(item->forwardComment(), item->sourceOwnerName(), item->sourceOwnerID(), edge, ownerNameFont());
    double y = nameBottom;
    if (!photoLayer_) {
        photoLayer_ = KNNPhotoLayer::create();
    }
    // The one picture of the collection; its room is kept with or without it.
    shownPhotos_.clear();
    if (item->photoUrl().empty()) {
        photoLayer_->clearOldData();
    } else {
        photoLayer_->isAllowedAddGifIcon({item->isGif()});
        photoLayer_->resetWithPhotoURLS({item->photoUrl()}, "", left, y,
                                        std::dynamic_pointer_cast<KNNPhotoLayerClickDelegate>(shared_from_this()));
        contentView()->addSubview(photoLayer_);
    }
    // The name starts a full picture room below the owner's name in both cases: with y at 60 it
    // sits at 60 + 127 = 187.
    y = layoutAlbum(KNNShareAlbumNewsFeedCellCollectedName(*item), left, y + kFavouritePhotoHeight);
    // The share line runs down to the final y, so it can be laid out only after the album name.
    layoutShareLine(edge, top, y);
    finishLayout(layoutFooter({}, item->commentsCount(), edge, y, false));
}

void KNNShareAlbumNewsFeedCell::photoLayerDidClick(const ui::ImageViewPtr& photo) {
    const auto shown = item();
    // A lone photo, an item that isn't a shared album and a tap without an image view all count as
    // a tap on the album.
    if (!shown || !KNNShareAlbumNewsFeedCellIsGrid(*shown) || !photo) {
        albumNameButtonClickedAction();
        return;
    }
    // The grid's tag is its slot; the item counts its attachments, photos without an address included.
    const auto slot = static_cast<size_t>(std::max(0, photo->tag()));
    // With shownPhotos_ at {0, 3}, slot 1 gives attachment 3, and a slot past the end falls back
    // to 0. The index is set before the popup opens.
    shown->setClickedPhotoIndex(slot < shownPhotos_.size() ? static_cast<int32_t>(shownPhotos_[slot]) : 0);
    popupPhoto(photo);
}

void KNNShareAlbumNewsFeedCell::cellDidSelected() {
    // A tap already taken by an element inside the row must not open the album as well. The flag
    // is used up here, so it holds back one selection and the next one works.
    if (attributeElementClicked()) {
        setAttributeElementClicked(false);
        return;
    }
    albumNameButtonClickedAction();
}

void KNNShareAlbumNewsFeedCell::clearPressedLook() {
    KNNFeedShareCell::clearPressedLook();
    // The button and the photo layer are created on first need, so either may still be null here.
    if (albumName_) {
        albumName_->setHighlighted(false);
    }
    if (photoLayer_) {
        photoLayer_->setPhotos();
    }
}
