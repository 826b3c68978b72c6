#pragma once
// The engine under every web view: WebKitGTK in a helper process (engine/HelperBackend.h), started with the first
// page, and the life of WebKit's processes (the helper's with them). They start with the first page (or ahead of one,
// prewarm()) and end when no page has lived for kIdleEnd seconds of base::Clock, so a client with no page open runs
// none.
//
// Main thread only, except helperProcesses() and the user agent.

#include "platform/base/RunLoop.h"
#include "platform/web/engine/WebBackend.h"

#include <future>
#include <string>
#include <vector>

namespace web {

class WebEngine {
public:
    static constexpr double kIdleEnd = 60;

    static WebEngine& sharedInstance();

    WebEngine() = default;
    // An engine whose helper is `helper` instead of the build's (or KELVOR_WEB_HELPER's).
    explicit WebEngine(std::string helper) : helper_(std::move(helper)) {}

    // The started engine; nullptr when it cannot start (why: startError()).
    engine::Backend* backend();
    std::string startError();

    // A page was made or went away.
    void pageOpened();
    void pageClosed();
    int openPages() const { return pages_; }
    // Starts WebKit's processes now, for a page one tap away; they end as if a page had just closed. The first
    // start goes on beside the main thread, which waits for it only if a page needs the engine first.
    void prewarm();
    // For a test process that stands in for another person's phone and never shows a page: prewarm() starts
    // nothing while this is off.
    static void setPrewarmingForTesting(bool on);
    // Whether WebKit's context (and so its processes, once it has shown anything) is up.
    bool webKitRunning() const { return running_; }
    // The ids of WebKit's processes now running.
    std::vector<int> helperProcesses();

    // The user agent of every page and of the requests made for pages (WebView::setUserAgent). Any thread.
    static std::string userAgent();
    static void setUserAgent(std::string userAgent);

private:
    // Makes a backend with this screen's page size, on any thread.
    std::function<engine::Backend*()> starter() const;
    // The backend started ahead, waiting for its start to end.
    void adoptStarted();
    void took(engine::Backend* made);
    void scheduleEnd();

    std::string helper_;
    engine::Backend* backend_ = nullptr;
    bool tried_ = false;
    std::future<engine::Backend*> starting_;
    std::string error_;
    int pages_ = 0;
    bool running_ = false;
    base::DelayedCall end_;
};

} // namespace web
