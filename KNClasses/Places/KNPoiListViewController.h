#pragma once
// The modal screen on which the member chooses a place: the places around the current location (the location
// cache's first page, its site first) or around a given point, more pages from "place/poiList" on the
// more-places row, a local filter with a server search by keyword over it, and rows that open the create form.
// The chosen place goes to the delegate as a picked-place dictionary ("gps_longitude", "gps_latitude",
// "place_name", "place_id"); the delegate closes the picker. Leaving without a choice tells it nothing (null).
//
// Opened by class name ("KNPoiListViewController") through the homes' face. Main thread only.

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Location/KNPlaceListSearch.h"
#include "KNClasses/Floors/Location/KNPoiListModel.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Places/PlacesRoutes.h"

#include "platform/base/Value.h"
#include "platform/ui/HUD.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNPoiListViewController : public KNNavigationTableViewController,
                                public KNPoiList,
                                public KCLBSCacheManagerDelegate,
                                public createPOIViewDelegate {
public:
    static constexpr std::string_view kClassName = HomeRoutes::kPlaceListClass;
    static constexpr std::string_view kTitle = "选择地点";
    static constexpr std::string_view kCreateText = "没有想要的地点？立即创建";
    static constexpr std::string_view kNoResultText = "没有找到相关结果，您可以换个词语搜索";
    static constexpr std::string_view kResultsTitle = "搜索结果";
    static constexpr double kPlaceRowHeight = 60;

    static void registerClass();

    // Around the current location.
    KNPoiListViewController();
    ~KNPoiListViewController() override;
    // Around the point (millionths of a degree), with the caller's current place marked.
    void initWithLongitude(int64_t longitude, int64_t latitude);
    void initWithLongitude(int64_t longitude, int64_t latitude, std::string pid);
    void setPid(std::string pid) override { search_->setPid(std::move(pid)); }
    void setCentre(int64_t longitude, int64_t latitude) override { initWithLongitude(longitude, latitude); }
    // Shown first (the watermark editor's city).
    void setFirstPoiItemDic(base::Dictionary place) { firstPoiItemDic_ = std::move(place); }
    void setDelegate(std::weak_ptr<KNPoiListDelegate> delegate) override { delegate_ = std::move(delegate); }

    // The picked-place dictionary of a place entry: only the keys the entry has.
    static base::Dictionary pickedPlace(const base::Value& place);

    void createModel() override;
    void loadView() override;
    void kelvorViewDidUnload() override;

    void getPoiListFromCache(bool force);
    void getPoiListWithGivenPoint();
    // Closes the picker and tells the delegate there was no choice.
    void dismissSelf();
    void backButtonAction();

    // --- What the screen shows
    const base::Array& poiItemsAll() const { return search_->places(); }
    const base::Array& poiItemsSearchResult() const { return search_->results(); }
    // The same rows: the homes' and the feed's screens read them as places().
    const base::Array& places() const { return search_->places(); }
    bool hasMorePoiList() const { return search_->hasMorePlaces(); }
    bool hasMoreSearchList() const { return search_->hasMoreResults(); }
    std::shared_ptr<KNPoiListModel> listModel() const;
    // The search over the list: its bar and display, the results and their pages.
    KNPlaceListSearch& search() const { return *search_; }
    const std::shared_ptr<ui::SearchDisplayController>& kvSearchDisplayController() const {
        return search_->displayController();
    }
    const std::shared_ptr<ui::HUD>& hud() const { return hud_; }
    bool isLoading() const { return bIsLoading_; }
    // Closes the picker without a choice (the back button).
    void close() { backButtonAction(); }

    // --- Location cache
    void preLocateFinished(const KCLocationCache& location) override;
    void preLocateFailed(const KCError& error) override;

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
    std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

    // --- Pull to refresh
    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) override;
    bool kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView& header) override;
    std::optional<base::Date> kvRefreshTableHeaderDataSourceLastUpdated(KVRefreshTableHeaderView& header) override;

    // --- The create form's place
    void enterPublisherView(const base::Value& place) override;

private:
    bool isMainTable(const ui::TableView& table) const { return &table == tableView().get(); }
    void hideHud(bool animated);
    void finishRefresh();
    void selectInList(size_t row);
    void selectInResults(size_t row);
    void openCreateForm(bool withTypedName);
    void pick(const base::Value& place);
    void forgetCacheManager();

    std::shared_ptr<KNPlaceListSearch> search_;
    bool bIsLoading_ = false;
    bool isGivenPoints_ = false;
    std::weak_ptr<KNPoiListDelegate> delegate_;
    base::Array poiItemsCache_;
    base::Dictionary firstPoiItemDic_;
    std::shared_ptr<ui::HUD> hud_;
};
