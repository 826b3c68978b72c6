#pragma once
// Runs a search over a screen: when its search bar begins editing it becomes active (the bar shows its
// cancel button and scope bar, a dimming view covers the screen below the bar); while the search text is not
// empty a results table covers the screen instead of the dimming view, and the delegate is asked whether to
// reload it for each new text or scope. The cancel button, a tap on the dimming view or setActive(false) end
// the search: the text is emptied, the table and the dimming view go, the bar gives up the keyboard.
//
// The results table is made on first need (didLoadSearchResultsTableView) with the results data source and
// delegate, and handed to the delegate around its showing and hiding. Whenever it has been reloaded with no
// row at all it shows a label reading kNoResultsText (noResultsLabel(), one of its subviews, whose text
// screens may change).
//
// The controller keeps its bar; the contents controller, the delegate and the results data source and
// delegate are not retained. The dimming view and the table go into the contents controller's view (into its
// superview when that view is itself a scroll view, so that they do not scroll with it).
//
// Main thread only.

#include "platform/base/PassKey.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <string_view>

namespace ui {

class SearchDisplayController;

// Every function is optional; by default the table reloads for every text and scope.
class SearchDisplayDelegate {
public:
    virtual ~SearchDisplayDelegate() = default;
    virtual void searchDisplayControllerWillBeginSearch(SearchDisplayController& controller) { (void)controller; }
    virtual void searchDisplayControllerDidBeginSearch(SearchDisplayController& controller) { (void)controller; }
    virtual void searchDisplayControllerWillEndSearch(SearchDisplayController& controller) { (void)controller; }
    virtual void searchDisplayControllerDidEndSearch(SearchDisplayController& controller) { (void)controller; }
    virtual void didLoadSearchResultsTableView(SearchDisplayController& controller, TableView& tableView) {
        (void)controller;
        (void)tableView;
    }
    virtual void willUnloadSearchResultsTableView(SearchDisplayController& controller, TableView& tableView) {
        (void)controller;
        (void)tableView;
    }
    virtual void willShowSearchResultsTableView(SearchDisplayController& controller, TableView& tableView) {
        (void)controller;
        (void)tableView;
    }
    virtual void didShowSearchResultsTableView(SearchDisplayController& controller, TableView& tableView) {
        (void)controller;
        (void)tableView;
    }
    virtual void willHideSearchResultsTableView(SearchDisplayController& controller, TableView& tableView) {
        (void)controller;
        (void)tableView;
    }
    virtual void didHideSearchResultsTableView(SearchDisplayController& controller, TableView& tableView) {
        (void)controller;
        (void)tableView;
    }
    virtual bool shouldReloadTableForSearchString(SearchDisplayController& controller, std::string_view searchString) {
        (void)controller;
        (void)searchString;
        return true;
    }
    virtual bool shouldReloadTableForSearchScope(SearchDisplayController& controller, int searchOption) {
        (void)controller;
        (void)searchOption;
        return true;
    }
};

class SearchDisplayController : public std::enable_shared_from_this<SearchDisplayController> {
public:
    static constexpr double kAnimationDuration = 0.25;
    static constexpr double kDimmingAlpha = 0.8;
    static constexpr std::string_view kNoResultsText = "No Results";

    // Drives `searchBar` over `contentsController`'s view.
    static std::shared_ptr<SearchDisplayController> create(std::shared_ptr<SearchBar> searchBar,
                                                           std::shared_ptr<ViewController> contentsController);
    // Only through create, which links the bar back to its controller.
    SearchDisplayController(base::PassKey<SearchDisplayController>, std::shared_ptr<SearchBar> searchBar,
                            std::shared_ptr<ViewController> contents);
    ~SearchDisplayController();
    SearchDisplayController(const SearchDisplayController&) = delete;
    SearchDisplayController& operator=(const SearchDisplayController&) = delete;

    const std::shared_ptr<SearchBar>& searchBar() const { return searchBar_; }
    std::shared_ptr<ViewController> searchContentsController() const { return contents_.lock(); }

    std::shared_ptr<SearchDisplayDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SearchDisplayDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<TableViewDataSource> searchResultsDataSource() const { return resultsDataSource_.lock(); }
    void setSearchResultsDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDelegate> searchResultsDelegate() const { return resultsDelegate_.lock(); }
    void setSearchResultsDelegate(std::weak_ptr<TableViewDelegate> delegate);

    // Made on first use.
    const std::shared_ptr<TableView>& searchResultsTableView();
    bool isSearchResultsTableViewLoaded() const { return table_ != nullptr; }
    // Whether the results table is on the screen now.
    bool isShowingSearchResults() const { return showingResults_; }
    // The label of the results table that says nothing was found (made with the table).
    const std::shared_ptr<Label>& noResultsLabel();
    // The view that dims the screen while the search is active with an empty text; nullptr otherwise.
    ViewPtr dimmingView() const { return dimmingShown_ ? dimming_ : nullptr; }

    bool isActive() const { return active_; }
    void setActive(bool active, bool animated = false);

private:
    friend class SearchBar;
    class ResultsTable;
    class Dimming;

    // From the bar.
    void searchBarDidBeginEditing();
    void searchBarTextDidChange(std::string_view text);
    void searchBarCancelButtonClicked();
    void searchBarScopeDidChange(int scope);

    // Where the dimming view and the table go, and their frame there (the host below the bar).
    std::shared_ptr<View> host() const;
    gfx::Rect coveredFrame(const View& host) const;
    void showDimming(bool animated);
    void hideDimming(bool animated);
    void showResults();
    void hideResults();
    void resultsDidReload();
    // Runs `then` when the animations of a change are over (at once when not animated).
    void afterTransition(bool animated, std::function<void(SearchDisplayController&)> then);

    std::shared_ptr<SearchBar> searchBar_;
    std::weak_ptr<ViewController> contents_;
    std::weak_ptr<SearchDisplayDelegate> delegate_;
    std::weak_ptr<TableViewDataSource> resultsDataSource_;
    std::weak_ptr<TableViewDelegate> resultsDelegate_;
    std::shared_ptr<TableView> table_;
    std::shared_ptr<Label> noResults_;
    std::shared_ptr<View> dimming_;
    bool active_ = false;
    bool showingResults_ = false;
    bool dimmingShown_ = false;
    base::DelayedCall transition_;
};

} // namespace ui
