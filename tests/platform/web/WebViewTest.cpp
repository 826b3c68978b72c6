#include "platform/web/WebView.h"

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/ui/Application.h"
#include "platform/ui/DeviceRotation.h"
#include "platform/ui/Snapshot.h"
#include "platform/web/MoviePlayerViewController.h"
#include "platform/web/UrlCache.h"
#include "tests/platform/net/OversizedReplies.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/platform/web/WebHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using web::NavigationType;

// A delegate that writes down what it is told and refuses the URLs the test names.
class Recorder : public web::WebViewDelegate {
public:
    std::vector<std::string> events;
    std::vector<std::pair<NavigationType, std::string>> asked;
    std::function<bool(const std::string& url)> allow = [](const std::string&) { return true; };
    int ends = 0;

    bool shouldStartLoadWithRequest(web::WebView&, const net::UrlRequest& request, NavigationType type) override {
        asked.emplace_back(type, request.url);
        return allow(request.url);
    }
    void webViewDidStartLoad(web::WebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(web::WebView&) override {
        events.push_back("finish");
        ++ends;
    }
    void didFailLoadWithError(web::WebView&, const net::Error& error) override {
        events.push_back("fail " + error.domain() + " " + std::to_string(error.code()));
        ++ends;
    }
};

class WebViewTest : public testsupport::UiTest {
protected:
    WebViewTest() {
        webView = web::WebView::create({0, 0, 320, 480});
        webView->setDelegate(recorder);
    }
    ~WebViewTest() override { web::UrlCache::setShared(nullptr); }

    // Runs the loop until the load in progress has finished or failed.
    bool waitForEnd() {
        const int before = recorder->ends;
        return runUntil([&] { return recorder->ends > before; });
    }
    void load(const std::string& path) {
        webView->loadRequest({.url = host.url(path)});
        ASSERT_TRUE(waitForEnd());
    }
    std::string eval(const std::string& script) { return webView->stringByEvaluatingJavaScriptFromString(script); }

