#pragma once
// The common base of every watermark template: a page as large as the photo it lies on, with the parts any
// template may show (background, weather picture and title, temperature, PM2.5, place with its icon, date,
// week day, time, a "from" line, a picture of words, editable lines of words and a number). The base gives the
// labels their look, fills the weather parts from a record, and turns taps into three delegate calls: on the
// number, on editable words, elsewhere. Templates place the parts in their layoutSubviews and may change the
// look through the virtual operations, which the base reads while it builds, so make pages with make<T>().
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNWeatherItem.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KNWaterMarkBasePageView;

// The editable number of a template: digits shown in flip cards. The page reads and writes only its value.
class KNFlipNumberView : public ui::View {
public:
    static std::shared_ptr<KNFlipNumberView> create(const gfx::Rect& frame = {});
    explicit KNFlipNumberView(const gfx::Rect& frame = {});
    uint32_t value() const { return value_; }
    void setValue(uint32_t value);
    const std::shared_ptr<ui::Label>& digits() const { return digits_; }
    void layoutSubviews() override;

private:
    uint32_t value_ = 0;
    std::shared_ptr<ui::Label> digits_;
};

class KNWaterMarkBasePageViewDelegate {
public:
    virtual ~KNWaterMarkBasePageViewDelegate() = default;
    // Each answers whether the delegate took the tap; one that does not goes on to the next kind.
    virtual bool editLabelTap(KNWaterMarkBasePageView& page) {
        (void)page;
        return false;
    }
    virtual bool editNumberViewTap(KNWaterMarkBasePageView& page, uint32_t number) {
        (void)page;
        (void)number;
        return false;
    }
    virtual bool tapOtherArea(KNWaterMarkBasePageView& page) {
        (void)page;
        return false;
    }
};

class KNWaterMarkBasePageView : public KNView {
public:
    // Watermark pictures are stored at twice their display size.
    static constexpr double kFitMaxWidth = 85;

    template <class T = KNWaterMarkBasePageView> static std::shared_ptr<T> make(const gfx::Rect& frame) {
        auto page = KNView::make<T>(frame);
        static_cast<KNWaterMarkBasePageView&>(*page).buildParts();
        return page;
    }
    explicit KNWaterMarkBasePageView(const gfx::Rect& frame = {});

    // --- What templates change
    virtual std::optional<std::string> bgImageName() const { return std::nullopt; }
    virtual std::string locationIconImageName() const { return "watermark_location"; }
    virtual gfx::Color labelColor() const { return gfx::Color::whiteColor(); }
    virtual double labelShadowOpacity() const { return 0.45; }
    virtual gfx::Color labelShadowColor() const { return gfx::Color::blackColor(); }
    virtual gfx::Size labelShadowOffset() const { return {0, 1}; }
    // The words a cleared editable label shows; none in the base.
    virtual std::optional<std::string> defaultEditLabelText() const { return std::nullopt; }
    virtual std::string defaultLocationTextString() const { return "这里"; }
    virtual bool needShowLocationInfo() const { return needShowLocationInfo_; }
    void setNeedShowLocationInfo(bool show) { needShowLocationInfo_ = show; }
    // Fills the weather parts and stamps the record with the present moment.
    virtual void setWeatherItem(std::shared_ptr<KNWeatherItem> item);
    void layoutSubviews() override;

    // --- Building blocks for templates
    std::shared_ptr<ui::Label> labelWithFont(const std::optional<gfx::Font>& font, const gfx::Color& color) const;
    // Registers a label as editable once.
    void setLabelEditable(const std::shared_ptr<ui::Label>& label);
    // Replaces the first editable label; the caller registers the new one.
    void setEditLabel(std::shared_ptr<ui::Label> label);
    // The tapped label shows the words, or the default words when they are empty.
    void setEditLabelText(const std::string& text);
    void setEditNumber(uint32_t number);
    uint32_t editNumber() const;
    // One line no wider than kFitMaxWidth, tail-truncated.
    static void fitStringMaxWidth(ui::Label& label);
    static void fitStringMaxSize(ui::Label& label, gfx::Size maxSize);
    // The skin's picture at half its stored size.
    static gfx::ImagePtr oneScaleImageForKey(std::string_view key);
    // The tap at a point of the page.
    void basePageTap(gfx::Point point);

