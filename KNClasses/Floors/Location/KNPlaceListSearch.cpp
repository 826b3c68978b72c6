/*
 * Keeps the places and search results that the two tables show, and runs both the local name
 * filter and the keyword search on the server. Typing filters the places already loaded and copies
 * the matches into the search model; the search button and the more-places row then ask that model
 * for server pages, whose rows come back through takeResults. attach must come before any
 * searching, since it supplies the search model and the display. The table and the spinner are
 * held weakly because the view hierarchy owns them.
 */
#include "KNClasses/Floors/Location/KNPlaceListSearch.h"

#include "KNClasses/Floors/Location/KCLocationManager.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/MainThread.h"
#include "platform/base/WeakCallback.h"

#include <set>

namespace {

// A null becomes empty text here, so that it cannot turn into a description that would pass for a
// name or an id.
std::string placeText(const base::Value& value) {
    return value.isNull() ? std::string() : NSObjectKNAdditions::description(value);
}

// Latin letters without regard to case; Chinese names match as they are. A place without a name matches all.
bool placeNameHolds(const base::Value& place, std::string_view text) {
    if (!place.contains("poi_name")) {
        return true;
    }
    // Only the bytes A to Z change. The bytes of a Chinese character in UTF-8 all lie above that
    // range, so they pass through whole. "CAFE" finds "Cafe Bar", and an empty text is found in
    // every name.
    const auto lower = [](std::string_view in) {
        std::string out(in);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    };
    return lower(placeText(place["poi_name"])).find(lower(text)) != std::string::npos;
}

} // namespace

KNPlaceListSearch::~KNPlaceListSearch() {
    pauseTimer_.stop();
}

// The object must already be owned by a shared_ptr, as shared_from_this is used below, and the
// screen's table must exist because the bar takes its width. `searchModel` must not be null:
// filter and the search button use it without a check.
void KNPlaceListSearch::attach(const std::shared_ptr<KNNavigationTableViewController>& screen,
                               std::shared_ptr<KNModel> searchModel, gfx::Color background) {
    base::assertMainThread();
    const auto& table = screen->tableView();
    table_ = table;
    searchModel_ = std::move(searchModel);
    auto searchBar = ui::SearchBar::create({0, 0, table->bounds().width(), 44});
    if (const auto backgroundView = searchBar->backgroundView()) {
        backgroundView->removeFromSuperview();
    }
    searchBar->setBackgroundColor(
        KCResManager::sharedInstance()->colorForKey("17aSearchBarBackgroundColor").value_or(gfx::Color::grayColor()));
    searchBar->setPlaceholder(std::string(kPlaceholder));
    table->setTableHeaderView(searchBar);

    display_ = ui::SearchDisplayController::create(searchBar, screen);
    display_->setDelegate(std::static_pointer_cast<ui::SearchDisplayDelegate>(shared_from_this()));
    display_->setSearchResultsDataSource(std::static_pointer_cast<ui::TableViewDataSource>(screen));
    display_->setSearchResultsDelegate(std::static_pointer_cast<ui::TableViewDelegate>(screen));
    const auto& results = display_->searchResultsTableView();
    results->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    results->setBackgroundColor(background);
    searchBar->setDelegate(std::static_pointer_cast<ui::SearchBarDelegate>(shared_from_this()));
}

// The places, results, centre and search model stay, so a later attach can go on with them. The
// timer has to stop: without a display searchText is empty, and a late searchAfterPause would make
// every named place a match.
void KNPlaceListSearch::detach() {
    base::assertMainThread();
    indicator_.reset();
    display_ = nullptr;
    pauseTimer_.stop();
}

std::shared_ptr<ui::HUD> KNPlaceListSearch::showLoading(const ui::ViewPtr& view) {
    auto hud = ui::HUD::showHUDAddedTo(view, true);
    hud->setMode(ui::HUD::Mode::Indeterminate);
    hud->setLabelText(std::string(kLoadingText));
    return hud;
}

// Both coordinates or neither: with one missing the query is left untouched and the caller is
// expected not to load.
bool KNPlaceListSearch::writeCentre(KNModel& model) const {
    if (!hasCentre()) {
        return false;
    }
    model.query().set("lon_gps", base::Value(*longitude_));
    model.query().set("lat_gps", base::Value(*latitude_));
    return true;
}

// --- Rows

