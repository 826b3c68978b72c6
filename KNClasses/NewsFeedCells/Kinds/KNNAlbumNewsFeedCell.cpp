/*
 * Stacks description, photo grid, album name and place down a running y, and reports a tap with
 * the index of the photo it means. cellHeight walks the same blocks without making views, so any
 * block or gap changed in setObject must change there too. Photos without an address are left out
 * of the grid, so shownPhotos_ keeps the way back from grid position to the item's own index; it
 * is rebuilt on each fill and read on each tap. Skin styling sits in styleLabels, shared by first
 * creation, refresh and skin change.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNAlbumNewsFeedCell.h"

#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoNewsFeedCell.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

#include <algorithm>

namespace {

// The photos the grid shows, as indices into the item's photos: the first nine, less those without an
// address, so that the grid, its GIF marks, the row height and the tapped index all agree.
std::vector<size_t> KNNAlbumNewsFeedCellShownPhotos(const KNNPhotoFeedItem& item) {
    std::vector<size_t> shown;
    const auto& photos = item.photos();
    // The limit counts positions in the item, not photos found: with twelve photos and no address
    // on the first, indices 1 to 8 are shown and the tenth does not move up. A null photo is
    // skipped like one without an address.
    for (size_t i = 0; i < photos.size() && i < KNNPhotoLayer::kMaxPhotos; ++i) {
        if (photos[i] && (!photos[i]->mainUrl().empty() || !photos[i]->url().empty())) {
            shown.push_back(i);
        }
    }
    return shown;
}

// Includes the gap below the name, just as setObject adds it, so an album without a name costs
// neither text nor gap.
double KNNAlbumNewsFeedCellAlbumHeight(const KNNPhotoFeedItem& item, double bodyWidth) {
    if (item.albumName().empty()) {
        return 0;
    }
    return KNNPhotoNewsFeedCell::albumTitleSize(item.albumName(), bodyWidth).height + KNNFeedCellFrame::kPlaceGap;
}

} // namespace

std::shared_ptr<KNNAlbumNewsFeedCell> KNNAlbumNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNAlbumNewsFeedCell>(identifier);
    cell->setUp();
    return cell;
}

// A null item or one of another kind gets a height of 6, and a missing table counts as 320 wide.
float KNNAlbumNewsFeedCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& data, int32_t cellType) {
    const auto item = std::dynamic_pointer_cast<KNNPhotoFeedItem>(data);
    if (!item) {
        return 6;
    }
    const double width = table ? table->bounds().width() : 320;
    const double edge = KNNFeedCellFrame::bodyEdge(cellType);
    double y = KNNFeedCellFrame::kHeaderBottom;
    if (const auto& description = item->photoDescription()) {
        y += description->height() + KNNFeedCellFrame::kBottomGap;
    }
    // The height follows the photos that are shown, not all that the item has; counting the rest
    // could reserve a grid row that stays empty.
    y += KNNPhotoLayer::getHeightWithPhotoCount(KNNAlbumNewsFeedCellShownPhotos(*item).size()) +
         KNNFeedCellFrame::kBottomGap;
    y += KNNAlbumNewsFeedCellAlbumHeight(*item, KNNFeedCellFrame::bodyWidth(width, edge));
    return static_cast<float>(
        KNNFeedCellFrame::rowHeightFrom(y, item->place().get(), *item, *item, cellType, width, edge, false));
}

// The kind is checked before anything changes, so an unsuitable item leaves the earlier content,
// including shownPhotos_, untouched.
void KNNAlbumNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNPhotoFeedItem>(data);
    if (!item) {
        return;
    }
    KNNNewsFeedCell::setObject(data);
    auto manager = KCResManager::sharedInstance();
    const double edge = KNNFeedCellFrame::bodyEdge(newsFeedCellType());
    const double bodyWidth = KNNFeedCellFrame::bodyWidth(bounds().width(), edge);
    double y = KNNFeedCellFrame::kHeaderBottom;

    // The description brings its own measured width and height, which cellHeight reads too, so the
    // text is not measured again here.
    if (const auto& description = item->photoDescription()) {
        if (!desLabel_) {
            desLabel_ = KNNCustomRichLabel::create();
            desLabel_->setDelegate(taps());
            desLabel_->setBackgroundColor(gfx::Color::clearColor());
            desLabel_->setLineSpace(5);
            desLabel_->setFont(manager->fontForKey("_newsFeedSelfStatus"));
            desLabel_->setTextColor(manager->colorForKey("_newsFeedSelfStatus"));
        }
        desLabel_->setRichData(description->richData());
        desLabel_->setFrame({edge, y, description->width(), description->height()});
        contentView()->addSubview(desLabel_);
        y += description->height() + KNNFeedCellFrame::kBottomGap;
    }

    if (!photos_) {
        photos_ = KNNPhotoLayer::create();
    }
    // Must be renewed together with the grid, since photoLayerDidClick translates tags through it.
    // For photos 0, 1 and 2 with no address on 1, it holds 0 and 2.
    shownPhotos_ = KNNAlbumNewsFeedCellShownPhotos(*item);
    std::vector<std::string> urls;
    std::vector<bool> gifs;
    for (size_t index : shownPhotos_) {
        const auto& photo = *item->photos()[index];
        // The main address is preferred and goes through buildWebPUrl; the plain one is the
        // fallback and is used unchanged. One of them is not empty, as the selection above
        // requires it.
        urls.push_back(photo.mainUrl().empty() ? photo.url() : buildWebPUrl(photo.mainUrl()));
        gifs.push_back(photo.isGif());
    }
    // Runs parallel to urls: entry n marks photo n of the grid, not photo n of the item.
    photos_->isAllowedAddGifIcon(std::move(gifs));
    if (urls.empty()) {
        // An album without photos must not show the previous album's grid.
        photos_->clearOldData();
        photos_->setFrame({edge, y, 0, 0});
    } else {
        // The cell passes itself as the click delegate through shared_from_this, which needs a
        // shared owner; create provides one.
        photos_->resetWithPhotoURLS(urls, item->uploadCount(), edge, y,
                                    std::dynamic_pointer_cast<KNNPhotoLayerClickDelegate>(shared_from_this()));
    }
    contentView()->addSubview(photos_);
    // The layer's height is read after the grid was reset or cleared, so it belongs to this item.
    // The cast drops a fraction: 80.6 moves y by 80 and the gap.
    y += static_cast<int>(photos_->getLayerHeight()) + KNNFeedCellFrame::kBottomGap;

    if (!item->albumName().empty()) {
        if (!albumNameButton_) {
            albumNameButton_ = ui::Button::create();
            albumNameButton_->setBackgroundColor(gfx::Color::clearColor());
            albumNameButton_->titleLabel()->setNumberOfLines(0);
            albumNameButton_->titleLabel()->setLineBreakMode(gfx::LineBreakMode::WordWrap);
            albumNameButton_->titleLabel()->setTextAlignment(gfx::TextAlignment::Left);
            albumNameButton_->setTitleColor(gfx::Color::white(0.5), ui::ControlStateNormal);
            albumNameButton_->addTarget(this, ui::ControlEventTouchUpInside,
                                        base::bindWeak(this, [](KNNAlbumNewsFeedCell& self, ui::Control&) {
                                            self.albumNameButtonClickedAction();
                                        }));
            // Called once the button exists, because styleLabels skips whatever is still null;
            // this gives the new button its font and pressed background.
            styleLabels(*manager);
        }
        // Measured with the same helper and body width as the row height, so a name that wraps
        // over several lines gets the room cellHeight counted for it.
        const gfx::Size size = KNNPhotoNewsFeedCell::albumTitleSize(item->albumName(), bodyWidth);
        albumNameButton_->setFrame({edge, y, size.width, size.height});
        albumNameButton_->setTitle(KNNPhotoNewsFeedCell::albumTitle(item->albumName()), ui::ControlStateNormal);
        contentView()->addSubview(albumNameButton_);
        y += size.height + KNNFeedCellFrame::kPlaceGap;
    }

    // The album's place line starts at the running y and keeps its gap below.
    if (item->place() && item->place()->name()) {
        y = layoutPlace(item->place(), edge, y - KNNFeedCellFrame::kPlaceGap) + KNNFeedCellFrame::kPlaceGap;
        locationLable()->setLineSpace(kPlaceLineSpace);
    }
    if (const auto& terminal = item->terminal(); terminal && cellTitleControl()) {
        cellTitleControl()->setTerminal(terminal->name(), taps());
    }
    finishLayout(y);
}

// Turns a grid position into the item's index: with 0 and 2 shown, tag 1 means photo 2. A null
// view means the first position, and a negative tag is raised to 0. A position outside
// shownPhotos_ is used as it is, so an empty album reports 0.
void KNNAlbumNewsFeedCell::photoLayerDidClick(const ui::ImageViewPtr& tapped) {
    const auto& item = newsFeedItem();
    if (!item) {
        return;
    }
    const size_t gridIndex = tapped ? static_cast<size_t>(std::max(0, tapped->tag())) : 0;
    const size_t index = gridIndex < shownPhotos_.size() ? shownPhotos_[gridIndex] : gridIndex;
    // Stored before the report, so that whoever handles the action can read the index from the
    // item.
    item->setClickedPhotoIndex(static_cast<int32_t>(index));
    report(KNNFeedActionCode::Album);
}

// Unless a text element already took the tap, selecting the row counts as a tap on the first photo
// shown, which need not be index 0 of the item.
void KNNAlbumNewsFeedCell::cellDidSelected() {
    if (attributeElementClicked()) {
        setAttributeElementClicked(false);
        return;
    }
    photoLayerDidClick(ui::ImageViewPtr{});
}

// Both views are created on demand, hence the null checks; a call before the first fill does
// nothing.
void KNNAlbumNewsFeedCell::styleLabels(KCResManager& manager) {
    if (desLabel_) {
        desLabel_->setFont(manager.fontForKey("_newsFeedSelfStatus"));
        desLabel_->setTextColor(manager.colorForKey("_newsFeedSelfStatus"));
        desLabel_->setHighlightBgColor(manager.colorForKey("_customTextHighlightBgColor"));
    }
    if (albumNameButton_) {
        // Without a font in the skin, the button keeps the one it has.
        if (const auto font = manager.fontForKey(KNNPhotoNewsFeedCell::kAlbumStyleKey)) {
            albumNameButton_->titleLabel()->setFont(*font);
        }
        albumNameButton_->setBackgroundImage(manager.imageForKey("news_feed_link_bg"), ui::ControlStateHighlighted);
    }
}

// The flag makes this run once until something clears it, and it is set last, after both the base
// refresh and the styling.
void KNNAlbumNewsFeedCell::refreshObject() {
    if (isRefrash()) {
        return;
    }
    KNNFeedBodyCell::refreshObject();
    styleLabels(*KCResManager::sharedInstance());
    setIsRefrash(true);
}

void KNNAlbumNewsFeedCell::changeSkinAction(KCResManager& manager) {
    KNNFeedBodyCell::changeSkinAction(manager);
    styleLabels(manager);
    // The link colour is set here and not in styleLabels, so a refresh leaves it alone.
    if (desLabel_) {
        desLabel_->setLinkColor(manager.colorForKey("_newsFeedShareAndCommentBtn"));
    }
    if (photos_) {
        photos_->setPhotos();
        photos_->setNumLabel();
    }
}

// A button left highlighted would go on showing the pressed background that styleLabels gave it.
// The grid's photos and number label are set again, as after a skin change.
void KNNAlbumNewsFeedCell::clearPressedLook() {
    KNNFeedBodyCell::clearPressedLook();
    if (albumNameButton_) {
        albumNameButton_->setHighlighted(false);
    }
    if (photos_) {
        photos_->setPhotos();
        photos_->setNumLabel();
    }
}
