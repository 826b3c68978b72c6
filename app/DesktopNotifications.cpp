/*
 * Shows, activates and closes desktop notifications from one thread that owns a private D-Bus
 * connection. connect() starts that thread in run(), which connects, asks the service who it is,
 * subscribes to its two signals and reports the outcome before it enters GLib's loop. show() and
 * withdraw() post their calls to that loop through onBus(), and the signal callback runs there
 * too, so shown_, which ties the service's ids to the caller's keys, needs no lock. The destructor
 * posts the loop's end and joins the thread.
 */
#include "app/DesktopNotifications.h"

#include "platform/base/Log.h"
#include "platform/base/SharedLibrary.h"
#include "platform/base/ThreadName.h"

#include <gio/gio.h>

#include <future>
#include <string_view>
#include <utility>

namespace {

// Serves as the service's bus name and as the interface its methods and signals belong to.
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// Long enough for a service that the bus starts on the first call.
constexpr int kCallTimeoutMs = 10000;

// GDBus, opened by the first window that shows notifications: the loader need not map it before the first frame.
struct GioLibrary : base::OpenedLibrary<GioLibrary> {
    decltype(&::g_dbus_address_get_for_bus_sync) busAddress = nullptr;
    decltype(&::g_dbus_connection_new_for_address_sync) connect = nullptr;
    decltype(&::g_dbus_connection_close_sync) close = nullptr;
    decltype(&::g_free) free = nullptr;
    decltype(&::g_dbus_connection_call_sync) callSync = nullptr;
    decltype(&::g_dbus_connection_signal_subscribe) signalSubscribe = nullptr;
    decltype(&::g_dbus_connection_signal_unsubscribe) signalUnsubscribe = nullptr;
    decltype(&::g_variant_new) variantNew = nullptr;
    decltype(&::g_variant_get) variantGet = nullptr;
    decltype(&::g_variant_unref) variantUnref = nullptr;
    decltype(&::g_variant_builder_init) builderInit = nullptr;
    decltype(&::g_variant_builder_add) builderAdd = nullptr;
    decltype(&::g_main_context_new) contextNew = nullptr;
    decltype(&::g_main_context_unref) contextUnref = nullptr;
    decltype(&::g_main_context_push_thread_default) pushThreadDefault = nullptr;
    decltype(&::g_main_context_pop_thread_default) popThreadDefault = nullptr;
    decltype(&::g_main_context_invoke_full) invokeFull = nullptr;
    decltype(&::g_main_loop_new) loopNew = nullptr;
    decltype(&::g_main_loop_run) loopRun = nullptr;
    decltype(&::g_main_loop_quit) loopQuit = nullptr;
    decltype(&::g_main_loop_unref) loopUnref = nullptr;
    decltype(&::g_object_unref) objectUnref = nullptr;
    decltype(&::g_error_free) errorFree = nullptr;

    static base::Result<GioLibrary> open() {
        return base::SharedLibrary::load<GioLibrary>(
            "libgio-2.0.so.0", "libglib2.0-0", [](base::SharedLibrary& lib, GioLibrary& gio) {
                // A function called through this struct needs both a pointer above and a bind
                // here: left unbound, the pointer stays null.
                lib.bind(gio.busAddress, "g_dbus_address_get_for_bus_sync");
                lib.bind(gio.connect, "g_dbus_connection_new_for_address_sync");
                lib.bind(gio.close, "g_dbus_connection_close_sync");
                lib.bind(gio.free, "g_free");
                lib.bind(gio.callSync, "g_dbus_connection_call_sync");
                lib.bind(gio.signalSubscribe, "g_dbus_connection_signal_subscribe");
                lib.bind(gio.signalUnsubscribe, "g_dbus_connection_signal_unsubscribe");
                lib.bind(gio.variantNew, "g_variant_new");
                lib.bind(gio.variantGet, "g_variant_get");
                lib.bind(gio.variantUnref, "g_variant_unref");
                lib.bind(gio.builderInit, "g_variant_builder_init");
                lib.bind(gio.builderAdd, "g_variant_builder_add");
                lib.bind(gio.contextNew, "g_main_context_new");
                lib.bind(gio.contextUnref, "g_main_context_unref");
                lib.bind(gio.pushThreadDefault, "g_main_context_push_thread_default");
                lib.bind(gio.popThreadDefault, "g_main_context_pop_thread_default");
                lib.bind(gio.invokeFull, "g_main_context_invoke_full");
                lib.bind(gio.loopNew, "g_main_loop_new");
                lib.bind(gio.loopRun, "g_main_loop_run");
                lib.bind(gio.loopQuit, "g_main_loop_quit");
                lib.bind(gio.loopUnref, "g_main_loop_unref");
                lib.bind(gio.objectUnref, "g_object_unref");
                lib.bind(gio.errorFree, "g_error_free");
            });
    }
    static constexpr const char* kWithout = "desktop: no notifications";
};

const GVariantType* variantType(const char* text) {
    // GLib represents a type by its type string, so a cast is enough. Nothing checks the text
    // here: it must be a valid type string.
    return reinterpret_cast<const GVariantType*>(text);
}

// The error's message, freed.
std::string messageOf(const GioLibrary& gio, GError* error) {
    std::string message = error && error->message ? error->message : "unknown error";
    if (error) {
        gio.errorFree(error);
    }
    return message;
}

} // namespace

