#pragma once
// One section of a menu table: the built-in screens (type 0) or one app list of the server (its list type,
// drawn as apps).
//
// Main thread only.

#include "KNClasses/Floors/Main/KNCatalogItem.h"

#include <memory>
#include <string>
#include <vector>

struct KNCatalogSection : KNCatalogBaseItem {
    static constexpr int32_t kTypeBuiltIn = 0;
    static constexpr int32_t kTypeAllApps = 1;
    // Installed apps only, not repeated from a type-1 list, three at most with an overflow row.
    static constexpr int32_t kTypeInstalledApps = 2;

    KNCatalogSection() { navigationType = kNavigationSubCatalog; }

    std::string title;
    std::vector<std::shared_ptr<KNCatalogItem>> items;
    int32_t sectionType = kTypeBuiltIn;
};
