#include "KCCommon/SocketCenter/Socket/KNNewProtocolDispatchCenterStanza.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/net/Reachability.h"

namespace {

void postReceived(bool received) {
    base::mainQueue().async([received] {
        base::NotificationCenter::defaultCenter().post(
            kKVNetCenterReceiveMessageAfterLoginedNotification,
            base::Value(base::Dictionary{{"received", base::Value(std::string(received ? "1" : "0"))}}));
    });
}

} // namespace

KNNewProtocolDispatchCenterStanza& KNNewProtocolDispatchCenterStanza::sharedInstance() {
    static KNNewProtocolDispatchCenterStanza center;
    return center;
}

bool KNNewProtocolDispatchCenterStanza::isReceiving() const {
    if (!net::Reachability::shared().isReachable()) {
        return false;
    }
    std::function<bool()> probe;
    {
        std::lock_guard lock(mutex_);
        probe = probe_;
    }
    const bool up = probe && probe();
    return !up || !stanzaSinceLogin_.load();
}

void KNNewProtocolDispatchCenterStanza::setConnectionProbe(std::function<bool()> probe) {
    std::lock_guard lock(mutex_);
    probe_ = std::move(probe);
}

void KNNewProtocolDispatchCenterStanza::didLogin() {
    stanzaSinceLogin_ = false;
    postReceived(false);
}

void KNNewProtocolDispatchCenterStanza::didReceiveStanza() {
    if (!stanzaSinceLogin_.exchange(true)) {
        postReceived(true);
    }
}

void KNNewProtocolDispatchCenterStanza::resetForTesting() {
    sharedInstance().stanzaSinceLogin_ = false;
}
