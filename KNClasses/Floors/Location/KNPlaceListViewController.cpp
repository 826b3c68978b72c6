/*
 * Runs a place list screen whose particular behaviour comes from a kind object, while the rows and
 * the searching live in a shared search helper. The screen is data source and delegate of both the
 * main table and the results table, and it listens to the search model. It tells the tables apart
 * with isMainTable and the models by address, then passes rows to the helper and cell or selection
 * questions to the kind. A load's end also closes the loading display, the spinner and, where the
 * kind says so, the pull to refresh.
 */
#include "KNClasses/Floors/Location/KNPlaceListViewController.h"

#include "KNClasses/Floors/Location/KNPlacesBackButton.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakCallback.h"

// search_ is built from kind_, not from the parameter, which has been moved from by then, so kind_
// must be declared before search_ in the class. setScreen runs inside the constructor, when
// shared_from_this does not work yet; a kind may just keep the reference there.
KNPlaceListViewController::KNPlaceListViewController(std::shared_ptr<KNPlaceListKind> kind)
    : kind_(std::move(kind)), search_(std::make_shared<KNPlaceListSearch>(kind_->look().search)) {
    kind_->setScreen(*this);
    setDragToRefresh(true);
}

std::shared_ptr<KNPlaceListViewController> KNPlaceListViewController::withKind(std::shared_ptr<KNPlaceListKind> kind) {
    return KNBaseViewController::make<KNPlaceListViewController>(std::move(kind));
}

// The search model can outlive the screen if someone else holds it, so the screen takes itself off
// its delegates after cancelling what either model still has running.
KNPlaceListViewController::~KNPlaceListViewController() {
    for (const auto& paging : {searchModel_, model()}) {
        if (paging && paging->request()) {
            paging->request()->cancelRequest();
        }
    }
    if (searchModel_) {
        searchModel_->removeDelegate(this);
    }
}

void KNPlaceListViewController::createModel() {
    setModel(kind_->makeModel());
}

void KNPlaceListViewController::loadView() {
    KNNavigationTableViewController::loadView();
    const KNPlaceListKind::Look& look = kind_->look();
    const gfx::Color background =
        KCResManager::sharedInstance()->colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::whiteColor());
    tableView()->setBackgroundColor(background);
    if (!look.separators) {
        tableView()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    }

    setTitle(std::string(look.title));
    if (const auto& bar = navBar()) {
        bar->setIsCatalog(false);
        KNPlacesBackButton::install(
            *bar, this,
            base::bindWeak(this, [](KNPlaceListViewController& screen, ui::Control&) { screen.backButtonAction(); }));
    }

    // The view can be loaded again after an unload. A kind with keepsSearchModel then goes on with
    // the same model, and the delegate is not added twice; other kinds get a new one. It has to
    // exist before attach, which hands it to the helper.
    if (!searchModel_ || !look.keepsSearchModel) {
        searchModel_ = kind_->makeModel();
        searchModel_->addDelegate(std::dynamic_pointer_cast<KNModelDelegate>(shared_from_this()));
    }
    search_->attach(std::dynamic_pointer_cast<KNNavigationTableViewController>(shared_from_this()), searchModel_,
                    background);
    search_->setPausesBeforeFiltering(false);
    // Weak because the screen owns search_, which owns this function. When the kind cannot write
    // its query, nothing is loaded.
    search_->nextListPage = base::bindWeak(this, [](KNPlaceListViewController& screen) {
        if (const auto list = screen.model(); list && screen.kind_->writeListQuery(*list)) {
            list->load(true);
        }
    });
    if (const auto& header = refreshTableHeaderView()) {
        header->refreshLastUpdatedDate();
    }
    bIsLoading_ = false;
    hud_ = KNPlaceListSearch::showLoading(view());
    // Comes last, so the kind finds the table, the search display and the loading display in
    // place.
    kind_->viewLoaded();
}

void KNPlaceListViewController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    kind_->viewDidLoad();
}

// The kind goes first, while the search display still exists, and the base class last. attach in
// the next loadView builds again what detach drops.
void KNPlaceListViewController::kelvorViewDidUnload() {
    kind_->viewDidUnload();
    search_->detach();
    hud_ = nullptr;
    KNNavigationTableViewController::kelvorViewDidUnload();
}

// hud_ is kept after hiding, so each later load's end may call this again.
void KNPlaceListViewController::hideHud(bool animated) {
    if (hud_) {
        hud_->hide(animated);
    }
}