// Made and released by run() on the bus's thread. Other threads read only gio and context, which
// are set before connect() returns.
struct DesktopNotifications::Bus {
    const GioLibrary* gio = nullptr;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* connection = nullptr;
    guint actionSubscription = 0;
    guint closedSubscription = 0;

    // A method of the service; the reply or nothing (logged).
    GVariant* call(const char* method, GVariant* parameters, const char* replyType) const {
        // Blocks the bus's thread until the reply or the timeout, so work posted meanwhile waits.
        // Floating parameters are consumed by the call; the caller unrefs the reply. A reply of
        // another type than replyType counts as a failure.
        GError* error = nullptr;
        GVariant* reply =
            gio->callSync(connection, kService, kPath, kService, method, parameters, variantType(replyType),
                          G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
        if (!reply) {
            base::log(base::LogLevel::Warning, std::string("desktop: the notification service did not answer ") +
                                                   method + ": " + messageOf(*gio, error));
        }
        return reply;
    }
};

DesktopNotifications::DesktopNotifications(std::string appName, Activated activated)
    : appName_(std::move(appName)), activated_(std::move(activated)), bus_(std::make_unique<Bus>()) {}

std::unique_ptr<DesktopNotifications> DesktopNotifications::connect(std::string appName, Activated activated) {
    const GioLibrary* gio = GioLibrary::get();
    if (!gio) {
        return nullptr;
    }
    std::unique_ptr<DesktopNotifications> notifications(
        new DesktopNotifications(std::move(appName), std::move(activated)));
    notifications->bus_->gio = gio;
    std::promise<bool> started;
    auto answered = started.get_future();
    notifications->thread_ = std::thread(
        [self = notifications.get(), &started] { self->run([&started](bool ok) { started.set_value(ok); }); });
    // Waiting here keeps the promise, which the thread holds by reference, in scope until it is
    // answered. After a failure the join leaves thread_ not joinable, so the destructor posts
    // nothing to the context that run() has already released.
    if (!answered.get()) {
        notifications->thread_.join();
        return nullptr;
    }
    return notifications;
}

void DesktopNotifications::run(std::function<void(bool)> started) {
    base::nameCurrentThread("desktop bus");
    const GioLibrary& gio = *bus_->gio;
    bus_->context = gio.contextNew();
    // The connection's signals come to the context that is this thread's default when it is made.
    gio.pushThreadDefault(bus_->context);
    // Serves both calls below: the second is made only when the first gave an address and so left
    // the error null, as GLib requires.
    GError* error = nullptr;
    // A connection of its own, not the process's shared one: that one ends the whole process when the bus goes.
    gchar* address = gio.busAddress(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address) {
        // The message bus flag makes GDBus greet the bus with Hello, which must come before any
        // other call.
        bus_->connection = gio.connect(address,
                                       GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                       nullptr, nullptr, &error);
        gio.free(address);
    }
    // A connection alone does not show that a service is there; this reply does. If it fails,
    // call() has logged why, so only a missing connection is logged below.
    GVariant* server = bus_->connection ? bus_->call("GetServerInformation", nullptr, "(ssss)") : nullptr;
    if (!bus_->connection) {
        base::log(base::LogLevel::Info,
                  "desktop: no session bus, so no desktop notifications: " + messageOf(gio, error));
    }
    if (!server) {
        if (bus_->connection) {
            gio.close(bus_->connection, nullptr, nullptr);
            gio.objectUnref(bus_->connection);
        }
        gio.popThreadDefault(bus_->context);
        gio.contextUnref(bus_->context);
        started(false);
        return;
    }
    const char* name = nullptr;
    // With &s the name points into the reply instead of being copied, so it is used before the
    // unref.
    gio.variantGet(server, "(&s&s&s&s)", &name, nullptr, nullptr, nullptr);
    base::log(base::LogLevel::Info, std::string("desktop: notifications through ") + (name ? name : "?"));
    gio.variantUnref(server);

    // Captures nothing, so that it converts to GLib's C callback; the object comes through data.
    // Both subscriptions share it, and what is not ActionInvoked is taken as NotificationClosed.
    const auto onSignal = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                             GVariant* parameters, gpointer data) {
        auto* self = static_cast<DesktopNotifications*>(data);
        const GioLibrary& gio = *self->bus_->gio;
        guint32 id = 0;
        if (std::string_view(signal) == "ActionInvoked") {
            const char* action = nullptr;
            gio.variantGet(parameters, "(u&s)", &id, &action);
            // If key 7 was shown under id 42, the action on 42 hands back 7, while an id not in
            // the map is ignored. The entry stays until the notification closes or is withdrawn.
            const auto shown = self->shown_.find(id);
            if (shown != self->shown_.end() && action && std::string_view(action) == "default" && self->activated_) {
                self->activated_(shown->second);
            }
        } else {
            guint32 reason = 0;
            // The reason is read only to match the signal's signature. Erasing an id that
            // withdraw() has already removed does nothing.
            gio.variantGet(parameters, "(uu)", &id, &reason);
            self->shown_.erase(id);
        }
    };
    bus_->actionSubscription = gio.signalSubscribe(bus_->connection, nullptr, kService, "ActionInvoked", kPath, nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, nullptr);
    bus_->closedSubscription = gio.signalSubscribe(bus_->connection, nullptr, kService, "NotificationClosed", kPath,
                                                   nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, nullptr);
    bus_->loop = gio.loopNew(bus_->context, FALSE);
    // From here connect() can return and its caller can post work, so the context, the
    // subscriptions and the loop must exist by now.
    started(true);
    gio.loopRun(bus_->loop);

