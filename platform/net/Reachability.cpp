/*
 * Keeps the network kind in one atomic and turns a real change into a notification on the main
 * thread. The value is swapped first and posted afterwards, so an observer that reads the status
 * finds this change or a later one.
 */
#include "platform/net/Reachability.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"

namespace net {

namespace {

void postChange(NetworkStatus status) {
    base::Value info;
    info.set("status", base::Value(static_cast<int>(status)));
    base::NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, status, std::move(info));
}

} // namespace

Reachability& Reachability::sharedInstance() {
    static base::NoDestructor<Reachability> instance;
    static const base::ResetRegistry::Registration reset("net::Reachability", [] { instance->resetForTesting(); });
    return *instance;
}

void Reachability::setStatus(NetworkStatus status) {
    // The exchange hands back the old kind in one step, so of two threads setting the same new
    // kind only one posts.
    if (status_.exchange(status, std::memory_order_acq_rel) == status) {
        return;
    }
    if (base::isMainThread()) {
        postChange(status);
    } else {
        // The status is captured by value: a queued notice reports its own change even if the kind
        // has moved on since.
        base::mainQueue().async([status] { postChange(status); });
    }
}

void Reachability::resetForTesting() {
    status_.store(NetworkStatus::ReachableViaWiFi, std::memory_order_release);
}

std::string_view Reachability::name(NetworkStatus status) {
    switch (status) {
    case NetworkStatus::NotReachable:
        return "none";
    case NetworkStatus::ReachableViaWWAN:
        return "mobile data";
    case NetworkStatus::ReachableViaWiFi:
        return "Wi-Fi";
    }
    return "unknown";
}

} // namespace net
