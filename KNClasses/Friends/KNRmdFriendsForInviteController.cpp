/*
 * Lists the contacts who can be invited, pages through them and sends an invitation when a row's
 * button is tapped. viewDidLoad asks for the first page; the model takes in the reply, and
 * modelDidFinishLoad then sets the header and the overlay and reloads the table. A tap on the
 * extra last row asks for the next page. A button tap ends in the cell's addFriendAction, which
 * tells the controller, as its delegate, and then sends the request itself.
 */
#include "KNClasses/Friends/KNRmdFriendsForInviteController.h"

#include "KNClasses/Friends/KNFriendsScreenParts.h"
#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/NavigationController.h"


namespace {

// Two reuse identifiers keep contact rows and the load-more row in separate pools, so neither is
// handed out in place of the other.
const std::string kInviteCellId = "InviteFriendsCell";
const std::string kInviteMoreId = "recommendLoadmoreCell";

} // namespace

KNFindPeopleForInviteModel::KNFindPeopleForInviteModel() {
    query().set("friend_type_switch", base::Value(int64_t{2}));
}

void KNFindPeopleForInviteModel::didFinishLoad(const base::Value& reply) {
    // The old people go before the base takes in the reply; clearing afterwards would drop the
    // page that had just arrived.
    if (currentPageIdx() == 1) {
        clearPeople();
    }
    setResult(reply);
    KNFriendsForFindModel::didFinishLoad(reply);
}

std::shared_ptr<KNRmdFriendsForInviteCell> KNRmdFriendsForInviteCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<KNRmdFriendsForInviteCell>(reuseIdentifier);
    cell->build();
    return cell;
}

void KNRmdFriendsForInviteCell::addFriendAction() {
    const auto& contact = item();
    // The invitation goes out by phone number alone, so a contact without one ends here, with
    // neither a request nor a record.
    if (!contact || !contact->phoneNumber || contact->phoneNumber->empty()) {
        return;
    }
    // Held weakly, so a row does not keep its screen alive. If the screen is gone, the invitation
    // is still sent.
    if (const auto delegate = inviteDelegate_.lock()) {
        delegate->showSMSPicker(contact);
    }
    // Made on the first tap and reused, so repeated taps go through one request object.
    if (!addFriendRequest()) {
        addFriendRequest().emplace();
    }
    // user_name is filled in even for a contact with no name: the phone number then stands in for
    // it.
    addFriendRequest()->sendFriendRequest(
        base::Value(base::Dictionary{{"phone_number", base::Value(*contact->phoneNumber)},
                                     {"user_name", base::Value(contact->userName.value_or(*contact->phoneNumber))}}));
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("addFriend", base::Array{base::Value("7")}, "", true);
}

void KNRmdFriendsForInviteController::createModel() {
    // inviteModel() casts the model to this type without a check, so a different type set here
    // would break each use of it.
    setModel(std::make_shared<KNFindPeopleForInviteModel>());
}

void KNRmdFriendsForInviteController::loadView() {
    KNNavigationTableViewController::loadView();
    setLoadMoreEnable(true);
    const auto done = KNFriendsScreenParts::confirmingListLook(*this, std::string(kTitle));
    // Bound weakly, so that the button's handler does not keep the screen that shows it alive.
    done->addTarget(this, ui::ControlEventTouchUpInside,
                    base::bindWeak(this, [](KNRmdFriendsForInviteController& screen, ui::Control&) {
                        screen.navBarRightBtnAction();
                    }));
}

void KNRmdFriendsForInviteController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    setOverlayStatus(KNOverlayView::kStatusLoading);
    model()->load(false);
}

void KNRmdFriendsForInviteController::navBarRightBtnAction() {
    if (const auto navigation = navigationController()) {
        navigation->popToRootViewControllerAnimated(true);
    }
}

void KNRmdFriendsForInviteController::modelDidFinishLoad(KNModel& listModel) {
    KNNavigationTableViewController::modelDidFinishLoad(listModel);
    const int32_t total = listModel.total();
    // The header is made on the first reply with a non-zero total; later pages find it in place
    // and just refresh its count.
    if (!tableView()->tableHeaderView() && total != 0) {
        headerView_ = KNRmdFriendsHeaderView::create({0, 0, 320, kHeaderHeight}, std::string(kCountFormat), std::nullopt,
                                                     gfx::TextAlignment::Left);
        headerView_->bgView()->setAlpha(0);
        headerView_->label()->setTextColor(gfx::Color::blackColor().withAlpha(0.5));
        tableView()->setTableHeaderView(headerView_);
    }
    if (total != 0) {
        setOverlayStatus(KNOverlayView::kStatusNone);
        // A total of 12 makes the line begin "12个通讯录好友". The number is the server's total, not the
        // rows loaded so far.
        headerView_->resetWithNum(total);
    } else {
        if (overlayView()) {
            // The text is set before the status changes, so it is ready when the empty state
            // appears.
            overlayView()->setEmptyText(std::string(kEveryoneJoined));
        }
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    }
    tableView()->reloadData();
}

