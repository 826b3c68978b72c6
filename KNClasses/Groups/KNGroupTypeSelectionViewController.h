#pragma once
// Two small choosers of group creation: the kind of group (five buttons, kept as a group type code the opener
// reads back) and a school's departments (the chosen row goes to the opener's block; the screen stays).
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KNGroupTypeSelectionViewController : public KNNavigationViewController {
public:
    static constexpr std::string_view kTitle = "选择类型";

    void loadView() override;
    void viewDidLoad() override;
    // The code of the button's tag: interest 1, class 3, union 4, social 2, other 5; any other tag 1.
    void createGroupWithButtonType(const ui::Button& button);
    void cancelButtonClicked();
    static int32_t groupTypeForTag(int tag);

    int32_t groupType() const { return groupType_; }
    // Interest, class, union, social, other.
    const std::array<std::shared_ptr<ui::Button>, 5>& typeButtons() const { return buttons_; }

private:
    int32_t groupType_ = 1;
    std::array<std::shared_ptr<ui::Button>, 5> buttons_;
};

class KNGroupChoseDepartmentViewController : public KNNavigationViewController, public ui::TableViewDataSource {
public:
    using FinishBlock = std::function<void(int row)>;
    static constexpr std::string_view kTitle = "选择院系";
    static constexpr std::string_view kReuseIdentifier = "DepartmentCellReuseID";

    // The block is required; each department dictionary shows its "depname".
    void initWithSchoolName(std::string schoolName, std::vector<base::Value> departments, FinishBlock finishBlock);
    void loadView() override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

private:
    std::string schoolName_;
    std::vector<base::Value> departmentInfoArray_;
    FinishBlock finishBlock_;
    std::shared_ptr<ui::TableView> tableView_;
};
