#pragma once
// What rows and sections of the menu's tables share: what choosing the entry does, and the sub-menu that a
// section opens.
//
// A record; the menu builds and reads it on the main thread.

#include <cstdint>
#include <memory>

class KNCatalogDataSource;

struct KNCatalogBaseItem {
    enum NavigationType : int32_t {
        // Opens the row's screen as the root container's content (also any unknown value).
        kNavigationContent = 1,
        // Opens a sub-menu listing subCatalogDataSource.
        kNavigationSubCatalog = 3,
        kNavigationNone = 4,
        // Presents the row's app page.
        kNavigationAppPage = 5,
        // Runs the row's action.
        kNavigationAction = 6,
    };

    virtual ~KNCatalogBaseItem() = default;

    int32_t navigationType = kNavigationContent;
    std::shared_ptr<KNCatalogDataSource> subCatalogDataSource;
};
