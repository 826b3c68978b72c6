#include "KNClasses/Places/KNPoiListViewController.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Places/KNPlacesBackButton.h"
#include "KNClasses/Places/KNPoiListCell.h"

#include "KCCommon/KCError.h"
#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"

#include <set>

namespace {

// The modal stack slides the picker up to show it and down to close it.
constexpr int kSlideDown = 1;

const std::string kMainCellId = "poiCellIdentifier";
const std::string kResultCellId = "poiCellIdentifierSearchResult";
const std::string kEmptyCellId = "poiCellIdentifierSearchEmpty";
const std::string kCreateCellId = "poiCellIdentifierSearchCreate";

std::string textOf(const base::Value& value) {
    return value.isNull() ? std::string() : NSObjectKNAdditions::description(value);
}

// Case-insensitive for Latin letters; Chinese names match as they are.
bool nameHolds(const base::Value& place, std::string_view text) {
    if (!place.contains("poi_name")) {
        return true;
    }
    const auto lower = [](std::string_view in) {
        std::string out(in);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    };
    return lower(textOf(place["poi_name"])).find(lower(text)) != std::string::npos;
}

// The model's rows are the place entries it was given or received. A server page may repeat a place the rows
// hold already (the cached first page is by distance, the server's pages are by visits; a search's local
// matches come before its pages): it is listed once.
base::Array placesOf(const KNModel::Rows& rows) {
    base::Array places;
    places.reserve(rows.size());
    std::set<std::string, std::less<>> listed;
    for (const KNModel::Row& row : rows) {
        const auto* place = std::any_cast<base::Value>(&row);
        if (!place) {
            continue;
        }
        const std::string pid = place->contains("pid") ? textOf((*place)["pid"]) : std::string();
        if (!pid.empty() && !listed.insert(pid).second) {
            continue;
        }
        places.push_back(*place);
    }
    return places;
}

KNModel::Rows rowsOf(const base::Array& places) {
    return KNModel::Rows(places.begin(), places.end());
}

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

KNPoiListViewController::KNPoiListViewController() {
    setDragToRefresh(true);
}

KNPoiListViewController::~KNPoiListViewController() {
    pauseTimer_.stop();
    for (const auto& paging : {std::shared_ptr<KNModel>(searchModel_), model()}) {
        if (paging && paging->request()) {
            paging->request()->cancelRequest();
        }
    }
    if (searchModel_) {
        searchModel_->removeDelegate(this);
    }
    forgetCacheManager();
}

void KNPoiListViewController::forgetCacheManager() {
    const auto manager = KCLBSCacheManager::sharedInstance();
    if (manager->delegate().get() == this) {
        manager->setDelegate({});
    }
    manager->setKeepLocOpening(false);
}

void KNPoiListViewController::initWithLongitude(int64_t longitude, int64_t latitude) {
    longitude_ = longitude;
    latitude_ = latitude;
    isGivenPoints_ = true;
}

void KNPoiListViewController::initWithLongitude(int64_t longitude, int64_t latitude, std::string pid) {
    initWithLongitude(longitude, latitude);
    pid_ = std::move(pid);
}

std::shared_ptr<KNPoiListModel> KNPoiListViewController::listModel() const {
    return std::dynamic_pointer_cast<KNPoiListModel>(model());
}

void KNPoiListViewController::createModel() {
    setModel(KNPoiListModel::create());
}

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
    const auto skin = KCResManager::getInstance();
    const gfx::Color background = skin->colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::whiteColor());
    tableView()->setBackgroundColor(background);

    setTitle(std::string(kTitle));
    const auto& bar = navBar();
    bar->setIsCatalog(false);
    KNPlacesBackButton::install(*bar, this, base::bindWeak(this, [](KNPoiListViewController& screen, ui::Control&) {
        screen.backButtonAction();
    }));

    auto searchBar = ui::SearchBar::create({0, 0, tableView()->bounds().width(), 44});
    if (const auto backgroundView = searchBar->backgroundView()) {
        backgroundView->removeFromSuperview();
    }
    searchBar->setBackgroundColor(skin->colorForKey("17aSearchBarBackgroundColor").value_or(gfx::Color::grayColor()));
    searchBar->setPlaceholder(std::string(kPlaceholder));
    tableView()->setTableHeaderView(searchBar);

    const auto self = std::dynamic_pointer_cast<KNPoiListViewController>(shared_from_this());
    kvSearchDisplayController_ = ui::SearchDisplayController::create(searchBar, self);
    kvSearchDisplayController_->setDelegate(std::static_pointer_cast<ui::SearchDisplayDelegate>(self));
    kvSearchDisplayController_->setSearchResultsDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    kvSearchDisplayController_->setSearchResultsDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    const auto& results = kvSearchDisplayController_->searchResultsTableView();
    results->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    results->setBackgroundColor(background);
    searchBar->setDelegate(std::static_pointer_cast<ui::SearchBarDelegate>(self));

    pausesBeforeSearching_ = false;
    searchModel_ = KNPoiListModel::create();
    searchModel_->addDelegate(std::static_pointer_cast<KNModelDelegate>(self));
    if (const auto& header = refreshTableHeaderView()) {
        header->refreshLastUpdatedDate();
    }
    bIsLoading_ = false;

    hud_ = ui::HUD::showHUDAddedTo(view(), true);
    hud_->setMode(ui::HUD::Mode::Indeterminate);
    hud_->setLabelText(std::string(kLoadingText));

    if (isGivenPoints_) {
        getPoiListWithGivenPoint();
    } else {
        getPoiListFromCache(false);
    }
}

