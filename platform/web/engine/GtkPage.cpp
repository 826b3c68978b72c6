#include "platform/web/engine/GtkPage.h"

#include "platform/web/engine/GtkBackend.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

namespace web::engine::gtk {

namespace {

// The tallest page laid out; below it a page is cut off (an X window cannot be taller than 32767 pixels).
constexpr double kMaxPageHeight = 12000;
// How long an owner's load may go without WebKit starting it, then once more after it is asked again. Wall time
// on the engine's own loop: WebKit does not run on the tests' virtual clock.
constexpr guint kStartWaitMs = 4000;
constexpr guint kStartWaitAgainMs = 8000;
// How long a TLS host's certificate is waited for before the load is left to WebKit (GIO's seconds, per step).
constexpr guint kVouchWaitS = 4;
// WebKit may draw a new document before it tells of its commit, which throws that damage away as the old
// document's; a document loaded this long without a picture is drawn again.
constexpr guint kPictureCheckMs = 250;

// Reports the page's height, whether a text field has the focus and a tapped movie. It runs from the document's
// start: a page still loading (a stalled script, a slow server) is tapped and typed into all the same.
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
    // A document that is not HTML may have no root yet at its start.
    function watchHeight() {
        height();
        if (window.ResizeObserver) new ResizeObserver(later).observe(document.documentElement);
        new MutationObserver(later).observe(document.documentElement,
            {childList: true, subtree: true, attributes: true, characterData: true});
    }
    if (document.documentElement) watchHeight(); else document.addEventListener('DOMContentLoaded', watchHeight);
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

// Tells, before WebKit asks about it, where the top frame is about to go: WebKit's navigation decisions do not say
// which frame navigates. Runs in a world of its own, so that no page script (nor a frame's) can speak for it.
constexpr const char* kNavigationScript = R"JS((function () {
    var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kelvorNavigation;
    if (!handler || !window.navigation) return;
    window.navigation.addEventListener('navigate', function (e) { handler.postMessage(e.destination.url); });
})();)JS";
constexpr const char* kNavigationWorld = "kelvor-navigation";
// Announced destinations kept until WebKit asks about them; of more (navigations a page stops itself), the oldest go.
constexpr size_t kMaxAnnounced = 16;

// WebKit's navigate events, which the script above listens to, are behind a feature switch in this version.
void enableNavigationEvents(WebKitSettings* settings) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (g_strcmp0(webkit_feature_get_identifier(feature), "NavigationAPI") == 0) {
            webkit_settings_set_feature_enabled(settings, feature, TRUE);
        }
    }
    webkit_feature_list_unref(features);
}

// Whether a navigation WebKit asks about is the top frame's: a redirect says so in its fetch metadata, any other
// navigation was announced by the top frame's script just before.
bool redirectOfTopFrame(WebKitURIRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* destination = headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
    return g_strcmp0(destination, "document") == 0;
}

// Whether the client's own authority signed the certificate for the address's host.
bool signedByAuthority(const std::string& authority, GTlsCertificate* certificate, const std::string& uri) {
    if (authority.empty() || !certificate) {
        return false;
    }
    GTlsDatabase* database = g_tls_file_database_new(authority.c_str(), nullptr);
    if (!database) {
        return false;
    }
    GSocketConnectable* identity = g_network_address_parse_uri(uri.c_str(), 443, nullptr);
    const bool trusted =
        identity && g_tls_database_verify_chain(database, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER,
                                                identity, nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, nullptr) == 0;
    if (identity) {
        g_object_unref(identity);
    }
    g_object_unref(database);
    return trusted;
}

// The TLS origins met already in a WebKit context, kept with it as WebKit keeps the certificates it allowed.
std::set<std::string>& vouchedOrigins(WebKitWebView* view) {
    static constexpr char kKey[] = "kelvor-vouched-origins";
    GObject* context = G_OBJECT(webkit_web_view_get_context(view));
    auto* origins = static_cast<std::set<std::string>*>(g_object_get_data(context, kKey));
    if (!origins) {
        origins = new std::set<std::string>;
        g_object_set_data_full(context, kKey, origins,
                               [](gpointer data) { delete static_cast<std::set<std::string>*>(data); });
    }
    return *origins;
}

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

