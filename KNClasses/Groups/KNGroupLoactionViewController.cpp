#include "KNClasses/Groups/KNGroupLoactionViewController.h"

#include "KNClasses/Shell/Screens/KNNavigationBar.h"

void KNGroupLoactionViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    const double barHeight = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    const auto bounds = view()->bounds();
    mapView_ = ui::MapView::create(gfx::Rect(0, barHeight, bounds.width(), bounds.height() - barHeight));
    view()->addSubview(mapView_);
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
    if (!group_) {
        return;
    }
    const ui::MapCoordinate place{group_->latitude, group_->longitude};
    auto pin = std::make_shared<ui::MapAnnotation>();
    pin->coordinate = place;
    pin->title = group_->poiName;
    mapView_->addAnnotation(pin);
    mapView_->setRegion(ui::MapView::regionMakeWithDistance(place, kSpanMetres, kSpanMetres), false);
}