void KNPoiListViewController::kelvorViewDidUnload() {
    delegate_.reset();
    poiItemsAll_.clear();
    poiItemsCache_.clear();
    poiItemsSearchResult_.clear();
    indicator_.reset();
    kvSearchDisplayController_ = nullptr;
    pauseTimer_.stop();
    latitude_.reset();
    longitude_.reset();
    KNNavigationTableViewController::kelvorViewDidUnload();
}

bool KNPoiListViewController::isSearchTable(const ui::TableView& tableView) const {
    return kvSearchDisplayController_ && kvSearchDisplayController_->isSearchResultsTableViewLoaded() &&
           &tableView == kvSearchDisplayController_->searchResultsTableView().get();
}

std::string KNPoiListViewController::searchText() const {
    return kvSearchDisplayController_ ? kvSearchDisplayController_->searchBar()->text() : std::string();
}

bool KNPoiListViewController::isLocationServicesEnabled() {
    return KCLocationManager::isLocationServicesEnabled();
}

// --- Loading

void KNPoiListViewController::getPoiListFromCache(bool force) {
    const auto manager = KCLBSCacheManager::sharedInstance();
    manager->setDelegate(std::dynamic_pointer_cast<KCLBSCacheManagerDelegate>(shared_from_this()));
    if (force) {
        manager->updateLocation(true);
    } else {
        manager->getLocCache();
    }
}

void KNPoiListViewController::getPoiListWithGivenPoint() {
    const auto list = listModel();
    if (!longitude_ || !latitude_ || !list) {
        return;
    }
    // A reload starts the rows anew; around a given point the server is asked with d 1.
    list->resultAry().clear();
    list->query().set("d", base::Value(int64_t{1}));
    list->query().set("lon_gps", base::Value(*longitude_));
    list->query().set("lat_gps", base::Value(*latitude_));
    list->load(false);
}

