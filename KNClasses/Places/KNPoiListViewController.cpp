/*
 * Runs a complete place-choosing screen: it loads places, shows them beside a search table, and
 * hands the chosen one to a weakly held delegate. loadView prepares the search object and the
 * loading sign, then starts either a server load around a given point or a request to the shared
 * location cache. Cache answers arrive in the preLocate methods and server answers in the modelDid
 * methods, and both feed the search object from which the tables read. The row count, cell and
 * selection methods share one arrangement of extra rows and must change together.
 */
#include "KNClasses/Places/KNPoiListViewController.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Places/KNPlacesBackButton.h"
#include "KNClasses/Places/KNPoiListCell.h"

#include "KCCommon/KCError.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

namespace {

// The modal stack slides the picker up to show it and down to close it.
constexpr int kSlideDown = 1;

// Every main row shares the first identifier; the results table separates places, the row after
// them and the final create row. Cells of the second and fourth kinds never get the paging
// indicator, so their branches need not remove it.
const std::string kMainCellId = "poiCellIdentifier";
const std::string kResultCellId = "poiCellIdentifierSearchResult";
const std::string kEmptyCellId = "poiCellIdentifierSearchEmpty";
const std::string kCreateCellId = "poiCellIdentifierSearchCreate";

// Makes a container of its own for the model, so pages added to the model's rows later do not grow
// poiItemsCache_.
KNModel::Rows rowsOf(const base::Array& places) {
    return KNModel::Rows(places.begin(), places.end());
}

// A queued cell of an unexpected type is treated like an empty queue: the cast yields null and a
// new cell is made.
std::shared_ptr<KNPoiListCell> poiCell(ui::TableView& tableView, const std::string& identifier) {
    if (auto cell = std::dynamic_pointer_cast<KNPoiListCell>(tableView.dequeueReusableCellWithIdentifier(identifier))) {
        return cell;
    }
    return KNPoiListCell::create(identifier);
}

} // namespace

void KNPoiListViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNPoiListViewController>(std::string(kClassName)));
}

KNPoiListViewController::KNPoiListViewController()
    : search_(std::make_shared<KNPlaceListSearch>(KNPlaceListSearch::Options{
          .localMatchesPage = true, .searchButtonDropsMatches = false, .listPlacesOnce = true})) {
    setDragToRefresh(true);
}

KNPoiListViewController::~KNPoiListViewController() {
    // Both the search and the list may have a request running when the screen goes away. Either
    // model can be null, for instance when the view was never loaded, hence the checks.
    for (const auto& paging : {search_->searchModel(), model()}) {
        if (paging && paging->request()) {
            paging->request()->cancelRequest();
        }
    }
    if (const auto& searchModel = search_->searchModel()) {
        // Undoes the addDelegate call of loadView.
        searchModel->removeDelegate(this);
    }
    forgetCacheManager();
}

void KNPoiListViewController::forgetCacheManager() {
    const auto manager = KCLBSCacheManager::sharedInstance();
    // Another screen may have registered with the shared manager since, and its registration must
    // survive this one's end.
    if (manager->delegate().get() == this) {
        manager->setDelegate({});
    }
    manager->setKeepLocOpening(false);
}

void KNPoiListViewController::initWithLongitude(int64_t longitude, int64_t latitude) {
    search_->setCentre(longitude, latitude);
    // From here on the first load and each pull to refresh ask the server around this point and
    // not the location cache. The flag is never cleared, so call this before loadView.
    isGivenPoints_ = true;
}

void KNPoiListViewController::initWithLongitude(int64_t longitude, int64_t latitude, std::string pid) {
    initWithLongitude(longitude, latitude);
    search_->setPid(std::move(pid));
}

// Null if the model is missing or of another type, which callers treat as nothing to load or fill.
std::shared_ptr<KNPoiListModel> KNPoiListViewController::listModel() const {
    return std::dynamic_pointer_cast<KNPoiListModel>(model());
}

