/*
 * Shows a person's newest photos in a grid that is made when the first list arrives. A new list is
 * cut to the maximum, copied into the grid's data source and loaded, and the height is then
 * derived from that data source at layout. Each item becomes a bordered cell that fetches its own
 * thumbnail, from the page cache or over the network. Taps go back out as a position through the
 * click block.
 */
#include "KNClasses/Home/UserHome/KNNearbyProfileView.h"

#include "KLBaseLibs/Tessel/TesselURLCache.h"
#include "KCCommon/Netvane/NetvaneOperation.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/ImageDecoder.h"
#include "platform/ui/TransitionAnimation.h"

#include <algorithm>

namespace {

gfx::ImagePtr thumbnailOf(const base::Bytes& bytes, gfx::Size size) {
    const gfx::ImagePtr image = gfx::ImageDecoder::decode(bytes);
    // Bytes that cannot be decoded give a null image instead of reaching the scaling step.
    return image ? UIImageKNAdditions::suitableScaleImage(image, size) : nullptr;
}

} // namespace

std::shared_ptr<KNNearbyPhotoGirdCell> KNNearbyPhotoGirdCell::initWithFrame(const gfx::Rect& frame) {
    auto cell = KNView::make<KNNearbyPhotoGirdCell>(frame);
    cell->build();
    return cell;
}

std::shared_ptr<KNNearbyPhotoGirdCell> KNNearbyPhotoGirdCell::initWithFrame(const gfx::Rect& frame,
                                                                           const std::string& photoUrl) {
    auto cell = initWithFrame(frame);
    cell->loadImageForImageView(cell->photoImageView_, photoUrl);
    return cell;
}

KNNearbyPhotoGirdCell::KNNearbyPhotoGirdCell(const gfx::Rect& frame) : KNGridCell(frame) {}

void KNNearbyPhotoGirdCell::build() {
    const gfx::Rect whole(0, 0, frame().width(), frame().height());
    // The views are made here and not in the constructor, so a cell must come from initWithFrame
    // to show anything.
    bgImageView_ = ui::ImageView::create(whole);
    bgImageView_->setImage(KCResManager::sharedInstance()->imageForKey(kBorderImageKey));
    addSubview(bgImageView_);
    // The photo lies inside the border picture: with an inset of 5 on each side, a 93 wide cell
    // leaves 83 for the photo. These bounds are also the size thumbnails are scaled to.
    photoImageView_ = ui::ImageView::create(whole.insetBy(kPhotoInset, kPhotoInset));
    photoImageView_->setClipsToBounds(true);
    bgImageView_->addSubview(photoImageView_);
    networkEngine_ = std::make_shared<NetvaneEngine>(std::nullopt, std::nullopt,
                                                     base::Dictionary{{"x-Power", base::Value("NetvaneKit")}});
}

void KNNearbyPhotoGirdCell::changeSkinAction(KCResManager& manager) {
    // A cell made by the bare constructor has no border view yet.
    if (bgImageView_) {
        bgImageView_->setImage(manager.imageForKey(kBorderImageKey));
    }
}

void KNNearbyPhotoGirdCell::loadImageForImageView(const ui::ImageViewPtr& imageView, const std::string& urlString) {
    if (!imageView || urlString.empty()) {
        return;
    }
    // The size is read once, before the request, so the completion scales for the view as it was
    // when loading began.
    const gfx::Size size = imageView->bounds().size;
    const auto cache = TesselURLCache::sharedURLCache();
    // A cached photo is set within this call and without the fade, which is kept for pictures that
    // arrive later.
    if (const auto cached = cache->getCachedDataByURLString(urlString)) {
        imageView->setImage(thumbnailOf(*cached, size));
        return;
    }
    const auto operation = networkEngine_ ? networkEngine_->operationWithURLString(urlString) : nullptr;
    if (!operation) {
        return;
    }
    // The download finishes for a view the grid may have dropped meanwhile: the view is held till then.
    operation->onCompletion(
        [imageView, urlString, size](const std::shared_ptr<NetvaneOperation>& done) {
            const auto bytes = done->responseData();
            if (!bytes) {
                return;
            }
            (void)TesselURLCache::sharedURLCache()->saveData(*bytes, urlString);
            auto fade = ui::TransitionAnimation::create(ui::TransitionType::Fade);
            fade->setDuration(kFadeDuration);
            imageView->layer()->addAnimation(fade, "animation");
            imageView->setImage(thumbnailOf(*bytes, size));
        },
        nullptr);
    networkEngine_->enqueueOperation(operation);
}

