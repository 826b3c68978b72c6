/*
 * Lets the member pick the place of a new group from a paged list around the current position, or
 * make a new place from the typed text. A position report from the location manager sets the
 * search's centre and starts the first load; the models then report back here, and the search
 * helper takes over the places or results and holds them for both tables. The main table and the
 * results table share one set of callbacks, told apart by isMainTable. Row count, cell and tap
 * must agree on what the row after the last place means. A chosen or typed place ends in choose,
 * which pushes the creation form.
 */
#include "KNClasses/Groups/KNGroupPoiListViewController.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Groups/KNGroupCreationViewController.h"
#include "KNClasses/Groups/KNGroupPoiListViewCell.h"

#include "KCCommon/KCError.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/NavigationController.h"

namespace {

// Place rows of the main table, place rows of the results table, and the text row after the places
// each reuse cells under their own identifier, so a place row never receives a cell that was last
// a "more" or create row.
const std::string kGroupPlaceCellId = "poiCellIdentifier";
const std::string kGroupPlaceResultCellId = "poiCellIdentifierSearchResult";
const std::string kGroupPlaceMoreCellId = "poiCellIdentifierSearchEmpty";

// The cast gives null both when no cell waits for reuse and when the waiting one is of another
// class; either way a new cell is made under the same identifier.
std::shared_ptr<KNGroupPoiListViewCell> groupPlaceCell(ui::TableView& tableView, const std::string& identifier) {
    if (auto cell = std::dynamic_pointer_cast<KNGroupPoiListViewCell>(
            tableView.dequeueReusableCellWithIdentifier(identifier))) {
        return cell;
    }
    return KNGroupPoiListViewCell::create(identifier);
}

void emptyGroupPlaceCell(ui::TableViewCell& cell) {
    // Walks a copy of the list, because removeFromSuperview changes the content view's own list
    // during the loop.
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

KNGroupPoiListViewController::KNGroupPoiListViewController()
    : search_(std::make_shared<KNPlaceListSearch>(KNPlaceListSearch::Options{
          .localMatchesPage = false, .searchButtonDropsMatches = true, .listPlacesOnce = false})) {
    setDragToRefresh(true);
}

KNGroupPoiListViewController::~KNGroupPoiListViewController() {
    // Both models are brought to the base type so that one loop can serve them. Either may be null
    // here: the search model is first made in loadView.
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

// Clears the delegate only while it is this screen, so that another screen which has since taken
// over the manager keeps its reports.
void KNGroupPoiListViewController::forgetLocateManager() {
    if (const auto manager = base::SharedInstance<KNGroupCreationLocateManager>::peek();
        manager && manager->delegate().get() == this) {
        manager->setDelegate({});
    }
}

// The qualification is read only when "canCreateCount" is there; otherwise a null guide is passed
// on and an empty one takes its place. For example, params holding only "groupPoiCategoryType" 2
// give group category 1, an empty guide and place kind 2.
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
    // Never left null by this call, since choose hands the item to the creation form without a
    // check.
    groupCreationGuideItem_ = guideItem ? std::move(guideItem) : std::make_shared<KNGroupCreationGuideItem>();
    groupPoiCategoryType_ = groupPoiCategoryType;
}

std::string KNGroupPoiListViewController::createRowText(std::string_view text) {
    return "没有找到“" + std::string(text) + "” 点击创建";
}

// Null while there is no model or when it is of another type. writeListQuery tests for that, so
// the loads that follow its true answer may use the result directly.
std::shared_ptr<KNGroupCreationPoiListModel> KNGroupPoiListViewController::listModel() const {
    return std::dynamic_pointer_cast<KNGroupCreationPoiListModel>(model());
}

void KNGroupPoiListViewController::createModel() {
    setModel(KNGroupCreationPoiListModel::create());
}

// Can run more than once in the screen's life, as the views are dropped in kelvorViewDidUnload.
// The views are set up anew each time, while the search helper and its model carry on with what
// they hold.
void KNGroupPoiListViewController::loadView() {
    KNNavigationTableViewController::loadView();
    const auto skin = KCResManager::sharedInstance();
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

    // The search model outlives the view, and with it the search's pages.
    if (!searchModel_) {
        searchModel_ = KNGroupCreationPoiListModel::create();
        // Inside the check for a missing model, so the screen is added once however often the view
        // is loaded; the destructor removes it once.
        searchModel_->addDelegate(std::dynamic_pointer_cast<KNModelDelegate>(shared_from_this()));
    }
    search_->attach(std::dynamic_pointer_cast<KNNavigationTableViewController>(shared_from_this()), searchModel_,
                    background);
    // The query is written again before each further page, so the page is asked for with the
    // position and kind held at that moment. The callback is weak because the screen owns the
    // search that stores it; a strong one would keep both alive.
    search_->nextListPage = base::bindWeak(this, [](KNGroupPoiListViewController& screen) {
        if (screen.writeListQuery()) {
            screen.listModel()->load(true);
        }
    });
    if (const auto& header = refreshTableHeaderView()) {
        header->refreshLastUpdatedDate();
    }
    hud_ = KNPlaceListSearch::showLoading(view());
    if (!search_->places().empty()) {
        // Shown anew after a memory warning: the list is still here.
        hideHud();
    }
}

void KNGroupPoiListViewController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    alertShowing_ = false;
    const auto manager = KNGroupCreationLocateManager::sharedInstance();
    // Set before getLocation, so that the answer finds this screen. When the view is loaded again
    // with a position already known, no new locating is started and the list stays as it was.
    manager->setDelegate(std::dynamic_pointer_cast<KNGroupCreationLocateManagerDelegate>(shared_from_this()));
    if (!search_->hasCentre()) {
        manager->getLocation();
    }
}

void KNGroupPoiListViewController::kelvorViewDidUnload() {
    // The list, the position and the search model stay; the views are made again.
    search_->detach();
    hud_ = nullptr;
    KNNavigationTableViewController::kelvorViewDidUnload();
}

// Status 4 is what modelDidFailLoadWithError sets; a finished or cancelled load puts 1 back. The
// results table reads this to tell a failed search from one that found nothing.
bool KNGroupPoiListViewController::searchFailed() const {
    return overlayView() && overlayView()->status() == 4;
}

// --- Locating and loading

void KNGroupPoiListViewController::GroupCreationLocateSuccessed(int64_t latitude, int64_t longitude) {
    // The order turns round here: the report gives latitude first, setCentre takes longitude
    // first. Both are int64_t, so the compiler would not notice a swap.
    search_->setCentre(longitude, latitude);
    getPoiListWithGivenPoint();
}

void KNGroupPoiListViewController::GroupCreationLocateFailed(const KCError&) {
    // The location manager may report one failure twice.
    if (alertShowing_) {
        return;
    }
    // Stays true until the alert is dismissed. The one dismissal callback is passed for both of
    // the alert's callbacks, so whichever runs lets a later failure show a new alert.
    alertShowing_ = true;
    hideHud();
    search_->stopIndicator();
    const auto dismissed = base::bindWeak(this, [](KNGroupPoiListViewController& screen) {
        screen.alertShowing_ = false;
        screen.locateAlert_ = nullptr;
    });
    locateAlert_ = KVAlertView::alertViewWith(std::string(kLocateFailedTitle), std::nullopt, dismissed, dismissed);
    locateAlert_->show();
}

bool KNGroupPoiListViewController::writeListQuery() {
    const auto list = listModel();
    if (!list || !search_->writeCentre(*list)) {
        return false;
    }
    // With -1 the "category_type" key is not written, so places of any kind are asked for; with 2
    // the query carries category_type 2.
    if (groupPoiCategoryType_ != -1) {
        list->query().set("category_type", base::Value(int64_t{groupPoiCategoryType_}));
    }
    return true;
}

// Loads from the start of the list, where the paging callback in loadView passes true for the next
// page. Without a position nothing is sent.
void KNGroupPoiListViewController::getPoiListWithGivenPoint() {
    if (writeListQuery()) {
        listModel()->load(false);
    }
}

void KNGroupPoiListViewController::hideHud() {
    if (hud_) {
        hud_->hide(true);
    }
}

void KNGroupPoiListViewController::finishRefresh() {
    // Lowered before the header is told, so that a header asking whether the screen is loading
    // gets the new answer. The header and table are checked because a load can end while the view
    // is unloaded.
    bIsLoading_ = false;
    if (const auto& header = refreshTableHeaderView(); header && tableView()) {
        header->kvRefreshScrollViewDataSourceDidFinishedLoading(tableView().get());
    }
}

// --- Models

void KNGroupPoiListViewController::modelDidStartLoad(KNModel&) {
    search_->startIndicator();
}

// Serves both models. The search model's results and the list's places go to different stores in
// the search helper; the overlay, the HUD and the refresh header are put to rest for either.
void KNGroupPoiListViewController::modelDidFinishLoad(KNModel& finished) {
    setOverlayStatus(1);
    hideHud();
    if (search_->isSearchModel(finished)) {
        search_->takeResults();
    } else if (&finished == model().get()) {
        search_->takePlaces(finished);
    }
    finishRefresh();
}

void KNGroupPoiListViewController::modelDidFailLoadWithError(KNModel&, const KCError&) {
    // Set before the rows are dropped, so that a row count taken from then on already sees the
    // failure and offers no create row.
    setOverlayStatus(4);
    search_->dropRows();
    hideHud();
    search_->stopIndicator();
    finishRefresh();
}

void KNGroupPoiListViewController::modelDidCancelLoad(KNModel&) {
    setOverlayStatus(1);
    search_->stopIndicator();
}

// --- Tables

int KNGroupPoiListViewController::numberOfSectionsInTableView(ui::TableView&) {
    return 1;
}

// The main table adds one "more" row only when it has places: 20 places with more to come give 21
// rows, none give 0. The results table with 5 results and no more gives 5. Without results it
// still gives one row, the "more" row or else the create row, except after a failure with no
// further pages, when it gives 0.
int KNGroupPoiListViewController::numberOfRowsInSection(ui::TableView& tableView, int) {
    if (isMainTable(tableView)) {
        const int n = static_cast<int>(search_->places().size());
        return n == 0 ? 0 : n + (search_->hasMorePlaces() ? 1 : 0);
    }
    const int m = static_cast<int>(search_->results().size());
    if (m > 0) {
        return m + (search_->hasMoreResults() ? 1 : 0);
    }
    return searchFailed() && !search_->hasMoreResults() ? 0 : 1;
}

std::optional<double> KNGroupPoiListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

ui::TableViewCellPtr KNGroupPoiListViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    const bool main = isMainTable(tableView);
    const base::Array& places = main ? search_->places() : search_->results();
    // Rows below the number of places are places; the one row beyond them is handled further down.
    if (row < places.size()) {
        auto cell = groupPlaceCell(tableView, main ? kGroupPlaceCellId : kGroupPlaceResultCellId);
        cell->setCreatePoi(false);
        if (main) {
            if (const auto& plain = cell->textLabel()) {
                plain->setText("");
            }
            KNPlaceListSearch::removeIndicator(*cell);
        }
        cell->setWithPoiCellInfoDic(places[row]);
        cell->setBIsSelected(search_->isMarked(places[row]));
        return cell;
    }
    auto cell = groupPlaceCell(tableView, kGroupPlaceMoreCellId);
    // "More" and create rows share an identifier, so a reused cell may still hold the other's
    // label, icon or indicator.
    emptyGroupPlaceCell(*cell);
    if (main || search_->hasMoreResults()) {
        cell->setCreatePoi(false);
        cell->addOtherNameLabel(KNPlaceListSearch::kMoreText, false);
        search_->attachIndicator(*cell);
    } else {
        cell->setCreatePoi(true);
        cell->addOtherNameLabel(createRowText(search_->searchText()), true);
    }
    return cell;
}

