#include "KNClasses/Places/Module/PlacesModule.h"

#include "KNClasses/Places/KNCreatePoiViewController.h"
#include "KNClasses/Places/KNMapViewController.h"
#include "KNClasses/Places/KNNearbyUsersViewController.h"
#include "KNClasses/Places/KNPoiListViewController.h"
#include "KNClasses/Places/KNPoiTypeListViewController.h"
#include "KNClasses/Places/KNQuickReportViewController.h"
#include "KNClasses/Places/PlacesRoutes.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"

void PlacesModule::install() {
    // The feed's, the homes' and the page plug-in's check-ins open the picker by this name.
    KNPoiListViewController::registerClass();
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
    for (const std::string name :
         {std::string(PlacesRoutes::kNearbyUsers.name), std::string(PlacesRoutes::kNearbyPermission.name)}) {
        KNControllerFactory::registerControllerWithURL(name, name);
    }
}
