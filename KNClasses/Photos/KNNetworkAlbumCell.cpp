/*
 * Builds the cell's views once and refits them to each album it is given. The constructor makes
 * the cover and a strip that holds name, count and lock; setAlbumCellWithItem puts both back in
 * the content view, starts or cancels the cover load and fills the strip from left to right. Name,
 * count and lock must be placed in that order, because each one's x comes from the frame before
 * it. Highlighting swaps the background view and leaves the album's views alone.
 */
#include "KNClasses/Photos/KNNetworkAlbumCell.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include <algorithm>

namespace {

// The fallback applies when the skin has no colour for the key.
gfx::Color networkAlbumCellColor(std::string_view key, gfx::Color fallback) {
    return KCResManager::sharedInstance()->colorForKey(key).value_or(fallback);
}

} // namespace

KNNetworkAlbumCell::KNNetworkAlbumCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    auto skin = KCResManager::sharedInstance();
    setBackgroundColor(networkAlbumCellColor("networkAlbumCellBgColor", gfx::Color::whiteColor()));
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setAccessoryType(ui::TableViewCellAccessoryType::None);
    textLabel()->setBackgroundColor(gfx::Color::clearColor());
    if (detailTextLabel()) {
        detailTextLabel()->setBackgroundColor(gfx::Color::clearColor());
    }
    const gfx::Color text = networkAlbumCellColor("networkAlbumCellTextColor", gfx::Color::white(0.3));

    albumCover_ = ui::ImageView::create(gfx::Rect(4, 3, 50, 50));
    albumCover_->setContentMode(ui::ContentMode::ScaleToFill);
    albumCover_->setBackgroundColor(gfx::Color::patternImage(skin->imageForKey("networkalbum_bg_frame")));
    contentView()->addSubview(albumCover_);

    detailView_ = ui::View::create(gfx::Rect(72, 10, 150, 40));
    // Keeps x and moves only the vertical centre: a height of 40 around 28 puts the top at 8,
    // which centres the strip in a 56 point row.
    detailView_->setCenter(gfx::Point(detailView_->center().x, 28));
    contentView()->addSubview(detailView_);

    albumName_ = ui::Label::create(gfx::Rect(0, 0, 150, 40));
    albumName_->setBackgroundColor(gfx::Color::clearColor());
    albumName_->setTextColor(text);
    detailView_->addSubview(albumName_);

    photoNumLabel_ = ui::Label::create(gfx::Rect(0, 0, 40, 40));
    photoNumLabel_->setBackgroundColor(gfx::Color::clearColor());
    photoNumLabel_->setTextColor(text);
    detailView_->addSubview(photoNumLabel_);

    secretImgView_ = ui::ImageView::create(gfx::Rect(100, 0, 20, 26));
    secretImgView_->setHidden(true);
    detailView_->addSubview(secretImgView_);
    // Gives a new cell its normal background. Inside a constructor this call reaches this class's
    // version, never a subclass's.
    setHighlighted(false, false);
}

std::shared_ptr<KNNetworkAlbumCell> KNNetworkAlbumCell::create() {
    return std::make_shared<KNNetworkAlbumCell>(ui::TableViewCellStyle::Default, std::string(kReuseIdentifier));
}

void KNNetworkAlbumCell::setAlbumCellWithItem(const KNAlbumItem& album) {
    // Removing a view changes the list of subviews, so the loop runs over a copy.
    for (const auto& view : std::vector<ui::ViewPtr>(contentView()->subviews())) {
        view->removeFromSuperview();
    }
    contentView()->addSubview(albumCover_);
    contentView()->addSubview(detailView_);

    auto skin = KCResManager::sharedInstance();
    const gfx::ImagePtr placeholder = skin->imageForKey("networkalbum_bg_frame_default");
    if (album.img.empty()) {
        // A reused cell may still be loading its former album's cover, which would otherwise
        // replace the placeholder when it arrives.
        UIImageViewWebCache::cancelCurrentImageLoad(*albumCover_);
        albumCover_->setImage(placeholder);
    } else {
        UIImageViewWebCache::setImageWithURL(albumCover_, album.img, placeholder);
    }

    // The strip is 40 high, so middle is 20; a name 18 high gets y = 20 - 9 = 11.
    const double middle = detailView_->bounds().height() / 2;
    albumName_->setText(album.title);
    const gfx::Size nameSize = albumName_->sizeThatFits(gfx::Size(170, 40));
    albumName_->setFrame(gfx::Rect(albumName_->frame().x(), middle - std::min(nameSize.height, 40.0) / 2,
                                   std::min(nameSize.width, 170.0), std::min(nameSize.height, 40.0)));

    photoNumLabel_->setText(" (" + std::to_string(album.size) + ")");
    // The count gets what the name leaves: a cell 320 wide with a name of 120 leaves 320 - 120 -
    // 85 = 115. A negative result becomes 0, so the label's width cannot go below zero.
    const double room = std::max(bounds().width() - albumName_->frame().width() - 85, 0.0);
    const gfx::Size countSize = photoNumLabel_->sizeThatFits(gfx::Size(room, 40));
    const double countHeight = std::min(countSize.height, 40.0);
    photoNumLabel_->setFrame(
        gfx::Rect(albumName_->frame().maxX(), middle - countHeight / 2, std::min(countSize.width, room), countHeight));

    secretImgView_->setHidden(!album.hasPassword);
    if (album.hasPassword) {
        secretImgView_->setImage(skin->imageForKey("networkalbum_lock"));
        // With a name 80 wide and a count 30 wide, the lock starts at 110 + 12 = 122.
        secretImgView_->setFrame(gfx::Rect(photoNumLabel_->frame().maxX() + kLockGap, middle - 13.0 / 2, 10, 13));
    }
    setNeedsLayout();
}

void KNNetworkAlbumCell::setSelected(bool selected, bool animated) {
    // The qualified call bypasses the override below, so selection does not rebuild the background
    // view.
    ui::TableViewCell::setHighlighted(selected, animated);
}

void KNNetworkAlbumCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    auto ground = ui::ImageView::create();
    ground->setImage(highlighted ? KCResManager::sharedInstance()->imageForKey("kn_common_cell_select_bg")
                                 : UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_bg"));
    setBackgroundView(ground);
}
