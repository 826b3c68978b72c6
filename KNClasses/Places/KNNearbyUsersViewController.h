#pragma once
// Nearby people. A member who has not agreed to share the position first sees the permission screen; the
// agreement is kept per member. The list locates through the location cache, pages the people around with a
// gender filter from the more menu ("查看全部", "只看男生", "只看女生"), opens a person's home, and can
// withdraw the member's position ("清除位置信息并退出"), which also forgets the agreement.
//
// Opened by route (PlacesRoutes::kNearbyUsers, kNearbyPermission). Main thread only.

#include "KNClasses/Floors/Components/Widgets/KNBottomBaseView.h"
#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Location/KNNearbyUsersModel.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <string_view>

// The bar with "进入附近的人".
class KNNearbyUsersPermissionBottomView final : public KNBottomBaseView {
public:
    static std::shared_ptr<KNNearbyUsersPermissionBottomView> create(const gfx::Rect& frame);
    explicit KNNearbyUsersPermissionBottomView(const gfx::Rect& frame);
    const ui::ButtonPtr& permissionButton() const { return permissionButton_; }

private:
    ui::ButtonPtr permissionButton_;
};

class KNNearbyUsersPermissionViewController final : public KNNavigationViewController,
                                                    public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kTitle = "附近的人";
    static constexpr std::string_view kTip = "共享你的地理位置，帮你发现身边的朋友。";
    static constexpr std::string_view kKeyPrefix = "kNearByPermissionKeyPre";

    static std::string keyForRecordingPermission();
    static bool isNearbyDetectionPermissive();
    static void permitNearByDetection();
    static void removeNearByDetection();

    // By route: no parameters.
    void initWithParams(const base::Value&) override {}
    void loadView() override;
    void clickPermissionButton();
    const std::shared_ptr<KNNearbyUsersPermissionBottomView>& bottomView() const { return bottomView_; }

private:
    std::shared_ptr<KNNearbyUsersPermissionBottomView> bottomView_;
};

class KNNearbyUserCell final : public ui::TableViewCell {
public:
    static std::shared_ptr<KNNearbyUserCell> create(const std::string& reuseIdentifier);
    explicit KNNearbyUserCell(const std::string& reuseIdentifier);
    void resetItem(const KNNearbyUserItem& item);
    void layoutSubviews() override;
    void setHighlighted(bool highlighted, bool animated) override;

    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::ImageView>& genderView() const { return genderView_; }
    const std::shared_ptr<ui::Label>& universityLabel() const { return universityLabel_; }
    const std::shared_ptr<ui::Label>& explanationsLabel() const { return explanationsLabel_; }

private:
    void build();

    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<KNUserHead> headView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::ImageView> genderView_;
    std::shared_ptr<ui::Label> universityLabel_;
    std::shared_ptr<ui::Label> explanationsLabel_;
};

class KNNearbyUsersViewController final : public KNNavigationViewController,
                                          public KNNavigationViewControllerDelegate,
                                          public KNNearbyUsersModelDelegate,
                                          public ui::TableViewDataSource {
public:
    static constexpr std::string_view kTitle = "附近的人";
    static constexpr std::string_view kLoadingText = "正在加载...";
    static constexpr std::string_view kEmptyText = "暂无附近的人";
    static constexpr std::string_view kRemovedText = "已清除我的地理位置";
    static constexpr int kLoadingTag = 10002;
    static constexpr double kRowHeight = 59;

    KNNearbyUsersViewController();
    ~KNNearbyUsersViewController() override;
    void didAttachToOwner() override;
    // By route: no parameters.
    void initWithParams(const base::Value&) override {}

    void loadView() override;
    std::string titleString() const;
    void goBack();
    void clickMoreButton();
    void reloadModelWithGender(int32_t gender);
    void removeNearByDetection();
    void judgeToLoadMore(ui::ScrollView& scrollView);

    // The location cache's answer.
    void preLocateFinished(const KCLocationCache& cache);
    void preLocateFailed(const KCError& error);
    void nearbyUsersModelDidFinishLoad(KNNearbyUsersModel& model) override;
    void nearbyUsersModelDidFailLoad(KNNearbyUsersModel& model, const KCError& error) override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    const std::shared_ptr<KNNearbyUsersModel>& model() const { return model_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

private:
    void showLoadingView(std::string_view text);
    void hideLoadingView();
    void resetTitle();

    std::shared_ptr<KNNearbyUsersModel> model_ = KNNearbyUsersModel::create();
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<KCBaseRequest> request_;
    std::shared_ptr<ui::HUD> loading_;
    bool needScrollToTop_ = false;
    std::shared_ptr<KCLBSCacheAnswers> locationAnswers_;
};
