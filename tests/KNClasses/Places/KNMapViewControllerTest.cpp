// The map of one place as a hybrid page opens it by name: the dropping pin with its callout texts and the first
// region around the place, which the member's position does not move; a map without a place follows the member.

#include "KNClasses/Places/KNMapViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "tests/KNClasses/Places/PlacesFixture.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace {

using KNMapViewControllerTest = placestest::PlacesTest;

TEST_F(KNMapViewControllerTest, APageOpensThePlaceWithItsPin) {
    KNMapViewController::registerClass();
    const KNControllerClass* map = KNControllerFactory::classNamed("KNMapViewController");
    ASSERT_NE(map, nullptr);
    const base::Value place(base::Dictionary{{"latitude", base::Value(39.9928)},
                                             {"longitude", base::Value(116.3055)},
                                             {"title", base::Value("北京大学")},
                                             {"subtitle", base::Value("海淀区颐和园路5号")}});
    const auto screen = std::dynamic_pointer_cast<KNMapViewController>(
        KNControllerFactory::invoke(*map, "initWithAnnotation:", {place}));
    ASSERT_NE(screen, nullptr);
    present(screen);
    settle();
    const auto& mapView = screen->mapView();
    ASSERT_EQ(mapView->annotations().size(), 1u);
    EXPECT_EQ(mapView->annotations()[0]->title, "北京大学");
    EXPECT_EQ(mapView->annotations()[0]->subtitle, "海淀区颐和园路5号");
    EXPECT_TRUE(mapView->showsUserLocation());
    EXPECT_NEAR(mapView->region().center.latitude, 39.9928, 1e-6);
    // 1000 m each way, the span then grown on one side to the view's shape.
    const double north = mapView->region().span.latitudeDelta * ui::MapView::kMetresPerDegree;
    const double east = mapView->region().span.longitudeDelta * ui::MapView::kMetresPerDegree *
                        std::cos(39.9928 * 3.14159265358979 / 180);
    EXPECT_NEAR(std::min(north, east), 1000, 50);
    EXPECT_GE(std::max(north, east), 1000);

    screen->didUpdateUserLocation(*mapView, {40.1, 116.5});
    settle();
    EXPECT_NEAR(mapView->region().center.latitude, 39.9928, 1e-6) << "the place stays in the middle";
    const auto style = screen->viewForAnnotation(*mapView, mapView->annotations()[0]);
    ASSERT_TRUE(style);
    EXPECT_TRUE(style->animatesDrop);
    EXPECT_TRUE(style->canShowCallout);
    mapView->selectAnnotation(mapView->annotations()[0], false);
    advanceBy(1);
    settle();
    writePicture(*screen->view(), "map_of_one_place");
}

TEST_F(KNMapViewControllerTest, WithoutAPlaceTheMapFollowsTheMember) {
    const auto screen = KNBaseViewController::make<KNMapViewController>();
    present(screen);
    settle();
    EXPECT_TRUE(screen->mapView()->annotations().empty());
    screen->didUpdateUserLocation(*screen->mapView(), {31.2304, 121.4737});
    settle();
    EXPECT_NEAR(screen->mapView()->region().center.latitude, 31.2304, 1e-6);
    screen->createMapPoint(31.23, 121.47, "外滩", "");
    EXPECT_EQ(screen->mapView()->annotations().size(), 1u);
}

} // namespace