    // The subscriptions go first, as their callbacks hold a raw pointer to this object.
    gio.signalUnsubscribe(bus_->connection, bus_->actionSubscription);
    gio.signalUnsubscribe(bus_->connection, bus_->closedSubscription);
    gio.close(bus_->connection, nullptr, nullptr);
    gio.objectUnref(bus_->connection);
    gio.loopUnref(bus_->loop);
    gio.popThreadDefault(bus_->context);
    gio.contextUnref(bus_->context);
}

DesktopNotifications::~DesktopNotifications() {
    if (!thread_.joinable()) {
        return;
    }
    // Quitting is posted as well: a direct loopQuit could come before loopRun and be lost, while a
    // posted one waits until the loop runs. Must not happen on the bus's thread, which would then
    // join itself.
    onBus([this] { bus_->gio->loopQuit(bus_->loop); });
    thread_.join();
}

void DesktopNotifications::onBus(std::function<void()> work) {
    // The copy on the heap outlives this call; GLib deletes it through the last argument once the
    // source is done. Work from other threads runs in the order it was posted, so earlier shows
    // and withdrawals come before the destructor's quit. On the bus's own thread GLib runs the
    // work at once.
    auto* held = new std::function<void()>(std::move(work));
    bus_->gio->invokeFull(
        bus_->context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            // Runs the work once; G_SOURCE_CONTINUE would repeat it.
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void DesktopNotifications::show(uint64_t key, std::string summary, std::string body) {
    // Each call makes a new notification, so a key still on show should be withdrawn before it is
    // shown again: withdraw() closes one entry per call.
    onBus([this, key, summary = std::move(summary), body = std::move(body)] {
        const GioLibrary& gio = *bus_->gio;
        GVariantBuilder actions;
        gio.builderInit(&actions, variantType("as"));
        // The default action is the notification's body: activating it opens the push.
        gio.builderAdd(&actions, "s", "default");
        // Actions are a flat list of pairs, the identifier and then its label.
        gio.builderAdd(&actions, "s", "打开");
        GVariantBuilder hints;
        gio.builderInit(&hints, variantType("a{sv}"));
        // The id 0 replaces no earlier notification, and -1 leaves the expiry to the service.
        // variantNew consumes both builders and call() consumes its result, so none is released
        // here.
        GVariant* reply = bus_->call("Notify",
                                     gio.variantNew("(susssasa{sv}i)", appName_.c_str(), guint32{0}, "",
                                                    summary.c_str(), body.c_str(), &actions, &hints, gint32{-1}),
                                     "(u)");
        if (reply) {
            guint32 id = 0;
            gio.variantGet(reply, "(u)", &id);
            gio.variantUnref(reply);
            // Signals are dispatched on this thread after this work returns, so the id is known
            // before its first action is looked up. Without a reply nothing is recorded, and a
            // later withdraw() finds nothing to close.
            shown_[id] = key;
        }
    });
}

void DesktopNotifications::withdraw(uint64_t key) {
    onBus([this, key] {
        // The map is ordered by id, so a key is found by walking it; an unknown key does nothing.
        for (auto it = shown_.begin(); it != shown_.end(); ++it) {
            if (it->second == key) {
                if (GVariant* reply = bus_->call("CloseNotification", bus_->gio->variantNew("(u)", it->first), "()")) {
                    bus_->gio->variantUnref(reply);
                }
                // The iterator is still valid after the blocking call, because a
                // NotificationClosed signal waits for the loop. The entry goes even when the call
                // failed.
                shown_.erase(it);
                return;
            }
        }
    });
}