// A server page may repeat a place the rows hold already (the picker's cached first page is by distance, the
// server's pages are by visits; a search's local matches come before its pages).
base::Array KNPlaceListSearch::placesOf(const KNModel::Rows& rows) const {
    base::Array places;
    places.reserve(rows.size());
    std::set<std::string, std::less<>> listed;
    for (const KNModel::Row& row : rows) {
        // The pointer form of any_cast gives null for a row of another type instead of throwing,
        // so such rows are passed over.
        const auto* place = std::any_cast<base::Value>(&row);
        if (!place) {
            continue;
        }
        // The first of several equal ids wins and the order is kept. Places without an id are
        // never taken for repeats: the ids 7, none, 7, none leave 7, none, none.
        if (options_.listPlacesOnce) {
            if (const std::string pid = pidOf(*place); !pid.empty() && !listed.insert(pid).second) {
                continue;
            }
        }
        places.push_back(*place);
    }
    return places;
}

// hasMorePlaces_ and the search model's own rows are not touched; the next takeResults would read
// the latter again.
void KNPlaceListSearch::dropRows() {
    base::assertMainThread();
    places_.clear();
    results_.clear();
    hasMoreResults_ = false;
    reloadResults();
    if (const auto table = table_.lock()) {
        table->reloadData();
    }
}

// The rows are copied out of the model, so what it changes later shows in the table after the next
// takePlaces.
void KNPlaceListSearch::takePlaces(const KNModel& list) {
    base::assertMainThread();
    hasMorePlaces_ = list.hasMore();
    places_ = placesOf(list.resultAry());
    stopIndicator();
    if (const auto table = table_.lock()) {
        table->reloadData();
    }
}

// Rebuilds the results from everything the search model holds, including local matches that filter
// put there and nobody has cleared since.
void KNPlaceListSearch::takeResults() {
    base::assertMainThread();
    hasMoreResults_ = searchModel_->hasMore();
    results_ = placesOf(searchModel_->resultAry());
    stopIndicator();
    reloadResults();
}

std::string KNPlaceListSearch::pidOf(const base::Value& place) {
    return place.contains("pid") ? placeText(place["pid"]) : std::string();
}

// With no current choice, the places without an id are the marked ones. With pid_ "7", only a
// place whose id reads "7" is.
bool KNPlaceListSearch::isMarked(const base::Value& place) const {
    const std::string placeId = pidOf(place);
    return pid_.empty() ? placeId.empty() : placeId == pid_;
}

// --- Searching

std::string KNPlaceListSearch::searchText() const {
    return display_ ? display_->searchBar()->text() : std::string();
}

bool KNPlaceListSearch::isResultsTable(const ui::TableView& table) const {
    return display_ && display_->isSearchResultsTableViewLoaded() && &table == display_->searchResultsTableView().get();
}

bool KNPlaceListSearch::isLocationServicesEnabled() {
    return KCLocationManager::isLocationServicesEnabled();
}

// The page index is not reset here, so repeated calls page onward; a new search must set it to 0
// first, as the search button does. The centre, the keywords and the search flag all have to be in
// the model before load.
void KNPlaceListSearch::searchNextPage(std::string_view keywords) {
    base::assertMainThread();
    if (keywords.empty()) {
        if (nextListPage && hasCentre()) {
            nextListPage();
        }
        return;
    }
    if (!searchModel_ || !writeCentre(*searchModel_)) {
        return;
    }
    searchModel_->query().set("k", base::Value(std::string(keywords)));
    searchModel_->setIsSearch(true);
    searchModel_->load(true);
}

void KNPlaceListSearch::moreResults() {
    base::assertMainThread();
    if (isLocationServicesEnabled()) {
        searchNextPage(searchText());
    } else {
        KLUtility::showOpenLocationAlertView();
    }
}

// Matches go into the model as well as into results_, so that a following server page can be
// listed together with them. They must be stored as base::Value, the one type that placesOf
// recognises in a row.
void KNPlaceListSearch::filter(std::string_view text) {
    base::assertMainThread();
    resetResults();
    for (const base::Value& place : places_) {
        if (place.isDictionary() && placeNameHolds(place, text)) {
            results_.push_back(place);
            searchModel_->resultAry().emplace_back(place);
        }
    }
    hasMoreResults_ = options_.localMatchesPage;
    reloadResults();
}

// Does not reload the results table; a caller that wants the change seen at once calls
// reloadResults, as filter does.
void KNPlaceListSearch::resetResults() {
    base::assertMainThread();
    results_.clear();
    if (searchModel_) {
        searchModel_->resultAry().clear();
    }
}

void KNPlaceListSearch::restartPaging() {
    base::assertMainThread();
    if (searchModel_) {
        searchModel_->setIsSearch(false);
        searchModel_->setSearchPageIdx(0);
    }
}

