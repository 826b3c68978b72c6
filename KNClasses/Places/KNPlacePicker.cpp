/*
 * Fills a list of places from one of two sources and reports the member's choice to a weakly held
 * delegate. With a given point, viewLoaded clears the list model and loads it from the server;
 * otherwise it asks the shared location cache, whose answer arrives in preLocateFinished or
 * preLocateFailed. The search object holds the place rows, the results, the centre and the typed
 * text, and both tables read from it. rowCount, cell and the two select methods each work out the
 * extra rows after the places for themselves, so a change to that arrangement has to be made in
 * all of them.
 */
#include "KNClasses/Places/KNPlacePicker.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Places/KNPoiListCell.h"

#include "KCCommon/KCError.h"
#include "KLBaseLibs/KLUtility.h"

#include "platform/base/MainThread.h"

namespace {

// The modal stack slides the picker up to show it and down to close it.
constexpr int kSlideDown = 1;

// The main table uses one identifier for all its rows, while the results table has one for places,
// one for the row right after them and one for the last create row. The paging indicator is
// attached only to cells of kMainCellId and kEmptyCellId, so only their branches in cell remove
// it.
const std::string kMainCellId = "poiCellIdentifier";
const std::string kResultCellId = "poiCellIdentifierSearchResult";
const std::string kEmptyCellId = "poiCellIdentifierSearchEmpty";
const std::string kCreateCellId = "poiCellIdentifierSearchCreate";

KNModel::Rows rowsOf(const base::Array& places) {
    return KNModel::Rows(places.begin(), places.end());
}

// The cast gives null both when nothing is queued and when the queued cell has another type, so
// either case ends in a new cell.
std::shared_ptr<KNPoiListCell> poiCell(ui::TableView& tableView, const std::string& identifier) {
    if (auto cell = std::dynamic_pointer_cast<KNPoiListCell>(tableView.dequeueReusableCellWithIdentifier(identifier))) {
        return cell;
    }
    return KNPoiListCell::create(identifier);
}

} // namespace

void KNPlacePicker::registerClass() {
    KNControllerFactory::registerClass(KNPlaceListViewController::screenClass<KNPlacePicker>(std::string(kClassName)));
}

std::shared_ptr<KNPlaceListViewController> KNPlacePicker::make() {
    return KNPlaceListViewController::withKind(std::make_shared<KNPlacePicker>());
}

KNPlacePicker::KNPlacePicker()
    : KNPlaceListKind(
          Look{.title = kTitle,
               .rowHeight = kPlaceRowHeight,
               .separators = true,
               .resultsTitle = kResultsTitle,
               .search = {.localMatchesPage = true, .searchButtonDropsMatches = false, .listPlacesOnce = true},
               .keepsSearchModel = false,
               .showsFailure = false}) {}

KNPlacePicker::~KNPlacePicker() {
    forgetCacheManager();
}

// The manager is shared, so its delegate is cleared only while it is still this picker; one that
// registered later keeps its place.
void KNPlacePicker::forgetCacheManager() {
    const auto manager = KCLBSCacheManager::sharedInstance();
    if (manager->delegate().get() == this) {
        manager->setDelegate({});
    }
    manager->setKeepLocOpening(false);
}

// Sets the flag that sends viewLoaded, refresh and loadsEndRefresh down the server path. Nothing
// sets it back, and it has to be set before the view loads to affect the first load.
void KNPlacePicker::initWithLongitude(int64_t longitude, int64_t latitude) {
    search().setCentre(longitude, latitude);
    isGivenPoints_ = true;
}

void KNPlacePicker::initWithLongitude(int64_t longitude, int64_t latitude, std::string pid) {
    base::assertMainThread();
    initWithLongitude(longitude, latitude);
    search().setPid(std::move(pid));
}

// Null when the screen has no model yet or one of another type, so callers test the result. It
// relies on makeModel creating a KNPoiListModel.
std::shared_ptr<KNPoiListModel> KNPlacePicker::listModel() const {
    return std::dynamic_pointer_cast<KNPoiListModel>(screen().model());
}

std::shared_ptr<KNModel> KNPlacePicker::makeModel() const {
    return KNPoiListModel::create();
}

