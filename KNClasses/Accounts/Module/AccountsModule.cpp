/*
 * Hooks the accounts features into the interfaces of the layers below when the program is put
 * together. install() sets a location source for the contacts step, wraps the main screen's kinds
 * so that held special focus reaches KNUserGuideMgr, and then installs the routing and the login
 * screens. slots() names the interfaces that have to be filled by then.
 */
#include "KNClasses/Accounts/Module/AccountsModule.h"

#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"
#include "KNClasses/Accounts/KNLoginScreens.h"
#include "KNClasses/Accounts/KNUserGuideMgr.h"
#include "KNClasses/Accounts/Routing/KNAccountsRouting.h"
#include "KNClasses/Floors/Location/KCLocationManager.h"
#include "KNClasses/Floors/Main/KNMainScreenKinds.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCPhotosUploadManager.h"

namespace {

// One window of the phone's own location manager per ask; the manager lives until it has answered.
class LocatingForAccounts final : public KNAccountsContacts {
public:
    void locate(std::function<void(std::optional<Coordinate>)> done) override {
        auto asking = std::make_shared<Asking>();
        asking->done = std::move(done);
        asking->manager = KCLocationManager::create();
        // The request owns itself, and through `manager` the location manager, so both outlive
        // locate(). This must be set before the start, because a report that finds `self` empty is
        // dropped.
        asking->self = asking;
        asking->manager->setDelegate(asking);
        asking->manager->startUpdateLocation();
    }

private:
    struct Asking final : KCLocationManagerDelegate {
        std::function<void(std::optional<Coordinate>)> done;
        std::shared_ptr<KCLocationManager> manager;
        std::shared_ptr<Asking> self;

        void KCLocMgrNewLocation(const KCLocationReport& report) override {
            // A refusal comes before the window closes; the window's own report is then not wanted.
            const auto& location = report.location;
            // Taking `self` out marks the request as answered, so a later report returns at once.
            // The local copy keeps this object alive to the end of the call, after the ownership
            // circle is broken.
            const auto keep = std::move(self);
            if (!keep) {
                return;
            }
            manager->setDelegate({});
            manager->cancelLocTimer();
            manager->stopUpdateLocation();
            // Moved to a local, so the callback runs at most once. A report without a location is
            // passed on as nullopt.
            if (const auto finished = std::move(done)) {
                finished(location ? std::optional(Coordinate{location->latitude, location->longitude}) : std::nullopt);
            }
        }
    };
};

// The guide's held special focus, sent when those people accept.
class GuideFocusScreenKinds final : public KNForwardingMainScreenKinds {
public:
    using KNForwardingMainScreenKinds::KNForwardingMainScreenKinds;
    bool needDealFocusFriend() override { return KNUserGuideMgr::sharedInstance().needDealFocusFriend(); }
    void focusFriendWithUid(int64_t userId) override { KNUserGuideMgr::sharedInstance().focusFriendWithUid(userId); }
};

} // namespace

void AccountsModule::readAheadLoginGuide() {
    KNLoginGuideViewController::readAheadPictures();
}

void AccountsModule::install() {
    KNAccountsContacts::install(std::make_shared<LocatingForAccounts>());
    // Takes current() at this moment, so the kinds it should wrap must already be installed.
    KNMainScreenKinds::install(std::make_shared<GuideFocusScreenKinds>(KNMainScreenKinds::current()));
    KNAccountsRouting::install();
    KNLoginScreens::registerScreenClasses(&KNControllerFactory::registerClass);
}

std::vector<KCHookSlotEntry> AccountsModule::slots() {
    auto slots = KNAccountsHooks::slots();
    // KNAccountsRouting::install() fills this one, so it is added to the slots the hooks list
    // themselves.
    slots.insert(slots.end(), {KCHookSlotEntry::of<KCPhotosUploadManager>("KCPhotosUploadManager")});
    return slots;
}
