#pragma once
// The bottom panel in which the profile forms take a year (type 0), a month and a year (type 1), or a month and
// a year or "至今" after the last year (type 2): a black toolbar with "取消" and "完成" (and a title) over the
// wheel. The pick goes to the delegate as text: "2008", "2008-3" or "至今".
//
// The year bounds are one pair for the whole process (2000 to 2030 at first): setting a bound on any panel moves
// it for every panel, and a panel's years are rebuilt from them when it is made and when a bound is set on it.
//
// Main thread only.

#include "KNClasses/Floors/Components/Widgets/KNSelfHandle.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/base/Date.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Toolbar.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KNMonthYearPickerView;

// Every call is optional.
class KNMonthYearPickerViewDelegate {
public:
    virtual ~KNMonthYearPickerViewDelegate() = default;
    // After every turn of a column, with the wheel.
    virtual void pickerViewDidChangeDate(ui::PickerView& wheel, const std::string& date) { (void)wheel, (void)date; }
    // "完成", with the wheel.
    virtual void pickerViewDateDidFinish(ui::PickerView& wheel, const std::string& date) { (void)wheel, (void)date; }
    // "取消", with the panel.
    virtual void pickerViewDidCancel(KNMonthYearPickerView& picker) { (void)picker; }
};

class KNMonthYearPickerView : public KNView, public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    static constexpr int32_t kYears = 0;
    static constexpr int32_t kMonthsAndYears = 1;
    static constexpr int32_t kMonthsAndYearsSoFar = 2;
    static constexpr std::string_view kSoFar = "至今";
    static constexpr double kPanelWidth = 320;
    static constexpr double kWheelHeight = 216;
    static constexpr double kToolbarHeight = 44;
    static constexpr double kRowHeight = 44;
    static constexpr double kSlideDuration = 0.4;
    static constexpr int kRowLabelTag = 43;

    static std::shared_ptr<KNMonthYearPickerView> create(int32_t type, std::optional<std::string> title,
                                                         std::weak_ptr<KNMonthYearPickerViewDelegate> delegate);
    KNMonthYearPickerView(int32_t type, std::optional<std::string> title,
                          std::weak_ptr<KNMonthYearPickerViewDelegate> delegate);
    ~KNMonthYearPickerView() override;

    // The shared bounds take the date's year; the other bound follows when it would cross.
    void setMinimumDate(base::Date date);
    void setMaximumDate(base::Date date);
    // Selects the date's year (the first row below the bounds) and, with a month column, its month.
    void setDate(base::Date date, bool animated = false);
    // A picker with "至今" opens on it, its month column emptied.
    void selectSoFar();
    // "2008", "2008-3" or "至今".
    std::string dateStr() const;

    // Slides up from below the view's bottom edge to its top, covering it.
    void showInView(const ui::ViewPtr& view);
    void cancelPicker();
    void btnDoneClick();
    void btnCancelClick();

    int32_t datePickerType() const { return datePickerType_; }
    int monthComponent() const { return month_; }
    int yearComponent() const { return year_; }
    const std::vector<std::string>& months() const { return months_; }
    const std::vector<std::string>& years() const { return years_; }
    const std::shared_ptr<ui::PickerView>& datePickView() const { return datePickView_; }
    const std::shared_ptr<ui::Toolbar>& toolBar() const { return toolBar_; }
    void setDelegate(std::weak_ptr<KNMonthYearPickerViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The twelve standalone month names of the device's language, January first.
    static std::vector<std::string> nameOfMonths();
    // The shared bounds, for tests.
    static std::pair<int, int> yearBounds();

    int numberOfComponentsInPickerView(ui::PickerView& pickerView) override;
    int numberOfRowsInComponent(ui::PickerView& pickerView, int component) override;
    std::optional<double> rowHeightForComponent(ui::PickerView& pickerView, int component) override;
    std::shared_ptr<ui::View> viewForRow(ui::PickerView& pickerView, int row, int component,
                                         std::shared_ptr<ui::View> reusingView) override;
    void didSelectRow(ui::PickerView& pickerView, int row, int component) override;

private:
    void rebuildYears();
    bool soFarSelected() const;

    int32_t datePickerType_;
    int month_ = 1;
    int year_ = 0;
    int components_ = 1;
    std::vector<std::string> months_;
    std::vector<std::string> years_;
    std::weak_ptr<KNMonthYearPickerViewDelegate> delegate_;
    std::shared_ptr<ui::Toolbar> toolBar_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::PickerView> datePickView_;
    KNSelfHandle<KNMonthYearPickerView> self_{this};
};
