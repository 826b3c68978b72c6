#pragma once
// One page of the paged photo editor: the photo fitted into the page and zoomable, a watermark laid exactly
// over the shown photo, and, for a head photo, a crop frame of fixed size in place of the plain picture. The
// page asks its delegate for its picture when it gets an index and for the sharp picture when it is told to
// load it; taps and long presses go to the delegate.
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNImageCropView.h"

#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <memory>

class KNZoomingScrollView;

class KNZoomingScrollViewDelegate {
public:
    virtual ~KNZoomingScrollViewDelegate() = default;
    virtual void loadingImageForKNZoomingScrollView(KNZoomingScrollView& page) = 0;
    virtual void loadingHDImageForKNZoomingScrollView(KNZoomingScrollView& page) = 0;
    virtual void zoomingScrollViewGotSingleTap(KNZoomingScrollView& page, gfx::Point point) {
        (void)page;
        (void)point;
    }
    virtual void zoomingScrollViewLongPressGestureBegin(KNZoomingScrollView& page) { (void)page; }
    virtual void zoomingScrollViewLongPressGestureEnded(KNZoomingScrollView& page) { (void)page; }
};

class KNZoomingScrollView : public ui::ScrollView, public ui::ScrollViewDelegate {
public:
    static std::shared_ptr<KNZoomingScrollView> create(const gfx::Rect& frame,
                                                       std::weak_ptr<KNZoomingScrollViewDelegate> delegate);
    explicit KNZoomingScrollView(const gfx::Rect& frame);

    uint32_t pageIndex() const { return pageIndex_; }
    // Starts over unzoomed and asks the delegate for the page's picture.
    void setPageIndex(uint32_t index);
    bool isNeedLoadingHDImage() const { return isNeedLoadingHDImage_; }
    // Turning it on asks the delegate for the sharp picture.
    void setIsNeedLoadingHDImage(bool need);
    const gfx::ImagePtr& displayImage() const { return displayImage_; }
    void setDisplayImage(gfx::ImagePtr image);
    const std::shared_ptr<ui::View>& waterMarkOverlayView() const { return waterMarkOverlayView_; }
    void setWaterMarkOverlayView(std::shared_ptr<ui::View> overlay);
    // The watermark alone at the screen's scale; none without one.
    gfx::ImagePtr renderWaterMarkOverlayView() const;
    gfx::Size cropSize() const { return cropSize_; }
    void setCropSize(gfx::Size size);
    bool needToCropImage() const { return !cropSize_.isEmpty(); }
    gfx::ImagePtr croppedImage() const;
    void prepareForReuse();
    void zoomingToMinScale();

    const std::shared_ptr<ui::ImageView>& photoImageView() const { return photoImageView_; }
    const std::shared_ptr<KNImageCropView>& cropView() const { return cropView_; }
    void layoutSubviews() override;
    std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView& scrollView) override;

private:
    void build();
    // The photo's frame fitted into the page at zoom 1.
    gfx::Rect fittedFrame() const;

    std::weak_ptr<KNZoomingScrollViewDelegate> zoomingScrollViewDelegate_;
    std::shared_ptr<ui::ImageView> photoImageView_;
    std::shared_ptr<ui::View> waterMarkOverlayView_;
    std::shared_ptr<KNImageCropView> cropView_;
    gfx::ImagePtr displayImage_;
    gfx::Size cropSize_;
    uint32_t pageIndex_ = 0;
    bool isNeedLoadingHDImage_ = false;
};
