#pragma once
// The bottom panel in which a member picks a date (a birthday): a black toolbar with "取消" and "完成" over a
// date wheel that runs from 1900-01-01 to the moment the panel was made. It slides up over a view and hands
// the chosen date to its delegate as "yyyy-MM-dd"; it stays shown after "完成" (the delegate closes it) and
// slides out after "取消".
//
// Make it with KNView::make<KNDatePickerView>(defaultDate) (the panel over the whole screen) or with a frame
// (the older form: only "完成", the wheel starting now).
//
// Main thread only.

#include "KNClasses/Floors/Components/Widgets/KNPickerViewDelegate.h"
#include "KNClasses/Floors/Components/Widgets/KNSelfHandle.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/base/Date.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Toolbar.h"

#include <memory>
#include <string>

class KNDatePickerView : public KNView {
public:
    static constexpr std::string_view kDateFormat = "yyyy-MM-dd";
    static constexpr std::string_view kLocale = "zh_CN";
    static constexpr std::string_view kMinimumDate = "1900-01-01";
    static constexpr double kSlideDuration = 0.3;

    // The panel over the whole screen, showing `defaultDate`.
    explicit KNDatePickerView(base::Date defaultDate);
    // The older form at `frame`.
    explicit KNDatePickerView(const gfx::Rect& frame);
    ~KNDatePickerView() override;

    // Places the panel just below the view's bottom edge, adds it and slides it up to the view's top.
    void showInView(const ui::ViewPtr& view);
    // Slides the panel down by its height and then takes it off its superview.
    void cancelPicker();

    base::Date date() const { return date_; }
    const ui::DatePickerPtr& dataePicker() const { return dataePicker_; }
    const std::shared_ptr<ui::Toolbar>& toolBar() const { return toolBar_; }
    std::shared_ptr<KNPickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KNPickerViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The toolbar's actions.
    void btnDoneClick();
    void btnCancelClick();

private:
    void build(const gfx::Rect& toolbarFrame, const gfx::Rect& wheelFrame, bool withCancel);
    void dateChanged();

    ui::DatePickerPtr dataePicker_;
    std::shared_ptr<ui::Toolbar> toolBar_;
    base::Date date_;
    std::weak_ptr<KNPickerViewDelegate> delegate_;
    KNSelfHandle<KNDatePickerView> self_{this};
};
