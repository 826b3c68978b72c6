#pragma once
// The strip of watermark templates laid over the photo in the watermark editor: one page per template, as
// large as the pager, swiped one at a time, with dots at the foot. Taps on a template's words raise a text bar
// over the keyboard, taps on its number a picker of 1 to 99. The pager fetches the weather at the current
// place (the location cache, then the weather parser) and hands it to every page, puts the delegate's advert
// watermarks between the fixed templates at their places, and keeps the member's choice in a watermark state,
// which the editor hands on when the member confirms.
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNAdWatermarkItem.h"
#include "KNClasses/Floors/ImageEditing/KNPushUpTextView.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkBasePageView.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkNumberPicker.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkState.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkWeather.h"

#include "platform/gfx/Image.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class KNWaterMarkScrollView;

class KNWaterMarkScrollViewDelegate {
public:
    virtual ~KNWaterMarkScrollViewDelegate() = default;
    // After every movement of the strip.
    virtual void waterMarkScrollViewDidScroll(KNWaterMarkScrollView& pager) = 0;
    // The advert watermarks to show, in ascending page order; none by default.
    virtual std::optional<std::vector<std::shared_ptr<KNAdWatermarkItem>>> watermarkItemArrayOfAdWatermarks() {
        return std::nullopt;
    }
};

class KNWaterMarkScrollView : public ui::ScrollView,
                              public ui::ScrollViewDelegate,
                              public ui::TextFieldDelegate,
                              public KNWaterMarkBasePageViewDelegate {
public:
    static constexpr size_t kFixedPageCount = 16;
    static constexpr int kNumberRows = KNWaterMarkNumberPicker::kNumberRows;
    static constexpr int kTextBarTag = 10003;
    static constexpr double kNumberPickerHeight = KNWaterMarkNumberPicker::kHeight;
    static constexpr double kSealSide = 95;
    static constexpr std::string_view kLoadingText = "正刷新...";
    static constexpr std::string_view keyForLoacationCache = KNWaterMarkWeather::keyForLoacationCache;

    // The editor's pager over the displayed picture: adopts the state and puts back the page view the state
    // remembers from an earlier visit, with its words and number.
    static std::shared_ptr<KNWaterMarkScrollView> create(const gfx::Rect& frame,
                                                         std::shared_ptr<KNWaterMarkState> state,
                                                         std::weak_ptr<KNWaterMarkScrollViewDelegate> delegate);
    // A fresh state and type 0.
    static std::shared_ptr<KNWaterMarkScrollView> create(const gfx::Rect& frame);
    explicit KNWaterMarkScrollView(const gfx::Rect& frame);
    ~KNWaterMarkScrollView() override;

    static bool isChickenSealWaterMark(const KNWaterMarkBasePageView* page);

    // --- Choice and state
    const std::shared_ptr<KNWaterMarkState>& waterMarkState() const { return waterMarkState_; }
    void setWaterMarkState(std::shared_ptr<KNWaterMarkState> state);
    int32_t type() const { return type_; }
    // Rebuilds the sixteen fixed pages, without adverts, on page 0.
    void setType(int32_t type);
    const std::shared_ptr<KNWeatherItem>& weatherItem() const { return weatherItem_; }
    void setWeatherItem(std::shared_ptr<KNWeatherItem> item);
    uint32_t selectedPageIndex() const { return selectedPageIndex_; }
    void setSelectedPageIndex(uint32_t index, bool animated = false);
    std::shared_ptr<KNWaterMarkBasePageView> selectedBasePageView() const;
    // Puts a page view in place of the selected page.
    void setSelectPageView(const std::shared_ptr<KNWaterMarkBasePageView>& page);
    void addWaterMarkPageView(const std::shared_ptr<KNWaterMarkBasePageView>& page);
    const std::vector<std::shared_ptr<KNWaterMarkBasePageView>>& pagesArray() const { return pagesArray_; }
    void setWatermarkDelegate(std::weak_ptr<KNWaterMarkScrollViewDelegate> delegate) {
        watermarkDelegate_ = std::move(delegate);
    }

    // --- Weather: the editor calls it each time its screen is about to appear.
    void startUpdateWeather();
    KNWeatherPaser& weatherParser() { return weather_->parser(); }
    static void saveLocationCacheToUserDefault(const KCLocationCache& cache) {
        KNWaterMarkWeather::saveLocationCacheToUserDefault(cache);
    }
    static std::shared_ptr<KCLocationCache> readLoacationCacheFromUserDefault() {
        return KNWaterMarkWeather::readLoacationCacheFromUserDefault();
    }

    // --- Parts
    const std::shared_ptr<ui::PageControl>& pageControl() const { return pageControl_; }
    const std::shared_ptr<ui::PickerView>& numPickerView() const { return numberPicker_->view(); }
    const std::shared_ptr<KNPushUpTextView>& pushUpTextView() const { return pushUpTextView_; }
    void buildPushUpTextView();
    void setNumPickerViewAnimationHidden(bool hidden) { numberPicker_->setAnimationHidden(hidden); }
    // The row under a tap on the picker is chosen at once.
    void tapNumPickerView(gfx::Point pointInPicker) { numberPicker_->tap(pointInPicker); }
    // The selected page at the screen's resolution.
    gfx::ImagePtr renderSelectedPageViewAsImage();

    gfx::Rect frameForPageIndex(size_t index) const;
    uint32_t computeNewCurrentPageIndex() const;
    void layoutSubviews() override;

    // --- Delegates
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    bool editLabelTap(KNWaterMarkBasePageView& page) override;
    bool editNumberViewTap(KNWaterMarkBasePageView& page, uint32_t number) override;
    bool tapOtherArea(KNWaterMarkBasePageView& page) override;
    void textFieldDidBeginEditing(ui::TextField& textField) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;
    void textFieldDidEndEditing(ui::TextField& textField) override;
    std::shared_ptr<ui::View> viewForRow(ui::PickerView& pickerView, int row, int component,
                                         std::shared_ptr<ui::View> reusingView) {
        return numberPicker_->viewForRow(pickerView, row, component, std::move(reusingView));
    }
    void didSelectRow(ui::PickerView& pickerView, int row, int component) {
        numberPicker_->didSelectRow(pickerView, row, component);
    }

private:
    // The number picker and the weather, made once the pager is shared.
    void makeParts();
    void initialParam();
    void tileAllPage();
    void insertAdWatermarks();
    void resetContentSize();
    void resetContentOffsetFromSelectPageIndex(bool animated);
    void buildPageControl();
    void resetPageControlFrame();
    void showLoading();
    void hiddenLoading();
    void endTextEditing(ui::TextField& textField);
    std::weak_ptr<KNWaterMarkScrollView> weakSelf();

    std::shared_ptr<ui::PageControl> pageControl_;
    std::shared_ptr<KNPushUpTextView> pushUpTextView_;
    std::shared_ptr<KNWeatherItem> weatherItem_;
    uint32_t selectedPageIndex_ = 0;
    std::shared_ptr<KNWaterMarkState> waterMarkState_;
    std::vector<std::shared_ptr<KNWaterMarkBasePageView>> pagesArray_;
    int32_t type_ = 0;
    std::weak_ptr<KNWaterMarkScrollViewDelegate> watermarkDelegate_;
    bool movingToSelection_ = false;

    // The parts.
    std::shared_ptr<KNWaterMarkNumberPicker> numberPicker_;
    std::shared_ptr<KNWaterMarkWeather> weather_;
};
