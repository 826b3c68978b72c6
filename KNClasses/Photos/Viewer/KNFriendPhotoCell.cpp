/*
 * Builds a table cell that shows a feed item's photos as a mosaic, with the user's head, name and
 * time over its lower edge and a button when there are more photos than fit. setObject drives it:
 * it throws away the previous item's views, has the photos arranged into a grid and creates one
 * image view per photo. The mosaic's pictures are not fetched until loadMyImage is called, which
 * therefore has to come after setObject. Row height and mosaic draw on one size table, so the two
 * must change together. Taps are passed to a weakly held delegate.
 */
#include "KNClasses/Photos/Viewer/KNFriendPhotoCell.h"

#include "KLBaseLibs/Categories/NSDateExt.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Date.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared by the name and time labels, whose white text lies over the photos.
void friendPhotoShadow(const ui::LabelPtr& label) {
    label->layer()->setShadowColor(gfx::Color::blackColor());
    label->layer()->setShadowOpacity(0.7);
    label->layer()->setShadowRadius(1);
    label->layer()->setShadowOffset(gfx::Size(0, 1));
}

} // namespace

// Cells have to be owned by a shared pointer, because the building methods call shared_from_this,
// which throws for a cell made in another way.
std::shared_ptr<KNFriendPhotoCell> KNFriendPhotoCell::create(const std::string& reuseIdentifier) {
    return std::make_shared<KNFriendPhotoCell>(reuseIdentifier);
}

KNFriendPhotoCell::KNFriendPhotoCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    contentView()->setBackgroundColor(gfx::Color::blackColor());
    setBackgroundColor(gfx::Color::blackColor());
}

// Gives the box of one photo, spacing included, for a mosaic of count photos. With 3, 5, 7 or 9
// photos one box is tall and spans both rows: for 5, the third is 207.5 high beside two rows of
// 104. The widths of a full row add up to about 312, as in 3 times 104 or 4 times 78. Counts
// without a case of their own, 1 among them, get one wide box.
gfx::Size KNFriendPhotoCell::gridSizeIdFor(size_t count, size_t index) {
    switch (count) {
    case 2:
        return {156, 156};
    case 3:
        return index == 0 ? gfx::Size(193, 235.5) : gfx::Size(118, 118);
    case 4:
        return {156, 120};
    case 5:
        return index == 2 ? gfx::Size(104, 207.5) : gfx::Size(104, 104);
    case 6:
        return {104, 104};
    case 7:
        return index == 3 ? gfx::Size(78, 155.5) : gfx::Size(78, 78);
    case 8:
        return {78, 78};
    case 9:
        return index == 4 ? gfx::Size(62.5, 124.5) : gfx::Size(62.5, 62.5);
    default:
        return {311, 156};
    }
}

// The highest box gives the height. Counts 4, 6 and 8 have two equal rows, so it is doubled; in
// odd mosaics the tall box already covers both. The last 10 points are the gap that layoutSubviews
// leaves below the mosaic. Four photos give 2 times 120 plus 10, or 250; five give 207.5 plus 10,
// or 217.5.
double KNFriendPhotoCell::heightForPhotoCount(size_t count) {
    double height = 0;
    for (size_t i = 0; i < count; ++i) {
        height = std::max(height, gridSizeIdFor(count, i).height);
    }
    if (count == 4 || count == 6 || count == 8) {
        height *= 2;
    }
    return height + 10;
}

