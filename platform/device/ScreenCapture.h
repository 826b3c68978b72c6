#pragma once
// The system's notice that the member took a screenshot, which the phone gives right after the capture. Here
// it is injected (by tests, or by the host) and posted on the main run loop.
//
// Thread-safe.

#include <string_view>

namespace device {

inline constexpr std::string_view kUserDidTakeScreenshotNotification = "UserDidTakeScreenshotNotification";

struct ScreenCapture {
    // Posts kUserDidTakeScreenshotNotification on the main run loop.
    static void inject();
};

} // namespace device
