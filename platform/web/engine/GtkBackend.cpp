// The WebKitGTK side of the web views, built as the module libkelvor-web.so (see WebBackend.h).
//
// Each page is a web view in a hidden offscreen window as tall as the page (so the client's own scroll view
// scrolls it like any content), rendered without compositing into a picture in this process's memory (an X
// pixmap would cost a round trip to the display for every frame); its damage is copied out in strips that the
// client's compositor draws. A new document is laid out at the visible height until its first picture is out,
// so the part a person sees does not wait for the whole page. Input is fed as synthesised GDK events, text
// through an input-method context of our own, and the page's height and focused fields come back through a user
// script's messages.

#include "platform/web/engine/WebBackend.h"

#include <gdk/gdkx.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace web::engine;

// Strips of the page's picture, in points: small enough that a blinking caret copies little, large enough that a
// whole page is a few dozen.
constexpr int kStripHeight = 256;
// The tallest page laid out; below it a page is cut off (an X window cannot be taller than 32767 pixels).
constexpr double kMaxPageHeight = 12000;
// How long an owner's load may go without WebKit starting it, then once more after it is asked again. Wall time
// on the engine's own loop: WebKit does not run on the tests' virtual clock.
constexpr guint kStartWaitMs = 4000;
constexpr guint kStartWaitAgainMs = 8000;

// Reports the page's height and whether a text field has the focus.
constexpr const char* kPageScript = R"JS((function () {
    var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kelvor;
    if (!handler) return;
    var lastHeight = -1;
    var pending = false;
    // Where the content ends: in quirks mode the root and the body stretch to the window, so their own boxes
    // cannot tell a page that shrank.
    function contentBottom() {
        var body = document.body;
        if (!body) return document.documentElement.getBoundingClientRect().height;
        var range = document.createRange();
        range.selectNodeContents(body);
        var style = getComputedStyle(body);
        var bottom = range.getBoundingClientRect().bottom + window.scrollY;
        return bottom + (parseFloat(style.paddingBottom) || 0) + (parseFloat(style.borderBottomWidth) || 0) +
            (parseFloat(style.marginBottom) || 0);
    }
    function height() {
        pending = false;
        var h = Math.max(0, Math.ceil(contentBottom()));
        if (h !== lastHeight) { lastHeight = h; handler.postMessage({height: h}); }
    }
    function later() {
        if (!pending) { pending = true; setTimeout(height, 0); }
    }
    function editable(t) {
        if (!t) return false;
        if (t.isContentEditable || t.tagName === 'TEXTAREA') return true;
        if (t.tagName !== 'INPUT') return false;
        return ['button', 'checkbox', 'radio', 'submit', 'reset', 'file', 'image', 'range', 'color', 'hidden']
            .indexOf((t.type || '').toLowerCase()) < 0;
    }
    height();
    if (window.ResizeObserver) new ResizeObserver(later).observe(document.documentElement);
    new MutationObserver(later).observe(document.documentElement,
        {childList: true, subtree: true, attributes: true, characterData: true});
    window.addEventListener('load', later);
    document.addEventListener('load', later, true);
    document.addEventListener('focusin', function (e) { handler.postMessage({editing: editable(e.target)}); }, true);
    document.addEventListener('focusout', function () { handler.postMessage({editing: false}); }, true);
    // A movie plays in the client's full-screen player, as on the phone.
    document.addEventListener('click', function (e) {
        var video = e.target && e.target.closest ? e.target.closest('video') : null;
        if (!video) return;
        var source = video.querySelector('source');
        var src = video.currentSrc || video.src || (source ? source.src : '');
        if (!src) return;
        e.preventDefault();
        video.pause();
        handler.postMessage({movie: src});
    }, true);
})();)JS";

// --- Strip buffers: cairo writes every byte of the rows a strip uses, so a buffer the client has drawn from is
// filled again as it is, neither cleared nor shrunk (a strip is read by its own size, not the buffer's). Any thread.

class StripBuffers : public std::enable_shared_from_this<StripBuffers> {
public:
    // What the spares may hold together: a few whole strips at the display's scale.
    static constexpr size_t kSpareBytes = 8 << 20;

    // At least `bytes`; a new buffer is made `whole` bytes, so that it serves any strip of that width.
    std::shared_ptr<std::vector<uint8_t>> take(size_t bytes, size_t whole) {
        std::unique_ptr<std::vector<uint8_t>> buffer;
        {
            std::lock_guard guard(lock_);
            const auto fits = std::find_if(spares_.rbegin(), spares_.rend(),
                                           [&](const auto& spare) { return spare->size() >= bytes; });
            if (fits != spares_.rend()) {
                buffer = std::move(*fits);
                spares_.erase(std::next(fits).base());
                spareBytes_ -= buffer->size();
            }
        }
        if (!buffer) {
            buffer = std::make_unique<std::vector<uint8_t>>(std::max(bytes, whole));
        }
        return {buffer.release(), [weak = weak_from_this()](std::vector<uint8_t>* done) {
                    if (auto self = weak.lock()) {
                        self->give(std::unique_ptr<std::vector<uint8_t>>(done));
                    } else {
                        delete done;
                    }
                }};
    }

    void clear() {
        std::lock_guard guard(lock_);
        spares_.clear();
        spareBytes_ = 0;
    }

private:
    void give(std::unique_ptr<std::vector<uint8_t>> buffer) {
        std::lock_guard guard(lock_);
        if (spareBytes_ + buffer->size() <= kSpareBytes) {
            spareBytes_ += buffer->size();
            spares_.push_back(std::move(buffer));
        }
    }

    std::mutex lock_;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> spares_;
    size_t spareBytes_ = 0;
};

// --- The input method: text the client's keyboard or the desktop's input method has composed, committed whole.

class GtkPage;
// WebKit tells the page's input method when a field takes text from it; text committed before that is dropped.
void inputMethodReady(GtkPage* page, bool ready);

