#include "KNClasses/Groups/KNGroupPoiListViewController.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Groups/KNGroupCreationViewController.h"
#include "KNClasses/Groups/KNGroupPoiListViewCell.h"

#include "KCCommon/KCError.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/NavigationController.h"

namespace {

const std::string kGroupPlaceCellId = "poiCellIdentifier";
const std::string kGroupPlaceResultCellId = "poiCellIdentifierSearchResult";
const std::string kGroupPlaceMoreCellId = "poiCellIdentifierSearchEmpty";

std::string groupPlacePid(const base::Value& place) {
    return place.contains("pid") && !place["pid"].isNull() ? NSObjectKNAdditions::description(place["pid"])
                                                           : std::string();
}

// Latin letters without regard to case; other characters as they are. A place without a name matches all.
bool groupPlaceNamed(const base::Value& place, std::string_view text) {
    if (!place.contains("poi_name")) {
        return true;
    }
    const auto folded = [](std::string_view in) {
        std::string out(in);
        std::transform(out.begin(), out.end(), out.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        return out;
    };
    return folded(NSObjectKNAdditions::description(place["poi_name"])).find(folded(text)) != std::string::npos;
}

base::Array groupPlacesOf(const KNModel::Rows& rows) {
    base::Array places;
    places.reserve(rows.size());
    for (const KNModel::Row& row : rows) {
        if (const auto* place = std::any_cast<base::Value>(&row)) {
            places.push_back(*place);
        }
    }
    return places;
}

std::shared_ptr<KNGroupPoiListViewCell> groupPlaceCell(ui::TableView& tableView, const std::string& identifier) {
    if (auto cell = std::dynamic_pointer_cast<KNGroupPoiListViewCell>(
            tableView.dequeueReusableCellWithIdentifier(identifier))) {
        return cell;
    }
    return KNGroupPoiListViewCell::create(identifier);
}

void emptyGroupPlaceCell(ui::TableViewCell& cell) {
    for (const ui::ViewPtr& view : std::vector<ui::ViewPtr>(cell.contentView()->subviews())) {
        view->removeFromSuperview();
    }
}

} // namespace

void KNGroupPoiListViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNGroupPoiListViewController>(std::string(kClassName)));
    // Opened by its class name, which the launch list does not hold.
    KNControllerFactory::registerControllerWithURL(std::string(kClassName), kClassName);
}

KNGroupPoiListViewController::KNGroupPoiListViewController() {
    setDragToRefresh(true);
}

KNGroupPoiListViewController::~KNGroupPoiListViewController() {
    for (const auto& paging : {std::shared_ptr<KNModel>(searchModel_), model()}) {
        if (paging && paging->request()) {
            paging->request()->cancelRequest();
        }
    }
    if (searchModel_) {
        searchModel_->removeDelegate(this);
    }
    forgetLocateManager();
}

void KNGroupPoiListViewController::forgetLocateManager() {
    if (const auto manager = base::SharedInstance<KNGroupCreationLocateManager>::peek();
        manager && manager->delegate().get() == this) {
        manager->setDelegate({});
    }
}

void KNGroupPoiListViewController::initWithParams(const base::Value& params) {
    std::shared_ptr<KNGroupCreationGuideItem> guide;
    if (params.isDictionary() && !params["canCreateCount"].isNull()) {
        guide = std::make_shared<KNGroupCreationGuideItem>(KNGroupCreationGuideItem::initWithDictionary(params));
    }
    initWithGroupCategory(static_cast<int32_t>(NSDictionaryKNAdditions::intForKey(params, "groupCategory", 1)),
                          std::move(guide),
                          static_cast<int32_t>(NSDictionaryKNAdditions::intForKey(params, "groupPoiCategoryType", -1)));
}

void KNGroupPoiListViewController::initWithGroupCategory(int32_t groupCategory,
                                                         std::shared_ptr<KNGroupCreationGuideItem> guideItem,
                                                         int32_t groupPoiCategoryType) {
    groupCategory_ = groupCategory;
    groupCreationGuideItem_ = guideItem ? std::move(guideItem) : std::make_shared<KNGroupCreationGuideItem>();
    groupPoiCategoryType_ = groupPoiCategoryType;
}

