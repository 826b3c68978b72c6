#pragma once
// The base of the list screens that show a model in one table: a plain KNTableView under the 44-point bar,
// an optional pull-to-refresh header that reloads the model's first page (dragToRefresh, set before the view
// loads), and the next page when the user scrolls to the bottom (loadMoreEnable) or taps the last loaded row,
// with the spinner of a KNLoadMoreCell meanwhile.
//
// Subclasses supply the rows (the data source here has one empty section) and override the model calls to
// reload the table and set the overlay; the header closes only when the inherited call runs.
//
// Make screens with KNBaseViewController::make<T>(...). Main thread only.

#include "KNClasses/Floors/Lists/KNTableView.h"
#include "KNClasses/Floors/Lists/KNViewController.h"

#include "KNClasses/Floors/Components/Table/KVRefreshTableHeaderView.h"

#include "platform/ui/TableView.h"

#include <memory>
#include <optional>

class KNNavigationTableViewController : public KNViewController,
                                        public ui::TableViewDataSource,
                                        public KVRefreshTableHeaderDelegate {
public:
    static constexpr std::string_view kDefaultCellIdentifier = "Cell";

    KNNavigationTableViewController() = default;
    ~KNNavigationTableViewController() override;

    void loadView() override;
    void kelvorViewDidUnload() override;

    // The last visible cell, when it is a load-more cell, shows its spinner (true) or its text.
    void resetLoadMoreCellIfneed(bool active);

    // The table made by loadView, or the one a search display lends the screen (any table).
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    virtual void setTableView(std::shared_ptr<ui::TableView> tableView) { tableView_ = std::move(tableView); }
    bool dragToRefresh() const { return dragToRefresh_; }
    void setDragToRefresh(bool drag) { dragToRefresh_ = drag; }
    bool loadMoreEnable() const { return loadMoreEnable_; }
    void setLoadMoreEnable(bool enable) { loadMoreEnable_ = enable; }
    const std::shared_ptr<KVRefreshTableHeaderView>& refreshTableHeaderView() const { return refreshTableHeaderView_; }
    void setRefreshTableHeaderView(std::shared_ptr<KVRefreshTableHeaderView> header) {
        refreshTableHeaderView_ = std::move(header);
    }

    // --- Data source: one section, no rows
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- Table and scrolling
    // A tap on the last loaded row loads the next page.
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

    // --- Pull-to-refresh header
    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) override;
    bool kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView& header) override;
    std::shared_ptr<ui::ScrollView> kvRefreshTableHeaderDataSourceCanceled(KVRefreshTableHeaderView& header) override;
    std::optional<base::Date> kvRefreshTableHeaderDataSourceLastUpdated(KVRefreshTableHeaderView& header) override;

    // --- Model: an ended load closes the header
    void modelDidStartLoad(KNModel& model) override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    void modelDidCancelLoad(KNModel& model) override;

private:
    void releaseTableAndHeader();
    void closeHeader();
    void setLastVisibleCellActive(ui::TableView& tableView, bool active);

    std::shared_ptr<ui::TableView> tableView_;
    bool dragToRefresh_ = false;
    bool loadMoreEnable_ = false;
    std::shared_ptr<KVRefreshTableHeaderView> refreshTableHeaderView_;
};