    webtest::WebHost host;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<web::WebView> webView;
};

TEST_F(WebViewTest, LoadsAPageRunsItsScriptsInOrderAndLaysOutItsText) {
    web::WebView::setUserAgent("KelvorTest/1.0");
    webView->loadRequest({.url = host.url("/page")});
    EXPECT_TRUE(webView->isLoading());
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    ASSERT_EQ(recorder->asked.size(), 1u);
    EXPECT_EQ(recorder->asked[0], std::make_pair(NavigationType::Other, host.url("/page")));
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(webView->request()->url, host.url("/page"));
    // The external script ran between the two inline ones.
    EXPECT_EQ(eval("order.join(',')"), "inline,external,after");
    EXPECT_EQ(eval("document.title"), "First page");
    EXPECT_EQ(webView->pageText(), "Welcome\nHello world\nSecond");
    EXPECT_EQ(host.lastUserAgent(), "KelvorTest/1.0");
    EXPECT_EQ(eval("navigator.userAgent"), "KelvorTest/1.0");
    EXPECT_EQ(eval("location.pathname + '|' + location.hostname"), "/page|127.0.0.1");
}

TEST_F(WebViewTest, ARedirectTargetIsAskedForAndBecomesThePageAddress) {
    load("/redirect");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    ASSERT_EQ(recorder->asked.size(), 2u);
    EXPECT_EQ(recorder->asked[1], std::make_pair(NavigationType::Other, host.url("/second")));
    EXPECT_EQ(webView->request()->url, host.url("/second"));
    EXPECT_EQ(eval("location.href"), host.url("/second"));

    // Refusing where the redirect leads interrupts the load; the page shown stays.
    recorder->allow = [](const std::string& url) { return url.find("/second") == std::string::npos; };
    recorder->events.clear();
    webView->loadHTMLString("<p>kept</p>", "http://example.invalid/");
    runUntilIdle();
    load("/redirect");
    EXPECT_EQ(recorder->events.back(), "fail WebKitErrorDomain 102");
    EXPECT_EQ(webView->pageText(), "kept");
}

TEST_F(WebViewTest, APagePastItsCapFailsAsItArrives) {
    nettest::OversizedReplies host;
    const std::string tooLarge = "fail " + std::string(net::kURLErrorDomain) + " " +
                                 std::to_string(int64_t(net::URLErrorCode::DataLengthExceedsMaximum));
    constexpr int64_t kGiB = int64_t(1) << 30;
    constexpr int64_t kMiB = int64_t(1) << 20;
    struct Case {
        std::string path;
        int64_t cap;
        bool fails;
    };
    const Case cases[] = {
        // A gigabyte, with and without its length announced, against the page cap.
        {"/plain/" + std::to_string(kGiB), net::ReplyCaps::kPage, true},
        {"/announced/" + std::to_string(kGiB), net::ReplyCaps::kPage, true},
        // A cap set smaller: one byte over it and right at it.
        {"/plain/" + std::to_string(kMiB + 1), kMiB, true},
        {"/plain/" + std::to_string(kMiB), kMiB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const uint64_t before = host.sent();
        net::UrlRequest request;
        request.url = host.url(c.path);
        request.maxBodyBytes = c.cap;
        webView->loadRequest(request);
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(recorder->events.back(), c.fails ? tooLarge : "finish");
        // Given up as it came: what left the host is the cap and what the sockets held meanwhile.
        EXPECT_LT(host.sent() - before, uint64_t(c.cap) + 64 * kMiB);
    }
    EXPECT_EQ(webView->documentURL(), host.url("/plain/" + std::to_string(kMiB)));
}

TEST_F(WebViewTest, FailuresAreToldAndKeepThePageShown) {
    webView->loadHTMLString("<p>before</p>", "http://example.invalid/");
    runUntilIdle();

    // A stalled server times out on the run loop's clock.
    webView->loadRequest({.url = host.url("/stall"), .timeoutInterval = 10});
    ASSERT_TRUE(runUntil([&] { return host.requests("/stall") == 1; }));
    const int before = recorder->ends;
    advanceBy(9);
    EXPECT_TRUE(webView->isLoading());
    advanceBy(2);
    ASSERT_TRUE(runUntil([&] { return recorder->ends > before; }));
    EXPECT_EQ(recorder->events.back(), "fail NSURLErrorDomain -1001");
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(webView->pageText(), "before");

    // A scheme that nobody handles.
    webView->loadRequest({.url = "bridge://nothing"});
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->events.back(), "fail NSURLErrorDomain -1002");

    // A refused connection.
    host.refuseConnections();
    webView->loadRequest({.url = host.url("/page")});
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->events.back(), "fail NSURLErrorDomain -1004");
    EXPECT_EQ(webView->pageText(), "before");
    EXPECT_FALSE(webView->canGoForward());
}

TEST_F(WebViewTest, AnHttpErrorStatusShowsTheServersPage) {
    load("/nowhere");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(eval("document.title"), "Not Found");
    EXPECT_EQ(webView->pageText(), "No such page");
}

TEST_F(WebViewTest, ARefusedNavigationLoadsNothing) {
    recorder->allow = [](const std::string&) { return false; };
    webView->loadRequest({.url = host.url("/page")});
    runUntilIdle();
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_FALSE(webView->isLoading());
    EXPECT_FALSE(webView->request());
    EXPECT_EQ(host.requests("/page"), 0);
}

TEST_F(WebViewTest, ScriptAssignmentsOfLocationAreAskedForAfterTheScriptReturns) {
    recorder->allow = [](const std::string& url) { return !url.starts_with("bridge:"); };
    host.setPage("/bridge", "<html><body><p>bridged</p><script>"
                            "location.href = 'bridge://first'; location.href = 'bridge://flush?x=1';"
                            "var after = 'ran';</script></body></html>");
    load("/bridge");
    runUntilIdle();
    // The last assignment of the script wins, asked after the script ran; the refusal keeps the page.
    ASSERT_EQ(recorder->asked.size(), 2u);
    EXPECT_EQ(recorder->asked[1], std::make_pair(NavigationType::Other, std::string("bridge://flush?x=1")));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(eval("after"), "ran");

    // Evaluated from native code the same way, and a relative address resolves against the page.
    const int ends = recorder->ends;
    eval("window.location = 'second'");
    EXPECT_EQ(recorder->asked.size(), 2u);
    ASSERT_TRUE(runUntil([&] { return recorder->ends > ends; }));
    ASSERT_EQ(recorder->asked.size(), 3u);
    EXPECT_EQ(recorder->asked[2].second, host.url("/second"));
    EXPECT_EQ(eval("document.title"), "Second page");
}