std::string KNGroupPoiListViewController::createRowText(std::string_view text) {
    return "没有找到“" + std::string(text) + "” 点击创建";
}

std::shared_ptr<KNGroupCreationPoiListModel> KNGroupPoiListViewController::listModel() const {
    return std::dynamic_pointer_cast<KNGroupCreationPoiListModel>(model());
}

void KNGroupPoiListViewController::createModel() {
    setModel(KNGroupCreationPoiListModel::create());
}

void KNGroupPoiListViewController::loadView() {
    KNNavigationTableViewController::loadView();
    const auto skin = KCResManager::getInstance();
    const gfx::Color background = skin->colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::whiteColor());
    tableView()->setBackgroundColor(background);
    tableView()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);

    setTitle(std::string(kTitle));
    if (const auto& bar = navBar()) {
        bar->setIsCatalog(false);
        bar->setBackButtonEnable(true);
        bar->clearBackBtn();
        bar->backButton()->setImage(skin->imageForKey("navigationbar_btn_back"));
        bar->backButton()->setImage(skin->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
        bar->backButton()->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { backButtonAction(); });
    }

    auto searchBar = ui::SearchBar::create({0, 0, tableView()->bounds().width(), 44});
    if (const auto backgroundView = searchBar->backgroundView()) {
        backgroundView->removeFromSuperview();
    }
    searchBar->setBackgroundColor(skin->colorForKey("17aSearchBarBackgroundColor").value_or(gfx::Color::grayColor()));
    searchBar->setPlaceholder(std::string(kPlaceholder));
    tableView()->setTableHeaderView(searchBar);

    const auto self = std::dynamic_pointer_cast<KNGroupPoiListViewController>(shared_from_this());
    kvSearchDisplayController_ = ui::SearchDisplayController::create(searchBar, self);
    kvSearchDisplayController_->setDelegate(std::static_pointer_cast<ui::SearchDisplayDelegate>(self));
    kvSearchDisplayController_->setSearchResultsDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    kvSearchDisplayController_->setSearchResultsDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    const auto& results = kvSearchDisplayController_->searchResultsTableView();
    results->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    results->setBackgroundColor(background);
    searchBar->setDelegate(std::static_pointer_cast<ui::SearchBarDelegate>(self));

    if (!searchModel_) {
        searchModel_ = KNGroupCreationPoiListModel::create();
        searchModel_->addDelegate(std::static_pointer_cast<KNModelDelegate>(self));
    }
    if (const auto& header = refreshTableHeaderView()) {
        header->refreshLastUpdatedDate();
    }
    hud_ = ui::HUD::showHUDAddedTo(view(), true);
    hud_->setMode(ui::HUD::Mode::Indeterminate);
    hud_->setLabelText(std::string(kLoadingText));
    if (!poiItemsAll_.empty()) {
        // Shown anew after a memory warning: the list is still here.
        hideHud();
    }
}

void KNGroupPoiListViewController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    alertShowing_ = false;
    const auto manager = KNGroupCreationLocateManager::sharedInstance();
    manager->setDelegate(std::dynamic_pointer_cast<KNGroupCreationLocateManagerDelegate>(shared_from_this()));
    if (!latitude_ || !longitude_) {
        manager->getLocation();
    }
}

void KNGroupPoiListViewController::kelvorViewDidUnload() {
    // The list, the position and the search model stay; the views are made again.
    indicator_.reset();
    kvSearchDisplayController_ = nullptr;
    hud_ = nullptr;
    KNNavigationTableViewController::kelvorViewDidUnload();
}

std::string KNGroupPoiListViewController::searchText() const {
    return kvSearchDisplayController_ ? kvSearchDisplayController_->searchBar()->text() : std::string();
}

bool KNGroupPoiListViewController::searchFailed() const {
    return overlayView() && overlayView()->status() == 4;
}

bool KNGroupPoiListViewController::isLocationServicesEnabled() {
    return KCLocationManager::isLocationServicesEnabled();
}

// --- Locating and loading

void KNGroupPoiListViewController::GroupCreationLocateSuccessed(int64_t latitude, int64_t longitude) {
    latitude_ = latitude;
    longitude_ = longitude;
    getPoiListWithGivenPoint();
}

