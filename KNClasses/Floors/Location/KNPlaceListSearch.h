#pragma once
// What both place lists are made of (the place picker and the list of group creation): the centre they list
// around, the rows of the list and of the search results with their more-pages flags, the search bar with its
// display over the screen, the local filter by name, the pages of the keyword search, the marked place and
// the spinner of the last more-places row. The screen (KNPlaceListViewController) stays the data source and
// delegate of both tables and hears both models, handing their answers here; its kind keeps what differs.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModel.h"
#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"

#include "platform/base/Timer.h"
#include "platform/base/Value.h"
#include "platform/gfx/Color.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/HUD.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNPlaceListSearch final : public ui::SearchDisplayDelegate,
                                public ui::SearchBarDelegate,
                                public std::enable_shared_from_this<KNPlaceListSearch> {
public:
    static constexpr std::string_view kPlaceholder = "搜索或者创建附近地点";
    static constexpr std::string_view kLoadingText = "努力加载中...";
    static constexpr std::string_view kMoreText = "查看更多地点";
    static constexpr int kIndicatorTag = 10000;
    static constexpr std::string_view kSearchAction = "12078";
    // The first 21 places of the list count their own action code from here.
    static constexpr int kFirstRowAction = 12057;
    static constexpr int kCountedRows = 21;
    static constexpr double kSearchPause = 0.5;

    // Where the two lists differ in searching.
    struct Options {
        // Local matches are only the first rows of a search: more pages of the server may follow them.
        bool localMatchesPage = false;
        // The search button drops the local matches, so that the server's page replaces them.
        bool searchButtonDropsMatches = false;
        // A place that a later page repeats is listed once.
        bool listPlacesOnce = false;
    };

    explicit KNPlaceListSearch(Options options) : options_(options) {}
    ~KNPlaceListSearch() override;

    // The search bar becomes the screen's table header, the display runs over the screen, and the screen is
    // the results table's data source and delegate. The search model's answers go to the screen too.
    void attach(const std::shared_ptr<KNNavigationTableViewController>& screen, std::shared_ptr<KNModel> searchModel,
                gfx::Color background);
    // The view went under memory pressure: the display and the spinner go with it.
    void detach();
    // The loading display over the view until the first answer.
    static std::shared_ptr<ui::HUD> showLoading(const ui::ViewPtr& view);

    // --- The centre (millionths of a degree)
    const std::optional<int64_t>& latitude() const { return latitude_; }
    const std::optional<int64_t>& longitude() const { return longitude_; }
    bool hasCentre() const { return latitude_ && longitude_; }
    void setCentre(std::optional<int64_t> longitude, std::optional<int64_t> latitude) {
        longitude_ = longitude;
        latitude_ = latitude;
    }
    void forgetCentre() {
        latitude_.reset();
        longitude_.reset();
    }
    // "lon_gps" and "lat_gps" into the query; false without a centre.
    bool writeCentre(KNModel& model) const;

    // --- The rows
    base::Array& places() { return places_; }
    const base::Array& places() const { return places_; }
    const base::Array& results() const { return results_; }
    bool hasMorePlaces() const { return hasMorePlaces_; }
    bool hasMoreResults() const { return hasMoreResults_; }
    // A failed load: no rows in either table and no more pages of the search.
    void dropRows();
    // The list model's rows become the list's; the main table reloads.
    void takePlaces(const KNModel& list);
    // The search model's rows become the results; the results table reloads.
    void takeResults();
    bool isSearchModel(const KNModel& model) const { return &model == searchModel_.get(); }
    const std::shared_ptr<KNModel>& searchModel() const { return searchModel_; }

    // --- The marked place: the caller's current choice
    void setPid(std::string pid) { pid_ = std::move(pid); }
    bool isMarked(const base::Value& place) const;
    static std::string pidOf(const base::Value& place);

    // --- Searching
    const std::shared_ptr<ui::SearchDisplayController>& displayController() const { return display_; }
    std::string searchText() const;
    bool isResultsTable(const ui::TableView& table) const;
    // The next server page of the search, or of the list for empty keywords; nothing without a centre.
    void searchNextPage(std::string_view keywords);
    // The screen's list pages on (its model's query is its own).
    std::function<void()> nextListPage;
    // The more-places row of the results: the next page, or the open-location alert.
    void moreResults();
    void filter(std::string_view text);
    void resetResults();
    // The search pages start again from the first (the back button, the end of a search).
    void restartPaging();
    void reloadResults();
    void resignKeyboard();
    // The pause option: filtering waits for a pause in typing.
    void setPausesBeforeFiltering(bool pauses) { pausesBeforeFiltering_ = pauses; }
    void restartPauseTimer();
    void searchAfterPause();
    static bool isLocationServicesEnabled();

    // --- The more-places row's spinner (tag kIndicatorTag)
    void attachIndicator(ui::TableViewCell& cell);
    static void removeIndicator(ui::TableViewCell& cell);
    void startIndicator();
    void stopIndicator();

    // A choice of row `row` of the list counts its action code (the first kCountedRows rows).
    static void countChoice(size_t row);

    // --- Search display and bar
    void searchDisplayControllerDidBeginSearch(ui::SearchDisplayController& controller) override;
    void searchDisplayControllerDidEndSearch(ui::SearchDisplayController& controller) override;
    void willHideSearchResultsTableView(ui::SearchDisplayController& controller, ui::TableView& tableView) override;
    bool shouldReloadTableForSearchString(ui::SearchDisplayController& controller,
                                          std::string_view searchString) override;
    bool shouldReloadTableForSearchScope(ui::SearchDisplayController& controller, int searchOption) override;
    void searchBarSearchButtonClicked(ui::SearchBar& searchBar) override;

private:
    base::Array placesOf(const KNModel::Rows& rows) const;

    Options options_;
    std::optional<int64_t> latitude_;
    std::optional<int64_t> longitude_;
    std::string pid_;
    base::Array places_;
    base::Array results_;
    bool hasMorePlaces_ = true;
    bool hasMoreResults_ = true;
    std::shared_ptr<KNModel> searchModel_;
    std::shared_ptr<ui::SearchDisplayController> display_;
    std::weak_ptr<ui::TableView> table_;
    std::weak_ptr<ui::ActivityIndicator> indicator_;
    base::Timer pauseTimer_;
    bool pausesBeforeFiltering_ = false;
};
