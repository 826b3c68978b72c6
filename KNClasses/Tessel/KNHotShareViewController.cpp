/*
 * Shows the default web host's hot shares list and lets a pull-down menu switch it to other lists.
 * Whichever constructor is used, the page starts at hotListAddress(), and viewDidLoad loads it
 * after the menu and bar are stacked. A menu choice is first passed to the base class and then
 * loads the item's own address into the same page.
 */
#include "KNClasses/Tessel/KNHotShareViewController.h"

#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KLBaseLibs/KLTelemetry.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"

namespace {

std::string defaultHost() {
    return TesselSettings::shareInstance().defaultHost().value_or("");
}

// The item's address with the default host in place of its one "%@".
std::string withDefaultHost(std::string_view format) {
    std::string address(format);
    // Only the first mark is replaced: "%@/a" with host "h" becomes "h/a". Text without a mark
    // comes back unchanged.
    if (const size_t mark = address.find("%@"); mark != std::string::npos) {
        address.replace(mark, 2, defaultHost());
    }
    return address;
}

} // namespace

KNHotShareViewController::KNHotShareViewController() : KNTesViewController(hotListAddress()) {
    setTitleFromDOM(false);
    setNeedDragRefresh(true);
    setExtendItemsCode(kMenuCode);
}

KNHotShareViewController::KNHotShareViewController(std::shared_ptr<TesselURLAction>) : KNHotShareViewController() {}

void KNHotShareViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNHotShareViewController>(std::string(kClassName)));
    TesselURLAction::registerControllerClass(std::string(kClassName), [](std::shared_ptr<TesselURLAction> action) {
        return KNBaseViewController::make<KNHotShareViewController>(std::move(action));
    });
}

std::string KNHotShareViewController::hotListAddress() {
    return "http://" + defaultHost() + "/share/hot?type=8";
}

void KNHotShareViewController::viewDidLoad() {
    KNTesViewController::viewDidLoad();
    reloadExtendsItems();
    view()->bringSubviewToFront(extendViewController()->view());
    // The bar is raised last so that it lies above the menu, which in turn lies above the page.
    view()->bringSubviewToFront(navBar());
    loadWithCacheThenServerByURLString(hotListAddress());
}

void KNHotShareViewController::navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu,
                                                                            uint32_t index) {
    KNTesViewController::navigationExtendViewControllerDidSelectIndex(menu, index);
    // The index may lie past the items, and an entry inside the range may still be empty, so both
    // are checked before the dereference.
    if (index >= extendItems().size() || !extendItems()[index]) {
        return;
    }
    const auto& item = *extendItems()[index];
    if (item.actionURL.empty()) {
        return;
    }
    // The topic item's address is loaded just as it stands, without the default host being filled
    // in, and it alone is recorded in telemetry.
    if (item.ID == kTopicItemID) {
        loadWithCacheThenServerByURLString(item.actionURL);
        KLTelemetry::addRecord(kTopicRecord, {"1"});
        return;
    }
    loadWithCacheThenServerByURLString(withDefaultHost(item.actionURL));
}
