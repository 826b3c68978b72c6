// The product page: its layout and overlay states, cache-then-server loading, the blank page, and its own
// link rules.

#include "KNClasses/Floors/TesselPage/KNTesViewController.h"

#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Tessel/Module/TesselModule.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "platform/base/NotificationCenter.h"
#include "platform/device/UrlOpener.h"
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A product page that is not the plain class: it starts its own loads.
class CachedPage : public KNTesViewController {
public:
    using KNTesViewController::KNTesViewController;
    // The count goes up before the base class ends the cached load. A test that waits for
    // cacheEnds therefore also waits for settled() before it looks at the page.
    void stopLoadingFromCache() override {
        ++cacheEnds;
        KNTesViewController::stopLoadingFromCache();
    }
    bool shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                    web::NavigationType type) override {
        asked.push_back(request.url);
        return KNTesViewController::shouldStartLoadWithRequest(webView, request, type);
    }
    int cacheEnds = 0;
    std::vector<std::string> asked;
};

// Host, page and window come from the shared fixture. The tests differ in whether the member is
// signed in, whether the network is reachable, and whether the page class starts its own load.
class KNTesViewControllerTest : public testsupport::TesselPageTest {
protected:
    KNTesViewControllerTest() {
        host.setPage("/feed",
                     "<html><head><title>新鲜事</title></head><body><p>第一条新鲜事</p><p>第二条</p></body></html>");
    }
    // Tests that skip this run as a visitor, for whom a plain http link ends in a request to sign
    // in rather than in the link being handled.
    void signIn() {
        const auto user = KCMainUser::sharedInstance();
        user->setSessionKey(std::string("session"));
        user->setUserSecretKey(std::string("secret"));
        user->setTicket(std::string("ticket-1"));
    }
    // Reads the title of the document itself, not of the navigation bar. The two differ while the
    // blank page is up, and the offline test relies on that.
    std::string title(const std::shared_ptr<KNTesViewController>& page) {
        return page->webView()->stringByEvaluatingJavaScriptFromString("document.title");
    }
    // All three must be idle at the same moment: the web view can be done with a cached page while
    // the server's copy is still on its way. It cannot tell a finished load from one not yet
    // begun, so callers first wait for a sign of progress where that matters.
    bool settled(const std::shared_ptr<KNTesViewController>& page) {
        return loadedWithin(
            30, [&] { return !page->webView()->isLoading() && !page->isLoading() && !page->engine()->operation(); });
    }
};

TEST_F(KNTesViewControllerTest, APlainPageLoadsFromTheServerBehindTheLoadingOverlay) {
    // Set before the page is made, so that its first request already carries the parameter.
    TesselSettings::shareInstance().additionalQuery().set("sid", base::Value("ticket-1"));
    const auto page = KNBaseViewController::make<KNTesViewController>(host.url("/feed?from=menu"));
    show(page);
    ASSERT_NE(page->overlayView(), nullptr);
    // Checked straight after show(), before the test waits for anything; once the page has loaded
    // the status is back to none.
    EXPECT_EQ(page->overlayView()->status(), KNOverlayView::kStatusLoading);
    EXPECT_EQ(page->overlayView()->label()->text(), "努力加载中...");
    writePicture(*window, "tes_page_loading");

    ASSERT_TRUE(runUntil([&] { return title(page) == "新鲜事"; }));
    ASSERT_TRUE(settled(page));
    EXPECT_EQ(page->overlayView()->status(), KNOverlayView::kStatusNone);
    EXPECT_EQ(page->navBar()->title(), "新鲜事");
    // The address already has a query, so sid is joined with "&" and not "?". Its value is
    // percent-encoded down to the hyphen: "ticket-1" becomes "ticket%2D1".
    EXPECT_EQ(page->urlString(), host.url("/feed?from=menu&sid=ticket%2D1"));
    // Not cached: the plain page loads uncached.
    EXPECT_FALSE(TesselURLCache::sharedURLCache()->hasCacheForURLString(page->urlString()));

    // Geometry: the bar on top, the page below it, the overlay in the middle; the overlay shows through the page.
    EXPECT_EQ(page->navBar()->frame(), gfx::Rect(0, 0, 320, 44));
    // The web view fills what the bar leaves: it starts at 44 and is 504 high, so it ends at 548,
    // the height used for the overlay below.
    EXPECT_EQ(page->webView()->frame(), gfx::Rect(0, 44, 320, 504));
    EXPECT_EQ(page->backgroundView()->frame(), gfx::Rect(0, 44, 320, 504));
    // Sits in the bottom right corner: 280 + 40 = 320 across and 508 + 40 = 548 down.
    EXPECT_EQ(page->quickRefreshButton()->frame(), gfx::Rect(280, 508, 40, 40));
    // The overlay is centred in 548 and then moved down by 20: (548 - 182) * 0.5 = 183, so its top
    // is at 203.
    EXPECT_EQ(page->overlayView()->frame(), gfx::Rect(0, (548 - 182) * 0.5 + 20, 320, 182));
    const auto& stack = page->view()->subviews();
    // Subviews run from back to front, so a smaller index lies further behind. The overlay has to
    // be above the background yet below the web view, and the bar above them all.
    const auto position = [&](const std::shared_ptr<ui::View>& view) {
        return std::find(stack.begin(), stack.end(), view) - stack.begin();
    };
    EXPECT_LT(position(page->backgroundView()), position(page->overlayView()));
    EXPECT_LT(position(page->overlayView()), position(page->webView()));
    EXPECT_LT(position(page->webView()), position(page->navBar()));
    writePicture(*window, "tes_page_loaded");
}