// listModel depends on this type; with any other model its cast would fail and loads around a
// given point would silently stop.
void KNPoiListViewController::createModel() {
    setModel(KNPoiListModel::create());
}

// Translates the entry's own key names into those the delegate receives and skips absent ones: an
// entry with just "lon" and "lat" yields "gps_longitude" and "gps_latitude" and no name or id.
base::Dictionary KNPoiListViewController::pickedPlace(const base::Value& place) {
    base::Dictionary picked;
    for (const auto& [from, to] : {std::pair{"lon", "gps_longitude"}, std::pair{"lat", "gps_latitude"},
                                   std::pair{"poi_name", "place_name"}, std::pair{"pid", "place_id"}}) {
        if (place.contains(from)) {
            picked.set(to, place[from]);
        }
    }
    return picked;
}

void KNPoiListViewController::loadView() {
    KNNavigationTableViewController::loadView();
    const gfx::Color background =
        KCResManager::sharedInstance()->colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::whiteColor());
    tableView()->setBackgroundColor(background);

    setTitle(std::string(kTitle));
    const auto& bar = navBar();
    bar->setIsCatalog(false);
    // Bound weakly, so the button's callback does not keep the screen alive.
    KNPlacesBackButton::install(*bar, this, base::bindWeak(this, [](KNPoiListViewController& screen, ui::Control&) {
        screen.backButtonAction();
    }));

    // Every load of the view searches with a model of its own.
    auto searchModel = KNPoiListModel::create();
    searchModel->addDelegate(std::dynamic_pointer_cast<KNModelDelegate>(shared_from_this()));
    search_->attach(std::dynamic_pointer_cast<KNNavigationTableViewController>(shared_from_this()),
                    std::move(searchModel), background);
    search_->setPausesBeforeFiltering(false);
    // The screen owns search_, which owns this callback; a strong reference back would form a
    // cycle and neither would be freed. The page is requested only if the centre could be written
    // into the query.
    search_->nextListPage = base::bindWeak(this, [](KNPoiListViewController& screen) {
        if (const auto list = screen.listModel(); list && screen.search_->writeCentre(*list)) {
            list->load(true);
        }
    });
    if (const auto& header = refreshTableHeaderView()) {
        header->refreshLastUpdatedDate();
    }
    bIsLoading_ = false;
    // Shown before either load starts, so whichever callback answers first has a sign to hide.
    hud_ = KNPlaceListSearch::showLoading(view());

    // Comes last, because the answers use the search object, the table and the header set up
    // above.
    if (isGivenPoints_) {
        getPoiListWithGivenPoint();
    } else {
        getPoiListFromCache(false);
    }
}

void KNPoiListViewController::kelvorViewDidUnload() {
    delegate_.reset();
    search_->places().clear();
    // Rows, results and centre are emptied while the search is still attached; the base class
    // unloads only after the search is detached.
    search_->resetResults();
    search_->forgetCentre();
    search_->detach();
    poiItemsCache_.clear();
    KNNavigationTableViewController::kelvorViewDidUnload();
}

// --- Loading

void KNPoiListViewController::getPoiListFromCache(bool force) {
    const auto manager = KCLBSCacheManager::sharedInstance();
    // The manager answers through its delegate, so this screen registers before asking. That also
    // takes the place of any earlier delegate.
    manager->setDelegate(std::dynamic_pointer_cast<KCLBSCacheManagerDelegate>(shared_from_this()));
    // Pull to refresh forces a new location, while the first load of the view settles for the
    // cached one.
    if (force) {
        manager->updateLocation(true);
    } else {
        manager->getLocCache();
    }
}

void KNPoiListViewController::getPoiListWithGivenPoint() {
    const auto list = listModel();
    // Returns before the rows are cleared, so a call without a model or centre changes nothing.
    if (!list || !search_->hasCentre()) {
        return;
    }
    // A reload starts the rows anew; around a given point the server is asked with d 1.
    list->resultAry().clear();
    list->query().set("d", base::Value(int64_t{1}));
    search_->writeCentre(*list);
    list->load(false);
}