void KNPoiListViewController::getPoiListFromNetWithKeyWords(const std::optional<std::string>& keywords) {
    if (!longitude_ || !latitude_) {
        return;
    }
    if (keywords && !keywords->empty()) {
        searchModel_->query().set("lon_gps", base::Value(*longitude_));
        searchModel_->query().set("lat_gps", base::Value(*latitude_));
        searchModel_->query().set("k", base::Value(*keywords));
        searchModel_->setIsSearch(true);
        searchModel_->load(true);
        return;
    }
    const auto list = listModel();
    list->query().set("lon_gps", base::Value(*longitude_));
    list->query().set("lat_gps", base::Value(*latitude_));
    list->load(true);
}

void KNPoiListViewController::hideHud(bool animated) {
    if (hud_) {
        hud_->hide(animated);
    }
}

void KNPoiListViewController::finishRefresh() {
    bIsLoading_ = false;
    if (const auto& header = refreshTableHeaderView(); header && tableView()) {
        header->kvRefreshScrollViewDataSourceDidFinishedLoading(tableView().get());
    }
}

void KNPoiListViewController::preLocateFinished(const KCLocationCache& location) {
    hideHud(false);
    finishRefresh();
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
    poiItemsAll_ = poiItemsCache_;
    if (const auto list = listModel()) {
        // The server's next pages follow the cached first page.
        list->resultAry() = rowsOf(poiItemsCache_);
    }
    longitude_ = location.longitude();
    latitude_ = location.latitude();
    if (tableView()) {
        tableView()->reloadData();
    }
}

void KNPoiListViewController::preLocateFailed(const KCError& error) {
    hideHud(true);
    finishRefresh();
    if (error.code() == KCLBSCacheManager::kLocationOffCode) {
        KLUtility::showOpenLocationAlertView();
    } else {
        KLUtility::showSimpleAlertView(error.titleForError(), view());
    }
}

// --- Models

void KNPoiListViewController::modelDidStartLoad(KNModel&) {
    if (const auto indicator = indicator_.lock()) {
        indicator->startAnimating();
    }
}

void KNPoiListViewController::stopIndicator() {
    if (const auto indicator = indicator_.lock()) {
        indicator->stopAnimating();
    }
}

void KNPoiListViewController::modelDidFinishLoad(KNModel& model) {
    hideHud(true);
    if (&model == searchModel_.get()) {
        hasMoreSearchList_ = searchModel_->hasMore();
        poiItemsSearchResult_ = placesOf(searchModel_->resultAry());
        stopIndicator();
        reloadSearchTable();
    } else if (&model == this->model().get()) {
        hasMorePoiList_ = model.hasMore();
        poiItemsAll_ = placesOf(model.resultAry());
        stopIndicator();
        if (tableView()) {
            tableView()->reloadData();
        }
    }
    if (isGivenPoints_) {
        finishRefresh();
    }
}

void KNPoiListViewController::modelDidFailLoadWithError(KNModel&, const KCError&) {
    hideHud(true);
    stopIndicator();
    if (isGivenPoints_) {
        finishRefresh();
    }
}

void KNPoiListViewController::modelDidCancelLoad(KNModel&) {
    stopIndicator();
}

// --- Tables

int KNPoiListViewController::numberOfSectionsInTableView(ui::TableView&) {
    return 1;
}