struct KelvorInputMethod {
    WebKitInputMethodContext parent;
    GtkPage* page;
};
struct KelvorInputMethodClass {
    WebKitInputMethodContextClass parent;
};
G_DEFINE_TYPE(KelvorInputMethod, kelvor_input_method, WEBKIT_TYPE_INPUT_METHOD_CONTEXT)

gboolean inputMethodFilter(WebKitInputMethodContext*, GdkEventKey*) {
    return FALSE;
}
void inputMethodNothing(WebKitInputMethodContext*) {}
void inputMethodFocusIn(WebKitInputMethodContext* context) {
    inputMethodReady(reinterpret_cast<KelvorInputMethod*>(context)->page, true);
}
void inputMethodFocusOut(WebKitInputMethodContext* context) {
    inputMethodReady(reinterpret_cast<KelvorInputMethod*>(context)->page, false);
}
void inputMethodCursor(WebKitInputMethodContext*, int, int, int, int) {}
void inputMethodSurrounding(WebKitInputMethodContext*, const char*, unsigned, unsigned, unsigned) {}
void inputMethodPreedit(WebKitInputMethodContext*, char** text, GList** underlines, guint* cursor) {
    if (text) {
        *text = g_strdup("");
    }
    if (underlines) {
        *underlines = nullptr;
    }
    if (cursor) {
        *cursor = 0;
    }
}
void kelvor_input_method_class_init(KelvorInputMethodClass* klass) {
    auto* base = WEBKIT_INPUT_METHOD_CONTEXT_CLASS(klass);
    base->filter_key_event = inputMethodFilter;
    base->notify_focus_in = inputMethodFocusIn;
    base->notify_focus_out = inputMethodFocusOut;
    base->notify_cursor_area = inputMethodCursor;
    base->notify_surrounding = inputMethodSurrounding;
    base->reset = inputMethodNothing;
    base->get_preedit = inputMethodPreedit;
}
void kelvor_input_method_init(KelvorInputMethod*) {}

// --- A page

class GtkBackend;

class GtkPage : public Page {
public:
    GtkPage(WebKitWebView* related, std::shared_ptr<StripBuffers> buffers, const PageSettings& settings,
            EventSink sink);
    ~GtkPage() override;

    void loadUri(const std::string& uri, const Headers& headers) override;
    void loadBytes(std::string data, const std::string& mimeType, const std::string& encoding,
                   const std::string& baseUri) override;
    void stop() override;
    void reload() override {
        stopped_ = false;
        webkit_web_view_reload(view_);
    }
    void goBack() override {
        stopped_ = false;
        webkit_web_view_go_back(view_);
    }
    void goForward() override {
        stopped_ = false;
        webkit_web_view_go_forward(view_);
    }
    void evaluate(const std::string& script, Evaluated done) override;
    void decide(uint64_t id, bool allow) override;
    void terminate() override;
    void resize(double width, double visibleHeight) override;
    void pointer(Pointer what, double x, double y) override;
    void key(const std::string& name) override;
    void commitText(const std::string& text) override;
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
    // The page's script tells of a focused field before WebKit's own input handling learns of it: what is typed
    // meanwhile waits for it.
    void setInputReady(bool ready);

private:
    static gboolean onDecide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                             gpointer self);
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
    static void onStateChanged(GObject*, GParamSpec*, gpointer self);
    static gboolean onDamage(GtkWidget*, GdkEventExpose* event, gpointer self);
    static gboolean onFlush(gpointer self);
    static void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
    static void onTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static gboolean onTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate* certificate, GTlsCertificateFlags,
                                gpointer self);
    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static gboolean onWatch(gpointer self);
    static cairo_surface_t* onCreateSurface(GdkWindow* window, int width, int height, gpointer);

    void beginLoad(uint64_t id) override { load_ = id; }

    void emit(PageEvent event) {
        event.load = load_;
        if (sink_) {
            sink_(std::move(event));
        }
    }
    void sendState();
    void placeWindow();
    void focus();

    // The owner's load, watched until WebKit starts it. WebKit has been seen to take a load and tell nothing more,
    // and to end a refused TLS load as cancelled with nothing after it: the owner would wait for ever. A load not
    // started in time is asked again once, then told as failed.
    void ask(std::string uri, std::function<void()> load);
    void watch();
    void endWatch() {
        if (watchSource_) {
            g_source_remove(std::exchange(watchSource_, 0));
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
    WebKitInputMethodContext* inputMethod_ = nullptr;
    std::map<uint64_t, WebKitPolicyDecision*> decisions_;
    uint64_t nextDecision_ = 1;
    // A load the owner asked for itself (and so already allowed): its navigation is not asked about again.
    bool ownLoadPending_ = false;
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
    uint64_t frame_ = 0;
    uint32_t eventTime_ = 1;
    uint64_t load_ = 0;
    bool inputReady_ = false;
    std::vector<std::function<void()>> typedAhead_;
    guint typedAheadSource_ = 0;
    std::string authority_;
    std::string askedUri_;
    std::function<void()> asked_;
    bool askedAgain_ = false;
    guint watchSource_ = 0;
    std::string tlsReload_;
    guint tlsReloadSource_ = 0;
    bool warmed_ = false;
    bool committed_ = false;

    GtkBackend* countedBy_ = nullptr;
};

// --- The engine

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
    // The pages' shared web process has shown its first document: a load not started since is not waiting for it.
    bool webProcessUp() const { return baseShown_; }
    // A script of a page did not answer in time: the pages' process ends once WebKit finds it hung (it stops
    // answering WebKit's own pings within seconds). On a busy machine a slow answer is no runaway script, and
    // the process is every page's.
    void watchForHang();

private:
    void run();
    bool startDisplay();
    void startWebKit();
    // Keeps one warmed page ready for the next view, made `delayMs` from now (after the page in hand has loaded),
    // at the last view's size: adopting it at another size repaints its empty document first.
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

GtkPage::GtkPage(WebKitWebView* related, std::shared_ptr<StripBuffers> buffers, const PageSettings& settings,
                 EventSink sink)
    : buffers_(std::move(buffers)), sink_(std::move(sink)), running_(settings.running), width_(settings.width),
      visibleHeight_(std::max(1.0, settings.height)) {
    content_ = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content_, "kelvor");
    WebKitUserScript* script = webkit_user_script_new(kPageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
    g_signal_connect(content_, "script-message-received::kelvor", G_CALLBACK(onMessage), this);

    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", content_, nullptr));
    WebKitSettings* pageSettings = webkit_web_view_get_settings(view_);
    webkit_settings_set_user_agent(pageSettings, settings.userAgent.c_str());
    webkit_settings_set_enable_developer_extras(pageSettings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(pageSettings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(pageSettings, FALSE);
    webkit_settings_set_default_charset(pageSettings, "utf-8");

    inputMethod_ = WEBKIT_INPUT_METHOD_CONTEXT(g_object_new(kelvor_input_method_get_type(), nullptr));
    reinterpret_cast<KelvorInputMethod*>(inputMethod_)->page = this;
    webkit_web_view_set_input_method_context(view_, inputMethod_);

    window_ = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecide), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(view_, "notify::title", G_CALLBACK(onStateChanged), this);
    g_signal_connect(view_, "notify::uri", G_CALLBACK(onStateChanged), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onTerminated), this);
    g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(onTlsErrors), this);
    g_signal_connect(view_, "create", G_CALLBACK(onCreate), this);
    g_signal_connect(window_, "damage-event", G_CALLBACK(onDamage), this);
    gtk_widget_realize(window_);
    g_signal_connect(gtk_widget_get_window(window_), "create-surface", G_CALLBACK(onCreateSurface), nullptr);
    placeWindow();
    gtk_widget_show_all(window_);
    focus();
}