GtkPage::GtkPage(WebKitWebView* related, std::shared_ptr<StripBuffers> buffers, const PageSettings& settings,
                 EventSink sink)
    : buffers_(std::move(buffers)), sink_(std::move(sink)), running_(settings.running), width_(settings.width),
      visibleHeight_(std::max(1.0, settings.height)) {
    content_ = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content_, "kelvor");
    WebKitUserScript* script = webkit_user_script_new(kPageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
    g_signal_connect(content_, "script-message-received::kelvor", G_CALLBACK(onMessage), this);
    webkit_user_content_manager_register_script_message_handler_in_world(content_, "kelvorNavigation",
                                                                         kNavigationWorld);
    script = webkit_user_script_new_for_world(kNavigationScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kNavigationWorld, nullptr,
                                              nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
    g_signal_connect(content_, "script-message-received::kelvorNavigation", G_CALLBACK(onNavigation), this);

    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", content_, nullptr));
    WebKitSettings* pageSettings = webkit_web_view_get_settings(view_);
    webkit_settings_set_user_agent(pageSettings, settings.userAgent.c_str());
    webkit_settings_set_enable_developer_extras(pageSettings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(pageSettings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(pageSettings, FALSE);
    webkit_settings_set_default_charset(pageSettings, "utf-8");
    enableNavigationEvents(pageSettings);

    window_ = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    input_ = std::make_unique<PageInput>(view_, window_);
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
    input_->focus();
}

GtkPage::~GtkPage() {
    endVouch();
    endWatch();
    endPictureCheck();
    if (tlsReloadSource_) {
        g_source_remove(tlsReloadSource_);
    }
    if (flushSource_) {
        g_source_remove(flushSource_);
    }
    input_.reset();

    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(content_, this);
    for (auto& [id, decision] : decisions_) {
        webkit_policy_decision_ignore(decision);
        g_object_unref(decision);
    }
    webkit_web_view_stop_loading(view_);
    gtk_widget_destroy(window_);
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
    ownLoad();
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
    ask(
        uri,
        [this, held] {
            ownLoad();
            webkit_web_view_load_request(view_, held.get());
        },
        true);
}

void GtkPage::loadBytes(std::string data, const std::string& mimeType, const std::string& encoding,
                        const std::string& baseUri) {
    auto* held = new std::string(std::move(data));
    auto bytes = std::shared_ptr<GBytes>(
        g_bytes_new_with_free_func(
            held->data(), held->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, held),
        g_bytes_unref);
    ask(baseUri, [this, bytes, mimeType, encoding, baseUri] {
        ownLoad();
        webkit_web_view_load_bytes(view_, bytes.get(), mimeType.c_str(), encoding.empty() ? nullptr : encoding.c_str(),
                                   baseUri.c_str());
    });
}

void GtkPage::ask(std::string uri, std::function<void()> load, bool fromHost) {
    endVouch();
    tlsReload_.clear();
    askedUri_ = std::move(uri);
    askedAgain_ = false;
    if (auto origin = fromHost ? originToVouch(askedUri_) : std::nullopt) {
        // What WebKit tells meanwhile is still the old load's, and the old load is not asked again.
        asked_ = nullptr;
        endWatch();
        vouch(std::move(*origin), askedUri_, std::move(load));
        return;
    }
    start(std::move(load));
}

void GtkPage::start(std::function<void()> load) {
    takeLoad();
    asked_ = std::move(load);
    asked_();
    watch();
}

struct GtkPage::Vouch {
    GtkPage* page;
    GCancellable* cancellable;
    std::string authority;
    std::string uri;
    std::string origin;
    std::function<void()> load;
    bool presented = false;
    GTlsCertificate* trusted = nullptr;
};

std::optional<std::string> GtkPage::originToVouch(const std::string& uri) const {
    if (authority_.empty()) {
        return std::nullopt;
    }
    GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!parsed) {
        return std::nullopt;
    }
    std::optional<std::string> origin;
    if (g_ascii_strcasecmp(g_uri_get_scheme(parsed), "https") == 0 && g_uri_get_host(parsed)) {
        const int port = g_uri_get_port(parsed);
        origin = std::string("https://") + g_uri_get_host(parsed) + ":" + std::to_string(port > 0 ? port : 443);
        if (vouchedOrigins(view_).contains(*origin)) {
            origin.reset();
        }
    }
    g_uri_unref(parsed);
    return origin;
}

// A handshake of our own: the certificate is checked as a refused one would be, and the connection is dropped.
// A host that cannot be reached is left to WebKit's load, which tells why.
void GtkPage::vouch(std::string origin, const std::string& uri, std::function<void()> load) {
    vouching_ = g_cancellable_new();
    auto* vouch = new Vouch{this, G_CANCELLABLE(g_object_ref(vouching_)), authority_, uri, std::move(origin),
                            std::move(load)};
    GSocketClient* client = g_socket_client_new();
    g_socket_client_set_tls(client, TRUE);
    g_socket_client_set_timeout(client, kVouchWaitS);
    g_signal_connect(client, "event",
                     G_CALLBACK(+[](GSocketClient*, GSocketClientEvent event, GSocketConnectable*,
                                    GIOStream* connection, gpointer data) {
                         if (event != G_SOCKET_CLIENT_TLS_HANDSHAKING || !G_IS_TLS_CONNECTION(connection)) {
                             return;
                         }
                         g_signal_connect(connection, "accept-certificate",
                                          G_CALLBACK(+[](GTlsConnection*, GTlsCertificate* certificate,
                                                         GTlsCertificateFlags, gpointer data) -> gboolean {
                                              auto* vouch = static_cast<Vouch*>(data);
                                              vouch->presented = true;
                                              if (!vouch->trusted &&
                                                  signedByAuthority(vouch->authority, certificate, vouch->uri)) {
                                                  vouch->trusted = G_TLS_CERTIFICATE(g_object_ref(certificate));
                                              }
                                              return vouch->trusted != nullptr;
                                          }),
                                          data);
                     }),
                     vouch);
    g_socket_client_connect_to_uri_async(client, uri.c_str(), 443, vouch->cancellable, onVouched, vouch);
    g_object_unref(client);
}

void GtkPage::onVouched(GObject* client, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Vouch> vouch(static_cast<Vouch*>(data));
    GSocketConnection* connection = g_socket_client_connect_to_uri_finish(G_SOCKET_CLIENT(client), result, nullptr);
    if (connection) {
        g_io_stream_close_async(G_IO_STREAM(connection), G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
    }
    // Cancelled: the page has gone or asked for something else.
    const bool cancelled = g_cancellable_is_cancelled(vouch->cancellable);
    g_object_unref(vouch->cancellable);
    GtkPage* page = vouch->page;
    if (!cancelled) {
        g_clear_object(&page->vouching_);
        if (vouch->trusted) {
            GUri* parsed = g_uri_parse(vouch->uri.c_str(), G_URI_FLAGS_NONE, nullptr);
            webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(page->view_), vouch->trusted,
                                                              g_uri_get_host(parsed));
            g_uri_unref(parsed);
        }
        // A host that could not be reached is met again with the next load.
        if (connection || vouch->presented) {
            vouchedOrigins(page->view_).insert(std::move(vouch->origin));
        }
        page->start(std::move(vouch->load));
    }
    if (vouch->trusted) {
        g_object_unref(vouch->trusted);
    }
    if (connection) {
        g_object_unref(connection);
    }
}

// Below WebKit's own messages (which its run loop dispatches at G_PRIORITY_HIGH_IDLE): a loop that was held up
// past the wait (a busy machine, a slow display) first hears what WebKit told meanwhile, and a load that started
// is not taken for one that did not and asked again.
void GtkPage::watch() {
    endWatch();
    watchSource_ =
        g_timeout_add_full(G_PRIORITY_LOW, askedAgain_ ? kStartWaitAgainMs : kStartWaitMs, onWatch, this, nullptr);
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
        if (!self->attemptEnded_) {
            ++self->replacedAttempts_;
        }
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
    endVouch();
    takeLoad();
    tlsReload_.clear();
    asked_ = nullptr;
    endWatch();
    ownLoadsPending_ = 0;
    replacedAttempts_ = 0;
    stopped_ = true;
    webkit_web_view_stop_loading(view_);
}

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
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && self->ownLoadsPending_ > 0 && !redirect &&
        navigationType == WEBKIT_NAVIGATION_TYPE_OTHER) {
        --self->ownLoadsPending_;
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
    if (!event.newWindow) {
        event.mainFrame = redirect ? redirectOfTopFrame(request) : self->takeAnnounced(event.uri);
    }
    self->decisions_[event.id] = WEBKIT_POLICY_DECISION(g_object_ref(decision));
    self->emit(std::move(event));
    return TRUE;
}

void GtkPage::onNavigation(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* self = static_cast<GtkPage*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) {
        return;
    }
    char* text = jsc_value_to_string(value);
    if (self->announced_.size() == kMaxAnnounced) {
        self->announced_.pop_front();
    }
    self->announced_.emplace_back(text ? text : "");
    g_free(text);
}

