/*
 * Counts actions by code and builds the network suffix that goes with a code. Making the single
 * instance hooks both into KLTelemetry, so callers there reach them without this class. The counts
 * live in one dictionary guarded by mutex_; the reset empties it and installs the hooks again.
 */
#include "KNClasses/Settings/KNActionLogManager.h"

#include "KLBaseLibs/KLTelemetry.h"

#include "platform/base/ResetRegistry.h"
#include "platform/net/Reachability.h"

KNActionLogManager::KNActionLogManager(base::PassKey<KNActionLogManager>) {}

std::shared_ptr<KNActionLogManager> KNActionLogManager::getInstance() {
    static const std::shared_ptr<KNActionLogManager> instance = [] {
        auto manager = std::make_shared<KNActionLogManager>(base::PassKey<KNActionLogManager>());
        installMiscSource(); // its function finds the manager once this has returned
        return manager;
    }();
    static const base::ResetRegistry::Registration reset("KNActionLogManager", [] {
        getInstance()->setActionLogDic({});
        installMiscSource();
    });
    return instance;
}

void KNActionLogManager::installMiscSource() {
    KLTelemetry::setMiscSource([] { return getInstance()->getMiscWithHtf(std::nullopt); });
    KLTelemetry::setActionSink([](std::string_view code) { getInstance()->addAnActionWithHtf(code); });
}

// Appends the network state to the code, or to empty text without one: "x" gives "x,0,1" on Wi-Fi,
// "x,0,2" on a mobile network and "x,1," with nothing reachable.
std::string KNActionLogManager::getMiscWithHtf(std::optional<std::string_view> code) const {
    std::string misc(code.value_or(std::string_view()));
    switch (net::Reachability::shared().currentReachabilityStatus()) {
    case net::NetworkStatus::ReachableViaWiFi:
        return misc + ",0,1";
    case net::NetworkStatus::ReachableViaWWAN:
        return misc + ",0,2";
    case net::NetworkStatus::NotReachable:
        break;
    }
    return misc + ",1,";
}

void KNActionLogManager::addAnActionWithHtf(std::string_view code) {
    std::lock_guard lock(mutex_);
    // A code not counted yet reads as 0, so its first action stores 1. Reading and writing under
    // one lock keeps concurrent counts from being lost.
    const int64_t count = actionLogDic_.find(code).asInt64().value_or(0);
    actionLogDic_.set(std::string(code), base::Value(count + 1));
}

base::Dictionary KNActionLogManager::actionLogDic() const {
    std::lock_guard lock(mutex_);
    return actionLogDic_;
}

void KNActionLogManager::setActionLogDic(base::Dictionary counts) {
    std::lock_guard lock(mutex_);
    actionLogDic_ = std::move(counts);
}
