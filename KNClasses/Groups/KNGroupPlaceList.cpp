/*
 * Shows the places around the member in a list and opens the group creation form with the one
 * chosen. A found location becomes the search centre and starts the load; without a centre no list
 * query is sent. The list and the search results each follow their places with at most one extra
 * row, and rowCount, cell and the two select methods must agree on what that row means. Listed,
 * found and newly typed places end alike in choose, which keeps one form for the life of the list.
 */
#include "KNClasses/Groups/KNGroupPlaceList.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Groups/KNGroupCreationViewController.h"
#include "KNClasses/Groups/KNGroupPoiListViewCell.h"

#include "KCCommon/KCError.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

#include "platform/base/MainThread.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/NavigationController.h"

namespace {

// The two tables' place rows and the extra row are reused under separate identifiers, so a place
// row never gets back a cell that held the more or create text.
const std::string kGroupPlaceCellId = "poiCellIdentifier";
const std::string kGroupPlaceResultCellId = "poiCellIdentifierSearchResult";
const std::string kGroupPlaceMoreCellId = "poiCellIdentifierSearchEmpty";

// Makes a new cell when the table has none to reuse, or has one of another class.
std::shared_ptr<KNGroupPoiListViewCell> groupPlaceCell(ui::TableView& tableView, const std::string& identifier) {
    if (auto cell = std::dynamic_pointer_cast<KNGroupPoiListViewCell>(
            tableView.dequeueReusableCellWithIdentifier(identifier))) {
        return cell;
    }
    return KNGroupPoiListViewCell::create(identifier);
}

void emptyGroupPlaceCell(ui::TableViewCell& cell) {
    // Walks a copy of the subviews, because each removal changes the list being walked.
    for (const ui::ViewPtr& view : std::vector<ui::ViewPtr>(cell.contentView()->subviews())) {
        view->removeFromSuperview();
    }
}

} // namespace

void KNGroupPlaceList::registerClass() {
    KNControllerFactory::registerClass(KNPlaceListViewController::screenClass<KNGroupPlaceList>(
        std::string(kClassName), &KNGroupPlaceList::initWithParams));
    // Opened by its class name, which the launch list does not hold.
    KNControllerFactory::registerControllerWithURL(std::string(kClassName), kClassName);
}

std::shared_ptr<KNPlaceListViewController> KNGroupPlaceList::make(int32_t groupCategory,
                                                                  std::shared_ptr<KNGroupCreationGuideItem> guideItem,
                                                                  int32_t groupPoiCategoryType) {
    auto kind = std::make_shared<KNGroupPlaceList>();
    // The kind is filled before the screen takes it, so the category and the guide are in place
    // when the view loads.
    kind->initWithGroupCategory(groupCategory, std::move(guideItem), groupPoiCategoryType);
    return KNPlaceListViewController::withKind(std::move(kind));
}

KNGroupPlaceList::KNGroupPlaceList()
    : KNPlaceListKind(
          Look{.title = kTitle,
               .rowHeight = kRowHeight,
               .separators = false,
               .resultsTitle = std::nullopt,
               .search = {.localMatchesPage = false, .searchButtonDropsMatches = true, .listPlacesOnce = false},
               .keepsSearchModel = true,
               .showsFailure = true}),
      groupCreationGuideItem_(std::make_shared<KNGroupCreationGuideItem>()) {}

KNGroupPlaceList::~KNGroupPlaceList() {
    forgetLocateManager();
}

// The location manager is shared, so its delegate is cleared only while it is still this list; a
// list that has taken over since keeps getting its reports.
void KNGroupPlaceList::forgetLocateManager() {
    if (const auto manager = base::SharedInstance<KNGroupCreationLocateManager>::peek();
        manager && manager->delegate().get() == this) {
        manager->setDelegate({});
    }
}

void KNGroupPlaceList::initWithParams(const base::Value& params) {
    std::shared_ptr<KNGroupCreationGuideItem> guide;
    // Only "canCreateCount" tells that the qualification was passed along. Without it the guide
    // stays null and initWithGroupCategory puts an empty one in its place. A missing category
    // becomes 1, and a missing place kind becomes -1, which means no filter.
    if (params.isDictionary() && !params["canCreateCount"].isNull()) {
        guide = std::make_shared<KNGroupCreationGuideItem>(KNGroupCreationGuideItem::initWithDictionary(params));
    }
    initWithGroupCategory(static_cast<int32_t>(NSDictionaryKNAdditions::intForKey(params, "groupCategory", 1)),
                          std::move(guide),
                          static_cast<int32_t>(NSDictionaryKNAdditions::intForKey(params, "groupPoiCategoryType", -1)));
}

