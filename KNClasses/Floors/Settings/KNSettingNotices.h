#pragma once
// What the settings store tells the features above it, which react in their own folders.

#include <string_view>

// Posted (no object) by the sign-out sequence before it tells the server, while the member's session still
// stands: the features tear down what they keep for the member (voices playing, the place cache, the splash
// pages and their notices).
inline constexpr std::string_view kKNMemberSigningOutNotification = "KNMemberSigningOutNotification";

// Posted (no object) when the quiet-hours switch or hours were stored: the splash notices are scheduled again.
inline constexpr std::string_view kKNQuietHoursChangedNotification = "KNQuietHoursChangedNotification";
