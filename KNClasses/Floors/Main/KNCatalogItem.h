#pragma once
// One row of a menu table: a built-in section's screen, or an app of a server list.
//
// Main thread only.

#include "KNClasses/Floors/Main/KNCatalogBaseItem.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerInitInfo.h"

#include <functional>
#include <optional>
#include <string>

struct KNCatalogItem : KNCatalogBaseItem {
    // App kind whose installation is tested.
    static constexpr int32_t kTypeTestedApp = 1;

    std::string name;
    // A skin image key for built-in rows, the icon's URL for app rows.
    std::string icon;
    // An application URL whose openability tells whether the app is installed.
    std::optional<std::string> packageName;
    std::string downloadURL;
    std::string startURL;
    int32_t type = 0;
    bool isIncluded = false;
    // The screen of kNavigationContent.
    std::optional<KNControllerInitInfo> controllerInitInfo;
    // The call of kNavigationAction.
    std::function<void()> action;
    bool isSetup = true;
    bool isCanOauth = false;
};
