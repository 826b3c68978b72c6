#pragma once
// The bottom panel in which the member picks a province and one of its cities on a two-column wheel, under a
// toolbar with "取消" and "完成". Style 0 reads the hometown table, any other style the present-location
// table ("hometown" and "workOrStudyArea" property lists of the bundle). The current pick changes in place
// as the wheel turns, so an owner that must keep a confirmed pick copies it.
//
// The panel covers the screen.
//
// Main thread only.

#include "KNClasses/Floors/Components/Widgets/KNSelfHandle.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/base/Value.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Toolbar.h"

#include <cstdint>
#include <memory>
#include <string>

// One pick: the texts as the table gives them.
struct KNLocation {
    std::string province;
    std::string cityName;
    std::string cityID;
    friend bool operator==(const KNLocation&, const KNLocation&) = default;
};

class KNAreaPickerView;

class KNAreaPickerDelegate {
public:
    virtual ~KNAreaPickerDelegate() = default;
    // "完成": the panel stays shown until the owner calls cancelPicker.
    virtual void pickerAreaDidFinish(KNAreaPickerView& picker) { (void)picker; }
    // "取消": the panel hides itself right after.
    virtual void pickerAreaDidCancel(KNAreaPickerView& picker) { (void)picker; }
};

class KNAreaPickerView : public KNView, public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    static constexpr double kPanelWidth = 320;
    static constexpr double kWheelHeight = 216;
    static constexpr double kToolbarHeight = 44;
    static constexpr double kSlideDuration = 0.3;

    // initWithStyle:delegate:
    static std::shared_ptr<KNAreaPickerView> create(int32_t style, std::weak_ptr<KNAreaPickerDelegate> delegate);
    KNAreaPickerView(int32_t style, std::weak_ptr<KNAreaPickerDelegate> delegate);
    ~KNAreaPickerView() override;

    // Slides up from below the view's bottom edge to its top.
    void showInView(const ui::ViewPtr& view);
    // Slides down by its height and leaves its superview.
    void cancelPicker();

    int32_t pickerStyle() const { return pickerStyle_; }
    const KNLocation& locate() const { return locate_; }
    const base::Array& provinces() const { return provinces_; }
    const std::shared_ptr<ui::PickerView>& locatePicker() const { return locatePicker_; }
    const std::shared_ptr<ui::Toolbar>& toolBar() const { return toolBar_; }
    void setDelegate(std::weak_ptr<KNAreaPickerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The toolbar's actions.
    void done();
    void cancel();

    int numberOfComponentsInPickerView(ui::PickerView& pickerView) override;
    int numberOfRowsInComponent(ui::PickerView& pickerView, int component) override;
    std::optional<std::string> titleForRow(ui::PickerView& pickerView, int row, int component) override;
    void didSelectRow(ui::PickerView& pickerView, int row, int component) override;

private:
    // The province's name and its first city into the pick.
    void pickProvince(size_t index);
    void pickCity(size_t index);

    int32_t pickerStyle_;
    std::weak_ptr<KNAreaPickerDelegate> delegate_;
    base::Array provinces_;
    base::Array cities_;
    KNLocation locate_;
    std::shared_ptr<ui::PickerView> locatePicker_;
    std::shared_ptr<ui::Toolbar> toolBar_;
    KNSelfHandle<KNAreaPickerView> self_{this};
};