TEST_F(WebViewTest, ATappedLinkIsAskedForAsLinkClicked) {
    auto window = showKeyWindow();
    window->addSubview(webView);
    recorder->allow = [](const std::string& url) { return !url.starts_with("bridge:"); };
    webView->loadHTMLString("<a href='bridge://tapped?id=7'>Bridge link</a><br><br><br>"
                            "<a href=' second '>Relative link</a>",
                            host.url("/base/"));
    runUntilIdle();
    EXPECT_TRUE(ui::Snapshot::writePng(ui::Snapshot::view(*webView), "web_view_links.png"));
    // The first line of text starts at the page's margin.
    input().tap({20, 14});
    ASSERT_EQ(recorder->asked.size(), 2u);
    EXPECT_EQ(recorder->asked[1], std::make_pair(NavigationType::LinkClicked, std::string("bridge://tapped?id=7")));
    // Text that is no link does nothing.
    input().tap({300, 14});
    EXPECT_EQ(recorder->asked.size(), 2u);
    EXPECT_FALSE(webView->isLoading());

    input().tap({20, webView->scrollView()->contentSize().height - 14});
    ASSERT_EQ(recorder->asked.size(), 3u);
    EXPECT_EQ(recorder->asked[2], std::make_pair(NavigationType::LinkClicked, host.url("/base/second")));
    EXPECT_TRUE(webView->isLoading());
}

TEST_F(WebViewTest, HistoryMovesBackForwardAndReloads) {
    EXPECT_FALSE(webView->canGoBack());
    load("/page");
    load("/second");
    ASSERT_TRUE(webView->canGoBack());
    EXPECT_FALSE(webView->canGoForward());

    webView->goBack();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->asked.back(), std::make_pair(NavigationType::BackForward, host.url("/page")));
    EXPECT_EQ(eval("document.title"), "First page");
    EXPECT_FALSE(webView->canGoBack());
    EXPECT_TRUE(webView->canGoForward());

    webView->reload();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->asked.back(), std::make_pair(NavigationType::Reload, host.url("/page")));
    EXPECT_EQ(host.requests("/page"), 3);
    EXPECT_TRUE(webView->canGoForward());

    webView->goForward();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(eval("document.title"), "Second page");

    // A new page from the middle of the history drops what lay ahead.
    webView->goBack();
    ASSERT_TRUE(waitForEnd());
    webView->loadHTMLString("<title>Third</title>", "http://example.invalid/third");
    runUntilIdle();
    EXPECT_TRUE(webView->canGoBack());
    EXPECT_FALSE(webView->canGoForward());

    // A refused move stays where it is.
    recorder->allow = [](const std::string&) { return false; };
    webView->goBack();
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(eval("document.title"), "Third");
}

TEST_F(WebViewTest, StopLoadingEndsALoadWithoutACallback) {
    webView->loadRequest({.url = host.url("/stall")});
    ASSERT_TRUE(runUntil([&] { return host.requests("/stall") == 1; }));
    webView->stopLoading();
    EXPECT_FALSE(webView->isLoading());
    advanceBy(120);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start"}));
}

