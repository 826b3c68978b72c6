/*
 * Plugs the friends screens and the address book into the shell. install registers the view
 * controllers, sets the sync reminder, puts FriendsContacts in the shell's contacts slot and gives
 * the user session a factory for the head URL manager. FriendsContacts answers the address book
 * calls through the shared service and forwards the rest to the contacts that held the slot before
 * it.
 */
#include "KNClasses/Friends/Module/FriendsModule.h"

#include "KNClasses/Floors/FriendsShared/KCFriendHeadURLManager.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Friends/KNAddressBookSharedService.h"
#include "KNClasses/Friends/KNBlackListViewController.h"
#include "KNClasses/Friends/KNFindPeopleSearchViewController.h"
#include "KNClasses/Friends/KNFindPeopleViewController.h"
#include "KNClasses/Friends/KNFriendsOnlineSearchViewController.h"
#include "KNClasses/Friends/KNFriendsViewController.h"
#include "KNClasses/Friends/KNHomepageFriendsViewController.h"
#include "KNClasses/Friends/KNIgnoredFriendsViewController.h"
#include "KNClasses/Friends/KNMatchForFindFriendsController.h"
#include "KNClasses/Friends/KNMatchForUnRegController.h"
#include "KNClasses/Friends/KNSharedFriendsViewController.h"
#include "KNClasses/Friends/KNSyncReminder.h"

#include "KCCommon/KCUserSession.h"

namespace {

// The address book over the contacts installed before.
class FriendsContacts final : public KSShellContacts {
public:
    // With nothing installed before, a plain KSShellContacts stands in, so the forwarding methods
    // needn't check for null.
    explicit FriendsContacts(std::shared_ptr<KSShellContacts> others)
        : others_(others ? std::move(others) : std::make_shared<KSShellContacts>()) {}

    void preLocate() override { others_->preLocate(); }
    void deregisterForAddressBookChanges() override {
        KNAddressBookSharedService::sharedInstance()->deregisterForAddressBookChanges();
    }
    void registerForAddressBookChanges() override {
        KNAddressBookSharedService::sharedInstance()->registerForAddressBookChanges();
    }
    void sendFriendsRequest(KSStepDone done) override { others_->sendFriendsRequest(std::move(done)); }
    // Goes to the address book service alone; the earlier contacts are not asked, and done is
    // handed over to the service.
    void uploadAddressBook(std::function<void(bool uploaded)> done) override {
        KNAddressBookSharedService::uploadWholeAddressBook(std::move(done));
    }

private:
    std::shared_ptr<KSShellContacts> others_;
};

} // namespace

void FriendsModule::install() {
    KNFriendsViewController::registerClass();
    KNSharedFriendsViewController::registerClass();
    // The server's word that the address book wants synchronising again.
    KNSyncReminder::install();
    KNFriendsOnlineSearchViewController::registerClass();
    KNFindPeopleSearchViewController::registerClass();
    KNIgnoredFriendsViewController::registerClass();
    KNBlackListViewController::registerClass();
    KNFindPeopleViewController::registerClass();
    KNMatchForFindFriendsController::registerClass();
    KNMatchForUnRegController::registerClass();
    KNHomepageFriendsViewController::registerClass();
    // The current contacts are fetched before install replaces them, which is how the wrapper gets
    // its predecessor. Running this twice would wrap the wrapper, and forwarded calls would pass
    // through both.
    KSShellContacts::install(std::make_shared<FriendsContacts>(KSShellContacts::current()));
    KCUserSession::provide<KCFriendHeadURLManager>(
        [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext>) { return KCFriendHeadURLManager::create(); });
}

std::vector<KCHookSlotEntry> FriendsModule::slots() {
    // Names the one hook slot that install fills; keep the two in step.
    return {KCHookSlotEntry::of<KSShellContacts>("KSShellContacts")};
}