std::shared_ptr<TwoDimentionalArray>
KNFriendPhotoCell::elementDatas(const KNNNewsFeedAlbumParts::Attachments& photos) {
    // Photos beyond kMaxPhotos are left out of the mosaic; setObject adds the button for them.
    // With no photos the result is null, which buildMosaic checks for.
    const auto n = static_cast<uint32_t>(std::min(photos.size(), kMaxPhotos));
    if (n == 0) {
        return nullptr;
    }
    // Half the photos, rounded up, go in the first row: 5 give 3 columns, 8 give 4. Two photos are
    // an exception, since half of them would be one column and stack them. The row count is
    // rounded up too, so 5 photos in 3 columns make 2 rows.
    const uint32_t columns = n == 2 ? 2 : (n % 2 ? (n + 1) / 2 : n / 2);
    const uint32_t rows = (n + columns - 1) / columns;
    auto grid = std::make_shared<TwoDimentionalArray>(rows, columns);
    for (uint32_t i = 0; i < n; ++i) {
        KNNPhotoLayerElementData element;
        element.index = i;
        element.col = i % columns;
        element.row = i / columns;
        // With 3 photos in 2 columns the last would fall at row 1, column 0, beneath the tall
        // first photo. It goes to column 1 instead, under the second, and its old slot stays
        // empty.
        if (n == 3 && i == 2) {
            element.col = 1;
            element.row = 1;
        }
        element.size = gridSizeIdFor(n, i);
        const auto& photo = photos[i];
        if (photo) {
            // Only a photo standing alone asks for the large picture. The main URL and then the
            // plain one step in when the earlier choice is empty. A null photo keeps its box but
            // has no URL, so loadMyImage passes it over.
            element.imageUrl = n == 1 ? photo->largeUrl() : std::string();
            if (element.imageUrl.empty()) {
                element.imageUrl = photo->mainUrl();
            }
            if (element.imageUrl.empty()) {
                element.imageUrl = photo->url();
            }
        }
        grid->set(element.row, element.col, std::move(element));
    }
    return grid;
}

// Rebuilds the cell for a new item. A null item is allowed and leaves an empty mosaic and a bottom
// strip without texts.
void KNFriendPhotoCell::setObject(const std::shared_ptr<KNNPhotoFeedItem>& item) {
    item_ = item;
    dimentionalArray_.reset();
    // The mosaic is added first, so the shadow and the bottom strip, added after it, lie on top of
    // the photos.
    buildMosaic();
    auto skin = KCResManager::sharedInstance();
    if (bottomShadowView_) {
        bottomShadowView_->removeFromSuperview();
    }
    bottomShadowView_ = ui::ImageView::create(skin->imageForKey("friendphoto_head_bottom_bg"));
    contentView()->addSubview(bottomShadowView_);
    refreshBottomView();
    if (moreButton_) {
        moreButton_->removeFromSuperview();
        moreButton_.reset();
    }
    // Exactly kMaxPhotos photos still fit, so the button appears only from one more onwards.
    if (item_ && item_->photos().size() > kMaxPhotos) {
        moreButton_ = ui::Button::create();
        moreButton_->setBackgroundImage(skin->imageForKey("friendphoto_more_button"), ui::ControlStateNormal);
        moreButton_->setBackgroundImage(skin->imageForKey("friendphoto_more_button_hl"), ui::ControlStateHighlighted);
        moreButton_->setTitle(std::string(kMoreTitle), ui::ControlStateNormal);
        moreButton_->titleLabel()->setFont(gfx::Font::boldSystemFont(9));
        moreButton_->titleLabel()->layer()->setShadowOpacity(0.5);
        moreButton_->sizeToFit();
        // The cell owns the button and the button owns its handler, so a strong pointer here would
        // keep the cell alive for good.
        std::weak_ptr<KNFriendPhotoCell> weak = std::static_pointer_cast<KNFriendPhotoCell>(shared_from_this());
        moreButton_->addTarget(this, ui::ControlEventTouchUpInside,
                               base::bindWeak(weak, [](KNFriendPhotoCell& cell, ui::Control&) {
                                   if (const auto delegate = cell.delegate_.lock()) {
                                       delegate->photoCellMoreButtonClick(cell);
                                   }
                               }));
        contentView()->addSubview(moreButton_);
    }
    // The new views have sizes but not their final positions, which depend on the cell's bounds
    // and are set in layoutSubviews.
    setNeedsLayout();
}

