#pragma once
// "群位置": a group's place on the map, with its pin titled by the place's name.
//
// Main thread only.

#include "KNClasses/Groups/Shared/KNGroupItem.h"
#include "KNClasses/Shell/Screens/KNNavigationViewController.h"

#include "platform/ui/MapView.h"

#include <memory>
#include <string_view>

class KNGroupLoactionViewController : public KNNavigationViewController {
public:
    static constexpr std::string_view kTitle = "群位置";
    // The map spans this many metres around the place.
    static constexpr double kSpanMetres = 1000;

    void initWithGroupItem(const KNGroupItemPtr& group) { group_ = group; }
    void loadView() override;

    const std::shared_ptr<ui::MapView>& mapView() const { return mapView_; }

private:
    KNGroupItemPtr group_;
    std::shared_ptr<ui::MapView> mapView_;
};
