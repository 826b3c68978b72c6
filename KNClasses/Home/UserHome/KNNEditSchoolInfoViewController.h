#pragma once
// The form on which the member adds one school of a kind to the own profile, or edits the kind's schools: per
// school a name found by a live search ("user/searchInfo" type 4), for universities a department from the
// server's list of the chosen university, and the enrolment year (1900 to now, starting at 2010). "完成" sends
// the kind's whole list in one profile update; a result of 1 reports the list to the delegate and closes.
//
// The form edits copies: the opener's list changes only with a successful save.
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNDepartmentPickView.h"
#include "KNClasses/Home/UserHome/KNMonthYearPickerView.h"
#include "KNClasses/Home/UserHome/KNNHomeListener.h"
#include "KNClasses/Home/UserHome/KNNProfileEditViewController.h"
#include "KNClasses/Home/UserHome/KNNSearchSchoolResultView.h"

#include "KCCommon/KCGetSearchSchoolInfoRequest.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How one kind of school is titled, searched and saved.
struct KNNSchoolSaveKind {
    std::string_view title;
    int32_t searchMask;
    std::string_view parameter;
    std::string_view listKey;
    std::string_view idKey;
    std::string_view nameKey;
    int64_t bit;
};

inline constexpr std::array<KNNSchoolSaveKind, 5> kSchoolSaveKinds{{
    {"大学信息", 1, "save_university_info", "university_list", "university_id", "university_name", 1},
    {"高中信息", 2, "save_high_school_info", "high_school_list", "high_school_id", "high_school_name", 256},
    {"中专技校信息", 4, "save_technical_school", "technical_school_list", "technical_school_id",
     "technical_school_name", 128},
    {"初中信息", 8, "save_juniormiddle_school", "juniormiddle_school_list", "juniormiddle_school_id",
     "juniormiddle_school_name", 512},
    {"小学信息", 16, "save_elementary_school", "elementary_school_list", "elementary_school_id",
     "elementary_school_name", 1024},
}};

// One school section of the form: the school it edits and its fields (no department field but for universities).
struct KNNViewAndData {
    KNNSchoolItem schoolInfo;
    std::shared_ptr<ui::TextField> schoolField;
    std::shared_ptr<ui::TextField> departmentField;
    std::shared_ptr<ui::TextField> enrollField;
};

class KNNEditSchoolInfoViewController;

// The school form's pickers: the year wheel, the school search's results and the department list.
class KNNSchoolFormPickers final : public KNMonthYearPickerViewDelegate,
                                   public KNNSearchResultViewDelegate,
                                   public KNDepartmentPickViewDelegate,
                                   public KNNHomeListener<KNNEditSchoolInfoViewController> {
public:
    using KNNHomeListener::KNNHomeListener;
    void searchResultViewSelected(KNNSearchResultView& view, const std::any& entry) override;
    void departmentPickViewDidFinishSelect(KNDepartmentPickView& picker,
                                           const KNNSearchDepartmentResultItem& item) override;
    void departmentPickViewDidCancel(KNDepartmentPickView& picker) override;
    void pickerViewDateDidFinish(ui::PickerView& wheel, const std::string& date) override;
    void pickerViewDidCancel(KNMonthYearPickerView& picker) override;
};

class KNNEditSchoolInfoViewController : public KNNProfileEditViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TextFieldDelegate {
public:
    static constexpr double kRowHeight = 44;
    static constexpr double kFooterHeight = 13;
    static constexpr std::string_view kNoSchool = "请先输入学校";
    enum Row { kSchoolRow = 0, kDepartmentRow = 1, kEnrollRow = 2 };

    KNNEditSchoolInfoViewController();
    ~KNNEditSchoolInfoViewController() override;

    // The kind (0 university to 4 elementary school), add or edit, and the kind's saved list (none when adding
    // the first).
    void setType(int32_t type) { type_ = type; }
    int32_t type() const { return type_; }
    void setAddNew(bool addNew) { addNew_ = addNew; }
    bool addNew() const { return addNew_; }
    void setOriginData(std::optional<std::vector<KNNSchoolItem>> schools) { originData_ = std::move(schools); }
    const std::optional<std::vector<KNNSchoolItem>>& originData() const { return originData_; }

    void loadView() override;
    void onClickCompletion();
    void backAction() { leave(isTipContentChanged_); }
    void formRightAction() override { onClickCompletion(); }
    bool formChanged() const override { return isTipContentChanged_; }

    // The whole list to save: in add mode the kind's schools first, then every section's.
    std::vector<KNNSchoolItem> listToSave() const;
    // The kind's objects of that list (schools without a name left out).
    base::Array objectsToSave(const std::vector<KNNSchoolItem>& schools) const;

    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForFooterInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForFooterInSection(ui::TableView& tableView, int section) override;

    bool textFieldShouldBeginEditing(ui::TextField& textField) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;
    bool textFieldShouldClear(ui::TextField& textField) override;
    // Every change of a school field's text.
    void onInputSchoolNameContentChanged(ui::TextField& field);

    // --- What the pickers tell, through their listener
    void searchResultViewSelected(KNNSearchResultView& view, const std::any& entry);
    void departmentPickViewDidFinishSelect(KNDepartmentPickView& picker, const KNNSearchDepartmentResultItem& item);
    void departmentPickViewDidCancel(KNDepartmentPickView& picker);
    void pickerViewDateDidFinish(ui::PickerView& wheel, const std::string& date);
    void pickerViewDidCancel(KNMonthYearPickerView& picker);

    const std::vector<KNNViewAndData>& viewAndData() const { return viewAndData_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<KNMonthYearPickerView>& datePicker() const { return datePicker_; }
    const std::shared_ptr<KNDepartmentPickView>& departmentPickview() const { return departmentPickview_; }
    const std::shared_ptr<KNNSearchSchoolResultView>& searchSchoolResultView() const { return searchSchoolResultView_; }
    bool isTipContentChanged() const { return isTipContentChanged_; }
    bool isRequest() const { return isRequest_; }
    bool completionEnabled() const;

private:
    void configureOneSchool(const KNNSchoolItem& school);
    std::shared_ptr<ui::TextField> makeTextField(const std::string& title, const std::string& placeholder, int tag);
    int findIdForTextField(const ui::TextField& field) const;
    void search(const std::string& text);
    void searched(const base::Value* reply);
    void addSearchSchoolResultView(ui::TextField& field);
    void hideSearchSchoolResultView();
    void getDepartmentListFromServer(int64_t schoolId);
    void moveUp(int section);
    void moveDown();
    void edited();

    int32_t type_ = 0;
    bool addNew_ = false;
    std::optional<std::vector<KNNSchoolItem>> originData_;
    std::vector<KNNViewAndData> viewAndData_;
    std::vector<std::vector<std::shared_ptr<ui::TextField>>> sourceView_;
    std::weak_ptr<ui::TextField> editingTextfield_;
    std::shared_ptr<KNMonthYearPickerView> datePicker_;
    std::shared_ptr<KNDepartmentPickView> departmentPickview_;
    std::shared_ptr<KNNSearchSchoolResultView> searchSchoolResultView_;
    std::shared_ptr<ui::TableView> tableView_;
    gfx::Point tableViewContentOriginOffset_;
    bool isTipContentChanged_ = false;
    bool isRequest_ = false;
    // The text the running search asked for; the field it was typed in.
    std::string searchedText_;
    std::weak_ptr<ui::TextField> searchField_;
    std::shared_ptr<KCGetSearchSchoolInfoRequest> searchRequest_;
    std::shared_ptr<KNNSchoolFormPickers> pickers_;
};