// Replaces the photo layer and fills photoViews_ and photoUrls_ side by side, so that one position
// in both means the same photo. An item without photos leaves an empty black layer.
void KNFriendPhotoCell::buildMosaic() {
    if (photoLayer_) {
        photoLayer_->removeFromSuperview();
    }
    photoViews_.clear();
    photoUrls_.clear();
    photoLayer_ = ui::View::create();
    photoLayer_->setBackgroundColor(gfx::Color::blackColor());
    contentView()->addSubview(photoLayer_);
    if (!item_) {
        return;
    }
    dimentionalArray_ = elementDatas(item_->photos());
    if (!dimentionalArray_) {
        return;
    }
    const auto& grid = *dimentionalArray_;
    std::weak_ptr<KNFriendPhotoCell> weak = std::static_pointer_cast<KNFriendPhotoCell>(shared_from_this());
    // Row by row, column by column: a photo stands right of the first row's photos before it, under the
    // photos above it in its column.
    for (uint32_t row = 0; row < grid.rows(); ++row) {
        for (uint32_t col = 0; col < grid.columns(); ++col) {
            const auto& element = grid.at(row, col);
            // Slots covered by a tall photo hold no element, for instance row 1, column 2 of a
            // mosaic of five.
            if (!element) {
                continue;
            }
            double x = 0;
            for (uint32_t left = 0; left < col; ++left) {
                // Widths come from row 0 because that row has no gaps. The third of three photos,
                // at row 1, column 1, thus gets x 193 from the tall photo and y 118 from the one
                // above it.
                if (const auto& before = grid.at(0, left)) {
                    x += before->size.width;
                }
            }
            double y = 0;
            for (uint32_t above = 0; above < row; ++above) {
                if (const auto& over = grid.at(above, col)) {
                    y += over->size.height;
                }
            }
            // The box holds the spacing: the picture keeps 3 points to its right and below.
            auto view = ui::ImageView::create(gfx::Rect(x, y, element->size.width - 3, element->size.height - 3));
            view->setContentMode(ui::ContentMode::ScaleAspectFill);
            // Aspect fill lets a picture spill over its box, so it has to be clipped or it would
            // cover its neighbours.
            view->setClipsToBounds(true);
            view->setBackgroundColor(gfx::Color::white(0.15));
            // The tag carries the photo's index within the item; photoDidClick searches by it and
            // hands it on to the item.
            view->setTag(static_cast<int>(element->index));
            view->setUserInteractionEnabled(true);
            // Copied for the handler, since element refers into a grid that the next setObject
            // drops.
            const size_t index = element->index;
            view->addGestureRecognizer(ui::TapGestureRecognizer::create(
                base::bindWeak(weak, [index](KNFriendPhotoCell& cell, ui::TapGestureRecognizer&) {
                    cell.photoDidClick(index);
                })));
            photoLayer_->addSubview(view);
            photoViews_.push_back(view);
            photoUrls_.push_back(element->imageUrl);
        }
    }
}

// Builds the strip with head, name and time anew for each item, which also discards the old tap
// handlers. The y of 0 is provisional until layoutSubviews moves the strip.
void KNFriendPhotoCell::refreshBottomView() {
    if (bottomView_) {
        bottomView_->removeFromSuperview();
    }
    auto skin = KCResManager::sharedInstance();
    bottomView_ = ui::View::create(gfx::Rect(8.5, 0, 150, 36));
    headView_ = KNUserHead::create(gfx::Rect(2, 2, 31, 31));
    headOverlayView_ = ui::ImageView::create(skin->imageForKey("friendphoto_head_border"));
    headOverlayView_->setFrame(gfx::Rect(gfx::Point(), headOverlayView_->frame().size));
    // The texts are placed from the head's frame: it ends at x 33, so they start at 43. The name
    // covers y 4.5 to 19.5, and the time follows directly below.
    nameLabel_ = ui::Label::create(gfx::Rect(headView_->frame().maxX() + 10, headView_->frame().y() + 2.5, 150, 15));
    nameLabel_->setFont(gfx::Font::boldSystemFont(12));
    nameLabel_->setTextColor(gfx::Color::whiteColor());
    nameLabel_->setBackgroundColor(gfx::Color::clearColor());
    timeLabel_ = ui::Label::create(gfx::Rect(headView_->frame().maxX() + 10, nameLabel_->frame().maxY(), 110, 12));
    timeLabel_->setFont(gfx::Font::boldSystemFont(12));
    timeLabel_->setTextColor(gfx::Color::whiteColor());
    timeLabel_->setTextAlignment(gfx::TextAlignment::Left);
    timeLabel_->setBackgroundColor(gfx::Color::clearColor());
    friendPhotoShadow(nameLabel_);
    friendPhotoShadow(timeLabel_);
    std::weak_ptr<KNFriendPhotoCell> weak = std::static_pointer_cast<KNFriendPhotoCell>(shared_from_this());
    // The border image lies above the head and can take the touch in its place, so both get a
    // recognizer with the same effect.
    for (const ui::ViewPtr& head : {ui::ViewPtr(headView_), ui::ViewPtr(headOverlayView_)}) {
        head->setUserInteractionEnabled(true);
        head->addGestureRecognizer(ui::TapGestureRecognizer::create(
            base::bindWeak(weak, [](KNFriendPhotoCell& cell, ui::TapGestureRecognizer&) {
                if (const auto delegate = cell.delegate_.lock()) {
                    delegate->photoCellTapHeadView(cell);
                }
            })));
    }
    nameLabel_->setUserInteractionEnabled(true);
    nameLabel_->addGestureRecognizer(
        ui::TapGestureRecognizer::create(base::bindWeak(weak, [](KNFriendPhotoCell& cell, ui::TapGestureRecognizer&) {
            if (const auto delegate = cell.delegate_.lock()) {
                delegate->photoCellTapNameLabel(cell);
            }
        })));
    bottomView_->addSubview(headView_);
    bottomView_->addSubview(headOverlayView_);
    bottomView_->addSubview(nameLabel_);
    bottomView_->addSubview(timeLabel_);
    contentView()->addSubview(bottomView_);
    if (!item_) {
        return;
    }
    headView_->setImageWithResetURL(item_->headUrl(), gfx::Size(31, 31), skin->imageForKey("main_head_profile"));
    nameLabel_->setText(item_->userName());
    // The item's time is in milliseconds and the date takes seconds: 1500 becomes 1.5. A missing
    // time is formatted as zero.
    const int64_t milliseconds = item_->time() ? item_->time()->timeNum() : 0;
    timeLabel_->setText(NSDateExt::stringForDatelineCN(base::Date(static_cast<double>(milliseconds) / 1000)));
}

