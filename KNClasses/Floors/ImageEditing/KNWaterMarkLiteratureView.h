#pragma once
// The literature watermarks: captions, often editable, with artwork, the date and the place, as a letter, a
// love note, a birthday cake, a night sky, a route sign, a travel note or a camera band. The pager shows F to O
// (ten pages); A to E are complete templates it does not place. Each lays out whether or not weather has come
// (without it the date is empty) and hides the place and its pin while the place has no text, except the place
// sign J, which says "这里" then.
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNWaterMarkLayoutView.h"

#include <memory>
#include <optional>
#include <string>

// A page-wide colour with a hole: the frame artwork of the coloured card shows the photo inside it.
class FillColorBeyondFrameView : public ui::View {
public:
    FillColorBeyondFrameView(const gfx::Rect& frame, gfx::Color fillColor, gfx::Rect protectFillFrame);
    const gfx::Color& fillColor() const { return fillColor_; }
    const gfx::Rect& protectFillFrame() const { return protectFillFrame_; }
    void setProtectFillFrame(gfx::Rect frame);
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    gfx::Color fillColor_;
    gfx::Rect protectFillFrame_;
};

// The common steps of the family's layouts.
class KNWaterMarkLiteratureView : public KNWaterMarkTemplateView {
public:
    using KNWaterMarkTemplateView::KNWaterMarkTemplateView;

protected:
    // The panel as a band of that height along the page's foot, its parts free to stand out of it.
    ui::View& footBand(double height);
    // A caption or place fitted into a box, at a point size, optionally breaking between any characters.
    static void fitBox(ui::Label& label, const gfx::Font& font, gfx::Size box, bool characterWrap = false);
    // The skin's picture at half scale, given only while the view has none; the view takes its size.
    static void showHalfScale(ui::ImageView& view, std::string_view key);
    // The skin's picture redrawn to a size, given only while the view has none.
    static void showRedrawn(ui::ImageView& view, std::string_view key, gfx::Size size);
    // The weather record's moment in the pattern; empty without one.
    std::string dateText(std::string_view pattern) const;
    // The pin at its picture's size.
    void resetPinSize();
    // An empty caption takes the template's words.
    void fillEmptyCaption();
    std::shared_ptr<ui::Label> madeLabel(std::shared_ptr<ui::Label>& label, const gfx::Font& font);
    // The route and travel notes' row: the clock at its place, then the date, the pin and the place beside it.
    void layoutClockRow(ui::ImageView& clock, double left, double bottom);
    std::shared_ptr<ui::ImageView> madeImageView(std::shared_ptr<ui::ImageView>& view, std::string_view key,
                                                 bool halfScale = true);
};

// Two captions, each with its own default words when cleared.
class KNWaterMarkTwoCaptionView : public KNWaterMarkLiteratureView {
public:
    using KNWaterMarkLiteratureView::KNWaterMarkLiteratureView;
    virtual std::string defaultEditLabelTextAddition() const = 0;
    std::optional<std::string> defaultEditLabelText() const override;
    const std::shared_ptr<ui::Label>& secondEditLabel() const { return secondEditLabel_; }

protected:
    // The second caption, made once and tapped after the first.
    ui::Label& secondCaption(double pointSize);

private:
    std::shared_ptr<ui::Label> secondEditLabel_;
};

// A love note over a tinted page.
class KNWaterMarkLiteratureAView : public KNWaterMarkLiteratureView {
public:
    using KNWaterMarkLiteratureView::KNWaterMarkLiteratureView;
    KNWaterMarkTemplateStyle style() const override;
    const std::shared_ptr<ui::ImageView>& overlayImageView() const { return overlayImageView_; }
    void layoutSubviews() override;

protected:
    void layoutOverlay();

private:
    std::shared_ptr<ui::ImageView> overlayImageView_;
};

// A night over a tinted page, without caption.
class KNWaterMarkLiteratureBView : public KNWaterMarkLiteratureAView {
public:
    static constexpr int kNightTag = 1033;
    using KNWaterMarkLiteratureAView::KNWaterMarkLiteratureAView;
    KNWaterMarkTemplateStyle style() const override;
    void layoutSubviews() override;
};

// Graduation: the hat, a caption and the date on a band.
class KNWaterMarkLiteratureCView : public KNWaterMarkLiteratureView {
public:
    using KNWaterMarkLiteratureView::KNWaterMarkLiteratureView;
    KNWaterMarkTemplateStyle style() const override;
    void layoutSubviews() override;
};

