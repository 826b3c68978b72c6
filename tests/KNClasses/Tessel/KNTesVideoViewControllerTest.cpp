// The video page turns with the status bar: in landscape the bars and the page take the wide screen and the
// bar's buttons wait for portrait; the message pop-ups stay off while the page lives.

#include "KNClasses/Tessel/KNTesVideoViewController.h"

#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/DeviceRotation.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/StatusBar.h"
#include "platform/web/MoviePlayerViewController.h"
#include "platform/web/WebView.h"

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Checks how the video page lays itself out as the status bar turns, first through the bare
// notification and then through DeviceRotation, which also turns the window. In the first way only
// the page's own handling is exercised; in the second the top screen decides whether a turn is
// allowed at all. The last test puts a movie player over the page, turns it and closes it, to see
// the page follow and come back upright.
class KNTesVideoViewControllerTest : public testsupport::TesselPageTest {
protected:
    // Posts what the page listens for, with the orientation as a 64-bit integer under the status
    // bar key. It does not go through DeviceRotation, so no screen is asked for permission first.
    static void turn(ui::InterfaceOrientation orientation) {
        base::NotificationCenter::defaultCenter().post(
            ui::kApplicationWillChangeStatusBarOrientationNotification,
            base::Value(base::Dictionary{{std::string(ui::kApplicationStatusBarOrientationUserInfoKey),
                                          base::Value(static_cast<int64_t>(orientation))}}));
    }
};

TEST_F(KNTesVideoViewControllerTest, LandscapeGivesThePageTheWideScreen) {
    std::vector<int64_t> popShow;
    const auto token = base::NotificationCenter::defaultCenter().addObserver(
        KNTesVideoViewController::kMessagePopShowNotification, [&](const base::Notification& notice) {
            // A notice without a value is recorded as 0, so it would show up in the list and fail
            // the comparison instead of being lost.
            const auto state = notice.objectAs<const base::Value>();
            popShow.push_back(state ? state->asInt64().value_or(0) : 0);
        });
    host.setPage("/video", "<html><head><title>视频</title></head><body>视频</body></html>");
    auto page = KNBaseViewController::make<KNTesVideoViewController>(host.url("/video"));
    show(page);
    EXPECT_TRUE(page->shouldAutorotate());
    EXPECT_FALSE(page->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::PortraitUpsideDown));
    // In UIKit's mask 26 is 2 + 8 + 16, portrait and both landscapes; the 4 for upside down is
    // absent, in agreement with the refusal above.
    EXPECT_EQ(page->supportedInterfaceOrientations(), 26u);

    // Both are the upright measures, so in landscape they change places: the bars become height
    // wide.
    const double width = UIDeviceIdentifierAddition::screenWidth();
    const double height = UIDeviceIdentifierAddition::mainScreenHeight();
    turn(ui::InterfaceOrientation::LandscapeLeft);
    EXPECT_FALSE(page->isPortrait());
    EXPECT_EQ(page->navBar()->frame(), gfx::Rect(0, 0, height, 44));
    // The three frames must join without a gap. With a width of 320 the page is 212 high and ends
    // at 44 + 212 = 256, which is where the bottom bar begins (320 - 64).
    EXPECT_EQ(page->webView()->frame(), gfx::Rect(0, 44, height, width - 20 - 88));
    EXPECT_EQ(page->bottomToolBar()->frame(), gfx::Rect(0, width - 64, height, 44));
    EXPECT_EQ(page->refreshButton()->frame().x(), height - 40);

    turn(ui::InterfaceOrientation::Portrait);
    // Upright, the same 20 + 88 is taken off the height: 480 would leave 372.
    EXPECT_EQ(page->webView()->frame(), gfx::Rect(0, 44, width, height - 108));
    EXPECT_EQ(page->nextButton()->frame().x(), 142);

    // The navigation, the window and the local pointer each hold the page, so all three let go
    // before the list is read. A remaining owner would keep the page alive, and the closing notice
    // could be missing.
    navigation.reset();
    window->setRootViewController(nullptr);
    page.reset();
    EXPECT_EQ(popShow, (std::vector<int64_t>{13, 12}));
}

