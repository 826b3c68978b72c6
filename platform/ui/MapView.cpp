/*
 * Projects coordinates into Web-Mercator units from 0 to 1, scales those to view points, and
 * paints a generated street grid, the user's position, pins and a callout through that one
 * mapping. The mapping rests on region_, which setRegion and dragging change and which drawing,
 * view placement and point conversion read. A pin is painted in drawRect unless it has a view of
 * its own, which becomes a subview and must be placed again after a region or layout change.
 * Instances must be owned by a shared_ptr, because pin drops, annotation views and location
 * updates call shared_from_this.
 */
#include "platform/ui/MapView.h"
#include "platform/base/WeakCallback.h"

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextDrawing.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

// The latitude at which the Mercator square ends: it maps to world y 0, and its negative to 1.
// Clamping to it keeps the logarithm below finite at the poles.
constexpr double kMapViewMaxLatitude = 85.05112878;
constexpr double kMapViewPinHeight = 36;

// World y grows southwards, like view y, so no sign flip is needed later: latitude 0 gives 0.5 and
// the northern limit gives 0.
double mapViewWorldY(double latitude) {
    const double lat = std::clamp(latitude, -kMapViewMaxLatitude, kMapViewMaxLatitude) * std::numbers::pi / 180;
    return 0.5 - std::log(std::tan(std::numbers::pi / 4 + lat / 2)) / (2 * std::numbers::pi);
}

// Inverse of mapViewWorldY, but without its clamp: a world y below 0 or above 1 gives a latitude
// beyond the limit, up to nearly 90 degrees.
double mapViewLatitude(double worldY) {
    const double n = std::numbers::pi * (1 - 2 * worldY);
    return std::atan(std::sinh(n)) * 180 / std::numbers::pi;
}

// The same small number for the same street block wherever it is drawn.
uint32_t mapViewBlockHash(int64_t x, int64_t y) {
    // The unsigned casts make negative block indexes and the overflowing products wrap in a
    // defined way, so the result depends on x and y alone.
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL;
    h ^= h >> 29;
    return static_cast<uint32_t>(h % 97);
}

} // namespace

std::shared_ptr<MapView> MapView::create(const gfx::Rect& frame) {
    return std::make_shared<MapView>(frame);
}

MapView::MapView(const gfx::Rect& frame) : View(frame) {
    // The whole world is asked for first, then fitted to the frame. With a frame of 320 by 480 the
    // longitude span stays 360. With an empty frame the region stays as written here.
    region_ = {{0, 0}, {180, 360}};
    region_ = regionThatFits(region_);
    setClipsToBounds(true);
    setMultipleTouchEnabled(false);
}

MapView::~MapView() {
    // Location updates were started by setShowsUserLocation, so they are stopped here if the map
    // goes away while still showing the position.
    if (locationManager_) {
        locationManager_->stopUpdatingLocation();
    }
}

// Longitude is mapped linearly and not wrapped, so values outside -180..180 land outside 0..1.
// Coordinate (0, 0) becomes (0.5, 0.5).
gfx::Point MapView::worldPoint(const MapCoordinate& coordinate) {
    return {(coordinate.longitude + 180) / 360, mapViewWorldY(coordinate.latitude)};
}

MapCoordinate MapView::worldCoordinate(gfx::Point world) {
    return {mapViewLatitude(world.y), world.x * 360 - 180};
}

MapRegion MapView::regionMakeWithDistance(MapCoordinate center, double latitudeMetres, double longitudeMetres) {
    // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees, 1000 metres
    // span about 0.018 degrees of longitude but 0.009 of latitude. The floor of 0.01 keeps the
    // division finite near the poles.
    const double cosLat = std::max(0.01, std::cos(center.latitude * std::numbers::pi / 180));
    return {center, {latitudeMetres / kMetresPerDegree, longitudeMetres / (kMetresPerDegree * cosLat)}};
}

