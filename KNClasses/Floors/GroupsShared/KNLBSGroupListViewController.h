#pragma once
// The group tab of the chat home: the places near the member as foldable sections, each with the location-based
// groups there, a pull to refresh, further pages from the last row, and a tap that opens a group's home. In
// its search mode (currentMode 1) it shows the groups of a keyword in one list until reset. The member's
// position comes from the location cache, whose one delegate it claims at creation and at each appearance.
// Creating a group is its delegate's business: the "创建群" buttons (of the empty view, tag 1001, and of the
// last row once no page is left, tag 1004) pass themselves to createNewGroup.
//
// Main thread only.

#include "KNClasses/Floors/Components/Table/KVRefreshTableHeaderView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupListModel.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupSearchModel.h"
#include "KNClasses/Floors/GroupsShared/KNNLBSEmptyView.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <string>

class KVFeatureIntroView;

class KNLBSGroupListViewControllerDelegate {
public:
    virtual ~KNLBSGroupListViewControllerDelegate() = default;
    virtual void createNewGroup(ui::Button& sender) = 0;
};

// The empty view's buttons and the refresh header reach the pane through small listeners it keeps.
class KNLBSGroupListViewController : public KNBaseViewController,
                                     public KNModelDelegate,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate {
public:
    static constexpr std::string_view kClassName = "KNLBSGroupListViewController";
    static constexpr std::string_view kRecommendedRoute = "KNHotLBSGroupViewController";
    static constexpr std::string_view kNoResultText = "没有找到相关结果，您可以换个词语搜索";
    static constexpr std::string_view kNoPositionText = "定位失败，请检查网络设置";
    static constexpr std::string_view kLoadingText = "正在加载中...";
    static constexpr std::string_view kCreateTitle = "创建群";
    static constexpr std::string_view kRecommendedTitle = "推荐群组";
    static constexpr std::string_view kGuideKey = "lbs_group_create_guide";
    static constexpr std::string_view kCreateGuideNotification = "notificationCreateGroupGuide";
    static constexpr std::string_view kWillDecelerateNotification = "ScrollViewWillBeginDecelerate";
    static constexpr int kEmptyCreateTag = 1001;
    static constexpr int kArrowTag = 1003;
    static constexpr int kMoreCreateTag = 1004;
    static constexpr double kHeaderHeight = 28;

    enum Mode : int32_t { kNearbyMode = 0, kSearchMode = 1 };

    static void registerClass();
    KNLBSGroupListViewController();
    ~KNLBSGroupListViewController() override;

    void setDelegate(std::weak_ptr<KNLBSGroupListViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    int32_t currentMode() const { return currentMode_; }
    void searchLBSGroupWithKeyword(const std::string& keyword);
    void reset();
    void createNewGroup(ui::Button& sender);
    void recommendedGroup();
    void showGroupCreationGuide();
    // Folds or unfolds the place of a section.
    void wrapAction(int section);

    // --- Location cache
    void askLocation();
    void preLocateFinished(const KCLocationCache& location);
    void preLocateFailed(const KCError& error);

    // --- Models
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;

    // --- Screen
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void kelvorViewDidUnload() override;

    // --- Table
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    // --- Pull to refresh
    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header);

    const std::shared_ptr<KNGroupListModel>& groupListModel() const { return groupListModel_; }
    const std::shared_ptr<KNLBSGroupSearchModel>& searchModel() const { return searchModel_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::View>& emptyView() const { return emptyView_; }
    const std::shared_ptr<KVRefreshTableHeaderView>& refreshView() const { return refreshView_; }
    const std::optional<std::string>& latitude() const { return latitude_; }
    const std::optional<std::string>& longitude() const { return longitude_; }

private:
    void getCachedData();
    ui::TableViewCellPtr getMoreCell(KNModel& model, ui::TableView& tableView);
    void goToGroupProfile(const base::Value& group);
    void showEmptyView();
    void hideEmptyView();
    void showLoadingHUd();
    void hideLoadingHud();
    void finishRefresh();
    void loadNextPage();
    // The groups of a place, and the number of its rows (0 while folded).
    base::ArrayView groupsOfPlace(int section) const;
    bool isFolded(int section) const;
    int placeCount() const;
    std::shared_ptr<KNLBSGroupListViewController> self();
    // The creation guide when it was never shown; it belongs to this pane and goes when the pane does.
    void showGuide();

    std::optional<std::string> latitude_;
    std::optional<std::string> longitude_;
    std::shared_ptr<ui::HUD> loadingHUD_;
    std::shared_ptr<KNLoadMoreCell> moreCell_;
    std::shared_ptr<KNGroupListModel> groupListModel_;
    std::weak_ptr<KNLBSGroupListViewControllerDelegate> delegate_;
    std::string keyWord_;
    std::shared_ptr<ui::View> emptyView_;
    std::shared_ptr<KVRefreshTableHeaderView> refreshView_;
    std::shared_ptr<KNLBSGroupSearchModel> searchModel_;
    int32_t currentMode_ = kNearbyMode;
    std::shared_ptr<ui::TableView> tableView_;
    base::ObserverToken guideToken_;
    std::shared_ptr<KVFeatureIntroView> guide_;
    std::shared_ptr<KNNLBSEmptyViewTarget> emptyTarget_;
    std::shared_ptr<KVRefreshTableHeaderCallbacks> refresh_;
};