// Follows the same order of cases as cellForRowAtIndexPath, so that a tap does what the row says:
// place, then next page, then create.
void KNGroupPoiListViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (isMainTable(tableView)) {
        if (row < search_->places().size()) {
            KNPlaceListSearch::countChoice(row);
            choose(search_->places()[row]);
        } else if (search_->hasMorePlaces()) {
            search_->searchNextPage({});
        }
        return;
    }
    search_->resignKeyboard();
    if (row < search_->results().size()) {
        choose(search_->results()[row]);
    } else if (search_->hasMoreResults()) {
        search_->moreResults();
    } else {
        offerCreate();
    }
}

void KNGroupPoiListViewController::offerCreate() {
    createSheet_ = KVActionSheet::sheetWithTitle(std::nullopt);
    // Weak because the screen keeps the sheet and the sheet keeps the callback.
    createSheet_->addButtonWithTitle(
        std::string(kCreatePlaceTitle),
        base::bindWeak(this, [](KNGroupPoiListViewController& screen) { screen.createTypedPlace(); }));
    createSheet_->setCancelButtonWithTitle("取消", nullptr);
    createSheet_->showInView(view());
}

void KNGroupPoiListViewController::createTypedPlace() {
    createSheet_ = nullptr;
    if (!search_->hasCentre()) {
        // A new place needs the member's position: locate again first.
        showSimpleHUD(std::string(kLocateFailedTitle));
        // The answer only sets the centre and loads the list; the creation is not resumed, so the
        // member has to choose the create row again.
        KNGroupCreationLocateManager::sharedInstance()->getLocation();
        return;
    }
    // Built with the keys of a place dictionary, so that a typed place goes through the same
    // parsing in choose as a listed one. The position is read without a further check, which
    // relies on the hasCentre test above.
    choose(base::Value(base::Dictionary{{"lon", base::Value(*search_->longitude())},
                                        {"lat", base::Value(*search_->latitude())},
                                        {"poi_name", base::Value(search_->searchText())}}));
}

