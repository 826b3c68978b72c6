/*
 * Tests of hybrid pages run here with the process-wide Tessel settings pointed at a local web
 * host, and the destructor puts back what the constructor saved. A test registers pages with the
 * host, pushes a screen with show(), and then lets the clock or the loop run until the page has
 * loaded and its bridge queue has been taken. The settings, the shared URL caches and the URL
 * opener outlive a single test, so a new change to them needs its undo in the destructor too.
 */
#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "tests/KCCommon/NetworkSettle.h"

#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Tessel/Module/TesselModule.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "platform/device/UrlOpener.h"
#include "platform/ui/Application.h"
#include "platform/web/UrlCache.h"
#include "platform/web/WebView.h"

#include <cstdio>

namespace testsupport {

TesselPageTest::TesselPageTest() {
    TesselSettings& settings = TesselSettings::shareInstance();
    // The copies must be taken before addTestingHost() below, or the destructor would restore a
    // host list that still holds this test's address.
    savedPlugins_ = settings.pluginSettings();
    savedHosts_ = settings.hostArray();
    savedDefaultHost_ = settings.defaultHost();
    savedMap_ = settings.urlMapSettings();
    settings.additionalQuery().clear();
    settings.addTestingHost(hostName());
    TesselURLCache::setSharedURLCache(std::make_shared<TesselURLCache>(
        TesselURLCache::kDefaultMemoryCapacity, TesselURLCache::kDefaultDiskCapacity, dir.path()));
    TesselModule::registerClasses();
}

TesselPageTest::~TesselPageTest() {
    // The fixture lets go of its screens while the test's settings are still in force.
    navigation.reset();
    TesselSettings& settings = TesselSettings::shareInstance();
    settings.setPluginSettings(savedPlugins_);
    settings.setHostArray(savedHosts_);
    settings.setDefaultHost(savedDefaultHost_);
    settings.setUrlMapSettings(savedMap_);
    settings.additionalQuery().clear();
    TesselURLCache::setSharedURLCache(nullptr);
    web::UrlCache::setShared(nullptr);
    device::UrlOpener::reset();
}

std::string TesselPageTest::hostName() const {
    const std::string url = host.url("");
    return url.substr(std::string_view("http://").size());
}

void TesselPageTest::show(const std::shared_ptr<ui::ViewController>& page) {
    // A plain controller is the root, so the page under test is a pushed screen with something
    // beneath it.
    navigation = KNNavigationController::create(KNBaseViewController::make<KNBaseViewController>());
    window->setRootViewController(navigation);
    navigation->pushViewController(page, false);
    window->layoutIfNeeded();
}

std::string TesselPageTest::foreignUrl(const std::string& path) const {
    std::string url = host.url(path);
    return url.replace(url.find("127.0.0.1"), std::string_view("127.0.0.1").size(), "localhost");
}

void TesselPageTest::serveHostilePage(const std::string& path, const std::string& service) {
    // The queue is encoded twice: a JSON array of strings, each holding a command object. `served`
    // makes a second read return an empty array, so the command is handed out once. The service
    // goes unescaped into a single-quoted script string and must contain no quote.
    host.setPage(path, R"(<html><head><script>
        var answers = [];
        var served = false;
        Tessel = {
            getAndClearQueuedCommands: function () {
                if (served) {
                    return '[]';
                }
                served = true;
                return JSON.stringify([JSON.stringify({className: ')" +
                           service + R"(', methodName: 'echo',
                                                       arguments: ['stolen'], options: {text: 'secret'}})]);
            },
            callbackSuccess: function (id) { answers.push('ok ' + id); },
            callbackError: function (id) { answers.push('error ' + id); }
        };
        location = 'tes://flush';
        </script><script src="/stall"></script></head><body>foreign</body></html>)");
}

void TesselPageTest::serveLinkPage(const std::string& path, const std::string& target) {
    // The target lands unescaped in a single-quoted attribute, so it must contain no single quote.
    host.setPage(path, "<html><body><p>one</p><p>two</p><p>three</p><p>four</p><p>five</p><a href='" + target +
                           "'>further reading</a></body></html>");
}

void TesselPageTest::tapLastLine(web::WebView& webView) {
    window->layoutIfNeeded();
    // The page's last link, where the page laid it out.
    const std::string at = webView.stringByEvaluatingJavaScriptFromString(
        "(function () { var links = document.querySelectorAll('a'); if (!links.length) return '';"
        " var r = links[links.length - 1].getBoundingClientRect();"
        " return (r.left + 4) + ' ' + (r.top + window.scrollY + r.height / 2); })()");
    double x = 0;
    double y = 0;
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(std::sscanf(at.c_str(), "%lf %lf", &x, &y), 2) << "the page has a link";
    // The script can answer before the loop has handled what the page told ahead of it (its size among it).
    ASSERT_TRUE(web::WebView::waitUntilIdleForTesting(120, false));
    input().tap(webView.pageView()->convertPointTo({x, y}, nullptr));
}

bool TesselPageTest::loadedWithin(double seconds, const std::function<bool()>& done) {
    return stepClockUntil(
        seconds, 0.5, [] { EXPECT_TRUE(netvanetest::settleNetwork()); }, done);
}

namespace {

void tesselPageWebViews(const std::shared_ptr<ui::View>& view, std::vector<std::shared_ptr<web::WebView>>& found) {
    if (auto webView = std::dynamic_pointer_cast<web::WebView>(view)) {
        found.push_back(std::move(webView));
        // The search does not descend into a web view, so one nested in another is not collected.
        return;
    }
    for (const auto& child : view->subviews()) {
        tesselPageWebViews(child, found);
    }
}

} // namespace

int TesselPageTest::runUntilIdle() {
    std::vector<std::shared_ptr<web::WebView>> webViews;
    for (const auto& shown : ui::Application::sharedInstance().windows()) {
        tesselPageWebViews(shown, webViews);
    }
    // A page under another screen is out of the window and still talks to the client.
    if (navigation) {
        for (const auto& screen : navigation->viewControllers()) {
            // isViewLoaded() comes first so that view() is not asked of a screen without one.
            // Views that have a window are skipped, as the loop above covers the application's
            // windows.
            if (screen->isViewLoaded() && !screen->view()->window()) {
                tesselPageWebViews(screen->view(), webViews);
            }
        }
    }
    for (const auto& webView : webViews) {
        // A page whose queue the client refuses to read keeps it: that wait ends by time.
        runUntil(
            [&] {
                // A page without the bridge or its counter answers 0 and is not waited for.
                return webView->stringByEvaluatingJavaScriptFromString(
                           "window.Tessel && Tessel.queuedCommandCount ? Tessel.queuedCommandCount() : 0") == "0";
            },
            5);
    }
    EXPECT_TRUE(web::WebView::waitUntilIdleForTesting(30, false));
    // The base's round comes last, so it can run work that the engine's reports left on the loop.
    return ScreensTest::runUntilIdle();
}

void TesselPageTest::addPlugin(const std::string& service, const std::string& className) {
    TesselSettings& settings = TesselSettings::shareInstance();
    base::Value plugins = settings.pluginSettings();
    plugins.set(service, base::Value(className));
    settings.setPluginSettings(std::move(plugins));
}

} // namespace testsupport
