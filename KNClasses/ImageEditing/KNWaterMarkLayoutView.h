/*
 * Splits a watermark page into one shared layout and small classes that only answer questions
 * about looks. A template supplies style(); KNWaterMarkTemplateView turns that one value into the
 * separate virtual getters that its bases declare, and the layout asks those for the default words
 * and the place. Most templates are therefore one macro row. Pages that need more, such as a
 * number, words from the weather or an advert picture, are written out as classes and extend
 * buildParts or the layout, calling the inherited version first.
 */
#pragma once
// The watermark templates that the pager shows, as plain pages for now: each places the weather, the date and
// the place as text in a band at the foot of the photo with its editable words above them, in its own colours
// and with its own default words; the number page adds a number, the advert layout its picture. Their own
// artwork comes with the templates' full layouts.
//
// Main thread only.

#include "KNClasses/ImageEditing/KNAdWatermarkItem.h"
#include "KNClasses/ImageEditing/KNWaterMarkBasePageView.h"

#include <memory>
#include <optional>
#include <string>

// The shared layout, usable as a base both with a style row and without one. Its layoutSubviews
// dereferences the labels unchecked, so the parts must have been built before a layout runs.
class KNWaterMarkLayoutView : public KNWaterMarkBasePageView {
public:
    // Used on the left and right, under the date, as the upper limit of the words and around the
    // number in the corner.
    static constexpr double kMargin = 12;
    using KNWaterMarkBasePageView::KNWaterMarkBasePageView;
    // The comparison is strict, so a square page, say 300 by 300, does not count as landscape.
    bool isLandscapeLayout() const { return bounds().width() > bounds().height(); }
    void layoutSubviews() override;

protected:
    // Sets fonts on labels that the base has to have built, so an override calls the inherited
    // version before touching any part.
    void buildParts() override;
};

// A plain template: colours, default words and whether it shows the place, as its table row gives them.
struct KNWaterMarkTemplateStyle {
    // The rows below fill the fields by position, so the order here is part of their meaning.
    // Moving or inserting a field shifts the values in every row; a new one belongs at the end,
    // with a default.
    std::optional<std::string> bgImageName;
    std::string locationIconImageName = "watermark_location";
    gfx::Color labelColor = gfx::Color::whiteColor();
    double shadowOpacity = 0.45;
    gfx::Size shadowOffset = {0, 1};
    gfx::Color shadowColor = gfx::Color::blackColor();
    // With no value, and no words typed, the layout sets an empty string.
    std::optional<std::string> defaultWords;
    // Last, so that a row can leave it out: the rows below stop at the words or earlier, and all
    // of them keep true.
    bool showsPlace = true;
};

// Translates style() into the getters of the base page. A subclass normally overrides style()
// alone; overriding one getter as well would make that getter ignore the row.
class KNWaterMarkTemplateView : public KNWaterMarkLayoutView {
public:
    using KNWaterMarkLayoutView::KNWaterMarkLayoutView;
    // Built anew for each getter call, so it should stay a plain constant value without side
    // effects.
    virtual KNWaterMarkTemplateStyle style() const = 0;
    // Returns a copy, as do the other getters that hand out strings: the style is a temporary, and
    // a reference into it would dangle once the call ends.
    std::optional<std::string> bgImageName() const override { return style().bgImageName; }
    std::string locationIconImageName() const override { return style().locationIconImageName; }
    gfx::Color labelColor() const override { return style().labelColor; }
    double labelShadowOpacity() const override { return style().shadowOpacity; }
    gfx::Color labelShadowColor() const override { return style().shadowColor; }
    gfx::Size labelShadowOffset() const override { return style().shadowOffset; }
    std::optional<std::string> defaultEditLabelText() const override { return style().defaultWords; }
    bool needShowLocationInfo() const override { return style().showsPlace; }
};

// The braces of a row do not shield its commas from the preprocessor, which would split the row
// into many arguments. The variadic part takes them all and puts them back, commas included, as
// one initializer behind the type name. The row itself supplies the closing semicolon.
#define KN_WATERMARK_TEMPLATE(Name, ...)                                                                               \
    class Name : public KNWaterMarkTemplateView {                                                                      \
    public:                                                                                                            \
        using KNWaterMarkTemplateView::KNWaterMarkTemplateView;                                                        \
        KNWaterMarkTemplateStyle style() const override { return KNWaterMarkTemplateStyle __VA_ARGS__; }               \
    }

// An empty row takes every default: no background name, white text, a black shadow at 0.45, no
// words of its own, place shown. This class and the next look alike but remain distinct types.
KN_WATERMARK_TEMPLATE(KNWaterMarkLayoutAView, {});
KN_WATERMARK_TEMPLATE(KNWaterMarkLayoutDView, {});
// Dark text with shadow opacity 0. The shadow's offset and colour must still be written, because
// the words are the seventh value and nothing before them can be skipped.
KN_WATERMARK_TEMPLATE(KNWaterMarkLiteratureFView,
                      {"watermark_09_mail_bg",
                       "watermark_19_location_icon",
                       gfx::Color(0.2, 0.2, 0.2),
                       0,
                       {0, 0},
                       gfx::Color::blackColor(),
                       "窗外放晴了，屋内仍继续下雨。我微笑，并不等于我快乐。我撑伞，并非是为了避雨。"});