void KNPoiListViewController::hideHud(bool animated) {
    // Null until loadView has run.
    if (hud_) {
        hud_->hide(animated);
    }
}

void KNPoiListViewController::finishRefresh() {
    // Cleared before the header is told, since the header reads this flag through
    // kvRefreshTableHeaderDataSourceIsLoading. It is cleared even when there is no header or
    // table.
    bIsLoading_ = false;
    if (const auto& header = refreshTableHeaderView(); header && tableView()) {
        header->kvRefreshScrollViewDataSourceDidFinishedLoading(tableView().get());
    }
}

void KNPoiListViewController::preLocateFinished(const KCLocationCache& location) {
    hideHud(false);
    finishRefresh();
    // Starting from empty keeps repeated refreshes from stacking up the leading rows. The preset
    // item comes first, then the gate entry, then the cached page; a preset item, no gate entry
    // and 10 places make 11 rows.
    poiItemsCache_.clear();
    if (!firstPoiItemDic_.empty()) {
        poiItemsCache_.emplace_back(firstPoiItemDic_);
    }
    if (!location.gateInfo().empty()) {
        poiItemsCache_.emplace_back(location.gateInfo());
    }
    for (const base::Value& place : location.poiListFirstPage()) {
        poiItemsCache_.push_back(place);
    }
    // Replaced before reloadData, because the row count and the cells are read from here.
    search_->places() = poiItemsCache_;
    if (const auto list = listModel()) {
        // The server's next pages follow the cached first page.
        list->resultAry() = rowsOf(poiItemsCache_);
    }
    // Later pages and the create form use this centre. isGivenPoints_ stays off, so a refresh
    // still goes to the location cache.
    search_->setCentre(location.longitude(), location.latitude());
    if (tableView()) {
        tableView()->reloadData();
    }
}

void KNPoiListViewController::preLocateFailed(const KCError& error) {
    hideHud(true);
    finishRefresh();
    // Switched-off location gets a prompt to turn it on; other errors show their own title. The
    // listed places are kept in both cases.
    if (error.code() == KCLBSCacheManager::kLocationOffCode) {
        KLUtility::showOpenLocationAlertView();
    } else {
        KLUtility::showSimpleAlertView(error.titleForError(), view());
    }
}

// --- Models

void KNPoiListViewController::modelDidStartLoad(KNModel&) {
    search_->startIndicator();
}

void KNPoiListViewController::modelDidFinishLoad(KNModel& model) {
    hideHud(true);
    // Both models report to this screen, so the sender decides whether results or places are
    // updated; a load from any other model changes neither.
    if (search_->isSearchModel(model)) {
        search_->takeResults();
    } else if (&model == this->model().get()) {
        search_->takePlaces(model);
    }
    // Only around a given point does a model load end the refresh. In cache mode the location
    // answer ends it, and a finished next page must not close a refresh that still waits for that
    // answer.
    if (isGivenPoints_) {
        finishRefresh();
    }
}

void KNPoiListViewController::modelDidFailLoadWithError(KNModel&, const KCError&) {
    hideHud(true);
    search_->stopIndicator();
    if (isGivenPoints_) {
        finishRefresh();
    }
}

void KNPoiListViewController::modelDidCancelLoad(KNModel&) {
    search_->stopIndicator();
}

// --- Tables

int KNPoiListViewController::numberOfSectionsInTableView(ui::TableView&) {
    return 1;
}