TEST_F(KNTesVideoViewControllerTest, TurningTheDeviceTurnsOnlyTheVideoPage) {
    host.setPage("/video", "<html><head><title>视频</title></head><body><p>今晚的比赛集锦</p></body></html>");
    auto browser = KNBaseViewController::make<KNTesWebViewController>(host.url("/video"));
    show(browser);
    // The browser is on top here and refuses, so the call returns false and the status bar must
    // stay as it was.
    EXPECT_FALSE(ui::DeviceRotation::rotateTo(ui::InterfaceOrientation::LandscapeLeft)) << "the browser stays upright";
    EXPECT_EQ(ui::Application::sharedInstance().statusBarOrientation(), ui::InterfaceOrientation::Portrait);

    auto page = KNBaseViewController::make<KNTesVideoViewController>(host.url("/video"));
    navigation->pushViewController(page, false);
    runUntil([&] { return !page->webView()->isLoading(); });
    // The turn is decided by the top screen, so the results below mean something only if the video
    // page is that screen.
    ASSERT_EQ(ui::DeviceRotation::topScreen(), page);
    EXPECT_FALSE(ui::DeviceRotation::rotateTo(ui::InterfaceOrientation::PortraitUpsideDown));
    ASSERT_TRUE(ui::DeviceRotation::rotateTo(ui::InterfaceOrientation::LandscapeLeft));
    const gfx::Size screen = gfx::Screen::size();
    EXPECT_EQ(ui::Application::sharedInstance().statusBarOrientation(), ui::InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(page->interfaceOrientation(), ui::InterfaceOrientation::LandscapeLeft);
    EXPECT_FALSE(page->isPortrait());
    // A real turn swaps the window's sides as well, and the page's bar takes its width from the
    // new shape.
    EXPECT_EQ(window->frame(), gfx::Rect(0, 0, screen.height, screen.width));
    EXPECT_EQ(page->navBar()->frame().width(), screen.height);
    ui::Snapshot::writePng(ui::Snapshot::window(*window, 1), std::filesystem::current_path() / "video_landscape.png");

    ASSERT_TRUE(ui::DeviceRotation::rotateTo(ui::InterfaceOrientation::Portrait));
    EXPECT_TRUE(page->isPortrait());
    EXPECT_EQ(window->frame(), gfx::Rect(0, 0, screen.width, screen.height));
    EXPECT_EQ(page->webView()->frame().width(), screen.width);
}

TEST_F(KNTesVideoViewControllerTest, APagesMoviePlaysFullScreenInEitherShapeAndLeavesThePageUpright) {
    host.setPage("/video", "<html><head><title>视频</title></head><body><p>进球集锦</p>"
                           "<video style='display:block;width:100%' width='16' height='9' src='/clips/goal.mp4'>"
                           "</video></body></html>");
    auto page = KNBaseViewController::make<KNTesVideoViewController>(host.url("/video"));
    show(page);
    // Waits for the body's text and not just the title, because the tap further down needs the
    // movie laid out in its place.
    ASSERT_TRUE(runUntil([&] { return page->webView()->pageText() == "进球集锦"; }));
    // The player's log is shared, and the wait after the tap ends as soon as it is not empty; an
    // old entry would end it too early.
    web::MoviePlayerViewController::resetLog();
    const auto web = page->webView();
    web->layoutIfNeeded();
    // The movie stands under the text, as wide as the page.
    const double y = std::atof(web->stringByEvaluatingJavaScriptFromString(
                                      "(function () { var r = document.querySelector('video').getBoundingClientRect();"
                                      " return r.top + r.height / 2; })()")
                                   .c_str());
    ASSERT_GT(y, 0);
    // The script can answer before the loop has handled what the page told ahead of it (its size among it).
    ASSERT_TRUE(web::WebView::waitUntilIdleForTesting(120, false));
    // The point is in the page view's coordinates and the tap needs the window's, hence the
    // conversion with a null target.
    input().tap(web->pageView()->convertPointTo({160, y}, nullptr));
    ASSERT_TRUE(runUntil([&] { return !web::MoviePlayerViewController::log().empty(); }));
    advanceBy(1);
    // The cast gives null if any other screen is on top, so this also checks that the player has
    // been presented.
    const auto player = std::dynamic_pointer_cast<web::MoviePlayerViewController>(ui::DeviceRotation::topScreen());
    ASSERT_TRUE(player);
    EXPECT_EQ(web::MoviePlayerViewController::log(), std::vector<std::string>{"play " + host.url("/clips/goal.mp4")});

    ASSERT_TRUE(ui::DeviceRotation::rotateTo(ui::InterfaceOrientation::LandscapeLeft));
    EXPECT_FALSE(page->isPortrait()) << "the page under the player follows the status bar";
    // No turn is asked for after this: closing the player must itself bring the page back to
    // portrait and to the upright width.
    player->done();
    advanceBy(1);
    EXPECT_EQ(ui::DeviceRotation::topScreen(), page);
    EXPECT_TRUE(page->isPortrait());
    EXPECT_EQ(page->webView()->frame().width(), gfx::Screen::size().width);
}

} // namespace
