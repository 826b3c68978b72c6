/*
 * Shows a photo that can be panned and zoomed beneath a fixed rectangle and cuts out what the
 * rectangle shows. The scroll view is just as large as the rectangle but does not clip, so the
 * rest of the photo runs on beneath the overlay, a sibling that draws the dimming and the line.
 * setCropSize must come before setImageToCrop: the size lives in the overlay that setCropSize
 * creates, and the layout run by setImageToCrop measures everything from it.
 */
#include "KNClasses/Floors/ImageEditing/KNImageCropView.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Screen.h"

#include <cmath>

gfx::Rect KNImageCropOverlayView::cropRect() const {
    // Rounded down just as the scroll view's offsets are in KNImageCropView::layoutSubviews, so
    // the two line up: 375 points of view and 300 of crop give 37.5, hence 37, in both.
    return gfx::Rect(std::floor(bounds().width() / 2 - cropSize_.width / 2),
                     std::floor(bounds().height() / 2 - cropSize_.height / 2), cropSize_.width, cropSize_.height);
}

void KNImageCropOverlayView::drawRect(gfx::Context& context, const gfx::Rect&) {
    // The dimming leaves out the rectangle inside the white line: the photo shows there undimmed.
    const gfx::Rect frame = cropRect().insetBy(1, 1);
    context.setFillColor(gfx::Color::rgba(0, 0, 0, 0.6));
    context.beginPath();
    context.addRect(bounds());
    // Under the even-odd rule this inner rectangle stays unfilled. It is the crop rectangle inset
    // by 2, and the line, centred 1.5 in and 1 wide, exactly fills the band from 1 to 2.
    context.addRect(frame.insetBy(1, 1));
    context.eoFillPath();
    context.setStrokeColor(gfx::Color::rgba(1, 1, 1, 0.7));
    context.setLineWidth(1);
    context.strokeRect(frame.insetBy(0.5, 0.5));
}

void KNCropScrollView::layoutSubviews() {
    ui::ScrollView::layoutSubviews();
    const auto delegate = this->delegate();
    const auto zoomed = delegate ? delegate->viewForZoomingInScrollView(*this) : nullptr;
    if (!zoomed) {
        return;
    }
    gfx::Rect frame = zoomed->frame();
    const gfx::Size size = bounds().size;
    // Each axis is placed by itself: a view 200 wide in 300 points starts at 50, one of 300 or
    // more at 0.
    frame.origin.x = frame.width() < size.width ? (size.width - frame.width()) / 2 : 0;
    frame.origin.y = frame.height() < size.height ? (size.height - frame.height()) / 2 : 0;
    zoomed->setFrame(frame);
}

// Building is kept out of the constructor because the delegate comes from shared_from_this(),
// which needs a shared_ptr already owning the view.
std::shared_ptr<KNImageCropView> KNImageCropView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNImageCropView>(frame);
    view->build();
    return view;
}

KNImageCropView::KNImageCropView(const gfx::Rect& frame) : ui::View(frame) {}

void KNImageCropView::build() {
    setUserInteractionEnabled(true);
    setBackgroundColor(gfx::Color::blackColor());
    scrollView_ = std::make_shared<KNCropScrollView>(bounds());
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setDelegate(std::static_pointer_cast<KNImageCropView>(shared_from_this()));
    scrollView_->setClipsToBounds(false);
    scrollView_->setDecelerationRate(0);
    scrollView_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(scrollView_);
    imageView_ = ui::ImageView::create(scrollView_->frame());
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    imageView_->setBackgroundColor(gfx::Color::clearColor());
    scrollView_->addSubview(imageView_);
    scrollView_->setMaximumZoomScale(kMaximumZoom);
    scrollView_->setZoomScale(1.0);
}

void KNImageCropView::setCropSize(gfx::Size size) {
    if (!overlay_) {
        overlay_ = std::make_shared<KNImageCropOverlayView>(bounds());
        overlay_->setBackgroundColor(gfx::Color::clearColor());
        overlay_->setUserInteractionEnabled(true);
        addSubview(overlay_);
    }
    overlay_->setCropSize(size);
    overlay_->setNeedsDisplay();
    setNeedsLayout();
}

void KNImageCropView::setImageToCrop(gfx::ImagePtr image) {
    imageView_->setImage(std::move(image));
    if (overlay_) {
        overlay_->setNeedsDisplay();
    }
    scrollView_->setZoomScale(1.0);
    setNeedsLayout();
    layoutIfNeeded();
}

void KNImageCropView::layoutSubviews() {
    ui::View::layoutSubviews();
    const gfx::ImagePtr photo = imageView_->image();
    if (!photo) {
        return;
    }
    const gfx::Size crop = cropSize();
    xOffset_ = std::floor((bounds().width() - crop.width) * 0.5);
    yOffset_ = std::floor((bounds().height() - crop.height) * 0.5);
    const gfx::Size size = photo->size();
    // At 1x the photo covers the rectangle and overflows it along one axis (a square counts as landscape).
    const gfx::Size covering = size.width < size.height
                                   ? gfx::Size(crop.width, size.height * crop.width / size.width)
                                   : gfx::Size(size.width * crop.height / size.height, crop.height);
    if (overlay_) {
        overlay_->setFrame(bounds());
    }
    // The frames and content size below are meant at 1x, so the zoom goes back first. A layout
    // pass therefore drops the user's pan and zoom.
    scrollView_->setZoomScale(1.0);
    scrollView_->setFrame(gfx::Rect(xOffset_, yOffset_, crop.width, crop.height));
    imageView_->setFrame(gfx::Rect(0, 0, covering.width, covering.height));
    // The scrollable extent is the photo's at the current zoom, so every part can come under the rectangle.
    scrollView_->setContentSize(covering);
    scrollView_->layoutIfNeeded();
    scrollView_->setMinimumZoomScale(1.0);
    // Starts in the middle of the overflow: a 600 by 800 photo with a 300 by 300 crop is laid out
    // as 300 by 400, giving the offset (0, 50).
    scrollView_->setContentOffset(gfx::Point(covering.width > crop.width ? (covering.width - crop.width) / 2 : 0,
                                             covering.height > crop.height ? (covering.height - crop.height) / 2 : 0));
}

ui::ViewPtr KNImageCropView::hitTest(gfx::Point point, const ui::Event* event) {
    // Whichever subview the base test finds, the scroll view answers instead, since its own frame
    // covers just the rectangle.
    return ui::View::hitTest(point, event) ? scrollView_ : nullptr;
}

std::shared_ptr<ui::View> KNImageCropView::viewForZoomingInScrollView(ui::ScrollView&) {
    return imageView_;
}

gfx::ImagePtr KNImageCropView::croppedImage() const {
    const double scale = gfx::Screen::scale();
    const gfx::Size size = scrollView_->bounds().size;
    const auto context = gfx::Context::createImage(gfx::Size(size.width * scale, size.height * scale), false, 1.0);
    if (!context) {
        return nullptr;
    }
    context->scaleBy(scale, scale);
    const gfx::Point offset = scrollView_->contentOffset();
    // Brings the visible part of the content to the bitmap's corner; without it the cut would
    // ignore the pan. The overlay is not inside the scroll view, so its dimming and line stay out
    // of the result.
    context->translate(-offset.x, -offset.y);
    scrollView_->layer()->renderInContext(*context);
    return context->image();
}