MapRegion MapView::regionThatFits(const MapRegion& region) const {
    const gfx::Size size = bounds().size;
    // Without a size there are no proportions to fit, and the scale would come out as zero or
    // negative, so the region is returned unchanged.
    if (size.width <= 0 || size.height <= 0) {
        return region;
    }
    const double centerY = mapViewWorldY(region.center.latitude);
    // The tiny minimum lets a zero span through without a division by zero; it then means a very
    // close zoom.
    const double worldWide = std::max(1e-9, region.span.longitudeDelta / 360);
    // The height is measured between the projected edges, since Mercator stretches latitude more
    // the further it is from the equator.
    const double worldHigh =
        std::max(1e-9, std::abs(mapViewWorldY(region.center.latitude - region.span.latitudeDelta / 2) -
                                mapViewWorldY(region.center.latitude + region.span.latitudeDelta / 2)));
    // Both spans show: the smaller scale wins and the other side grows.
    const double scale = std::min(size.width / worldWide, size.height / worldHigh);
    // Example: a view of 320 by 480 and a region 0.01 world units each way give scales of 32000
    // and 48000. The smaller wins, the width stays 0.01 and the height grows to 480 / 32000 =
    // 0.015.
    const double halfHigh = size.height / scale / 2;
    MapRegion fitted = region;
    fitted.span.longitudeDelta = std::min(360.0, size.width / scale * 360);
    // The smaller world y is the northern edge, so this order of subtraction gives a positive
    // span.
    fitted.span.latitudeDelta = mapViewLatitude(centerY - halfHigh) - mapViewLatitude(centerY + halfHigh);
    return fitted;
}

// Stores the fitted region, so region() may return larger spans than were passed in. The delegate
// is told on each call, even if nothing changed.
void MapView::setRegion(const MapRegion& region, bool animated) {
    region_ = regionThatFits(region);
    regionChanged(animated);
}

// Views are placed before the delegate runs, so it finds them at their new positions. The animated
// flag is only handed on; the map itself jumps to the region.
void MapView::regionChanged(bool animated) {
    placeAnnotationViews();
    setNeedsDisplay();
    if (const auto delegate = delegate_.lock()) {
        delegate->regionDidChangeAnimated(*this, animated);
    }
}

// One scale serves both axes and comes from the width and the longitude span alone. A width of 320
// showing 3.6 degrees gives 320 / 0.01 = 32000 points per world unit.
double MapView::pointsPerWorldUnit() const {
    return bounds().size.width / std::max(1e-9, region_.span.longitudeDelta / 360);
}

// Offsets are taken from the projected centre, which therefore falls in the middle of the bounds.
gfx::Point MapView::convertCoordinateToPoint(const MapCoordinate& coordinate) const {
    const gfx::Point world = worldPoint(coordinate);
    const gfx::Point center = worldPoint(region_.center);
    const double scale = pointsPerWorldUnit();
    const gfx::Rect b = bounds();
    return {b.x() + b.width() / 2 + (world.x - center.x) * scale,
            b.y() + b.height() / 2 + (world.y - center.y) * scale};
}

// Undoes convertCoordinateToPoint by dividing the offset from the middle by the same scale. Points
// above or below the world give latitudes past the Mercator limit, which do not convert back to
// the same point.
MapCoordinate MapView::convertPointToCoordinate(gfx::Point point) const {
    const gfx::Point center = worldPoint(region_.center);
    const double scale = pointsPerWorldUnit();
    const gfx::Rect b = bounds();
    return worldCoordinate(
        {center.x + (point.x - b.x() - b.width() / 2) / scale, center.y + (point.y - b.y() - b.height() / 2) / scale});
}

