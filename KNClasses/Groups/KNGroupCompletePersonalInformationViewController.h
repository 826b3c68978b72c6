#pragma once
// Before a member may create a group: the real head picture, the name, the gender and the school. What the
// qualification says is there already is locked; a new head picture is uploaded first, a name the server does
// not hold yet is saved with the school, and gender and school go in one profile update. Only then are the
// record's flags set and the delegate told.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/PhotosShared/KNPickPhotoHelper.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Groups/KNPersonalInformationCells.h"

#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KCBaseRequest;
class KNGroupCompletePersonalInformationViewController;

class KNGroupCompletePersonalInformationViewControllerDelegate {
public:
    virtual ~KNGroupCompletePersonalInformationViewControllerDelegate() = default;
    virtual void
    groupCompletePersonalInformationViewController(KNGroupCompletePersonalInformationViewController& screen,
                                                   bool isComplete) = 0;
};

class KNGroupCompleteInfoListener;

// The text fields, the gender choice and the head picker reach the form through a listener it keeps.
class KNGroupCompletePersonalInformationViewController : public KNNavigationViewController,
                                                         public ui::TableViewDataSource {
public:
    static constexpr std::string_view kTitle = "个人信息";
    static constexpr std::string_view kNoHeadText = "请使用真实头像";
    static constexpr std::string_view kNoNameText = "请使用真实姓名";
    static constexpr std::string_view kNoSchoolText = "请选择您的学校";
    static constexpr std::string_view kFailedText = "完善信息失败";
    static constexpr std::string_view kSubmittingText = "正在提交...";
    static constexpr std::string_view kLeaveTitle = "是否取消编辑";
    static constexpr int kSchoolFieldTag = 2003;
    static constexpr double kMoveDistance = 260;

    void initWithGuideItem(std::shared_ptr<KNGroupCreationGuideItem> guideItem);
    void setGroupCreationGuideItem(std::shared_ptr<KNGroupCreationGuideItem> guideItem);
    void setDelegate(std::weak_ptr<KNGroupCompletePersonalInformationViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void commitCompletePersonalInfomationButtonClicked();
    void backAction();
    void imageViewClicked();
    // A picture for the head, as the picker hands it back.
    void setHeaderImage(const gfx::ImagePtr& image);
    void onInputSchoolNameContentChanged();
    void chooseSchool(const KNGroupSchoolDepartmentItem& school);

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void textFieldDidBeginEditing(ui::TextField& textField);
    void textFieldDidEndEditing(ui::TextField& textField);
    bool textFieldShouldReturn(ui::TextField& textField);
    bool textFieldShouldClear(ui::TextField& textField);
    void selectionGroupDidSelected(KNSelectionGroup& group, int index);
    void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic);

    const std::shared_ptr<KNGroupCreationGuideItem>& groupCreationGuideItem() const { return guideItem_; }
    bool headerImageEdited() const { return headerImageEdited_; }
    bool genderEdited() const { return genderEdited_; }
    bool schoolEdited() const { return schoolEdited_; }
    int32_t schoolId() const { return schoolId_; }
    double moveDistance() const { return moveDistance_; }
    const std::shared_ptr<ui::TableView>& profileTableView() const { return profileTableView_; }
    const std::shared_ptr<ui::TextField>& nameTextfield() const { return nameTextfield_; }
    const std::shared_ptr<ui::TextField>& schoolTextfield() const { return schoolTextfield_; }
    const std::shared_ptr<KNSelectionGroup>& genterSelectedGroup() const { return genterSelectedGroup_; }
    const std::shared_ptr<ui::Button>& headerImageButton() const { return headerImageButton_; }
    const std::shared_ptr<ui::ImageView>& headerImageView() const { return headerImageView_; }
    // The schools found for the typed text, shown under the school row.
    const std::shared_ptr<ui::TableView>& searchSchoolResultView() const { return searchSchoolResultView_; }
    const std::vector<KNGroupSchoolDepartmentItem>& foundSchools() const { return foundSchools_; }
    const ui::HUDPtr& progressHud() const { return progressHud_; }

private:
    bool isCompleteInfo();
    bool isContentEdited() const;
    void uploadHead();
    void saveName();
    void updateProfile();
    void successCompleteUpdate();
    void failed(const std::string& text);
    void searchSchool(const std::string& text);
    void addSearchSchoolResultView();
    void removeSearchSchoolResultView();
    void moveUp();
    void moveDown();
    void showWaiting();
    void hideWaiting();
    void handleTapsBackground();
    // The name still to be saved: the server holds none yet.
    bool needsName() const;
    std::shared_ptr<KNGroupCompletePersonalInformationViewController> self();
    const std::shared_ptr<KNGroupCompleteInfoListener>& listener();

    std::shared_ptr<KNGroupCreationGuideItem> guideItem_;
    std::weak_ptr<KNGroupCompletePersonalInformationViewControllerDelegate> delegate_;
    bool headerImageEdited_ = false;
    bool genderEdited_ = false;
    bool schoolEdited_ = false;
    bool nameSaved_ = false;
    int32_t schoolId_ = 0;
    double moveDistance_ = 0;
    // The text of the running school search; none while idle.
    std::optional<std::string> searching_;
    std::shared_ptr<KCBaseRequest> searchRequest_;
    std::vector<KNGroupSchoolDepartmentItem> foundSchools_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGestureRecognizer_;
    std::shared_ptr<ui::Button> headerImageButton_;
    std::shared_ptr<ui::ImageView> headerImageView_;
    std::shared_ptr<ui::TableView> profileTableView_;
    std::shared_ptr<ui::TextField> nameTextfield_;
    std::shared_ptr<KNSelectionGroup> genterSelectedGroup_;
    std::shared_ptr<ui::TextField> schoolTextfield_;
    std::shared_ptr<ui::TableView> searchSchoolResultView_;
    std::shared_ptr<KNPickPhotoHelper> headerImagePicker_;
    ui::HUDPtr progressHud_;
    // What the rows showed at the start, kept across reloads.
    std::optional<std::string> nameText_;
    std::optional<std::string> schoolText_;
    std::optional<int> genderIndex_;
    std::shared_ptr<KNGroupCompleteInfoListener> listener_;
};