TEST_F(WebViewTest, EvaluatesScriptsSynchronouslyAndAnswersText) {
    // Before any page there is an empty one to evaluate in.
    EXPECT_EQ(eval("1 + 2"), "3");
    webView->loadHTMLString("<html><body><div id='box'>old</div></body></html>", "http://example.invalid/x");
    runUntilIdle();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"undefined", ""},
        {"null", ""},
        {"({a: 1})", "[object Object]"},
        {"JSON.stringify({a: [1, 'b']})", "{\"a\":[1,\"b\"]}"},
        {"throw new Error('broken')", ""},
        {"syntax error here", ""},
        {"true", "true"},
        {"document.getElementById('missing') === null", "true"},
    };
    for (const auto& [script, expected] : cases) {
        EXPECT_EQ(eval(script), expected) << script;
    }

    eval("document.getElementById('box').innerHTML = 'new <b>bold</b>'; document.title = 'Changed'");
    EXPECT_EQ(webView->pageText(), "new bold");
    EXPECT_EQ(eval("document.getElementById('box').innerHTML"), "new <b>bold</b>");
    EXPECT_EQ(eval("document.title"), "Changed");
    EXPECT_EQ(eval("document.getElementById('box').textContent"), "new bold");

    // A javascript: address runs in the page without a navigation.
    const size_t asked = recorder->asked.size();
    webView->loadRequest({.url = "javascript:document.title%20=%20'from%20url'"});
    EXPECT_EQ(eval("document.title"), "from url");
    EXPECT_EQ(recorder->asked.size(), asked);
    EXPECT_FALSE(webView->isLoading());

    testing::internal::CaptureStderr();
    eval("console.log('logged', 42)");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("page: logged 42"), std::string::npos);

    // The ready event that hybrid pages wait for.
    eval("document.addEventListener('deviceready', function () { window.ready = 'yes'; });");
    eval("var readyEven = document.createEvent('Events'); readyEven.initEvent('deviceready');"
         "document.dispatchEvent(readyEven);");
    EXPECT_EQ(eval("window.ready"), "yes");
}

TEST_F(WebViewTest, TimersRunOnTheRunLoopClockAndEndWithTheirPage) {
    webView->loadHTMLString("<script>var fired = [];"
                            "setTimeout(function (what) { fired.push(what); }, 500, 'once');"
                            "var cancelled = setTimeout(function () { fired.push('cancelled'); }, 100);"
                            "clearTimeout(cancelled);"
                            "var ticks = 0; var interval = setInterval(function () {"
                            "  if (++ticks === 3) clearInterval(interval); }, 1000);</script>",
                            "http://example.invalid/");
    runUntilIdle();
    advanceBy(0.4);
    EXPECT_EQ(eval("fired.join()"), "");
    advanceBy(0.2);
    EXPECT_EQ(eval("fired.join()"), "once");
    advanceBy(10);
    EXPECT_EQ(eval("ticks"), "3");

    eval("setTimeout(function () { location.href = 'bridge://late'; }, 1000);");
    webView->loadHTMLString("<p>next</p>", "http://example.invalid/next");
    runUntilIdle();
    const size_t asked = recorder->asked.size();
    advanceBy(5);
    EXPECT_EQ(recorder->asked.size(), asked);
}

TEST_F(WebViewTest, ARunawayScriptIsStoppedAndThePageGoesOn) {
    webView->setScriptTimeLimit(0.05);
    EXPECT_EQ(eval("while (true) {}"), "");
    // A script that catches the time-out cannot keep running.
    EXPECT_EQ(eval("for (;;) { try { while (true) {} } catch (e) {} }"), "");
    EXPECT_EQ(eval("1 + 1"), "2");

    webView->loadHTMLString("<script>var before = 1; while (true) {}</script><script>var after = 2;</script>"
                            "<p>still shown</p>",
                            "http://example.invalid/");
    runUntilIdle();
    EXPECT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(eval("before + after"), "3");
    EXPECT_EQ(webView->pageText(), "still shown");

    // Memory is limited as time is.
    webView->setScriptTimeLimit(10);
    EXPECT_EQ(eval("var a = [], s = 'x'; for (;;) { s = s + s; a.push(s + a.length); }"), "");
    EXPECT_EQ(eval("a = null; s = null; 'alive'"), "alive");
}

TEST_F(WebViewTest, DataLoadsByMimeType) {
    const std::string text = "line one\nline <two>";
    webView->loadData(base::Bytes(text.begin(), text.end()), "text/plain", "utf-8", "");
    runUntilIdle();
    EXPECT_EQ(webView->pageText(), "line one\nline <two>");
    EXPECT_EQ(recorder->asked.back().second, "about:blank");

    webView->loadData(base::Bytes{0x89, 'P', 'N', 'G'}, "image/png", "", "http://example.invalid/p.png");
    runUntilIdle();
    EXPECT_EQ(recorder->events.back(), "fail WebKitErrorDomain 100");
    EXPECT_EQ(webView->pageText(), "line one\nline <two>");
}

