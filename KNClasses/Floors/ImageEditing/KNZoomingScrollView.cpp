/*
 * Keeps a photo, its watermark and an optional crop view aligned inside one zoomable page.
 * setPageIndex resets the zoom and calls the delegate, which supplies the picture through
 * setDisplayImage; fittedFrame then places it. layoutSubviews repeats the placement when the
 * bounds change and lays the watermark over the result. While a crop view exists, the picture goes
 * there and the plain image view stays hidden.
 */
#include "KNClasses/Floors/ImageEditing/KNZoomingScrollView.h"

#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>

std::shared_ptr<KNZoomingScrollView> KNZoomingScrollView::create(const gfx::Rect& frame,
                                                                 std::weak_ptr<KNZoomingScrollViewDelegate> delegate) {
    auto page = std::make_shared<KNZoomingScrollView>(frame);
    page->zoomingScrollViewDelegate_ = std::move(delegate);
    // build uses shared_from_this, which needs an owning shared_ptr and so can't run in the
    // constructor. A page made without create has no photoImageView_, which the other methods use
    // unchecked.
    page->build();
    return page;
}

KNZoomingScrollView::KNZoomingScrollView(const gfx::Rect& frame) : ui::ScrollView(frame) {}

void KNZoomingScrollView::build() {
    setBackgroundColor(gfx::Color::blackColor());
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setDecelerationRate(3.0);
    setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    setMaximumZoomScale(3.0);
    setDelegate(std::static_pointer_cast<KNZoomingScrollView>(shared_from_this()));
    photoImageView_ = ui::ImageView::create();
    photoImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    photoImageView_->setBackgroundColor(gfx::Color::blackColor());
    addSubview(photoImageView_);

    // The recognizers belong to the page, so a strong pointer in their callbacks would keep the
    // page alive in a cycle.
    std::weak_ptr<KNZoomingScrollView> weak = std::static_pointer_cast<KNZoomingScrollView>(shared_from_this());
    addGestureRecognizer(ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer& tap) {
        const auto page = weak.lock();
        const auto delegate = page ? page->zoomingScrollViewDelegate_.lock() : nullptr;
        if (delegate) {
            delegate->zoomingScrollViewGotSingleTap(*page, tap.locationInView(page.get()));
        }
    }));
    addGestureRecognizer(ui::LongPressGestureRecognizer::create([weak](ui::LongPressGestureRecognizer& press) {
        const auto page = weak.lock();
        const auto delegate = page ? page->zoomingScrollViewDelegate_.lock() : nullptr;
        if (!delegate) {
            return;
        }
        if (press.state() == ui::GestureRecognizerState::Began) {
            // A cancelled press is reported as ended too, so whatever the delegate started on
            // begin gets its end.
            delegate->zoomingScrollViewLongPressGestureBegin(*page);
        } else if (press.state() == ui::GestureRecognizerState::Ended ||
                   press.state() == ui::GestureRecognizerState::Cancelled) {
            delegate->zoomingScrollViewLongPressGestureEnded(*page);
        }
    }));
}

void KNZoomingScrollView::setPageIndex(uint32_t index) {
    pageIndex_ = index;
    setZoomScale(1.0);
    setContentSize({});
    // The delegate comes last because it may call setDisplayImage at once, and the content size
    // set there must not be reset afterwards. The same index asks again.
    if (const auto delegate = zoomingScrollViewDelegate_.lock()) {
        delegate->loadingImageForKNZoomingScrollView(*this);
    }
}

void KNZoomingScrollView::setIsNeedLoadingHDImage(bool need) {
    const bool turnedOn = need && !isNeedLoadingHDImage_;
    // Stored before the delegate is called, so a nested call with true doesn't ask a second time.
    isNeedLoadingHDImage_ = need;
    if (turnedOn) {
        if (const auto delegate = zoomingScrollViewDelegate_.lock()) {
            delegate->loadingHDImageForKNZoomingScrollView(*this);
        }
    }
}

