/*
 * Builds a table and a pull-down header for the screen, and turns scrolling and taps into model
 * loads. Drag events go to the header, whose trigger calls load(false); coming to rest at the
 * bottom or tapping the last loaded row calls load(true), after switching on the spinner of a
 * load-more cell in view. When the model reports a finish, failure or cancel, closeHeader tells
 * the header that the load is over. Table and header are released together, so a later loadView
 * builds both anew.
 */
#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"

#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

KNNavigationTableViewController::~KNNavigationTableViewController() {
    releaseTableAndHeader();
}

void KNNavigationTableViewController::loadView() {
    KNViewController::loadView();
    const double width = UIDeviceIdentifierAddition::screenWidth();
    const double height = UIDeviceIdentifierAddition::mainScreenHeight();
    const auto self = std::dynamic_pointer_cast<KNNavigationTableViewController>(weak_from_this().lock());

    auto table = KNTableView::create({0, KNNavigationBar::kBarHeight, width, height - 64}, ui::TableViewStyle::Plain);
    view()->addSubview(table);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_ = table;

    // A header handed in through setRefreshTableHeaderView is kept with the delegate it has.
    // Otherwise one is made even when dragToRefresh_ is off, but the flag alone puts it into the
    // table, which is why the flag must be set before the view loads.
    if (!refreshTableHeaderView_) {
        const double tableHeight = table->bounds().height();
        // Just above the table's content: it shows as the content is pulled down.
        refreshTableHeaderView_ = KVRefreshTableHeaderView::create({0, -tableHeight, width, tableHeight});
        refreshTableHeaderView_->setDelegate(std::static_pointer_cast<KVRefreshTableHeaderDelegate>(self));
    }
    if (dragToRefresh_) {
        refreshTableHeaderView_->refreshLastUpdatedDate();
        table->addSubview(refreshTableHeaderView_);
    }
}

void KNNavigationTableViewController::kelvorViewDidUnload() {
    releaseTableAndHeader();
    KNViewController::kelvorViewDidUnload();
}

// Runs on unload and in the destructor. The header's delegate is cleared before the pointer is
// dropped, because the table or another holder may keep the header alive longer than the screen
// does.
void KNNavigationTableViewController::releaseTableAndHeader() {
    tableView_.reset();
    if (refreshTableHeaderView_) {
        refreshTableHeaderView_->setDelegate({});
        refreshTableHeaderView_.reset();
    }
}

// The cast leaves ordinary cells alone, so callers need not know what the last row is. The empty
// check protects back(), which needs at least one cell.
void KNNavigationTableViewController::setLastVisibleCellActive(ui::TableView& tableView, bool active) {
    const auto cells = tableView.visibleCells();
    if (cells.empty()) {
        return;
    }
    if (auto* cell = dynamic_cast<KNLoadMoreCell*>(cells.back().get())) {
        cell->setActive(active);
    }
}

void KNNavigationTableViewController::resetLoadMoreCellIfneed(bool active) {
    if (tableView_) {
        setLastVisibleCellActive(*tableView_, active);
    }
}

int KNNavigationTableViewController::numberOfSectionsInTableView(ui::TableView&) {
    return 1;
}

int KNNavigationTableViewController::numberOfRowsInSection(ui::TableView&, int) {
    return 0;
}

ui::TableViewCellPtr KNNavigationTableViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                            const ui::IndexPath&) {
    const std::string identifier(kDefaultCellIdentifier);
    if (auto cell = tableView.dequeueReusableCellWithIdentifier(identifier)) {
        return cell;
    }
    return ui::TableViewCell::create(ui::TableViewCellStyle::Default, identifier);
}

void KNNavigationTableViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) {
    const auto& listModel = model();
    // With 10 loaded rows, row 9 passes. With none, the size is made signed before the subtraction
    // and gives -1, which matches no row; unsigned arithmetic would wrap to a huge number.
    if (!listModel || indexPath.row != static_cast<int64_t>(listModel->resultAry().size()) - 1) {
        return;
    }
    setLastVisibleCellActive(tableView, true);
    listModel->load(true);
}

void KNNavigationTableViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    KNViewController::scrollViewDidEndDecelerating(scrollView);
    const auto& listModel = model();
    // A load under way blocks another here, so repeated stops at the bottom do not ask for a
    // further page before the current one ends.
    if (!loadMoreEnable_ || !listModel || listModel->isLoadding()) {
        return;
    }
    // With bounds 400 high and content 1000 high, an offset of 599 returns and 600 goes on to
    // load. Content shorter than the bounds passes at offset 0.
    if (scrollView.contentOffset().y + scrollView.bounds().height() < scrollView.contentSize().height) {
        return;
    }
    if (auto* table = dynamic_cast<ui::TableView*>(&scrollView)) {
        setLastVisibleCellActive(*table, true);
    }
    listModel->load(true);
}

void KNNavigationTableViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    KNViewController::scrollViewDidScroll(scrollView);
    if (dragToRefresh_ && refreshTableHeaderView_) {
        refreshTableHeaderView_->kvRefreshScrollViewDidScroll(scrollView);
    }
}

void KNNavigationTableViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    KNViewController::scrollViewDidEndDragging(scrollView, decelerate);
    if (dragToRefresh_ && refreshTableHeaderView_) {
        refreshTableHeaderView_->kvRefreshScrollViewDidEndDragging(scrollView);
    }
}

void KNNavigationTableViewController::kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView&) {
    if (dragToRefresh_ && model()) {
        model()->load(false);
    }
}

bool KNNavigationTableViewController::kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView&) {
    return false;
}

std::shared_ptr<ui::ScrollView>
KNNavigationTableViewController::kvRefreshTableHeaderDataSourceCanceled(KVRefreshTableHeaderView&) {
    return nullptr;
}

std::optional<base::Date>
KNNavigationTableViewController::kvRefreshTableHeaderDataSourceLastUpdated(KVRefreshTableHeaderView&) {
    return base::Date::now();
}

// Serves each ended load, next pages as well as refreshes, as the model's calls do not tell the
// two apart.
void KNNavigationTableViewController::closeHeader() {
    if (dragToRefresh_ && refreshTableHeaderView_) {
        refreshTableHeaderView_->kvRefreshScrollViewDataSourceDidFinishedLoading(tableView_.get());
    }
}

void KNNavigationTableViewController::modelDidStartLoad(KNModel&) {}

void KNNavigationTableViewController::modelDidFinishLoad(KNModel&) {
    closeHeader();
}

void KNNavigationTableViewController::modelDidFailLoadWithError(KNModel&, const KCError&) {
    closeHeader();
}

void KNNavigationTableViewController::modelDidCancelLoad(KNModel&) {
    closeHeader();
}
