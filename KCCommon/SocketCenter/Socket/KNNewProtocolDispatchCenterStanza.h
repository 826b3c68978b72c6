#pragma once
// Whether the chat is still receiving what waited for the member: from a chat login until the first stanza
// after it, and while the connection is not up, as long as the network is reachable. Each start and end of
// that state is announced with "KVNetCenterReceiveMessageAfterLoginedNotification" ({"received": "0"} at the
// login, "1" at the first stanza), on the main thread.
//
// Any thread.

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

private:
    std::atomic<bool> stanzaSinceLogin_{false};
    mutable std::mutex mutex_;
    std::function<bool()> probe_;
};