GtkPage::~GtkPage() {
    endWatch();
    if (tlsReloadSource_) {
        g_source_remove(tlsReloadSource_);
    }
    if (flushSource_) {
        g_source_remove(flushSource_);
    }
    if (typedAheadSource_) {
        g_source_remove(typedAheadSource_);
    }
    reinterpret_cast<KelvorInputMethod*>(inputMethod_)->page = nullptr;

    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(content_, this);
    for (auto& [id, decision] : decisions_) {
        webkit_policy_decision_ignore(decision);
        g_object_unref(decision);
    }
    webkit_web_view_stop_loading(view_);
    gtk_widget_destroy(window_);
    g_object_unref(inputMethod_);
    g_object_unref(content_);
    if (damage_) {
        cairo_region_destroy(damage_);
    }
    if (countedBy_) {
        countedBy_->pageGone();
    }
}

void GtkPage::terminate() {
    if (countedBy_) {
        countedBy_->watchForHang();
    } else {
        webkit_web_view_terminate_web_process(view_);
    }
}

void GtkPage::warm() {
    static constexpr char kEmpty[] = "<html></html>";
    ownLoadPending_ = true;
    stopped_ = false;
    GBytes* bytes = g_bytes_new_static(kEmpty, sizeof kEmpty - 1);
    webkit_web_view_load_bytes(view_, bytes, "text/html", "utf-8", "about:blank");
    g_bytes_unref(bytes);
}

void GtkPage::adopt(const PageSettings& settings, EventSink sink, GtkBackend& backend) {
    sink_ = std::move(sink);
    running_ = settings.running;
    setRunning(committed_);
    setUserAgent(settings.userAgent);
    countIn(backend);
    if (settings.width != width_ || std::max(1.0, settings.height) != visibleHeight_) {
        resize(settings.width, settings.height);
    } else {
        placeWindow();
    }
}

// The page is focused for good: it is the only widget of its window, and a focused page draws its caret. The
// window itself cannot take the X focus (an offscreen window has no X window), so the view is told directly.
void GtkPage::focus() {
    gtk_window_set_focus(GTK_WINDOW(window_), GTK_WIDGET(view_));
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view_))));
    event->focus_change.in = TRUE;
    gboolean handled = FALSE;
    g_signal_emit_by_name(view_, "focus-in-event", event, &handled);
    gdk_event_free(event);
}

void GtkPage::loadUri(const std::string& uri, const Headers& headers) {
    WebKitURIRequest* request = webkit_uri_request_new(uri.c_str());
    if (SoupMessageHeaders* fields = webkit_uri_request_get_http_headers(request)) {
        for (const auto& [name, value] : headers) {
            if (g_ascii_strcasecmp(name.c_str(), "User-Agent") != 0) {
                soup_message_headers_replace(fields, name.c_str(), value.c_str());
            }
        }
    }
    auto held = std::shared_ptr<WebKitURIRequest>(request, g_object_unref);
    ask(uri, [this, held] {
        ownLoadPending_ = true;
        stopped_ = false;
        webkit_web_view_load_request(view_, held.get());
    });
}

void GtkPage::loadBytes(std::string data, const std::string& mimeType, const std::string& encoding,
                        const std::string& baseUri) {
    auto* held = new std::string(std::move(data));
    auto bytes = std::shared_ptr<GBytes>(
        g_bytes_new_with_free_func(
            held->data(), held->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, held),
        g_bytes_unref);
    ask(baseUri, [this, bytes, mimeType, encoding, baseUri] {
        ownLoadPending_ = true;
        stopped_ = false;
        webkit_web_view_load_bytes(view_, bytes.get(), mimeType.c_str(), encoding.empty() ? nullptr : encoding.c_str(),
                                   baseUri.c_str());
    });
}

void GtkPage::ask(std::string uri, std::function<void()> load) {
    tlsReload_.clear();
    askedUri_ = std::move(uri);
    asked_ = std::move(load);
    askedAgain_ = false;
    asked_();
    watch();
}

