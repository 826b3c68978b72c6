/*
 * Runs the wait that follows a chat login as a race between the first stanza, on any thread, and a
 * main-loop timer. Both sides flip the same atomic flag, and whichever flips it first makes the
 * announcement, so a login's wait is announced at most once. The timer is touched on the main
 * queue only, while the connection probe is guarded by a mutex.
 */
#include "KCCommon/SocketCenter/Socket/KNNewProtocolDispatchCenterStanza.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"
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
    // Never destroyed, so the queued tasks and the timer callback can hold a plain this.
    static base::NoDestructor<KNNewProtocolDispatchCenterStanza> center;
    static const base::ResetRegistry::Registration reset("KNNewProtocolDispatchCenterStanza",
                                                         [] { KNNewProtocolDispatchCenterStanza::resetForTesting(); });
    return *center;
}

bool KNNewProtocolDispatchCenterStanza::isReceiving() const {
    if (!net::Reachability::sharedInstance().isReachable()) {
        return false;
    }
    std::function<bool()> probe;
    {
        // The probe is copied under the lock and called after it is released, so a probe that
        // itself calls into this object can't deadlock.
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
    // Cleared before the timer task is queued, so a stanza arriving right after the login already
    // counts.
    stanzaSinceLogin_ = false;
    base::mainQueue().async([this] {
        // A second login during a wait doesn't extend it: on Wi-Fi, logins at 0 s and 3 s still
        // time out at 5 s.
        if (waitTimer_.isValid()) {
            return;
        }
        const double wait =
            net::Reachability::sharedInstance().isReachableViaWiFi() ? kWaitOnWiFi : kWaitOnOtherNetworks;
        waitTimer_.start(
            wait, false, [this] { waitRanOut(); }, base::RunLoopMode::Common);
    });
}

void KNNewProtocolDispatchCenterStanza::didReceiveStanza() {
    // Only the stanza that finds the flag clear queues work; later ones cost one atomic exchange.
    if (!stanzaSinceLogin_.exchange(true)) {
        base::mainQueue().async([this] { endWait(true); });
    }
}

void KNNewProtocolDispatchCenterStanza::waitRanOut() {
    timerSequence_.check();
    // Without a connection the wait is not over; the next login waits again.
    if (!net::Reachability::sharedInstance().isReachable()) {
        return;
    }
    std::function<bool()> probe;
    {
        std::lock_guard lock(mutex_);
        probe = probe_;
    }
    // The flag stays clear when the connection is down, so the next stanza still announces "1".
    if (!probe || !probe()) {
        return;
    }
    // If a stanza set the flag first, its own queued task ends the wait with "1" and nothing is
    // posted here.
    if (!stanzaSinceLogin_.exchange(true)) {
        endWait(false);
    }
}

void KNNewProtocolDispatchCenterStanza::endWait(bool received) {
    timerSequence_.check();
    waitTimer_.stop();
    postReceived(received);
}

// Returns to the state before any login but keeps the probe. Call it on the main thread, since it
// stops the timer.
void KNNewProtocolDispatchCenterStanza::resetForTesting() {
    auto& center = sharedInstance();
    center.stanzaSinceLogin_ = false;
    center.waitTimer_.stop();
}
