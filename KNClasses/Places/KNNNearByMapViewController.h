#pragma once
// The nearby map: one pin per place a nearby page handed over, the member's own position, the panel of the
// selected place across the top and a button that centres the map on the member. The first position update
// centres the map once on a square twice the distance of the farthest pin (1500 m without pins); afterwards only
// the button does. Tapping a pin selects it; tapping the panel opens the place's link, natively for the
// product's own pages and in the in-app browser otherwise. Pages open it by class name ("initWithItems:title:").
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Places/KNNNearByMapLayerView.h"

#include "platform/ui/Button.h"
#include "platform/ui/MapView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KCNearByMapAnnotation final : public ui::MapAnnotation {
public:
    static std::shared_ptr<KCNearByMapAnnotation> initWithNearByMapItem(KNNNearByMapItem item);
    const KNNNearByMapItem& item() const { return item_; }

private:
    KNNNearByMapItem item_;
};

class KNNNearByMapViewController final : public KNNavigationViewController,
                                         public ui::MapViewDelegate,
                                         public KNNNearByMapLayerViewDelegate {
public:
    static constexpr std::string_view kClassName = "KNNNearByMapViewController";
    static constexpr double kDefaultRegion = 1500;
    static constexpr gfx::Size kPinSize{30, 35};

    static void registerClass();

    // Places as the page sent them (dictionaries); anything else is skipped.
    void initWithItems(const base::Array& items, const std::string& title);
    void findMeOnMap();

    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;

    void didUpdateUserLocation(ui::MapView& mapView, const ui::MapCoordinate& location) override;
    void didSelectAnnotationView(ui::MapView& mapView, const ui::MapAnnotationPtr& annotation) override;
    void mapLayerClicked(const KNNNearByMapItem& item) override;

    // The distance in metres between two places on the earth.
    static double distanceBetween(const ui::MapCoordinate& from, const ui::MapCoordinate& to);

    const std::shared_ptr<ui::MapView>& mapView();
    const std::shared_ptr<ui::Button>& locationButton();
    const std::vector<std::shared_ptr<KCNearByMapAnnotation>>& annotations() const { return annotations_; }
    int32_t selectedIndex() const { return selectedIndex_; }
    bool followMyLocation() const { return followMyLocation_; }
    double mapRegion() const { return mapRegion_; }
    const std::shared_ptr<KNNNearByMapLayerView>& layerView() const { return layerView_; }

private:
    void addPin(const std::shared_ptr<KCNearByMapAnnotation>& annotation);
    void markPin(size_t index, bool selected);
    void computeRegion(const ui::MapCoordinate& me);
    void showRegionAround(const ui::MapCoordinate& me);

    std::vector<std::shared_ptr<KCNearByMapAnnotation>> annotations_;
    int32_t selectedIndex_ = 0;
    bool followMyLocation_ = true;
    double mapRegion_ = -1;
    std::shared_ptr<ui::MapView> mapView_;
    std::shared_ptr<ui::Button> locationButton_;
    std::shared_ptr<KNNNearByMapLayerView> layerView_;
};
