/*
 * Drives web views, and at times the engine's pages directly, against a real helper process and a
 * loopback host, and checks what the delegate is told, what the page holds and what is drawn. A
 * view's load goes from the delegate's permission through the engine to the host, and its news
 * comes back on the main loop, so the tests run that loop until a condition holds rather than
 * sleep. Timeouts and idle ends are reached by moving the loop's clock forward. Before a test
 * checks that nothing more happened, it lets the engine fall idle. The engine, the opener's list,
 * the shared cache and the player's log outlive a single view, so tests reset or drain them where
 * it matters.
 */
#include "platform/web/WebView.h"

#include "platform/base/NotificationCenter.h"
#include "platform/device/UrlOpener.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/ui/Application.h"
#include "platform/ui/DeviceRotation.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Snapshot.h"
#include "platform/web/MoviePlayerViewController.h"
#include "platform/web/UrlCache.h"
#include "platform/web/WebEngine.h"
#include "platform/web/engine/HelperBackend.h"
#include "platform/web/engine/HelperProtocol.h"
#include "server/HttpListener.h"
#include "server/TlsAuthority.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/platform/web/WebHost.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using web::NavigationType;

// A delegate that writes down what it is told and refuses the URLs the test names.
class Recorder : public web::WebViewDelegate {
public:
    std::vector<std::string> events;
    // Kept apart from events: a URL is written here before allow decides, so refused ones are
    // listed too, and the events hold just what became of loads.
    std::vector<std::pair<NavigationType, std::string>> asked;
    std::function<bool(const std::string& url)> allow = [](const std::string&) { return true; };
    // Counts finishes and failures alike. Waiting code compares it with an earlier value, which
    // tells a new end from one that was already there.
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
    // Written as one string so that a test can compare domain and code at once: a timeout reads
    // "fail NSURLErrorDomain -1001".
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
    // The opener's list of URLs is static, so it is emptied here or the next test would find this
    // one's entries.
    ~WebViewTest() override { device::UrlOpener::reset(); }

    // Runs the loop until the load in progress has finished or failed.
    bool waitForEnd() {
        // Counts from the moment of the call: an end that came before it is not seen, and the wait
        // would then go on for another. Where a tap or script may end its load early, the test
        // takes its own count of ends first.
        const int before = recorder->ends;
        return runUntil([&] { return recorder->ends > before; });
    }
    // Returns when the load ended, whether well or not, so a caller checks the events or the page
    // for which it was. The assertion leaves this helper alone, not the test that called it.
    void load(const std::string& path) {
        webView->loadRequest({.url = host.url(path)});
        ASSERT_TRUE(waitForEnd());
    }
    std::string eval(const std::string& script) { return webView->stringByEvaluatingJavaScriptFromString(script); }
    // Until everything the engine had to tell has arrived.
    void settle() { ASSERT_TRUE(web::WebView::waitUntilIdleForTesting(120)); }
    // Until the page's picture has arrived and shows the pixel.
    bool drawn(int x, int y, uint32_t colour) {
        // Takes a fresh snapshot at each turn, since the picture arrives some time after the
        // load's end. At scale 1 a point of the view is a pixel, and colours read 0xAARRGGBB. No
        // snapshot yet counts as not drawn.
        return runUntil([&] {
            const auto shot = ui::Snapshot::view(*webView, 1);
            return shot && shot->bitmap()->pixel(x, y) == colour;
        });
    }

    // The order matters at the end of a test: members go in reverse, so the view is gone before
    // the host closes, and a load still held by /stall has no view left to tell when the host lets
    // it go.
    webtest::WebHost host;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<web::WebView> webView;
};

TEST_F(WebViewTest, LoadsAPageRunsItsScriptsInOrderAndShowsItsText) {
    // Set before the first load, as the request's header and the script's navigator.userAgent are
    // both compared with it below.
    web::WebView::setUserAgent("KelvorTest/1.0");
    webView->loadRequest({.url = host.url("/page")});
    EXPECT_TRUE(webView->isLoading());
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    ASSERT_EQ(recorder->asked.size(), 1u);
    EXPECT_EQ(recorder->asked[0], std::make_pair(NavigationType::Other, host.url("/page")));
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(webView->request()->url, host.url("/page"));
    EXPECT_EQ(webView->documentURL(), host.url("/page"));
    // The external script ran between the two inline ones.
    EXPECT_EQ(eval("order.join(',')"), "inline,external,after");
    EXPECT_EQ(eval("document.title"), "First page");
    // Blocks are parted by a line break, while the inline <b> in "Hello world" leaves its line
    // whole.
    EXPECT_EQ(webView->pageText(), "Welcome\nHello world\nSecond");
    EXPECT_EQ(host.lastUserAgent(), "KelvorTest/1.0");
    EXPECT_EQ(eval("navigator.userAgent"), "KelvorTest/1.0");
    EXPECT_EQ(eval("location.pathname + '|' + location.hostname"), "/page|127.0.0.1");
    // title() is what the engine has told the view, which may lag behind the document that eval
    // asks directly; settling lets the two agree.
    settle();
    EXPECT_EQ(webView->title(), "First page");
}

TEST_F(WebViewTest, ARedirectTargetIsAskedForAndBecomesThePageAddress) {
    load("/redirect");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    // One load asks twice, first for /redirect and then for where it leads, yet starts and
    // finishes once.
    ASSERT_EQ(recorder->asked.size(), 2u);
    EXPECT_EQ(recorder->asked[1], std::make_pair(NavigationType::Other, host.url("/second")));
    EXPECT_EQ(webView->request()->url, host.url("/second"));
    EXPECT_EQ(eval("location.href"), host.url("/second"));

    // Refusing where the redirect leads interrupts the load; the page shown stays.
    recorder->allow = [](const std::string& url) { return url.find("/second") == std::string::npos; };
    recorder->events.clear();
    // The base address has no "/second" in it, so the new rule lets this page in; it is the one
    // that must still show after the refusal.
    webView->loadHTMLString("<p>kept</p>", "http://example.invalid/");
    ASSERT_TRUE(waitForEnd());
    load("/redirect");
    EXPECT_EQ(recorder->events.back(), "fail WebKitErrorDomain 102");
    EXPECT_EQ(webView->pageText(), "kept");
}

TEST_F(WebViewTest, FailuresAreToldAndKeepThePageShown) {
    webView->loadHTMLString("<p>before</p>", "http://example.invalid/");
    ASSERT_TRUE(waitForEnd());

    // A stalled server times out on the run loop's clock.
    webView->loadRequest({.url = host.url("/stall"), .timeoutInterval = 10});
    // The clock is moved only once the host holds the request, so that the timeout meets a load
    // really waiting for its answer.
    ASSERT_TRUE(runUntil([&] { return host.requests("/stall") == 1; }));
    const int before = recorder->ends;
    // The limit is 10: after 9 the load still runs, and 2 more make 11, which passes the limit and
    // ends it with a single failure.
    advanceBy(9);
    EXPECT_TRUE(webView->isLoading());
    advanceBy(2);
    EXPECT_EQ(recorder->ends, before + 1);
    EXPECT_EQ(recorder->events.back(), "fail NSURLErrorDomain -1001");
    EXPECT_FALSE(webView->isLoading());
    settle();
    EXPECT_EQ(recorder->ends, before + 1) << "the stopped load tells nothing more";
    EXPECT_EQ(webView->pageText(), "before");

    // A scheme that nobody handles.
    webView->loadRequest({.url = "bridge://nothing"});
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->events.back(), "fail NSURLErrorDomain -1002");

    // A refused connection.
    host.refuseConnections();
    // Comes last in the test because the port stays closed from here on, and any later load from
    // this host would fail as well.
    webView->loadRequest({.url = host.url("/page")});
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->events.back(), "fail NSURLErrorDomain -1004");
    EXPECT_EQ(webView->pageText(), "before");
    EXPECT_FALSE(webView->canGoForward());
}