    // The page's place among the pager's fixed templates, which statistics name it by; none for an advert.
    std::optional<uint32_t> templateIndex() const { return templateIndex_; }
    void setTemplateIndex(std::optional<uint32_t> index) { templateIndex_ = index; }

    void setDelegate(std::weak_ptr<KNWaterMarkBasePageViewDelegate> delegate) { delegate_ = std::move(delegate); }
    bool hasDelegate() const { return !delegate_.expired(); }

    const std::shared_ptr<KNWeatherItem>& weatherItem() const { return weatherItem_; }
    const std::shared_ptr<ui::ImageView>& bgImageView() const { return bgImageView_; }
    const std::shared_ptr<ui::ImageView>& weatherTypeImageView() const { return weatherTypeImageView_; }
    const std::shared_ptr<ui::Label>& weatherTypeLabel() const { return weatherTypeLabel_; }
    const std::shared_ptr<ui::Label>& temperatureLabel() const { return temperatureLabel_; }
    const std::shared_ptr<ui::Label>& pmValueLabel() const { return pmValueLabel_; }
    const std::shared_ptr<ui::Label>& locationLabel() const { return locationLabel_; }
    const std::shared_ptr<ui::ImageView>& locationIconImageView() const { return locationIconImageView_; }
    const std::shared_ptr<ui::Label>& weekLabel() const { return weekLabel_; }
    const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<ui::Label>& editLabel() const { return editLabel_; }
    const std::shared_ptr<ui::Label>& activeEditLabel() const { return activeEditLabel_; }
    const std::shared_ptr<ui::Label>& fromLabel() const { return fromLabel_; }
    const std::shared_ptr<ui::ImageView>& literatureImageView() const { return literatureImageView_; }
    const std::shared_ptr<KNFlipNumberView>& numberView() const { return numberView_; }
    void setNumberView(std::shared_ptr<KNFlipNumberView> view) { numberView_ = std::move(view); }
    const std::vector<std::shared_ptr<ui::Label>>& editLabelArray() const { return editLabelArray_; }

protected:
    // Runs once the page is made, so that the templates' answers shape it.
    virtual void buildParts();

private:
    std::shared_ptr<KNWeatherItem> weatherItem_;
    std::shared_ptr<ui::ImageView> bgImageView_;
    std::shared_ptr<ui::ImageView> weatherTypeImageView_;
    std::shared_ptr<ui::Label> weatherTypeLabel_;
    std::shared_ptr<ui::Label> temperatureLabel_;
    std::shared_ptr<ui::Label> pmValueLabel_;
    std::shared_ptr<ui::Label> locationLabel_;
    std::shared_ptr<ui::ImageView> locationIconImageView_;
    std::shared_ptr<ui::Label> weekLabel_;
    std::shared_ptr<ui::Label> dateLabel_;
    std::shared_ptr<ui::Label> timeLabel_;
    std::shared_ptr<ui::Label> editLabel_;
    std::shared_ptr<ui::Label> activeEditLabel_;
    std::shared_ptr<ui::Label> fromLabel_;
    std::shared_ptr<ui::ImageView> literatureImageView_;
    std::shared_ptr<KNFlipNumberView> numberView_;
    std::vector<std::shared_ptr<ui::Label>> editLabelArray_;
    std::weak_ptr<KNWaterMarkBasePageViewDelegate> delegate_;
    bool needShowLocationInfo_ = false;
    std::optional<uint32_t> templateIndex_;
};
