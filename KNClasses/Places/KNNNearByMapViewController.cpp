/*
 * Turns the places of a page into annotations with pin views and keeps the highlighted pin,
 * selectedIndex_ and the panel in step as pins are tapped. A place's position in annotations_ is
 * its identity for selection, and that list only grows. The map and the button are built on first
 * use, the panel when the screen first appears with pins. Position updates and the button share
 * one region size, fixed by computeRegion at the first position it gets with pins present. A tap
 * on the panel comes back through the delegate method, which chooses between a native page and the
 * browser.
 */
#include "KNClasses/Places/KNNNearByMapViewController.h"

#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/TesselPage/TesselBaseViewController.h"

#include "KLBaseLibs/Tessel/TesselURLAction.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/ui/ImageView.h"

#include <cmath>
#include <numbers>

namespace {

// The sphere the map's own metres are measured on.
constexpr double kEarthRadius = ui::MapView::kMetresPerDegree * 180 / std::numbers::pi;
constexpr int kPortrait = 1;

// Shown on a pin until its own icon arrives; every kind but 1 and 2 shares the merchant picture.
std::string_view placeholderOf(int32_t locationType) {
    switch (locationType) {
    case 1:
        return "lbs_discountCoupon_icon";
    case 2:
        return "lbs_groupPurchase_icon";
    default:
        return "lbs_merchant_icon";
    }
}

} // namespace

std::shared_ptr<KCNearByMapAnnotation> KCNearByMapAnnotation::initWithNearByMapItem(KNNNearByMapItem item) {
    auto annotation = std::make_shared<KCNearByMapAnnotation>();
    annotation->coordinate = {item.latitude, item.longitude};
    annotation->title = item.detail1;
    annotation->subtitle = item.detail2;
    // Moved last, because the coordinate and both texts above are still read from the item.
    annotation->item_ = std::move(item);
    return annotation;
}

void KNNNearByMapViewController::registerClass() {
    auto screenClass = KNControllerClass::of<KNNNearByMapViewController>(std::string(kClassName));
    screenClass.initialisers.emplace("initWithItems:title:", [](const base::Array& arguments) {
        // The screen must already be owned by a shared pointer when initWithItems runs: adding
        // pins creates the map, and mapView() calls shared_from_this() to become its delegate.
        auto screen = KNControllerClass::makeScreen<KNNNearByMapViewController>();
        // Missing arguments are tolerated: no first one gives a null value, and a missing or
        // non-text second one gives an empty title.
        const base::Value items = arguments.empty() ? base::Value() : arguments[0];
        const std::string title(arguments.size() > 1 ? arguments[1].asString().value_or("") : "");
        screen->initWithItems(items.asArray().toArray(), title);
        return std::static_pointer_cast<ui::ViewController>(screen);
    });
    KNControllerFactory::registerClass(std::move(screenClass));
}

