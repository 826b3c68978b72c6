#pragma once
// The WebKitGTK side of the web views, run in the web helper (HelperMain.cpp, see WebBackend.h): GTK's loop on a
// thread of its own, WebKit's context and its processes, a warmed spare page, and the client's page cache as a
// scheme of WebKit's (GtkCacheScheme.cpp). The pages themselves are GtkPage.

#include "platform/web/engine/GtkPage.h"
#include "platform/web/engine/StripBuffers.h"
#include "platform/web/engine/WebBackend.h"

#include <webkit2/webkit2.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace web::engine::gtk {

class GtkBackend final : public Backend {
public:
    explicit GtkBackend(const BackendOptions& options);
    ~GtkBackend() override = default;

    void post(std::function<void()> task) override;
    std::unique_ptr<Page> createPage(const PageSettings& settings, EventSink sink) override;
    void prewarm() override {
        startWebKit();
        scheduleSpare(0);
    }
    void clearSiteData(std::function<void()> done) override;
    void endWebKit() override;
    std::vector<int> helperProcesses() const override;
    std::string startError() const override {
        std::lock_guard guard(lock_);
        return error_;
    }

    void pageGone() { --pages_; }
    // A page's load has ended: the spare is made now rather than later. Making it has WebKit draw the pages in
    // its process again, which is best done while the page's own opening still changes the screen.
    void pageLoaded();
    // The pages' shared web process has shown its first document: a load not started since is not waiting for it.
    bool webProcessUp() const { return baseShown_; }
    // A script of a page did not answer in time: the pages' process ends once WebKit finds it hung (it stops
    // answering WebKit's own pings within seconds). On a busy machine a slow answer is no runaway script, and
    // the process is every page's.
    void watchForHang();

private:
    void run();
    void startWebKit();
    // Keeps one warmed page ready for the next view, made `delayMs` from now (or once the page in hand has
    // loaded), at the last view's size: adopting it at another size repaints its empty document first.
    void scheduleSpare(guint delayMs);
    static void onCacheRequest(WebKitURISchemeRequest* request, gpointer self);

    BackendOptions options_;
    mutable std::mutex lock_;
    std::condition_variable started_;
    bool starting_ = true;
    std::string error_;
    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    // A page that shows nothing, kept while WebKit runs: every page is made related to it, so all share its
    // web process, which is up before the first page.
    WebKitWebView* base_ = nullptr;
    bool baseShown_ = false;
    int pages_ = 0;
    std::unique_ptr<GtkPage> spare_;
    std::shared_ptr<StripBuffers> buffers_ = std::make_shared<StripBuffers>();
    guint spareSource_ = 0;
    double spareWidth_;
    double spareHeight_;
    guint hangCheck_ = 0;
    int hangChecksLeft_ = 0;
};

} // namespace web::engine::gtk
