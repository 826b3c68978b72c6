#pragma once
// Choosing the part of a photo to keep under a rectangle of fixed size: the photo, panned and pinch-zoomed
// (1x to 4x) under a dimmed overlay with a clear rectangle in the middle, covers the rectangle at 1x; the
// result is what the rectangle shows, at the screen's scale, upright.
//
// Main thread only.

#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <memory>

// The dimmed ground with the clear rectangle and its white line; it only draws.
class KNImageCropOverlayView : public ui::View {
public:
    using ui::View::View;
    void setCropSize(gfx::Size size) { cropSize_ = size; }
    gfx::Size cropSize() const { return cropSize_; }
    // The clear rectangle in the middle of the view, on whole points.
    gfx::Rect cropRect() const;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    gfx::Size cropSize_;
};

// Keeps its zoomed view centred while that view is smaller than itself.
class KNCropScrollView : public ui::ScrollView {
public:
    using ui::ScrollView::ScrollView;
    void layoutSubviews() override;
};

class KNImageCropView : public ui::View, public ui::ScrollViewDelegate {
public:
    static constexpr double kMaximumZoom = 4.0;

    static std::shared_ptr<KNImageCropView> create(const gfx::Rect& frame);
    explicit KNImageCropView(const gfx::Rect& frame);

    void setCropSize(gfx::Size size);
    gfx::Size cropSize() const { return overlay_ ? overlay_->cropSize() : gfx::Size(); }
    void setImageToCrop(gfx::ImagePtr image);
    gfx::ImagePtr imageToCrop() const { return imageView_->image(); }
    gfx::ImagePtr croppedImage() const;
    bool isZooming() const { return scrollView_->isZooming(); }
    bool isTracking() const { return scrollView_->isTracking(); }

    void layoutSubviews() override;
    // Any touch in the view moves the photo, also on the dimmed part.
    ui::ViewPtr hitTest(gfx::Point point, const ui::Event* event) override;
    std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView& scrollView) override;

    const std::shared_ptr<KNCropScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<KNImageCropOverlayView>& cropOverlayView() const { return overlay_; }

private:
    void build();

    std::shared_ptr<KNCropScrollView> scrollView_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<KNImageCropOverlayView> overlay_;
    double xOffset_ = 0;
    double yOffset_ = 0;
};
