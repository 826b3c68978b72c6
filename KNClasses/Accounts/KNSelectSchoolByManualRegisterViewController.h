#pragma once
// The school search step of the registration guide ("填写学校"): the member types part of a school's name, the
// screen searches as the text changes, lists the matches below the field (eight at a time, more on request)
// and the member picks one; "下一步" stores it and asks for recommended friends. In freshman mode (the
// location-based groups) it searches universities and hands the pick to a finish block instead.
//
// Main thread only.

#include "KNClasses/Accounts/KNSchoolStepViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNSchoolSearchScreen.h"

#include "KCCommon/KCGetSearchSchoolInfoRequest.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// One match of the list.
class UISchoolListTableViewCell : public ui::TableViewCell {
public:
    explicit UISchoolListTableViewCell(std::string reuseIdentifier);

    std::string schoolName;
    std::string schoolId;
};

class KNSelectSchoolByManualRegisterViewController : public KNSchoolStepViewController,
                                                     public ui::TableViewDataSource,
                                                     public KNSchoolSearchScreen {
public:
    using FinishBlock = KNSchoolSearchScreen::FinishBlock;

    static constexpr std::string_view kTitle = "填写学校";
    static constexpr int kPageOfMatches = 8;
    static constexpr int kMaxMatchesBeforeMore = 50;
    static constexpr double kRowHeight = 37;
    static constexpr std::string_view kShowMoreText = "点击显示更多学校...";
    static constexpr std::string_view kCellIdentifier = "listviewid";

    ~KNSelectSchoolByManualRegisterViewController() override;

    void initWithParams(const base::Value& params) override;
    void initWithFinishBlock(FinishBlock block) override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void kelvorViewDidUnload() override;

    void textFieldDidChange();
    // The search's answer: its "university_list", when not empty, becomes the list.
    void searchAnswered(const base::Value& reply);
    void nextBtnAction();
    void finishBtnAction();
    void showWaitView() override;
    void cancelWaitView() override;
    void showAlertView(const std::string& text, bool autoJump);

    // --- The match list
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

    bool textFieldShouldReturn(ui::TextField& textField) override;

    // An entry "id,name" split at its commas; an entry without a comma is a name without an id.
    static KCSchoolBaseInfo schoolOfEntry(std::string_view entry);

    const std::shared_ptr<ui::TextField>& schoolNameField() const { return schoolNameField_; }
    const std::shared_ptr<ui::TableView>& schoolNameListTableView() const { return schoolNameListTableView_; }
    const ui::ButtonPtr& rightButton() const { return navBar()->rightButton(); }
    const std::optional<std::string>& selectedSchoolName() const { return selectedSchoolName_; }
    const std::optional<std::string>& selectedSchoolId() const { return selectedSchoolId_; }
    int currentSchoolViewNumber() const { return currentSchoolViewNumber_; }
    bool isAlertViewShow() const { return isAlertViewShow_; }

protected:
    void submitFailed(const std::string& text) override;

private:
    static bool isFreshman();
    void clearChoice();

    FinishBlock selectSchoolDidfinishBlock_;
    std::shared_ptr<KCGetSearchSchoolInfoRequest> searchSchoolInfoRequest_;
    std::vector<std::string> schoolNameList_;
    int currentSchoolViewNumber_ = kPageOfMatches;
    std::string currentSchoolName_;
    std::optional<std::string> selectedSchoolName_;
    std::optional<std::string> selectedSchoolId_;
    bool isAlertViewShow_ = false;
    std::string oldInput_;
    ui::ImageViewPtr schoolNameEdit_;
    std::shared_ptr<ui::TextField> schoolNameField_;
    std::shared_ptr<ui::TableView> schoolNameListTableView_;
    std::shared_ptr<ui::HUD> progressHD_;
};