void MapView::addAnnotation(const MapAnnotationPtr& annotation) {
    // A null or already added annotation is ignored, which keeps one pin per annotation; the
    // lookups by annotation elsewhere stop at the first match.
    if (!annotation || std::find(annotations_.begin(), annotations_.end(), annotation) != annotations_.end()) {
        return;
    }
    annotations_.push_back(annotation);
    Pin pin{annotation, {}, -1};
    // The delegate is asked before the pin is stored, so pinPoint and setAnnotationView do not
    // know the annotation yet during this call. They do by the time didAddAnnotationViews is
    // called.
    if (const auto delegate = delegate_.lock()) {
        pin.style = delegate->viewForAnnotation(*this, annotation).value_or(MapPinStyle{});
    }
    if (pin.style.animatesDrop) {
        // pinPoint works out the fall from this start time. The redraw scheduled for the end of
        // the drop paints the pin at its final place even if nothing else redraws the map by then.
        pin.dropStart = base::Clock::currentMonotonic();
        std::weak_ptr<View> weak = std::static_pointer_cast<View>(shared_from_this());
        base::RunLoop::main().performAfterDelay(kDropDuration,
                                                base::bindWeak(weak, [](View& view) { view.setNeedsDisplay(); }));
    }
    pins_.push_back(pin);
    setNeedsDisplay();
    if (const auto delegate = delegate_.lock()) {
        delegate->didAddAnnotationViews(*this, {annotation});
    }
}

// Replaces the painted pin by a view, or brings the pin back when the view is null. The annotation
// must have been added first, otherwise nothing happens.
void MapView::setAnnotationView(const MapAnnotationPtr& annotation, ViewPtr view) {
    const auto pin = std::find_if(pins_.begin(), pins_.end(), [&](const Pin& p) { return p.annotation == annotation; });
    if (pin == pins_.end()) {
        return;
    }
    // The old view leaves the hierarchy only if it is really being replaced; passing the same view
    // again keeps it in place.
    if (pin->view && pin->view != view) {
        pin->view->removeFromSuperview();
    }
    pin->view = std::move(view);
    if (pin->view) {
        pin->view->setUserInteractionEnabled(true);
        // The map holds the view, and the view holds this handler through its recognizer. Strong
        // captures would close that circle and keep the map alive, so both references are weak and
        // locked at the time of the tap.
        std::weak_ptr<MapView> weak = std::static_pointer_cast<MapView>(shared_from_this());
        std::weak_ptr<MapAnnotation> tapped = annotation;
        pin->view->addGestureRecognizer(TapGestureRecognizer::create([weak, tapped](TapGestureRecognizer&) {
            const auto map = weak.lock();
            const auto annotation = tapped.lock();
            // The delegate is looked up at the tap, so one set after this call is still the one
            // that hears it.
            const auto delegate = map ? map->delegate_.lock() : nullptr;
            if (delegate && annotation) {
                delegate->didSelectAnnotationView(*map, annotation);
            }
        }));
        addSubview(pin->view);
    }
    placeAnnotationViews();
    setNeedsDisplay();
}

// Null means either an unknown annotation or a pin without its own view.
ViewPtr MapView::annotationView(const MapAnnotationPtr& annotation) const {
    const auto pin = std::find_if(pins_.begin(), pins_.end(), [&](const Pin& p) { return p.annotation == annotation; });
    return pin == pins_.end() ? nullptr : pin->view;
}

void MapView::placeAnnotationViews() {
    for (const Pin& pin : pins_) {
        if (!pin.view) {
            continue;
        }
        const gfx::Point at = convertCoordinateToPoint(pin.annotation->coordinate);
        const gfx::Size size = pin.view->frame().size;
        // Puts the bottom centre on the place and keeps the view's size: a 40 by 30 view for point
        // (100, 200) gets its origin at (80, 170). The drop offset of pinPoint is not applied.
        pin.view->setFrame(gfx::Rect(at.x - size.width / 2, at.y - size.height, size.width, size.height));
    }
}

void MapView::layoutSubviews() {
    View::layoutSubviews();
    // The bounds feed both the scale and the middle point, so a new size moves every annotation
    // view.
    placeAnnotationViews();
}

void MapView::removeAnnotation(const MapAnnotationPtr& annotation) {
    std::erase(annotations_, annotation);
    std::erase_if(pins_, [&](const Pin& pin) {
        // The view has to leave the hierarchy before the pin is erased, because the pin is where
        // the map finds it.
        if (pin.annotation == annotation && pin.view) {
            pin.view->removeFromSuperview();
        }
        return pin.annotation == annotation;
    });
    // Dropping the selection closes the callout and releases the annotation.
    if (selected_ == annotation) {
        selected_.reset();
    }
    setNeedsDisplay();
}