KNNearbyProfileView::KNNearbyProfileView(const gfx::Rect& frame) : KNView(frame) {}

void KNNearbyProfileView::setNeabyPhotoItems(std::shared_ptr<const std::vector<KNNearbyUserNewPhotoItem>> items) {
    // This compares the pointers, not the photos: an equal list in a new object reloads the grid,
    // while a list altered in place under the same pointer is not noticed.
    if (items == items_) {
        return;
    }
    items_ = std::move(items);
    // On the first call the data source is still empty, so the grid starts at the height of no
    // rows. The layout requested at the end gives it the real one.
    if (!gridView_) {
        buildGridView();
    }
    buildDataSource();
    gridView_->load(dataSource_);
    setNeedsLayout();
}

void KNNearbyProfileView::buildGridView() {
    gridView_ = KNGridView::create(gfx::Rect(0, 0, kGridWidth, nearbyProfileHeightAccordingDataSource()));
    gridView_->setColCount(kColumns);
    gridView_->setColMargin(kRowGap);
    gridView_->setRowMargin(10);
    gridView_->setCellWidth(kCellSide);
    gridView_->setCellHeight(kCellSide);
    // shared_from_this needs an owning shared_ptr, which does not exist yet inside the
    // constructor; this is why the grid is built later.
    const auto self = std::static_pointer_cast<KNNearbyProfileView>(shared_from_this());
    gridView_->setDataSourceDelegate(self);
    gridView_->setDelegate(self);
    addSubview(gridView_);
}

void KNNearbyProfileView::buildDataSource() {
    dataSource_.clear();
    if (!items_) {
        return;
    }
    // The first photos are copied in their order, so a grid index is also the index in items_.
    const size_t count = std::min(items_->size(), kMaxPhotos);
    for (size_t i = 0; i < count; ++i) {
        // Each entry holds a copy of the item itself, the type that instanceGridCellWithFrame
        // casts back to.
        dataSource_.emplace_back((*items_)[i]);
    }
}

float KNNearbyProfileView::nearbyProfileHeightAccordingDataSource() const {
    const auto count = static_cast<int32_t>(dataSource_.size());
    // Rounds up to whole rows. Seven photos give 7 / 3 = 2 full rows plus one begun, so 3 rows,
    // and a height of 3 × 93.33 + 4 × 9 = 316. No photos leave the single gap of 9.
    const int32_t rows = count / kColumns + (count % kColumns != 0 ? 1 : 0);
    return static_cast<float>(rows) * kRowHeight + static_cast<float>(rows + 1) * kRowGap;
}

void KNNearbyProfileView::layoutSubviews() {
    KNView::layoutSubviews();
    if (gridView_) {
        gridView_->setFrame(gfx::Rect(0, 0, kGridWidth, nearbyProfileHeightAccordingDataSource()));
    }
}

ui::ViewPtr KNNearbyProfileView::instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) {
    // Data of another type makes the cast return null, and no cell is made.
    const auto* photo = std::any_cast<KNNearbyUserNewPhotoItem>(&data);
    return photo ? KNNearbyPhotoGirdCell::initWithFrame(frame, photo->tinyUrl) : nullptr;
}

void KNNearbyProfileView::gridViewItemSelected(int32_t index, const std::any&) {
    if (photoClickBlock_) {
        photoClickBlock_(index);
    }
}