void GtkPage::watch() {
    endWatch();
    watchSource_ = g_timeout_add(askedAgain_ ? kStartWaitAgainMs : kStartWaitMs, onWatch, this);
}

gboolean GtkPage::onWatch(gpointer data) {
    auto* self = static_cast<GtkPage*>(data);
    self->watchSource_ = 0;
    if (!self->asked_) {
        return G_SOURCE_REMOVE;
    }
    // A navigation waiting for the owner's answer, or the pages' process still starting, is no silent load.
    if (!self->decisions_.empty() || (self->countedBy_ && !self->countedBy_->webProcessUp())) {
        self->watch();
        return G_SOURCE_REMOVE;
    }
    self->stopped_ = true;
    webkit_web_view_stop_loading(self->view_);
    if (!self->askedAgain_) {
        self->askedAgain_ = true;
        self->asked_();
        self->watch();
        return G_SOURCE_REMOVE;
    }
    // The page shows its error and the person can try again.
    self->asked_ = nullptr;
    PageEvent event;
    event.kind = PageEvent::Kind::Failed;
    event.uri = self->askedUri_;
    event.errorDomain = "NSURLErrorDomain";
    event.errorCode = -1001; // timed out
    event.errorMessage = "The page did not start loading";
    self->emit(std::move(event));
    return G_SOURCE_REMOVE;
}

void GtkPage::stop() {
    tlsReload_.clear();
    asked_ = nullptr;
    endWatch();
    ownLoadPending_ = false;
    stopped_ = true;
    webkit_web_view_stop_loading(view_);
}

namespace {

using TextDone = std::function<void(std::optional<std::string>)>;

// Runs a script in the page; the completion value as text.
void evaluateText(WebKitWebView* view, const std::string& script, TextDone done) {
    auto callback = std::make_unique<TextDone>(std::move(done));
    webkit_web_view_evaluate_javascript(
        view, script.data(), gssize(script.size()), nullptr, nullptr, nullptr,
        [](GObject* object, GAsyncResult* result, gpointer data) {
            std::unique_ptr<TextDone> done(static_cast<TextDone*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
            if (!value) {
                g_clear_error(&error);
                (*done)(std::nullopt);
                return;
            }
            std::string text;
            if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
                char* chars = jsc_value_to_string(value);
                text = chars ? chars : "";
                g_free(chars);
            }
            g_object_unref(value);
            (*done)(std::move(text));
        },
        callback.release());
}

} // namespace

// The document's own address is read right after the script, in the same web process's turn order: a document
// that replaced the one the script ran in is never taken for it.
void GtkPage::evaluate(const std::string& script, Evaluated done) {
    WebKitWebView* view = view_;
    g_object_ref(view);
    evaluateText(
        view, script, [running = running_, view, done = std::move(done)](std::optional<std::string> value) mutable {
            if (value && running) {
                running->store(true);
            }
            evaluateText(view, "location.href",
                         [view, value = std::move(value), done = std::move(done)](std::optional<std::string> href) {
                             g_object_unref(view);
                             done(value, href.value_or(std::string()));
                         });
        });
}