void KNGroupPlaceList::initWithGroupCategory(int32_t groupCategory, std::shared_ptr<KNGroupCreationGuideItem> guideItem,
                                             int32_t groupPoiCategoryType) {
    base::assertMainThread();
    groupCategory_ = groupCategory;
    groupCreationGuideItem_ = guideItem ? std::move(guideItem) : std::make_shared<KNGroupCreationGuideItem>();
    groupPoiCategoryType_ = groupPoiCategoryType;
}

std::string KNGroupPlaceList::createRowText(std::string_view text) {
    return "没有找到“" + std::string(text) + "” 点击创建";
}

std::shared_ptr<KNGroupCreationPoiListModel> KNGroupPlaceList::listModel() const {
    return std::dynamic_pointer_cast<KNGroupCreationPoiListModel>(screen().model());
}

std::shared_ptr<KNModel> KNGroupPlaceList::makeModel() const {
    return KNGroupCreationPoiListModel::create();
}

void KNGroupPlaceList::viewLoaded() {
    if (!search().places().empty()) {
        // Shown anew after a memory warning: the list is still here.
        screen().hideHud(true);
    }
}

void KNGroupPlaceList::viewDidLoad() {
    alertShowing_ = false;
    const auto manager = KNGroupCreationLocateManager::sharedInstance();
    // The delegate is set before the location is asked for, so that the answer finds this list.
    // When a centre is already known nothing is located again.
    manager->setDelegate(std::dynamic_pointer_cast<KNGroupCreationLocateManagerDelegate>(shared_from_this()));
    if (!search().hasCentre()) {
        manager->getLocation();
    }
}

// Read from the overlay's status. Without an overlay the search counts as not failed, and rowCount
// then still offers the create row.
bool KNGroupPlaceList::searchFailed() const {
    return screen().overlayView() && screen().overlayView()->status() == 4;
}

// --- Locating and loading

void KNGroupPlaceList::GroupCreationLocateSuccessed(int64_t latitude, int64_t longitude) {
    // The search takes the longitude first, while the manager reports the latitude first; swapping
    // them would centre the list on another place.
    search().setCentre(longitude, latitude);
    getPoiListWithGivenPoint();
}

void KNGroupPlaceList::GroupCreationLocateFailed(const KCError&) {
    // The location manager may report one failure twice.
    if (alertShowing_) {
        return;
    }
    alertShowing_ = true;
    screen().hideHud(true);
    search().stopIndicator();
    // Either way of closing clears the flag, so a later failure can show a new alert. The binding
    // is weak because the list itself holds the alert.
    const auto dismissed = base::bindWeak(this, [](KNGroupPlaceList& list) {
        list.alertShowing_ = false;
        list.locateAlert_ = nullptr;
    });
    locateAlert_ = KVAlertView::alertViewWith(std::string(kLocateFailedTitle), std::nullopt, dismissed, dismissed);
    locateAlert_->show();
}

// Returns false without a centre, and the caller then must not load. A kind of 2 is sent as
// category_type 2, while -1 leaves the key out and so asks for places of any kind.
bool KNGroupPlaceList::writeListQuery(KNModel& list) {
    if (!search().writeCentre(list)) {
        return false;
    }
    if (groupPoiCategoryType_ != -1) {
        list.query().set("category_type", base::Value(int64_t{groupPoiCategoryType_}));
    }
    return true;
}

void KNGroupPlaceList::getPoiListWithGivenPoint() {
    base::assertMainThread();
    if (const auto list = screen().model(); list && writeListQuery(*list)) {
        list->load(false);
    }
}

bool KNGroupPlaceList::refresh() {
    // False tells the caller that no load was started, since there is no position to ask about.
    if (!search().hasCentre()) {
        return false;
    }
    getPoiListWithGivenPoint();
    screen().model()->resultAry().clear();
    return true;
}

// --- Tables

