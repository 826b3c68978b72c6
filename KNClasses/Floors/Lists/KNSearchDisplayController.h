#pragma once
// The search of a list screen: drives the platform's search display over the contents screen and hands the
// search text to the model of a second screen (the results screen), whose table shows the results. The results
// screen reloads its own table when its model answers, so the display never reloads it.
//
// With pausesBeforeSearching the model is asked only once the text has rested kSearchPause seconds, so that
// typing a word searches once.
//
// While the search runs, a contents screen that can forbid its side pan (KNPanGestureForbidding) is asked to;
// a view tagged kFadingSubviewTag on the search bar fades out meanwhile.
//
// Make it with create (it is the platform display's delegate). Main thread only.

#include "platform/base/PassKey.h"
#include "platform/base/Timer.h"
#include "platform/ui/SearchDisplayController.h"

#include <memory>
#include <string>
#include <string_view>

class KNNavigationTableViewController;

// A contents screen whose side pan must stop while a search runs (the friends screens).
class KNPanGestureForbidding {
public:
    virtual ~KNPanGestureForbidding() = default;
    virtual void forbidPanGesture(bool forbid) = 0;
};

class KNSearchDisplayController : public ui::SearchDisplayDelegate,
                                  public std::enable_shared_from_this<KNSearchDisplayController> {
public:
    static constexpr double kSearchPause = 0.4;
    static constexpr double kFadeDuration = 0.2;
    static constexpr int kFadingSubviewTag = 18942;
    static constexpr std::string_view kNoResultsText = "无搜索结果";

    // initWithSearchBar:contentsController:
    static std::shared_ptr<KNSearchDisplayController> create(std::shared_ptr<ui::SearchBar> searchBar,
                                                             std::shared_ptr<ui::ViewController> contentsController);
    explicit KNSearchDisplayController(base::PassKey<KNSearchDisplayController>) {}
    ~KNSearchDisplayController() override;
    KNSearchDisplayController(const KNSearchDisplayController&) = delete;
    KNSearchDisplayController& operator=(const KNSearchDisplayController&) = delete;

    const std::shared_ptr<ui::SearchDisplayController>& displayController() const { return display_; }
    const std::shared_ptr<ui::SearchBar>& searchBar() const { return display_->searchBar(); }

    const std::shared_ptr<KNNavigationTableViewController>& searchResultsViewController() const {
        return searchResultsViewController_;
    }
    void setSearchResultsViewController(std::shared_ptr<KNNavigationTableViewController> screen) {
        searchResultsViewController_ = std::move(screen);
    }
    bool pausesBeforeSearching() const { return pausesBeforeSearching_; }
    void setPausesBeforeSearching(bool pauses) { pausesBeforeSearching_ = pauses; }
    bool isSearching() const { return isSearching_; }
    bool isPauseTimerRunning() const { return pauseTimer_.isValid(); }

    // The platform keeps the results delegate weakly; this one keeps it alive too.
    void setSearchResultsDelegate(std::shared_ptr<ui::TableViewDelegate> delegate);
    const std::shared_ptr<ui::TableViewDelegate>& knSearchResultsDelegate() const { return knSearchResultsDelegate_; }

    // Ends the results model's search and takes the table from the results screen.
    void resetResults();
    void restartPauseTimer();
    void searchAfterPause();

    // --- ui::SearchDisplayDelegate
    void searchDisplayControllerWillBeginSearch(ui::SearchDisplayController& controller) override;
    void searchDisplayControllerDidBeginSearch(ui::SearchDisplayController& controller) override;
    void searchDisplayControllerWillEndSearch(ui::SearchDisplayController& controller) override;
    void searchDisplayControllerDidEndSearch(ui::SearchDisplayController& controller) override;
    void didShowSearchResultsTableView(ui::SearchDisplayController& controller, ui::TableView& tableView) override;
    void willHideSearchResultsTableView(ui::SearchDisplayController& controller, ui::TableView& tableView) override;
    bool shouldReloadTableForSearchString(ui::SearchDisplayController& controller,
                                          std::string_view searchString) override;
    bool shouldReloadTableForSearchScope(ui::SearchDisplayController& controller, int searchOption) override;

private:
    void searchResultsModel(const std::optional<std::string>& text);
    void fadeTaggedSubview(double alpha);
    void tellContentsScreenToForbidPan(bool forbid);
    // On the next turn of the main queue: the results table's empty label in the client's words.
    void relabelNoResultsLater();

    std::shared_ptr<ui::SearchDisplayController> display_;
    std::shared_ptr<KNNavigationTableViewController> searchResultsViewController_;
    base::Timer pauseTimer_;
    bool pausesBeforeSearching_ = false;
    std::shared_ptr<ui::TableViewDelegate> knSearchResultsDelegate_;
    bool isSearching_ = false;
};