// A cache that answers one address and keeps what it is offered.
class MemoryCache : public web::UrlCache {
public:
    std::vector<std::string> offered;
    web::CachedUrlResponsePtr cachedResponseForRequest(const net::UrlRequest& request) override {
        if (!request.url.ends_with("/cached")) {
            return nullptr;
        }
        auto response = std::make_shared<web::CachedUrlResponse>();
        response->response.status = 200;
        const std::string html = "<title>From cache</title>";
        response->data.assign(html.begin(), html.end());
        response->mimeType = "text/html";
        return response;
    }
    void storeCachedResponse(const web::CachedUrlResponsePtr& response, const net::UrlRequest& request) override {
        offered.push_back(request.url + " " + response->mimeType);
    }
};

TEST_F(WebViewTest, TheSharedUrlCacheAnswersBeforeTheNetwork) {
    auto cache = std::make_shared<MemoryCache>();
    web::UrlCache::setShared(cache);
    load("/cached");
    EXPECT_EQ(eval("document.title"), "From cache");
    EXPECT_EQ(host.requests("/cached"), 0);

    load("/second");
    EXPECT_EQ(cache->offered, (std::vector<std::string>{host.url("/second") + " text/html"}));
}

} // namespace

namespace {

// Answers one picture's address with a PNG, as the page cache does for what it keeps.
class PictureCache : public web::UrlCache {
public:
    explicit PictureCache(base::Bytes png) : png_(std::move(png)) {}
    web::CachedUrlResponsePtr cachedResponseForRequest(const net::UrlRequest& request) override {
        asked.push_back(request.url);
        if (!request.url.ends_with("/photo.png")) {
            return nullptr;
        }
        auto response = std::make_shared<web::CachedUrlResponse>();
        response->response.status = 200;
        response->data = png_;
        response->mimeType = "image/png";
        return response;
    }
    std::vector<std::string> asked;

private:
    base::Bytes png_;
};

TEST_F(WebViewTest, PicturesStandAsBlocksAsWideAsTheTextAndComeThroughThePageCache) {
    auto bitmap = gfx::Bitmap::create(200, 100, true);
    for (int y = 0; y < 100; ++y) {
        std::fill(bitmap->row(y), bitmap->row(y) + 200, 0xFFD02020u);
    }
    const auto png = gfx::ImageEncoder::png(*gfx::Image::create(bitmap));
    ASSERT_TRUE(png);
    auto cache = std::make_shared<PictureCache>(*png);
    web::UrlCache::setShared(cache);
    webView->loadHTMLString("<html><body><p>上面</p><p>看<img src='photo.png' width='40' height='40'>图</p>"
                            "<img src='/gone.png' width='10' height='5'><p>下面</p></body></html>",
                            host.url("/blog/"));
    ASSERT_TRUE(waitForEnd());
    webView->layoutIfNeeded();
    const double text = 320 - 16;
    // Until it arrives the picture takes the shape the page gives it.
    const double before = webView->scrollView()->contentSize().height;
    ASSERT_TRUE(runUntil([&] {
        webView->layoutIfNeeded();
        return webView->scrollView()->contentSize().height != before;
    }));
    ASSERT_TRUE(runUntil([&] { return host.requests("/gone.png") == 1; }));
    runUntilIdle();
    webView->layoutIfNeeded();
    EXPECT_EQ(cache->asked, (std::vector<std::string>{host.url("/blog/photo.png"), host.url("/gone.png")}));
    EXPECT_NEAR(before - webView->scrollView()->contentSize().height, text - text / 2, 0.5)
        << "scaled to the text's width, the 2:1 picture is half as high as wide";
    EXPECT_EQ(webView->pageText(), "上面\n看\n图\n下面");

    // The picture sits between the two halves of its paragraph; a point on it is an IMG.
    std::optional<double> top;
    for (int y = 8; y < 200 && !top; ++y) {
        if (eval("document.elementFromPoint(160, " + std::to_string(y) + ").tagName") == "IMG") {
            top = y;
        }
    }
    ASSERT_TRUE(top);
    EXPECT_EQ(eval("document.elementFromPoint(160, " + std::to_string(int(*top + text / 2 - 1)) + ").tagName"), "IMG");
    EXPECT_EQ(eval("document.elementFromPoint(160, " + std::to_string(int(*top + text / 2 + 1)) + ").tagName"), "BODY");
    const auto shot = ui::Snapshot::view(*webView, 1);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->bitmap()->row(int(*top + 20))[160], 0xFFD02020u);
}

