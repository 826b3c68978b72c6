/*
 * Builds one album cell from stacked views and fills its cover later. createForAlbum first has
 * create() lay out the views, apply the skin and start the cover request, then puts in the album's
 * own pictures, name and count. A loaded picture is cut on a background queue and returns to
 * coverArrived on the main queue, which shows it unless the count is 0. An album with a password
 * asks for no cover and shows the lock picture instead.
 */
#include "KNClasses/Home/UserHome/KNNUserAlbumGridCell.h"

#include "KNClasses/Home/UserHome/KNNUserAlbumDataSource.h"

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedImageRules.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cctype>

namespace {

// The name runs from 85 to 100, inside the dark mask that create() places from 80 to 110.
constexpr double kNameTop = 85;
constexpr double kNameHeight = 15;
constexpr double kLockSide = 12;
constexpr double kLockGap = 5;

// The leading integer of a text, as the count label's own value: 0 for an empty or non-numeric text.
int64_t leadingInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    // Stops at the first other character, so "12 photos" gives 12. The limit on value ends the
    // loop long before the multiplication could overflow, so a very long number is cut short.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 1'000'000'000'000; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

} // namespace

KNNUserAlbumGridCell::KNNUserAlbumGridCell(const gfx::Rect& frame) : KNGridCell(frame) {}

std::string KNNUserAlbumGridCell::coverRequestUrl(std::string_view coverUrl) {
    // Asks for a picture of the fixed cover width, whatever the width of the cell.
    return KNNNewsFeedImageRules::buildCompressUrlWithUrl(coverUrl, static_cast<int32_t>(KNNDeterminateLine::Width),
                                                          static_cast<int32_t>(kCoverWidth), gfx::Size());
}

std::shared_ptr<KNNUserAlbumGridCell> KNNUserAlbumGridCell::create(const gfx::Rect& frame, std::string_view coverUrl) {
    auto cell = KNView::make<KNNUserAlbumGridCell>(frame);
    KCResManager& skin = *KCResManager::sharedInstance();
    const double width = frame.width();
    // Later subviews lie over earlier ones, so the order counts: background, cover, mask over the
    // cover, name and lock over the mask, and the count label last.
    cell->background_ = ui::ImageView::create(gfx::Rect(0, 0, width, frame.height() - 8));
    cell->addSubview(cell->background_);
    cell->cover_ = ui::ImageView::create(gfx::Rect(6, 10, width - 12, kCoverHeight));
    // coverArrived shows the picture centred at its own size, so the clipping keeps a larger one
    // inside the frame.
    cell->cover_->setClipsToBounds(true);
    cell->addSubview(cell->cover_);
    cell->mask_ = ui::View::create(gfx::Rect(6, 80, width - 12, 30));
    cell->mask_->setBackgroundColor(gfx::Color(0, 0, 0, 0.6));
    cell->addSubview(cell->mask_);
    cell->name_ = ui::Label::create(gfx::Rect(10, kNameTop, width - 20, kNameHeight));
    cell->name_->setBackgroundColor(gfx::Color::clearColor());
    cell->name_->setFont(gfx::Font::systemFont(12));
    cell->name_->setTextAlignment(gfx::TextAlignment::Center);
    cell->name_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    cell->addSubview(cell->name_);
    cell->lockIcon_ = ui::ImageView::create(gfx::Rect(0, 86, kLockSide, kLockSide));
    cell->lockIcon_->setHidden(true);
    cell->addSubview(cell->lockIcon_);
    cell->infoLabel_ = ui::ImageView::create(gfx::Rect(28, 101, 76, 23));
    // The icon and the count are placed relative to infoLabel_, not to the cell.
    cell->albumIcon_ = ui::ImageView::create(gfx::Rect(18, 5, 12, 12));
    cell->infoLabel_->addSubview(cell->albumIcon_);
    cell->photosCount_ = ui::Label::create(gfx::Rect(35, 3.5, 26, 15));
    skin.setLabel(cell->photosCount_.get(), "_homePageAlbumPhotoCount");
    cell->photosCount_->setBackgroundColor(gfx::Color::clearColor());
    cell->photosCount_->setTextAlignment(gfx::TextAlignment::Left);
    cell->infoLabel_->addSubview(cell->photosCount_);
    cell->addSubview(cell->infoLabel_);
    // Comes after the views are made, because changeSkinAction uses them without null tests.
    cell->changeSkinAction(*KCResManager::sharedInstance());

    // Held weakly while the picture loads, so a cell dropped in the meantime is not kept alive by
    // the request.
    std::weak_ptr<KNNUserAlbumGridCell> weak = cell;
    UIImageViewWebCache::setImageWithURL(
        cell->cover_, coverUrl.empty() ? std::string() : coverRequestUrl(coverUrl), skin.imageForKey("album_default"),
        [weak](const gfx::ImagePtr& image) {
            const auto alive = weak.lock();
            if (!alive || !image) {
                return;
            }
            // The cell stays alive until its cut cover is back on the main queue.
            base::DispatchQueue::global().async([alive, image] {
                // Cutting the picture is done here to keep that work off the main thread; the
                // views are touched only back on the main queue.
                gfx::ImagePtr cropped = KNNNewsFeedImageRules::zoomImageWithImage(
                    image, static_cast<int32_t>(KNNDeterminateLine::Shape), gfx::Size(kCoverWidth, kCoverHeight));
                base::mainQueue().async([alive, cropped = std::move(cropped)] { alive->coverArrived(cropped); });
            });
        },
        nullptr);
    return cell;
}

