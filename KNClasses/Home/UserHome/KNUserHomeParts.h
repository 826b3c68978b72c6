#pragma once
// What both member homes read and do alike: the profile summary's flags and head picture, and the header
// sliding up to its collapsed place.
//
// Main thread only.

#include "platform/base/Value.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <string>
#include <string_view>

struct KNUserHomeParts {
    static constexpr double kCollapseSeconds = 0.4;

    // A flag of the reply given as 1 or true; missing is false.
    static bool flag(const base::Value& reply, std::string_view key);
    // The head picture: "main_url", or the large picture of "user_urls" when the resized one is the server's
    // default figure or there is no main picture.
    static std::string headURL(const base::Value& reply);
    // Slides the outer view to the lock offset, then stops it scrolling.
    static void collapse(const std::shared_ptr<ui::ScrollView>& back, double lock);
};
