#include "KNClasses/Friends/Module/FriendsModule.h"

#include "KNClasses/Friends/KNAddressBookManager.h"
#include "KNClasses/Friends/KNBlackListViewController.h"
#include "KNClasses/Friends/KNFindPeopleSearchViewController.h"
#include "KNClasses/Friends/KNFindPeopleViewController.h"
#include "KNClasses/Friends/KNFriendsOnlineSearchViewController.h"
#include "KNClasses/Friends/KNFriendsViewController.h"
#include "KNClasses/Friends/KNHomepageFriendsViewController.h"
#include "KNClasses/Friends/KNIgnoredFriendsViewController.h"
#include "KNClasses/Friends/KNMatchForFindFriendsController.h"
#include "KNClasses/Friends/KNMatchForUnRegController.h"
#include "KNClasses/Shell/KSShellWiring.h"

namespace {

// One upload: answers once, then lets its manager go.
class AddressBookUpload final : public KNAdressBookMgrDelegate, public std::enable_shared_from_this<AddressBookUpload> {
public:
    explicit AddressBookUpload(std::function<void(bool)> done) : done_(std::move(done)) {}

    void start() {
        self_ = shared_from_this();
        manager_ = KNAddressBookManager::create();
        manager_->setDelegate(weak_from_this());
        manager_->readAndSendThePersonsInAB();
    }
    void successSendAddressBookInfo() override { finish(true); }
    void failedSendAddressBookInfo() override { finish(false); }

private:
    void finish(bool uploaded) {
        if (const auto done = std::move(done_)) {
            done(uploaded);
        }
        manager_.reset();
        self_.reset();
    }

    std::function<void(bool)> done_;
    std::shared_ptr<KNAddressBookManager> manager_;
    std::shared_ptr<AddressBookUpload> self_;
};

// The address book over the contacts installed before.
class FriendsContacts final : public KSShellContacts {
public:
    explicit FriendsContacts(std::shared_ptr<KSShellContacts> others)
        : others_(others ? std::move(others) : std::make_shared<KSShellContacts>()) {}

    void preLocate() override { others_->preLocate(); }
    void deregisterForAddressBookChanges() override { others_->deregisterForAddressBookChanges(); }
    void registerForAddressBookChanges() override { others_->registerForAddressBookChanges(); }
    void sendFriendsRequest(KSStepDone done) override { others_->sendFriendsRequest(std::move(done)); }
    void uploadAddressBook(std::function<void(bool uploaded)> done) override {
        std::make_shared<AddressBookUpload>(std::move(done))->start();
    }

private:
    std::shared_ptr<KSShellContacts> others_;
};

} // namespace

void FriendsModule::install() {
    KNFriendsViewController::registerClass();
    KNFriendsOnlineSearchViewController::registerClass();
    KNFindPeopleSearchViewController::registerClass();
    KNIgnoredFriendsViewController::registerClass();
    KNBlackListViewController::registerClass();
    KNFindPeopleViewController::registerClass();
    KNMatchForFindFriendsController::registerClass();
    KNMatchForUnRegController::registerClass();
    KNHomepageFriendsViewController::registerClass();
    KSShellContacts::install(std::make_shared<FriendsContacts>(KSShellContacts::current()));
}

std::vector<KCHookSlotEntry> FriendsModule::slots() {
    return {KCHookSlotEntry::of<KSShellContacts>("KSShellContacts")};
}
