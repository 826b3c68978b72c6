#pragma once
// The freshman school step: a new student picks the university and the department they enter, saves them and
// goes on. Register type 0 (the registration, by name with the phone, real name and position) saves name and
// school first and then leads to recommended groups and friends, or ends the guide; types 1 and 2 (the feed's
// relation bar, presented) save the university and lead to the freshman group offer, or close the modal
// screens. The university is found by name on the registration's school search.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNFreshManSelectSchoolViewController : public KNNavigationViewController,
                                             public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNFreshManSelectSchoolViewController";
    static constexpr std::string_view kTitle = "选择学校";
    static constexpr std::string_view kNoSchoolText = "请先选择学校哦，亲";
    static constexpr std::string_view kNoDepartmentText = "对不起，没有找到对应的院系信息";
    static constexpr std::string_view kDepartmentTitle = "选择院系";

    static void registerClass();
    // The registration's step: "phoneNumber", "realName", "lat", "lon".
    void initWithParams(const base::Value& params) override;
    void initWithRegisterType(int32_t registerType);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void selectSchoolAction();
    void selectDepartmentAction();
    void nextAction();
    // What the school search and the department list hand back.
    void schoolChosen(const std::string& name, const std::string& id);
    void departmentChosen(const std::string& name, const std::string& id);

    int32_t registerType() const { return registerType_; }
    const std::string& schoolId() const { return schoolId_; }
    const std::string& departmentId() const { return departmentId_; }
    const std::string& departmentName() const { return departmentName_; }
    const std::shared_ptr<ui::Button>& schoolNameButton() const { return schoolNameButton_; }
    const std::shared_ptr<ui::Button>& departmentButton() const { return departmentButton_; }
    // Where the step went last: "offer", "closed", "recommended", "main".
    const std::string& wentTo() const { return wentTo_; }

private:
    void saveUniversity(const KNGroupUpdateUserInfoItem& info);
    void goNextByRegisterWay();
    void failed(const KNGroupReply::Answer& result);
    void showWaiting();
    void hideWaiting();

    std::string phoneNumber_ = "0";
    std::string realName_;
    std::string lon_ = "0";
    std::string lat_ = "0";
    std::string schoolId_;
    std::string schoolName_;
    std::string departmentId_;
    std::string departmentName_;
    int32_t registerType_ = 0;
    std::string wentTo_;
    std::shared_ptr<ui::Button> schoolNameButton_;
    std::shared_ptr<ui::Button> departmentButton_;
    std::shared_ptr<ui::Button> nextButton_;
};

// A university's departments; a choice hands back the name and the id text and goes back.
class KNFreshmanSelectDepartmentViewController : public KNNavigationViewController, public ui::TableViewDataSource {
public:
    using Finished = std::function<void(const std::string& name, const std::string& id)>;
    static constexpr std::string_view kOtherDepartment = "其它院系";

    void initWithSchoolName(std::string schoolName, std::vector<KNGroupSchoolDepartmentItem> departments,
                            Finished finished);
    void loadView() override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    const std::vector<KNGroupSchoolDepartmentItem>& departments() const { return tableViewDataArray_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

private:
    std::string schoolName_;
    std::vector<KNGroupSchoolDepartmentItem> tableViewDataArray_;
    Finished finishBlock_;
    std::shared_ptr<ui::TableView> tableView_;
};