// Shares its background name with the row above but sets white text, so it carries a strong
// shadow, 0.8 opaque and offset 1.5 downwards.
KN_WATERMARK_TEMPLATE(KNWaterMarkLiteratureGView, {"watermark_09_mail_bg",
                                                   "watermark_location",
                                                   gfx::Color::whiteColor(),
                                                   0.8,
                                                   {0, 1.5},
                                                   gfx::Color::blackColor(),
                                                   "爱你一万年！"});
KN_WATERMARK_TEMPLATE(KNWaterMarkLiteratureIView, {"watermark_12_bg",
                                                   "watermark_location",
                                                   gfx::Color::whiteColor(),
                                                   0.5,
                                                   {0, 2},
                                                   gfx::Color::blackColor(),
                                                   std::nullopt});
// The leading nullopt stands for no background name; it cannot be dropped, or the icon name would
// slide into its place.
KN_WATERMARK_TEMPLATE(KNWaterMarkLiteratureJView, {std::nullopt,
                                                   "watermark_location",
                                                   gfx::Color::whiteColor(),
                                                   0.5,
                                                   {0, 1},
                                                   gfx::Color::blackColor(),
                                                   std::nullopt});
KN_WATERMARK_TEMPLATE(KNWaterMarkLiteratureKView, {"watermark_04_bg",
                                                   "watermark_04_location_icon",
                                                   gfx::Color::whiteColor(),
                                                   0.5,
                                                   {0, 0},
                                                   gfx::Color::blackColor(),
                                                   std::nullopt});
// The 0.45 and the offset of 0 and 1 equal the defaults and are spelled out only to reach the
// words. A changed default in the struct would not reach this row.
KN_WATERMARK_TEMPLATE(KNWaterMarkLiteratureLView, {"watermark_05_bg",
                                                   "watermark_05_location_icon",
                                                   gfx::Color::whiteColor(),
                                                   0.45,
                                                   {0, 1},
                                                   gfx::Color::blackColor(),
                                                   "我"});
// The 80.0 makes the division a floating-point one, about 0.31; with plain integers 80 / 255 would
// be 0.
KN_WATERMARK_TEMPLATE(KNWaterMarkLiteratureMView, {"watermark_08_bg",
                                                   "watermark_08_location_icon",
                                                   gfx::Color::white(80.0 / 255),
                                                   0,
                                                   {0, 0},
                                                   gfx::Color::blackColor(),
                                                   "云南之旅!"});
// The one row with a white shadow, set under dark grey text.
KN_WATERMARK_TEMPLATE(KNWaterMarkLiteratureNView, {std::nullopt,
                                                   "watermark_location",
                                                   gfx::Color::white(80.0 / 255),
                                                   0.5,
                                                   {0, 1},
                                                   gfx::Color::whiteColor(),
                                                   "来，说茄子！！！"});
KN_WATERMARK_TEMPLATE(KNWaterMarkLiteratureOView, {"watermark_09_mail_bg",
                                                   "watermark_09_mail_location",
                                                   gfx::Color(0.2, 0.2, 0.2),
                                                   0,
                                                   {0, 1},
                                                   gfx::Color::blackColor(),
                                                   "“外星人"});

#undef KN_WATERMARK_TEMPLATE

// The number page: a two-digit number, 18 when new, which the member sets in the pager's picker.
class KNWaterMarkLiteratureHView : public KNWaterMarkTemplateView {
public:
    static constexpr uint32_t kFirstNumber = 18;
    using KNWaterMarkTemplateView::KNWaterMarkTemplateView;
    // Written by hand because a macro row can give a class style() and nothing else, while this
    // page also overrides buildParts and the layout.
    KNWaterMarkTemplateStyle style() const override {
        return {"watermark_05_bg",        "watermark_location", gfx::Color::whiteColor(), 0, {0, 0},
                gfx::Color::blackColor(), std::nullopt};
    }
    void layoutSubviews() override;

protected:
    void buildParts() override;
};

// The stamp whose words are the weather's saying until the member writes own words.
class KNWaterMarkChickenPageView : public KNWaterMarkLayoutView {
public:
    using KNWaterMarkLayoutView::KNWaterMarkLayoutView;
    // The first saying the weather brought, kept from then on.
    std::optional<std::string> defaultEditLabelText() const override;
    // This page skips the template class and its style, so it answers the place question itself.
    bool needShowLocationInfo() const override { return true; }

private:
    // Mutable because the const getter fills it on first use. Once set it is not replaced, so a
    // later weather report leaves the default words as they were.
    mutable std::optional<std::string> defaultWords_;
};

// An advert layout: its picture at half size on the foot of the page, left-aligned.
class KNWatermarkLayoutCommercialView : public KNWaterMarkLayoutView {
public:
    // The one place that fills adWatermarkImageView_; a page made through the inherited
    // constructors keeps it null.
    static std::shared_ptr<KNWatermarkLayoutCommercialView> create(const gfx::Rect& frame, gfx::ImagePtr image);
    using KNWaterMarkLayoutView::KNWaterMarkLayoutView;
    const std::shared_ptr<ui::ImageView>& adWatermarkImageView() const { return adWatermarkImageView_; }
    // Null until setAdWatermarkItem is called; the layout does not use it.
    const std::shared_ptr<KNAdWatermarkItem>& adWatermarkItem() const { return adWatermarkItem_; }
    void setAdWatermarkItem(std::shared_ptr<KNAdWatermarkItem> item) { adWatermarkItem_ = std::move(item); }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> adWatermarkImageView_;
    std::shared_ptr<KNAdWatermarkItem> adWatermarkItem_;
};
