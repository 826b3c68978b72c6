/*
 * Builds a map below the navigation bar and puts one selected pin on it for the group given to
 * initWithGroupItem. That call has to come before loadView, which reads the group once; without a
 * group the map stays bare.
 */
#include "KNClasses/Groups/KNGroupLoactionViewController.h"

#include "KNClasses/Floors/GroupsShared/KNGroupLogicManagerBasic.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

void KNGroupLoactionViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    const double barHeight = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    const auto bounds = view()->bounds();
    mapView_ = ui::MapView::create(gfx::Rect(0, barHeight, bounds.width(), bounds.height() - barHeight));
    view()->addSubview(mapView_);
    // The map was added last and would otherwise lie above the bar.
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
    if (!group_) {
        return;
    }
    if (group_->latitude > 90) {
        group_->latitude = kDefaultLatitude;
    }
    if (group_->longitude > 180) {
        group_->longitude = kDefaultLongitude;
    }
    const auto annotation =
        KNGroupMapAnnotation::initWithTitle(group_->poiName, "", group_->latitude, group_->longitude);
    auto pin = std::make_shared<ui::MapAnnotation>();
    // The coordinates are copied here, so the range checks above must already have run.
    pin->coordinate = ui::MapCoordinate{annotation->latitude, annotation->longitude};
    pin->title = annotation->title;
    pin->subtitle = annotation->subTitle;
    mapView_->addAnnotation(pin);
    mapView_->setRegion(ui::MapView::regionMakeWithDistance(pin->coordinate, kSpanMetres, kSpanMetres), true);
    mapView_->selectAnnotation(pin, false);
}
