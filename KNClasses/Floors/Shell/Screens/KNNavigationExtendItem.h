#pragma once
// One row of a screen's pull-down menu: an icon (a skin key, a bundle path or a URL), a title, the action the
// screen builds its page address from, the action-log code recorded when it is chosen, a "new" count, and the
// news feed's order choice.
//
// Main thread only.

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <string>

class KNNavigationExtendItem;
using KNNavigationExtendItemPtr = std::shared_ptr<KNNavigationExtendItem>;

class KNNavigationExtendItem {
public:
    static KNNavigationExtendItemPtr itemWithIconPath(std::string iconPath, std::string hightLightIconPath,
                                                      std::string title);
    static KNNavigationExtendItemPtr itemWithIconKey(std::string iconKey, std::string hightLightIconKey,
                                                     std::string title);
    // From a menu definition of the server key-values: "title_<localisation>" (else "title"), "id",
    // "iconKey", "hlIconKey", "iconURL", "hlIconURL", "actionURL", "htf".
    static KNNavigationExtendItemPtr itemWithDictionary(const base::Value& dictionary);

    int32_t ID = 0;
    std::string iconPath;
    std::string hightLightIconPath;
    std::string iconKey;
    std::string hightLightIconKey;
    std::string iconURL;
    std::string hightLightIconURL;
    std::string title;
    std::string actionURL;
    std::string htf;
    // Above 0 the row shows a "new" mark.
    int32_t badgeNumber = 0;
    bool showTimeButton = false;
    bool showSelectNewsFeedOrder = false;
};
