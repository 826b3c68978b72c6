#pragma once
// The chat connection's state as other parts learn it: notifications without object or details.

#include <string_view>

// A connection attempt starts.
inline constexpr std::string_view kKSNetBeginConnectNotification = "KSNetBeginConnectNotification";
// The network is not reachable.
inline constexpr std::string_view kKSNetFailRecevieNotication = "KSNetFailRecevieNotication";
// A chat login starts.
inline constexpr std::string_view kKSOfflineMessageBeginLoginNotication = "KSOfflineMessageBeginLoginNotication";
// The chat login is complete.
inline constexpr std::string_view kKSOfflineMessageBeginRecevieNotication = "KSOfflineMessageBeginRecevieNotication";
// A login answer did not fit its step.
inline constexpr std::string_view kKSNetLoginFailNotication = "KSNetLoginFailNotication";
