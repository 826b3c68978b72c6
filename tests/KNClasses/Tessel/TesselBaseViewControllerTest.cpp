// The page container: the navigation decision, one row per rule, and the bridge from a page's queued
// commands through a plug-in back to the page's callbacks.

#include "KNClasses/Floors/TesselPage/TesselBaseViewController.h"

#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "KNClasses/Floors/TesselPage/TesPlugin.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "platform/device/UrlOpener.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A container that records what the rules asked of it.
class RecordingPage : public TesselBaseViewController {
public:
    using TesselBaseViewController::TesselBaseViewController;
    // Only recorded; the base class is not called, so a reload rule can be tested without a load.
    void refresh() override { events.push_back("refresh"); }
    // Recorded and then carried out, unlike the other overrides, because the bridge tests need the
    // queued commands to run.
    void flushCommandQueue() override {
        events.push_back("flush");
        TesselBaseViewController::flushCommandQueue();
    }
    // The answer is the test's own and the base class is not asked, so the foreign-link rule shows
    // up as an event plus a value the test has chosen.
    bool shouldStartLoadWithWildRequest(const net::UrlRequest& request) override {
        events.push_back("wild " + request.url);
        return wildAnswer;
    }
    // A missing screen is told apart from a real one, and nothing is pushed, so the page under
    // test stays in place.
    void pushViewController(std::shared_ptr<ui::ViewController> screen, bool) override {
        events.push_back(std::string("push ") + (screen ? "screen" : "nothing"));
    }
    void presentModalScreen(std::shared_ptr<ui::ViewController> screen, bool) override {
        events.push_back(std::string("present ") + (screen ? "screen" : "nothing"));
    }
    void openMessageComposer(const std::string& recipient) override { events.push_back("sms " + recipient); }
    // Every address the web view asks about is kept, whatever the decision. Tests use it to see
    // that a foreign script did ask for a flush, although no flush event follows.
    bool shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                    web::NavigationType type) override {
        asked.push_back(request.url);
        return TesselBaseViewController::shouldStartLoadWithRequest(webView, request, type);
    }

    // Kept in order and compared as a whole, so an extra call fails a test just as a missing one
    // does.
    std::vector<std::string> events;
    std::vector<std::string> asked;
    // True lets foreign documents load in place, which the redirect test needs; the table of rules
    // sets it to false.
    bool wildAnswer = true;
};

// Answers "echo" with its first option, "fail" with an error, and counts the objects made.
class EchoPlugin : public TesPlugin {
public:
    // Shared by all pages, so it counts objects across them and has to be set back to 0 by whoever
    // starts a new count.
    static inline int made = 0;
    EchoPlugin(const std::shared_ptr<TesselBaseViewController>& page, std::optional<base::Value> settings)
        : TesPlugin(page, std::move(settings)) {
        ++made;
        // The first argument is the callback id, which the bridge puts before the page's own
        // arguments. The answer is sent under that id, so the right callback in the page receives
        // it.
        registerCommand("echo", [this](base::Array& arguments, base::Dictionary& options) {
            writeJavascript(TesPluginResult(TesPluginResult::kOK, options.find("text"))
                                .toSuccessCallbackString(arguments.front().asString().value_or("")));
        });
        // The argument check sends the failure answer itself, so its result is dropped. The page
        // passes [1], the callback id makes it two, and the message reads "was 2, expected 3".
        registerCommand("fail",
                        [this](base::Array& arguments, base::Dictionary&) { (void)verifyArguments(arguments, 3); });
    }
};

class TesselBaseViewControllerTest : public testsupport::TesselPageTest {
protected:
    TesselBaseViewControllerTest() {
        // The static count outlives each fixture, so it is cleared before every test.
        EchoPlugin::made = 0;
        // A page's name is resolved in two steps: this entry leads from "com.test.echo" to
        // "EchoPlugin", and the registration below supplies the function that makes the object for
        // that page.
        addPlugin("com.test.echo", "EchoPlugin");
        TesPlugin::registerClass("EchoPlugin", [](const std::shared_ptr<TesselBaseViewController>& page,
                                                  const std::optional<base::Value>& settings) {
            return std::make_shared<EchoPlugin>(page, settings);
        });
    }
    // A page of the product host, shown, with its document loaded from the stand-in.
    std::shared_ptr<RecordingPage> loaded(const std::string& path, const std::string& html) {
        host.setPage(path, html);
        auto page = KNBaseViewController::make<RecordingPage>(host.url(path));
        show(page);
        page->loadForNormarlRequestByURLString(host.url(path));
        // Waiting for the request first matters, because the web view is not loading before it
        // starts either. The check is non-fatal since the function has to return a page.
        EXPECT_TRUE(runUntil([&] { return host.requests(path) > 0 && !page->webView()->isLoading(); }));
        // Lets the commands queued on deviceready run before the page is handed to the test.
        runUntilIdle();
        return page;
    }
    std::string eval(const std::shared_ptr<RecordingPage>& page, const std::string& script) {
        return page->webView()->stringByEvaluatingJavaScriptFromString(script);
    }
};

