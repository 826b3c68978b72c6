#pragma once
// One page: a web view in a hidden offscreen window as tall as the page (so the client's own scroll view scrolls it
// like any content), rendered without compositing into a picture in this process's memory (an X pixmap would cost
// a round trip to the display for every frame); its damage is copied out in strips that the client's compositor
// draws. A new document is laid out at the visible height until its first picture is out, so the part a person
// sees does not wait for the whole page. Input is fed as synthesised GDK events, text through an input-method
// context of our own, and the page's height and focused fields come back through a user script's messages.
//
// Engine thread only. GtkPage.cpp: loads, navigations, scripts, size; GtkPageFrames.cpp: the picture and its
// strips; the input is a part of its own (PageInput).

#include "platform/web/engine/GtkPageInput.h"
#include "platform/web/engine/StripBuffers.h"
#include "platform/web/engine/WebBackend.h"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace web::engine::gtk {

class GtkBackend;

class GtkPage final : public Page {
public:
    GtkPage(WebKitWebView* related, std::shared_ptr<StripBuffers> buffers, const PageSettings& settings,
            EventSink sink);
    ~GtkPage() override;

    void loadUri(const std::string& uri, const Headers& headers) override;
    void loadBytes(std::string data, const std::string& mimeType, const std::string& encoding,
                   const std::string& baseUri) override;
    void stop() override;
    void reload() override {
        endVouch();
        takeLoad();
        stopped_ = false;
        webkit_web_view_reload(view_);
    }
    void goBack() override {
        endVouch();
        stopped_ = false;
        webkit_web_view_go_back(view_);
    }
    void goForward() override {
        endVouch();
        stopped_ = false;
        webkit_web_view_go_forward(view_);
    }
    void evaluate(const std::string& script, Evaluated done) override;
    void decide(uint64_t id, bool allow) override;
    void terminate() override;
    void resize(double width, double visibleHeight) override;
    void pointer(Pointer what, double x, double y) override { input_->pointer(what, x, y); }
    void key(const std::string& name) override { input_->key(name); }
    void commitText(const std::string& text) override { input_->commitText(text); }
    void trustAuthority(const std::string& caFile) override { authority_ = caFile; }
    void setUserAgent(const std::string& userAgent) override {
        webkit_settings_set_user_agent(webkit_web_view_get_settings(view_), userAgent.c_str());
    }

    // A spare page shows an empty document first, so that WebKit has made it in the web process (a fifth of a
    // second) before an owner's first load asks for it.
    void warm();
    bool warmed() const { return warmed_; }
    // The spare becomes its owner's page: the owner's size, agent and events from now on; the backend counts it.
    void adopt(const PageSettings& settings, EventSink sink, GtkBackend& backend);
    // The backend's count of pages in use goes down when this page goes.
    void countIn(GtkBackend& backend) { countedBy_ = &backend; }

private:
    static gboolean onDecide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                             gpointer self);
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
    static void onStateChanged(GObject*, GParamSpec*, gpointer self);
    static gboolean onDamage(GtkWidget*, GdkEventExpose* event, gpointer self);
    static gboolean onFlush(gpointer self);
    static gboolean onPictureCheck(gpointer self);
    void endPictureCheck();
    static void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
    static void onNavigation(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
    // Whether the top frame announced a navigation to `uri`; the announcement is used up.
    bool takeAnnounced(const std::string& uri);
    static void onTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static gboolean onTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate* certificate, GTlsCertificateFlags,
                                gpointer self);
    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static gboolean onWatch(gpointer self);
    static cairo_surface_t* onCreateSurface(GdkWindow* window, int width, int height, gpointer);

    // The owner's load id takes effect with the load or stop it goes with, not before: the helper runs the two as
    // tasks of their own, and what WebKit tells in between is still the old load's.
    void beginLoad(uint64_t id) override { nextLoad_ = id; }
    void takeLoad() { load_ = nextLoad_; }
    // A load of the owner's own goes to WebKit now.
    void ownLoad() {
        ++ownLoadsPending_;
        attemptEnded_ = false;
        stopped_ = false;
    }

    void emit(PageEvent event) {
        event.load = load_;
        if (sink_) {
            sink_(std::move(event));
        }
    }
    void sendState();
    void placeWindow();

    // The owner's load, watched until WebKit starts it. WebKit has been seen to take a load and tell nothing more,
    // and to end a refused TLS load as cancelled with nothing after it: the owner would wait for ever. A load not
    // started in time is asked again once, then told as failed.
    // `fromHost`: the load connects to the address's host (data loads with a base address do not).
    void ask(std::string uri, std::function<void()> load, bool fromHost = false);
    // The asked load goes to WebKit, watched from now.
    void start(std::function<void()> load);
    void watch();
    void endWatch() {
        if (watchSource_) {
            g_source_remove(std::exchange(watchSource_, 0));
        }
    }

    // A TLS host the owner loads from is met here first when the client trusts an authority of its own: a
    // certificate it signed is allowed before WebKit connects, so WebKit never refuses it. A refused load was
    // seen to end as cancelled at times, with nothing told of the certificate, on pages whose web process was
    // ready at once (most likely WebKit's early connection to the host, refused, taking the load with it).
    struct Vouch;
    // The address's origin when it is such a host not met yet.
    std::optional<std::string> originToVouch(const std::string& uri) const;
    void vouch(std::string origin, const std::string& uri, std::function<void()> load);
    static void onVouched(GObject* client, GAsyncResult* result, gpointer vouch);
    void endVouch() {
        if (vouching_) {
            g_cancellable_cancel(vouching_);
            g_clear_object(&vouching_);
        }
    }

    void setRunning(bool running) {
        if (running_) {
            running_->store(running);
        }
    }

    std::shared_ptr<StripBuffers> buffers_;
    EventSink sink_;
    std::shared_ptr<std::atomic<bool>> running_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    std::unique_ptr<PageInput> input_;
    std::map<uint64_t, WebKitPolicyDecision*> decisions_;
    // Where the top frame's script said it was going, oldest first.
    std::deque<std::string> announced_;
    uint64_t nextDecision_ = 1;
    // Loads the owner asked for itself (and so already allowed) whose navigations WebKit has yet to ask about:
    // they are not asked about again. The watch's asking again makes two.
    int ownLoadsPending_ = 0;
    // Attempts the watch replaced by asking again: WebKit tells their end late, as cancelled or interrupted.
    int replacedAttempts_ = 0;
    // The latest attempt has told its end already (cancelled with nothing after it).
    bool attemptEnded_ = false;
    bool loadFailed_ = false;
    // The owner stopped the load in progress: what WebKit still tells of it is not passed on.
    bool stopped_ = false;
    bool mimeRefused_ = false;
    double width_;
    double visibleHeight_;
    double contentHeight_ = 0;
    double windowHeight_ = 0;
    // The current document's first picture has been sent: the window may grow to the page's height.
    bool pictured_ = true;
    cairo_region_t* damage_ = nullptr;
    guint flushSource_ = 0;
    // A loaded document still without its picture has its window drawn again from WebKit's copy.
    guint pictureCheck_ = 0;
    uint64_t frame_ = 0;
    uint64_t load_ = 0;
    uint64_t nextLoad_ = 0;
    std::string authority_;
    std::string askedUri_;
    std::function<void()> asked_;
    bool askedAgain_ = false;
    guint watchSource_ = 0;
    GCancellable* vouching_ = nullptr;
    std::string tlsReload_;
    guint tlsReloadSource_ = 0;
    bool warmed_ = false;
    bool committed_ = false;

    GtkBackend* countedBy_ = nullptr;
};

} // namespace web::engine::gtk
