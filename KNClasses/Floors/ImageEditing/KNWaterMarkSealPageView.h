#pragma once
// The two watermark pages that are no layout: the seal, one picture that the member drags with one finger and
// that never leaves the page (the fixed seals take a skin picture, an advert seal its downloaded picture and
// its item), and the stamp, a short saying over the date and a sender line on a band along the foot, whose
// saying is the weather's until the member writes another.
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNAdWatermarkItem.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkBasePageView.h"

#include "platform/ui/PanGestureRecognizer.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNWaterMarkSealPageView : public KNWaterMarkBasePageView {
public:
    static constexpr double kSealLeft = 42;
    static constexpr double kSealBottom = 33;
    static constexpr double kFirstSide = 70;

    // A 70 x 70 seal at the top-left corner, without picture.
    static std::shared_ptr<KNWaterMarkSealPageView> create(const gfx::Rect& frame);
    // The skin's picture at its own size, at the start position.
    static std::shared_ptr<KNWaterMarkSealPageView> create(const gfx::Rect& frame, std::string_view panImageName);
    static std::shared_ptr<KNWaterMarkSealPageView> create(const gfx::Rect& frame, gfx::ImagePtr panImage);
    using KNWaterMarkBasePageView::KNWaterMarkBasePageView;

    // The seal at that size, 42 points from the left edge and its bottom 33 above the page's.
    void setPanImageViewSize(gfx::Size size);
    const std::shared_ptr<ui::ImageView>& panImageView() const { return panImageView_; }
    const std::shared_ptr<KNAdWatermarkItem>& adWatermarkItem() const { return adWatermarkItem_; }
    void setAdWatermarkItem(std::shared_ptr<KNAdWatermarkItem> item) { adWatermarkItem_ = std::move(item); }
    // Moves the seal by the finger's movement, then pulls it back into the page.
    void dragSeal(gfx::Point translation);
    // A seal past an edge comes back flush with it; one larger than the page ends on its right or bottom edge.
    void limitPanImageViewInBounds();
    void layoutSubviews() override;

protected:
    void buildParts() override;

private:
    std::shared_ptr<ui::ImageView> panImageView_;
    std::shared_ptr<KNAdWatermarkItem> adWatermarkItem_;
};

// The stamp: the pager's second page, which hands its taps to the pager so that the saying can be rewritten.
class KNWaterMarkChickenPageView : public KNWaterMarkBasePageView {
public:
    static constexpr double kBandHeight = 113.5;
    static constexpr std::string_view kFromText = "From Kelvor";

    using KNWaterMarkBasePageView::KNWaterMarkBasePageView;
    std::optional<std::string> bgImageName() const override { return "watermark_seal_ji_bg"; }
    double labelShadowOpacity() const override { return 0.5; }
    // The first saying a weather record brought, kept from then on.
    std::optional<std::string> defaultEditLabelText() const override;
    // The saying becomes the record's, laid out at once.
    void setWeatherItem(std::shared_ptr<KNWeatherItem> item) override;
    void layoutSubviews() override;

private:
    mutable std::optional<std::string> defaultWords_;
};
