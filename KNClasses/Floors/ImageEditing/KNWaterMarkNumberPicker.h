#pragma once
// The watermark pager's picker of 1 to 99 for a template's number: it slides up from the bottom of the view
// that holds the pager, starts at the page's number, and gives the page the row chosen (a tap on a row
// chooses it at once).
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNWaterMarkBasePageView.h"

#include "platform/ui/PickerView.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>

class KNWaterMarkNumberPicker final : public ui::PickerViewDataSource,
                                      public ui::PickerViewDelegate,
                                      public std::enable_shared_from_this<KNWaterMarkNumberPicker> {
public:
    static constexpr int kNumberRows = 99;
    static constexpr double kHeight = 220;

    using SelectedPage = std::function<std::shared_ptr<KNWaterMarkBasePageView>()>;
    // The pager the picker serves, and the page whose number it sets.
    KNWaterMarkNumberPicker(ui::View& pager, SelectedPage selectedPage)
        : pager_(pager), selectedPage_(std::move(selectedPage)) {}

    const std::shared_ptr<ui::PickerView>& view() const { return view_; }
    void build();
    void setAnimationHidden(bool hidden);
    void tap(gfx::Point pointInPicker);

    int numberOfComponentsInPickerView(ui::PickerView& pickerView) override;
    int numberOfRowsInComponent(ui::PickerView& pickerView, int component) override;
    std::optional<double> widthForComponent(ui::PickerView& pickerView, int component) override;
    std::shared_ptr<ui::View> viewForRow(ui::PickerView& pickerView, int row, int component,
                                         std::shared_ptr<ui::View> reusingView) override;
    void didSelectRow(ui::PickerView& pickerView, int row, int component) override;

private:
    ui::View& pager_;
    SelectedPage selectedPage_;
    std::shared_ptr<ui::PickerView> view_;
};
