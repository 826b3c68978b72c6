#pragma once
// The step of group creation that says where the group is: the places of a kind (1 school, 2 office building,
// 3 residence; -1 any) around the member, paged; typing filters them, the search button asks the server by
// keyword, and a name no place has can be made a new place at the member's position. The chosen place opens
// the one creation form the screen keeps, so that texts typed there survive a change of place.
//
// Opened by class name ("groupCategory", "groupPoiCategoryType" and the qualification). Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/Location/KNPlaceListSearch.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Groups/KNGroupCreationPoiListModel.h"

#include "platform/base/Value.h"
#include "platform/ui/HUD.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNGroupCreationViewController;
class KVAlertView;
class KVActionSheet;

class KNGroupPoiListViewController : public KNNavigationTableViewController,
                                     public KNGroupCreationLocateManagerDelegate,
                                     public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNGroupPoiListViewController";
    static constexpr std::string_view kTitle = "选择群的位置";
    static constexpr std::string_view kLocateFailedTitle = "定位失败，请检查网络";
    static constexpr std::string_view kCreatePlaceTitle = "创建地点";
    static constexpr double kRowHeight = 40;

    static void registerClass();
    KNGroupPoiListViewController();
    ~KNGroupPoiListViewController() override;

    void initWithParams(const base::Value& params) override;
    void initWithGroupCategory(int32_t groupCategory, std::shared_ptr<KNGroupCreationGuideItem> guideItem,
                               int32_t groupPoiCategoryType = -1);
    // "没有找到“<text>” 点击创建"
    static std::string createRowText(std::string_view text);

    void createModel() override;
    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;

    void getPoiListWithGivenPoint();
    void backButtonAction();
    void dismissSelf();
    // Opens the kept form with the place (made the first time).
    void choose(const base::Value& place);
    // The create row's choice: the typed name at the member's position.
    void createTypedPlace();

    // --- What the screen holds
    const base::Array& poiItemsAll() const { return search_->places(); }
    const base::Array& poiItemsSearchResult() const { return search_->results(); }
    bool hasMorePoiList() const { return search_->hasMorePlaces(); }
    bool hasMoreSearchList() const { return search_->hasMoreResults(); }
    const std::optional<int64_t>& latitude() const { return search_->latitude(); }
    const std::optional<int64_t>& longitude() const { return search_->longitude(); }
    void setPid(std::string pid) { search_->setPid(std::move(pid)); }
    int32_t groupPoiCategoryType() const { return groupPoiCategoryType_; }
    const std::shared_ptr<KNGroupCreationGuideItem>& groupCreationGuideItem() const { return groupCreationGuideItem_; }
    std::shared_ptr<KNGroupCreationPoiListModel> listModel() const;
    // The search over the list: its bar and display, the results and their pages.
    KNPlaceListSearch& search() const { return *search_; }
    const std::shared_ptr<ui::SearchDisplayController>& kvSearchDisplayController() const {
        return search_->displayController();
    }
    const std::shared_ptr<ui::HUD>& hud() const { return hud_; }
    bool alertShowing() const { return alertShowing_; }
    const std::shared_ptr<KVAlertView>& locateAlert() const { return locateAlert_; }
    const std::shared_ptr<KVActionSheet>& createSheet() const { return createSheet_; }
    const std::shared_ptr<KNGroupCreationViewController>& groupCreationViewController() const {
        return groupCreationViewController_;
    }

    // --- Locating
    void GroupCreationLocateSuccessed(int64_t latitude, int64_t longitude) override;
    void GroupCreationLocateFailed(const KCError& error) override;

    // --- Models
    void modelDidStartLoad(KNModel& model) override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    void modelDidCancelLoad(KNModel& model) override;

    // --- Both tables
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

    // --- Pull to refresh
    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) override;
    bool kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView& header) override;
    std::optional<base::Date> kvRefreshTableHeaderDataSourceLastUpdated(KVRefreshTableHeaderView& header) override;

private:
    bool isMainTable(const ui::TableView& table) const { return &table == tableView().get(); }
    // The position and place kind into the list model's query; false without a position.
    bool writeListQuery();
    bool searchFailed() const;
    void hideHud();
    void finishRefresh();
    void offerCreate();
    void forgetLocateManager();

    std::shared_ptr<KNPlaceListSearch> search_;
    int32_t groupCategory_ = 1;
    std::shared_ptr<KNGroupCreationGuideItem> groupCreationGuideItem_;
    int32_t groupPoiCategoryType_ = -1;
    std::shared_ptr<KNGroupCreationPoiListModel> searchModel_;
    std::shared_ptr<ui::HUD> hud_;
    bool alertShowing_ = false;
    std::shared_ptr<KVAlertView> locateAlert_;
    std::shared_ptr<KVActionSheet> createSheet_;
    std::shared_ptr<KNGroupCreationViewController> groupCreationViewController_;
    bool bIsLoading_ = false;
};