// The haversine formula. For two points on the equator one degree apart, a is the squared sine of
// half a degree, atan2 gives back that half degree, and the result is exactly kMetresPerDegree.
// Longitudes 179 and -179 come out two degrees apart, since the squared sine hides the full turn
// between them.
double KNNNearByMapViewController::distanceBetween(const ui::MapCoordinate& from, const ui::MapCoordinate& to) {
    constexpr double rad = std::numbers::pi / 180;
    const double dLat = (to.latitude - from.latitude) * rad;
    const double dLon = (to.longitude - from.longitude) * rad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(from.latitude * rad) * std::cos(to.latitude * rad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthRadius * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

void KNNNearByMapViewController::initWithItems(const base::Array& items, const std::string& title) {
    setTitle(title);
    for (const base::Value& entry : items) {
        if (entry.isDictionary()) {
            addPin(KCNearByMapAnnotation::initWithNearByMapItem(KNNNearByMapItem::initWithDic(entry)));
        }
    }
    // Comes after the loop because computeRegion keeps its first result: run earlier, it would
    // measure only the pins added so far. Without a known position it does nothing, and the first
    // update centres the map instead.
    findMeOnMap();
}

const std::shared_ptr<ui::MapView>& KNNNearByMapViewController::mapView() {
    if (!mapView_) {
        const gfx::Rect bounds = view()->bounds();
        const double bar = KNNavigationBar::kBarHeight;
        // The map starts under the navigation bar and reaches 25 points past the bottom of the
        // view.
        mapView_ = ui::MapView::create(gfx::Rect(0, bar, bounds.width(), bounds.height() - bar + 25));
        mapView_->setUserInteractionEnabled(true);
        mapView_->setShowsUserLocation(true);
        mapView_->setDelegate(std::dynamic_pointer_cast<ui::MapViewDelegate>(shared_from_this()));
    }
    return mapView_;
}

const std::shared_ptr<ui::Button>& KNNNearByMapViewController::locationButton() {
    if (!locationButton_) {
        const gfx::Rect map = mapView()->frame();
        // In the map's coordinates, as the button becomes its subview. It ends 5 points from the
        // right and 25 above the map's bottom, which is just where the view itself ends.
        locationButton_ = ui::Button::create(gfx::Rect(map.width() - 40, map.height() - 60, 35, 35));
        locationButton_->setBackgroundColor(gfx::Color::clearColor());
        locationButton_->setBackgroundImage(KCResManager::sharedInstance()->imageForKey("lbs_location_btn"),
                                            ui::ControlStateNormal);
        locationButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { findMeOnMap(); });
    }
    return locationButton_;
}

void KNNNearByMapViewController::addPin(const std::shared_ptr<KCNearByMapAnnotation>& annotation) {
    // Taken before the push, so it is the new pin's own position in annotations_.
    const size_t index = annotations_.size();
    annotations_.push_back(annotation);
    mapView()->addAnnotation(annotation);
    auto pin = ui::ImageView::create(gfx::Rect(gfx::Point(), kPinSize));
    auto icon = ui::ImageView::create(gfx::Rect(2.5, 2.5, 22.5, 22.5));
    icon->setBackgroundColor(gfx::Color::clearColor());
    UIImageViewWebCache::setImageWithURL(
        icon, annotation->item().icon,
        KCResManager::sharedInstance()->imageForKey(placeholderOf(annotation->item().locationType)));
    pin->addSubview(icon);
    // mapView_ can be used directly because mapView() has created it a few lines above.
    mapView_->setAnnotationView(annotation, pin);
    // selectedIndex_ starts at 0, so the first pin is highlighted without a tap.
    markPin(index, static_cast<int32_t>(index) == selectedIndex_);
}

// Changes only the background picture; the icon is a separate subview and stays. An index out of
// range, or a pin whose view is no image view, is ignored.
void KNNNearByMapViewController::markPin(size_t index, bool selected) {
    if (index >= annotations_.size()) {
        return;
    }
    if (const auto pin = std::dynamic_pointer_cast<ui::ImageView>(mapView()->annotationView(annotations_[index]))) {
        pin->setImage(KCResManager::sharedInstance()->imageForKey(selected ? "lbs_map_icon_background_selected"
                                                                           : "lbs_map_icon_background"));
    }
}

// Can run again each time the screen returns: the panel is created once, but its contents are
// refreshed from the current selection every time.
void KNNNearByMapViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    const auto& map = mapView();
    if (!annotations_.empty()) {
        // Within range whenever there are pins: the index starts at 0 and is only ever replaced by
        // a position found in annotations_.
        const auto& selected = annotations_[static_cast<size_t>(selectedIndex_)];
        if (!layerView_) {
            // The layout follows the kind of the place selected first.
            layerView_ = KNNNearByMapLayerView::initWithType(selected->item().locationType, map->frame());
            layerView_->setDelegate(std::dynamic_pointer_cast<KNNNearByMapLayerViewDelegate>(shared_from_this()));
        }
        layerView_->refreshWithItem(selected->item());
        map->addSubview(layerView_);
    }
    map->addSubview(locationButton());
    view()->addSubview(map);
    // The map was added after the bar and would otherwise lie in front of it.
    if (const auto& bar = navBar()) {
        view()->bringSubviewToFront(bar);
    }
}

bool KNNNearByMapViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == kPortrait;
}

