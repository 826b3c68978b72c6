#pragma once
// The place page as the places feature installs it, for the test programs of features that open it by its route:
// a page of the address it was opened with.

#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Floors/TesselPage/KNTesViewController.h"
#include "KNClasses/Places/PlacesRoutes.h"

#include <string>

class PlacePageStandIn : public KNTesViewController, public KNNavigationViewControllerDelegate {
public:
    static void install() {
        const std::string name(PlacesRoutes::kPlacePage.name);
        KNControllerFactory::registerControllerWithURL(name, KNControllerClass::of<PlacePageStandIn>(name));
    }
    void initWithParams(const base::Value& params) override {
        setURLString(PlacesRoutes::PlacePage::fromValue(params).url);
    }
};
