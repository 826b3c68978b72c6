// The map screen over the platform's map view: picking follows the member's position for four ticks, then a
// drag under the fixed icon and "发送" ask the stand-in for the static picture of the centre; viewing shows a
// pin and hands directions to the system.

#include "KNClasses/Chat/Dialogue/KSMapPositionViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"
#include "platform/device/LocationManager.h"
#include "platform/device/UrlOpener.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/HUD.h"
#include "server/StandInServer.h"
#include "server/api/StaticMapApi.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Keeps a copy of each item handed over, so the tests can check that nothing was sent after a
// failure and exactly one item after a success.
class KSMapPositionRecorder final : public KSMapPositionViewControllerDelegate {
public:
    void sendPosition(const MapItem& item) override { sent.push_back(item); }
    std::vector<MapItem> sent;
};

// Runs the map screen against a local server and injected positions. Location status, opened
// links, configuration and the server's picture switch are static state, so SetUp and the
// destructor put them into a known condition.
class KSMapPositionViewControllerTest : public testsupport::ScreensTest {
protected:
    // The server has to run before its address goes into the configuration and before it can sign
    // the member in. If it does not start, the assertion ends SetUp and the test body is skipped.
    void SetUp() override {
        device::LocationManager::setAuthorizationStatus(device::AuthorizationStatus::Authorized);
        device::UrlOpener::reset();
        ASSERT_TRUE(server.start());
        auto config = std::make_shared<KCConfig>();
        config->setApiURL(server.apiUrl());
        KCConfig::setGlobalConfig(config);
        // The keys must come from this server's own session for the same user id, as the screen's
        // request is made in that member's name.
        const auto session = server.signIn(200000001);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(200000001);
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
    }
    // The screens go first, while server and configuration still exist for them. The switch is
    // static and would otherwise leave later tests without a picture address.
    ~KSMapPositionViewControllerTest() override {
        navigation.reset();
        server::StaticMapApi::setLeavesOutUrl(false);
        server.stop();
        KCConfig::setGlobalConfig(nullptr);
    }

    // The place decides the mode: none means picking, a value means viewing. It is set before the
    // push, which brings the view up. The root below the map gives the screen something to return
    // to when it closes.
    std::shared_ptr<KSMapPositionViewController> open(std::optional<ui::MapCoordinate> place) {
        auto map = KNBaseViewController::make<KSMapPositionViewController>();
        map->setDelegate(recorder);
        map->setCurLocation(place);
        auto root = KNBaseViewController::make<KNNavigationViewController>();
        navigation = KNNavigationController::create(root);
        window->setRootViewController(navigation);
        navigation->pushViewController(map, false);
        window->layoutIfNeeded();
        // Lets the opening settle before the test looks at the screen.
        advanceBy(0.5);
        return map;
    }

    // Feeds a position in at the location manager, so the screen receives it the way it receives a
    // real one.
    static void fix(double latitude, double longitude) {
        device::Location location;
        location.latitude = latitude;
        location.longitude = longitude;
        device::LocationManager::injectLocation(location);
    }

    // Gives an empty text when no notice is up, so a comparison fails plainly instead of reading
    // through null.
    static std::string hudText(const ui::View& view) {
        const auto hud = ui::HUD::HUDForView(view);
        return hud ? hud->labelText() : std::string();
    }

    server::StandInServer server;
    std::shared_ptr<KNNavigationController> navigation;
    std::shared_ptr<KSMapPositionRecorder> recorder = std::make_shared<KSMapPositionRecorder>();
};

