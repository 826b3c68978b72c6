// The in-app browser: opening by address or by name, its layout, the history buttons, refresh during a load,
// and the back button that leaves the screen.

#include "KNClasses/Floors/Components/Browser/KNWebViewController.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"
#include "tests/platform/web/WebHost.h"

#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "platform/web/UrlCache.h"

#include <gtest/gtest.h>

namespace {

// Pushes a browser onto a navigation controller and lets it load pages from a local web host.
// Loading is not tied to the hand-advanced clock, so the tests run the loop until a condition
// holds instead of waiting a fixed time.
class KNWebViewControllerTest : public testsupport::ScreensTest {
protected:
    ~KNWebViewControllerTest() override {
        // Members are destroyed only after this body, so the navigation is let go here, before the
        // cache is removed. The cache is shared by the whole process and would otherwise reach
        // into the next test.
        navigation.reset();
        web::UrlCache::setShared(nullptr);
    }

    // The browser pushed over a plain root screen, shown in the window, with its first page loaded.
    std::shared_ptr<KNWebViewController> open(std::shared_ptr<KNWebViewController> browser, const std::string& path) {
        navigation = KNNavigationController::create(KNBaseViewController::make<KNBaseViewController>());
        window->setRootViewController(navigation);
        navigation->pushViewController(browser, false);
        window->layoutIfNeeded();
        // The request count is needed as well as isLoading(), which is also false before the load
        // has begun. When a path is opened a second time in one test the count is already above
        // zero, and isLoading() alone decides.
        EXPECT_TRUE(runUntil([&] { return host.requests(path) > 0 && !browser->webView()->isLoading(); }));
        return browser;
    }
    gfx::Point center(const ui::View& view) {
        // Taps are given in window coordinates, so the middle of the view's own bounds is
        // converted with a null target.
        return view.convertPointTo({view.bounds().width() / 2, view.bounds().height() / 2}, nullptr);
    }
    bool loaded(const std::shared_ptr<KNWebViewController>& browser, const std::string& path) {
        return runUntil([&] {
            // The request may still be null and is checked before it is read. Comparing the
            // address keeps the previous page, which is also no longer loading, from passing as
            // the new one.
            return !browser->webView()->isLoading() && browser->webView()->request() &&
                   browser->webView()->request()->url == host.url(path);
        });
    }