int KNGroupPlaceList::rowCount(bool mainTable) const {
    if (mainTable) {
        // 20 places with more to come give 21 rows, the last one for the next page. An empty list
        // has no extra row.
        const int n = static_cast<int>(search().places().size());
        return n == 0 ? 0 : n + (search().hasMorePlaces() ? 1 : 0);
    }
    const int m = static_cast<int>(search().results().size());
    if (m > 0) {
        return m + (search().hasMoreResults() ? 1 : 0);
    }
    // With no results one row remains: the next page if there is one, otherwise the offer to
    // create the typed name. Only a failed search with no further page shows nothing, as a failure
    // does not prove that the place is unknown.
    return searchFailed() && !search().hasMoreResults() ? 0 : 1;
}

ui::TableViewCellPtr KNGroupPlaceList::cell(ui::TableView& tableView, bool main, size_t row) {
    const base::Array& places = main ? search().places() : search().results();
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
        cell->setBIsSelected(search().isMarked(places[row]));
        return cell;
    }
    auto cell = groupPlaceCell(tableView, kGroupPlaceMoreCellId);
    // The more row and the create row share one identifier, so what an earlier use added is taken
    // off first.
    emptyGroupPlaceCell(*cell);
    // The main table has an extra row only when more places exist, so there it needs no further
    // check. In the results the same row can also be the create row.
    if (main || search().hasMoreResults()) {
        cell->setCreatePoi(false);
        cell->addOtherNameLabel(KNPlaceListSearch::kMoreText, false);
        search().attachIndicator(*cell);
    } else {
        cell->setCreatePoi(true);
        cell->addOtherNameLabel(createRowText(search().searchText()), true);
    }
    return cell;
}

// Follows the rows of rowCount: with 20 places, rows 0 to 19 choose a place and row 20 asks for
// the next page.
void KNGroupPlaceList::selectInList(size_t row) {
    if (row < search().places().size()) {
        KNPlaceListSearch::countChoice(row);
        choose(search().places()[row]);
    } else if (search().hasMorePlaces()) {
        search().searchNextPage({});
    }
}

// The tests run in the same order as in cell, so a tap does what the row says. With no results and
// no further page, row 0 offers to create the place.
void KNGroupPlaceList::selectInResults(size_t row) {
    if (row < search().results().size()) {
        choose(search().results()[row]);
    } else if (search().hasMoreResults()) {
        search().moreResults();
    } else {
        offerCreate();
    }
}

void KNGroupPlaceList::offerCreate() {
    createSheet_ = KVActionSheet::sheetWithTitle(std::nullopt);
    createSheet_->addButtonWithTitle(std::string(kCreatePlaceTitle),
                                     base::bindWeak(this, [](KNGroupPlaceList& list) { list.createTypedPlace(); }));
    createSheet_->setCancelButtonWithTitle("取消", nullptr);
    createSheet_->showInView(screen().view());
}

void KNGroupPlaceList::createTypedPlace() {
    base::assertMainThread();
    createSheet_ = nullptr;
    // The typed name is not kept for later: a successful location only loads the list, and the
    // member has to choose the create row again.
    if (!search().hasCentre()) {
        // A new place needs the member's position: locate again first.
        screen().showSimpleHUD(std::string(kLocateFailedTitle));
        KNGroupCreationLocateManager::sharedInstance()->getLocation();
        return;
    }
    // Built with the keys of a listed place, so that choose can treat both alike. The coordinates
    // may be dereferenced because the centre was checked above.
    choose(base::Value(base::Dictionary{{"lon", base::Value(*search().longitude())},
                                        {"lat", base::Value(*search().latitude())},
                                        {"poi_name", base::Value(search().searchText())}}));
}

void KNGroupPlaceList::choose(const base::Value& place) {
    base::assertMainThread();
    auto item = KNGroupPlacePoiItem::initWithDictionary(place);
    // A place that cannot be turned into an item opens no form.
    if (!item) {
        return;
    }
    // The form is initialised once. A later choice only replaces its place, since making it anew
    // would lose what was typed there.
    if (!groupCreationViewController_) {
        groupCreationViewController_ = KNBaseViewController::make<KNGroupCreationViewController>();
        groupCreationViewController_->initWithCreationType(1, groupCreationGuideItem_, std::move(item));
    } else {
        groupCreationViewController_->setPlaceWithGroupPlacePoiItem(std::move(item));
    }
    if (const auto navigation = screen().navigationController()) {
        navigation->pushViewController(groupCreationViewController_, true);
    }
}

void KNGroupPlaceList::leave() {
    // Let go before the pop, so that a late location report cannot reach a list that is closing.
    forgetLocateManager();
    if (const auto navigation = screen().navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}