TEST_F(KNTesViewControllerTest, CacheThenServerShowsTheCachedPageThenRefreshes) {
    // The three pages below share this one address because the cached copy is looked up by it.
    const std::string address = host.url("/feed");
    {
        // Nothing cached: the blank page under the loading overlay, then the server's page, which is stored.
        const auto first = KNBaseViewController::make<CachedPage>(address);
        show(first);
        // Showing the page does not load it here; unlike the plain class it needs this call.
        first->loadWithCacheThenServer();
        EXPECT_EQ(first->overlayView()->status(), KNOverlayView::kStatusLoading);
        ASSERT_TRUE(runUntil([&] { return title(first) == "新鲜事"; }));
        ASSERT_TRUE(settled(first));
        // The starting point for the later counts: one request for the first page, two after the
        // refresh, and still two offline.
        EXPECT_EQ(host.requests("/feed"), 1);
        EXPECT_TRUE(TesselURLCache::sharedURLCache()->hasCacheForURLString(address));
        EXPECT_EQ(first->overlayView()->status(), KNOverlayView::kStatusNone);
    }
    // The first page's variable is out of scope by now, so what this one shows at first comes from
    // the stored copy and not from a page still held.
    const auto second = KNBaseViewController::make<CachedPage>(address);
    show(second);
    second->loadWithCacheThenServer();
    EXPECT_TRUE(second->needLoadFromServerAfterCacheLoaded());
    // Waiting for the cached load to end comes first, then for everything to settle. Otherwise the
    // request count could be read before the refresh has reached the host.
    ASSERT_TRUE(runUntil([&] { return second->cacheEnds == 1; }));
    ASSERT_TRUE(settled(second));
    EXPECT_EQ(title(second), "新鲜事");
    EXPECT_EQ(host.requests("/feed"), 2) << "the cached page is refreshed from the server";

    // Offline the cached page stays and nothing goes to the server.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    const auto offline = KNBaseViewController::make<CachedPage>(address);
    show(offline);
    offline->loadWithCacheThenServer();
    // The cached load is ended offline too, although no server load follows it.
    ASSERT_TRUE(runUntil([&] { return offline->cacheEnds == 1; }));
    ASSERT_TRUE(settled(offline));
    EXPECT_EQ(title(offline), "新鲜事");
    // The flag is still true because no document from the server has replaced the cached one. The
    // script result comes back as text, hence the quotes.
    EXPECT_EQ(offline->webView()->stringByEvaluatingJavaScriptFromString("Tessel.isLoadingFromCache"), "true");
    EXPECT_EQ(host.requests("/feed"), 2);
}

TEST_F(KNTesViewControllerTest, OfflineWithoutACopyTheErrorShowsThroughTheBlankPage) {
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    const auto page = KNBaseViewController::make<CachedPage>(host.url("/feed"));
    show(page);
    // Gives the bar a title to lose. Without it the check below could not show that the blank
    // page's own title is kept out of the bar.
    page->setTitle("新鲜事");
    page->loadWithCacheThenServer();
    ASSERT_TRUE(runUntil([&] { return title(page) == KNTesViewController::kBlankPageTitle; }));
    ASSERT_TRUE(settled(page));
    EXPECT_EQ(page->overlayView()->status(), KNOverlayView::kStatusError);
    EXPECT_EQ(page->overlayView()->label()->text(), "网络不给力，请稍后再试");
    // The blank page is not a page: the title and the overlay stay.
    EXPECT_EQ(page->navBar()->title(), "新鲜事");
    // The bridge object is not put into the blank page, so its scripts would find no Tessel.
    EXPECT_EQ(page->webView()->stringByEvaluatingJavaScriptFromString("typeof Tessel"), "undefined");
    EXPECT_EQ(host.requests("/feed"), 0);
    writePicture(*window, "tes_page_offline");
}

