// The nearby map and its panel: places read from the page's dictionaries, the panel's two layouts and its
// badges, the first centring on twice the farthest pin, selecting pins, and a tap on the panel.

#include "KNClasses/Places/KNNNearByMapViewController.h"

#include "tests/KNClasses/Places/PlacesFixture.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Json.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Text that does not parse becomes a default value instead of stopping the test, so a mistyped
// literal shows up only in the expectations that follow.
base::Value mapJson(std::string_view text) {
    return base::Json::read(text).value_or(base::Value());
}

// The panel reports a tap by handing over its item. Keeping the names in order lets a test check
// both which place was tapped and how many times.
class LayerTaps : public KNNNearByMapLayerViewDelegate {
public:
    void mapLayerClicked(const KNNNearByMapItem& item) override { tapped.push_back(item.name); }
    std::vector<std::string> tapped;
};

// Panel frames are fractions of the screen, such as 0.164 * 320 = 52.48, and the expected numbers
// are rounded, so each side is compared within 0.01 rather than exactly.
void expectRect(const gfx::Rect& actual, double x, double y, double width, double height) {
    EXPECT_NEAR(actual.x(), x, 0.01);
    EXPECT_NEAR(actual.y(), y, 0.01);
    EXPECT_NEAR(actual.width(), width, 0.01);
    EXPECT_NEAR(actual.height(), height, 0.01);
}

using KNNNearByMapTest = placestest::PlacesTest;

TEST_F(KNNNearByMapTest, APlaceIsReadLenientlyFromThePagesDictionary) {
    const auto item = KNNNearByMapItem::initWithDic(
        mapJson(R"({"latitude":"39.9","longitude":116.4,"locationType":"3","identityType":6,"detail1":12})"));
    // 39.9 in single precision is about 39.9000015, too far from the double 39.9 for
    // EXPECT_DOUBLE_EQ, so the expected value has to take the same detour through float.
    EXPECT_DOUBLE_EQ(item.latitude, static_cast<double>(39.9f)) << "single precision, as the page's number";
    EXPECT_DOUBLE_EQ(item.longitude, static_cast<double>(116.4f));
    // The dictionary has no name, and a missing text reads as empty, while the number given for
    // detail1 becomes the text "12".
    EXPECT_EQ(item.name, "");
    EXPECT_EQ(item.detail1, "12");
    EXPECT_EQ(item.locationType, 3);
    EXPECT_EQ(item.identityType, 6);
}

