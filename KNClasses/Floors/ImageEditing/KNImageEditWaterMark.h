#pragma once
// The image editor's watermark: the watermark editor over the page's sharp, turned photo, through the crop
// screen first when the photo is much longer than 4:3. While it shows, the page's buttons fade and the filter
// strip goes down; the watermark chosen lies over the page and is drawn into the record's pictures.
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNImageCropViewController.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkEditViewController.h"

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

class KNImageEditHost;

class KNImageEditWaterMark final : public KNImageCropViewControllerDelegate,
                                   public KNWaterMarkEditViewControllerDelegate,
                                   public std::enable_shared_from_this<KNImageEditWaterMark> {
public:
    static constexpr double kWaterMarkEditShortSide = 640;
    static constexpr double kWaterMarkFadeDuration = 0.35;

    explicit KNImageEditWaterMark(KNImageEditHost& host) : host_(host) {}

    static bool imageNeedCutToAddWaterMark(const gfx::ImagePtr& image);
    static gfx::ImagePtr imageScaleToWaterMarkUse(const gfx::ImagePtr& image);
    static gfx::Size calculateWaterMarkCropSize(const gfx::ImagePtr& image);

    void onClickWaterMarkButton();
    void showCropImageViewController();
    void showWaterMarkEditViewController(const gfx::ImagePtr& image);
    void prepareInterfaceForWaterMarkEdit(std::function<void(bool finished)> completion);
    void recoverInterfaceFromWaterMarkEdit();
    const std::shared_ptr<ui::ViewController>& screen() const { return screen_; }

    void knImageCropViewControllerCancel(KNImageCropViewController& screen) override;
    void knImageCropViewControllerCrop(KNImageCropViewController& screen, const gfx::ImagePtr& image) override;
    void knWaterMarkEditViewControllerCancelEdit(KNWaterMarkEditViewController& screen) override;
    void knWaterMarkEditViewControllerFinishEdit(KNWaterMarkEditViewController& screen, const gfx::ImagePtr& image,
                                                 const std::shared_ptr<KNWaterMarkState>& state) override;

private:
    KNImageEditHost& host_;
    // The watermark editor or the crop screen's stack while either shows.
    std::shared_ptr<ui::ViewController> screen_;
    base::SequenceChecker sequence_;
};