int KNPoiListViewController::numberOfRowsInSection(ui::TableView& tableView, int) {
    if (isMainTable(tableView)) {
        const int n = static_cast<int>(search_->places().size());
        // The single row of an empty list offers creating a place.
        if (n == 0) {
            return 1;
        }
        // With 5 places, row 5 is the create row; if more pages exist, row 5 asks for them and row
        // 6 creates, which makes 7 rows.
        return search_->hasMorePlaces() ? n + 2 : n + 1;
    }
    const int m = static_cast<int>(search_->results().size());
    // The test covers both m == 0 and further pages. Either way row m is taken by a text, nothing
    // found or more places, so creating needs a row of its own at m + 1.
    return m == 0 || search_->hasMoreResults() ? m + 2 : m + 1;
}

std::optional<double> KNPoiListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kPlaceRowHeight;
}

std::optional<std::string> KNPoiListViewController::titleForHeaderInSection(ui::TableView& tableView, int) {
    if (isMainTable(tableView)) {
        return std::nullopt;
    }
    return std::string(kResultsTitle);
}

ui::TableViewCellPtr KNPoiListViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (isMainTable(tableView)) {
        const base::Array& places = search_->places();
        const size_t n = places.size();
        auto cell = poiCell(tableView, kMainCellId);
        if (row < n) {
            // This cell may have served as the more-places row before, so the indicator is taken
            // off before a place is shown.
            KNPlaceListSearch::removeIndicator(*cell);
            cell->setWithPoiCellInfoDic(places[row]);
            cell->setBIsSelected(search_->isMarked(places[row]));
        } else if (row == n && n > 0 && search_->hasMorePlaces()) {
            cell->addOtherNameLabel(KNPlaceListSearch::kMoreText, false);
            search_->attachIndicator(*cell);
        } else {
            KNPlaceListSearch::removeIndicator(*cell);
            cell->addOtherNameLabel(kCreateText, true);
        }
        return cell;
    }

    const base::Array& results = search_->results();
    const size_t m = results.size();
    if (row < m) {
        auto cell = poiCell(tableView, kResultCellId);
        cell->setWithPoiCellInfoDic(results[row]);
        cell->setBIsSelected(search_->isMarked(results[row]));
        return cell;
    }
    // Read when the row is drawn, so the create text quotes what is in the search field at that
    // moment.
    const std::string typed = search_->searchText();
    if (row == m) {
        auto cell = poiCell(tableView, kEmptyCellId);
        KNPlaceListSearch::removeIndicator(*cell);
        if (search_->hasMoreResults()) {
            cell->addOtherNameLabel(KNPlaceListSearch::kMoreText, false);
            search_->attachIndicator(*cell);
        } else if (m == 0) {
            cell->addOtherNameLabel(kNoResultText, false);
        } else {
            cell->addOtherNameLabel("创建地点\"" + typed + "\"并使用", true);
        }
        return cell;
    }
    auto cell = poiCell(tableView, kCreateCellId);
    cell->addOtherNameLabel("创建地点\"", typed, "\"并使用", true);
    return cell;
}

void KNPoiListViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (isMainTable(tableView)) {
        selectInList(row);
    } else {
        // The keyboard belongs to the search and is put away before the tap opens a form or closes
        // the screen.
        search_->resignKeyboard();
        selectInResults(row);
    }
}

void KNPoiListViewController::selectInList(size_t row) {
    const size_t n = search_->places().size();
    if (row == n) {
        if (n > 0 && search_->hasMorePlaces()) {
            search_->searchNextPage({});
        } else if (n > 0 || KNPlaceListSearch::isLocationServicesEnabled()) {
            openCreateForm(false);
        } else {
            KLUtility::showOpenLocationAlertView();
        }
        return;
    }
    if (row == n + 1) {
        openCreateForm(false);
        return;
    }
    // Rows beyond the known ones are ignored, which keeps the index within the places. Only
    // choices from this list are counted, not those among the results.
    if (row < n) {
        KNPlaceListSearch::countChoice(row);
        pick(search_->places()[row]);
    }
}

