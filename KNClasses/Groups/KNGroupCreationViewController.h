#pragma once
// Group creation: the form that names the new group and writes its introduction for the place chosen in the
// place list, and the page that says it was created and waits for review. A place the member typed in is
// created on the server before the group.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Groups/KNGroupCreationPoiListModel.h"

#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Label.h"
#include "platform/ui/MapView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KCBaseRequest;
class KNTextView;

class KNGroupCreationViewController : public KNNavigationViewController,
                                      public ui::TextFieldDelegate,
                                      public ui::TextViewDelegate {
public:
    static constexpr std::string_view kClassName = "KNGroupCreationViewController";
    static constexpr std::string_view kTitle = "填写群资料";
    static constexpr std::string_view kEmptyText = "群名称和群介绍不能为空";
    static constexpr std::string_view kNameLengthText = "请输入群名称，4-10个字";
    static constexpr std::string_view kIntroductionLengthText = "请输入群介绍，10-100个字";
    static constexpr std::string_view kLimitText = "您已经创建的群达到上限";
    static constexpr std::string_view kPlaceholder = "群简介太过空泛将不会被通过，10-100字";
    static constexpr std::string_view kSubmittingText = "正在提交...";
    static constexpr std::string_view kPlaceFailedTitle = "创建地点失败";
    static constexpr std::string_view kSendFailedTitle = "申请发送失败";

    void initWithCreationType(int32_t groupCategory, std::shared_ptr<KNGroupCreationGuideItem> guideItem,
                              KNGroupPlacePoiItemPtr place);
    void setPlaceWithGroupPlacePoiItem(KNGroupPlacePoiItemPtr place) { placePoiItem_ = std::move(place); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void commitGroupCreationButtonClicked();
    // Shows its own message when it refuses.
    bool validateGroupInfo();
    base::Value constructGroupInfo() const;
    // Surrounding white space and line ends go.
    static std::string textFix(std::string_view text);
    // "您最多可创建%d个群" and what was created and is under review.
    static std::string creationCountTip(const KNGroupCreationGuideItem& guide);
    void poiSelectionButtonClicked();

    bool textFieldShouldReturn(ui::TextField& textField) override;
    bool shouldChangeTextInRange(ui::TextView& textView, base::text::Range range, std::string_view text) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

    const KNGroupPlacePoiItemPtr& placePoiItem() const { return placePoiItem_; }
    const std::shared_ptr<ui::TextField>& groupNameTextField() const { return groupNameTextField_; }
    const std::shared_ptr<KNTextView>& groupIntroductionTextView() const { return groupIntroductionTextView_; }
    const std::shared_ptr<ui::Label>& creationCountTipLabel() const { return creationCountTipLabel_; }
    const std::shared_ptr<ui::Label>& poiSelectionButtonContent() const { return poiSelectionButtonContent_; }
    const std::shared_ptr<ui::Button>& commitButton() const { return commitButton_; }
    const std::shared_ptr<ui::MapView>& mapView() const { return mapView_; }

private:
    void createLbsGroup();
    void showWaitView();
    void cancelWaitView();
    void endAllEditing();
    void reloadMapView(bool animated);

    int32_t groupCategory_ = 1;
    std::shared_ptr<KNGroupCreationGuideItem> creationGuideItem_;
    KNGroupPlacePoiItemPtr placePoiItem_;
    ui::HUDPtr progressHud_;
    std::shared_ptr<KCBaseRequest> placeRequest_;
    std::shared_ptr<ui::ScrollView> groupInfoScrollView_;
    std::shared_ptr<ui::TextField> groupNameTextField_;
    std::shared_ptr<KNTextView> groupIntroductionTextView_;
    std::shared_ptr<ui::Label> creationCountTipLabel_;
    std::shared_ptr<ui::Label> poiSelectionButtonContent_;
    std::shared_ptr<ui::View> poiSelectionButtonView_;
    std::shared_ptr<ui::MapView> mapView_;
    std::shared_ptr<ui::Button> commitButton_;
};

// The page after a group was accepted for review; its back button does nothing, both ways out lead to the
// chat home.
class KNGroupCreationFinishViewController : public KNNavigationViewController {
public:
    static constexpr std::string_view kTitle = "创建完毕";
    static constexpr std::string_view kFindTitle = "查找附近的群";

    void initWithRecommendSummary(std::optional<std::string> summary) { poiSummary_ = std::move(summary); }
    void loadView() override;
    void completeButtonClicked();

    const std::shared_ptr<ui::Label>& nearbyGroupTipLabel() const { return nearbyGroupTipLabel_; }
    const std::shared_ptr<ui::Button>& findButton() const { return findButton_; }

private:
    std::optional<std::string> poiSummary_;
    std::shared_ptr<ui::Label> nearbyGroupTipLabel_;
    std::shared_ptr<ui::Button> findButton_;
};
