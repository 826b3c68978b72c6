#pragma once
// The first step of creating a group for a member who lacks what creating asks: complete personal information
// and a bound phone. Each missing one is a row that leads to fulfilling it (the personal information step, the
// account-security web page, after which the qualification is asked again); once both are there, the create
// button offers the kinds of place and opens the place list. The one qualification record travels on by
// reference.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Groups/KNGroupCompletePersonalInformationViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

class KVActionSheet;

class KNGroupCreationGuide0ViewController : public KNNavigationViewController,
                                            public KNNavigationViewControllerDelegate,
                                            public ui::TableViewDataSource,
                                            public KNGroupCompletePersonalInformationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNGroupCreationGuide0ViewController";
    static constexpr std::string_view kTitle = "创建群组";
    static constexpr std::string_view kTipText = "完成以下操作您才能创建群组";
    static constexpr std::string_view kCreateTitle = "立即创建";
    static constexpr std::string_view kIncompleteText = "未完成";
    static constexpr std::string_view kNeitherText = "请完善个人资料并绑定手机号";
    static constexpr std::string_view kNoPhoneText = "请绑定手机号";
    static constexpr std::string_view kNoInfoText = "请完善个人资料";
    static constexpr std::string_view kCheckingText = "正在处理...";
    static constexpr std::string_view kBindPath = "/redirect/3g/bindmobile?id=";
    static constexpr double kRowHeight = 43;
    static constexpr double kColumnWidth = 304;

    static void registerClass();
    // The record's fields under its own keys.
    void initWithParams(const base::Value& params) override;
    void initWithGroupCreationGuideItem(std::shared_ptr<KNGroupCreationGuideItem> item);

    void loadView() override;
    void onClickedCreationButton();
    // The place list for a kind of place: 1 school, 2 office building, 3 residence.
    void openPlaceList(int32_t placeType);
    void completePersonInfomation();
    void bandPersonMobile();
    void checkBingdingMobilNumber();
    bool checkHasCompletePersonalInfo() const;
    // The binding page of the signed-in member.
    static std::string bindingPageAddress();

    int numberOfRowsInSection(ui::TableView&, int) override { return 2; }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void groupCompletePersonalInformationViewController(KNGroupCompletePersonalInformationViewController& screen,
                                                        bool isComplete) override;

    // Normal and highlighted backgrounds of a row.
    static std::pair<gfx::ImagePtr, gfx::ImagePtr> loadBackgroundImages(int row, int sumRows);

    const std::shared_ptr<KNGroupCreationGuideItem>& groupCreationGuideItem() const { return guideItem_; }
    const std::shared_ptr<ui::Label>& tipLabel() const { return tipLabel_; }
    const std::shared_ptr<ui::TableView>& conditionTableView() const { return conditionTableView_; }
    const std::shared_ptr<ui::Button>& creationButton() const { return creationButton_; }
    // The place kinds offered by the create button while shown.
    std::shared_ptr<KVActionSheet> placeSheet() const { return placeSheet_.lock(); }

private:
    ui::ViewPtr makeCompleteArrowView(double height) const;
    ui::ViewPtr makeIncompleteArrowView(double height) const;
    void showLoadingHUd(const std::string& text);
    void hideLoadingHud();

    std::shared_ptr<KNGroupCreationGuideItem> guideItem_;
    std::shared_ptr<ui::Label> tipLabel_;
    std::shared_ptr<ui::TableView> conditionTableView_;
    std::shared_ptr<ui::Button> creationButton_;
    ui::HUDPtr loadingHUD_;
    std::weak_ptr<KVActionSheet> placeSheet_;
};