    webtest::WebHost host;
    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(KNWebViewControllerTest, OpensByNameWithTheAddressAndTheTitleOfItsParameters) {
    // The factory needs both steps before it can build the screen by name: the class must be
    // registered, and the name must be mapped to it.
    KNWebViewController::registerClass();
    ASSERT_TRUE(KNControllerFactory::registerControllerWithURL("KNWebViewController", "KNWebViewController"));
    struct Case {
        base::Value params;
        std::string title;
    };
    const std::vector<Case> cases{
        {base::Dictionary{{"url", base::Value(host.url("/page"))}, {"title", base::Value("帮助")}}, "帮助"},
        // Without a title the bar's title is empty.
        {base::Dictionary{{"url", base::Value(host.url("/page"))}}, ""},
    };
    for (const Case& c : cases) {
        const auto screen = std::dynamic_pointer_cast<KNWebViewController>(
            KNControllerFactory::createControllerWithInfo(KNControllerInitInfo(
                "KNWebViewController", std::string(KNControllerInitInfo::kInitWithParams), {c.params}, 0)));
        ASSERT_NE(screen, nullptr);
        // Requests add up over the passes, so each opening is measured against the count before
        // it. Exactly one more means the page was neither loaded twice nor taken from a cache.
        const int before = host.requests("/page");
        open(screen, "/page");
        EXPECT_EQ(host.requests("/page"), before + 1);
        EXPECT_EQ(screen->navBar()->title(), c.title);
        EXPECT_EQ(screen->navBar()->titleLabel()->text(), c.title);
        EXPECT_EQ(screen->webView()->pageText(), "Welcome\nHello world\nSecond");
    }
}

TEST_F(KNWebViewControllerTest, WebViewUnderTheBarAndToolBarWithThreeButtonsAtTheBottom) {
    const auto browser = open(KNWebViewController::create(host.url("/page"), "网页"), "/page");
    // Below the status bar the view is 548 high: the page fills it between the bar and the tool bar.
    EXPECT_EQ(browser->view()->frame().height(), 548);
    // The bar and the tool bar take 44 points each, which leaves 548 - 88 = 460 for the page, and
    // the tool bar starts at 44 + 460 = 504.
    EXPECT_EQ(browser->webView()->frame(), gfx::Rect(0, 44, 320, 460));
    EXPECT_EQ(browser->bottomToolBar()->frame(), gfx::Rect(0, 504, 320, 44));
    // The buttons are 35 high in a 44-point bar, so 4.5 centres them. They are 137 apart, 35 for
    // the button and 102 for the gap, which leaves 6 points at the right against 5 at the left.
    EXPECT_EQ(browser->gobackButton()->frame(), gfx::Rect(5, 4.5, 35, 35));
    EXPECT_EQ(browser->nextButton()->frame(), gfx::Rect(142, 4.5, 35, 35));
    EXPECT_EQ(browser->refreshButton()->frame(), gfx::Rect(279, 4.5, 35, 35));
    for (const auto& button : {browser->gobackButton(), browser->nextButton(), browser->refreshButton()}) {
        EXPECT_EQ(button->superview(), browser->bottomToolBar());
        // Back and next stay enabled even with no history; a tap then simply does nothing.
        EXPECT_TRUE(button->isEnabled());
        EXPECT_NE(button->imageForState(ui::ControlStateNormal), nullptr);
        EXPECT_NE(button->imageForState(ui::ControlStateHighlighted), nullptr);
    }
    // Last in the list means drawn on top, so the page cannot cover the tool bar.
    EXPECT_EQ(browser->view()->subviews().back(), browser->bottomToolBar());
    EXPECT_FALSE(browser->navBar()->isHidden());
    EXPECT_FALSE(browser->navBar()->backButton()->isHidden());
    writePicture(*window, "web_view_controller");
}

TEST_F(KNWebViewControllerTest, ToolBarButtonsMoveThroughTheHistoryOnlyWhereThereIsSome) {
    const auto browser = open(KNWebViewController::create(host.url("/page"), "网页"), "/page");
    // Nothing behind the first page: the page stays and nothing is asked for.
    input().tap(center(*browser->gobackButton()));
    // Runs whatever the tap may have queued. Checking straight away would also pass if a load were
    // about to start.
    runUntilIdle();
    EXPECT_FALSE(browser->webView()->isLoading());
    EXPECT_EQ(host.requests("/page"), 1);

    net::UrlRequest second;
    second.url = host.url("/second");
    // A second page loaded into the same web view gives the history an entry to go back to.
    browser->webView()->loadRequest(second);
    ASSERT_TRUE(loaded(browser, "/second"));
    input().tap(center(*browser->gobackButton()));
    ASSERT_TRUE(loaded(browser, "/page"));
    input().tap(center(*browser->nextButton()));
    ASSERT_TRUE(loaded(browser, "/second"));
    // Nothing ahead of the last page.
    input().tap(center(*browser->nextButton()));
    runUntilIdle();
    EXPECT_FALSE(browser->webView()->isLoading());
    // The request still names the second page, so the tap on next did not move past the end of the
    // history.
    EXPECT_EQ(browser->webView()->request()->url, host.url("/second"));
}

TEST_F(KNWebViewControllerTest, RefreshDuringALoadStopsItAndLoadsThePageAgain) {
    const auto browser = open(KNWebViewController::create(host.url("/page"), "网页"), "/page");
    input().tap(center(*browser->refreshButton()));
    EXPECT_TRUE(browser->webView()->isLoading());
    // Tapped while the first refresh is under way: that load is stopped and a new one begins at
    // once, so the view is loading again right after the tap.
    input().tap(center(*browser->refreshButton()));
    EXPECT_TRUE(browser->webView()->isLoading());
    // The stopped load's last word may come between the two: the page is waited for, not the first pause.
    ASSERT_TRUE(runUntil([&] {
        return !browser->webView()->isLoading() && browser->webView()->pageText() == "Welcome\nHello world\nSecond";
    }));
    // The first load and at least one refresh. A stopped refresh may or may not have reached the
    // host, so the exact number depends on timing.
    EXPECT_GE(host.requests("/page"), 2);

    // A first page that never arrives: refresh asks for it again instead of leaving a blank page.
    navigation.reset();
    const auto stalled = KNWebViewController::create(host.url("/stall"), "网页");
    // Built by hand because open() waits for the load to end, and this page does not finish
    // loading.
    navigation = KNNavigationController::create(KNBaseViewController::make<KNBaseViewController>());
    window->setRootViewController(navigation);
    navigation->pushViewController(stalled, false);
    window->layoutIfNeeded();
    // Waits until the host has the first request, so that the refresh interrupts a load that is
    // really in progress.
    ASSERT_TRUE(runUntil([&] { return host.requests("/stall") == 1; }));
    EXPECT_TRUE(stalled->webView()->isLoading());
    stalled->refreshWeb();
    EXPECT_TRUE(stalled->webView()->isLoading());
    // A second request shows that refresh asks for the original address even though no page has
    // ever arrived.
    ASSERT_TRUE(runUntil([&] { return host.requests("/stall") == 2; }));
}

TEST_F(KNWebViewControllerTest, BackButtonPopsTheBrowserAloneAnimated) {
    navigation = KNNavigationController::create(KNBaseViewController::make<KNBaseViewController>());
    window->setRootViewController(navigation);
    // A screen between the root and the browser tells popping one screen from popping to the root,
    // which would leave one controller instead of two.
    const auto middle = KNBaseViewController::make<KNNavigationViewController>();
    navigation->pushViewController(middle, false);
    const auto browser = KNWebViewController::create(host.url("/page"), "网页");
    navigation->pushViewController(browser, false);
    window->layoutIfNeeded();
    ASSERT_TRUE(runUntil([&] { return !browser->webView()->isLoading(); }));

    input().tap(center(*browser->navBar()->backButton()));
    // The pop is animated, so time has to pass before the stack is checked.
    advanceBy(1);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->viewControllers().back(), middle);
}

} // namespace
