#include "KNClasses/Places/Module/PlacesModule.h"

#include "KNClasses/Places/KNCreatePoiViewController.h"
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
}
