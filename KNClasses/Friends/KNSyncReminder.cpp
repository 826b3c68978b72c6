/*
 * Turns the server's sync answer into an alert and, on a yes, into the modal sync intro. install
 * hands remind to the contact requests; remind picks a title from the answer and shows the alert;
 * the alert's first button logs the action and calls openSyncGuide, which checks address book
 * access before it presents anything.
 */
#include "KNClasses/Friends/KNSyncReminder.h"

#include "KNClasses/Floors/FriendsShared/KCContactRequest.h"
#include "KNClasses/Floors/FriendsShared/KNAddressBookManager.h"
#include "KNClasses/Friends/KNSyncViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/KCError.h"

void KNSyncReminder::openSyncGuide() {
    // Without access the address book asks or explains by itself; a yes to its question opens the intro.
    if (!KNAddressBookManager::canAccessAdressBook(&openSyncGuide)) {
        return;
    }
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->presentModelViewController(KNBaseViewController::make<KNSyncGuideController>(),
                                        KSModalViewStack::kSlideUp);
    }
}

std::shared_ptr<KVAlertView> KNSyncReminder::remind(int64_t result) {
    std::optional<std::string> title;
    if (result == 1) {
        title = KCError::errorWithCode(kAskCode, kAskText).titleForError();
    } else if (result == 2) {
        title = std::string(kUpdatedText);
    }
    auto alert = KVAlertView::alertViewWith(
        std::move(title), std::nullopt, std::string(kSyncTitle),
        [] {
            KNActionLogManager::sharedInstance()->addAnActionWithHtf(kSyncActionCode);
            openSyncGuide();
        },
        std::string(kLaterTitle), [] {});
    alert->show();
    return alert;
}

void KNSyncReminder::install() {
    KCContactRequest::setSyncReminder([](int64_t result) { remind(result); });
}