// A region of -1 means not yet computed; once set, it no longer follows the member. With pins 400,
// 900 and 600 m away it becomes 800, then 1800, and stays there because 600 is not above 900. The
// first pin always counts, as even a distance of 0 exceeds -0.5. Without pins it stays -1 and
// showRegionAround uses the default.
void KNNNearByMapViewController::computeRegion(const ui::MapCoordinate& me) {
    if (mapRegion_ != -1) {
        return;
    }
    for (const auto& annotation : annotations_) {
        const double d = distanceBetween(me, annotation->coordinate);
        if (d > mapRegion_ / 2) {
            mapRegion_ = 2 * d;
        }
    }
}

void KNNNearByMapViewController::showRegionAround(const ui::MapCoordinate& me) {
    const double side = mapRegion_ == -1 ? kDefaultRegion : mapRegion_;
    const auto& map = mapView();
    map->setRegion(map->regionThatFits(ui::MapView::regionMakeWithDistance(me, side, side)), true);
}

void KNNNearByMapViewController::findMeOnMap() {
    const auto& me = mapView()->userLocation();
    // A position of exactly 0, 0 counts as not known yet.
    if (!me || (me->latitude == 0 && me->longitude == 0)) {
        return;
    }
    computeRegion(*me);
    showRegionAround(*me);
}

void KNNNearByMapViewController::didUpdateUserLocation(ui::MapView&, const ui::MapCoordinate& location) {
    computeRegion(location);
    // Only the first update moves the map, so later ones do not pull it back while the member
    // scrolls. findMeOnMap leaves the flag alone, so this happens even if it has centred the map
    // before.
    if (followMyLocation_) {
        showRegionAround(location);
        followMyLocation_ = false;
    }
}

void KNNNearByMapViewController::didSelectAnnotationView(ui::MapView&, const ui::MapAnnotationPtr& annotation) {
    // Compares pointers, not places, so two pins with equal coordinates stay distinct; an
    // annotation that is not one of the pins is ignored.
    const auto found = std::find(annotations_.begin(), annotations_.end(), annotation);
    if (found == annotations_.end()) {
        return;
    }
    // The old pin is cleared before the new one is marked, so tapping the selected pin again
    // leaves it highlighted.
    markPin(static_cast<size_t>(selectedIndex_), false);
    const auto index = static_cast<size_t>(found - annotations_.begin());
    markPin(index, true);
    selectedIndex_ = static_cast<int32_t>(index);
    // There is no panel before the first appearance; viewWillAppear then fills it from
    // selectedIndex_.
    if (layerView_) {
        layerView_->refreshWithItem((*found)->item());
    }
}

void KNNNearByMapViewController::mapLayerClicked(const KNNNearByMapItem& item) {
    const auto action = std::make_shared<TesselURLAction>(item.clickUrl);
    const auto& host = action->host();
    // Only a host on the list may give a native page. Any other host, or a listed one without a
    // controller for the link, falls through to the browser below.
    auto page = TesselBaseViewController::isInWiteList(host ? std::optional<std::string_view>(*host) : std::nullopt)
                    ? action->controller()
                    : nullptr;
    if (page) {
        const auto& match = action->pathParseResult();
        // A link whose showType is modalView opens over the map in a navigation controller of its
        // own with the bar hidden; any other is pushed onto the current one.
        if (match && match->find("showType").asString() == std::optional<std::string_view>("modalView")) {
            auto navigation = KNNavigationController::create(page);
            navigation->setNavigationBarHidden(true, false);
            presentModalViewController(navigation, true);
        } else if (const auto navigation = navigationController()) {
            navigation->pushViewController(page, true);
        }
        return;
    }
    const KNControllerClass* browser = KNControllerFactory::classNamed("KNTesWebViewController");
    auto screen = browser ? KNControllerFactory::invoke(*browser, "initWithURLString:", {base::Value(item.clickUrl)})
                          : nullptr;
    const auto root = KNNavigation::appRootNavController();
    if (!screen || !root) {
        return;
    }
    // Whatever the root already presents has to go first, without animation, so that the browser
    // can be presented right after it.
    if (root->presentedViewController()) {
        root->dismissModalViewControllerAnimated(false);
    }
    root->presentModalViewController(KNNavigationController::createWithCustomRoot(std::move(screen)), true);
}