// Renames the keys of a server entry: {"poi_name": "Cafe", "pid": "7"} becomes {"place_name":
// "Cafe", "place_id": "7"}, with no coordinate keys because the entry had none.
base::Dictionary KNPlacePicker::pickedPlace(const base::Value& place) {
    base::Dictionary picked;
    for (const auto& [from, to] : {std::pair{"lon", "gps_longitude"}, std::pair{"lat", "gps_latitude"},
                                   std::pair{"poi_name", "place_name"}, std::pair{"pid", "place_id"}}) {
        if (place.contains(from)) {
            picked.set(to, place[from]);
        }
    }
    return picked;
}

void KNPlacePicker::viewLoaded() {
    if (isGivenPoints_) {
        getPoiListWithGivenPoint();
    } else {
        getPoiListFromCache(false);
    }
}

// Once the delegate is dropped here, a pick has nobody to report to and merely dismisses the
// picker.
void KNPlacePicker::viewDidUnload() {
    delegate_.reset();
    search().places().clear();
    search().resetResults();
    search().forgetCentre();
    poiItemsCache_.clear();
}

// --- Loading

void KNPlacePicker::getPoiListFromCache(bool force) {
    const auto manager = KCLBSCacheManager::sharedInstance();
    // Registered before the request, so that an answer given at once still reaches this picker.
    // shared_from_this needs the picker to be owned by a shared_ptr, as make arranges.
    manager->setDelegate(std::dynamic_pointer_cast<KCLBSCacheManagerDelegate>(shared_from_this()));
    if (force) {
        manager->updateLocation(true);
    } else {
        manager->getLocCache();
    }
}

void KNPlacePicker::getPoiListWithGivenPoint() {
    base::assertMainThread();
    const auto list = listModel();
    // Without a centre there is nothing to ask the server about, so the present rows stay as they
    // are.
    if (!list || !search().hasCentre()) {
        return;
    }
    // A reload starts the rows anew; around a given point the server is asked with d 1.
    list->resultAry().clear();
    list->query().set("d", base::Value(int64_t{1}));
    search().writeCentre(*list);
    list->load(false);
}

bool KNPlacePicker::writeListQuery(KNModel& list) {
    return search().writeCentre(list);
}

// In cache mode the refresh ends in preLocateFinished or preLocateFailed; around a given point
// loadsEndRefresh lets the model's load end it.
bool KNPlacePicker::refresh() {
    if (isGivenPoints_) {
        getPoiListWithGivenPoint();
    } else {
        getPoiListFromCache(true);
    }
    return true;
}

void KNPlacePicker::preLocateFinished(const KCLocationCache& location) {
    screen().hideHud(false);
    screen().finishRefresh();
    // The rows are built anew, so a refresh does not repeat the leading entries. The order is the
    // preset first item, the gate entry, then the cached page: with both extras and 20 cached
    // places there are 22 rows, and with neither there are 20.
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
    search().places() = poiItemsCache_;
    if (const auto list = listModel()) {
        // The server's next pages follow the cached first page.
        list->resultAry() = rowsOf(poiItemsCache_);
    }
    // Set directly on the search and not through initWithLongitude, which would also turn on
    // isGivenPoints_ and move later refreshes to the server path.
    search().setCentre(location.longitude(), location.latitude());
    if (const auto& table = screen().tableView()) {
        table->reloadData();
    }
}

// The rows already listed are not touched, so a failed refresh leaves the earlier places on
// screen.
void KNPlacePicker::preLocateFailed(const KCError& error) {
    screen().hideHud(true);
    screen().finishRefresh();
    if (error.code() == KCLBSCacheManager::kLocationOffCode) {
        KLUtility::showOpenLocationAlertView();
    } else {
        KLUtility::showSimpleAlertView(error.titleForError(), screen().view());
    }
}

// --- Tables

int KNPlacePicker::rowCount(bool mainTable) const {
    // An empty list has just the create row. With 20 places there are 21 rows, the last one for
    // creating; if more pages exist there are 22, with row 20 for more places and row 21 for
    // creating.
    if (mainTable) {
        const int n = static_cast<int>(search().places().size());
        if (n == 0) {
            return 1;
        }
        return search().hasMorePlaces() ? n + 2 : n + 1;
    }
    const int m = static_cast<int>(search().results().size());
    // The condition groups as (m == 0 || more) ? m + 2 : m + 1. No results give two rows, the
    // nothing-found text and a create row; 3 results without further pages give 4.
    return m == 0 || search().hasMoreResults() ? m + 2 : m + 1;
}