void KNGroupPoiListViewController::choose(const base::Value& place) {
    auto item = KNGroupPlacePoiItem::initWithDictionary(place);
    // A place that gives no item opens nothing and leaves the kept form as it was.
    if (!item) {
        return;
    }
    // The guide item and creation type are given only when the form is made; later choices replace
    // just its place. The same form is then pushed again.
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
    search_->restartPaging();
    dismissSelf();
}

void KNGroupPoiListViewController::dismissSelf() {
    // Done before the pop, so that a position arriving late is not reported to a screen that is
    // leaving.
    forgetLocateManager();
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

// --- Pull to refresh: the main table only

void KNGroupPoiListViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // The screen also gets scroll events from the results table; passed on, they would drive the
    // main table's refresh header.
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
    if (!search_->hasCentre()) {
        // Nothing to ask without a position: the header comes back to rest.
        header.setState(2);
        // Posted rather than called, so the header is put to rest after this callback has
        // returned; weak, so nothing runs if the screen is gone by then.
        base::postWeak(base::mainQueue(), this, [](KNGroupPoiListViewController& screen) { screen.finishRefresh(); });
        return;
    }
    getPoiListWithGivenPoint();
    header.setState(2);
    listModel()->resultAry().clear();
    // Stays true until the load ends in success or failure, both of which reach finishRefresh.
    bIsLoading_ = true;
}

bool KNGroupPoiListViewController::kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView&) {
    return bIsLoading_;
}

std::optional<base::Date>
KNGroupPoiListViewController::kvRefreshTableHeaderDataSourceLastUpdated(KVRefreshTableHeaderView&) {
    return base::Date::now();
}