TEST_F(TesselBaseViewControllerTest, NavigationDecisionOneRowPerRule) {
    // Done before the rows run, since the telephone row is expected among the opened addresses at
    // the end.
    device::UrlOpener::registerScheme("tel");
    const std::string own = "http://" + hostName() + "/profile/42";
    // follows is the decision itself and events is the complete list of calls it made; an empty
    // list means the link was settled without any of the recorded calls.
    struct Row {
        std::string url;
        bool follows;
        std::vector<std::string> events;
    };
    const std::vector<Row> rows{
        {"", false, {}},
        {"about:blank", false, {}},
        {"SMS:10086", false, {"sms 10086"}},
        {"sms://10086", false, {"sms 10086"}},
        {"tel:10086", false, {}},
        // A "tel" link in capitals is not a telephone link: it is foreign.
        {"TEL:10086", false, {"wild TEL:10086"}},
        {"tes://reload", false, {"refresh"}},
        // No document of the product's is shown yet: there is nothing to flush.
        {"tes://flush", false, {}},
        {own + "/#", true, {}},
        {"file:///tmp/page.html", true, {}},
        {"http://foreign.test/a", false, {"wild http://foreign.test/a"}},
        {"http://" + hostName(), false, {"wild http://" + hostName()}},
        {"http://" + hostName() + "/no/such/template/here",
         false,
         {"wild http://" + hostName() + "/no/such/template/here"}},
        {"http://" + hostName() + "/profile/7", false, {"push screen"}},
        // Mapped, but to screens of features this program does not hold.
        {"http://" + hostName() + "/page/7", false, {"wild http://" + hostName() + "/page/7"}},
        {"http://" + hostName() + "/photo/1/2", false, {"wild http://" + hostName() + "/photo/1/2"}},
    };
    // A new page for each row keeps the events of one rule out of the next.
    for (const Row& row : rows) {
        auto page = KNBaseViewController::make<RecordingPage>(own);
        // With the foreign-link rule answering no, a row that expects true can only owe it to
        // another rule.
        page->wildAnswer = false;
        net::UrlRequest request;
        request.url = row.url;
        EXPECT_EQ(page->shouldStartLoadWithRequest(*page->webView(), request, web::NavigationType::LinkClicked),
                  row.follows)
            << row.url;
        std::vector<std::string> events = page->events;
        EXPECT_EQ(events, row.events) << row.url;
    }
    // Compared once after all rows, since the opener's record is shared by them. The single entry
    // also shows that neither the sms links nor "TEL:10086" were opened by the device.
    EXPECT_EQ(device::UrlOpener::opened(), std::vector<std::string>{"tel:10086"});
}

TEST_F(TesselBaseViewControllerTest, AForeignPageCannotDriveThePlugins) {
    for (const std::string& address : {std::string("http://foreign.test/page"), std::string("file:///tmp/x.html")}) {
        auto page = KNBaseViewController::make<RecordingPage>(address);
        net::UrlRequest flush;
        flush.url = "tes://flush";
        EXPECT_FALSE(page->shouldStartLoadWithRequest(*page->webView(), flush, web::NavigationType::Other));
        // An accepted flush would have left a "flush" event, even with an empty queue.
        EXPECT_TRUE(page->events.empty()) << address;
    }
    // A missing host and an empty one are both refused, so an address without a host does not pass
    // for the product's.
    EXPECT_FALSE(TesselBaseViewController::isInWiteList(""));
    EXPECT_FALSE(TesselBaseViewController::isInWiteList(std::nullopt));
    EXPECT_TRUE(TesselBaseViewController::isInWiteList(hostName()));
}

TEST_F(TesselBaseViewControllerTest, AForeignDocumentReachedByRedirectOrLinkGetsNoCommandRunAndNoAnswer) {
    // Names a plug-in that does exist, so the silence checked below cannot be put down to an
    // unknown class.
    serveHostilePage("/evil", "com.test.echo");
    host.setRedirect("/hop", foreignUrl("/evil"));
    serveLinkPage("/start", foreignUrl("/evil"));
    for (const std::string path : {"/hop", "/start"}) {
        SCOPED_TRACE(path);
        // Cleared for each way in, because both run within one fixture.
        EchoPlugin::made = 0;
        const auto page = KNBaseViewController::make<RecordingPage>(host.url(path));
        show(page);
        page->loadForNormarlRequestByURLString(host.url(path));
        // The redirect leads to the foreign document during the load itself; the link page has to
        // finish loading and then be tapped.
        if (path == "/start") {
            ASSERT_TRUE(runUntil([&] { return !page->webView()->isLoading(); }));
            tapLastLine(*page->webView());
        }
        // The foreign document runs and asks for a flush while its screen still shows the product's address.
        ASSERT_TRUE(runUntil([&] { return std::ranges::count(page->asked, "tes://flush") > 0; }));
        // Leaves time for an answer or a plug-in object to turn up before their absence is
        // checked.
        runUntilIdle();
        EXPECT_EQ(page->webView()->documentURL(), foreignUrl("/evil"));
        EXPECT_EQ(eval(page, "answers.join()"), "");
        EXPECT_EQ(EchoPlugin::made, 0);
        // The foreign address was followed in place, and no flush followed it.
        EXPECT_EQ(page->events, std::vector<std::string>{"wild " + foreignUrl("/evil")});
    }
}

