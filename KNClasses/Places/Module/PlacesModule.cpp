#include "KNClasses/Places/Module/PlacesModule.h"

#include "KNClasses/Floors/Main/KNMainScreenKinds.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Places/KNCreatePoiViewController.h"
#include "KNClasses/Places/KNLBSNearbyBaseViewController.h"
#include "KNClasses/Places/KNMapViewController.h"
#include "KNClasses/Places/KNMetrixCodeController.h"
#include "KNClasses/Places/KNMotionShakeViewController.h"
#include "KNClasses/Places/KNNNearByMapViewController.h"
#include "KNClasses/Places/KNNearbyUsersViewController.h"
#include "KNClasses/Places/KNPlacePicker.h"
#include "KNClasses/Places/KNPoiTypeListViewController.h"
#include "KNClasses/Places/KNQuickReportViewController.h"
#include "KNClasses/Places/KNWaterMarkPlaceList.h"
#include "KNClasses/Places/PlacesRoutes.h"

namespace {

// The side menu stops the scanner's camera while it covers it, and the menu's QR button starts it.
class ScannerScreenKinds final : public KNForwardingMainScreenKinds {
public:
    using KNForwardingMainScreenKinds::KNForwardingMainScreenKinds;
    void setScannerDecoding(ui::ViewController& scanner, bool decoding) override {
        if (auto* shown = dynamic_cast<KNMetrixCodeController*>(&scanner)) {
            decoding ? shown->startDecode() : shown->stopDecode();
            return;
        }
        KNForwardingMainScreenKinds::setScannerDecoding(scanner, decoding);
    }
};

} // namespace

void PlacesModule::install() {
    // The main menu's QR button and the find-people hub open the scanner by its screen name.
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNMetrixCodeController>(std::string(KNMetrixCodeController::kClassName)));
    KNMainScreenKinds::install(std::make_shared<ScannerScreenKinds>(KNMainScreenKinds::current()));
    // The feed's, the homes' and the page plug-in's check-ins open the picker by this name.
    KNPlacePicker::registerClass();
    KNWaterMarkEditPlaces::install(std::make_shared<KNWaterMarkPlaceList>());
    // The page plug-in's quick check-in opens its chooser by this name.
    KNQuickReportViewController::registerClass();
    const std::string createPlace(PlacesRoutes::kCreatePlace.name);
    KNControllerFactory::registerClass(KNControllerClass::of<KNCreatePoiViewController>(createPlace));
    KNControllerFactory::registerControllerWithURL(createPlace, createPlace);
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNPoiTypeListViewController>("KNPoiTypeListViewController"));
    // The page plug-in's map command opens a place by this name.
    KNMapViewController::registerClass();
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNNearbyUsersViewController>(std::string(PlacesRoutes::kNearbyUsers.name)));
    KNControllerFactory::registerClass(KNControllerClass::of<KNNearbyUsersPermissionViewController>(
        std::string(PlacesRoutes::kNearbyPermission.name)));
    // The find-people hub's 面对面.
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNMotionShakeViewController>(std::string(PlacesRoutes::kShake.name)));
    // The main menu's 附近 opens the nearby page by its start-up name; page URL-map entries name the rest.
    KNLBSNearbyBaseViewController::registerClasses();
    // The nearby pages' map command opens the map by this name.
    KNNNearByMapViewController::registerClass();
    // Place links of the feed, the comment list and the homes open the place page by its route.
    for (const std::string name :
         {std::string(PlacesRoutes::kPlacePage.name), std::string(PlacesRoutes::kNearbyUsers.name),
          std::string(PlacesRoutes::kNearbyPermission.name), std::string(PlacesRoutes::kShake.name)}) {
        KNControllerFactory::registerControllerWithURL(name, name);
    }
}

std::vector<KCHookSlotEntry> PlacesModule::slots() {
    return {KCHookSlotEntry::of<KNWaterMarkEditPlaces>("KNWaterMarkEditPlaces")};
}