gboolean GtkPage::onDecide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                           gpointer data) {
    auto* self = static_cast<GtkPage*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (webkit_response_policy_decision_is_main_frame_main_resource(response) &&
            !webkit_response_policy_decision_is_mime_type_supported(response)) {
            // A page shows what it can show; nothing is downloaded behind the member's back.
            self->mimeRefused_ = true;
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const bool redirect = webkit_navigation_action_is_redirect(action);
    const auto navigationType = webkit_navigation_action_get_navigation_type(action);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && self->ownLoadPending_ && !redirect &&
        navigationType == WEBKIT_NAVIGATION_TYPE_OTHER) {
        self->ownLoadPending_ = false;
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    PageEvent event;
    event.kind = PageEvent::Kind::Decide;
    event.id = self->nextDecision_++;
    event.uri = webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
    event.method = webkit_uri_request_get_http_method(request) ? webkit_uri_request_get_http_method(request) : "GET";
    event.navigationType = int(navigationType);
    event.redirect = redirect;
    event.newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    event.userGesture = webkit_navigation_action_is_user_gesture(action);
    self->decisions_[event.id] = WEBKIT_POLICY_DECISION(g_object_ref(decision));
    self->emit(std::move(event));
    return TRUE;
}

void GtkPage::decide(uint64_t id, bool allow) {
    const auto found = decisions_.find(id);
    if (found == decisions_.end()) {
        return;
    }
    WebKitPolicyDecision* decision = found->second;
    decisions_.erase(found);
    if (allow) {
        stopped_ = false;
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    g_object_unref(decision);
}

// A link that asks for a new window opens in place, as on the phone: the owner was asked in decide-policy.
GtkWidget* GtkPage::onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

void GtkPage::onLoadChanged(WebKitWebView* view, WebKitLoadEvent loadEvent, gpointer data) {
    auto* self = static_cast<GtkPage*>(data);
    if (self->stopped_) {
        return;
    }
    PageEvent event;
    const char* uri = webkit_web_view_get_uri(view);
    event.uri = uri ? uri : "";
    if (loadEvent == WEBKIT_LOAD_STARTED) {
        self->endWatch();
    } else if (loadEvent == WEBKIT_LOAD_COMMITTED) {
        self->asked_ = nullptr;
        self->endWatch();
    }
    switch (loadEvent) {
    case WEBKIT_LOAD_STARTED:
        self->loadFailed_ = false;
        self->mimeRefused_ = false;
        event.kind = PageEvent::Kind::Started;
        break;
    case WEBKIT_LOAD_COMMITTED:
        self->committed_ = true;
        self->pictured_ = false;
        // The old document's picture is not sent for the new one, nor what was typed for its fields.
        if (self->damage_) {
            cairo_region_destroy(std::exchange(self->damage_, nullptr));
        }
        self->typedAhead_.clear();
        self->setRunning(true);
        event.kind = PageEvent::Kind::Committed;
        break;
    case WEBKIT_LOAD_FINISHED:
        self->warmed_ = true;
        if (self->loadFailed_) {
            return;
        }
        self->asked_ = nullptr;
        self->endWatch();
        event.kind = PageEvent::Kind::Finished;
        break;
    default:
        return;
    }
    // The owner hears the history as it stands before it hears of the load's end.
    self->sendState();
    self->emit(std::move(event));
}

gboolean GtkPage::onLoadFailed(WebKitWebView* view, WebKitLoadEvent phase, gchar* uri, GError* error, gpointer data) {
    auto* self = static_cast<GtkPage*>(data);
    self->loadFailed_ = true;
    if (self->stopped_) {
        return TRUE;
    }
    const bool cancelled =
        error && ((error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) ||
                  (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED));
    if (!cancelled) {
        self->asked_ = nullptr;
        self->endWatch();
    } else if (self->asked_ && phase == WEBKIT_LOAD_STARTED && !webkit_web_view_is_loading(view)) {
        // Cancelled with no other load after it: the owner's load is watched again as not started.
        self->watch();
    }
    PageEvent event;
    event.kind = PageEvent::Kind::Failed;
    event.uri = uri ? uri : "";
    event.errorMessage = error && error->message ? error->message : "";
    // In the client's terms: WebKit's own refusals keep their numbers, the network's become URL errors.
    event.errorDomain = "NSURLErrorDomain";
    event.errorCode = -1004; // cannot connect
    if (self->mimeRefused_) {
        event.errorDomain = "WebKitErrorDomain";
        event.errorCode = WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE;
    } else if (!error) {
    } else if (error->domain == WEBKIT_POLICY_ERROR && error->code == WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) {
        event.errorCode = -1002; // a scheme nobody handles
    } else if (error->domain == WEBKIT_POLICY_ERROR && error->code == WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT) {
        event.errorCode = -1004; // a port WebKit will not talk to cannot be reached
    } else if (error->domain == WEBKIT_POLICY_ERROR) {
        event.errorDomain = "WebKitErrorDomain";
        event.errorCode = error->code;
    } else if (error->domain == WEBKIT_NETWORK_ERROR) {
        switch (error->code) {
        case WEBKIT_NETWORK_ERROR_CANCELLED:
            event.errorCode = -999;
            break;
        case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
            event.errorCode = -1002;
            break;
        case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST:
            event.errorCode = -1100;
            break;
        default:
            break;
        }
    } else if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_TIMED_OUT) {
        event.errorCode = -1001;
    } else if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) {
        event.errorCode = -999;
    } else if (error->domain == G_RESOLVER_ERROR) {
        event.errorCode = -1003;
    } else if (error->domain == G_TLS_ERROR) {
        event.errorCode = -1200;
    }
    self->emit(std::move(event));
    return TRUE;
}

void GtkPage::onStateChanged(GObject*, GParamSpec*, gpointer data) {
    static_cast<GtkPage*>(data)->sendState();
}

void GtkPage::sendState() {
    PageEvent event;
    event.kind = PageEvent::Kind::State;
    const char* uri = webkit_web_view_get_uri(view_);
    const char* title = webkit_web_view_get_title(view_);
    event.uri = uri ? uri : "";
    event.title = title ? title : "";
    event.canGoBack = webkit_web_view_can_go_back(view_);
    event.canGoForward = webkit_web_view_can_go_forward(view_);
    emit(std::move(event));
}

// A server whose certificate the client's own authority signed (the stand-in's) is trusted as the HTTP layer
// trusts it: the certificate is allowed for its host and the page is loaded again.
gboolean GtkPage::onTlsErrors(WebKitWebView* view, gchar* uri, GTlsCertificate* certificate, GTlsCertificateFlags,
                              gpointer data) {
    auto* self = static_cast<GtkPage*>(data);
    // The refused load ends without a page, whether it is then failed or loaded again: no finish is told of it.
    self->loadFailed_ = true;
    if (self->authority_.empty() || !uri || !certificate) {
        return FALSE;
    }
    GError* error = nullptr;
    GTlsDatabase* database = g_tls_file_database_new(self->authority_.c_str(), &error);
    if (!database) {
        g_clear_error(&error);
        return FALSE;
    }
    GSocketConnectable* identity = g_network_address_parse_uri(uri, 443, nullptr);
    const GTlsCertificateFlags problems =
        g_tls_database_verify_chain(database, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, identity,
                                    nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, nullptr);
    g_object_unref(database);
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    const bool trusted = problems == 0 && identity && parsed && g_uri_get_host(parsed);
    if (trusted) {
        webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view), certificate,
                                                          g_uri_get_host(parsed));
        // Asked once WebKit has ended the refused load, which it does after this handler returns; a load or stop
        // of the owner's meanwhile wins.
        self->tlsReload_ = uri;
        if (!self->tlsReloadSource_) {
            self->tlsReloadSource_ = g_idle_add(
                [](gpointer data) {
                    auto* page = static_cast<GtkPage*>(data);
                    page->tlsReloadSource_ = 0;
                    if (!page->tlsReload_.empty()) {
                        const std::string again = std::exchange(page->tlsReload_, {});
                        page->ask(again, [page, again] {
                            page->ownLoadPending_ = true;
                            page->stopped_ = false;
                            webkit_web_view_load_uri(page->view_, again.c_str());
                        });
                    }
                    return G_SOURCE_REMOVE;
                },
                self);
        }
    }
    if (parsed) {
        g_uri_unref(parsed);
    }
    if (identity) {
        g_object_unref(identity);
    }
    return trusted;
}

void GtkPage::onTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    auto* self = static_cast<GtkPage*>(data);
    self->setRunning(false);
    // A spare whose process went is made afresh rather than handed out blank.
    self->committed_ = false;
    self->warmed_ = false;
    PageEvent event;
    event.kind = PageEvent::Kind::Crashed;
    self->emit(std::move(event));
}