TEST_F(WebViewTest, AnHttpErrorStatusShowsTheServersPage) {
    load("/nowhere");
    // The 404 is an answer like any other to the delegate: it finishes, and the server's own page
    // is shown instead of an error.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(eval("document.title"), "Not Found");
    EXPECT_EQ(webView->pageText(), "No such page");
}

TEST_F(WebViewTest, ARefusedNavigationLoadsNothing) {
    recorder->allow = [](const std::string&) { return false; };
    webView->loadRequest({.url = host.url("/page")});
    settle();
    // Refusal comes before the load begins, so there is neither a start nor a failure to tell, and
    // no request is kept or sent.
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_FALSE(webView->isLoading());
    EXPECT_FALSE(webView->request());
    EXPECT_EQ(host.requests("/page"), 0);
}

TEST_F(WebViewTest, ScriptNavigationsAreAskedForAndARefusalKeepsThePage) {
    recorder->allow = [](const std::string& url) { return !url.starts_with("bridge:"); };
    host.setPage("/bridge", "<html><body><p>bridged</p><script>"
                            "location.href = 'bridge://flush?x=1'; var after = 'ran';</script></body></html>");
    load("/bridge");
    // The page's finish and its script's question come independently, so the question is waited
    // for as well. The refused address then leaves the page and its script alone: the statement
    // after the assignment still runs.
    ASSERT_TRUE(runUntil([&] { return recorder->asked.size() == 2; }));
    EXPECT_EQ(recorder->asked[1], std::make_pair(NavigationType::Other, std::string("bridge://flush?x=1")));
    settle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(eval("after"), "ran");
    EXPECT_EQ(webView->documentURL(), host.url("/bridge"));

    // Evaluated from native code the same way, and a relative address resolves against the page.
    const int ends = recorder->ends;
    // The count was taken before this call because the new load may end while the evaluation is
    // still being waited for. "second" resolves against /bridge to /second.
    eval("window.location = 'second'");
    ASSERT_TRUE(runUntil([&] { return recorder->ends > ends; }));
    ASSERT_EQ(recorder->asked.size(), 3u);
    EXPECT_EQ(recorder->asked[2].second, host.url("/second"));
    EXPECT_EQ(eval("document.title"), "Second page");
}

TEST_F(WebViewTest, ATappedLinkIsAskedForAsLinkClickedAndATargetedOneOpensInPlace) {
    auto window = showKeyWindow();
    window->addSubview(webView);
    recorder->allow = [](const std::string& url) { return !url.starts_with("bridge:"); };
    webView->loadHTMLString("<style>body{margin:0} a{display:block;height:100px}</style>"
                            "<a href='bridge://tapped?id=7'>Bridge link</a><p style='height:100px'>text</p>"
                            "<a href=' second ' target='_blank'>Relative link</a>",
                            host.url("/base/"));
    ASSERT_TRUE(waitForEnd());
    // The first link covers y 0 to 100. The paragraph's default margins of 16 put it at 116 to 216
    // and the second link at 232 to 332, so taps at 50, 150 and 250 hit a link, plain text and the
    // other link.
    input().tap({20, 50});
    ASSERT_TRUE(runUntil([&] { return recorder->asked.size() == 2; }));
    EXPECT_EQ(recorder->asked[1], std::make_pair(NavigationType::LinkClicked, std::string("bridge://tapped?id=7")));
    // Text that is no link does nothing.
    input().tap({20, 150});
    settle();
    EXPECT_EQ(recorder->asked.size(), 2u);

    // The load can end in the same turn of the loop as it is asked for: its end is counted from the tap on.
    const int ends = recorder->ends;
    input().tap({20, 250});
    ASSERT_TRUE(runUntil([&] { return recorder->asked.size() == 3; }));
    // The spaces around "second" are trimmed before it is joined to /base/. The host has no such
    // page, but its 404 page commits like any other, so the view's address still changes.
    EXPECT_EQ(recorder->asked[2], std::make_pair(NavigationType::LinkClicked, host.url("/base/second")));
    ASSERT_TRUE(runUntil([&] { return recorder->ends > ends; }));
    EXPECT_EQ(webView->documentURL(), host.url("/base/second"));
    EXPECT_EQ(host.requests("/base/second"), 1);
}

TEST_F(WebViewTest, HistoryMovesBackForwardAndReloads) {
    EXPECT_FALSE(webView->canGoBack());
    load("/page");
    load("/second");
    // Whether the view can go back is told by the engine, and that news may come after the finish,
    // so it is let in before the question.
    settle();
    ASSERT_TRUE(webView->canGoBack());
    EXPECT_FALSE(webView->canGoForward());

    webView->goBack();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->asked.back(), std::make_pair(NavigationType::BackForward, host.url("/page")));
    EXPECT_EQ(eval("document.title"), "First page");
    settle();
    EXPECT_FALSE(webView->canGoBack());
    EXPECT_TRUE(webView->canGoForward());

    // Going back may or may not have fetched the page again, so the reload is measured from the
    // count at this point rather than from a fixed number.
    const int fetched = host.requests("/page");
    webView->reload();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->asked.back(), std::make_pair(NavigationType::Reload, host.url("/page")));
    EXPECT_EQ(host.requests("/page"), fetched + 1);

    // The reload left the forward entry in place, so /second can still be reached from here.
    webView->goForward();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(eval("document.title"), "Second page");

    // A refused move stays where it is.
    settle();
    recorder->allow = [](const std::string&) { return false; };
    // The refused move is told neither as a start nor as an end, so there is nothing to wait for
    // but the engine falling idle.
    webView->goBack();
    settle();
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(eval("document.title"), "Second page");
}

TEST_F(WebViewTest, StopLoadingEndsALoadWithoutACallback) {
    webView->loadRequest({.url = host.url("/stall")});
    ASSERT_TRUE(runUntil([&] { return host.requests("/stall") == 1; }));
    webView->stopLoading();
    EXPECT_FALSE(webView->isLoading());
    settle();
    // Moves the clock well on, so that a timeout still running for the stopped load would show up
    // as a failure in the events.
    advanceBy(120);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start"}));
}