TEST_F(WebViewTest, AMovieOpensTheFullScreenPlayerWhichTurnsAndLeavesWithItsNotices) {
    const auto window = showKeyWindow();
    const auto screen = std::make_shared<ui::ViewController>();
    window->setRootViewController(screen);
    screen->view()->addSubview(webView);
    web::MoviePlayerViewController::resetLog();
    webView->loadHTMLString("<html><body><p>精彩片段</p><video width='320' height='180'>"
                            "<source src='/clips/goal.mp4?from=feed'></video><p>完</p></body></html>",
                            host.url("/"));
    ASSERT_TRUE(waitForEnd());
    webView->layoutIfNeeded();
    std::optional<int> onMovie;
    for (int y = 8; y < 200 && !onMovie; y += 4) {
        if (eval("document.elementFromPoint(160, " + std::to_string(y) + ").tagName") == "VIDEO") {
            onMovie = y + 20;
        }
    }
    ASSERT_TRUE(onMovie);
    EXPECT_EQ(webView->pageText(), "精彩片段\n完");
    ui::Snapshot::writePng(ui::Snapshot::window(*window, 1), std::filesystem::current_path() / "web_movie.png");

    std::vector<std::string> notices;
    std::vector<base::ObserverToken> tokens;
    for (const auto name :
         {web::kMoviePlayerWillExitFullscreenNotification, web::kMoviePlayerDidExitFullscreenNotification}) {
        tokens.push_back(base::NotificationCenter::defaultCenter().addObserver(
            name, [&notices, name](const base::Notification&) { notices.emplace_back(name); }));
    }
    input().tap({160, double(*onMovie)});
    advanceBy(1);
    const auto player = std::dynamic_pointer_cast<web::MoviePlayerViewController>(screen->presentedViewController());
    ASSERT_TRUE(player);
    EXPECT_EQ(web::MoviePlayerViewController::log(),
              std::vector<std::string>{"play " + host.url("/clips/goal.mp4?from=feed")});
    EXPECT_EQ(player->titleLabel()->text(), "goal.mp4");
    ASSERT_TRUE(ui::DeviceRotation::rotateTo(ui::InterfaceOrientation::LandscapeRight)) << "the player turns";
    EXPECT_GT(window->frame().width(), window->frame().height());

    input().tap(player->doneButton()->convertPointTo(player->doneButton()->bounds().center(), nullptr));
    advanceBy(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(notices, (std::vector<std::string>{std::string(web::kMoviePlayerWillExitFullscreenNotification),
                                                 std::string(web::kMoviePlayerDidExitFullscreenNotification)}));
    EXPECT_EQ(web::MoviePlayerViewController::log().back(), "exit " + host.url("/clips/goal.mp4?from=feed"));
    EXPECT_EQ(ui::Application::shared().statusBarOrientation(), ui::InterfaceOrientation::Portrait);
    EXPECT_LT(window->frame().width(), window->frame().height());
}

TEST_F(WebViewTest, ElementFromPointTellsALinkFromTheText) {
    webView->loadHTMLString("<html><body><p>开头的一段文字</p><p><a href='/next'>下一页</a></p>" +
                                std::string(400, ' ') + "</body></html>",
                            host.url("/"));
    ASSERT_TRUE(waitForEnd());
    webView->layoutIfNeeded();
    // The first line is text; the link is the second line, at the margin.
    EXPECT_EQ(eval("document.elementFromPoint(12, 12).tagName"), "BODY");
    std::string onLink;
    for (int y = 14; y < 80 && onLink.empty(); y += 2) {
        if (eval("document.elementFromPoint(14, " + std::to_string(y) + ").tagName") == "A") {
            onLink = std::to_string(y);
        }
    }
    EXPECT_FALSE(onLink.empty()) << "some point of the second line is on the link";
    // Scrolled by the header's height above the text, the same view point no longer lies on the link.
    webView->scrollView()->setContentInset({60, 0, 0, 0});
    webView->scrollView()->setContentOffset({0, -60});
    EXPECT_EQ(eval("document.elementFromPoint(14, " + onLink + ").tagName"), "BODY");
}

} // namespace
