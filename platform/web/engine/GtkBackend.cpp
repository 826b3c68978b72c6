/*
 * Runs GTK's main loop on a detached thread and keeps there one ephemeral WebKit context, a blank
 * base view and at most one spare page. The constructor waits until the loop exists or a start
 * error is recorded; from then on post() carries work to the loop. WebKit starts on the first page
 * or prewarm, and createPage hands out the spare if it has loaded, else builds a page, then
 * schedules another spare. lock_ covers only starting_ and error_, so the WebKit members belong to
 * the loop's thread. endWebKit takes everything down once no page is counted, and a later start
 * builds it anew.
 */
#include "platform/web/engine/GtkBackend.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace web::engine::gtk {

GtkBackend::GtkBackend(const BackendOptions& options)
    : options_(options), spareWidth_(options.pageWidth), spareHeight_(options.pageHeight) {
    thread_ = std::thread([this] { run(); });
    thread_.detach();
    std::unique_lock guard(lock_);
    // The predicate covers a thread that reports before this wait begins.
    started_.wait(guard, [this] { return !starting_; });
}

void GtkBackend::run() {
    std::string error;
    // The client gives the helper a display, a virtual one of its own where the desktop has none.
    const char* display = getenv("DISPLAY");
    if (!display || !*display) {
        error = "pages need a display: none is set";
    }
    // Without compositing WebKit draws straight into the window's picture, which is what is copied out.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    // GDK heeds this only before it opens a display, so it must come ahead of gtk_init_check.
    gdk_set_allowed_backends("x11");
    if (error.empty() && !gtk_init_check(nullptr, nullptr)) {
        error = std::string("pages need a display: cannot open ") + (getenv("DISPLAY") ? getenv("DISPLAY") : "none");
    }
    if (error.empty()) {
        GdkDisplay* gdkDisplay = gdk_display_get_default();
        if (GDK_IS_X11_DISPLAY(gdkDisplay)) {
            // The window scale is a whole number of at least 1: 1.5 rounds to 2, and 0.4 rounds to
            // 0 and is raised to 1.
            gdk_x11_display_set_window_scale(gdkDisplay, std::max(1, int(std::lround(options_.scale))));
        }
        // Set before starting_ is cleared under the lock, so whoever the constructor returns to
        // sees it in post(). After a failed start it stays null.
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
    // With no loop the task is dropped without being run.
    if (!loop_) {
        return;
    }
    using Task = std::function<void()>;
    GSource* source = g_idle_source_new();
    // Idle sources default to a lower priority; at this one, tasks do not wait behind redraws.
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
    // onCacheRequest calls options_.cache without testing it, so the scheme is registered only
    // when there is one.
    if (!options_.extensions.empty() && options_.cache) {
        webkit_web_context_set_web_extensions_directory(context_, options_.extensions.c_str());
        webkit_web_context_register_uri_scheme(context_, kCacheScheme, onCacheRequest, this, nullptr);
        // Fonts and a page's own reads of what the cache answers are cross-origin to it.
        webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context_),
                                                                    kCacheScheme);
    }
    // A new widget's reference is floating and this view goes into no container, so it is sunk
    // here and released in endWebKit.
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
    // Balanced by pageGone(). A spare is not counted until it is handed out, so it does not keep
    // endWebKit from running.
    ++pages_;
    spareWidth_ = settings.width;
    spareHeight_ = settings.height;
    std::unique_ptr<GtkPage> page;
    // A spare still loading is left for a later view, and this one gets a page of its own.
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
    // Twenty checks 500 ms apart watch for about 10 seconds. A call during a watch refills the
    // count and adds no second timer.
    hangChecksLeft_ = kChecks;
    if (hangCheck_) {
        return;
    }
    hangCheck_ = g_timeout_add(
        kCheckMs,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<GtkBackend*>(data);
            if (self->base_ && !webkit_web_view_get_is_web_process_responsive(self->base_)) {
                // The timer ends by its return value, so its id is forgotten first; endWebKit
                // would otherwise remove a source that is gone.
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

void GtkBackend::pageLoaded() {
    if (spareSource_) {
        g_source_remove(spareSource_);
        // scheduleSpare does nothing while an id is set, so it is cleared before asking again with
        // no delay.
        spareSource_ = 0;
        scheduleSpare(0);
    }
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
                // The spare has no sink until createPage has it adopt one, and its size is read
                // now, when the timer fires, not when it was set.
                self->spare_ = std::make_unique<GtkPage>(self->base_, self->buffers_, settings, nullptr);
                self->spare_->warm();
            }
            return G_SOURCE_REMOVE;
        },
        this);
}

void GtkBackend::endWebKit() {
    // While pages are counted nothing happens and nothing is remembered: the caller has to ask
    // again after the last one goes.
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
    // The spare is related to base_, so it goes before it, and the context goes last.
    spare_.reset();
    buffers_->clear();
    g_signal_handlers_disconnect_by_data(base_, this);
    baseShown_ = false;
    gtk_widget_destroy(GTK_WIDGET(base_));
    // Destroying the widget does not drop the reference taken in startWebKit.
    g_object_unref(base_);
    base_ = nullptr;
    g_object_unref(context_);
    context_ = nullptr;
}

void GtkBackend::clearSiteData(std::function<void()> done) {
    if (!context_) {
        // Without a context there is no ephemeral data to clear, and done runs before this call
        // returns.
        done();
        return;
    }
    using Done = std::function<void()>;
    webkit_website_data_manager_clear(
        webkit_web_context_get_website_data_manager(context_), WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        [](GObject* manager, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Done> done(static_cast<Done*>(data));
            // The outcome is not looked at: done runs even if the clearing failed.
            webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
            (*done)();
        },
        std::make_unique<Done>(std::move(done)).release());
}

// Nobody in the helper asks: the client lists the helper and WebKit's processes under it (HelperBackend).
std::vector<int> GtkBackend::helperProcesses() const {
    return {};
}

} // namespace web::engine::gtk

extern "C" __attribute__((visibility("default"))) web::engine::Backend*
kelvorWebBackendCreate(const web::engine::BackendOptions* options) {
    // Null options mean the defaults. A backend that could not open a display is still returned,
    // and startError() tells why.
    return new (std::nothrow) web::engine::gtk::GtkBackend(options ? *options : web::engine::BackendOptions{});
}