void MapView::removeAllAnnotations() {
    for (const Pin& pin : pins_) {
        if (pin.view) {
            pin.view->removeFromSuperview();
        }
    }
    annotations_.clear();
    pins_.clear();
    selected_.reset();
    setNeedsDisplay();
}

void MapView::selectAnnotation(const MapAnnotationPtr& annotation, bool /*animated*/) {
    const auto pin = std::find_if(pins_.begin(), pins_.end(), [&](const Pin& p) { return p.annotation == annotation; });
    // An unknown annotation, or one whose style has no callout, leaves the present selection as it
    // is.
    if (pin == pins_.end() || !pin->style.canShowCallout) {
        return;
    }
    selected_ = annotation;
    setNeedsDisplay();
}

std::optional<gfx::Point> MapView::pinPoint(const MapAnnotationPtr& annotation) const {
    const auto pin = std::find_if(pins_.begin(), pins_.end(), [&](const Pin& p) { return p.annotation == annotation; });
    if (pin == pins_.end()) {
        return std::nullopt;
    }
    gfx::Point point = convertCoordinateToPoint(annotation->coordinate);
    // A negative start means no drop. At progress 0 the tip is one pin height above the top edge,
    // hiding the whole pin. For a place at y 200 with the top at 0, halfway gives 200 - 0.5 * 236
    // = 82. Once progress reaches 1 the offset is zero, so the start time never needs clearing.
    if (pin->dropStart >= 0) {
        const double progress =
            std::clamp((base::Clock::currentMonotonic() - pin->dropStart) / kDropDuration, 0.0, 1.0);
        point.y -= (1 - progress) * (point.y - bounds().y() + kMapViewPinHeight);
    }
    return point;
}

void MapView::setShowsUserLocation(bool shows) {
    // Setting the same value again must not create a second location manager over the running one.
    if (shows == showsUserLocation_) {
        return;
    }
    showsUserLocation_ = shows;
    if (shows) {
        locationManager_ = device::LocationManager::create();
        // LocationManagerDelegate is a separate base class of MapView, so the shared pointer is
        // cast across to it.
        locationManager_->setDelegate(std::dynamic_pointer_cast<device::LocationManagerDelegate>(shared_from_this()));
        locationManager_->startUpdatingLocation();
    } else {
        if (locationManager_) {
            locationManager_->stopUpdatingLocation();
        }
        // The last position is cleared along with the manager, so the blue dot disappears and does
        // not return with an old value.
        locationManager_.reset();
        userLocation_.reset();
    }
    setNeedsDisplay();
}

void MapView::didUpdateToLocation(device::LocationManager& /*manager*/, const device::Location& location) {
    // An update that arrives after the position was switched off is dropped, otherwise the dot
    // would come back.
    if (!showsUserLocation_) {
        return;
    }
    userLocation_ = MapCoordinate{location.latitude, location.longitude};
    setNeedsDisplay();
    if (const auto delegate = delegate_.lock()) {
        delegate->didUpdateUserLocation(*this, *userLocation_);
    }
}

// The starting point is kept in view coordinates; touchesMoved does nothing until it is set.
void MapView::touchesBegan(const TouchSet& touches, const Event& /*event*/) {
    if (!touches.empty()) {
        dragFrom_ = touches.front()->locationInView(this);
    }
}

void MapView::touchesMoved(const TouchSet& touches, const Event& /*event*/) {
    if (!dragFrom_ || touches.empty()) {
        return;
    }
    const gfx::Point now = touches.front()->locationInView(this);
    const double scale = pointsPerWorldUnit();
    gfx::Point center = worldPoint(region_.center);
    // The centre moves against the finger, so the map follows it: 32 points to the right at a
    // scale of 32000 move the centre 0.001 world units, or 0.36 degrees, to the west.
    center.x -= (now.x - dragFrom_->x) / scale;
    center.y -= (now.y - dragFrom_->y) / scale;
    // Keeps the centre on the map vertically; horizontally it may run on past the world's edge.
    center.y = std::clamp(center.y, 0.0, 1.0);
    region_.center = worldCoordinate(center);
    // Each step is measured from the previous one, so the anchor moves along. The delegate is not
    // told until the touch ends.
    dragFrom_ = now;
    placeAnnotationViews();
    setNeedsDisplay();
}

