/*
 * Runs the screen of address-book matches: it shows the people in its model, opens a member's home
 * on a row tap and offers a text message to a contact. The model has to be given with
 * initWithModel before viewDidLoad, because createModel makes none. prepareCell makes the screen
 * the delegate of its rows, and showSMSPicker, the delegate's call, leads on to the composer. The
 * confirm button swaps this screen for the list of contacts to invite.
 */
#include "KNClasses/Friends/KNRmdFriendsForFindController.h"

#include "KNClasses/Floors/Components/Widgets/HUDShortcuts.h"
#include "KNClasses/Friends/KNFriendsScreenParts.h"
#include "KNClasses/Friends/KNRmdFriendsForInviteController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

KNRmdFriendsForFindController::KNRmdFriendsForFindController() {
    setLoadMoreEnable(true);
}

void KNRmdFriendsForFindController::initWithModel(std::shared_ptr<KNFriendsForFindModel> people) {
    setModel(std::move(people));
}

void KNRmdFriendsForFindController::loadView() {
    KNNavigationTableViewController::loadView();
    const auto done = KNFriendsScreenParts::confirmingListLook(*this, std::string(kTitle));
    // One action: the invitations take this screen's place (going back as well would change the stack twice).
    done->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNRmdFriendsForFindController& screen, ui::Control&) { screen.navBarRightBtnAction(); }));
}

void KNRmdFriendsForFindController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    const auto people = findModel();
    // A non-zero total counts as a filled model even with no rows held, so the first page is not
    // asked for again.
    if (people && (!people->people().empty() || people->total() != 0)) {
        // The match's own rows: shown as they are; later pages follow them.
        showPeople();
        return;
    }
    setOverlayStatus(KNOverlayView::kStatusLoading);
    if (people) {
        people->load(false);
    }
}

void KNRmdFriendsForFindController::navBarRightBtnAction() {
    const auto navigation = navigationController();
    if (!navigation || navigation->viewControllers().empty()) {
        return;
    }
    // A copy of the stack, changed here and then handed back whole.
    auto stack = navigation->viewControllers();
    // A stack of hub and this screen becomes hub and invitations, so going back from there leads
    // to the hub.
    stack.back() = KNBaseViewController::make<KNRmdFriendsForInviteController>();
    // Last on purpose: the new stack no longer holds this screen, so nothing of it is used after
    // the call.
    navigation->setViewControllers(std::move(stack), true);
}

std::shared_ptr<KNRmdFriendsHeaderView> KNRmdFriendsForFindController::makeHeaderView() {
    auto header = KNRmdFriendsHeaderView::create({0, 0, 320, 46}, std::string(kHeaderText));
    header->label()->setTextColor(gfx::Color::blackColor().withAlpha(0.5));
    return header;
}

void KNRmdFriendsForFindController::prepareCell(KNFriendForFindCell& cell) {
    // The delegate interface is a separate base of this class, so the pointer from weak_from_this
    // needs a dynamic cast to reach it.
    cell.setDelegate(std::dynamic_pointer_cast<KNFriendForFindCellDelegate>(weak_from_this().lock()));
}

void KNRmdFriendsForFindController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    // Done before the checks, so that the highlight also clears on rows that open nothing.
    table.deselectRowAtIndexPath(indexPath, false);
    const auto people = findModel();
    const auto row = static_cast<size_t>(indexPath.row);
    // A row beyond the people has nobody to open. A negative index becomes a huge size_t and stops
    // here too.
    if (!people || row >= people->people().size()) {
        return;
    }
    const auto& person = people->people()[row];
    // A contact who is not a member has no positive id, and so no home to show.
    if (person->userId && *person->userId > 0) {
        KNFriendsScreenParts::openHome(navigationController(), *person->userId, person->userName, person->headURL);
    }
}

void KNRmdFriendsForFindController::showSMSPicker(const std::shared_ptr<KNRecommendFriendsItem>& item) {
    if (!item) {
        return;
    }
    // Checked before the composer is built; a device that cannot send texts gets a short notice
    // instead.
    if (!device::MessageComposer::canSendText()) {
        HUDShortcuts::showHUDWithFrame({0, 0, gfx::Screen::size().width, 140}, view(), std::string(kNoSMSText), 1.5);
        return;
    }
    displaySMSComposerSheet(item);
}

std::string KNRmdFriendsForFindController::invitationBody(const std::string& memberName) {
    return memberName + " 邀请你加入凯沃网，老同学都在这里，你也来玩玩吧。注册地址：" +
           KCConfig::globalConfig()->registerURL() + " 记得注册后加他为好友哦。";
}

void KNRmdFriendsForFindController::displaySMSComposerSheet(const std::shared_ptr<KNRecommendFriendsItem>& item) {
    // Checked here as well because this method is public and can be called without going through
    // showSMSPicker, which does not look at the number.
    if (!item || !item->phoneNumber || item->phoneNumber->empty()) {
        return;
    }
    KNFriendsScreenParts::composeInvitation(
        *this, invitationBody(KCMainUser::sharedInstance()->userName().value_or("")), *item->phoneNumber, false);
}

void KNRmdFriendsForFindController::changeSkinAction(KCResManager& manager) {
    KNFoundPeopleListController::changeSkinAction(manager);
    // The skin can change before the header has been made. A colour the skin lacks leaves the
    // header's present one in place, while the table below falls back to white.
    if (const auto& header = headerView()) {
        if (const auto colour = manager.colorForKey("systemSettingItemBgColor")) {
            header->setBackgroundColor(*colour);
        }
        if (const auto colour = manager.colorForKey("systemSettingTextLabelColor")) {
            header->label()->setTextColor(*colour);
        }
    }
    if (tableView()) {
        tableView()->setBackgroundColor(
            manager.colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::whiteColor()));
        // Has the table ask for its rows again, so that they are filled under the new skin.
        tableView()->reloadData();
    }
}
