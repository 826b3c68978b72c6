/*
 * Turns newest-photo rows into picture cells and opens the tapped one in a viewer. The strip hands
 * each row's address to a cell, which starts with only a white background and a picture view kept
 * outside the view tree. The download callback sends the picture to the global queue for cutting,
 * then returns to the main queue, where the view gets its image and frame and is added. Rows
 * holding something other than a photo pointer yield no cell and ignore taps.
 */
#include "KNClasses/Home/UserHome/KNNUserAlbumReview.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Photos/PhotosRoutes.h"

#include "core/Picwell/UIImageViewWebCache.h"

#include "platform/base/DispatchQueue.h"

#include <cmath>

// Offsets are floored in points and then multiplied by the scale, because the crop rectangle is in
// pixels. A 100 x 60 point picture at scale 2 gives left 12 and top 6, so the rectangle is (24,
// 12, 152, 96). A side shorter than its limit keeps offset 0 and its full length.
gfx::ImagePtr KNNUserAlbumReviewCell::clipImage(const gfx::ImagePtr& image) {
    if (!image) {
        return nullptr;
    }
    const gfx::Size size = image->size();
    if (size.width <= kPhotoWidth && size.height <= kPhotoHeight) {
        return image;
    }
    const double left = size.width > kPhotoWidth ? std::floor((size.width - kPhotoWidth) / 2) : 0;
    const double top = size.height > kPhotoHeight ? std::floor((size.height - kPhotoHeight) / 2) : 0;
    const double scale = image->scale();
    return image->cropped(gfx::Rect(left * scale, top * scale, std::min(size.width, kPhotoWidth) * scale,
                                    std::min(size.height, kPhotoHeight) * scale),
                          scale);
}

std::shared_ptr<KNNUserAlbumReviewCell> KNNUserAlbumReviewCell::create(const gfx::Rect& frame,
                                                                       std::string_view photoUrl) {
    auto cell = KNView::make<KNNUserAlbumReviewCell>(frame);
    cell->setBackgroundColor(gfx::Color::whiteColor());
    cell->photo_ = ui::ImageView::create();
    std::weak_ptr<KNNUserAlbumReviewCell> weak = cell;
    UIImageViewWebCache::setImageWithURL(
        cell->photo_, photoUrl, nullptr,
        [weak](const gfx::ImagePtr& image) {
            const auto alive = weak.lock();
            if (!alive || !image) {
                return;
            }
            // The strong pointer keeps the cell alive through the cut and the hop back, so a cell
            // released meanwhile is let go only after both blocks are done. View changes wait for
            // the main queue.
            base::DispatchQueue::global().async([alive, image] {
                gfx::ImagePtr clipped = clipImage(image);
                base::mainQueue().async([alive, clipped = std::move(clipped)] {
                    if (!clipped) {
                        return;
                    }
                    alive->photo_->setImage(clipped);
                    alive->photo_->setFrame(gfx::Rect(gfx::Point(4, 4), clipped->size()));
                    alive->addSubview(alive->photo_);
                });
            });
        },
        nullptr);
    return cell;
}

std::shared_ptr<KNNUserAlbumReview> KNNUserAlbumReview::create(const gfx::Rect& frame,
                                                               const std::shared_ptr<KNLatestPhotoDataSource>& model) {
    auto strip = KNView::make<KNNUserAlbumReview>(frame);
    strip->buildStrip({68, 3, 17, 17, 56}, model.get(), kShownPhotos);
    strip->title()->setText("最近照片");
    return strip;
}

ui::ViewPtr KNNUserAlbumReview::instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) {
    sequence_.check();
    // The pointer form of any_cast gives null for another type instead of throwing, so a foreign
    // row falls through to nullptr.
    const auto* photo = std::any_cast<KNLatestPhotoItemPtr>(&data);
    return photo && *photo ? KNNUserAlbumReviewCell::create(frame, (*photo)->url) : nullptr;
}

void KNNUserAlbumReview::gridViewItemSelected(int32_t, const std::any& data) {
    sequence_.check();
    const auto* photo = std::any_cast<KNLatestPhotoItemPtr>(&data);
    const auto app = KSAppDelegate::sharedInstance();
    if (!photo || !*photo || !app || !app->rootNavViewController()) {
        return;
    }
    const auto viewer =
        PhotosRoutes::kPhoto.make({(*photo)->userId, (*photo)->photoId, std::nullopt, std::nullopt, base::Value()});
    if (!viewer) {
        return;
    }
    auto wrapper = KNNavigationController::create(viewer);
    wrapper->setNavigationBarHidden(true, false);
    app->rootNavViewController()->presentModalViewController(wrapper, false);
}