// The smaller ratio wins, capped at 1, and the rest is split evenly as margin. On a 400 x 800 page
// a 1600 x 1200 photo scales by 0.25 to 400 x 300 at (0, 250); a 200 x 100 photo keeps its size at
// (100, 350). No photo, or an empty size that would divide by zero, gives an empty frame.
gfx::Rect KNZoomingScrollView::fittedFrame() const {
    if (!displayImage_) {
        return {};
    }
    const gfx::Size image = displayImage_->size();
    const gfx::Size page = bounds().size;
    if (image.isEmpty() || page.isEmpty()) {
        return {};
    }
    // Fitted into the page, never enlarged.
    const double scale = std::min({page.width / image.width, page.height / image.height, 1.0});
    const gfx::Size fitted = image.scaled(scale);
    return {(page.width - fitted.width) / 2, (page.height - fitted.height) / 2, fitted.width, fitted.height};
}

void KNZoomingScrollView::setDisplayImage(gfx::ImagePtr image) {
    displayImage_ = std::move(image);
    // Back to zoom 1 first, since fittedFrame is only valid at that scale.
    setZoomScale(1.0);
    if (cropView_) {
        cropView_->setImageToCrop(displayImage_);
        return;
    }
    photoImageView_->setImage(displayImage_);
    photoImageView_->setHidden(!displayImage_);
    photoImageView_->setFrame(fittedFrame());
    setContentSize(bounds().size);
    setNeedsLayout();
}

void KNZoomingScrollView::setWaterMarkOverlayView(std::shared_ptr<ui::View> overlay) {
    if (waterMarkOverlayView_ == overlay) {
        return;
    }
    // The overlay may have been added to another view since; it is removed only while it still
    // sits on this page.
    if (waterMarkOverlayView_ && waterMarkOverlayView_->superview().get() == this) {
        waterMarkOverlayView_->removeFromSuperview();
    }
    waterMarkOverlayView_ = std::move(overlay);
    if (waterMarkOverlayView_) {
        addSubview(waterMarkOverlayView_);
        waterMarkOverlayView_->setFrame(photoImageView_->frame());
    }
}

gfx::ImagePtr KNZoomingScrollView::renderWaterMarkOverlayView() const {
    return waterMarkOverlayView_ ? ui::Snapshot::view(*waterMarkOverlayView_) : nullptr;
}

// An empty size ends cropping and brings the plain picture back if there is one. Any other size
// creates the crop view once and reuses it for later sizes, handing it the current picture each
// time.
void KNZoomingScrollView::setCropSize(gfx::Size size) {
    cropSize_ = size;
    if (size.isEmpty()) {
        if (cropView_) {
            cropView_->removeFromSuperview();
            cropView_.reset();
        }
        photoImageView_->setHidden(!displayImage_);
        return;
    }
    if (!cropView_) {
        cropView_ = KNImageCropView::create(bounds());
        addSubview(cropView_);
    }
    cropView_->setCropSize(size);
    cropView_->setImageToCrop(displayImage_);
    photoImageView_->setHidden(true);
}

gfx::ImagePtr KNZoomingScrollView::croppedImage() const {
    return cropView_ ? cropView_->croppedImage() : nullptr;
}

// The index and crop size stay. With the flag off, the next setIsNeedLoadingHDImage(true) asks the
// delegate again.
void KNZoomingScrollView::prepareForReuse() {
    setDisplayImage(nullptr);
    setWaterMarkOverlayView(nullptr);
    isNeedLoadingHDImage_ = false;
}

void KNZoomingScrollView::zoomingToMinScale() {
    setZoomScale(minimumZoomScale());
}

void KNZoomingScrollView::layoutSubviews() {
    ui::ScrollView::layoutSubviews();
    if (cropView_) {
        cropView_->setFrame(bounds());
    }
    // Once zoomed, the image view's frame carries the zoom, and setting the fitted frame would
    // undo it. The watermark copies the frame afterwards, so it follows the photo at every scale.
    if (zoomScale() == 1.0 && displayImage_) {
        photoImageView_->setFrame(fittedFrame());
    }
    if (waterMarkOverlayView_) {
        waterMarkOverlayView_->setFrame(photoImageView_->frame());
    }
}

std::shared_ptr<ui::View> KNZoomingScrollView::viewForZoomingInScrollView(ui::ScrollView&) {
    // While cropping, the page offers nothing to zoom.
    return cropView_ ? nullptr : photoImageView_;
}