TEST_F(KNTesViewControllerTest, AForeignPageOpenedInFrameCannotDriveTheBridge) {
    serveHostilePage("/evil", "com.test.none");
    // The inframe=1 mark lets the link be followed inside the page although nobody is signed in;
    // without it a visitor would be asked to sign in and the foreign document would never run.
    serveLinkPage("/links", foreignUrl("/evil?inframe=1"));
    const auto page = KNBaseViewController::make<CachedPage>(host.url("/links"));
    show(page);
    page->loadForNormarlRequestByURLString(host.url("/links"));
    ASSERT_TRUE(settled(page));
    tapLastLine(*page->webView());
    // The foreign document runs and asks for a flush.
    ASSERT_TRUE(runUntil([&] { return std::ranges::count(page->asked, "tes://flush") > 0; }));
    // Gives a late answer the time to arrive; the checks below look for something that must not
    // happen.
    runUntilIdle();
    EXPECT_EQ(page->webView()->documentURL(), foreignUrl("/evil?inframe=1"));
    // Not even the answer that no plug-in runs the command reaches the foreign page.
    EXPECT_EQ(page->webView()->stringByEvaluatingJavaScriptFromString("answers.join()"), "");
    EXPECT_TRUE(page->pluginObjects().empty());
}

TEST_F(KNTesViewControllerTest, ALinkToAnotherSiteOpensInTheDesktopsBrowserAndNeverInTheClient) {
    TesselModule::install();
    // A visitor's click would stop at the sign-in request and never reach the rule for foreign
    // links.
    signIn();
    host.setPage("/elsewhere", "<html><head><title>别处</title></head><body>elsewhere</body></html>");
    serveLinkPage("/links", foreignUrl("/elsewhere"));
    const auto page = KNBaseViewController::make<CachedPage>(host.url("/links"));
    show(page);
    page->loadForNormarlRequestByURLString(host.url("/links"));
    ASSERT_TRUE(settled(page));
    // Remembered before the tap, to show afterwards that the page stayed where it was.
    const auto shown = page->webView()->documentURL();
    // A precondition of the whole test: if the web view could show this site itself, the link
    // would not have to leave the client.
    ASSERT_FALSE(web::WebView::showsSite(foreignUrl("/elsewhere")));

    tapLastLine(*page->webView());
    // The text after the assertion is built only when the wait fails. It lists the current
    // document and each address the page was asked about, which tells how far the link got.
    ASSERT_TRUE(runUntil([&] { return !device::UrlOpener::opened().empty(); })) << [&] {
        std::string seen = page->webView()->documentURL().value_or("-");
        for (const auto& url : page->asked) {
            seen += " | " + url;
        }
        return seen;
    }();
    // Lets any load the tap may have started finish, so that the checks below do not pass merely
    // by being early.
    ASSERT_TRUE(settled(page));
    EXPECT_EQ(device::UrlOpener::opened(), std::vector<std::string>{foreignUrl("/elsewhere")});
    EXPECT_EQ(host.requests("/elsewhere"), 0);
    EXPECT_EQ(page->webView()->documentURL(), shown);
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_EQ(page->presentedViewController(), nullptr) << "no in-app browser is left blank";
    // Both the page and the navigation controller are checked, since a screen could have been
    // presented from either.
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
}

TEST_F(KNTesViewControllerTest, LinkRules) {
    const auto page = KNBaseViewController::make<KNTesViewController>(host.url("/feed"));
    show(page);
    ASSERT_TRUE(settled(page));
    // Asks for the decision alone, without starting a load. True means the web view may follow the
    // link itself; false means it was refused or handled elsewhere.
    auto decide = [&](const std::string& url) {
        net::UrlRequest request;
        request.url = url;
        return page->shouldStartLoadWithRequest(*page->webView(), request, web::NavigationType::LinkClicked);
    };
    int actionLogins = 0;
    const auto token = base::NotificationCenter::defaultCenter().addObserver(
        kNotificationShowActionLogin, [&](const base::Notification&) { ++actionLogins; });

    // Signed out: an http link asks for a sign-in instead.
    EXPECT_FALSE(decide("http://foreign.test/a"));
    EXPECT_EQ(actionLogins, 1);
    // inframe links are followed at once.
    EXPECT_TRUE(decide("http://foreign.test/frame?inframe=1"));

    // Must come after the visitor's cases above: from here on http links no longer ask for a
    // sign-in.
    signIn();
    // A user-name link whose last path component is not a positive number is an ordinary (foreign) link.
    for (const std::string path : {"/u/0", "/u/abc"}) {
        EXPECT_FALSE(decide("http://foreign.test" + path + "?native_username=Li"));
    }
    // Still the one from the visitor's link, so the two refusals after signing in did not ask for
    // another.
    EXPECT_EQ(actionLogins, 1);
}

} // namespace