void KNPoiListViewController::selectInResults(size_t row) {
    const size_t m = search_->results().size();
    if (row == m) {
        if (search_->hasMoreResults()) {
            search_->moreResults();
        } else if (m > 0) {
            openCreateForm(true);
        }
        return;
    }
    if (row == m + 1) {
        if (KNPlaceListSearch::isLocationServicesEnabled()) {
            openCreateForm(true);
        } else {
            KLUtility::showOpenLocationAlertView();
        }
        return;
    }
    if (row < m) {
        pick(search_->results()[row]);
    }
}

void KNPoiListViewController::pick(const base::Value& place) {
    const base::Value picked(pickedPlace(place));
    // The delegate is held weakly and may be gone; the screen then has to close itself.
    if (const auto delegate = delegate_.lock()) {
        delegate->didSlectedPoiItem(picked);
        // The delegate closes the picker; meanwhile the list takes no second choice.
        if (tableView()) {
            tableView()->setUserInteractionEnabled(false);
        }
        return;
    }
    dismissSelf();
}

void KNPoiListViewController::openCreateForm(bool withTypedName) {
    base::Dictionary info;
    if (search_->hasCentre()) {
        info.set("lon_gps", base::Value(*search_->longitude()));
        info.set("lat_gps", base::Value(*search_->latitude()));
    }
    // The form is given d 0, whereas the list query around a given point uses 1.
    info.set("d", base::Value(int64_t{0}));
    PlacesRoutes::CreatePlace place{std::move(info), std::nullopt};
    // The name stays unset when the form is opened from the main list, and takes the search text
    // only from the results table.
    if (withTypedName) {
        place.name = search_->searchText();
    }
    const auto form =
        PlacesRoutes::makeCreatePlace(place, std::dynamic_pointer_cast<createPOIViewDelegate>(shared_from_this()));
    const auto app = KSAppDelegate::sharedInstance();
    if (form && app) {
        app->presentModelViewController(form, nullptr, kSlideDown);
    }
}

void KNPoiListViewController::enterPublisherView(const base::Value& place) {
    // Null is what dismissSelf sends for "no choice", so an empty answer from the form is dropped
    // here. A real place goes on exactly as the form built it.
    if (place.isNull()) {
        return;
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->didSlectedPoiItem(place);
    }
}

void KNPoiListViewController::dismissSelf() {
    // Taken before the screen is dismissed: unloading the view resets delegate_, and the report
    // below would find nobody.
    const auto delegate = delegate_.lock();
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->dismissModelViewController(kSlideDown);
    }
    if (delegate) {
        delegate->didSlectedPoiItem(base::Value());
    }
}

// Leaving by the button also restarts the search's paging, which the dismissal from pick does not
// do.
void KNPoiListViewController::backButtonAction() {
    search_->restartPaging();
    dismissSelf();
}

// --- Pull to refresh: the main table only

void KNPoiListViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // The results table's scrolling can arrive here too and must not move the refresh header,
    // which belongs to the main table.
    if (tableView() && &scrollView == tableView().get()) {
        KNNavigationTableViewController::scrollViewDidScroll(scrollView);
    }
}

void KNPoiListViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    if (tableView() && &scrollView == tableView().get()) {
        KNNavigationTableViewController::scrollViewDidEndDragging(scrollView, decelerate);
    }
}

void KNPoiListViewController::kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) {
    // The same two sources as the first load, except that the cache path now forces a new
    // location. finishRefresh later clears the loading flag set below.
    if (isGivenPoints_) {
        getPoiListWithGivenPoint();
    } else {
        getPoiListFromCache(true);
    }
    header.setState(2);
    bIsLoading_ = true;
}

bool KNPoiListViewController::kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView&) {
    return bIsLoading_;
}

std::optional<base::Date>
KNPoiListViewController::kvRefreshTableHeaderDataSourceLastUpdated(KVRefreshTableHeaderView&) {
    // No time of the last load is kept; the header gets the current time whenever it asks.
    return base::Date::now();
}
