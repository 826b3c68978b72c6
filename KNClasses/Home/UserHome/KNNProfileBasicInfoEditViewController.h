#pragma once
// The own profile's basic section as a form: name (shown only), gender on a pair of buttons, birthday on the
// date wheel, hometown and present location on the province and city wheels. "保存" sends the parts that are
// known or were picked in one "user/updateInfo" call (birthday 8, gender 16, hometown 32, location 2048); a
// result of 1 reports the five rows to the profile view and closes the form, anything else keeps the form as
// it is. Leaving with a field that differs from its first value asks "是否取消编辑" first.
//
// Main thread only.

#include "KNClasses/Floors/Components/Widgets/KNDatePickerView.h"
#include "KNClasses/Floors/Components/Widgets/KNPickerViewDelegate.h"
#include "KNClasses/Home/UserHome/KNAreaPickerView.h"
#include "KNClasses/Home/UserHome/KNNHomeListener.h"
#include "KNClasses/Home/UserHome/KNNPairPicker.h"
#include "KNClasses/Home/UserHome/KNNProfileEditViewController.h"
#include "KNClasses/Home/UserHome/KNNProfileEditing.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KNNProfileBasicInfoEditViewController;

// The basic form's pickers: the date and pair wheels and the area wheel.
class KNNBasicInfoPickers final : public KNPickerViewDelegate,
                                  public KNAreaPickerDelegate,
                                  public KNNHomeListener<KNNProfileBasicInfoEditViewController> {
public:
    using KNNHomeListener::KNNHomeListener;
    void confirmPickerView(ui::View& picker, const std::string& content) override;
    void cancelPickerView(ui::View& picker) override;
    void pickerAreaDidFinish(KNAreaPickerView& picker) override;
    void pickerAreaDidCancel(KNAreaPickerView& picker) override;
};

class KNNProfileBasicInfoEditViewController : public KNNProfileEditViewController,
                                              public ui::TableViewDataSource,
                                              public ui::TextFieldDelegate {
public:
    static constexpr double kRowHeight = 43;
    static constexpr double kTableWidth = 304;
    static constexpr double kTableTop = 13;
    static constexpr double kMoveDuration = 0.4;
    static constexpr std::string_view kDefaultBirthday = "1990-01-01";

    KNNProfileBasicInfoEditViewController();
    ~KNNProfileBasicInfoEditViewController() override;

    void loadView() override;

    // The bar's buttons and the pickers' answers.
    void onSave();
    void backAction();
    bool formChanged() const override { return isBasicInfoChanged(); }
    // --- What the pickers tell, through their listener
    void confirmPickerView(ui::View& picker, const std::string& content);
    void cancelPickerView(ui::View& picker);
    void pickerAreaDidFinish(KNAreaPickerView& picker);
    void pickerAreaDidCancel(KNAreaPickerView& picker);
    bool textFieldShouldBeginEditing(ui::TextField& textField) override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // A field differs from the value it showed at the start.
    bool isBasicInfoChanged() const;
    // The five rows as the form shows them ("姓名", "性别", "生日", "家乡", "所在地").
    KNNProfileItems updateViewData() const;

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::TextField>& nameField() const { return nameField_; }
    const std::shared_ptr<ui::TextField>& birthField() const { return birthField_; }
    const std::shared_ptr<ui::TextField>& homeField() const { return homeField_; }
    const std::shared_ptr<ui::TextField>& addressField() const { return addressField_; }
    const std::shared_ptr<KNNPairPicker>& genderPicker() const { return genderPicker_; }
    const std::shared_ptr<KNDatePickerView>& birthPicker() const { return birthPicker_; }
    const std::shared_ptr<KNAreaPickerView>& homePicker() const { return homePicker_; }
    const std::shared_ptr<KNAreaPickerView>& addressPicker() const { return addressPicker_; }
    const std::optional<KNLocation>& homeLocation() const { return homeLocation_; }
    const std::optional<KNLocation>& addressLocation() const { return addressLocation_; }

private:
    std::shared_ptr<ui::TextField> makeTextField(const std::string& title, int tag);
    void moveTable(bool up);
    void saved();

    std::shared_ptr<ui::TableView> tableView_;
    std::vector<ui::ViewPtr> sourceViewArray_;
    std::shared_ptr<ui::TextField> nameField_;
    std::shared_ptr<ui::TextField> birthField_;
    std::shared_ptr<ui::TextField> homeField_;
    std::shared_ptr<ui::TextField> addressField_;
    std::shared_ptr<KNNPairPicker> genderPicker_;
    std::weak_ptr<ui::TextField> currentTextField_;
    std::shared_ptr<KNDatePickerView> birthPicker_;
    std::shared_ptr<KNAreaPickerView> homePicker_;
    std::shared_ptr<KNAreaPickerView> addressPicker_;
    // The last confirmed birthday (year, month, day); none: not sent.
    std::optional<std::array<int64_t, 3>> birthday_;
    std::optional<KNLocation> homeLocation_;
    std::optional<KNLocation> addressLocation_;
    // What the form showed at the start, to tell a change.
    std::array<std::string, 3> firstTexts_;
    int32_t firstGender_ = -1;
    std::shared_ptr<KNNBasicInfoPickers> pickers_;
};