void KNRmdFriendsForInviteController::modelDidFailLoadWithError(KNModel& listModel, const KCError& error) {
    KNNavigationTableViewController::modelDidFailLoadWithError(listModel, error);
    // Never left loading: the error state, or the rows with a heads-up.
    if (inviteModel().contacts().empty()) {
        if (overlayView()) {
            overlayView()->setErrorText(error.titleForError());
        }
        setOverlayStatus(KNOverlayView::kStatusError);
    } else {
        setOverlayStatus(KNOverlayView::kStatusNone);
        error.showHUD();
    }
    // Undoes the loading state that didSelectRowAtIndexPath set, so the row can be tapped again to
    // retry.
    resetLoadMoreCellIfneed(false);
}

int KNRmdFriendsForInviteController::numberOfRowsInSection(ui::TableView&, int) {
    const size_t contacts = inviteModel().contacts().size();
    // With 20 contacts and more to come there are 21 rows. With no contacts there are none, even
    // if more are expected, so a load-more row never stands alone.
    return static_cast<int>(contacts) + (inviteModel().hasMore() && contacts > 0 ? 1 : 0);
}

std::optional<double> KNRmdFriendsForInviteController::heightForRowAtIndexPath(ui::TableView&,
                                                                               const ui::IndexPath& indexPath) {
    // The index equal to the number of contacts is the load-more row. cellForRowAtIndexPath makes
    // the same split, and the two have to agree.
    return static_cast<size_t>(indexPath.row) < inviteModel().contacts().size() ? kRowHeight
                                                                                : KNLoadMoreCell::heightLoadMoreCell();
}

ui::TableViewCellPtr KNRmdFriendsForInviteController::cellForRowAtIndexPath(ui::TableView& table,
                                                                            const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    const auto& contacts = inviteModel().contacts();
    if (row >= contacts.size()) {
        return KNFriendsScreenParts::inactiveLoadMoreCell(table, kInviteMoreId);
    }
    auto cell =
        std::dynamic_pointer_cast<KNRmdFriendsForInviteCell>(table.dequeueReusableCellWithIdentifier(kInviteCellId));
    // Empty when the table had no row to reuse, or when the one it gave is not of this type.
    if (!cell) {
        cell = KNRmdFriendsForInviteCell::create(kInviteCellId);
    }
    // Set on reused rows as well as new ones, so the button reports to the screen now showing the
    // row.
    cell->setInviteDelegate(std::dynamic_pointer_cast<KNFriendForFindCellDelegate>(weak_from_this().lock()));
    cell->resetWithFriendItem(contacts[row]);
    return cell;
}

void KNRmdFriendsForInviteController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    // Both tests are needed: a tap on a contact's row just clears the highlight, and the last row
    // asks for a page while the model still has more.
    if (static_cast<size_t>(indexPath.row) >= inviteModel().contacts().size() && inviteModel().hasMore()) {
        resetLoadMoreCellIfneed(true);
        model()->load(true);
    }
}

// Despite the name it opens no picker here: the cell calls it just before sending the invitation,
// and it records the tap.
void KNRmdFriendsForInviteController::showSMSPicker(const std::shared_ptr<KNRecommendFriendsItem>& item) {
    if (!item) {
        return;
    }
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        "search", base::Array{base::Value("3")}, item->userId ? std::to_string(*item->userId) : "", false);
}

std::string KNRmdFriendsForInviteController::invitationBody(const std::string& memberName) {
    return "我是" + memberName + "，我想在凯沃网加你为好友。注册凯沃网，和新老朋友在此相遇。注册地址：" +
           KCConfig::globalConfig()->registerURL();
}

void KNRmdFriendsForInviteController::displaySMSComposerSheet(const std::shared_ptr<KNRecommendFriendsItem>& item) {
    // The composer needs a recipient, so a contact without a number opens nothing.
    if (!item || !item->phoneNumber || item->phoneNumber->empty()) {
        return;
    }
    KNFriendsScreenParts::composeInvitation(
        *this, invitationBody(KCMainUser::sharedInstance()->userName().value_or("")), *item->phoneNumber, true);
}