ui::TableViewCellPtr KNPlacePicker::cell(ui::TableView& tableView, bool mainTable, size_t row) {
    if (mainTable) {
        const base::Array& places = search().places();
        const size_t n = places.size();
        auto cell = poiCell(tableView, kMainCellId);
        if (row < n) {
            // Main rows share one identifier, so a recycled cell may have been the more-places row
            // and still carry the indicator.
            KNPlaceListSearch::removeIndicator(*cell);
            cell->setWithPoiCellInfoDic(places[row]);
            cell->setBIsSelected(search().isMarked(places[row]));
        } else if (row == n && n > 0 && search().hasMorePlaces()) {
            cell->addOtherNameLabel(KNPlaceListSearch::kMoreText, false);
            search().attachIndicator(*cell);
        } else {
            KNPlaceListSearch::removeIndicator(*cell);
            cell->addOtherNameLabel(kCreateText, true);
        }
        return cell;
    }

    const base::Array& results = search().results();
    const size_t m = results.size();
    if (row < m) {
        auto cell = poiCell(tableView, kResultCellId);
        cell->setWithPoiCellInfoDic(results[row]);
        cell->setBIsSelected(search().isMarked(results[row]));
        return cell;
    }
    const std::string typed = search().searchText();
    if (row == m) {
        auto cell = poiCell(tableView, kEmptyCellId);
        KNPlaceListSearch::removeIndicator(*cell);
        // More results are tested before m == 0, so an empty page with further pages offers paging
        // and not the nothing-found text. In the last case this is the table's final row, hence
        // the create text here.
        if (search().hasMoreResults()) {
            cell->addOtherNameLabel(KNPlaceListSearch::kMoreText, false);
            search().attachIndicator(*cell);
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

void KNPlacePicker::selectInList(size_t row) {
    const size_t n = search().places().size();
    if (row == n) {
        if (n > 0 && search().hasMorePlaces()) {
            search().searchNextPage({});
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
    if (row < n) {
        KNPlaceListSearch::countChoice(row);
        pick(search().places()[row]);
    }
}

// Row m pages, creates or, under an empty result, does nothing because it only shows the
// nothing-found text. Row m + 1 exists only when row m was not the create row.
void KNPlacePicker::selectInResults(size_t row) {
    const size_t m = search().results().size();
    if (row == m) {
        if (search().hasMoreResults()) {
            search().moreResults();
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
        pick(search().results()[row]);
    }
}

// Goes on to dismissSelf only if the delegate is gone, since a living delegate is the one that
// closes the picker.
void KNPlacePicker::pick(const base::Value& place) {
    base::assertMainThread();
    const base::Value picked(pickedPlace(place));
    if (const auto delegate = delegate_.lock()) {
        delegate->didSlectedPoiItem(picked);
        // The delegate closes the picker; meanwhile the list takes no second choice.
        if (const auto& table = screen().tableView()) {
            table->setUserInteractionEnabled(false);
        }
        return;
    }
    dismissSelf();
}

void KNPlacePicker::openCreateForm(bool withTypedName) {
    base::Dictionary info;
    // The check guards the two dereferences below; without a centre the form gets no coordinate
    // keys at all.
    if (search().hasCentre()) {
        info.set("lon_gps", base::Value(*search().longitude()));
        info.set("lat_gps", base::Value(*search().latitude()));
    }
    info.set("d", base::Value(int64_t{0}));
    PlacesRoutes::CreatePlace place{std::move(info), std::nullopt};
    if (withTypedName) {
        place.name = search().searchText();
    }
    // The picker passes itself as the form's delegate, so a created place comes back through
    // enterPublisherView.
    const auto form =
        PlacesRoutes::makeCreatePlace(place, std::dynamic_pointer_cast<createPOIViewDelegate>(shared_from_this()));
    const auto app = KSAppDelegate::sharedInstance();
    if (form && app) {
        app->presentModelViewController(form, nullptr, kSlideDown);
    }
}

void KNPlacePicker::enterPublisherView(const base::Value& place) {
    // A null place means "no choice" to the delegate, as dismissSelf sends it, so it must not be
    // forwarded from the form. Other places pass on unchanged, without the renaming of
    // pickedPlace.
    if (place.isNull()) {
        return;
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->didSlectedPoiItem(place);
    }
}

void KNPlacePicker::dismissSelf() {
    // Locked before the dismissal, because viewDidUnload resets delegate_ and the final null
    // report would then be lost. The local pointer also keeps the delegate alive until that call.
    const auto delegate = delegate_.lock();
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->dismissModelViewController(kSlideDown);
    }
    if (delegate) {
        delegate->didSlectedPoiItem(base::Value());
    }
}
