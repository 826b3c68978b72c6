/*
 * Shows the people held by a model as table rows and picks between list, empty and error states. A
 * finished load goes through the base class to showPeople, which sets the header and overlay and
 * then reloads the table. The reload makes the table ask the row methods, which read the model
 * afresh each time. These methods share one boundary: indexes below the number of people held are
 * persons, and the index equal to it is the load-more row.
 */
#include "KNClasses/Friends/KNFoundPeopleListController.h"

#include "KNClasses/Friends/KNFriendsScreenParts.h"
#include "KNClasses/Floors/FriendsShared/KNFriendForFindCell.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "KCCommon/KCError.h"

namespace {

const std::string kFoundPeopleCellId = "syncResultCell";
constexpr std::string_view kFoundPeopleMoreId = "recommendLoadmoreCell";

} // namespace

// Null when there is no model yet or it is of another type, so each caller here tests the result
// before using it.
std::shared_ptr<KNFriendsForFindModel> KNFoundPeopleListController::findModel() const {
    return std::dynamic_pointer_cast<KNFriendsForFindModel>(model());
}

void KNFoundPeopleListController::showPeople() {
    const auto people = findModel();
    // The reported total, not the number of rows held: with 35 reported and 20 loaded, the header
    // says 35.
    const int32_t total = people ? people->total() : 0;
    // The header is made once. Later pages find it in place and only change its number.
    if (!tableView()->tableHeaderView() && total != 0) {
        headerView_ = makeHeaderView();
        tableView()->setTableHeaderView(headerView_);
    }
    if (total != 0) {
        setOverlayStatus(KNOverlayView::kStatusNone);
        if (headerView_) {
            headerView_->resetWithNum(total);
        }
    } else {
        if (overlayView()) {
            overlayView()->setEmptyText(std::string(kEmptyText));
        }
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    }
    tableView()->reloadData();
}

void KNFoundPeopleListController::modelDidFinishLoad(KNModel& listModel) {
    // The base runs first, so the overlay state chosen by showPeople is the one that stays.
    KNNavigationTableViewController::modelDidFinishLoad(listModel);
    showPeople();
}

void KNFoundPeopleListController::modelDidFailLoadWithError(KNModel& listModel, const KCError& error) {
    KNNavigationTableViewController::modelDidFailLoadWithError(listModel, error);
    const auto people = findModel();
    // Judged by the rows held rather than the total, so a failed further page leaves the loaded
    // people on screen.
    if (people && !people->people().empty()) {
        setOverlayStatus(KNOverlayView::kStatusNone);
        error.showHUD();
    } else {
        if (overlayView()) {
            overlayView()->setErrorText(error.titleForError());
        }
        setOverlayStatus(KNOverlayView::kStatusError);
    }
    // Reached from both branches, so the load-more row is reset however the failure was shown.
    resetLoadMoreCellIfneed(false);
}

int KNFoundPeopleListController::numberOfRowsInSection(ui::TableView&, int) {
    const auto people = findModel();
    if (!people) {
        return 0;
    }
    const size_t held = people->people().size();
    // With 20 held and more reported this gives 21 rows, the load-more row at index 20. With
    // nobody held it gives 0, so that row never stands alone.
    return static_cast<int>(held) + (people->hasMore() && held > 0 ? 1 : 0);
}

std::optional<double> KNFoundPeopleListController::heightForRowAtIndexPath(ui::TableView&,
                                                                          const ui::IndexPath& indexPath) {
    const auto people = findModel();
    const bool person = people && static_cast<size_t>(indexPath.row) < people->people().size();
    return person ? rowHeight() : KNLoadMoreCell::heightLoadMoreCell();
}

ui::TableViewCellPtr KNFoundPeopleListController::cellForRowAtIndexPath(ui::TableView& table,
                                                                        const ui::IndexPath& indexPath) {
    const auto people = findModel();
    const auto row = static_cast<size_t>(indexPath.row);
    // This test also guards the people()[row] access below, which has no bounds check of its own.
    if (!people || row >= people->people().size()) {
        return KNFriendsScreenParts::inactiveLoadMoreCell(table, kFoundPeopleMoreId);
    }
    auto cell = std::dynamic_pointer_cast<KNFriendForFindCell>(table.dequeueReusableCellWithIdentifier(kFoundPeopleCellId));
    if (!cell) {
        cell = KNFriendForFindCell::create(kFoundPeopleCellId);
    }
    // Runs for reused cells as well as new ones, so an override must set everything it cares about
    // each time.
    prepareCell(*cell);
    cell->resetWithFriendItem(people->people()[row]);
    return cell;
}
