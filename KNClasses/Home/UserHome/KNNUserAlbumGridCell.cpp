#include "KNClasses/Home/UserHome/KNNUserAlbumGridCell.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/gfx/TextMeasure.h"

#include <algorithm>

namespace {

constexpr double kAlbumCoverHeight = 92;
constexpr double kAlbumNameTop = 96;

} // namespace

KNNUserAlbumGridCell::KNNUserAlbumGridCell(const gfx::Rect& frame) : KNGridCell(frame) {}

std::shared_ptr<KNNUserAlbumGridCell> KNNUserAlbumGridCell::create(const gfx::Rect& frame, std::string_view coverUrl) {
    auto cell = std::make_shared<KNNUserAlbumGridCell>(frame);
    auto skin = KCResManager::getInstance();
    const double width = frame.width();
    cell->background_ = ui::ImageView::create(gfx::Rect(0, 0, width, kAlbumCoverHeight));
    cell->background_->setBackgroundColor(gfx::Color::whiteColor());
    cell->background_->layer()->setBorderWidth(1);
    cell->background_->layer()->setBorderColor(gfx::Color::white(0.85));
    cell->addSubview(cell->background_);
    cell->cover_ = ui::ImageView::create(gfx::Rect(4, 4, width - 8, kAlbumCoverHeight - 8));
    cell->cover_->setContentMode(ui::ContentMode::ScaleAspectFill);
    cell->cover_->setClipsToBounds(true);
    const gfx::ImagePtr placeholder = skin->imageForKey("album_default");
    if (coverUrl.empty()) {
        cell->cover_->setImage(placeholder);
    } else {
        UIImageViewWebCache::setImageWithURL(cell->cover_, coverUrl, placeholder);
    }
    cell->addSubview(cell->cover_);
    cell->name_ = ui::Label::create(gfx::Rect(6, kAlbumNameTop, width - 12, 16));
    cell->name_->setBackgroundColor(gfx::Color::clearColor());
    skin->setLabel(cell->name_.get(), "4ListMainLabel");
    cell->name_->setFont(gfx::Font::systemFont(12));
    cell->name_->setTextAlignment(gfx::TextAlignment::Center);
    cell->addSubview(cell->name_);
    cell->lockIcon_ = ui::ImageView::create(skin->imageForKey("album_lock"));
    cell->lockIcon_->setHidden(true);
    cell->addSubview(cell->lockIcon_);
    cell->photosCount_ = ui::Label::create(gfx::Rect(6, kAlbumNameTop + 16, width - 12, 13));
    cell->photosCount_->setBackgroundColor(gfx::Color::clearColor());
    skin->setLabel(cell->photosCount_.get(), "_homePageAlbumPhotoCount");
    cell->photosCount_->setFont(gfx::Font::systemFont(10));
    cell->photosCount_->setTextAlignment(gfx::TextAlignment::Center);
    cell->addSubview(cell->photosCount_);
    return cell;
}

void KNNUserAlbumGridCell::setName(const std::string& name, bool locked) {
    name_->setText(name);
    lockIcon_->setHidden(!locked);
    if (!locked) {
        return;
    }
    // Name and lock side by side, centred as one under the cover.
    const double lockWidth = lockIcon_->frame().width();
    const double nameWidth =
        std::min(gfx::TextMeasure::sizeOfLine(name, gfx::Font::systemFont(12)).width, kWidth - lockWidth - 5 - 12);
    const double x = std::max(6.0, (kWidth - nameWidth - 5 - lockWidth - 12) / 2 + 6);
    name_->setFrame(gfx::Rect(x, kAlbumNameTop, nameWidth, 16));
    name_->setTextAlignment(gfx::TextAlignment::Left);
    const double lockHeight = lockIcon_->frame().height();
    lockIcon_->setFrame(gfx::Rect(x + nameWidth + 5, kAlbumNameTop + (16 - lockHeight) / 2, lockWidth, lockHeight));
    cover_->setImage(KCResManager::getInstance()->imageForKey("album_lock"));
}
