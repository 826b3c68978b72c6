#pragma once
// The reading mode of the blog pages: the navigation bar slides up out of the screen and the page takes its
// room, with the in-app pop-ups off; sliding back restores both and lets the pop-ups show again.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "platform/ui/View.h"

#include <string_view>

struct KNBlogBarSlider {
    static constexpr double kDuration = 0.5;
    static constexpr std::string_view kMessagePopShowNotification = "kKNNotifyMessagePopShow";

    // Nothing when the bar and the page are already where asked.
    static void hide(KNNavigationBar& bar, ui::View& page);
    static void show(KNNavigationBar& bar, ui::View& page);
};