void GtkPage::onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* self = static_cast<GtkPage*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_object(value)) {
        return;
    }
    if (jsc_value_object_has_property(value, "height")) {
        JSCValue* height = jsc_value_object_get_property(value, "height");
        const double points = jsc_value_to_double(height);
        g_object_unref(height);
        if (std::isfinite(points) && points >= 0 && points != self->contentHeight_) {
            self->contentHeight_ = points;
            self->placeWindow();
        }
    }
    if (jsc_value_object_has_property(value, "movie")) {
        JSCValue* movie = jsc_value_object_get_property(value, "movie");
        char* text = jsc_value_to_string(movie);
        PageEvent event;
        event.kind = PageEvent::Kind::Movie;
        event.uri = text ? text : "";
        g_free(text);
        g_object_unref(movie);
        self->emit(std::move(event));
    }
    if (jsc_value_object_has_property(value, "editing")) {
        JSCValue* editing = jsc_value_object_get_property(value, "editing");
        PageEvent event;
        event.kind = PageEvent::Kind::Editing;
        event.editing = jsc_value_to_boolean(editing);
        g_object_unref(editing);
        self->emit(std::move(event));
    }
}

void GtkPage::resize(double width, double visibleHeight) {
    if (width == width_ && visibleHeight == visibleHeight_) {
        return;
    }
    width_ = std::max(1.0, width);
    visibleHeight_ = std::max(1.0, visibleHeight);
    placeWindow();
}

// The window is as tall as the page's content, at least as tall as the view, at most kMaxPageHeight; until the
// document's first picture it grows no taller than it is (or the view).
void GtkPage::placeWindow() {
    const double height = std::min(kMaxPageHeight, std::max(visibleHeight_, contentHeight_));
    const int w = int(std::ceil(width_));
    const int h = int(std::ceil(pictured_ ? height : std::min(height, std::max(visibleHeight_, windowHeight_))));
    if (h != int(windowHeight_) || !gtk_widget_get_realized(window_) || gtk_widget_get_allocated_width(window_) != w) {
        windowHeight_ = h;
        gtk_widget_set_size_request(GTK_WIDGET(view_), w, h);
        gtk_window_resize(GTK_WINDOW(window_), w, h);
    }
    PageEvent event;
    event.kind = PageEvent::Kind::ContentHeight;
    event.height = std::ceil(height);
    emit(std::move(event));
}

// The window's picture as an image in memory, at the display's scale, in place of an X pixmap.
cairo_surface_t* GtkPage::onCreateSurface(GdkWindow* window, int width, int height, gpointer) {
    const int scale = std::max(1, gdk_window_get_scale_factor(window));
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width) * scale, std::max(1, height) * scale);
    cairo_surface_set_device_scale(surface, scale, scale);
    return surface;
}

gboolean GtkPage::onDamage(GtkWidget*, GdkEventExpose* event, gpointer data) {
    auto* self = static_cast<GtkPage*>(data);
    const cairo_rectangle_int_t area{event->area.x, event->area.y, event->area.width, event->area.height};
    if (!self->damage_) {
        self->damage_ = cairo_region_create_rectangle(&area);
    } else {
        cairo_region_union_rectangle(self->damage_, &area);
    }
    if (!self->flushSource_) {
        self->flushSource_ = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, onFlush, self, nullptr);
    }
    return FALSE;
}

// Copies the damaged strips out of the window's picture.
gboolean GtkPage::onFlush(gpointer data) {
    auto* self = static_cast<GtkPage*>(data);
    self->flushSource_ = 0;
    cairo_region_t* damage = std::exchange(self->damage_, nullptr);
    if (!damage) {
        return G_SOURCE_REMOVE;
    }
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(damage, &extents);
    cairo_region_destroy(damage);
    cairo_surface_t* surface = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(self->window_));
    if (!surface) {
        return G_SOURCE_REMOVE;
    }
    double scaleX = 1;
    double scaleY = 1;
    cairo_surface_get_device_scale(surface, &scaleX, &scaleY);
    const int width = gtk_widget_get_allocated_width(self->window_);
    const int height = gtk_widget_get_allocated_height(self->window_);
    const int first = std::max(0, extents.y / kStripHeight);
    const int last = std::min((height - 1) / kStripHeight, (extents.y + extents.height - 1) / kStripHeight);
    ++self->frame_;
    for (int strip = first; strip <= last; ++strip) {
        const int top = strip * kStripHeight;
        const int points = std::min(kStripHeight, height - top);
        PageEvent event;
        event.kind = PageEvent::Kind::Strip;
        event.id = self->frame_;
        event.top = top;
        event.height = points;
        event.pixelWidth = int(std::ceil(width * scaleX));
        event.pixelHeight = int(std::ceil(points * scaleY));
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, event.pixelWidth);
        if (stride != event.pixelWidth * 4) {
            continue;
        }
        event.pixels = self->buffers_->take(size_t(stride) * size_t(event.pixelHeight),
                                            size_t(stride) * size_t(std::ceil(kStripHeight * scaleY)));
        cairo_surface_t* target = cairo_image_surface_create_for_data(event.pixels->data(), CAIRO_FORMAT_ARGB32,
                                                                      event.pixelWidth, event.pixelHeight, stride);
        cairo_surface_set_device_scale(target, scaleX, scaleY);
        cairo_t* cr = cairo_create(target);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, surface, 0, -top);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(target);
        cairo_surface_destroy(target);
        self->emit(std::move(event));
    }
    if (!self->pictured_) {
        self->pictured_ = true;
        self->placeWindow();
    }
    return G_SOURCE_REMOVE;
}

