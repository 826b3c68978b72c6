#pragma once
// The one source of network reachability for the whole client: no network, mobile data or Wi-Fi. There is no
// radio to watch here, so the kind is set: the host applies the device profile's network kind at start, and
// tests change it to see how the client reacts. Every change is announced on the main thread with
// kReachabilityChangedNotification, which carries the new status (and its code under "status" in the userInfo).
//
// Readable from any thread. Not for: probing whether a particular host answers (a request does that).

#include "platform/base/NoDestructor.h"
#include "platform/base/NotificationCenter.h"

#include <atomic>
#include <string_view>

namespace net {

// The client's network codes (the send queue serves them as reachabilityStatus).
enum class NetworkStatus : int {
    NotReachable = 0,
    ReachableViaWWAN = 1, // mobile data
    ReachableViaWiFi = 2,
};

inline constexpr base::TypedNotification<NetworkStatus> kReachabilityChangedNotification{
    "kNetworkReachabilityChangedNotification"};

class Reachability {
public:
    // Starts on Wi-Fi.
    static Reachability& sharedInstance();

    NetworkStatus currentReachabilityStatus() const { return status_.load(std::memory_order_acquire); }
    // The code as a number: 0 none, 1 mobile data, 2 Wi-Fi.
    int reachabilityStatus() const { return static_cast<int>(currentReachabilityStatus()); }
    bool isReachable() const { return currentReachabilityStatus() != NetworkStatus::NotReachable; }
    bool isReachableViaWiFi() const { return currentReachabilityStatus() == NetworkStatus::ReachableViaWiFi; }
    bool isReachableViaWWAN() const { return currentReachabilityStatus() == NetworkStatus::ReachableViaWWAN; }

    // From any thread. A real change is posted on the main thread (at once when called there, else through
    // the main queue); setting the current kind again posts nothing.
    void setStatus(NetworkStatus status);

    // For test fixtures: back to Wi-Fi without a notice.
    void resetForTesting();

    static std::string_view name(NetworkStatus status);

private:
    friend class base::NoDestructor<Reachability>;
    Reachability() = default;
    std::atomic<NetworkStatus> status_{NetworkStatus::ReachableViaWiFi};
};

} // namespace net
