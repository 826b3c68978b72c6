// The map's own pin views: placed with their bottom centre on the place, moved with the region, and a tap
// on one told to the delegate.

#include "platform/ui/MapView.h"

#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace {

class Selections : public ui::MapViewDelegate {
public:
    void didSelectAnnotationView(ui::MapView&, const ui::MapAnnotationPtr& annotation) override {
        selected.push_back(annotation->title);
    }
    std::vector<std::string> selected;
};

using MapViewTest = testsupport::UiTest;

TEST_F(MapViewTest, APinViewStandsOnItsPlaceMovesWithTheMapAndReportsATap) {
    const auto window = showKeyWindow();
    const auto map = ui::MapView::create(gfx::Rect(0, 0, 320, 480));
    window->addSubview(map);
    const auto selections = std::make_shared<Selections>();
    map->setDelegate(selections);
    const ui::MapCoordinate here{39.9928, 116.3055};
    map->setRegion(ui::MapView::regionMakeWithDistance(here, 1000, 1000), false);
    auto place = std::make_shared<ui::MapAnnotation>();
    place->coordinate = here;
    place->title = "烤鸭店";
    map->addAnnotation(place);
    const auto pin = ui::View::create(gfx::Rect(0, 0, 30, 35));
    map->setAnnotationView(place, pin);
    EXPECT_EQ(map->annotationView(place), pin);
    const gfx::Point at = map->convertCoordinateToPoint(here);
    EXPECT_EQ(pin->frame(), gfx::Rect(at.x - 15, at.y - 35, 30, 35));

    // A region further north puts the place lower on the map, and its view with it.
    map->setRegion(ui::MapView::regionMakeWithDistance({39.9958, 116.3055}, 1000, 1000), false);
    EXPECT_GT(pin->frame().y(), at.y - 35);
    EXPECT_EQ(pin->frame().maxY(), map->convertCoordinateToPoint(here).y);

    input().tap(pin->convertPointTo(pin->bounds().center(), nullptr));
    runUntilIdle();
    EXPECT_EQ(selections->selected, std::vector<std::string>{"烤鸭店"});

    map->removeAnnotation(place);
    EXPECT_EQ(pin->superview(), nullptr);
}

} // namespace