void KNPlaceListSearch::reloadResults() {
    base::assertMainThread();
    if (display_ && display_->isSearchResultsTableViewLoaded()) {
        display_->searchResultsTableView()->reloadData();
    }
}

void KNPlaceListSearch::resignKeyboard() {
    base::assertMainThread();
    if (display_) {
        display_->searchBar()->resignFirstResponder();
    }
}

// Each key press starts the wait anew: with keys at 0 and 0.3 seconds, the filter runs at about
// 0.8.
void KNPlaceListSearch::restartPauseTimer() {
    base::assertMainThread();
    pauseTimer_.stop();
    pauseTimer_.start(kSearchPause, false,
                      base::bindWeak(this, [](KNPlaceListSearch& search) { search.searchAfterPause(); }));
}

// Reads the bar's text now, not the text of the key press that started the timer.
void KNPlaceListSearch::searchAfterPause() {
    base::assertMainThread();
    pauseTimer_.stop();
    filter(searchText());
}

// --- The spinner

void KNPlaceListSearch::attachIndicator(ui::TableViewCell& cell) {
    // A reused cell may still carry an earlier spinner, so that one is removed first. The cell
    // owns the new spinner, and start and stop act on the one attached last.
    base::assertMainThread();
    removeIndicator(cell);
    auto indicator = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    indicator->setTag(kIndicatorTag);
    indicator->setFrame({5, 10, 35, 35});
    indicator->setHidesWhenStopped(true);
    cell.contentView()->addSubview(indicator);
    indicator_ = indicator;
}

void KNPlaceListSearch::removeIndicator(ui::TableViewCell& cell) {
    if (const auto leftover = cell.viewWithTag(kIndicatorTag)) {
        leftover->removeFromSuperview();
    }
}

void KNPlaceListSearch::startIndicator() {
    base::assertMainThread();
    if (const auto indicator = indicator_.lock()) {
        indicator->startAnimating();
    }
}

void KNPlaceListSearch::stopIndicator() {
    base::assertMainThread();
    if (const auto indicator = indicator_.lock()) {
        indicator->stopAnimating();
    }
}

// Row 0 counts as 12057 and row 20 as 12077, right below the code of kSearchAction; row 21 and
// later count nothing. Raising kCountedRows would run into that code.
void KNPlaceListSearch::countChoice(size_t row) {
    base::assertMainThread();
    if (row < static_cast<size_t>(kCountedRows)) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf(std::to_string(kFirstRowAction + row));
    }
}

// --- Search display and bar

void KNPlaceListSearch::searchDisplayControllerDidBeginSearch(ui::SearchDisplayController&) {
    base::assertMainThread();
    if (isLocationServicesEnabled()) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf(kSearchAction);
        resetResults();
    } else {
        KLUtility::showOpenLocationAlertView();
    }
}

// Paging goes back to the start too, so that the next search does not continue from the page this
// one reached.
void KNPlaceListSearch::searchDisplayControllerDidEndSearch(ui::SearchDisplayController&) {
    base::assertMainThread();
    restartPaging();
    resetResults();
    stopIndicator();
}

void KNPlaceListSearch::willHideSearchResultsTableView(ui::SearchDisplayController&, ui::TableView&) {
    base::assertMainThread();
    resetResults();
}

// The alert does not stop the filter, which needs no position, just the places already loaded.
// False is returned because filter reloads the results table itself, at once or after the pause.
bool KNPlaceListSearch::shouldReloadTableForSearchString(ui::SearchDisplayController&, std::string_view searchString) {
    base::assertMainThread();
    if (!isLocationServicesEnabled()) {
        KLUtility::showOpenLocationAlertView();
    }
    if (pausesBeforeFiltering_) {
        restartPauseTimer();
    } else {
        filter(searchString);
    }
    return false;
}

bool KNPlaceListSearch::shouldReloadTableForSearchScope(ui::SearchDisplayController&, int) {
    base::assertMainThread();
    if (!isLocationServicesEnabled()) {
        KLUtility::showOpenLocationAlertView();
    }
    filter(searchText());
    return false;
}

void KNPlaceListSearch::searchBarSearchButtonClicked(ui::SearchBar& searchBar) {
    base::assertMainThread();
    if (!isLocationServicesEnabled()) {
        KLUtility::showOpenLocationAlertView();
        return;
    }
    // A press starts a new search, hence page 0. Clearing affects the model alone: results_ keeps
    // the local matches on screen until takeResults replaces them. With an empty bar,
    // searchNextPage asks for the next page of the list instead.
    searchModel_->setSearchPageIdx(0);
    if (options_.searchButtonDropsMatches) {
        searchModel_->resultAry().clear();
    }
    searchNextPage(searchBar.text());
}
