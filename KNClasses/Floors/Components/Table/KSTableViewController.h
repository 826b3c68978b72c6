#pragma once
// The table screen of the framework, a navigation screen (its bar stays above the table). It makes its table
// on first use (a KSBaseTableView filling the view), is the table's delegate while its data source answers
// the table's questions, turns a tapped row into
// didSelectObject, and lays a loading, an error and an empty view over the table.
//
// Loading more: a KSTableViewLoadMoreItem row starts loadMoreAction when it is tapped, when scrolling comes
// to rest at the bottom with it as the last row, and when scrolling comes to rest within kLoadMoreTopReach
// of the top (or the status bar is tapped) with it as the first row (how a conversation loads earlier
// messages). The subclass sets loadingData while any load runs, so that no second load starts, and puts the
// new rows in place with refreshTable.
//
// The base class builds only the loading view; subclasses supply the error and empty views.
//
// Make screens with KNBaseViewController::make<T>(...). Main thread only.

#include "KNClasses/Floors/Components/Table/KSBaseTableView.h"
#include "KNClasses/Floors/Components/Table/KSTableViewDataSource.h"

#include "KCCommon/KCError.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <string>

class KSTableViewController : public KNNavigationViewController {
public:
    static constexpr double kLoadMoreTopReach = 40.0;
    static constexpr double kTitledHeaderHeight = 22.0;
    // Room the keyboard takes from the overlay.
    static constexpr double kKeyboardHeight = 216.0;
    static constexpr double kFadeOutDuration = 0.3;
    static constexpr std::string_view kLoadingViewText = "载入中...";
    static constexpr double kLoadingFontSize = 15;
    static constexpr double kLoadingSpinnerGap = 3.0;

    // initWithStyle: the style of the table made on first use.
    explicit KSTableViewController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    ~KSTableViewController() override;

    std::string defaultTitleForLoading() const { return "Loading..."; }

    // --- The table and its source
    // Made on first use.
    const std::shared_ptr<ui::TableView>& tableView();
    // A new table takes the screen as delegate and the data source, and joins the view when it is in none;
    // nullptr also drops the overlay container.
    void setTableView(std::shared_ptr<ui::TableView> tableView);
    const std::shared_ptr<KSTableViewDataSource>& dataSource() const { return dataSource_; }
    void setDataSource(std::shared_ptr<KSTableViewDataSource> dataSource);
    ui::TableViewStyle tableViewStyle() const { return tableViewStyle_; }
    void setTableViewStyle(ui::TableViewStyle style) { tableViewStyle_ = style; }
    bool showTableShadows() const { return showTableShadows_; }
    void setShowTableShadows(bool show) { showTableShadows_ = show; }
    // Reloads, hides the loading and error views, and shows the empty view when the source is empty.
    void refreshTable();
    void setEditing(bool editing, bool animated);

    // --- State views
    virtual void showLoading(bool show);
    virtual void showError(bool show);
    virtual void showEmpty(bool show);
    const ui::ViewPtr& loadingView() const { return loadingView_; }
    void setLoadingView(ui::ViewPtr view);
    const ui::ViewPtr& errorView() const { return errorView_; }
    void setErrorView(ui::ViewPtr view);
    const ui::ViewPtr& emptyView() const { return emptyView_; }
    void setEmptyView(ui::ViewPtr view);
    // The last failure, for showError; ok() while the list has not failed.
    const KCError& error() const { return error_; }
    void setError(KCError error) { error_ = std::move(error); }

    // --- The overlay container over the table
    const ui::ViewPtr& tableOverlayView() const { return tableOverlayView_; }
    void setTableOverlayView(ui::ViewPtr view, bool animated);
    void addToOverlayView(const ui::ViewPtr& view);
    // Drops the container once it holds nothing.
    void resetOverlayView();
    void addSubviewOverTableView(const ui::ViewPtr& view);
    void layoutOverlayView();
    // The view's frame, less the keyboard while a first responder has it.
    gfx::Rect rectForOverlayView();
    void fadeOutView(const ui::ViewPtr& view);

    // --- Loading
    bool loadingData() const { return loadingData_; }
    void setLoadingData(bool loading) { loadingData_ = loading; }
    int lastInterfaceOrientation() const { return lastInterfaceOrientation_; }

    // Every selected row comes here; the base class starts loading from a load-more row.
    virtual void didSelectObject(const KSObjectPtr& object, const ui::IndexPath& indexPath);

    // --- Hooks, empty here
    virtual void loadMoreAction() {}
    virtual void pullToRefreshAction() {}
    virtual void infiniteScrollingAction() {}
    virtual void stopRefreshAction() {}
    virtual void didBeginDragging() {}
    virtual void didEndDragging() {}
    virtual void search(const std::string& text) { (void)text; }
    virtual void cancelSearch() {}
    virtual void createModel() {}

    // --- Screen
    void loadView() override;
    // The table's background view goes, so the screen's own colour shows behind the rows.
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;
    void viewWillAppear(bool animated) override;

    // --- Table delegate
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    // Only logged.
    void accessoryButtonTappedForRowWithIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidScrollToTop(ui::ScrollView& scrollView) override;

private:
    std::weak_ptr<ui::TableViewDelegate> selfAsDelegate();
    const ui::ViewPtr& ensureOverlayView();
    // Takes the old view out, keeps the new one and puts it in the container (or drops the container).
    void replaceStateView(ui::ViewPtr& slot, ui::ViewPtr view);
    // Puts the state view on the screen's view when there is something to show, else drops it.
    void placeStateView(ui::ViewPtr& slot, bool show);
    void removeFromScreenView(const ui::ViewPtr& view);
    // Tries the row for a load-more item.
    void tryLoadMoreAt(const ui::IndexPath& indexPath);
    std::shared_ptr<ui::View> buildLoadingView();

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<KSTableViewDataSource> dataSource_;
    ui::TableViewStyle tableViewStyle_;
    bool showTableShadows_ = false;
    ui::ViewPtr tableOverlayView_;
    ui::ViewPtr loadingView_;
    ui::ViewPtr errorView_;
    ui::ViewPtr emptyView_;
    KCError error_;
    bool loadingData_ = false;
    int lastInterfaceOrientation_ = 0;
};
