#pragma once
// One place on the map: a red pin dropping in with its title and subtitle in the callout, the member's own
// position beside it, and a first region 1000 m each way around the place. Without a place the map follows
// the member's position instead. Hybrid pages open it by class name ("initWithAnnotation:" with latitude,
// longitude, title and subtitle). Portrait only, as every screen.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "platform/ui/MapView.h"

#include <memory>
#include <string>
#include <string_view>

// A place marker; its title is also the reuse name of its pin.
class KCMapAnnotation final : public ui::MapAnnotation {
public:
    static std::shared_ptr<KCMapAnnotation> initWithCoordinate(ui::MapCoordinate coordinate);
};

class KNMapViewController final : public KNNavigationViewController, public ui::MapViewDelegate {
public:
    static constexpr std::string_view kClassName = "KNMapViewController";
    static constexpr double kRegionMetres = 1000;

    // Under its class name, with the hybrid pages' initialiser.
    static void registerClass();

    void initWithAnnotation(std::shared_ptr<KCMapAnnotation> annotation);
    // One more marker.
    void createMapPoint(double latitude, double longitude, const std::string& title, const std::string& subtitle);
    const std::shared_ptr<KCMapAnnotation>& annotation() const { return annotation_; }
    void setAnnotation(std::shared_ptr<KCMapAnnotation> annotation) { annotation_ = std::move(annotation); }
    const std::shared_ptr<ui::MapView>& mapView() const { return mapView_; }

    void loadView() override;
    void viewDidLoad() override;

    std::optional<ui::MapPinStyle> viewForAnnotation(ui::MapView& mapView,
                                                     const ui::MapAnnotationPtr& annotation) override;
    void didUpdateUserLocation(ui::MapView& mapView, const ui::MapCoordinate& location) override;

private:
    void showRegionAround(const ui::MapCoordinate& center);

    std::shared_ptr<ui::MapView> mapView_;
    std::shared_ptr<KCMapAnnotation> annotation_;
};
