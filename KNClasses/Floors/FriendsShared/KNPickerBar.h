#pragma once
// The navigation bar of the pickers: the back arrow, the refresh button on the right and its spin while a
// reload runs (a turn a second, at most 30 turns, under the key "rotateAnimation").
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include <functional>
#include <string_view>

struct KNPickerBar {
    static constexpr std::string_view kRotateAnimationKey = "rotateAnimation";

    // Back arrow, out of catalog mode; `action` runs on a tap as well (when given).
    static void setBackButton(KNNavigationBar& bar, const void* owner, std::function<void()> action);
    static void setRefreshButton(KNNavigationBar& bar, const void* owner, std::function<void()> action);
    static void spin(ui::Button& button);
    static void stopSpin(ui::Button& button);
};
