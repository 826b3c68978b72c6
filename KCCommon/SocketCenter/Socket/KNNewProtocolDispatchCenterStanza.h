#pragma once
// Whether the chat is still receiving what waited for the member: from a chat login until the first stanza
// after it, and while the connection is not up, as long as the network is reachable. A login with nothing
// after it stops waiting 5 s later on Wi-Fi and 10 s later on other networks, once the connection is up.
// The end of the wait is announced with "KVNetCenterReceiveMessageAfterLoginedNotification" on the main
// thread: {"received": "1"} at the first stanza, "0" when the wait ran out without one.
//
// Any thread; the wait's timer runs on the main run loop.

#include "platform/base/SequenceChecker.h"
#include "platform/base/Timer.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>

inline constexpr std::string_view kKVNetCenterReceiveMessageAfterLoginedNotification =
    "KVNetCenterReceiveMessageAfterLoginedNotification";

class KNNewProtocolDispatchCenterStanza {
public:
    static KNNewProtocolDispatchCenterStanza& sharedInstance();

    bool isReceiving() const;
    // How to tell that the chat connection is up and logged in; none: it is not.
    void setConnectionProbe(std::function<bool()> probe);
    // The chat login finished: nothing has arrived since.
    void didLogin();
    // A stanza arrived from the chat server.
    void didReceiveStanza();

    static void resetForTesting();
    // Main thread.
    bool isWaitingForStanza() const { return waitTimer_.isValid(); }

    static constexpr double kWaitOnWiFi = 5.0;
    static constexpr double kWaitOnOtherNetworks = 10.0;

private:
    void endWait(bool received);
    void waitRanOut();

    std::atomic<bool> stanzaSinceLogin_{false};
    base::Timer waitTimer_; // main thread
    base::SequenceChecker timerSequence_; // the wait and its end, on the main run loop
    mutable std::mutex mutex_;
    std::function<bool()> probe_;
};