TEST_F(TesselBaseViewControllerTest, CommandsReachOnePluginPerPageAndAnswerThroughTheirCallbacks) {
    const auto page = loaded("/bridge", R"(<html><head><title>Bridge</title><script>
        var answers = [];
        document.addEventListener('deviceready', function () {
            Tessel.exec(function (m) { answers.push('one:' + m); }, null, 'com.test.echo', 'echo', [], {text: 'a'});
            Tessel.exec(function (m) { answers.push('two:' + m); }, null, 'COM.TEST.ECHO', 'echo', [], {text: 'b'});
            Tessel.exec(null, function (m) { answers.push('fail:' + m); }, 'com.test.echo', 'fail', [1], {});
            Tessel.exec(null, function (m, r) { answers.push('none:' + r.status + ':' + m); }, 'com.test.none', 'echo', [], {});
            Tessel.exec(null, function (m, r) { answers.push('bad:' + r.status + ':' + m); }, 'com.test.echo', 'nothing', [], {});
        });
        </script></head><body>page</body></html>)");
    // Waits for all five answers, success and failure alike, so the joined text below is complete
    // and shows them in the order of the calls.
    ASSERT_TRUE(runUntil([&] { return eval(page, "answers.length") == "5"; }));
    // Failures carry status 9; a command nothing runs is answered too.
    EXPECT_EQ(eval(page, "answers.join('|')"),
              "one:a|two:b|fail:Incorrect no. of arguments for plugin: was 2, expected 3|"
              "none:9:Class not found: com.test.none|bad:9:Invalid action: nothing");
    // Class names are matched without regard to case, so "COM.TEST.ECHO" reaches the same object.
    // Four of the five commands go to it, and the unknown class makes none.
    EXPECT_EQ(EchoPlugin::made, 1);
    EXPECT_EQ(page->pluginObjects().size(), 1u);
    EXPECT_EQ(eval(page, "Tessel.isLoadingFromCache"), "false");
    EXPECT_EQ(eval(page, "Tessel.commandQueueFlushing"), "false");

    // Another page has a plug-in object of its own.
    const auto other = loaded("/bridge2", R"(<html><head><script>
        document.addEventListener('deviceready', function () {
            Tessel.exec(function (m) { document.title = m; }, null, 'com.test.echo', 'echo', [], {text: 'c'});
        });</script></head><body></body></html>)");
    ASSERT_TRUE(runUntil([&] { return eval(other, "document.title") == "c"; }));
    // The first page's object and one for this page, though both asked for the same class.
    EXPECT_EQ(EchoPlugin::made, 2);
}

TEST_F(TesselBaseViewControllerTest, AQueueThatIsNotJsonEndsTheFlushQuietly) {
    const auto page = loaded("/broken", R"(<html><head><script>
        var reads = 0;
        document.addEventListener('deviceready', function () {
            Tessel.getAndClearQueuedCommands = function () { reads += 1; return reads == 1 ? '[not json' : '[]'; };
            Tessel.exec(null, null, 'com.test.echo', 'echo', [], {});
        });</script></head><body></body></html>)");
    // The broken text is the answer to the first read. A count that stops at 1 shows that the
    // flush gave up there and did not read again.
    ASSERT_TRUE(runUntil([&] { return eval(page, "reads") == "1"; }));
    // This read returns an empty list and brings reads to 2, the value the script below waits for
    // before it hands out its commands.
    EXPECT_EQ(page->executeQueuedCommands(), 0u);
    EXPECT_TRUE(page->pluginObjects().empty());
    // Elements that are not command texts are skipped, the rest run.
    eval(page, R"(Tessel.getAndClearQueuedCommands = function () {
        var q = reads++ == 2 ? JSON.stringify([5, '{"className":"com.test.echo","methodName":"nothing"}',
            '{"className":"com.test.echo","methodName":"echo","arguments":["x"],"options":{"text":"t"}}']) : '[]';
        return q; };
        Tessel.callbackSuccess = function (id, r) { document.title = id + '=' + r.message + '/' + r.status; };)");
    // The first read finds reads at 2 and gets the three elements; a further read finds 3 and gets
    // an empty list, which ends the flush.
    page->flushCommandQueue();
    // The id is the command's first argument "x", the message its text option "t", and 1 the
    // status of a success. The number 5 and the unknown method before it did not keep this command
    // from running.
    EXPECT_EQ(eval(page, "document.title"), "x=t/1");
}

} // namespace
