/*
 * Runs a server search for public pages and shows its results as a table that grows by a load-more
 * row. The keyword creates the search model, and viewDidLoad starts the first load when the model
 * holds no results. The model's callbacks then reload the table and set the overlay, while the row
 * methods read the same result list on each call. The index just past the results stands for the
 * load-more row, and the count, cell, height and selection methods must agree on this. The two
 * static push helpers work from any screen and choose the navigation for it.
 */
#include "KNClasses/Home/UserHome/KNNPublicPageOnlineViewController.h"

#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Home/UserHome/KNNPublicPageCell.h"

#include "KCCommon/KCError.h"
#include "core/Skin/KCResManager.h"

#include "platform/ui/NavigationController.h"

namespace {

// The results show inside the main screen's active content; a results screen that is on no navigation of its
// own (the local list, whose table a host lends) pushes there.
std::shared_ptr<ui::NavigationController> pageSearchNavigation(const ui::ViewController& from) {
    if (auto own = from.navigationController()) {
        return own;
    }
    const auto main = KNNavigation::mainViewController();
    // Without a main screen the result is null, and pushOnActiveContent then drops its screen
    // without pushing.
    return main ? main->activeContentViewController() : nullptr;
}

} // namespace

void KNNPublicPageOnlineViewController::registerClass() {
    const std::string name = "KNNPublicPageOnlineViewController";
    KNControllerFactory::registerClass(KNControllerClass::of<KNNPublicPageOnlineViewController>(name));
}

void KNNPublicPageOnlineViewController::openPageHome(const ui::ViewController& from, int64_t pageId) {
    HomeRoutes::kPageHome.pushOn(pageSearchNavigation(from), {pageId});
}

void KNNPublicPageOnlineViewController::pushOnActiveContent(const ui::ViewController& from,
                                                            std::shared_ptr<ui::ViewController> screen) {
    if (const auto navigation = pageSearchNavigation(from)) {
        navigation->pushViewController(std::move(screen), true);
    }
}

// The text is also kept in keyWord_, because createModel needs it to build the search again if the
// model is missing.
void KNNPublicPageOnlineViewController::initWithKeyWord(const std::optional<std::string>& keyWord) {
    keyWord_ = keyWord.value_or("");
    setModel(KNPublicPageOnLineSearchModel::initWithKeyWord(keyWord_));
    setLoadMoreEnable(true);
}

void KNNPublicPageOnlineViewController::initWithParams(const base::Value& params) {
    // A keyword that is missing or not a string leaves this empty, which initWithKeyWord turns
    // into an empty search text.
    const auto text = params.find("keyword").asString();
    initWithKeyWord(text ? std::optional<std::string>(*text) : std::nullopt);
}

// Null when there is no model or it is of another class, so callers test the result before use.
std::shared_ptr<KNPublicPageOnLineSearchModel> KNNPublicPageOnlineViewController::searchModel() const {
    return std::dynamic_pointer_cast<KNPublicPageOnLineSearchModel>(model());
}

void KNNPublicPageOnlineViewController::createModel() {
    // An existing search is kept, with the results it has already gathered; replacing it here
    // would lose them.
    if (!searchModel()) {
        setModel(KNPublicPageOnLineSearchModel::initWithKeyWord(keyWord_));
    }
}

void KNNPublicPageOnlineViewController::loadView() {
    KNNavigationTableViewController::loadView();
    setTitle(std::string(kTitle));
    tableView()->setBackgroundColor(KNNPublicPageCell::listBackground(*KCResManager::sharedInstance()));
}

void KNNPublicPageOnlineViewController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    const auto pages = searchModel();
    // Loads only while there are no results. A view built again over a filled model shows its rows
    // without a new request.
    if (pages && pages->resultAry().empty()) {
        pages->load(false);
        setOverlayStatus(KNOverlayView::kStatusLoading);
    }
}

void KNNPublicPageOnlineViewController::kelvorViewDidUnload() {
    KNNavigationTableViewController::kelvorViewDidUnload();
    // Lets go of the table along with the unloaded view; changeSkinAction tests for this state
    // before touching it.
    setTableView(nullptr);
}

void KNNPublicPageOnlineViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationTableViewController::changeSkinAction(manager);
    if (tableView()) {
        tableView()->setBackgroundColor(KNNPublicPageCell::listBackground(*KCResManager::sharedInstance()));
        viewWillAppear(false);
        // The rows are asked for again after the background is set, so the whole list is rebuilt
        // under the new skin.
        tableView()->reloadData();
    }
}