void MapView::touchesEnded(const TouchSet& touches, const Event& event) {
    // Records that a touch had begun, and has to be read before the reset below. The last position
    // is applied first, so the delegate sees the final region.
    const bool moved = dragFrom_.has_value();
    touchesMoved(touches, event);
    dragFrom_.reset();
    if (moved) {
        regionChanged(false);
    }
}

// A cancelled drag is not undone: the map stays where it was dragged and the delegate is told.
void MapView::touchesCancelled(const TouchSet& touches, const Event& event) {
    touchesEnded(touches, event);
}

void MapView::drawStreets(gfx::Context& context) const {
    const gfx::Rect b = bounds();
    context.setFillColor(gfx::Color::rgb255(242, 239, 233));
    context.fillRect(b);
    // Street blocks of about 90 points whatever the zoom: powers of two of the world, so panning keeps them.
    const double scale = pointsPerWorldUnit();
    // Rounding the exponent keeps a block between about 64 and 127 points. At a scale of 32000, 90
    // / 32000 has a log2 of about -8.5, which rounds to -8, so a block is 1/256 of the world, or
    // 125 points.
    const double block = std::exp2(std::round(std::log2(90 / scale)));
    // Going through a coordinate and back clamps y to the world, so no rows are laid out far above
    // or below it. Columns are not limited this way.
    const gfx::Point topLeft = worldPoint(convertPointToCoordinate({b.x(), b.y()}));
    const gfx::Point bottomRight = worldPoint(convertPointToCoordinate({b.maxX(), b.maxY()}));
    const auto firstX = static_cast<int64_t>(std::floor(topLeft.x / block));
    const auto lastX = static_cast<int64_t>(std::ceil(bottomRight.x / block));
    const auto firstY = static_cast<int64_t>(std::floor(topLeft.y / block));
    const auto lastY = static_cast<int64_t>(std::ceil(bottomRight.y / block));
    const auto toView = [&](double wx, double wy) { return convertCoordinateToPoint(worldCoordinate({wx, wy})); };
    for (int64_t x = firstX; x <= lastX; ++x) {
        for (int64_t y = firstY; y <= lastY; ++y) {
            const uint32_t kind = mapViewBlockHash(x, y);
            // The hash runs from 0 to 96, so 13 of its 97 values colour a block: 0 to 2 blue, 3 to
            // 12 green. The rest stay land.
            if (kind > 12) {
                continue;
            }
            const gfx::Point a = toView(static_cast<double>(x) * block, static_cast<double>(y) * block);
            const gfx::Point c = toView(static_cast<double>(x + 1) * block, static_cast<double>(y + 1) * block);
            context.setFillColor(kind < 3 ? gfx::Color::rgb255(170, 211, 223) : gfx::Color::rgb255(205, 235, 192));
            context.fillRect({{a.x, a.y}, {c.x - a.x, c.y - a.y}});
        }
    }
    // The first pass draws the edges of all streets 2 points wider, the second their surfaces.
    // Doing both for one street at a time would draw edges across the crossings.
    for (int pass = 0; pass < 2; ++pass) {
        for (int64_t x = firstX; x <= lastX; ++x) {
            // Each fourth street is a wide one. The test also holds for negative indexes, as the
            // remainder of a multiple of 4 is zero there too.
            const bool major = x % 4 == 0;
            const double width = (major ? 7 : 4) + (pass == 0 ? 2 : 0);
            context.setStrokeColor(pass == 0 ? gfx::Color::rgb255(214, 208, 196)
                                             : (major ? gfx::Color::rgb255(252, 214, 164) : gfx::Color::whiteColor()));
            context.setLineWidth(width);
            const double vx = toView(static_cast<double>(x) * block, 0).x;
            context.strokeLineSegments({{vx, b.y()}, {vx, b.maxY()}});
        }
        for (int64_t y = firstY; y <= lastY; ++y) {
            const bool major = y % 4 == 0;
            const double width = (major ? 7 : 4) + (pass == 0 ? 2 : 0);
            context.setStrokeColor(pass == 0 ? gfx::Color::rgb255(214, 208, 196)
                                             : (major ? gfx::Color::rgb255(252, 214, 164) : gfx::Color::whiteColor()));
            context.setLineWidth(width);
            const double vy = toView(0, static_cast<double>(y) * block).y;
            context.strokeLineSegments({{b.x(), vy}, {b.maxX(), vy}});
        }
    }
}

