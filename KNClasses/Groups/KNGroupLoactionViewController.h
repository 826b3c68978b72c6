#pragma once
// "群位置": a group's place on the map, with its pin titled by the place's name and selected, so the callout
// shows at once. A latitude past 90 or a longitude past 180 stands for no place: the group's record then takes
// the default spot (39.0, 116.0), which its home page keeps.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "platform/ui/MapView.h"

#include <memory>
#include <string_view>

class KNGroupLoactionViewController : public KNNavigationViewController {
public:
    static constexpr std::string_view kTitle = "群位置";
    // The map spans this many metres around the place.
    static constexpr double kSpanMetres = 1500;
    static constexpr double kDefaultLatitude = 39.0;
    static constexpr double kDefaultLongitude = 116.0;

    void initWithGroupItem(const KNGroupItemPtr& group) { group_ = group; }
    void loadView() override;

    const std::shared_ptr<ui::MapView>& mapView() const { return mapView_; }
    const KNGroupItemPtr& aGroupItem() const { return group_; }

private:
    KNGroupItemPtr group_;
    std::shared_ptr<ui::MapView> mapView_;
};