TEST_F(KSMapPositionViewControllerTest, TheMapConvertsBetweenPointsAndPlacesBothWays) {
    auto map = ui::MapView::create({{0, 0}, {320, 416}});
    const ui::MapCoordinate tiananmen{39.9087, 116.3975};
    // 550 m square around the place, grown to the view's proportions: taller than wide here.
    const auto region = map->regionThatFits(ui::MapView::regionMakeWithDistance(tiananmen, 550, 550));
    // The view is 320 by 416, so the width keeps its 550 m and the height grows in proportion, to
    // about 550 * 416 / 320 = 715 m.
    map->setRegion(region, false);
    // A degree of longitude shrinks with the cosine of the latitude, so the span is scaled by it
    // before it is compared in metres.
    EXPECT_NEAR(map->region().span.longitudeDelta * ui::MapView::kMetresPerDegree * std::cos(39.9087 * M_PI / 180), 550,
                1);
    EXPECT_GT(map->region().span.latitudeDelta * ui::MapView::kMetresPerDegree, 550);
    const gfx::Point center = map->convertCoordinateToPoint(tiananmen);
    EXPECT_NEAR(center.x, 160, 1e-6);
    EXPECT_NEAR(center.y, 208, 1e-6);
    // A corner and two points far from the middle: an error in scale or direction would cancel out
    // at the centre but not here.
    for (const gfx::Point p : {gfx::Point{0, 0}, gfx::Point{300, 20}, gfx::Point{17, 400}}) {
        const gfx::Point back = map->convertCoordinateToPoint(map->convertPointToCoordinate(p));
        EXPECT_NEAR(back.x, p.x, 1e-6);
        EXPECT_NEAR(back.y, p.y, 1e-6);
    }
    // North is up.
    EXPECT_GT(map->convertPointToCoordinate({160, 0}).latitude, tiananmen.latitude);
}