// The helper runs a load's id and the load (or stop) it goes with as two tasks: what the page tells between them
// is the old load's, or a stopped load's start would be taken for the next one's.
TEST_F(WebViewTest, WhatAPageTellsBeforeItsNextLoadStartsBelongsToTheOldLoad) {
    web::engine::Backend* backend = web::WebEngine::sharedInstance().backend();
    ASSERT_NE(backend, nullptr);
    using Kind = web::engine::PageEvent::Kind;
    // The sink writes the list while the test reads it, so both sides hold the lock; the shared
    // pointer keeps it alive for as long as the sink may be called.
    struct Seen {
        std::mutex lock;
        std::vector<std::pair<Kind, uint64_t>> loads;
    };
    auto seen = std::make_shared<Seen>();
    // Asks whether a kind of event was ever told under a given load id, at whatever place in the
    // list.
    const auto told = [&](Kind kind, uint64_t load) {
        std::lock_guard guard(seen->lock);
        return std::find(seen->loads.begin(), seen->loads.end(), std::make_pair(kind, load)) != seen->loads.end();
    };
    // A page is made inside a posted task, after the test has moved on. The shared slot lets later
    // tasks hold the same page: it is empty until the first task has run, so the test touches it
    // through posted tasks alone.
    auto page = std::make_shared<std::unique_ptr<web::engine::Page>>();
    const web::engine::PageSettings settings{.userAgent = "KelvorTest/1.0", .width = 320, .height = 480};
    backend->post([=, url = host.url("/stall")] {
        *page = backend->createPage(settings, [seen](web::engine::PageEvent event) {
            std::lock_guard guard(seen->lock);
            seen->loads.emplace_back(event.kind, event.load);
        });
        (*page)->beginLoad(1);
        (*page)->loadUri(url, {});
    });
    ASSERT_TRUE(runUntil([&] { return host.requests("/stall") == 1 && told(Kind::Started, 1); }));

    // The next load's id has arrived, its load not yet; the page's own script ends the stalled load meanwhile.
    backend->post([page] { (*page)->beginLoad(2); });
    backend->post([page] { (*page)->evaluate("window.stop()", [](auto, auto) {}); });
    // Waits for the failure under either id, so that a wrong one shows in the two checks below at
    // once rather than as a wait that runs out.
    ASSERT_TRUE(runUntil([&] { return told(Kind::Failed, 1) || told(Kind::Failed, 2); }));
    EXPECT_TRUE(told(Kind::Failed, 1));
    EXPECT_FALSE(told(Kind::Failed, 2));

    // No new id is given: the load takes the 2 that arrived earlier, and its finish is told under
    // it.
    backend->post([page, url = host.url("/page")] { (*page)->loadUri(url, {}); });
    ASSERT_TRUE(runUntil([&] { return told(Kind::Finished, 2); }));
    // The page is destroyed by a task, on the side where it was made, and the flag tells the test
    // when that is done. Without the wait the test could end with the page still alive.
    auto gone = std::make_shared<std::atomic<bool>>(false);
    backend->post([page, gone] {
        page->reset();
        gone->store(true);
    });
    ASSERT_TRUE(runUntil([&] { return gone->load(); }));
}

// WebKit can end a load as cancelled with no other load after it (a refused TLS certificate does so at times):
// the view's load is asked again once, then told as failed, never left waiting.
TEST_F(WebViewTest, ALoadCancelledWithNothingAfterItIsAskedAgainOnceThenFails) {
    host.setPage("/first", "<p>first</p>");
    // The stalled load never gets an answer and so never replaces this page, which is where the
    // window.stop() calls below run.
    load("/first");
    webView->loadRequest({.url = host.url("/stall")});
    ASSERT_TRUE(runUntil([&] { return host.requests("/stall") == 1; }));
    eval("window.stop()");
    // The second request at the host is the proof that the cancelled load was asked for again; the
    // view reports itself as loading all the while.
    ASSERT_TRUE(runUntil([&] { return host.requests("/stall") == 2; }));
    EXPECT_TRUE(webView->isLoading());
    EXPECT_EQ(recorder->events.back(), "start") << "no failure is told while the load is asked again";

    eval("window.stop()");
    ASSERT_TRUE(runUntil([&] { return !webView->isLoading(); }));
    EXPECT_EQ(recorder->events.back(), "fail NSURLErrorDomain -1001");
    settle();
    // Two requests in all: the first and its one repeat. The second cancellation brought the
    // failure and no third try.
    EXPECT_EQ(host.requests("/stall"), 2);
}

