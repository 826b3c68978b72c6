/*
 * Measures and fills a feed row that stacks a description, photos, voice, album name, place and
 * footer. bodyHeight adds the heights up without any views, while setObject walks the same steps
 * with a running y and places the views, so a change to a step in one needs the same change in the
 * other. Both pick the photos with one helper, and setObject keeps the picked indices in
 * shownPhotos_ so that photoLayerDidClick can turn a grid position back into the item's photo
 * index. Depending on the item's type, a tap then opens the photo or is just reported.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoNewsFeedCell.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayObject.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextMeasure.h"

#include <cmath>
#include <limits>

namespace {

// A voice without an address counts as none. This decides the 41 points in bodyHeight, and has to
// agree with what layoutVoice returns in setObject.
bool KNNPhotoNewsFeedCellHasVoice(const KNNNewsFeedFooterParts& parts) {
    return parts.voice() && parts.voice()->voiceUrl() && !parts.voice()->voiceUrl()->empty();
}

// The large photo's own address: the large picture, else the main or plain one.
const std::string& KNNPhotoNewsFeedCellLargeSource(const KNNNewsSharePhotoAttacheMent& photo) {
    if (!photo.largeUrl().empty()) {
        return photo.largeUrl();
    }
    return photo.mainUrl().empty() ? photo.url() : photo.mainUrl();
}

// The photos the grid shows, as indices into the item's photos: photos without an address are left out, and
// the indices keep a tap on grid photo i pointing at the photo the item holds there.
std::vector<size_t> KNNPhotoNewsFeedCellShownPhotos(const KNNNewsFeedAlbumParts& album, int32_t type, bool large) {
    std::vector<size_t> shown;
    const auto& photos = album.photos();
    for (size_t i = 0; i < photos.size() && shown.size() < KNNPhotoLayer::kMaxPhotos; ++i) {
        // A web album photo needs its plain address, the one setObject loads for that type; other
        // types can do with the large, main or plain one. With photos 0, 1 and 2 where 1 has no
        // address, the result is 0 and 2.
        const auto& photo = photos[i];
        const bool usable = !photo ? false
                            : type == KNNPhotoNewsFeedCell::kWebAlbumType
                                ? !photo->url().empty()
                                : !KNNPhotoNewsFeedCellLargeSource(*photo).empty();
        if (usable) {
            shown.push_back(i);
        }
        // The large form looks at the item's first photo alone: if that one has no address, the
        // result is empty even when later photos have one.
        if (large) {
            break;
        }
    }
    return shown;
}

// Uses the same size operations as the photo layer, so the measured height equals getLayerHeight
// after the fill. The photo at shown.front() cannot be null, because null photos are never picked.
double KNNPhotoNewsFeedCellPhotoHeight(const KNNNewsFeedAlbumParts& album, const std::vector<size_t>& shown,
                                       bool large) {
    if (shown.empty()) {
        return 0;
    }
    if (large) {
        const auto& photo = album.photos()[shown.front()];
        return KNNPhotoLayer::getLargePhotoLayerHeight(photo->big_width(), photo->big_height());
    }
    return KNNPhotoLayer::getHeightWithPhotoCount(shown.size());
}

} // namespace

// setUp runs after construction, when shared_from_this works; inside a constructor it does not
// yet.
std::shared_ptr<KNNPhotoNewsFeedCell> KNNPhotoNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNPhotoNewsFeedCell>(identifier);
    cell->setUp();
    return cell;
}

// The unlimited height lets a long name wrap onto as many lines as it needs within bodyWidth. An
// empty name or a skin without the font gives a zero size, so the name adds nothing to the row.
gfx::Size KNNPhotoNewsFeedCell::albumTitleSize(const std::string& albumName, double bodyWidth) {
    const auto font = KCResManager::sharedInstance()->fontForKey(kAlbumStyleKey);
    if (albumName.empty() || !font) {
        return {};
    }
    return gfx::TextMeasure::size(albumTitle(albumName), *font, {bodyWidth, std::numeric_limits<double>::infinity()},
                                  gfx::LineBreakMode::WordWrap);
}

// The body's pointers point into the item and do not own it, so they are good only while the
// caller holds data.
std::optional<KNNPhotoNewsFeedCell::PhotoBody> KNNPhotoNewsFeedCell::photoBody(const KNNFeedItemPtr& data) const {
    const auto item = std::dynamic_pointer_cast<KNNPhotoFeedItem>(data);
    if (!item) {
        return std::nullopt;
    }
    return PhotoBody{item.get(), item.get(), item.get()};
}

int KNNPhotoNewsFeedCell::voiceSourceType() const {
    return KNNAudioPlayObject::kPhotoVoice;
}

// An item of another kind gets a row 6 points high. The large and footer choices made here must
// match showsLarge and showsFooter in setObject, or the row will not fit its content.
float KNNPhotoNewsFeedCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& data, int32_t cellType) {
    const auto item = std::dynamic_pointer_cast<KNNPhotoFeedItem>(data);
    if (!item) {
        return 6;
    }
    return bodyHeight({item.get(), item.get(), item.get()}, table, cellType, showsLargePhoto(item->type()), 0,
                      item->type() != kWebAlbumType);
}

float KNNPhotoNewsFeedCell::bodyHeight(const PhotoBody& body, ui::TableView* table, int32_t cellType, bool large,
                                       double afterPlace, bool footer) {
    // Without a table the width is taken as 320. setObject uses the cell's own width instead, so
    // the two must be equal for the album name to wrap into the same number of lines.
    const double width = table ? table->bounds().width() : 320;
    const double edge = KNNFeedCellFrame::bodyEdge(cellType);
    double y = KNNFeedCellFrame::kHeaderBottom;
    if (body.album->photoDescription()) {
        y += body.album->photoDescription()->height() + KNNFeedCellFrame::kBottomGap;
    }
    const auto shown = KNNPhotoNewsFeedCellShownPhotos(*body.album, body.item->type(), large);
    // The gap is added even when no photo is shown, just as setObject does with an empty layer.
    y += KNNPhotoNewsFeedCellPhotoHeight(*body.album, shown, large) + KNNFeedCellFrame::kBottomGap;
    if (KNNPhotoNewsFeedCellHasVoice(*body.footer)) {
        y += 41;
    }
    y += albumTitleSize(body.album->albumName(), KNNFeedCellFrame::bodyWidth(width, edge)).height;
    // afterPlace has to equal what layoutAfterPlace adds to y in setObject; cellHeight passes 0.
    y += afterPlace;
    // y holds no place or footer height yet; both parts go to rowHeightFrom together with the
    // footer flag.
    return static_cast<float>(KNNFeedCellFrame::rowHeightFrom(y, body.footer->place().get(), *body.footer, *body.item,
                                                              cellType, width, edge, footer));
}

// Data that gives no photo body leaves the cell as it was, before the base class sees it.
void KNNPhotoNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    const auto parts = photoBody(data);
    if (!parts) {
        return;
    }
    KNNNewsFeedCell::setObject(data);
    KNNNewsFeedAlbumParts& album = *parts->album;
    const KNNNewsFeedFooterParts& footer = *parts->footer;
    const int32_t type = data->type();
    const bool large = showsLarge(type);
    auto manager = KCResManager::sharedInstance();
    const int32_t cellType = newsFeedCellType();
    const double edge = KNNFeedCellFrame::bodyEdge(cellType);
    const double bodyWidth = KNNFeedCellFrame::bodyWidth(bounds().width(), edge);
    double y = KNNFeedCellFrame::kHeaderBottom;

    if (const auto& description = album.photoDescription()) {
        // The label is made once and kept for later fills, so its style is set here and renewed by
        // changeSkinAction, while text and frame change with each item.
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

    if (!photoLayer_) {
        photoLayer_ = KNNPhotoLayer::create();
    }
    const auto shown = KNNPhotoNewsFeedCellShownPhotos(album, type, large);
    const auto delegate = std::dynamic_pointer_cast<KNNPhotoLayerClickDelegate>(shared_from_this());
    // The layer's reset methods ignore an empty list, so a reused cell would keep the former
    // item's photos and their height without this clearing.
    if (shown.empty()) {
        photoLayer_->clearOldData();
    } else {
        std::vector<std::string> urls;
        std::vector<bool> gifs;
        for (size_t index : shown) {
            const auto& photo = *album.photos()[index];
            gifs.push_back(photo.isGif());
            if (large) {
                const std::string thumbnail = KNNFeedCellFrame::transformPhotoURLIfNeeded(
                    static_cast<float>(photo.big_width()), static_cast<float>(photo.big_height()),
                    KNNPhotoNewsFeedCellLargeSource(photo));
                // Filling the cell changes the item here: the address fitted to the shown size
                // becomes the photo's main one. The WebP form goes to the layer alone.
                if (thumbnail != photo.mainUrl()) {
                    album.photos()[index]->setMainUrl(thumbnail);
                }
                urls.push_back(buildWebPUrl(thumbnail));
            } else if (type == kWebAlbumType) {
                urls.push_back(photo.url());
            } else {
                const std::string thumbnail = getMultiblePhotoCompressUrl(
                    {photo.mainUrl(), photo.url(), photo.largeUrl(), photo.big_width(), photo.big_height()});
                // An address that is the photo's own large or plain one is loaded unchanged; any
                // other result is turned into its WebP form.
                urls.push_back(thumbnail == photo.largeUrl() || thumbnail == photo.url() ? thumbnail
                                                                                         : buildWebPUrl(thumbnail));
            }
        }
        // The flags go in before the reset, because the reset draws at once and reads them. They
        // stand in the same order as urls, so flag i belongs to grid photo i.
        photoLayer_->isAllowedAddGifIcon(std::move(gifs));
        if (large) {
            const auto& first = *album.photos()[shown.front()];
            photoLayer_->resetWithLargeUrls(urls, edge, y, gfx::Size(first.big_width(), first.big_height()), delegate);
        } else {
            photoLayer_->resetWithPhotoURLS(urls, album.uploadCount(), edge, y, delegate);
        }
        contentView()->addSubview(photoLayer_);
    }
    shownPhotos_ = shown;
    y += photoLayer_->getLayerHeight() + KNNFeedCellFrame::kBottomGap;

    // The small shifts of the voice frame do not enter y; the step of 41 is the one bodyHeight
    // adds.
    if (layoutVoice(footer.voice(), {edge - 2, y - 3, KNNFeedCellFrame::kVoiceWidth, KNNFeedCellFrame::kVoiceHeight},
                    voiceSourceType(), cellType == 4)) {
        y += 41;
    }

    if (!album.albumName().empty()) {
        if (!albumNameButton_) {
            albumNameButton_ = ui::Button::create();
            albumNameButton_->setBackgroundColor(gfx::Color::clearColor());
            // No line limit, with word wrap, so the button shows the name the way albumTitleSize
            // measured it.
            albumNameButton_->titleLabel()->setNumberOfLines(0);
            albumNameButton_->titleLabel()->setLineBreakMode(gfx::LineBreakMode::WordWrap);
            albumNameButton_->setTitleColor(gfx::Color::white(0.5), ui::ControlStateNormal);
            albumNameButton_->setBackgroundImage(manager->imageForKey("news_feed_link_bg"),
                                                 ui::ControlStateHighlighted);
            if (const auto font = manager->fontForKey(kAlbumStyleKey)) {
                albumNameButton_->titleLabel()->setFont(*font);
            }
            albumNameButton_->addTarget(this, ui::ControlEventTouchUpInside,
                                        base::bindWeak(this, [](KNNPhotoNewsFeedCell& self, ui::Control&) {
                                            self.albumNameButtonClickedAction();
                                        }));
        }
        const gfx::Size size = albumTitleSize(album.albumName(), bodyWidth);
        albumNameButton_->setFrame({edge, y, size.width, size.height});
        albumNameButton_->setTitle(albumTitle(album.albumName()), ui::ControlStateNormal);
        contentView()->addSubview(albumNameButton_);
        y += size.height;
    }
    // Set on each fill and outside the block above, because the kept button may have served an
    // item of another type. For web albums it takes no touches.
    if (albumNameButton_) {
        albumNameButton_->setUserInteractionEnabled(type != kWebAlbumType);
    }

    y = layoutPlace(footer.place(), edge, y);
    // Whatever is laid out here must reach bodyHeight as afterPlace, or the footer would fall
    // outside the measured row.
    y = layoutAfterPlace(y, edge, bodyWidth);

    if (const auto& header = cellTitleControl()) {
        if (cellType == 4) {
            if (header->timeLabel()) {
                header->timeLabel()->setFrame({});
            }
        } else if (footer.terminal()) {
            header->setTerminal(footer.terminal()->name(), taps());
        }
    }
    if (showsFooter(type)) {
        y = layoutFooter(footer, edge, y, false);
    }
    finishLayout(y);
}

// Takes a null view when the row itself was tapped; that counts as grid position 0 and uses the
// first photo's view, if there is one.
void KNNPhotoNewsFeedCell::photoLayerDidClick(const ui::ImageViewPtr& tapped) {
    const auto& item = newsFeedItem();
    if (!item) {
        return;
    }
    ui::ImageViewPtr photo = tapped;
    size_t gridIndex = 0;
    if (photo) {
        gridIndex = static_cast<size_t>(std::max(0, photo->tag()));
    } else if (photoLayer_) {
        photo = photoLayer_->imageViewAtIndex(0);
    }
    // The grid leaves out photos without an address: report the photo the item holds at that place.
    const size_t index = gridIndex < shownPhotos_.size() ? shownPhotos_[gridIndex] : gridIndex;
    // Stored before the report or the popup, since neither call is handed the index.
    item->setClickedPhotoIndex(static_cast<int32_t>(index));
    if (item->type() == kWebAlbumType) {
        report(KNNFeedActionCode::WebPhoto);
        return;
    }
    popupPhoto(photo);
}

void KNNPhotoNewsFeedCell::cellDidSelected() {
    // A set flag uses up this one selection and is cleared, so the next tap on the row works
    // again.
    if (attributeElementClicked()) {
        setAttributeElementClicked(false);
        return;
    }
    // The row of a web album reports the album, while a tap on one of its photos reports the
    // photo.
    if (newsFeedItem() && newsFeedItem()->type() == kWebAlbumType) {
        report(KNNFeedActionCode::Album);
        return;
    }
    photoLayerDidClick(ui::ImageViewPtr{});
}

void KNNPhotoNewsFeedCell::prepareForReuse() {
    if (const auto& label = locationLable()) {
        label->clearTarget();
    }
    KNNFeedBodyCell::prepareForReuse();
}

// After the base class has reset its part, the button highlight is dropped and the photo layer
// sets its own backgrounds again, for the count label and the photos.
void KNNPhotoNewsFeedCell::clearPressedLook() {
    KNNFeedBodyCell::clearPressedLook();
    if (albumNameButton_) {
        albumNameButton_->setHighlighted(false);
    }
    if (photoLayer_) {
        photoLayer_->setNumLabel();
        photoLayer_->setPhotos();
    }
}

// The kept label and button got their style when they were made, so a new skin reaches them only
// through here. A missing album font leaves the old one in place.
void KNNPhotoNewsFeedCell::changeSkinAction(KCResManager& manager) {
    KNNFeedBodyCell::changeSkinAction(manager);
    if (desLabel_) {
        desLabel_->setFont(manager.fontForKey("_newsFeedSelfStatus"));
        desLabel_->setTextColor(manager.colorForKey("_newsFeedSelfStatus"));
        desLabel_->setLinkColor(manager.colorForKey("_newsFeedShareAndCommentBtn"));
    }
    if (albumNameButton_) {
        if (const auto font = manager.fontForKey(kAlbumStyleKey)) {
            albumNameButton_->titleLabel()->setFont(*font);
        }
        albumNameButton_->setBackgroundImage(manager.imageForKey("news_feed_link_bg"), ui::ControlStateHighlighted);
    }
}

// Null when the cell has no item or one of another kind, as well as when the item carries no
// voice.
std::shared_ptr<KNNNewsFeedVoice> KNNPhotoNewsFeedCell::shownVoice() const {
    const auto parts = photoBody(newsFeedItem());
    return parts ? parts->footer->voice() : nullptr;
}