TEST_F(KNNNearByMapTest, ThePanelLaysOutByKindAndLinesItsBadgesUpFromTheRight) {
    const auto wide = KNNNearByMapLayerView::initWithType(1, gfx::Rect(0, 44, 320, 549));
    // The panel sets its own origin and height: the rect handed in starts at y 44 and is 549 high,
    // the frame starts at 0 and is 86.764 high. Only the width of 320 is kept.
    expectRect(wide->frame(), 0, 0, 320, 86.764);
    const auto taps = std::make_shared<LayerTaps>();
    wide->setDelegate(taps);
    KNNNearByMapItem place;
    place.name = "五道口烤鸭店";
    wide->refreshWithItem(place);
    // The picture ends at 7.36 + 97.6 = 104.96, and the name starts one more margin of 7.36
    // further on, at 112.32. The texts share that left edge.
    expectRect(wide->image()->frame(), 7.36, 10.50, 97.6, 65.77);
    expectRect(wide->name()->frame(), 112.32, 10.50, 200, 18.39);
    expectRect(wide->detail1()->frame(), 112.32, 34.36, 190.08, 16.83);
    EXPECT_NEAR(wide->detail2()->frame().y(), 56.66, 0.01);
    EXPECT_TRUE(wide->identityIcons().empty());

    // The bits 2 and 16 bring one badge each and 64 brings none, so the mask of 82 must give
    // exactly two badges.
    place.identityType = 2 | 16 | 64;
    wide->refreshWithItem(place);
    ASSERT_EQ(wide->identityIcons().size(), 2u) << "higher bits are ignored";
    const auto skin = KCResManager::sharedInstance();
    // Badges are placed from the right: the first starts at 292.51, the second 27.49 to its left
    // at 265.02, which leaves 7.49 between two badges 20 wide.
    expectRect(wide->identityIcons()[0]->frame(), 292.51, 10.50, 20, 20);
    EXPECT_EQ(wide->identityIcons()[0]->image(), skin->imageForKey("lbs_book"));
    EXPECT_NEAR(wide->identityIcons()[1]->frame().x(), 265.02, 0.01);
    EXPECT_EQ(wide->identityIcons()[1]->image(), skin->imageForKey("lbs_coupon"));
    // The name gives way to the badges. It now ends at 112.32 + 145.02 = 257.34, which is 7.68
    // before the leftmost badge, where it was 200 wide without any.
    EXPECT_NEAR(wide->name()->frame().width(), 145.02, 0.01);
    EXPECT_EQ(wide->realIcon()->superview(), nullptr);
    // Holding the badge here keeps it alive after the panel lets go of it, so its superview can
    // still be asked for after the next refresh.
    const auto old = wide->identityIcons()[0];

    // Bit 1 is no badge in the row: it puts the real icon in the panel's top left corner, so the
    // name gets its full 200 back.
    place.identityType = 1;
    wide->refreshWithItem(place);
    EXPECT_EQ(old->superview(), nullptr) << "the first place's badges go";
    EXPECT_TRUE(wide->identityIcons().empty());
    EXPECT_EQ(wide->realIcon()->superview(), wide);
    expectRect(wide->realIcon()->frame(), 0, 0, 34.88, 34.88);
    EXPECT_NEAR(wide->name()->frame().width(), 200, 0.01);
    wide->mapLayerClicked();
    EXPECT_EQ(taps->tapped, std::vector<std::string>{"五道口烤鸭店"});

    // Type 3 is the second layout, with a picture of 52.48 points instead of 97.6 and a name of
    // about 245 instead of 200.
    const auto square = KNNNearByMapLayerView::initWithType(3, gfx::Rect(0, 44, 320, 549));
    square->refreshWithItem(place);
    expectRect(square->frame(), 0, 0, 320, 81.968);
    EXPECT_NEAR(square->image()->frame().width(), 0.164 * 320, 0.01);
    EXPECT_NEAR(square->name()->frame().width(), 0.7656 * 320, 0.01);

    // A type without a layout leaves the panel and its name without a size, yet refreshing it must
    // still succeed.
    const auto none = KNNNearByMapLayerView::initWithType(5, gfx::Rect(0, 44, 320, 549));
    EXPECT_EQ(none->frame(), gfx::Rect());
    EXPECT_TRUE(none->refreshWithItem(place));
    EXPECT_EQ(none->name()->frame().width(), 0);
}

class KNNNearByMapScreenTest : public placestest::PlacesTest {
protected:
    // Builds the screen by class name and selector text, as the factory does it, so the
    // registration and the "initWithItems:title:" entry are exercised too. Registration must come
    // before the lookup by name.
    std::shared_ptr<KNNNearByMapViewController> showMap(const base::Value& places) {
        KNNNearByMapViewController::registerClass();
        const KNControllerClass* map = KNControllerFactory::classNamed("KNNNearByMapViewController");
        EXPECT_NE(map, nullptr);
        auto screen = std::dynamic_pointer_cast<KNNNearByMapViewController>(
            KNControllerFactory::invoke(*map, "initWithItems:title:", {places, base::Value("附近")}));
        auto navigation = ui::NavigationController::create(screen);
        navigation->setNavigationBarHidden(true, false);
        // The screen has to be in the window before settle(), because the tests read laid-out
        // frames and one of them draws the whole window.
        KSAppDelegate::sharedInstance()->window()->setRootViewController(navigation);
        settle();
        return screen;
    }
    // A place `metres` north of the demo position.
    static std::string placeNorth(double metres, int type, const char* name) {
        // Moving only along the meridian keeps the distance free of the cosine that a step in
        // longitude would need, so `metres` is the true distance from the demo position.
        const double latitude = 39.9928 + metres / ui::MapView::kMetresPerDegree;
        return R"({"name":")" + std::string(name) + R"(","latitude":)" + std::to_string(latitude) +
               R"(,"longitude":116.3055,"locationType":)" + std::to_string(type) +
               R"(,"detail1":"详情","detail2":"团购价 59元","identityType":18})";
    }
};

