// The media advert panel: which addresses get the member's ticket, and the overlay's states as a page loads,
// arrives or fails.

#include "KNClasses/NewsFeed/KNMediaAdvertWebView.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KCCommon/KCMainUser.h"

#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Checks the advert panel in two steps: which addresses are extended with the member's ticket, and
// how the overlay follows the web view's callbacks. The fixture sets the web host and the ticket
// before each test, and takes the host out of the environment afterwards so that later tests in
// the process don't see it. The overlay part calls the callbacks by hand, in the order start,
// fail, start, finish, so no page has to load.
class MediaAdvertTest : public testsupport::ScreensTest {
protected:
    MediaAdvertTest() {
        setenv("KELVOR_WEB_HOST", "www.kelvor.com", 1);
        KCMainUser::sharedInstance()->setTicket(std::string("T1"));
    }
    ~MediaAdvertTest() override { unsetenv("KELVOR_WEB_HOST"); }
};

TEST_F(MediaAdvertTest, PagesOfTheOwnSiteCarryTheTicketAndTheOverlayFollowsTheLoad) {
    const struct {
        std::string url;
        std::string asked;
    } cases[] = {
        {"http://m.kelvor.com/ad/1", "http://m.kelvor.com/ad/1?no_share=1&sid=T1"},
        // A query of its own does not change the rule.
        {"http://m.kelvor.com/ad/1?a=2", "http://m.kelvor.com/ad/1?a=2?no_share=1&sid=T1"},
        {"http://media.example.org/v/3", "http://media.example.org/v/3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KNMediaAdvertWebView::advertUrl(c.url), c.asked);
    }

    const auto panel = KNMediaAdvertWebView::create({0, 0, 320, 400});
    window->addSubview(panel);
    const auto& overlay = panel->overlayview();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->status(), KNOverlayView::kStatusNone);
    // An idle overlay must not take the touches meant for the page.
    EXPECT_FALSE(overlay->isUserInteractionEnabled());
    auto& page = *panel->webView();
    panel->webViewDidStartLoad(page);
    EXPECT_EQ(overlay->status(), KNOverlayView::kStatusLoading);
    EXPECT_EQ(panel->subviews().back(), overlay) << "the overlay covers the page while it loads";
    EXPECT_EQ(overlay->label()->text(), KNMediaAdvertWebView::kLoadingText);
    panel->didFailLoadWithError(page, net::Error(std::string(net::kURLErrorDomain), -1009));
    EXPECT_EQ(overlay->status(), KNOverlayView::kStatusError);
    EXPECT_EQ(overlay->label()->text(), KNMediaAdvertWebView::kErrorText);
    // Starts again from the error state, so the finish below has to clear an overlay that has
    // already shown a failure.
    panel->webViewDidStartLoad(page);
    panel->webViewDidFinishLoad(page);
    EXPECT_EQ(overlay->status(), KNOverlayView::kStatusNone);
    // The status alone would not show that the overlay has stopped being drawn, so its
    // transparency is checked as well.
    EXPECT_DOUBLE_EQ(overlay->alpha(), 0);
}

} // namespace
