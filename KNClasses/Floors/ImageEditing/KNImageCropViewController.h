#pragma once
// The full-screen crop screen of one photo: the crop area above the picker's bottom bar (back, confirm) with a
// hint that the photo must be cut to take the watermark. The wanted size in points is shrunk, keeping its
// proportions, to fit the screen above the bar. Confirm hands the cut photo over, but not while the photo is
// still being pinched or dragged.
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNImageCropView.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerToolBar.h"

#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>

class KNImageCropViewController;

class KNImageCropViewControllerDelegate {
public:
    virtual ~KNImageCropViewControllerDelegate() = default;
    virtual void knImageCropViewControllerCancel(KNImageCropViewController& screen) = 0;
    virtual void knImageCropViewControllerCrop(KNImageCropViewController& screen, const gfx::ImagePtr& image) = 0;
};

class KNImageCropViewController : public ui::ViewController, public KNImagePickerToolBarDelegate {
public:
    static constexpr const char* kHint = "您的照片需要进行裁剪才能添加水印";

    static std::shared_ptr<KNImageCropViewController> initWithImage(gfx::ImagePtr image, int32_t widthFactor,
                                                                    int32_t heightFactor);
    // The crop size for a view of the given size: the factors when they fit above the bar, else shrunk.
    static gfx::Size cropSizeFor(gfx::Size view, int32_t widthFactor, int32_t heightFactor);

    void setDelegate(std::weak_ptr<KNImageCropViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void knImageToolBarClickLeftButton(KNImagePickerToolBar& bar) override;
    void knImageToolBarClickRightButton(KNImagePickerToolBar& bar) override;

    const std::shared_ptr<KNImageCropView>& cropView() const { return cropView_; }
    const std::shared_ptr<KNImagePickerToolBar>& toolBar() const { return toolBar_; }

private:
    gfx::ImagePtr image_;
    int32_t widthFactor_ = 0;
    int32_t heightFactor_ = 0;
    std::shared_ptr<KNImageCropView> cropView_;
    std::shared_ptr<KNImagePickerToolBar> toolBar_;
    std::weak_ptr<KNImageCropViewControllerDelegate> delegate_;
};
