#pragma once
// The platform's map view, display only: a Web-Mercator map of the region it shows, drawn as streets on land
// (no tiles are fetched), with pins and their callouts and the member's own position as a blue dot. A finger
// drags the map; the delegate hears when the region changed and when the user's position arrived. The
// position comes from the device's location services (device::LocationManager) while showsUserLocation is on.
//
// Not for: routing (directions are handed to the system's URL opener by the screens).
//
// Main thread.

#include "platform/device/LocationManager.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

struct MapCoordinate {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const MapCoordinate&) const = default;
};

struct MapSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
};

struct MapRegion {
    MapCoordinate center;
    MapSpan span;
};

class MapAnnotation {
public:
    virtual ~MapAnnotation() = default;
    MapCoordinate coordinate;
    std::string title;
    std::string subtitle;
};
using MapAnnotationPtr = std::shared_ptr<MapAnnotation>;

// How a pin shows: the delegate answers per annotation.
struct MapPinStyle {
    bool animatesDrop = false;
    bool canShowCallout = true;
};

class MapView;

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // Nothing: the default pin (no drop, with callout). The user's own position is never asked about.
    virtual std::optional<MapPinStyle> viewForAnnotation(MapView& mapView, const MapAnnotationPtr& annotation) {
        (void)mapView, (void)annotation;
        return std::nullopt;
    }
    virtual void didAddAnnotationViews(MapView& mapView, const std::vector<MapAnnotationPtr>& added) {
        (void)mapView, (void)added;
    }
    virtual void regionDidChangeAnimated(MapView& mapView, bool animated) { (void)mapView, (void)animated; }
    virtual void didUpdateUserLocation(MapView& mapView, const MapCoordinate& location) {
        (void)mapView, (void)location;
    }
    // A pin that shows a view of its own was tapped.
    virtual void didSelectAnnotationView(MapView& mapView, const MapAnnotationPtr& annotation) {
        (void)mapView, (void)annotation;
    }
};

class MapView : public View, public device::LocationManagerDelegate {
public:
    static constexpr double kMetresPerDegree = 111319.49;
    static constexpr double kDropDuration = 0.3;

    static std::shared_ptr<MapView> create(const gfx::Rect& frame);
    explicit MapView(const gfx::Rect& frame);
    ~MapView() override;

    // A region `latitudeMetres` high and `longitudeMetres` wide around the centre.
    static MapRegion regionMakeWithDistance(MapCoordinate center, double latitudeMetres, double longitudeMetres);
    // The region grown on one side so that it has the view's proportions, as the map shows it.
    MapRegion regionThatFits(const MapRegion& region) const;
    const MapRegion& region() const { return region_; }
    void setRegion(const MapRegion& region, bool animated);
    MapCoordinate centerCoordinate() const { return region_.center; }
    gfx::Point convertCoordinateToPoint(const MapCoordinate& coordinate) const;
    MapCoordinate convertPointToCoordinate(gfx::Point point) const;

    void addAnnotation(const MapAnnotationPtr& annotation);
    void removeAnnotation(const MapAnnotationPtr& annotation);
    void removeAllAnnotations();
    const std::vector<MapAnnotationPtr>& annotations() const { return annotations_; }
    // Opens the annotation's callout (one at a time).
    void selectAnnotation(const MapAnnotationPtr& annotation, bool animated);
    const MapAnnotationPtr& selectedAnnotation() const { return selected_; }
    // Where a pin stands now, in the view (a dropping pin falls from above its place).
    std::optional<gfx::Point> pinPoint(const MapAnnotationPtr& annotation) const;
    // A view drawn in place of the pin, its bottom centre on the place, moving with the map; a tap on it tells
    // the delegate. Nothing removes the view; the pin is drawn again.
    void setAnnotationView(const MapAnnotationPtr& annotation, ViewPtr view);
    ViewPtr annotationView(const MapAnnotationPtr& annotation) const;

    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool shows);
    const std::optional<MapCoordinate>& userLocation() const { return userLocation_; }

    void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }

    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void layoutSubviews() override;

    void didUpdateToLocation(device::LocationManager& manager, const device::Location& location) override;

private:
    struct Pin {
        MapAnnotationPtr annotation;
        MapPinStyle style;
        double dropStart = -1;
        ViewPtr view;
    };
    // Web-Mercator world units (0..1 both ways) of a coordinate, and back.
    static gfx::Point worldPoint(const MapCoordinate& coordinate);
    static MapCoordinate worldCoordinate(gfx::Point world);
    double pointsPerWorldUnit() const;
    void drawStreets(gfx::Context& context) const;
    void drawPin(gfx::Context& context, const Pin& pin) const;
    void drawCallout(gfx::Context& context, const Pin& pin) const;
    void regionChanged(bool animated);
    void placeAnnotationViews();

    MapRegion region_;
    std::vector<MapAnnotationPtr> annotations_;
    std::vector<Pin> pins_;
    MapAnnotationPtr selected_;
    bool showsUserLocation_ = false;
    std::optional<MapCoordinate> userLocation_;
    std::shared_ptr<device::LocationManager> locationManager_;
    std::weak_ptr<MapViewDelegate> delegate_;
    std::optional<gfx::Point> dragFrom_;
};

} // namespace ui
