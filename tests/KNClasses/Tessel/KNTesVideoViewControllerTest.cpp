// The video page turns with the status bar: in landscape the bars and the page take the wide screen and the
// bar's buttons wait for portrait; the message pop-ups stay off while the page lives.

#include "KNClasses/Tessel/KNTesVideoViewController.h"

#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "platform/ui/StatusBar.h"

#include <gtest/gtest.h>

namespace {

class KNTesVideoViewControllerTest : public testsupport::TesselPageTest {
protected:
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
            const auto state = notice.objectAs<const base::Value>();
            popShow.push_back(state ? state->asInt64().value_or(0) : 0);
        });
    host.setPage("/video", "<html><head><title>视频</title></head><body>视频</body></html>");
    auto page = KNBaseViewController::make<KNTesVideoViewController>(host.url("/video"));
    show(page);
    EXPECT_TRUE(page->shouldAutorotate());
    EXPECT_FALSE(page->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::PortraitUpsideDown));
    EXPECT_EQ(page->supportedInterfaceOrientations(), 26u);

    const double width = UIDeviceIdentifierAddition::screenWidth();
    const double height = UIDeviceIdentifierAddition::mainScreenHeight();
    turn(ui::InterfaceOrientation::LandscapeLeft);
    EXPECT_FALSE(page->isPortrait());
    EXPECT_EQ(page->navBar()->frame(), gfx::Rect(0, 0, height, 44));
    EXPECT_EQ(page->webView()->frame(), gfx::Rect(0, 44, height, width - 20 - 88));
    EXPECT_EQ(page->bottomToolBar()->frame(), gfx::Rect(0, width - 64, height, 44));
    EXPECT_EQ(page->refreshButton()->frame().x(), height - 40);

    turn(ui::InterfaceOrientation::Portrait);
    EXPECT_EQ(page->webView()->frame(), gfx::Rect(0, 44, width, height - 108));
    EXPECT_EQ(page->nextButton()->frame().x(), 142);

    navigation.reset();
    window->setRootViewController(nullptr);
    page.reset();
    EXPECT_EQ(popShow, (std::vector<int64_t>{13, 12}));
}

} // namespace