// The flag falls first, so that a header asking whether a load is running during the call below is
// told no.
void KNPlaceListViewController::finishRefresh() {
    bIsLoading_ = false;
    if (const auto& header = refreshTableHeaderView(); header && tableView()) {
        header->kvRefreshScrollViewDataSourceDidFinishedLoading(tableView().get());
    }
}

// Paging restarts before the kind leaves, because a search model that is kept would otherwise
// resume at its old page.
void KNPlaceListViewController::backButtonAction() {
    search_->restartPaging();
    kind_->leave();
}

// --- Models

void KNPlaceListViewController::modelDidStartLoad(KNModel&) {
    search_->startIndicator();
}

void KNPlaceListViewController::modelDidFinishLoad(KNModel& finished) {
    if (kind_->look().showsFailure) {
        setOverlayStatus(1);
    }
    hideHud(true);
    // A model that is neither of the two still ends the loading display but changes no rows.
    if (search_->isSearchModel(finished)) {
        search_->takeResults();
    } else if (&finished == model().get()) {
        search_->takePlaces(finished);
    }
    if (kind_->loadsEndRefresh()) {
        finishRefresh();
    }
}

// The failing model is not looked at: for a kind that shows failures, a failed search page empties
// the main list as well. For other kinds the rows of both tables stay.
void KNPlaceListViewController::modelDidFailLoadWithError(KNModel&, const KCError&) {
    if (kind_->look().showsFailure) {
        setOverlayStatus(4);
        search_->dropRows();
    }
    hideHud(true);
    search_->stopIndicator();
    if (kind_->loadsEndRefresh()) {
        finishRefresh();
    }
}

void KNPlaceListViewController::modelDidCancelLoad(KNModel&) {
    if (kind_->look().showsFailure) {
        setOverlayStatus(1);
    }
    search_->stopIndicator();
}

// --- Tables

int KNPlaceListViewController::numberOfSectionsInTableView(ui::TableView&) {
    return 1;
}

int KNPlaceListViewController::numberOfRowsInSection(ui::TableView& tableView, int) {
    return kind_->rowCount(isMainTable(tableView));
}

std::optional<double> KNPlaceListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kind_->look().rowHeight;
}

// Just the results table can have a header title, and only if the kind gives one.
std::optional<std::string> KNPlaceListViewController::titleForHeaderInSection(ui::TableView& tableView, int) {
    const auto& title = kind_->look().resultsTitle;
    if (isMainTable(tableView) || !title) {
        return std::nullopt;
    }
    return std::string(*title);
}

ui::TableViewCellPtr KNPlaceListViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
    return kind_->cell(tableView, isMainTable(tableView), static_cast<size_t>(indexPath.row));
}

void KNPlaceListViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (isMainTable(tableView)) {
        kind_->selectInList(row);
        return;
    }
    // The keyboard goes away before the kind acts, as a choice among the results is made while the
    // search bar may still be in use.
    search_->resignKeyboard();
    kind_->selectInResults(row);
}

// The results table reports its scrolling here too. The base class must hear of the main table
// alone, or dragging the results would drive the main table's pull to refresh.
void KNPlaceListViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (tableView() && &scrollView == tableView().get()) {
        KNNavigationTableViewController::scrollViewDidScroll(scrollView);
    }
}

void KNPlaceListViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    if (tableView() && &scrollView == tableView().get()) {
        KNNavigationTableViewController::scrollViewDidEndDragging(scrollView, decelerate);
    }
}

// --- Pull to refresh

void KNPlaceListViewController::kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) {
    // The kind tells whether it really started a load. If not, no answer will come to end the
    // refresh, so finishRefresh is posted; it then runs after this callback has returned and the
    // state set below has been applied.
    const bool asked = kind_->refresh();
    header.setState(2);
    if (!asked) {
        // Nothing was asked: the header comes back to rest.
        base::postWeak(base::mainQueue(), this, [](KNPlaceListViewController& screen) { screen.finishRefresh(); });
        return;
    }
    bIsLoading_ = true;
}

bool KNPlaceListViewController::kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView&) {
    return bIsLoading_;
}

// No load time is stored: the header is given the moment at which it asks.
std::optional<base::Date>
KNPlaceListViewController::kvRefreshTableHeaderDataSourceLastUpdated(KVRefreshTableHeaderView&) {
    return base::Date::now();
}