void MapView::drawPin(gfx::Context& context, const Pin& pin) const {
    // Taking the point from pinPoint instead of the bare coordinate is what makes a dropping pin
    // appear above its place.
    const auto at = pinPoint(pin.annotation);
    if (!at) {
        return;
    }
    gfx::Context::StateGuard guard(context);
    // The needle, then the round head above it.
    context.setStrokeColor(gfx::Color::rgb255(120, 120, 120));
    context.setLineWidth(2);
    context.strokeLineSegments({{at->x, at->y}, {at->x, at->y - 20}});
    // The head reaches from 36 to 20 points above the place, ending where the needle ends.
    const gfx::Rect head{{at->x - 8, at->y - kMapViewPinHeight}, {16, 16}};
    context.setFillColor(gfx::Color::rgb255(222, 52, 46));
    context.fillEllipseInRect(head);
    context.setFillColor(gfx::Color::white(1, 0.7));
    context.fillEllipseInRect({{head.x() + 4, head.y() + 3}, {5, 5}});
}

void MapView::drawCallout(gfx::Context& context, const Pin& pin) const {
    const auto at = pinPoint(pin.annotation);
    // A selected annotation without a title shows no callout.
    if (!at || pin.annotation->title.empty()) {
        return;
    }
    const gfx::Font font = gfx::Font::boldSystemFont(15);
    const gfx::Size text = gfx::TextMeasure::sizeOfLine(pin.annotation->title, font);
    // The box ends 44 points above the place and its arrow is 8 points high, so the arrow's tip
    // touches the top of the pin's head at 36.
    const gfx::Rect box{{at->x - text.width / 2 - 12, at->y - kMapViewPinHeight - 48}, {text.width + 24, 40}};
    gfx::Context::StateGuard guard(context);
    context.setFillColor(gfx::Color::white(0, 0.2));
    // The dark box one point lower is drawn first and shows below the white one as a soft shadow.
    context.addRoundedRect(box.offsetBy(0, 1), 8);
    context.fillPath();
    context.setFillColor(gfx::Color::whiteColor());
    context.addRoundedRect(box, 8);
    context.fillPath();
    context.moveTo({at->x - 8, box.maxY()});
    context.lineTo({at->x, box.maxY() + 8});
    context.lineTo({at->x + 8, box.maxY()});
    context.closePath();
    context.fillPath();
    context.setFillColor(gfx::Color::rgb255(30, 30, 30));
    gfx::TextDrawing::drawAtPoint(context, pin.annotation->title, {box.x() + 12, box.y() + (40 - text.height) / 2},
                                  font);
}

void MapView::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    // The streets fill the whole bounds and must come first. The position dot, pins and callout
    // follow in that order, each able to cover what was painted before.
    drawStreets(context);
    if (userLocation_) {
        const gfx::Point me = convertCoordinateToPoint(*userLocation_);
        context.setFillColor(gfx::Color::rgb255(0, 122, 255).withAlpha(0.2));
        context.fillEllipseInRect({{me.x - 20, me.y - 20}, {40, 40}});
        context.setFillColor(gfx::Color::whiteColor());
        context.fillEllipseInRect({{me.x - 9, me.y - 9}, {18, 18}});
        context.setFillColor(gfx::Color::rgb255(0, 122, 255));
        context.fillEllipseInRect({{me.x - 6.5, me.y - 6.5}, {13, 13}});
    }
    for (const auto& pin : pins_) {
        if (!pin.view) {
            drawPin(context, pin);
        }
    }
    // A second loop, so that no later pin is painted over the callout. With nothing selected no
    // pin matches, as addAnnotation refuses null.
    for (const auto& pin : pins_) {
        if (pin.annotation == selected_) {
            drawCallout(context, pin);
        }
    }
}

} // namespace ui