// Starts the loading of the mosaic's pictures, kept apart from setObject so that the caller
// decides when. Boxes without a URL stay plain grey.
void KNFriendPhotoCell::loadMyImage() {
    for (size_t i = 0; i < photoViews_.size() && i < photoUrls_.size(); ++i) {
        if (!photoUrls_[i].empty()) {
            UIImageViewWebCache::setImageWithURL(photoViews_[i], photoUrls_[i]);
        }
    }
}

void KNFriendPhotoCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const gfx::Rect bounds = contentView()->bounds();
    if (photoLayer_) {
        // The mosaic keeps 5 points free at each side and 10 below, matching the 10 that
        // heightForPhotoCount adds.
        photoLayer_->setFrame(gfx::Rect(5, 0, bounds.width() - 10, bounds.height() - 10));
    }
    if (bottomShadowView_) {
        const gfx::Size shadow = bottomShadowView_->frame().size;
        // Keeps the image's own size and sets its lower edge on that of the mosaic, 10 points
        // above the cell's bottom.
        bottomShadowView_->setFrame(gfx::Rect(5, bounds.height() - 10 - shadow.height, shadow.width, shadow.height));
    }
    if (bottomView_) {
        // The strip is 36 high, so it ends 15 points above the cell's bottom, 5 inside the mosaic.
        bottomView_->setFrame(gfx::Rect(8.5, bounds.height() - 51, 150, 36));
        contentView()->bringSubviewToFront(bottomView_);
    }
    if (moreButton_) {
        const gfx::Size size = moreButton_->frame().size;
        // Leaves 6 points between the button and the mosaic's right and lower edges. Brought
        // forward last, it ends up above the strip as well.
        moreButton_->setFrame(
            gfx::Rect(bounds.width() - 11 - size.width, bounds.height() - 16 - size.height, size.width, size.height));
        contentView()->bringSubviewToFront(moreButton_);
    }
}

// Removes only the button; the other views keep the old item's content until setObject replaces
// them.
void KNFriendPhotoCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    if (moreButton_) {
        moreButton_->removeFromSuperview();
        moreButton_.reset();
    }
}

// Finds the tapped view by its tag and falls back to the first view when none matches. Without
// views or an item nothing happens.
void KNFriendPhotoCell::photoDidClick(size_t index) {
    const auto found = std::find_if(photoViews_.begin(), photoViews_.end(),
                                    [index](const ui::ImageViewPtr& view) { return view->tag() == int(index); });
    const ui::ImageViewPtr view = found != photoViews_.end() ? *found : (photoViews_.empty() ? nullptr : photoViews_[0]);
    if (!view || !item_) {
        return;
    }
    // Stored before the delegate is called, so the delegate can already read it from the item. It
    // is the view's tag, not the index passed in, because the fallback may have chosen another
    // photo.
    item_->setClickedPhotoIndex(view->tag());
    if (const auto delegate = delegate_.lock()) {
        delegate->photoCellPopupPhotoView(*this, view, view->convertRectTo(view->bounds(), nullptr));
    }
}