std::shared_ptr<KNNUserAlbumGridCell> KNNUserAlbumGridCell::createForAlbum(const gfx::Rect& frame,
                                                                           const KNNUserAlbumItem& album) {
    // With a password the address is passed as empty, so the real cover is never requested.
    auto cell = create(frame, album.hasPassword ? "" : album.coverUrl);
    // These pictures must follow create(), which has already set the skin's own through
    // changeSkinAction. A later skin change sets those again.
    cell->background_->setImage(album.background);
    cell->albumIcon_->setImage(album.albumIcon);
    cell->infoLabel_->setImage(album.infoLabel);
    cell->setName(album.name, album.hasPassword);
    cell->photosCount_->setText(album.photosCount);
    return cell;
}

void KNNUserAlbumGridCell::coverArrived(const gfx::ImagePtr& cropped) {
    // Set even when the cut gave no picture; the cover then keeps what it shows.
    coverSettled_ = true;
    if (!cropped) {
        return;
    }
    // An album counted as empty, or without a count, shows the default picture even though a cover
    // arrived. The count is read from the label, so the label must be filled before the cover
    // comes in.
    if (leadingInteger(photosCount_->text()) == 0) {
        cover_->setImage(KCResManager::sharedInstance()->imageForKey("album_default"));
        return;
    }
    cover_->setContentMode(ui::ContentMode::Center);
    cover_->setImage(cropped);
}

void KNNUserAlbumGridCell::setName(const std::string& name, bool locked) {
    name_->setText(name);
    lockIcon_->setHidden(!locked);
    if (!locked) {
        // An earlier call with a lock may have narrowed and moved the label, so the full width and
        // the centring are set again.
        name_->setFrame(gfx::Rect(10, kNameTop, frame().width() - 20, kNameHeight));
        name_->setTextAlignment(gfx::TextAlignment::Center);
        return;
    }
    // Name and lock side by side, centred as one over the cover's foot.
    const double room = frame().width() - 20;
    // In a cell 120 wide the room is 100. A name of 43 starts at 10 + (100 - 43 - 5 - 12) / 2 = 30
    // and the lock at 78. A name of 200 is cut to 83, starts at 10 and puts the lock at 98, ending
    // at 110.
    const double nameWidth =
        std::min(gfx::TextMeasure::sizeOfLine(name, name_->font()).width, room - kLockSide - kLockGap);
    const double x = 10 + std::max(0.0, (room - nameWidth - kLockGap - kLockSide) / 2);
    name_->setFrame(gfx::Rect(x, kNameTop, nameWidth, kNameHeight));
    // The frame now fits the name, so the centring is already in x.
    name_->setTextAlignment(gfx::TextAlignment::Left);
    lockIcon_->setFrame(gfx::Rect(x + nameWidth + kLockGap, 86, kLockSide, kLockSide));
    // Replaces the default picture that create() asked for, so setName has to run after it.
    cover_->setImage(KCResManager::sharedInstance()->imageForKey("album_lock"));
}

void KNNUserAlbumGridCell::changeSkinAction(KCResManager& manager) {
    KNGridCell::changeSkinAction(manager);
    background_->setImage(manager.imageForKey("userhome_album_bg"));
    lockIcon_->setImage(manager.imageForKey("lock_icon"));
    infoLabel_->setImage(manager.imageForKey("albumInfoLabel"));
    albumIcon_->setImage(manager.imageForKey("albumIcon"));
    // A colour that the skin does not have becomes white, here and for the name.
    photosCount_->setTextColor(manager.colorForKey("_homePageAlbumPhotoCount").value_or(gfx::Color::whiteColor()));
    name_->setTextColor(manager.colorForKey("_newsFeedUploadPhotoNumber").value_or(gfx::Color::whiteColor()));
}
