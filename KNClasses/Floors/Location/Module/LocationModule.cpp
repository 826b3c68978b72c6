/*
 * Wraps the installed contacts object so that the pre-location step refreshes the shared location
 * cache, while the address book and friend request calls pass through to the object wrapped.
 */
#include "KNClasses/Floors/Location/Module/LocationModule.h"

#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

namespace {

// The start-up locates afresh for the cache, unless a screen is asking it already.
class LocatingContacts final : public KSShellContacts {
public:
    // With no contacts object given, a plain one stands in, so the forwarding calls need no null
    // test.
    explicit LocatingContacts(std::shared_ptr<KSShellContacts> others)
        : others_(others ? std::move(others) : std::make_shared<KSShellContacts>()) {}

    void preLocate() override {
        const auto manager = KCLBSCacheManager::sharedInstance();
        if (!manager->delegate()) {
            manager->updateLocation(true);
        }
    }
    void deregisterForAddressBookChanges() override { others_->deregisterForAddressBookChanges(); }
    void registerForAddressBookChanges() override { others_->registerForAddressBookChanges(); }
    void sendFriendsRequest(KSStepDone done) override { others_->sendFriendsRequest(std::move(done)); }

private:
    std::shared_ptr<KSShellContacts> others_;
};

} // namespace

void LocationModule::install() {
    // Reads the current object before replacing it; a second call without a reset wraps the first
    // wrapper.
    KSShellContacts::install(std::make_shared<LocatingContacts>(KSShellContacts::current()));
}
