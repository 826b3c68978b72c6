#pragma once
// What the product plug-in asks of the kinds of page it serves beyond the product page itself: the blog
// page's full screen, the feed page's tip bar, a splash page's black list and the nearby pages' filter bar.
// Each page class adopts the interface of its kind; the plug-in finds it by a cast, so it needs no link to
// the screens above it.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>

class KNTesFullScreenPage {
public:
    virtual ~KNTesFullScreenPage() = default;
    virtual void enterFullScreen() = 0;
};

class KNTesFeedPage {
public:
    virtual ~KNTesFeedPage() = default;
    virtual void hideNewsFeedNotificationBar() = 0;
};

class KNTesSplashPage {
public:
    virtual ~KNTesSplashPage() = default;
    virtual int32_t splashId() const = 0;
    virtual void addSelfToBlackList(bool add) = 0;
};

class KNTesNearbyPage {
public:
    virtual ~KNTesNearbyPage() = default;
    // mode 0 no bar, 1 the filter bar of two lists, 2 the button bar; any other value removes the bar.
    virtual void showTopTitleBar(int64_t mode, const std::optional<std::string>& title, const base::Value& leftItems,
                                 const base::Value& rightItems, int64_t leftSelected, int64_t rightSelected) = 0;
};