// The sign-in pages are on TLS hosts that the client's own authority signed: such a page loads at the first go,
// WebKit never refusing its certificate (a refused first attempt can end cancelled, with nothing told of the
// certificate), and a certificate nobody signed is refused.
TEST_F(WebViewTest, AHostTheClientsOwnAuthoritySignedLoadsAtTheFirstGoAndAnUnsignedOneIsRefused) {
    web::engine::Backend* backend = web::WebEngine::sharedInstance().backend();
    ASSERT_NE(backend, nullptr);
    // The authority's certificate goes into a file because the page is given a path to it. Both
    // cases trust the same file, so what differs is who signed the host's certificate.
    server::TlsAuthority authority;
    testsupport::TempDir dir;
    ASSERT_TRUE(authority.writeCaFile(dir.path() / "ca.pem"));
    using Kind = web::engine::PageEvent::Kind;
    const struct {
        const char* name;
        server::TlsAuthority::Identity identity;
        // What the page may tell of the load: WebKit at times tells a certificate it refused as a cancelled load.
        std::vector<std::vector<std::string>> outcomes;
    } cases[] = {
        {"signed", authority.issue({"127.0.0.1"}), {{"started", "committed", "finished"}}},
        {"unsigned",
         server::TlsAuthority::selfSigned("127.0.0.1"),
         {{"started", "failed -1200"}, {"started", "failed -999"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server::HttpListener listener(
            c.name,
            [](httplib::Server& server) {
                server.Get("/", [](const httplib::Request&, httplib::Response& response) {
                    response.set_content("<title>over tls</title>", "text/html");
                });
            },
            server::TlsAuthority::serverFactory(c.identity), 2);
        ASSERT_TRUE(listener.start("127.0.0.1", 0));
        struct Seen {
            std::mutex lock;
            std::vector<std::string> told;
        };
        auto seen = std::make_shared<Seen>();
        auto page = std::make_shared<std::unique_ptr<web::engine::Page>>();
        const web::engine::PageSettings settings{.userAgent = "KelvorTest/1.0", .width = 320, .height = 480};
        // The path and the address are worked out now and carried by value, as the task runs
        // later. The authority is trusted before the load begins, or the first attempt could be
        // refused.
        backend->post([=, ca = (dir.path() / "ca.pem").string(),
                       url = "https://127.0.0.1:" + std::to_string(listener.port()) + "/"] {
            *page = backend->createPage(settings, [seen](web::engine::PageEvent event) {
                static const std::map<Kind, std::string> names = {{Kind::Started, "started"},
                                                                  {Kind::Committed, "committed"},
                                                                  {Kind::Finished, "finished"},
                                                                  {Kind::Failed, "failed"}};
                // Events of other kinds, such as strips, are left out, so the list can be compared
                // whole with the expected outcomes. A failure carries its code, as in "failed
                // -1200".
                if (const auto name = names.find(event.kind); name != names.end()) {
                    std::lock_guard guard(seen->lock);
                    seen->told.push_back(name->second +
                                         (event.kind == Kind::Failed ? " " + std::to_string(event.errorCode) : ""));
                }
            });
            (*page)->trustAuthority(ca);
            (*page)->beginLoad(1);
            (*page)->loadUri(url, {});
        });
        // Looks at the last entry alone: a load has ended once that is a finish or a failure.
        const auto ended = [&] {
            std::lock_guard guard(seen->lock);
            return !seen->told.empty() &&
                   (seen->told.back() == "finished" || seen->told.back().starts_with("failed"));
        };
        ASSERT_TRUE(runUntil(ended));
        auto gone = std::make_shared<std::atomic<bool>>(false);
        backend->post([page, gone] {
            page->reset();
            gone->store(true);
        });
        ASSERT_TRUE(runUntil([&] { return gone->load(); }));
        std::lock_guard guard(seen->lock);
        // The whole list must match one outcome. For the signed host a failure ahead of the finish
        // would not pass, which is how the first go is checked.
        EXPECT_NE(std::find(c.outcomes.begin(), c.outcomes.end(), seen->told), c.outcomes.end())
            << testing::PrintToString(seen->told);
        listener.stop();
    }
}

TEST_F(WebViewTest, EvaluatesScriptsSynchronouslyAndAnswersText) {
    // Before any page there is an empty one to evaluate in.
    EXPECT_EQ(eval("1 + 2"), "3");
    webView->loadHTMLString("<html><body><div id='box'>old</div></body></html>", "http://example.invalid/x");
    ASSERT_TRUE(waitForEnd());
    // An object comes back as its plain string form, so structured answers go through
    // JSON.stringify. Undefined, null, a thrown error and a syntax error all come back empty, and
    // a caller cannot tell them apart by the answer.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"undefined", ""},
        {"null", ""},
        {"({a: 1})", "[object Object]"},
        {"JSON.stringify({a: [1, 'b']})", "{\"a\":[1,\"b\"]}"},
        {"throw new Error('broken')", ""},
        {"syntax error here", ""},
        {"true", "true"},
        {"'中文'", "中文"},
        {"document.getElementById('missing') === null", "true"},
    };
    for (const auto& [script, expected] : cases) {
        EXPECT_EQ(eval(script), expected) << script;
    }

    eval("document.getElementById('box').innerHTML = 'new <b>bold</b>'; document.title = 'Changed'");
    EXPECT_EQ(webView->pageText(), "new bold");
    EXPECT_EQ(eval("document.title"), "Changed");

    // The ready event that hybrid pages wait for.
    eval("document.addEventListener('deviceready', function () { window.ready = 'yes'; });");
    // Dispatching runs the listeners before it returns, so window.ready is set by the time the
    // next evaluation reads it. The listener was added by an earlier call: the calls share one
    // document and its globals.
    eval("var readyEven = document.createEvent('Events'); readyEven.initEvent('deviceready');"
         "document.dispatchEvent(readyEven);");
    EXPECT_EQ(eval("window.ready"), "yes");

    // A script that does not end is waited for only so long; the call comes back empty.
    const double limit = webView->scriptTimeLimit();
    // Kept short for the endless loop alone and put back straight after, since the evaluations
    // that follow use the same limit and need their usual time.
    webView->setScriptTimeLimit(0.2);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(eval("while (true) {}"), "");
    // Far above the 0.2 limit, to leave room for a slow machine, yet it still shows that the call
    // gave up on the loop.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    webView->setScriptTimeLimit(limit);
    // Its process goes once WebKit finds it hung (a load asked meanwhile goes with it), and pages load again.
    bool loaded = false;
    // load() is content with a failure too, so the title decides whether the page really came. A
    // load that went down with the hung process is tried again, three times at most.
    for (int attempt = 0; attempt < 3 && !loaded; ++attempt) {
        load("/page");
        loaded = eval("document.title") == "First page";
    }
    EXPECT_TRUE(loaded);
}

TEST_F(WebViewTest, DataLoadsByMimeType) {
    const std::string text = "line one\nline <two>";
    // As plain text, "<two>" must show as typed; taken for HTML it would be a tag and vanish from
    // the page's text.
    webView->loadData(base::Bytes(text.begin(), text.end()), "text/plain", "utf-8", "");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(webView->pageText(), "line one\nline <two>");
    EXPECT_EQ(recorder->asked.back().second, "about:blank");

    // A type the engine cannot show ends as WebKit's own error, with a different domain from the
    // network failures.
    webView->loadData(base::Bytes{0x00, 0x01, 0x02, 0x03}, "application/x-kelvor-unknown", "",
                      "http://example.invalid/p.bin");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->events.back(), "fail WebKitErrorDomain 100");
}

TEST_F(WebViewTest, ThePageIsDrawnAsTallAsItsContentAndScrollsInTheView) {
    auto window = showKeyWindow();
    window->addSubview(webView);
    webView->loadHTMLString("<style>body{margin:0} div{height:600px}</style>"
                            "<div style='background:#2050d0'></div><div style='background:#d02020'></div>",
                            "http://example.invalid/");
    ASSERT_TRUE(waitForEnd());
    // The content's height follows the layout and is told on its own, so it is waited for: two
    // blocks of 600 make 1200.
    ASSERT_TRUE(runUntil([&] { return webView->scrollView()->contentSize().height == 1200; }));
    ASSERT_TRUE(drawn(160, 240, 0xFF2050D0u));
    // Scrolled down by the client's own scroll view, the second block shows.
    webView->scrollView()->setContentOffset({0, 700});
    // With the offset at 700, row 240 of the view is row 940 of the page, inside the second block,
    // which runs from 600 to 1200. At offset 0 the same row lay in the first.
    ASSERT_TRUE(drawn(160, 240, 0xFFD02020u));
    // Left in the working directory for a person to look at; no check reads it.
    ui::Snapshot::writePng(ui::Snapshot::window(*window, 1), std::filesystem::current_path() / "web_view_page.png");
    // A page that shrinks gives back its height.
    eval("document.body.removeChild(document.querySelector('div'))");
    // With one block gone the page is 600 tall, and the height must follow it down as well as up.
    ASSERT_TRUE(runUntil([&] { return webView->scrollView()->contentSize().height == 600; }));
}

// What a person sees comes first: a tall page's first picture covers the view alone, and the rest of the page
// follows in a later frame.
TEST_F(WebViewTest, ATallPagesVisibleStripIsSentBeforeTheRest) {
    web::engine::Backend* backend = web::WebEngine::sharedInstance().backend();
    ASSERT_NE(backend, nullptr);
    // The whole events are kept in their order, since the checks need both where each strip lies
    // and whether it came after the commit.
    struct Seen {
        std::mutex lock;
        std::vector<web::engine::PageEvent> events;
    };
    auto seen = std::make_shared<Seen>();
    auto page = std::make_shared<std::unique_ptr<web::engine::Page>>();
    const web::engine::PageSettings settings{.userAgent = "KelvorTest/1.0", .width = 320, .height = 480};
    backend->post([=] {
        *page = backend->createPage(settings, [seen](web::engine::PageEvent event) {
            // The pixels and what holds them are let go before the event is kept: the test needs
            // positions alone, and a list of held pictures would keep their buffers in use.
            event.pixels = {};
            event.pixelsHeld.reset();
            std::lock_guard guard(seen->lock);
            seen->events.push_back(std::move(event));
        });
        (*page)->beginLoad(1);
        (*page)->loadBytes("<style>body{margin:0} div{height:1000px}</style>"
                           "<div style='background:#2050d0'></div><div style='background:#d02020'></div>"
                           "<div style='background:#20d050'></div>",
                           "text/html", "utf-8", "http://example.invalid/");
    });
    // Strips told before the commit may show the empty page that was there first, so counting
    // starts at the commit. The result is a copy, which can be walked without the lock.
    const auto strips = [&] {
        std::lock_guard guard(seen->lock);
        std::vector<web::engine::PageEvent> found;
        bool committed = false;
        for (const auto& event : seen->events) {
            committed = committed || event.kind == web::engine::PageEvent::Kind::Committed;
            if (committed && event.kind == web::engine::PageEvent::Kind::Strip) {
                found.push_back(event);
            }
        }
        return found;
    };
    // Three blocks of 1000 make a page 3000 tall, so a strip starting at 2800 or below belongs to
    // its far end and shows that the rest did follow.
    ASSERT_TRUE(runUntil([&] {
        const auto found = strips();
        return std::any_of(found.begin(), found.end(), [](const auto& strip) { return strip.top >= 2800; });
    }));
    const auto found = strips();
    // Strips with the same id belong to one frame, and the list is in order of arrival, so the
    // first entry names the first frame after the commit.
    const uint64_t first = found.front().id;
    for (const auto& strip : found) {
        if (strip.id == first) {
            // No strip of that frame may reach below the view's 480 rows: one from 0 to 480
            // passes, while one starting at 400 and 100 tall would end at 500 and fail.
            EXPECT_LE(strip.top + strip.height, 480) << "frame " << strip.id;
        }
    }
    {
        std::lock_guard guard(seen->lock);
        const auto height = std::find_if(seen->events.begin(), seen->events.end(), [](const auto& event) {
            return event.kind == web::engine::PageEvent::Kind::ContentHeight && event.height == 3000;
        });
        EXPECT_NE(height, seen->events.end()) << "the page's height is told before it is drawn whole";
    }
    auto gone = std::make_shared<std::atomic<bool>>(false);
    backend->post([page, gone] {
        page->reset();
        gone->store(true);
    });
    ASSERT_TRUE(runUntil([&] { return gone->load(); }));
}

// Strip buffers are used again once the client has drawn from them: a smaller strip of a page in a buffer that
// held a larger one of another page shows only its own page.
TEST_F(WebViewTest, AReusedStripBufferShowsOnlyItsOwnPage) {
    web::engine::Backend* backend = web::WebEngine::sharedInstance().backend();
    ASSERT_NE(backend, nullptr);
    // Premultiplied native ARGB: red whether drawn whole or blended in a first frame.
    const auto red = [](uint32_t pixel) {
        // Red sits in bits 16 to 23, green in 8 to 15 and blue in the lowest 8. The page's
        // 0xFFD02020 passes with D0 above 80 and both 20s below it; white fails on its green.
        return (pixel >> 16 & 0xff) > 0x80 && (pixel >> 8 & 0xff) < 0x80 && (pixel & 0xff) < 0x80;
    };
    // The blue page's 0xFF2050D0 has red 20 and blue D0 and passes. White fails here too, on its
    // red, so an undrawn background counts as neither colour.
    const auto blue = [](uint32_t pixel) { return (pixel >> 16 & 0xff) < 0x80 && (pixel & 0xff) > 0x80; };
    // Holds what was learned of one strip in place of its pixels: which page it came from, how
    // many bytes it carried against how many its size calls for, and whether either colour was
    // found in it.
    struct Strip {
        int page = 0;
        size_t bytes = 0;
        size_t expected = 0;
        bool red = false;
        bool blue = false;
    };
    struct Seen {
        std::mutex lock;
        std::vector<Strip> strips;
    };
    auto seen = std::make_shared<Seen>();
    // Each strip is looked at as it arrives and dropped with its event, so that its buffer goes back at once.
    const auto sink = [seen, red, blue](int page) -> web::engine::EventSink {
        // The page's number is caught by value, so the two pages' sinks can write to one list and
        // strips() can still part them.
        return [seen, red, blue, page](web::engine::PageEvent event) {
            if (event.kind != web::engine::PageEvent::Kind::Strip || event.pixels.empty()) {
                return;
            }
            // Four bytes a pixel with no padding between rows: a strip 320 wide and 200 tall calls
            // for 256000 bytes.
            Strip strip{page, event.pixels.size(), size_t(event.pixelWidth) * 4 * size_t(event.pixelHeight)};
            for (size_t at = 0; at < size_t(event.pixelWidth) * 4 * size_t(event.pixelHeight); at += 4) {
                uint32_t pixel = 0;
                // Copied out rather than read through a cast, as the bytes need not be aligned for
                // a 32-bit value.
                std::memcpy(&pixel, event.pixels.data() + at, 4);
                strip.red = strip.red || red(pixel);
                strip.blue = strip.blue || blue(pixel);
            }
            std::lock_guard guard(seen->lock);
            seen->strips.push_back(strip);
        };
    };
    const auto strips = [&](int page) {
        std::lock_guard guard(seen->lock);
        std::vector<Strip> found;
        std::copy_if(seen->strips.begin(), seen->strips.end(), std::back_inserter(found),
                     [&](const Strip& strip) { return strip.page == page; });
        return found;
    };
    // Returns the slot at once, most likely before the task has filled it. What the page shows is
    // then waited for through strips().
    const auto show = [&](int page, double height, const std::string& html) {
        auto shown = std::make_shared<std::unique_ptr<web::engine::Page>>();
        const web::engine::PageSettings settings{.userAgent = "KelvorTest/1.0", .width = 320, .height = height};
        backend->post([=] {
            *shown = backend->createPage(settings, sink(page));
            (*shown)->beginLoad(1);
            (*shown)->loadBytes(html, "text/html", "utf-8", "http://example.invalid/");
        });
        return shown;
    };
    // Ends the page on the backend's side and waits for it, so that a caller knows the page is
    // gone before it opens the next one.
    const auto end = [&](std::shared_ptr<std::unique_ptr<web::engine::Page>> page) {
        auto gone = std::make_shared<std::atomic<bool>>(false);
        backend->post([page, gone] {
            page->reset();
            gone->store(true);
        });
        return runUntil([&] { return gone->load(); });
    };

    // The first page is the larger, 700 tall in a view of 480, and the second the smaller, 100
    // tall in a view of 200. Red left over in a buffer used again would show up among the second
    // page's strips.
    auto page = show(1, 480, "<body style='margin:0;background:#d02020'><div style='height:700px'></div></body>");
    ASSERT_TRUE(runUntil([&] {
        const auto found = strips(1);
        return std::any_of(found.begin(), found.end(), [](const Strip& strip) { return strip.red; });
    }));
    // The red page must be gone before the blue one is made, so that no strip of it is still being
    // drawn while its buffers are used again.
    ASSERT_TRUE(end(page));
    page = show(2, 200, "<body style='margin:0;background:#2050d0'><div style='height:100px'></div></body>");
    // WebKit may draw a new document before it tells of the load's commit: the picture still comes.
    ASSERT_TRUE(runUntil([&] {
        const auto found = strips(2);
        return std::any_of(found.begin(), found.end(), [](const Strip& strip) { return strip.blue; });
    }));
    ASSERT_TRUE(end(page));

    // The buffers are the helper's: what reaches this process is each strip's own pixels, no more.
    for (const auto& strip : strips(2)) {
        // Checks every strip of the blue page, not just the last, as leftovers might show in a
        // single frame. The byte count is compared too, because red beyond the strip's rows would
        // not be found by the scan.
        EXPECT_FALSE(strip.red) << "a strip of the blue page shows red";
        EXPECT_EQ(strip.bytes, strip.expected) << "a strip carries bytes beyond its rows";
    }
}

TEST_F(WebViewTest, AFieldTakesTheKeyboardsChineseTextAndTheFormPosts) {
    auto window = showKeyWindow();
    window->addSubview(webView);
    webView->loadHTMLString("<style>body{margin:0} input{display:block;width:300px;height:60px}</style>"
                            "<form method='post' action='" +
                                host.url("/feedback") + "'><input name='content'></form>",
                            host.url("/form"));
    ASSERT_TRUE(waitForEnd());
    // The tap needs the field laid out and able to take the touch, so the engine's news is let in
    // first. The field fills the top 60 rows, and the tap at 30 falls in its middle.
    settle();
    input().tap({100, 30});
    ASSERT_TRUE(runUntil([&] { return webView->pageView()->isFirstResponder(); })) << "the field has the focus";
    EXPECT_TRUE(ui::Keyboard::sharedInstance().isVisible());
    // The text reaches the page's process on its own way, beside the script that reads it.
    const auto fieldHolds = [&](const std::string& text) {
        // Asks again at each turn of the loop: one read straight after typing could come ahead of
        // the text.
        return runUntil([&] { return eval("document.querySelector('input').value") == text; });
    };
    ui::Keyboard::sharedInstance().commitText("你好，凯沃");
    EXPECT_TRUE(fieldHolds("你好，凯沃"));
    // One press takes away a whole character, here three bytes of UTF-8, not a single byte.
    ui::Keyboard::sharedInstance().pressBackspace();
    EXPECT_TRUE(fieldHolds("你好，凯"));

    // Return in a form's one text field submits it, so the page needs no button.
    ui::Keyboard::sharedInstance().pressReturn();
    ASSERT_TRUE(runUntil([&] { return !host.posts("/feedback").empty(); }));
    // The four characters left are sent as UTF-8, three bytes each and each byte as a percent
    // code: twelve codes, the last three being %E5%87%AF for 凯.
    EXPECT_EQ(host.posts("/feedback").front(), "content=%E4%BD%A0%E5%A5%BD%EF%BC%8C%E5%87%AF");
    ASSERT_TRUE(runUntil([&] { return recorder->asked.back().first == NavigationType::FormSubmitted; }));
    ASSERT_TRUE(runUntil([&] { return webView->pageText() == "收到"; }));
    // The answer page has no field, so the focus and the keyboard must go with the page that was
    // replaced.
    ASSERT_TRUE(runUntil([&] { return !ui::Keyboard::sharedInstance().isVisible(); })) << "no field has the focus now";
}

TEST_F(WebViewTest, AMovieOpensTheFullScreenPlayerWhichTurnsAndLeavesWithItsNotices) {
    const auto window = showKeyWindow();
    // The player is presented by a view controller, so the web view is put in the view of one that
    // is the window's root.
    const auto screen = std::make_shared<ui::ViewController>();
    window->setRootViewController(screen);
    screen->view()->addSubview(webView);
    // The log is static and may still hold plays of earlier tests, while the check below compares
    // it whole.
    web::MoviePlayerViewController::resetLog();
    webView->loadHTMLString("<html><body style='margin:0'><video style='display:block' width='320' height='180'>"
                            "<source src='/clips/goal.mp4?from=feed'></video><p>完</p></body></html>",
                            host.url("/"));
    ASSERT_TRUE(waitForEnd());
    settle();

    std::vector<std::string> notices;
    // The tokens are kept to the end of the test, so the notices are still heard when the player
    // leaves. Declared after the list the callbacks write to, they go before it.
    std::vector<base::ObserverToken> tokens;
    for (const auto name :
         {web::kMoviePlayerWillExitFullscreenNotification, web::kMoviePlayerDidExitFullscreenNotification}) {
        tokens.push_back(base::NotificationCenter::defaultCenter().addObserver(
            name, [&notices, name](const base::Notification&) { notices.emplace_back(name); }));
    }
    // The middle of the video, which is 320 by 180 and sits at the view's top left corner.
    input().tap({160, 90});
    ASSERT_TRUE(runUntil([&] { return screen->presentedViewController() != nullptr; }));
    advanceBy(1);
    const auto player = std::dynamic_pointer_cast<web::MoviePlayerViewController>(screen->presentedViewController());
    ASSERT_TRUE(player);
    EXPECT_EQ(web::MoviePlayerViewController::log(),
              std::vector<std::string>{"play " + host.url("/clips/goal.mp4?from=feed")});
    // The title is the last part of the address's path, without the query that the log above still
    // shows.
    EXPECT_EQ(player->titleLabel()->text(), "goal.mp4");
    ASSERT_TRUE(ui::DeviceRotation::rotateTo(ui::InterfaceOrientation::LandscapeRight)) << "the player turns";
    EXPECT_GT(window->frame().width(), window->frame().height());

    // The button's place is worked out at the moment of the tap, as turning the player has moved
    // it.
    input().tap(player->doneButton()->convertPointTo(player->doneButton()->bounds().center(), nullptr));
    advanceBy(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(notices, (std::vector<std::string>{std::string(web::kMoviePlayerWillExitFullscreenNotification),
                                                 std::string(web::kMoviePlayerDidExitFullscreenNotification)}));
    // The player was left while on its side, so the screen beneath must have been turned back to
    // upright.
    EXPECT_EQ(ui::Application::sharedInstance().statusBarOrientation(), ui::InterfaceOrientation::Portrait);
}

// A page still loading (here a script that never arrives holds the rest of it) shows what it has, and a movie
// tapped there opens the player all the same.
TEST_F(WebViewTest, AMovieTappedWhileItsPageStillLoadsOpensThePlayer) {
    const auto window = showKeyWindow();
    const auto screen = std::make_shared<ui::ViewController>();
    window->setRootViewController(screen);
    screen->view()->addSubview(webView);
    web::MoviePlayerViewController::resetLog();
    host.setPage("/held", "<html><body style='margin:0'><video style='display:block' width='320' height='180' "
                          "src='/clips/held.mp4'></video><script src='/stall'></script><p>后</p></body></html>");
    webView->loadRequest({.url = host.url("/held")});
    // The parser reaches the script after the video, and the script then holds it. Once the host
    // has that request the video is in the page, while the paragraph after the script is not.
    ASSERT_TRUE(runUntil([&] { return host.requests("/stall") == 1; }));
    EXPECT_TRUE(webView->isLoading());

    // The load cannot finish while the script is held, so the test waits for neither an end nor
    // idleness and goes by the player alone.
    input().tap({160, 90});
    ASSERT_TRUE(runUntil([&] { return screen->presentedViewController() != nullptr; }));
    EXPECT_EQ(web::MoviePlayerViewController::log(), std::vector<std::string>{"play " + host.url("/clips/held.mp4")});
}

TEST_F(WebViewTest, PagesOfOtherSitesGoToTheDesktopsBrowser) {
    auto window = showKeyWindow();
    window->addSubview(webView);
    // The filter tells the product's own addresses by scheme and host, and the port is left open
    // because the system chose it.
    web::WebView::setSiteFilter([](std::string_view url) { return url.starts_with("http://127.0.0.1:"); });
    std::string foreign = host.url("/second");
    // The same listener under another name: had the page been loaded in the view after all, the
    // host would have counted it, which makes the zero requests below a real check.
    foreign.replace(foreign.find("127.0.0.1"), std::string_view("127.0.0.1").size(), "localhost");
    host.setPage("/links", "<style>body{margin:0} a{display:block;height:100px}</style><a href='" + foreign +
                               "'>elsewhere</a><a href='/second'>here</a>");
    load("/links");

    // A person's tap on another site's link: the browser has it, the page stays.
    input().tap({20, 50});
    ASSERT_TRUE(runUntil([&] { return device::UrlOpener::opened() == std::vector<std::string>{foreign}; }));
    settle();
    EXPECT_EQ(webView->documentURL(), host.url("/links"));
    EXPECT_EQ(host.requests("/second"), 0);

    // Asked for by native code, the same.
    webView->loadRequest({.url = foreign});
    // Holds straight after the call, with no turn of the loop between: the address is handed on at
    // once and no load begins.
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(device::UrlOpener::opened().size(), 2u);

    // The product's own links load in place.
    input().tap({20, 150});
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(webView->documentURL(), host.url("/second"));
    EXPECT_EQ(device::UrlOpener::opened().size(), 2u);
}

TEST_F(WebViewTest, WhereAPagesScriptOrServerSendsItToAnotherSiteTheBrowserGoesAndAFrameStaysEmpty) {
    web::WebView::setSiteFilter([](std::string_view url) { return url.starts_with("http://127.0.0.1:"); });
    // The same host under another name is another site.
    std::string elsewhere = host.url("/second");
    elsewhere.replace(elsewhere.find("127.0.0.1"), std::string_view("127.0.0.1").size(), "localhost");
    // The navigation waits for the load event and one more timer turn, so the page has finished by
    // then and the move is one of its own, not a part of the first load.
    const auto navigates = [](const std::string& to) {
        return "<p>here</p><script>onload = function () { setTimeout(function () { location.href = '" + to +
               "'; }, 0); };</script>";
    };
    host.setRedirect("/away", elsewhere + "?by=redirect");
    // Each case gives a page, the address the delegate must be asked about, and whether that
    // address goes to the browser. Only moves of the whole page do; what a frame wanted is
    // dropped.
    const struct {
        const char* what;
        std::string page;
        std::string asked;
        bool toBrowser;
    } cases[] = {
        {"the page's script", navigates(elsewhere + "?by=script"), elsewhere + "?by=script", true},
        {"its server's redirect", navigates("/away"), elsewhere + "?by=redirect", true},
        {"a frame", "<p>here</p><iframe src='" + elsewhere + "?by=frame'></iframe>", elsewhere + "?by=frame", false},
        {"a frame's redirect", "<p>here</p><iframe src='/away'></iframe>", elsewhere + "?by=redirect", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        device::UrlOpener::reset();
        // Two cases expect the same address from /away, so an entry left by the first would end
        // the wait of the other before anything had happened.
        recorder->asked.clear();
        host.setPage("/start", c.page);
        load("/start");
        ASSERT_TRUE(runUntil([&] {
            return std::ranges::find(recorder->asked, c.asked, [](const auto& a) { return a.second; }) !=
                   recorder->asked.end();
        }));
        // Half of the checks below are that something did not happen, which means little until the
        // engine has nothing more to tell.
        settle();
        EXPECT_EQ(device::UrlOpener::opened(),
                  c.toBrowser ? std::vector<std::string>{c.asked} : std::vector<std::string>{});
        EXPECT_FALSE(webView->isLoading());
        EXPECT_EQ(webView->documentURL(), host.url("/start"));
        EXPECT_EQ(webView->pageText(), "here");
        // The host counts by path without the query, so a request from any of the cases would show
        // here.
        EXPECT_EQ(host.requests("/second"), 0) << "nothing of the other site loaded";
    }
}

// A cache that answers one picture and keeps a list of what it is offered.
class PictureCache : public web::UrlCache {
public:
    explicit PictureCache(base::Bytes png) : png_(std::move(png)) {}
    // Null sends the request on to the network. Every URL is written down first, so the test can
    // see that the cache was asked even where it had no answer.
    web::CachedUrlResponsePtr cachedResponseForRequest(const net::UrlRequest& request) override {
        std::lock_guard guard(lock_);
        asked_.push_back(request.url);
        if (!request.url.ends_with("/photo.png")) {
            return nullptr;
        }
        auto response = std::make_shared<web::CachedUrlResponse>();
        response->response.status = 200;
        response->data = png_;
        response->mimeType = "image/png";
        return response;
    }
    // Notes the address and type alone and stores nothing, so a response offered here is not
    // served from this cache later.
    void storeCachedResponse(const web::CachedUrlResponsePtr& response, const net::UrlRequest& request) override {
        std::lock_guard guard(lock_);
        offered_.push_back(request.url + " " + response->mimeType);
    }
    std::vector<std::string> asked() const {
        std::lock_guard guard(lock_);
        return asked_;
    }
    std::vector<std::string> offered() const {
        std::lock_guard guard(lock_);
        return offered_;
    }

private:
    base::Bytes png_;
    // Each method takes the lock and the getters hand back copies, so the engine may call the
    // cache from a thread other than the test's.
    mutable std::mutex lock_;
    std::vector<std::string> asked_;
    std::vector<std::string> offered_;
};

TEST_F(WebViewTest, APagesPicturesAndStyleSheetsComeThroughTheSharedCache) {
    auto window = showKeyWindow();
    window->addSubview(webView);
    auto bitmap = gfx::Bitmap::create(20, 20, true);
    for (int y = 0; y < 20; ++y) {
        std::fill(bitmap->row(y), bitmap->row(y) + 20, 0xFFD02020u);
    }
    const auto png = gfx::ImageEncoder::png(*gfx::Image::create(bitmap));
    ASSERT_TRUE(png);
    auto cache = std::make_shared<PictureCache>(*png);
    // Must be in place before the load, as the page's pictures and style sheet are looked up while
    // it loads.
    web::UrlCache::setShared(cache);
    // The host picks the type by the path's ending, so this is served as text/css, which the
    // offered entry below repeats.
    host.setPage("/style.css", "body { margin: 0; background: #20d050; }");
    host.setPage("/pictures", "<!DOCTYPE html><link rel='stylesheet' href='/style.css'>"
                              "<img src='photo.png' style='display:block;width:100px;height:100px'>");
    load("/pictures");
    // The picture from the cache alone, the style sheet from the network, offered to the cache.
    ASSERT_TRUE(drawn(50, 50, 0xFFD02020u));
    // The picture is stretched to 100 by 100 at the corner, so x 50 falls on it and x 200 on the
    // background that the style sheet colours.
    ASSERT_TRUE(drawn(200, 50, 0xFF20D050u));
    // The host has no such picture and would have answered 404, but counted the request all the
    // same: zero means that the cache's answer was enough.
    EXPECT_EQ(host.requests("/photo.png"), 0);
    EXPECT_EQ(host.requests("/style.css"), 1);
    const auto asked = cache->asked();
    EXPECT_NE(std::find(asked.begin(), asked.end(), host.url("/photo.png")), asked.end());
    const auto offered = cache->offered();
    EXPECT_NE(std::find(offered.begin(), offered.end(), host.url("/style.css") + " text/css"), offered.end());
    // The shared cache belongs to the process, so it is taken out again or later tests would load
    // through it.
    web::UrlCache::setShared(nullptr);
}

// The libraries of GTK, WebKit and their drawing that this process has mapped.
std::vector<std::string> engineLibrariesMapped() {
    // A library is mapped in several pieces, each with its own line, and the set keeps its path
    // once. The path starts at the line's first slash.
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> found;
    for (std::string line; std::getline(maps, line);) {
        for (const char* library :
             {"libwebkit2gtk", "libjavascriptcoregtk", "libgtk-3", "libgdk-3", "libLLVM", "swrast_dri", "libflite"}) {
            if (line.find(library) != std::string::npos) {
                found.insert(line.substr(line.find('/')));
            }
        }
    }
    return {found.begin(), found.end()};
}

// A process that is gone or only waits to be reaped.
bool ended(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    // The process's name stands in parentheses and may hold some itself, so the last one is looked
    // for. The state follows a space later: in "12 (a) b) Z 1" that is the Z of a process waiting
    // to be reaped.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST_F(WebViewTest, WebKitsProcessesRunOnlyWhileAPageLivesAndAMinuteAfter) {
    web::WebEngine& engine = web::WebEngine::sharedInstance();
    load("/page");
    ASSERT_TRUE(runUntil([&] { return engine.helperProcesses().size() >= 2; })) << "the helper and WebKit's";
    // A copy of the process ids, as the engine's own list is empty once they have ended and could
    // not tell whether WebKit's processes really went.
    const auto running = engine.helperProcesses();
    // GTK and WebKit live in the helper: this process never maps them.
    EXPECT_EQ(engineLibrariesMapped(), std::vector<std::string>());
    webView.reset();
    settle();
    // One second short of the limit they must still run, and the 2 that follow step over it.
    advanceBy(web::WebEngine::kIdleEnd - 1);
    EXPECT_TRUE(engine.webKitRunning());
    advanceBy(2);
    EXPECT_FALSE(engine.webKitRunning());
    EXPECT_TRUE(runUntil([&] { return engine.helperProcesses().empty(); })) << "no WebKit process is left";
    EXPECT_TRUE(runUntil([&] { return std::ranges::all_of(running, ended); })) << "WebKit's end with the helper";
    EXPECT_EQ(engineLibrariesMapped(), std::vector<std::string>());

    // Warmed ahead of a page, they start with none and end as if one had just closed.
    engine.prewarm();
    EXPECT_TRUE(engine.webKitRunning());
    // Warming returns with the engine counted as running before its process is there, so the
    // process is waited for.
    ASSERT_TRUE(runUntil([&] { return !engine.helperProcesses().empty(); })) << "warming starts WebKit";
    advanceBy(web::WebEngine::kIdleEnd + 1);
    EXPECT_FALSE(engine.webKitRunning());
    EXPECT_TRUE(runUntil([&] { return engine.helperProcesses().empty(); }));

    // The next page starts them again.
    webView = web::WebView::create({0, 0, 320, 480});
    // A new view knows nothing of the old one's delegate; without this no end would be recorded
    // and the load would wait in vain.
    webView->setDelegate(recorder);
    load("/second");
    EXPECT_EQ(eval("document.title"), "Second page");
}

// The variables of this process as they were, when it goes.
class KeptEnvironment {
public:
    explicit KeptEnvironment(std::vector<std::string> names) {
        for (auto& name : names) {
            const char* value = std::getenv(name.c_str());
            // A variable that was not set is kept as no value, which is different from one set to
            // an empty text.
            kept_.emplace_back(std::move(name), value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // Variables that were not set before are taken away again rather than set to nothing, since
    // programs may treat the two differently.
    ~KeptEnvironment() {
        for (const auto& [name, value] : kept_) {
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

TEST_F(WebViewTest, WithoutASessionBusNeitherTheHelperNorWebKitLooksForOne) {
    web::WebEngine& engine = web::WebEngine::sharedInstance();
    // A helper started in this environment, not one of an earlier test: the one running ends with its last page.
    load("/page");
    webView.reset();
    settle();
    advanceBy(web::WebEngine::kIdleEnd + 1);
    // A process takes its environment when it starts, so the old helper must be gone before the
    // variables change, or the load below would run in one that never saw them.
    ASSERT_TRUE(runUntil([&] { return engine.helperProcesses().empty(); }));

    testsupport::TempDir folder;
    const auto launcher = folder / "dbus-launch";
    // Stands in for the real launcher: it writes its arguments to a file, so a mere attempt leaves
    // a trace, and then fails, so no bus is ever started.
    std::ofstream(launcher) << "#!/bin/sh\necho \"$@\" >> '" << (folder / "asked").string() << "'\nexit 1\n";
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    // Made before the changes so that it keeps the true values, and after the folder so that it
    // goes first: PATH no longer names the folder when that is removed.
    const KeptEnvironment kept({"PATH", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"});
    setenv("PATH", (folder.str() + ":" + std::getenv("PATH")).c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The folder has no bus socket in it, so the usual place under the runtime directory offers
    // none either.
    setenv("XDG_RUNTIME_DIR", folder.str().c_str(), 1);

    webView = web::WebView::create({0, 0, 320, 480});
    webView->setDelegate(recorder);
    load("/page");
    EXPECT_EQ(eval("document.title"), "First page");
    // Checking that a file is missing proves little before the processes that might write it have
    // started, so all three are waited for.
    ASSERT_TRUE(runUntil([&] { return engine.helperProcesses().size() >= 3; })) << "the helper and WebKit's two";
    EXPECT_FALSE(std::filesystem::exists(folder / "asked")) << "a process looked for a session bus";
}

TEST_F(WebViewTest, AHelperThatEndsUnexpectedlyCrashesItsPagesAndTheNextLoadStartsAnother) {
    auto window = showKeyWindow();
    window->addSubview(webView);
    host.setPage("/green", "<body style='margin:0;background:#20d050'>green</body>");
    load("/green");
    // The page must have been drawn first, or the missing picture below could be one that had not
    // come yet.
    ASSERT_TRUE(drawn(10, 10, 0xFF20D050u));
    web::WebEngine& engine = web::WebEngine::sharedInstance();
    ASSERT_TRUE(runUntil([&] { return !engine.helperProcesses().empty(); }));
    // The helper's id is taken as the first in the list, and the comparison after the next load
    // relies on the same order.
    const int helper = engine.helperProcesses().front();
    ASSERT_EQ(kill(helper, SIGKILL), 0);
    // The page goes blank, as when its web process ends.
    EXPECT_TRUE(runUntil([&] { return webView->pagePicture() == nullptr; }));
    // With its page gone a view answers scripts with an empty text instead of waiting for a
    // process that will not reply.
    EXPECT_EQ(eval("1 + 1"), "");

    // Nothing is restarted by hand: asking for a load is enough to bring up another helper, with
    // an id of its own.
    load("/second");
    EXPECT_EQ(eval("document.title"), "Second page");
    const auto now = engine.helperProcesses();
    ASSERT_FALSE(now.empty());
    EXPECT_NE(now.front(), helper);
    EXPECT_TRUE(runUntil([&] { return ended(helper); }));
}

// A helper that says something it should not (here a script standing in for it) is ended, and its pages are
// told Crashed; the client goes on.
TEST_F(WebViewTest, AHelperThatSaysSomethingMalformedIsEndedAndItsPagesCrash) {
    // The process id in the name keeps test processes that run side by side from writing over each
    // other's script.
    const auto script = std::filesystem::temp_directory_path() / ("kelvor-helper-" + std::to_string(getpid()));
    // A packet as the shell's printf writes it, in one write.
    const auto printf = [](const std::vector<uint8_t>& bytes) {
        // Every byte is written as a backslash and three octal digits, 0xFF as \377, so quotes,
        // percent signs and zero bytes pass through the shell unharmed.
        std::string escaped;
        for (const uint8_t byte : bytes) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            escaped += octal;
        }
        return "printf '" + escaped + "' >&3\n";
    };
    const auto hello = web::engine::wire::encode({.type = web::engine::wire::Type::Hello});
    ASSERT_TRUE(hello);
    {
        // The inner block closes the file, and so writes it out, before it is run. After its two
        // messages the script becomes a sleep that keeps the channel open, so the helper does not
        // simply end by itself while the test waits.
        std::ofstream out(script);
        // Hello, then a message of a type nobody knows.
        out << "#!/bin/sh\n"
            << printf(hello->bytes) << printf({0, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0}) << "exec sleep 60 <&3\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::unique_ptr<web::engine::Backend> backend = web::engine::startHelperBackend({}, script.string());
    // The first message is a proper Hello, so the start counts as a success; what goes wrong comes
    // after it.
    EXPECT_EQ(backend->startError(), "");
    struct Seen {
        std::mutex lock;
        bool crashed = false;
    };
    auto seen = std::make_shared<Seen>();
    auto page = std::make_shared<std::unique_ptr<web::engine::Page>>();
    backend->post([&backend, page, seen] {
        *page = backend->createPage({.width = 320, .height = 480}, [seen](web::engine::PageEvent event) {
            std::lock_guard guard(seen->lock);
            // Once set it stays set, so events after the crash cannot hide it from the waiting
            // test.
            seen->crashed = seen->crashed || event.kind == web::engine::PageEvent::Kind::Crashed;
        });
    });
    EXPECT_TRUE(runUntil([&] {
        std::lock_guard guard(seen->lock);
        return seen->crashed;
    }));
    EXPECT_TRUE(runUntil([&] { return backend->helperProcesses().empty(); })) << "the helper was ended";
    std::atomic<bool> done{false};
    // The page goes before the backend that made it, which is destroyed at the end of the test.
    // The task writes to a local flag, so the test must not return until it has run.
    backend->post([page, &done] {
        page->reset();
        done = true;
    });
    EXPECT_TRUE(runUntil([&] { return done.load(); }));
    std::filesystem::remove(script);
}

} // namespace