void GtkPage::pointer(Pointer what, double x, double y) {
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(view_));
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    GdkEvent* event = nullptr;
    switch (what) {
    case Pointer::Press:
    case Pointer::Release:
        event = gdk_event_new(what == Pointer::Press ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
        event->button.x = x;
        event->button.y = y;
        event->button.button = 1;
        event->button.time = eventTime_++;
        event->button.state = what == Pointer::Release ? GDK_BUTTON1_MASK : 0;
        break;
    case Pointer::Motion:
        event = gdk_event_new(GDK_MOTION_NOTIFY);
        event->motion.x = x;
        event->motion.y = y;
        event->motion.time = eventTime_++;
        break;
    }
    event->any.window = GDK_WINDOW(g_object_ref(target));
    gdk_event_set_device(event, device);
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void GtkPage::key(const std::string& name) {
    // After the text typed before it.
    if (!typedAhead_.empty()) {
        typedAhead_.push_back([this, name] { key(name); });
        return;
    }
    const guint keyval = gdk_keyval_from_name(name.c_str());
    if (keyval == GDK_KEY_VoidSymbol) {
        return;
    }
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkDevice* device = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    guint16 code = 0;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
        code = guint16(keys[0].keycode);
    }
    g_free(keys);
    for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_)));
        event->key.keyval = keyval;
        event->key.hardware_keycode = code;
        event->key.time = eventTime_++;
        event->key.string = g_strdup("");
        gdk_event_set_device(event, device);
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

void GtkPage::commitText(const std::string& text) {
    auto send = [this, text] { g_signal_emit_by_name(inputMethod_, "committed", text.c_str()); };
    if (inputReady_ && typedAhead_.empty()) {
        send();
        return;
    }
    typedAhead_.push_back(std::move(send));
    // Should WebKit never say so, the text goes after a second rather than never.
    if (!typedAheadSource_) {
        typedAheadSource_ = g_timeout_add(
            1000,
            [](gpointer data) {
                auto* self = static_cast<GtkPage*>(data);
                self->typedAheadSource_ = 0;
                self->setInputReady(self->inputReady_ || !self->typedAhead_.empty());
                return G_SOURCE_REMOVE;
            },
            this);
    }
}

void GtkPage::setInputReady(bool ready) {
    inputReady_ = ready;
    if (!ready) {
        return;
    }
    if (typedAheadSource_) {
        g_source_remove(std::exchange(typedAheadSource_, 0));
    }
    for (auto& send : std::exchange(typedAhead_, {})) {
        send();
    }
}

void inputMethodReady(GtkPage* page, bool ready) {
    if (page) {
        page->setInputReady(ready);
    }
}

// --- The engine

GtkBackend::GtkBackend(const BackendOptions& options)
    : options_(options), spareWidth_(options.pageWidth), spareHeight_(options.pageHeight) {
    thread_ = std::thread([this] { run(); });
    thread_.detach();
    std::unique_lock guard(lock_);
    started_.wait(guard, [this] { return !starting_; });
}

// A virtual display of the process's own: an X server that ends with the engine's thread.
bool GtkBackend::startDisplay() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(fds[1], 3);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-ac",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd poller{fds[0], POLLIN, 0};
    while (poll(&poller, 1, 10000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(child, SIGTERM);
        return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

void GtkBackend::run() {
    std::string error;
    const char* display = getenv("DISPLAY");
    if ((options_.privateDisplay || !display || !*display) && !startDisplay()) {
        error = "pages need a display: none is set and Xvfb could not start (Debian package xvfb)";
    }
    // Without compositing WebKit draws straight into the window's picture, which is what is copied out.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    gdk_set_allowed_backends("x11");
    if (error.empty() && !gtk_init_check(nullptr, nullptr)) {
        error = std::string("pages need a display: cannot open ") + (getenv("DISPLAY") ? getenv("DISPLAY") : "none");
    }
    if (error.empty()) {
        GdkDisplay* gdkDisplay = gdk_display_get_default();
        if (GDK_IS_X11_DISPLAY(gdkDisplay)) {
            gdk_x11_display_set_window_scale(gdkDisplay, std::max(1, int(std::lround(options_.scale))));
        }
        loop_ = g_main_loop_new(nullptr, FALSE);
    }
    {
        std::lock_guard guard(lock_);
        error_ = error;
        starting_ = false;
    }
    started_.notify_all();
    if (loop_) {
        g_main_loop_run(loop_);
    }
}

void GtkBackend::post(std::function<void()> task) {
    if (!loop_) {
        return;
    }
    using Task = std::function<void()>;
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) {
            (*static_cast<Task*>(data))();
            return G_SOURCE_REMOVE;
        },
        new Task(std::move(task)), [](gpointer data) { delete static_cast<Task*>(data); });
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

void GtkBackend::startWebKit() {
    if (context_) {
        return;
    }
    context_ = webkit_web_context_new_ephemeral();
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    if (!options_.extensions.empty() && options_.cache) {
        webkit_web_context_set_web_extensions_directory(context_, options_.extensions.c_str());
        webkit_web_context_register_uri_scheme(context_, kCacheScheme, onCacheRequest, this, nullptr);
        // Fonts and a page's own reads of what the cache answers are cross-origin to it.
        webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context_),
                                                                    kCacheScheme);
    }
    base_ = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr)));
    baseShown_ = false;
    g_signal_connect(base_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                         if (event == WEBKIT_LOAD_FINISHED) {
                             static_cast<GtkBackend*>(data)->baseShown_ = true;
                         }
                     }),
                     this);
    webkit_web_view_load_uri(base_, "about:blank");
}

std::unique_ptr<Page> GtkBackend::createPage(const PageSettings& settings, EventSink sink) {
    startWebKit();
    ++pages_;
    spareWidth_ = settings.width;
    spareHeight_ = settings.height;
    std::unique_ptr<GtkPage> page;
    if (spare_ && spare_->warmed()) {
        page = std::move(spare_);
        page->adopt(settings, std::move(sink), *this);
    } else {
        page = std::make_unique<GtkPage>(base_, buffers_, settings, std::move(sink));
        page->countIn(*this);
    }
    scheduleSpare(1000);
    return page;
}