TEST_F(KSMapPositionViewControllerTest, PickingFollowsThePositionThenSendsTheCentresPicture) {
    const auto map = open(std::nullopt);
    ASSERT_EQ(map->mode(), KSMapPositionViewController::Mode::Pick);
    EXPECT_EQ(map->navBar()->title(), "选择位置");
    EXPECT_EQ(map->actionButton()->currentTitle().value_or(""), "发送");
    // There is no position yet, so there is nothing to send; the icon exists already but stays
    // hidden.
    EXPECT_FALSE(map->actionButton()->isEnabled());
    EXPECT_TRUE(map->positionView()->isHidden());
    EXPECT_TRUE(map->mapView()->showsUserLocation());

    // The first fix: the icon shows, the locating notice with it; "发送" one tick later.
    fix(39.99, 116.31);
    // A tenth of a second is shorter than a tick, so this sees the state between the fix and the
    // first tick: icon and notice are there, the button is still off.
    advanceBy(0.1);
    EXPECT_FALSE(map->positionView()->isHidden());
    EXPECT_EQ(hudText(*map->view()), KSMapPositionViewController::kLocating);
    EXPECT_FALSE(map->actionButton()->isEnabled());
    advanceBy(1);
    EXPECT_TRUE(map->actionButton()->isEnabled());
    EXPECT_NEAR(map->mapView()->centerCoordinate().latitude, 39.99, 1e-6);
    // A drag during the four ticks is undone by the next one.
    map->mapView()->setRegion({{40.2, 116.5}, map->mapView()->region().span}, false);
    fix(39.98, 116.32);
    // The map was moved to 40.2 by hand; the tick brings it back to the newest fix, 39.98, not to
    // the first one.
    advanceBy(1);
    EXPECT_NEAR(map->mapView()->centerCoordinate().latitude, 39.98, 1e-6);
    advanceBy(3);
    // About five seconds have passed since the first fix, yet the count stands at four: the
    // following ends by itself, and from here a drag keeps its place.
    EXPECT_EQ(map->tickCount(), KSMapPositionViewController::kFollowTicks);
    EXPECT_FALSE(map->mapView()->showsUserLocation());
    writePicture(*window, "chat_map_pick.png");

    // A finished drag puts "发送此位置" over the icon.
    const auto& mapView = map->mapView();
    // The injector works in window coordinates, so the middle of the map is converted first.
    const gfx::Point middle = mapView->convertPointTo(mapView->bounds().center(), nullptr);
    ui::EventInjector().drag(middle, {middle.x + 40, middle.y + 60});
    advanceBy(0.5);
    ASSERT_TRUE(map->moveAnnotation());
    EXPECT_EQ(map->moveAnnotation()->title, KSMapPositionViewController::kSendHere);
    // The callout belongs to the selected annotation, so adding the pin without selecting it would
    // not show the text.
    EXPECT_EQ(mapView->selectedAnnotation(), map->moveAnnotation());
    writePicture(*window, "chat_map_callout.png");

    // A reply without a picture: the member hears of it and may try again.
    server::StaticMapApi::setLeavesOutUrl(true);
    // Remembered now, because the map is moved again before the second reply arrives.
    const ui::MapCoordinate tapped = mapView->centerCoordinate();
    map->actionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The button is off while the request runs, which keeps a second tap from sending twice. Its
    // return is also the sign that the reply has been handled, so the next line waits for it.
    EXPECT_FALSE(map->actionButton()->isEnabled());
    ASSERT_TRUE(runUntil([&] { return map->actionButton()->isEnabled(); }));
    EXPECT_EQ(hudText(*map->view()), KSMapPositionViewController::kNetworkFailure);
    EXPECT_TRUE(recorder->sent.empty());

    // With the picture: the screen closes and hands over the centre as it was at the tap.
    server::StaticMapApi::setLeavesOutUrl(false);
    map->actionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Moves the map while the request is under way. The item must still carry the centre from the
    // tap, since the picture was asked for that place.
    mapView->setRegion({{10, 10}, mapView->region().span}, false);
    ASSERT_TRUE(runUntil([&] { return !recorder->sent.empty(); }));
    ASSERT_EQ(recorder->sent.size(), 1u);
    EXPECT_NE(recorder->sent[0].mapUrl.find("/staticmap/"), std::string::npos);
    EXPECT_NEAR(recorder->sent[0].coordinate.latitude, tapped.latitude, 1e-6);
    EXPECT_NEAR(recorder->sent[0].coordinate.longitude, tapped.longitude, 1e-6);
    const auto requests = server.requests();
    // Searches from the newest request back. The list is held in a local so that the iterators
    // stay valid.
    const auto asked = std::find_if(requests.rbegin(), requests.rend(),
                                    [](const server::ReceivedRequest& r) { return r.method == "lbs/getStaticMap"; });
    ASSERT_NE(asked, requests.rend());
    EXPECT_NE(asked->target.size(), 0u);
    advanceBy(1);
    // After the closing animation only the root is left.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// With a place given, the screen has no icon to pick with, does not follow the member and turns
// its button into directions.
TEST_F(KSMapPositionViewControllerTest, ViewingShowsThePlaceAndHandsDirectionsToTheSystem) {
    // On the equator it is still the place to view, not a pick.
    const auto equator = open(ui::MapCoordinate{0, 30.5});
    // Latitude 0 is a valid place: the mode depends on whether a place was set, not on its
    // numbers.
    EXPECT_EQ(equator->mode(), KSMapPositionViewController::Mode::View);
    navigation.reset();

    const auto map = open(ui::MapCoordinate{31.2304, 121.4737});
    EXPECT_EQ(map->actionButton()->currentTitle().value_or(""), "导航");
    EXPECT_TRUE(map->actionButton()->isEnabled());
    EXPECT_FALSE(map->positionView());
    ASSERT_EQ(map->mapView()->annotations().size(), 1u);
    EXPECT_NEAR(map->mapView()->centerCoordinate().latitude, 31.2304, 1e-6);
    // The pin drops into its place.
    const auto pin = map->mapView()->annotations().front();
    const gfx::Point place = map->mapView()->convertCoordinateToPoint(pin->coordinate);
    advanceBy(1);
    // After the drop the pin must rest exactly on the point that the map computes for its
    // coordinate.
    EXPECT_EQ(map->mapView()->pinPoint(pin)->y, place.y);
    writePicture(*window, "chat_map_view.png");
    // A drag in this mode adds no callout pin.
    const gfx::Point middle = map->mapView()->convertPointTo(map->mapView()->bounds().center(), nullptr);
    ui::EventInjector().drag(middle, {middle.x - 50, middle.y});
    advanceBy(0.5);
    EXPECT_EQ(map->mapView()->annotations().size(), 1u);

    map->actionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // SetUp cleared the list, so the single entry comes from this tap.
    const auto opened = device::UrlOpener::opened();
    ASSERT_EQ(opened.size(), 1u);
    // The target is written latitude first with six decimals: 31.2304 becomes 31.230400.
    EXPECT_NE(opened[0].find("daddr=31.230400,121.473700"), std::string::npos) << opened[0];
    // The start is a text outside ASCII and has to be percent-encoded to be valid in a link.
    EXPECT_NE(opened[0].find("saddr=%E5%BD%93"), std::string::npos) << opened[0];
}

} // namespace
