#include "KNClasses/Places/Module/PlacesModule.h"

#include "KNClasses/Places/KNCreatePoiViewController.h"
#include "KNClasses/Places/KNPoiTypeListViewController.h"
#include "KNClasses/Places/PlacesRoutes.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"

void PlacesModule::install() {
    const std::string createPlace(PlacesRoutes::kCreatePlace.name);
    KNControllerFactory::registerClass(KNControllerClass::of<KNCreatePoiViewController>(createPlace));
    KNControllerFactory::registerControllerWithURL(createPlace, createPlace);
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNPoiTypeListViewController>("KNPoiTypeListViewController"));
}