int KNNPublicPageOnlineViewController::numberOfRowsInSection(ui::TableView&, int) {
    const auto pages = searchModel();
    if (!pages) {
        return 0;
    }
    // One row more than the results while the server has further pages: 10 results give 11 rows,
    // and 10 once hasMore is false.
    return static_cast<int>(pages->resultAry().size()) + (pages->hasMore() ? 1 : 0);
}

ui::TableViewCellPtr KNNPublicPageOnlineViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                              const ui::IndexPath& indexPath) {
    const auto pages = searchModel();
    const auto row = static_cast<size_t>(indexPath.row);
    // With 10 results, rows 0 to 9 are pages and row 10 is the load-more row. A missing model also
    // ends here, so the result list is never read out of range.
    if (!pages || row >= pages->resultAry().size()) {
        const std::string identifier(kLoadMoreId);
        auto more = std::dynamic_pointer_cast<KNLoadMoreCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
        if (!more) {
            more = KNLoadMoreCell::create(ui::TableViewCellStyle::Default, identifier);
            more->setSelectedBackgroundView(KNNPublicPageCell::selectedGround());
        }
        // A reused cell may still be active from an earlier tap, so it is reset each time it is
        // handed out.
        more->setActive(false);
        return more;
    }
    const auto cell = KNNPublicPageCell::dequeue(tableView, kCellId);
    // Results are held as std::any. The pointer form of any_cast gives null for another type
    // instead of throwing, and such a row gets no data.
    if (const auto* page = std::any_cast<base::Value>(&pages->resultAry()[row])) {
        cell->setData(*page);
    }
    return cell;
}

std::optional<double> KNNPublicPageOnlineViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                                 const ui::IndexPath& indexPath) {
    const auto pages = searchModel();
    // The same bound as in cellForRowAtIndexPath, so each height belongs to the kind of cell made
    // for that row.
    if (!pages || static_cast<size_t>(indexPath.row) >= pages->resultAry().size()) {
        return KNLoadMoreCell::heightLoadMoreCell();
    }
    return KNNPublicPageCell::kRowHeight;
}

void KNNPublicPageOnlineViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                const ui::IndexPath& indexPath) {
    const auto pages = searchModel();
    const auto row = static_cast<size_t>(indexPath.row);
    if (pages && row < pages->resultAry().size()) {
        if (const auto* page = std::any_cast<base::Value>(&pages->resultAry()[row])) {
            // A result without a readable id opens nothing, but the row is still deselected below.
            if (const auto id = KNRouteValue::readId(*page, "id")) {
                openPageHome(*this, *id);
            }
        }
    } else if (pages) {
        // The load starts only if the table returns the load-more cell for this row. It is made
        // active first, so the cell shows the wait; load(true) continues the list, where
        // viewDidLoad uses load(false).
        if (auto* more = dynamic_cast<KNLoadMoreCell*>(tableView.cellForRowAtIndexPath(indexPath).get())) {
            more->setActive(true);
            pages->load(true);
        }
    }
    tableView.deselectRowAtIndexPath(indexPath, false);
}

// Nothing to show at the start: viewDidLoad sets the loading overlay itself, and a tapped
// load-more row marks its own cell.
void KNNPublicPageOnlineViewController::modelDidStartLoad(KNModel&) {}

void KNNPublicPageOnlineViewController::modelDidCancelLoad(KNModel&) {}

void KNNPublicPageOnlineViewController::modelDidFinishLoad(KNModel& model) {
    KNNavigationTableViewController::modelDidFinishLoad(model);
    tableView()->reloadData();
    const auto pages = searchModel();
    // Emptiness is judged by the total the model reports, not by the rows held. The text is set
    // before the status that brings the empty overlay up.
    if (pages && pages->total() == 0) {
        if (const auto& overlay = overlayView()) {
            overlay->setEmptyText(std::string(kNothingFound));
        }
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    } else {
        setOverlayStatus(KNOverlayView::kStatusNone);
    }
}

void KNNPublicPageOnlineViewController::modelDidFailLoadWithError(KNModel& model, const KCError& error) {
    KNNavigationTableViewController::modelDidFailLoadWithError(model, error);
    // Clears the loading overlay of a failed first load, so the table beneath is visible again.
    setOverlayStatus(KNOverlayView::kStatusNone);
    error.showHUD();
    // Puts the load-more row that didSelectRowAtIndexPath made active back to rest, so that it can
    // be tapped again.
    resetLoadMoreCellIfneed(false);
}