bool GtkPage::takeAnnounced(const std::string& uri) {
    const auto found = std::find(announced_.begin(), announced_.end(), uri);
    if (found == announced_.end()) {
        return false;
    }
    announced_.erase(found);
    return true;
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
        // The load the refusal interrupts is told as such.
        replacedAttempts_ = 0;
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
        self->ownLoadsPending_ = 0;
        self->replacedAttempts_ = 0;
        self->pictured_ = false;
        self->endPictureCheck();
        // The old document's picture is not sent for the new one, nor what was typed for its fields.
        if (self->damage_) {
            cairo_region_destroy(std::exchange(self->damage_, nullptr));
        }
        self->input_->forgetTyped();
        // What the old document was about to do went with it.
        self->announced_.clear();
        self->setRunning(true);
        event.kind = PageEvent::Kind::Committed;
        break;
    case WEBKIT_LOAD_FINISHED:
        self->warmed_ = true;
        if (!self->pictured_ && !self->pictureCheck_) {
            self->pictureCheck_ = g_timeout_add(kPictureCheckMs, onPictureCheck, self);
        }
        if (self->loadFailed_) {
            return;
        }
        self->asked_ = nullptr;
        self->endWatch();
        if (self->countedBy_) {
            self->countedBy_->pageLoaded();
        }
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
    const bool interrupted = error && error->domain == WEBKIT_POLICY_ERROR &&
                             error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE;
    if (self->replacedAttempts_ > 0 && (cancelled || interrupted)) {
        // The end of an attempt the watch replaced: the owner's load goes on in the new one.
        --self->replacedAttempts_;
        return TRUE;
    }
    if (!cancelled) {
        self->asked_ = nullptr;
        self->endWatch();
    } else if (self->asked_ && phase == WEBKIT_LOAD_STARTED && !webkit_web_view_is_loading(view)) {
        // Cancelled with no other load after it: the owner's load is watched again as not started.
        self->attemptEnded_ = true;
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
    if (!uri || !certificate) {
        return FALSE;
    }
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    const bool trusted = parsed && g_uri_get_host(parsed) && signedByAuthority(self->authority_, certificate, uri);
    if (trusted) {
        webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view), certificate,
                                                          g_uri_get_host(parsed));
        if (auto origin = self->originToVouch(uri)) {
            vouchedOrigins(view).insert(std::move(*origin));
        }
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
                            page->ownLoad();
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

} // namespace web::engine::gtk
