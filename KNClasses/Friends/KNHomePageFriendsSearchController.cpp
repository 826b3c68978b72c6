/*
 * Shows the friends search's matches with the home list's cell and turns their add button into a
 * friend-request note. The shared-friends flag is written into the item before the cell gets it,
 * because the cell picks its buttons from that field. Rows that are not friend matches are left to
 * the base class.
 */
#include "KNClasses/Friends/KNHomePageFriendsSearchController.h"

#include "KNClasses/Friends/KNHomepageFriendsTableItemCell.h"
#include "KNClasses/Publishing/PublishingRoutes.h"

namespace {

const std::string kHomeResultCellId = "friendsCell";

} // namespace

// Change the flag only here: cellForRowAtIndexPath reads the member, the base class gets its own
// copy.
void KNHomePageFriendsSearchController::setIsMutualFriend(bool mutual) {
    isMutualFriend_ = mutual;
    setIsMyFriendList(mutual);
}

std::optional<double> KNHomePageFriendsSearchController::heightForHeaderInSection(ui::TableView&, int) {
    return kResultsHeaderHeight;
}

ui::TableViewCellPtr KNHomePageFriendsSearchController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                              const ui::IndexPath& indexPath) {
    const auto [kind, index] = rowKind(indexPath.row);
    if (kind != RowKind::Friend) {
        return KNFriendsSearchViewController::cellForRowAtIndexPath(tableView, indexPath);
    }
    // rowKind has already turned the table row into an index into friendMatches().
    KCFriendItem item = KCFriendItem::itemWithDicInfo(friendMatches()[index]);
    if (isMutualFriend_) {
        item.isFriend = true;
    }
    auto cell = std::dynamic_pointer_cast<KNHomepageFriendsTableItemCell>(
        tableView.dequeueReusableCellWithIdentifier(kHomeResultCellId));
    if (!cell) {
        cell = KNHomepageFriendsTableItemCell::create(kHomeResultCellId);
        cell->setDelegate(std::dynamic_pointer_cast<FriendsTableItemCellDelegate>(sharedFromThis()));
        cell->setIsSearchCell(true);
    }
    cell->setObject(KNFriendsTableItem::itemWithFriendItem(item));
    return cell;
}

void KNHomePageFriendsSearchController::addFriendButtonAction(const KCFriendItem& item) {
    PublishingRoutes::present(
        {PublishingRoutes::kFriendRequest, base::Dictionary{{"uid", base::Value(std::to_string(item.uid))}}});
}
