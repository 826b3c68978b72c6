#pragma once
// The bottom panel from which the member picks the department of a university: a one-column wheel under a
// toolbar with "取消" and "完成". It always offers at least one entry: without any usable department it offers
// "其它院系" with id 0.
//
// Main thread only.

#include "KNClasses/Floors/Components/Widgets/KNSelfHandle.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/base/Value.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Toolbar.h"

#include <memory>
#include <string>
#include <vector>

struct KNNSearchDepartmentResultItem {
    // As the list gives it: a number or a decimal text.
    base::Value departmentId = base::Value(int64_t{0});
    std::string departmentName;
};

class KNDepartmentPickView;

class KNDepartmentPickViewDelegate {
public:
    virtual ~KNDepartmentPickViewDelegate() = default;
    virtual void departmentPickViewDidFinishSelect(KNDepartmentPickView& picker,
                                                   const KNNSearchDepartmentResultItem& item) {
        (void)picker, (void)item;
    }
    virtual void departmentPickViewDidCancel(KNDepartmentPickView& picker) { (void)picker; }
};

class KNDepartmentPickView : public KNView, public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    static constexpr std::string_view kOtherDepartment = "其它院系";
    static constexpr double kPanelWidth = 320;
    static constexpr double kWheelHeight = 216;
    static constexpr double kToolbarHeight = 44;
    static constexpr double kSlideDuration = 0.3;

    // initWithdelegate:
    static std::shared_ptr<KNDepartmentPickView> create(std::weak_ptr<KNDepartmentPickViewDelegate> delegate);
    explicit KNDepartmentPickView(std::weak_ptr<KNDepartmentPickViewDelegate> delegate);
    ~KNDepartmentPickView() override;

    // The entries of {"departmentId", "departmentName"} dictionaries: an id above 0 and a name, else left out.
    void setDepartmentArray(base::ArrayView departments);
    // Fills and slides up over the view; does nothing while it is up.
    void showInView(const ui::ViewPtr& view, base::ArrayView departments);
    void cancelPicker();
    void btnDoneClick();
    void btnCancelClick();

    bool isDisplay() const { return isDisplay_; }
    const std::vector<KNNSearchDepartmentResultItem>& departmentArray() const { return departmentArray_; }
    const KNNSearchDepartmentResultItem& selectedItem() const { return selectedItem_; }
    const std::shared_ptr<ui::PickerView>& departmentPicker() const { return departmentPicker_; }

    int numberOfComponentsInPickerView(ui::PickerView& pickerView) override;
    int numberOfRowsInComponent(ui::PickerView& pickerView, int component) override;
    std::optional<std::string> titleForRow(ui::PickerView& pickerView, int row, int component) override;

private:
    bool isDisplay_ = false;
    std::weak_ptr<KNDepartmentPickViewDelegate> delegate_;
    std::vector<KNNSearchDepartmentResultItem> departmentArray_;
    KNNSearchDepartmentResultItem selectedItem_;
    std::shared_ptr<ui::Toolbar> toolBar_;
    std::shared_ptr<ui::PickerView> departmentPicker_;
    KNSelfHandle<KNDepartmentPickView> self_{this};
};