void KNGroupPoiListViewController::GroupCreationLocateFailed(const KCError&) {
    // The location manager may report one failure twice.
    if (alertShowing_) {
        return;
    }
    alertShowing_ = true;
    hideHud();
    stopIndicator();
    const auto dismissed = base::bindWeak(this, [](KNGroupPoiListViewController& screen) {
        screen.alertShowing_ = false;
        screen.locateAlert_ = nullptr;
    });
    locateAlert_ = KVAlertView::alertViewWith(std::string(kLocateFailedTitle), std::nullopt, dismissed, dismissed);
    locateAlert_->show();
}

bool KNGroupPoiListViewController::writeListQuery() {
    const auto list = listModel();
    if (!latitude_ || !longitude_ || !list) {
        return false;
    }
    list->query().set("lon_gps", base::Value(*longitude_));
    list->query().set("lat_gps", base::Value(*latitude_));
    if (groupPoiCategoryType_ != -1) {
        list->query().set("category_type", base::Value(int64_t{groupPoiCategoryType_}));
    }
    return true;
}

void KNGroupPoiListViewController::getPoiListWithGivenPoint() {
    if (writeListQuery()) {
        listModel()->load(false);
    }
}

void KNGroupPoiListViewController::getPoiListFromNetWithKeyWords(const std::optional<std::string>& keywords) {
    if (!latitude_ || !longitude_) {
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
    if (writeListQuery()) {
        listModel()->load(true);
    }
}

void KNGroupPoiListViewController::hideHud() {
    if (hud_) {
        hud_->hide(true);
    }
}

void KNGroupPoiListViewController::finishRefresh() {
    bIsLoading_ = false;
    if (const auto& header = refreshTableHeaderView(); header && tableView()) {
        header->kvRefreshScrollViewDataSourceDidFinishedLoading(tableView().get());
    }
}

void KNGroupPoiListViewController::reloadSearchTable() {
    if (kvSearchDisplayController_ && kvSearchDisplayController_->isSearchResultsTableViewLoaded()) {
        kvSearchDisplayController_->searchResultsTableView()->reloadData();
    }
}

void KNGroupPoiListViewController::stopIndicator() {
    if (const auto indicator = indicator_.lock()) {
        indicator->stopAnimating();
    }
}

// --- Models

void KNGroupPoiListViewController::modelDidStartLoad(KNModel&) {
    if (const auto indicator = indicator_.lock()) {
        indicator->startAnimating();
    }
}

void KNGroupPoiListViewController::modelDidFinishLoad(KNModel& finished) {
    setOverlayStatus(1);
    hideHud();
    if (&finished == searchModel_.get()) {
        hasMoreSearchList_ = searchModel_->hasMore();
        poiItemsSearchResult_ = groupPlacesOf(searchModel_->resultAry());
        stopIndicator();
        reloadSearchTable();
    } else if (&finished == model().get()) {
        hasMorePoiList_ = finished.hasMore();
        poiItemsAll_ = groupPlacesOf(finished.resultAry());
        stopIndicator();
        if (tableView()) {
            tableView()->reloadData();
        }
    }
    finishRefresh();
}

void KNGroupPoiListViewController::modelDidFailLoadWithError(KNModel&, const KCError&) {
    setOverlayStatus(4);
    poiItemsAll_.clear();
    poiItemsSearchResult_.clear();
    hasMoreSearchList_ = false;
    reloadSearchTable();
    if (tableView()) {
        tableView()->reloadData();
    }
    hideHud();
    stopIndicator();
    finishRefresh();
}

void KNGroupPoiListViewController::modelDidCancelLoad(KNModel&) {
    setOverlayStatus(1);
    stopIndicator();
}

// --- Tables

int KNGroupPoiListViewController::numberOfSectionsInTableView(ui::TableView&) {
    return 1;
}

int KNGroupPoiListViewController::numberOfRowsInSection(ui::TableView& tableView, int) {
    if (isMainTable(tableView)) {
        const int n = static_cast<int>(poiItemsAll_.size());
        return n == 0 ? 0 : n + (hasMorePoiList_ ? 1 : 0);
    }
    const int m = static_cast<int>(poiItemsSearchResult_.size());
    if (m > 0) {
        return m + (hasMoreSearchList_ ? 1 : 0);
    }
    return searchFailed() && !hasMoreSearchList_ ? 0 : 1;
}

std::optional<double> KNGroupPoiListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

bool KNGroupPoiListViewController::isMarked(const base::Value& place) const {
    const std::string placeId = groupPlacePid(place);
    return pid_.empty() ? placeId.empty() : placeId == pid_;
}

void KNGroupPoiListViewController::attachIndicator(KNGroupPoiListViewCell& cell) {
    auto indicator = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    indicator->setTag(kIndicatorTag);
    indicator->setFrame({5, 10, 35, 35});
    indicator->setHidesWhenStopped(true);
    cell.contentView()->addSubview(indicator);
    indicator_ = indicator;
}

ui::TableViewCellPtr KNGroupPoiListViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    const bool main = isMainTable(tableView);
    const base::Array& places = main ? poiItemsAll_ : poiItemsSearchResult_;
    if (row < places.size()) {
        auto cell = groupPlaceCell(tableView, main ? kGroupPlaceCellId : kGroupPlaceResultCellId);
        cell->setCreatePoi(false);
        if (main) {
            if (const auto& plain = cell->textLabel()) {
                plain->setText("");
            }
            if (const auto leftover = cell->viewWithTag(kIndicatorTag)) {
                leftover->removeFromSuperview();
            }
        }
        cell->setWithPoiCellInfoDic(places[row]);
        cell->setBIsSelected(isMarked(places[row]));
        return cell;
    }
    auto cell = groupPlaceCell(tableView, kGroupPlaceMoreCellId);
    emptyGroupPlaceCell(*cell);
    if (main || hasMoreSearchList_) {
        cell->setCreatePoi(false);
        cell->addOtherNameLabel(kMoreText, false);
        attachIndicator(*cell);
    } else {
        cell->setCreatePoi(true);
        cell->addOtherNameLabel(createRowText(searchText()), true);
    }
    return cell;
}

void KNGroupPoiListViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (isMainTable(tableView)) {
        if (row < poiItemsAll_.size()) {
            if (row < static_cast<size_t>(kCountedRows)) {
                KNActionLogManager::getInstance()->addAnActionWithHtf(std::to_string(kFirstRowAction + row));
            }
            choose(poiItemsAll_[row]);
        } else if (hasMorePoiList_) {
            getPoiListFromNetWithKeyWords(std::nullopt);
        }
        return;
    }
    if (kvSearchDisplayController_) {
        kvSearchDisplayController_->searchBar()->resignFirstResponder();
    }
    if (row < poiItemsSearchResult_.size()) {
        choose(poiItemsSearchResult_[row]);
    } else if (hasMoreSearchList_) {
        if (isLocationServicesEnabled()) {
            getPoiListFromNetWithKeyWords(searchText());
        } else {
            KLUtility::showOpenLocationAlertView();
        }
    } else {
        createSheet_ = KVActionSheet::sheetWithTitle(std::nullopt);
        createSheet_->addButtonWithTitle(
            std::string(kCreatePlaceTitle),
            base::bindWeak(this, [](KNGroupPoiListViewController& screen) { screen.createTypedPlace(); }));
        createSheet_->setCancelButtonWithTitle("取消", nullptr);
        createSheet_->showInView(view());
    }
}

void KNGroupPoiListViewController::createTypedPlace() {
    createSheet_ = nullptr;
    if (!latitude_ || !longitude_) {
        // A new place needs the member's position: locate again first.
        showSimpleHUD(std::string(kLocateFailedTitle));
        KNGroupCreationLocateManager::sharedInstance()->getLocation();
        return;
    }
    choose(base::Value(base::Dictionary{
        {"lon", base::Value(*longitude_)}, {"lat", base::Value(*latitude_)}, {"poi_name", base::Value(searchText())}}));
}

