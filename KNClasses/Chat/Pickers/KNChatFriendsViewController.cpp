/*
 * Lists the friends for a one-to-one chat and opens the dialogue with the one tapped, handing over
 * forwardMsg_ as well. Loading the view lets the base class build its part, then adds the back
 * button, the right button and the search. The two load callbacks also go to the base class first,
 * and then end the refresh spin or recover from the error.
 */
#include "KNClasses/Chat/Pickers/KNChatFriendsViewController.h"

#include "KNClasses/Chat/Pickers/KNChatFriendsTableItemCell.h"
#include "KNClasses/Chat/Pickers/KNChatPickerRoutes.h"
#include "KNClasses/Floors/FriendsShared/KNPickerBar.h"

#include "KLBaseLibs/KLTelemetry.h"

#include "platform/ui/NavigationController.h"

void KNChatFriendsViewController::loadView() {
    // The back action must not keep the picker alive, so it holds it weakly and looks up the
    // navigation controller only when tapped.
    std::weak_ptr<KNChatFriendsViewController> weak =
        std::dynamic_pointer_cast<KNChatFriendsViewController>(sharedFromThis());
    KNFriendsBaseViewController::loadView();
    KNPickerBar::setBackButton(*navBar(), this, [weak] {
        const auto picker = weak.lock();
        const auto navigation = picker ? picker->navigationController() : nullptr;
        // Only a modally presented navigation controller is dismissed; otherwise the tap has no
        // effect.
        if (navigation && navigation->presentingViewController()) {
            navigation->dismissModalViewControllerAnimated(true);
        }
    });
    setNavBarRightButton();
    auto results = KNBaseViewController::make<KNChatFriendsSearchViewController>();
    // The results get the message as it is at this point, so forwardMsg_ has to be set before the
    // view loads to reach them.
    results->setForwardMsg(forwardMsg_);
    installSearch(results);
    setTitle(std::string(kTitle));
    setPanOff();
}

void KNChatFriendsViewController::modelDidFinishLoad(KNModel& model) {
    KNFriendsBaseViewController::modelDidFinishLoad(model);
    stopRefreshSpin();
}

void KNChatFriendsViewController::modelDidFailLoadWithError(KNModel& model, const KCError& error) {
    KNFriendsBaseViewController::modelDidFailLoadWithError(model, error);
    recoverFromFailedLoad(error);
}

// The argument is ignored: the pan gesture stays off whatever the caller asks for.
void KNChatFriendsViewController::forbidPanGesture(bool) {
    setPanOff();
}

ui::TableViewCellPtr KNChatFriendsViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                        const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KNChatFriendsTableItemCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(kCellIdentifier)));
    if (!cell) {
        cell = KNChatFriendsTableItemCell::create(std::string(kCellIdentifier));
    }
    if (const base::Value* person = personAt(indexPath.section, indexPath.row)) {
        cell->setObject(KNFriendsTableItem::itemWithFriendItem(KCFriendItem::itemWithDicInfo(*person)));
    }
    return cell;
}

void KNChatFriendsViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const base::Value* person = personAt(indexPath.section, indexPath.row);
    // Returns before the telemetry call, so an action is recorded only for a row with a person
    // behind it.
    if (!person) {
        return;
    }
    KLTelemetry::addAction(std::string(kOpenChatAction));
    const KCFriendItem item = KCFriendItem::itemWithDicInfo(*person);
    // The numeric uid is passed as text, so 42 becomes "42".
    KNChatPickerRoutes::openDialogue(KNChatPickerRoutes::dialogueParams(std::to_string(item.uid), item.userName, ""),
                                     forwardMsg_);
}
