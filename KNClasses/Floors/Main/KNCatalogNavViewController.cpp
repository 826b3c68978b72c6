/*
 * Routes a chosen menu entry by its navigationType to one of the ways of opening it. The root
 * container is held weakly and looked up at the moment of use, so an entry that needs it does
 * nothing once it is gone.
 */
#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"

#include "KNClasses/Floors/Main/KNCatalogItem.h"
#include "KNClasses/Floors/Main/KNMainScreenKinds.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Main/KNSubCatalogViewController.h"

std::shared_ptr<KNCatalogNavViewController>
KNCatalogNavViewController::create(std::shared_ptr<ui::ViewController> root) {
    auto navigation = std::make_shared<KNCatalogNavViewController>();
    if (root) {
        navigation->pushViewController(std::move(root), false);
    }
    navigation->setNavigationBarHidden(true, false);
    return navigation;
}

void KNCatalogNavViewController::navigateWithKNCatalogViewController(KNCatalogViewController& screen,
                                                                     const std::shared_ptr<KNCatalogBaseItem>& item) {
    (void)screen;
    if (!item) {
        return;
    }
    // Null when the entry is a whole section, which shares only the base type with rows. The
    // sub-menu case works without it; the other cases test it before use.
    const auto* row = dynamic_cast<const KNCatalogItem*>(item.get());
    switch (item->navigationType) {
    case KNCatalogBaseItem::kNavigationNone:
        return;
    case KNCatalogBaseItem::kNavigationSubCatalog: {
        if (!item->subCatalogDataSource) {
            return;
        }
        auto sub = KNBaseViewController::make<KNSubCatalogViewController>(item->subCatalogDataSource);
        // The sub-menu reports its choices back to this controller, so its rows open by the same
        // switch as those of the main menu.
        sub->setCatalogNavDelegate(std::dynamic_pointer_cast<KNCatalogNavViewController>(sharedFromThis()));
        pushViewController(sub, true);
        return;
    }
    case KNCatalogBaseItem::kNavigationAppPage: {
        const auto page = row ? KNMainScreenKinds::get()->makeAppPage(*row) : nullptr;
        const auto root = KNNavigation::appRootNavController();
        if (!page || !root) {
            return;
        }
        // Reached only once both page and root exist, so a failed lookup leaves the presented
        // screen up. The old screen goes without animation before the root presents the new one.
        if (root->presentedViewController()) {
            root->dismissModalViewControllerAnimated(false);
        }
        root->presentModalViewController(page, true);
        return;
    }
    case KNCatalogBaseItem::kNavigationAction:
        if (row && row->action) {
            row->action();
        }
        return;
    default:
        if (const auto container = mainViewController(); container && row && row->controllerInitInfo) {
            container->pushViewControllerWithInitInfo(*row->controllerInitInfo);
        }
        return;
    }
}
