#pragma once
// A watermark page with one picture, the seal, which the member drags with one finger and which never leaves
// the page. The fixed seals take a skin picture; an advert seal its downloaded picture and its item.
//
// Main thread only.

#include "KNClasses/ImageEditing/KNAdWatermarkItem.h"
#include "KNClasses/ImageEditing/KNWaterMarkBasePageView.h"

#include "platform/ui/PanGestureRecognizer.h"

#include <memory>
#include <string_view>

class KNWaterMarkSealPageView : public KNWaterMarkBasePageView {
public:
    static constexpr double kSealLeft = 42;
    static constexpr double kSealBottom = 33;

    static std::shared_ptr<KNWaterMarkSealPageView> create(const gfx::Rect& frame, std::string_view panImageName);
    static std::shared_ptr<KNWaterMarkSealPageView> create(const gfx::Rect& frame, gfx::ImagePtr panImage);
    using KNWaterMarkBasePageView::KNWaterMarkBasePageView;

    // The seal at that size, 42 points from the left edge and 33 above the bottom.
    void setPanImageViewSize(gfx::Size size);
    const std::shared_ptr<ui::ImageView>& panImageView() const { return panImageView_; }
    const std::shared_ptr<KNAdWatermarkItem>& adWatermarkItem() const { return adWatermarkItem_; }
    void setAdWatermarkItem(std::shared_ptr<KNAdWatermarkItem> item) { adWatermarkItem_ = std::move(item); }
    // Moves the seal by the finger's movement, kept inside the page.
    void dragSeal(gfx::Point translation);

private:
    void setPanImage(gfx::ImagePtr image);

    std::shared_ptr<ui::ImageView> panImageView_;
    std::shared_ptr<KNAdWatermarkItem> adWatermarkItem_;
};
