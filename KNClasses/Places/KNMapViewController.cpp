/*
 * Shows a map with one marked place, or one that follows the user when no place was given. A
 * caller, or the initialiser registered by name, sets the annotation before the view loads;
 * loadView then builds the map and adds the marker, and viewDidLoad centres the region on it.
 * Whether annotation_ is set also decides if later location updates move the map.
 */
#include "KNClasses/Places/KNMapViewController.h"

#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

std::shared_ptr<KCMapAnnotation> KCMapAnnotation::initWithCoordinate(ui::MapCoordinate coordinate) {
    auto annotation = std::make_shared<KCMapAnnotation>();
    annotation->coordinate = coordinate;
    return annotation;
}

void KNMapViewController::registerClass() {
    auto screenClass = KNControllerClass::of<KNMapViewController>(std::string(kClassName));
    screenClass.initialisers.emplace("initWithAnnotation:", [](const base::Array& arguments) {
        auto screen = KNControllerClass::makeScreen<KNMapViewController>();
        // No argument, or one that is not a dictionary, still gives a screen, but one without a
        // place; missing coordinates become 0.
        const base::Value place = arguments.empty() ? base::Value() : arguments.front();
        if (place.isDictionary()) {
            auto annotation = KCMapAnnotation::initWithCoordinate(
                {place.find("latitude").asDouble().value_or(0), place.find("longitude").asDouble().value_or(0)});
            annotation->title = std::string(place.find("title").asString().value_or(""));
            annotation->subtitle = std::string(place.find("subtitle").asString().value_or(""));
            screen->initWithAnnotation(std::move(annotation));
        }
        return std::static_pointer_cast<ui::ViewController>(screen);
    });
    KNControllerFactory::registerClass(std::move(screenClass));
}

// Must come before loadView, which adds the marker and takes the title from it.
void KNMapViewController::initWithAnnotation(std::shared_ptr<KCMapAnnotation> annotation) {
    annotation_ = std::move(annotation);
}

void KNMapViewController::createMapPoint(double latitude, double longitude, const std::string& title,
                                         const std::string& subtitle) {
    auto point = KCMapAnnotation::initWithCoordinate({latitude, longitude});
    point->title = title;
    point->subtitle = subtitle;
    // There is no map before loadView, and a point made then is not kept.
    if (mapView_) {
        mapView_->addAnnotation(point);
    }
}

void KNMapViewController::loadView() {
    KNNavigationViewController::loadView();
    mapView_ = ui::MapView::create(view()->bounds());
    mapView_->setShowsUserLocation(true);
    mapView_->setDelegate(std::dynamic_pointer_cast<ui::MapViewDelegate>(shared_from_this()));
    view()->addSubview(mapView_);
    // The map covers the whole view and was added last, so the bar has to be raised above it.
    if (const auto& bar = navBar()) {
        view()->bringSubviewToFront(bar);
    }
    if (annotation_) {
        mapView_->addAnnotation(annotation_);
        // The bar names the place the page asked for.
        setTitle(annotation_->title);
    }
}

void KNMapViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    if (annotation_) {
        showRegionAround(annotation_->coordinate);
    }
}

// Needs mapView_, so it may run only after loadView; regionThatFits adjusts the square region to
// the map's shape before the animated move.
void KNMapViewController::showRegionAround(const ui::MapCoordinate& center) {
    mapView_->setRegion(
        mapView_->regionThatFits(ui::MapView::regionMakeWithDistance(center, kRegionMetres, kRegionMetres)), true);
}

std::optional<ui::MapPinStyle> KNMapViewController::viewForAnnotation(ui::MapView&, const ui::MapAnnotationPtr&) {
    return ui::MapPinStyle{.animatesDrop = true, .canShowCallout = true};
}

void KNMapViewController::didUpdateUserLocation(ui::MapView&, const ui::MapCoordinate& location) {
    // A place stays where it was put; only a map without one follows the member.
    if (!annotation_) {
        showRegionAround(location);
    }
}