TEST_F(KNNNearByMapScreenTest, AnEmptyMapShowsNoPanelAndCentresOnTheMemberAt1500Metres) {
    const auto map = showMap(mapJson("[]"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->layerView(), nullptr);
    const double height = map->view()->bounds().height();
    // The map starts below the top 44 points and runs 25 past the bottom: a view 568 high gives
    // 568 - 44 + 25 = 549. The button's top is then 549 - 60 = 489, counted in the map's lower
    // edge and not the view's.
    EXPECT_EQ(map->mapView()->frame(), gfx::Rect(0, 44, 320, height - 44 + 25)) << "25 points past the bottom";
    EXPECT_EQ(map->locationButton()->frame(), gfx::Rect(280, height - 44 + 25 - 60, 35, 35));
    // The delegate method is called directly in place of a location update, so the position is
    // exact and no waiting is needed.
    map->didUpdateUserLocation(*map->mapView(), {39.9928, 116.3055});
    // With no pins there is no farthest distance, so the region stays at -1 and the width of 1500
    // metres below is used instead.
    EXPECT_EQ(map->mapRegion(), -1);
    EXPECT_FALSE(map->followMyLocation());
    const ui::MapRegion shown = map->mapView()->region();
    EXPECT_NEAR(shown.center.latitude, 39.9928, 1e-9);
    // A degree of longitude shrinks with the cosine of the latitude, about 0.766 here, so the span
    // must be scaled by it before it can be compared in metres.
    EXPECT_NEAR(shown.span.longitudeDelta * ui::MapView::kMetresPerDegree * std::cos(39.9928 * std::numbers::pi / 180),
                1500, 1.0);
}

TEST_F(KNNNearByMapScreenTest, PinsCentreTheMapOnTwiceTheFarthestAndSelectingOneRefreshesThePanel) {
    // The 7 between the two places is skipped without leaving a gap, so the far place has index 1.
    const auto map = showMap(mapJson("[" + placeNorth(1000, 1, "近处") + ",7," + placeNorth(3000, 3, "远处") + "]"));
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->annotations().size(), 2u) << "a number is no place";
    ASSERT_NE(map->layerView(), nullptr);
    EXPECT_EQ(map->layerView()->locationType(), 1) << "the first pin's kind";
    EXPECT_EQ(map->layerView()->name()->text(), "近处");
    const auto skin = KCResManager::sharedInstance();
    // Looks the image up afresh on each call, because selecting another pin changes the images of
    // both.
    const auto pinImage = [&](size_t i) {
        return std::static_pointer_cast<ui::ImageView>(map->mapView()->annotationView(map->annotations()[i]))->image();
    };
    EXPECT_EQ(pinImage(0), skin->imageForKey("lbs_map_icon_background_selected"));
    EXPECT_EQ(pinImage(1), skin->imageForKey("lbs_map_icon_background"));

    map->didUpdateUserLocation(*map->mapView(), {39.9928, 116.3055});
    // The farthest pin is 3000 metres away, so the region is 2 * 3000 = 6000. The latitude was
    // printed with six decimals, which costs a few centimetres, hence the tolerance of one metre.
    EXPECT_NEAR(map->mapRegion(), 6000, 1.0);
    // This position is some ten kilometres further south. Were the region computed again, it would
    // grow far past 6000.
    map->didUpdateUserLocation(*map->mapView(), {39.9000, 116.3000});
    EXPECT_NEAR(map->mapRegion(), 6000, 1.0) << "computed once";
    EXPECT_NEAR(map->mapView()->region().center.latitude, 39.9928, 1e-9) << "only the first update centres";

    // Selecting must do three things together: move the index, swap the two pin images and refill
    // the panel.
    map->didSelectAnnotationView(*map->mapView(), map->annotations()[1]);
    EXPECT_EQ(map->selectedIndex(), 1);
    EXPECT_EQ(pinImage(0), skin->imageForKey("lbs_map_icon_background"));
    EXPECT_EQ(pinImage(1), skin->imageForKey("lbs_map_icon_background_selected"));
    EXPECT_EQ(map->layerView()->name()->text(), "远处");
    EXPECT_EQ(map->layerView()->locationType(), 1) << "the layout stays that of the first kind";
    // The panel was just refilled, so pending layout is run before the window is drawn.
    map->mapView()->layoutIfNeeded();
    writePicture(*KSAppDelegate::sharedInstance()->window(), "nearby_map");
}

} // namespace
