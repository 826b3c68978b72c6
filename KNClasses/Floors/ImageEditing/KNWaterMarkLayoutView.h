#pragma once
// The watermark templates of the layout family and their common base. Every layout and literature template
// (KNWaterMarkLiteratureView.h) descends from KNWaterMarkLayoutView, which knows whether the page is landscape,
// shrinks a panel on a landscape page and hides the place while it has no text. The layout family (A to E)
// places weather, date and place on a panel of its own, and nothing at all before the page has weather; the
// pager shows A and D, B, C and E are complete templates it does not place. The advert layout shows its
// picture in the bottom-left corner.
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNAdWatermarkItem.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkBasePageView.h"

#include <memory>
#include <optional>
#include <string>

class KNWaterMarkLayoutView : public KNWaterMarkBasePageView {
public:
    static constexpr double kMargin = 12;
    using KNWaterMarkBasePageView::KNWaterMarkBasePageView;
    // Wider than high; a square page is not.
    bool isLandscapeLayout() const { return bounds().width() > bounds().height(); }
    // The panel at its own size, or at 0.8 of it about its centre on a landscape page.
    void fitBgImageViewScale();
    // The place and its pin show only with a place text.
    void checkHiddenLocationInfoOrNot();

protected:
    void buildParts() override;
    // A one-line label at a font size, fitted to at most kFitMaxWidth.
    static void fitLine(ui::Label& label, double pointSize, bool bold = false);
    // The weather item's icon of the style on the weather image view, which takes the icon's size.
    gfx::Size showWeatherIcon(int style);
};

// A band along the photo's foot: icon, temperature and weather words over a divider, date and place.
class KNWaterMarkLayoutAView : public KNWaterMarkLayoutView {
public:
    using KNWaterMarkLayoutView::KNWaterMarkLayoutView;
    bool needShowLocationInfo() const override { return true; }
    const std::shared_ptr<ui::ImageView>& lineImageView() const { return lineImageView_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> lineImageView_;
};

// A vertical card at the left edge: one centred column of icon, temperature, words, date, time, weekday, place.
class KNWaterMarkLayoutBView : public KNWaterMarkLayoutView {
public:
    static constexpr double kPanelHeight = 266;
    using KNWaterMarkLayoutView::KNWaterMarkLayoutView;
    std::optional<std::string> bgImageName() const override { return "watermark_layout2_bg"; }
    gfx::Size labelShadowOffset() const override { return {0, 0}; }
    void layoutSubviews() override;
};

// A caption band above the foot: divider, the caption, weather words with temperature and the date.
class KNWaterMarkLayoutCView : public KNWaterMarkLayoutView {
public:
    static constexpr double kBandHeight = 65;
    static constexpr double kBandBottomGap = 30;
    using KNWaterMarkLayoutView::KNWaterMarkLayoutView;
    std::optional<std::string> defaultEditLabelText() const override { return "你若安好，便是晴天"; }
    const std::shared_ptr<ui::ImageView>& lineImageView() const { return lineImageView_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> lineImageView_;
};

// A card near the top: the icon drawn at 58 x 46 with the temperature under it, words, date and place beside.
class KNWaterMarkLayoutDView : public KNWaterMarkLayoutView {
public:
    using KNWaterMarkLayoutView::KNWaterMarkLayoutView;
    std::optional<std::string> bgImageName() const override { return "watermark_layout4_bg"; }
    bool needShowLocationInfo() const override { return true; }
    void layoutSubviews() override;
};

// A card in the bottom-left corner: icon, temperature and words on top, date and place below.
class KNWaterMarkLayoutEView : public KNWaterMarkLayoutView {
public:
    using KNWaterMarkLayoutView::KNWaterMarkLayoutView;
    std::optional<std::string> bgImageName() const override { return "watermark_layout5_bg"; }
    gfx::Color labelShadowColor() const override { return gfx::Color(0, 0, 0, 0.15); }
    double labelShadowOpacity() const override { return 0.15; }
    gfx::Size labelShadowOffset() const override { return {0, 1.5}; }
    void layoutSubviews() override;
};

// A template's look as its table row gives it: panel, pin, colours, default words and whether it shows the
// place.
struct KNWaterMarkTemplateStyle {
    std::optional<std::string> bgImageName;
    std::string locationIconImageName = "watermark_location";
    gfx::Color labelColor = gfx::Color::whiteColor();
    double shadowOpacity = 0.45;
    gfx::Size shadowOffset = {0, 1};
    gfx::Color shadowColor = gfx::Color::blackColor();
    std::optional<std::string> defaultWords;
    bool showsPlace = true;
};

class KNWaterMarkTemplateView : public KNWaterMarkLayoutView {
public:
    using KNWaterMarkLayoutView::KNWaterMarkLayoutView;
    virtual KNWaterMarkTemplateStyle style() const = 0;
    std::optional<std::string> bgImageName() const override { return style().bgImageName; }
    std::string locationIconImageName() const override { return style().locationIconImageName; }
    gfx::Color labelColor() const override { return style().labelColor; }
    double labelShadowOpacity() const override { return style().shadowOpacity; }
    gfx::Color labelShadowColor() const override { return style().shadowColor; }
    gfx::Size labelShadowOffset() const override { return style().shadowOffset; }
    std::optional<std::string> defaultEditLabelText() const override { return style().defaultWords; }
    bool needShowLocationInfo() const override { return style().showsPlace; }
};

// An advert layout: its picture at half size in the bottom-left corner; no panel, words or place.
class KNWatermarkLayoutCommercialView : public KNWaterMarkLayoutView {
public:
    static std::shared_ptr<KNWatermarkLayoutCommercialView> create(const gfx::Rect& frame, gfx::ImagePtr image);
    using KNWaterMarkLayoutView::KNWaterMarkLayoutView;
    const std::shared_ptr<ui::ImageView>& adWatermarkImageView() const { return adWatermarkImageView_; }
    const std::shared_ptr<KNAdWatermarkItem>& adWatermarkItem() const { return adWatermarkItem_; }
    void setAdWatermarkItem(std::shared_ptr<KNAdWatermarkItem> item) { adWatermarkItem_ = std::move(item); }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> adWatermarkImageView_;
    std::shared_ptr<KNAdWatermarkItem> adWatermarkItem_;
};