int KNPoiListViewController::numberOfRowsInSection(ui::TableView& tableView, int) {
    if (isMainTable(tableView)) {
        const int n = static_cast<int>(poiItemsAll_.size());
        if (n == 0) {
            return 1;
        }
        return hasMorePoiList_ ? n + 2 : n + 1;
    }
    const int m = static_cast<int>(poiItemsSearchResult_.size());
    return m == 0 || hasMoreSearchList_ ? m + 2 : m + 1;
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

bool KNPoiListViewController::isMarked(const base::Value& place) const {
    const std::string placeId = place.contains("pid") ? textOf(place["pid"]) : std::string();
    if (!pid_.empty()) {
        return !placeId.empty() && placeId == pid_;
    }
    return placeId.empty();
}

void KNPoiListViewController::attachIndicator(ui::TableViewCell& cell) {
    removeIndicator(cell);
    auto indicator = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    indicator->setTag(kIndicatorTag);
    indicator->setFrame({5, 10, 35, 35});
    indicator->setHidesWhenStopped(true);
    cell.contentView()->addSubview(indicator);
    indicator_ = indicator;
}

void KNPoiListViewController::removeIndicator(ui::TableViewCell& cell) {
    if (const auto leftover = cell.viewWithTag(kIndicatorTag)) {
        leftover->removeFromSuperview();
    }
}

ui::TableViewCellPtr KNPoiListViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (isMainTable(tableView)) {
        const size_t n = poiItemsAll_.size();
        auto cell = poiCell(tableView, kMainCellId);
        if (row < n) {
            removeIndicator(*cell);
            cell->setWithPoiCellInfoDic(poiItemsAll_[row]);
            cell->setBIsSelected(isMarked(poiItemsAll_[row]));
        } else if (row == n && n > 0 && hasMorePoiList_) {
            cell->addOtherNameLabel(kMoreText, false);
            attachIndicator(*cell);
        } else {
            removeIndicator(*cell);
            cell->addOtherNameLabel(kCreateText, true);
        }
        return cell;
    }

    const size_t m = poiItemsSearchResult_.size();
    if (row < m) {
        auto cell = poiCell(tableView, kResultCellId);
        cell->setWithPoiCellInfoDic(poiItemsSearchResult_[row]);
        cell->setBIsSelected(isMarked(poiItemsSearchResult_[row]));
        return cell;
    }
    const std::string typed = searchText();
    if (row == m) {
        auto cell = poiCell(tableView, kEmptyCellId);
        removeIndicator(*cell);
        if (hasMoreSearchList_) {
            cell->addOtherNameLabel(kMoreText, false);
            attachIndicator(*cell);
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
        const size_t n = poiItemsAll_.size();
        if (row == n) {
            if (n > 0 && hasMorePoiList_) {
                getPoiListFromNetWithKeyWords(std::nullopt);
            } else if (n > 0 || isLocationServicesEnabled()) {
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
        if (row > n) {
            return;
        }
        if (row < static_cast<size_t>(kCountedRows)) {
            KNActionLogManager::getInstance()->addAnActionWithHtf(std::to_string(kFirstRowAction + row));
        }
        pick(poiItemsAll_[row]);
        return;
    }

    if (kvSearchDisplayController_) {
        kvSearchDisplayController_->searchBar()->resignFirstResponder();
    }
    const size_t m = poiItemsSearchResult_.size();
    if (row == m) {
        if (hasMoreSearchList_) {
            if (isLocationServicesEnabled()) {
                getPoiListFromNetWithKeyWords(searchText());
            } else {
                KLUtility::showOpenLocationAlertView();
            }
        } else if (m > 0) {
            openCreateForm(true);
        }
        return;
    }
    if (row == m + 1) {
        if (isLocationServicesEnabled()) {
            openCreateForm(true);
        } else {
            KLUtility::showOpenLocationAlertView();
        }
        return;
    }
    if (row < m) {
        pick(poiItemsSearchResult_[row]);
    }
}

void KNPoiListViewController::pick(const base::Value& place) {
    const base::Value picked(pickedPlace(place));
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
    if (longitude_ && latitude_) {
        info.set("lon_gps", base::Value(*longitude_));
        info.set("lat_gps", base::Value(*latitude_));
    }
    info.set("d", base::Value(int64_t{0}));
    PlacesRoutes::CreatePlace place{std::move(info), std::nullopt};
    if (withTypedName) {
        place.name = searchText();
    }
    const auto form =
        PlacesRoutes::makeCreatePlace(place, std::dynamic_pointer_cast<createPOIViewDelegate>(shared_from_this()));
    const auto app = KSAppDelegate::shared();
    if (form && app) {
        app->presentModelViewController(form, nullptr, kSlideDown);
    }
}

void KNPoiListViewController::enterPublisherView(const base::Value& place) {
    if (place.isNull()) {
        return;
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->didSlectedPoiItem(place);
    }
}

void KNPoiListViewController::dismissSelf() {
    const auto delegate = delegate_.lock();
    if (const auto app = KSAppDelegate::shared()) {
        app->dismissModelViewController(kSlideDown);
    }
    if (delegate) {
        delegate->didSlectedPoiItem(base::Value());
    }
}

void KNPoiListViewController::backButtonAction() {
    if (searchModel_) {
        searchModel_->setIsSearch(false);
        searchModel_->setSearchPageIdx(0);
    }
    dismissSelf();
}

// --- Pull to refresh: the main table only

void KNPoiListViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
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
    return base::Date::now();
}

// --- Search

void KNPoiListViewController::searchDisplayControllerDidBeginSearch(ui::SearchDisplayController&) {
    if (isLocationServicesEnabled()) {
        KNActionLogManager::getInstance()->addAnActionWithHtf("12078");
        resetResults();
    } else {
        KLUtility::showOpenLocationAlertView();
    }
}

void KNPoiListViewController::searchDisplayControllerDidEndSearch(ui::SearchDisplayController&) {
    searchModel_->setIsSearch(false);
    searchModel_->setSearchPageIdx(0);
    resetResults();
    stopIndicator();
}

void KNPoiListViewController::willHideSearchResultsTableView(ui::SearchDisplayController&, ui::TableView&) {
    resetResults();
}

bool KNPoiListViewController::shouldReloadTableForSearchString(ui::SearchDisplayController&,
                                                               std::string_view searchString) {
    if (!isLocationServicesEnabled()) {
        KLUtility::showOpenLocationAlertView();
    }
    if (pausesBeforeSearching_) {
        restartPauseTimer();
    } else {
        filterContentForSearchText(searchString);
    }
    return false;
}

bool KNPoiListViewController::shouldReloadTableForSearchScope(ui::SearchDisplayController&, int) {
    if (!isLocationServicesEnabled()) {
        KLUtility::showOpenLocationAlertView();
    }
    filterContentForSearchText(searchText());
    return false;
}

void KNPoiListViewController::searchBarSearchButtonClicked(ui::SearchBar& searchBar) {
    if (!isLocationServicesEnabled()) {
        KLUtility::showOpenLocationAlertView();
        return;
    }
    searchModel_->setSearchPageIdx(0);
    getPoiListFromNetWithKeyWords(searchBar.text());
}

void KNPoiListViewController::filterContentForSearchText(std::string_view text) {
    resetResults();
    for (const base::Value& place : poiItemsAll_) {
        if (place.isDictionary() && nameHolds(place, text)) {
            poiItemsSearchResult_.push_back(place);
        }
    }
    // The local matches come first; the server's pages of the search follow them.
    for (const base::Value& place : poiItemsSearchResult_) {
        searchModel_->resultAry().emplace_back(place);
    }
    hasMoreSearchList_ = true;
    reloadSearchTable();
}

void KNPoiListViewController::resetResults() {
    poiItemsSearchResult_.clear();
    if (searchModel_) {
        searchModel_->resultAry().clear();
    }
}

void KNPoiListViewController::reloadSearchTable() {
    if (kvSearchDisplayController_ && kvSearchDisplayController_->isSearchResultsTableViewLoaded()) {
        kvSearchDisplayController_->searchResultsTableView()->reloadData();
    }
}

void KNPoiListViewController::restartPauseTimer() {
    pauseTimer_.stop();
    pauseTimer_.start(kSearchPause, false,
                      base::bindWeak(this, [](KNPoiListViewController& screen) { screen.searchAfterPause(); }));
}

void KNPoiListViewController::searchAfterPause() {
    pauseTimer_.stop();
    filterContentForSearchText(searchText());
}