void KNGroupPoiListViewController::choose(const base::Value& place) {
    auto item = KNGroupPlacePoiItem::initWithDictionary(place);
    if (!item) {
        return;
    }
    if (!groupCreationViewController_) {
        groupCreationViewController_ = KNBaseViewController::make<KNGroupCreationViewController>();
        groupCreationViewController_->initWithCreationType(1, groupCreationGuideItem_, std::move(item));
    } else {
        groupCreationViewController_->setPlaceWithGroupPlacePoiItem(std::move(item));
    }
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(groupCreationViewController_, true);
    }
}

void KNGroupPoiListViewController::backButtonAction() {
    if (searchModel_) {
        searchModel_->setIsSearch(false);
        searchModel_->setSearchPageIdx(0);
    }
    dismissSelf();
}

void KNGroupPoiListViewController::dismissSelf() {
    forgetLocateManager();
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

// --- Pull to refresh: the main table only

void KNGroupPoiListViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (tableView() && &scrollView == tableView().get()) {
        KNNavigationTableViewController::scrollViewDidScroll(scrollView);
    }
}

void KNGroupPoiListViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    if (tableView() && &scrollView == tableView().get()) {
        KNNavigationTableViewController::scrollViewDidEndDragging(scrollView, decelerate);
    }
}

void KNGroupPoiListViewController::kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) {
    if (!latitude_ || !longitude_) {
        // Nothing to ask without a position: the header comes back to rest.
        header.setState(2);
        base::postWeak(base::mainQueue(), this, [](KNGroupPoiListViewController& screen) { screen.finishRefresh(); });
        return;
    }
    getPoiListWithGivenPoint();
    header.setState(2);
    listModel()->resultAry().clear();
    bIsLoading_ = true;
}

bool KNGroupPoiListViewController::kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView&) {
    return bIsLoading_;
}

std::optional<base::Date>
KNGroupPoiListViewController::kvRefreshTableHeaderDataSourceLastUpdated(KVRefreshTableHeaderView&) {
    return base::Date::now();
}

// --- Search

void KNGroupPoiListViewController::searchDisplayControllerDidBeginSearch(ui::SearchDisplayController&) {
    if (isLocationServicesEnabled()) {
        KNActionLogManager::getInstance()->addAnActionWithHtf(kSearchAction);
        resetResults();
    } else {
        KLUtility::showOpenLocationAlertView();
    }
}

void KNGroupPoiListViewController::searchDisplayControllerDidEndSearch(ui::SearchDisplayController&) {
    searchModel_->setIsSearch(false);
    searchModel_->setSearchPageIdx(0);
    resetResults();
    stopIndicator();
}

void KNGroupPoiListViewController::willHideSearchResultsTableView(ui::SearchDisplayController&, ui::TableView&) {
    resetResults();
}

bool KNGroupPoiListViewController::shouldReloadTableForSearchString(ui::SearchDisplayController&,
                                                                    std::string_view searchString) {
    if (!isLocationServicesEnabled()) {
        KLUtility::showOpenLocationAlertView();
    }
    filterContentForSearchText(searchString);
    return false;
}

bool KNGroupPoiListViewController::shouldReloadTableForSearchScope(ui::SearchDisplayController&, int) {
    if (!isLocationServicesEnabled()) {
        KLUtility::showOpenLocationAlertView();
    }
    filterContentForSearchText(searchText());
    return false;
}

void KNGroupPoiListViewController::searchBarSearchButtonClicked(ui::SearchBar& searchBar) {
    if (!isLocationServicesEnabled()) {
        KLUtility::showOpenLocationAlertView();
        return;
    }
    searchModel_->setSearchPageIdx(0);
    searchModel_->resultAry().clear();
    getPoiListFromNetWithKeyWords(searchBar.text());
}

void KNGroupPoiListViewController::filterContentForSearchText(std::string_view text) {
    resetResults();
    for (const base::Value& place : poiItemsAll_) {
        if (place.isDictionary() && groupPlaceNamed(place, text)) {
            poiItemsSearchResult_.push_back(place);
            searchModel_->resultAry().emplace_back(place);
        }
    }
    hasMoreSearchList_ = false;
    reloadSearchTable();
}

void KNGroupPoiListViewController::resetResults() {
    poiItemsSearchResult_.clear();
    if (searchModel_) {
        searchModel_->resultAry().clear();
    }
}