void GtkBackend::watchForHang() {
    static constexpr guint kCheckMs = 500;
    static constexpr int kChecks = 20;
    hangChecksLeft_ = kChecks;
    if (hangCheck_) {
        return;
    }
    hangCheck_ = g_timeout_add(
        kCheckMs,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<GtkBackend*>(data);
            if (self->base_ && !webkit_web_view_get_is_web_process_responsive(self->base_)) {
                self->hangCheck_ = 0;
                webkit_web_view_terminate_web_process(self->base_);
                return G_SOURCE_REMOVE;
            }
            if (!self->base_ || --self->hangChecksLeft_ <= 0) {
                self->hangCheck_ = 0;
                return G_SOURCE_REMOVE;
            }
            return G_SOURCE_CONTINUE;
        },
        this);
}

void GtkBackend::scheduleSpare(guint delayMs) {
    if (spare_ || spareSource_) {
        return;
    }
    spareSource_ = g_timeout_add(
        delayMs,
        [](gpointer data) {
            auto* self = static_cast<GtkBackend*>(data);
            self->spareSource_ = 0;
            if (self->context_ && !self->spare_) {
                PageSettings settings;
                settings.width = self->spareWidth_;
                settings.height = self->spareHeight_;
                self->spare_ = std::make_unique<GtkPage>(self->base_, self->buffers_, settings, nullptr);
                self->spare_->warm();
            }
            return G_SOURCE_REMOVE;
        },
        this);
}

void GtkBackend::endWebKit() {
    if (!context_ || pages_ > 0) {
        return;
    }
    if (spareSource_) {
        g_source_remove(spareSource_);
        spareSource_ = 0;
    }
    if (hangCheck_) {
        g_source_remove(hangCheck_);
        hangCheck_ = 0;
    }
    spare_.reset();
    buffers_->clear();
    g_signal_handlers_disconnect_by_data(base_, this);
    baseShown_ = false;
    gtk_widget_destroy(GTK_WIDGET(base_));
    g_object_unref(base_);
    base_ = nullptr;
    g_object_unref(context_);
    context_ = nullptr;
}

// kelvor-cache://http/host/path -> http://host/path, answered by the client's cache (or its network).
void GtkBackend::onCacheRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    const std::string prefix = std::string(kCacheScheme) + "://";
    std::string original;
    if (uri.starts_with(prefix)) {
        const std::string rest = uri.substr(prefix.size());
        const auto slash = rest.find('/');
        const std::string scheme = rest.substr(0, slash);
        if ((scheme == "http" || scheme == "https") && slash != std::string::npos) {
            original = scheme + "://" + rest.substr(slash + 1);
        }
    }
    if (original.empty()) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "not a cached address");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    g_object_ref(request);
    self->options_.cache(
        CacheRequest{original, [self, request](std::optional<CacheAnswer> answer) {
                         self->post([request, answer = std::move(answer)]() mutable {
                             if (!answer) {
                                 GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not available");
                                 webkit_uri_scheme_request_finish_error(request, error);
                                 g_error_free(error);
                             } else {
                                 auto* body = new std::vector<uint8_t>(std::move(answer->body));
                                 GBytes* bytes = g_bytes_new_with_free_func(
                                     body->data(), body->size(),
                                     [](gpointer held) { delete static_cast<std::vector<uint8_t>*>(held); }, body);
                                 GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
                                 WebKitURISchemeResponse* response =
                                     webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
                                 const std::string type = answer->encoding.empty()
                                                              ? answer->mimeType
                                                              : answer->mimeType + "; charset=" + answer->encoding;
                                 webkit_uri_scheme_response_set_content_type(response, type.c_str());
                                 SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
                                 soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
                                 webkit_uri_scheme_response_set_http_headers(response, headers);
                                 webkit_uri_scheme_request_finish_with_response(request, response);
                                 g_object_unref(response);
                                 g_object_unref(stream);
                                 g_bytes_unref(bytes);
                             }
                             g_object_unref(request);
                         });
                     }});
}

void GtkBackend::clearSiteData(std::function<void()> done) {
    if (!context_) {
        done();
        return;
    }
    using Done = std::function<void()>;
    webkit_website_data_manager_clear(
        webkit_web_context_get_website_data_manager(context_), WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        [](GObject* manager, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Done> done(static_cast<Done*>(data));
            webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
            (*done)();
        },
        std::make_unique<Done>(std::move(done)).release());
}

// WebKit's helpers are this process's descendants (directly, or under the sandbox's launcher).
std::vector<int> GtkBackend::helperProcesses() const {
    std::vector<int> found;
    const int self = getpid();
    std::map<int, std::pair<int, std::string>> table; // pid -> (parent, name)
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const int pid = atoi(entry->d_name);
            if (pid <= 0) {
                continue;
            }
            std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
            std::string line;
            std::getline(stat, line);
            const auto open = line.find('(');
            const auto close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close + 4 > line.size()) {
                continue;
            }
            const int parent = atoi(line.c_str() + close + 4);
            table[pid] = {parent, line.substr(open + 1, close - open - 1)};
        }
        closedir(proc);
    }
    for (const auto& [pid, entry] : table) {
        if (entry.second.rfind("WebKit", 0) != 0) {
            continue;
        }
        int parent = entry.first;
        for (int depth = 0; depth < 4 && parent > 1; ++depth) {
            if (parent == self) {
                found.push_back(pid);
                break;
            }
            const auto up = table.find(parent);
            parent = up == table.end() ? 0 : up->second.first;
        }
    }
    return found;
}

} // namespace

extern "C" __attribute__((visibility("default"))) web::engine::Backend*
kelvorWebBackendCreate(const web::engine::BackendOptions* options) {
    return new (std::nothrow) GtkBackend(options ? *options : web::engine::BackendOptions{});
}