// A framed card on a coloured page: the photo shows through the frame.
class KNWaterMarkLiteratureDView : public KNWaterMarkLiteratureView {
public:
    using KNWaterMarkLiteratureView::KNWaterMarkLiteratureView;
    KNWaterMarkTemplateStyle style() const override;
    const std::shared_ptr<FillColorBeyondFrameView>& fillColorView() const { return fillColorView_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<FillColorBeyondFrameView> fillColorView_;
};

// An exam notice over its caption.
class KNWaterMarkLiteratureEView : public KNWaterMarkLiteratureView {
public:
    using KNWaterMarkLiteratureView::KNWaterMarkLiteratureView;
    KNWaterMarkTemplateStyle style() const override;
    void layoutSubviews() override;
};

// A letter with a big day number and a face.
class KNWaterMarkLiteratureFView : public KNWaterMarkLiteratureView {
public:
    using KNWaterMarkLiteratureView::KNWaterMarkLiteratureView;
    KNWaterMarkTemplateStyle style() const override;
    const std::shared_ptr<ui::Label>& dayLabel() const { return dayLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> dayLabel_;
    std::shared_ptr<ui::ImageView> lineImageView_;
};

// A letter with a gift box.
class KNWaterMarkLiteratureGView : public KNWaterMarkLiteratureView {
public:
    using KNWaterMarkLiteratureView::KNWaterMarkLiteratureView;
    KNWaterMarkTemplateStyle style() const override;
    void layoutSubviews() override;
};

// A birthday cake with an age counter (18 when new, 1 to 99 through the pager) and a date the member may
// rewrite until the next weather record.
class KNWaterMarkLiteratureHView : public KNWaterMarkLiteratureView {
public:
    static constexpr uint32_t kFirstNumber = 18;
    using KNWaterMarkLiteratureView::KNWaterMarkLiteratureView;
    KNWaterMarkTemplateStyle style() const override;
    void setWeatherItem(std::shared_ptr<KNWeatherItem> item) override;
    void layoutSubviews() override;

protected:
    void buildParts() override;
};

// A night sky across the top.
class KNWaterMarkLiteratureIView : public KNWaterMarkLiteratureView {
public:
    using KNWaterMarkLiteratureView::KNWaterMarkLiteratureView;
    KNWaterMarkTemplateStyle style() const override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> moonImageView_;
};

// A place sign: "我在" over the place, right-aligned along the foot.
class KNWaterMarkLiteratureJView : public KNWaterMarkLiteratureView {
public:
    using KNWaterMarkLiteratureView::KNWaterMarkLiteratureView;
    KNWaterMarkTemplateStyle style() const override;
    const std::shared_ptr<ui::Label>& additionLabel() const { return additionLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> additionLabel_;
};

// A route sign.
class KNWaterMarkLiteratureKView : public KNWaterMarkLiteratureView {
public:
    using KNWaterMarkLiteratureView::KNWaterMarkLiteratureView;
    KNWaterMarkTemplateStyle style() const override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> timeIconImageView_;
};

// Two captions either side of a heart, over a cup.
class KNWaterMarkLiteratureLView : public KNWaterMarkTwoCaptionView {
public:
    using KNWaterMarkTwoCaptionView::KNWaterMarkTwoCaptionView;
    KNWaterMarkTemplateStyle style() const override;
    std::string defaultEditLabelTextAddition() const override { return "你"; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> loveIconImageView_;
    std::shared_ptr<ui::ImageView> lineImageView_;
    std::shared_ptr<ui::ImageView> timeIconImageView_;
};

// A travel note.
class KNWaterMarkLiteratureMView : public KNWaterMarkLiteratureView {
public:
    using KNWaterMarkLiteratureView::KNWaterMarkLiteratureView;
    KNWaterMarkTemplateStyle style() const override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> timeIconImageView_;
};

// A translucent camera band naming the phone.
class KNWaterMarkLiteratureNView : public KNWaterMarkLiteratureView {
public:
    using KNWaterMarkLiteratureView::KNWaterMarkLiteratureView;
    KNWaterMarkTemplateStyle style() const override;
    const std::shared_ptr<ui::Label>& cameraInfoLabel() const { return cameraInfoLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> cameraInfoLabel_;
};

// A letter to the aliens, two captions.
class KNWaterMarkLiteratureOView : public KNWaterMarkTwoCaptionView {
public:
    using KNWaterMarkTwoCaptionView::KNWaterMarkTwoCaptionView;
    KNWaterMarkTemplateStyle style() const override;
    std::string defaultEditLabelTextAddition() const override { return "把我带走吧~~~~~~"; }
    void layoutSubviews() override;
};
