#pragma once
// The form on which the member adds a work place to the own profile or changes one: the company and the period
// from a start month to an end month or "至今". "完成" checks the period and sends the whole work list in one
// profile update (type 2); a result of 1 reports the list to the delegate and closes. The entry is a copy until
// then.
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNMonthYearPickerView.h"
#include "KNClasses/Home/UserHome/KNNInformationView.h"
#include "KNClasses/Home/UserHome/KNNProfileEditViewController.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KNNEditWorkInfoViewController : public KNNProfileEditViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TextFieldDelegate,
                                      public KNMonthYearPickerViewDelegate {
public:
    static constexpr double kRowHeight = 44;
    static constexpr int64_t kWorkPlaces = 2;
    static constexpr std::string_view kNoName = "请填写公司名称";
    static constexpr std::string_view kIncomplete = "填写时间不完整";
    static constexpr std::string_view kStartAfterEnd = "开始时间应早于结束时间";
    enum Tag { kCompanyTag = 0, kJoinTag = 1, kQuitTag = 2 };

    KNNEditWorkInfoViewController();

    void setAddNew(bool addNew) { addNew_ = addNew; }
    bool addNew() const { return addNew_; }
    void setSelectedIndex(int32_t index) { selectedIndex_ = index; }
    // The member's work list (none when adding the first).
    void setWorkList(std::optional<KNNWorkPlaces> places) { workList_ = std::move(places); }
    const std::optional<KNNWorkPlaces>& workList() const { return workList_; }
    const KNNWorkPlaceItem& updateData() const { return updateData_; }

    void loadView() override;
    void onClickCompletion();
    void backAction() { leave(isTipContentChanged_); }
    void formRightAction() override { onClickCompletion(); }
    bool formChanged() const override { return isTipContentChanged_; }
    // The objects of the list to save (entries without a name left out).
    static base::Array objectsToSave(const KNNWorkPlaces& places);

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    bool textFieldShouldBeginEditing(ui::TextField& textField) override;
    bool textFieldShouldEndEditing(ui::TextField& textField) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;
    void pickerViewDateDidFinish(ui::PickerView& wheel, const std::string& date) override;

    const std::shared_ptr<ui::TextField>& workPlaceField() const { return workPlaceField_; }
    const std::shared_ptr<ui::TextField>& joinField() const { return joinField_; }
    const std::shared_ptr<ui::TextField>& quiteField() const { return quiteField_; }
    const std::shared_ptr<KNMonthYearPickerView>& picker() const { return picker_; }
    bool isTipContentChanged() const { return isTipContentChanged_; }

private:
    std::shared_ptr<ui::TextField> makeTextField(const std::string& title, const std::string& placeholder, int tag,
                                                 double width);
    void makeSourceViewArray();

    bool addNew_ = false;
    int32_t selectedIndex_ = -1;
    std::optional<KNNWorkPlaces> workList_;
    KNNWorkPlaceItem updateData_;
    std::vector<ui::ViewPtr> sourceViewArray_;
    std::shared_ptr<ui::TextField> workPlaceField_;
    std::shared_ptr<ui::TextField> joinField_;
    std::shared_ptr<ui::TextField> quiteField_;
    std::weak_ptr<ui::TextField> editingField_;
    std::shared_ptr<KNMonthYearPickerView> picker_;
    bool isTipContentChanged_ = false;
    std::shared_ptr<ui::TableView> tableView_;
};
