/*
 * Runs a private message bus and answers the desktop notification interface on it, so that a test
 * can see what a client posts and answer as the desktop would. Construction starts the bus daemon,
 * then a thread that connects to it, claims the service name and serves calls from its own GLib
 * loop until destruction. Calls from the client are recorded on that thread and read from the
 * test's threads through copies, with one mutex guarding the two records. Signals back to the
 * client are posted to the loop.
 */
#include "tests/KNClasses/Launch/NotificationServiceStandIn.h"

#include <gio/gio.h>

#include <fstream>
#include <future>

namespace launchtest {

namespace {

constexpr const char* kServiceName = "org.freedesktop.Notifications";
constexpr const char* kServicePath = "/org/freedesktop/Notifications";
// GDBus checks calls against this description before the handler sees them, so a method or
// argument type changed here must change in the handler's format strings too.
constexpr const char* kServiceInterface = R"(<node>
  <interface name='org.freedesktop.Notifications'>
    <method name='Notify'>
      <arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>
      <arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>
      <arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/>
    </method>
    <method name='CloseNotification'><arg type='u' direction='in'/></method>
    <method name='GetCapabilities'><arg type='as' direction='out'/></method>
    <method name='GetServerInformation'>
      <arg type='s' direction='out'/><arg type='s' direction='out'/><arg type='s' direction='out'/>
      <arg type='s' direction='out'/>
    </method>
    <signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>
    <signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>
  </interface>
</node>)";

} // namespace

struct NotificationServiceStandIn::Bus {
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* node = nullptr;
    guint registration = 0;
    uint32_t nextId = 1;

    // No destination is given, so every client subscribed to the signal gets it. A floating
    // variant passed as parameters is consumed by the call.
    void emit(const char* signal, GVariant* parameters) const {
        g_dbus_connection_emit_signal(connection, nullptr, kServicePath, kServiceName, signal, parameters, nullptr);
    }
    // Queues the work and does not wait for it while the loop is running. The function is moved to
    // the heap because it outlives this call; the last callback deletes it once the source is
    // removed.
    void onLoop(std::function<void()> work) const {
        g_main_context_invoke_full(
            context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(work)),
            [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }
};

NotificationServiceStandIn::NotificationServiceStandIn(std::function<void()> observer)
    : observer_(std::move(observer)), bus_(std::make_unique<Bus>()) {
    // A bus that starts no services of its own: the session's default would start the desktop's keyring for the
    // client's secret lookups, whose unlock prompt nobody can answer here.
    const auto config = folder_ / "bus.conf";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the daemon reads it.
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:tmpdir=" << folder_.str()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    // The daemon picks its own socket name under the folder, so its address is known only from the
    // line it prints to standard output. Without forking, the daemon stays the child process held
    // here.
    daemon_ = std::make_unique<servertest::ChildProcess>(
        "/usr/bin/dbus-daemon",
        std::vector<std::string>{"--config-file=" + config.string(), "--nofork", "--print-address=1"});
    if (!daemon_->started()) {
        return;
    }
    const auto line = daemon_->readLine(10);
    if (!line || line->empty()) {
        return;
    }
    address_ = *line;
    // The constructor waits for the thread's answer, and the promise lives in its frame. So run()
    // must report exactly once on each path: a second report would throw and a missing one would
    // hang here.
    std::promise<bool> started;
    auto answered = started.get_future();
    thread_ = std::thread([this, &started] { run([&started](bool ok) { started.set_value(ok); }); });
    ready_ = answered.get();
    // A failed run() has already returned. Joining it here leaves the destructor nothing to stop,
    // so it never touches a loop that was not made.
    if (!ready_) {
        thread_.join();
    }
}

NotificationServiceStandIn::~NotificationServiceStandIn() {
    if (thread_.joinable()) {
        bus_->onLoop([this] { g_main_loop_quit(bus_->loop); });
        thread_.join();
    }
}

void NotificationServiceStandIn::run(std::function<void(bool)> started) {
    bus_->context = g_main_context_new();
    // GDBus delivers method calls to the context that is the thread's default at registration, so
    // this has to come before the object is registered.
    g_main_context_push_thread_default(bus_->context);
    GError* error = nullptr;
    bus_->connection =
        g_dbus_connection_new_for_address_sync(address_.c_str(),
                                               GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, &error);
    // From here each step runs only if the one before it worked. A refused connection gives no
    // node, then registration 0, no reply and result 0, so the single check below catches each
    // failure and the error is set at most once.
    bus_->node = bus_->connection ? g_dbus_node_info_new_for_xml(kServiceInterface, &error) : nullptr;
    static const GDBusInterfaceVTable vtable{
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
           GDBusMethodInvocation* invocation, gpointer data) {
            // The handlers capture nothing, as C function pointers require; the object arrives
            // through the user data given at registration.
            auto* self = static_cast<NotificationServiceStandIn*>(data);
            const std::string name(method);
            if (name == "Notify") {
                Notice notice;
                const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
                const gchar** actions = nullptr;
                GVariant* hints = nullptr;
                guint32 replaces = 0;
                gint32 timeout = 0;
                // The strings are borrowed from the parameters. The actions array is owned but its
                // strings are not, so only the array is freed; the hints are a new reference to
                // drop.
                g_variant_get(parameters, "(&su&s&s&s^a&s@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions,
                              &hints, &timeout);
                notice.appName = app;
                notice.summary = summary;
                notice.body = body;
                for (const gchar** action = actions; action && *action; ++action) {
                    notice.actions.emplace_back(*action);
                }
                g_free(actions);
                g_variant_unref(hints);
                // Only this handler, on the loop's thread, touches the counter, so it needs no
                // lock. The first notice gets 1.
                notice.id = self->bus_->nextId++;
                {
                    // The notice is stored before the reply goes out, so a client that knows its
                    // id can already be found in the records.
                    std::lock_guard lock(self->mutex_);
                    self->notices_.push_back(notice);
                }
                g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", notice.id));
            } else if (name == "CloseNotification") {
                guint32 id = 0;
                g_variant_get(parameters, "(u)", &id);
                {
                    std::lock_guard lock(self->mutex_);
                    self->closed_.push_back(id);
                }
                g_dbus_method_invocation_return_value(invocation, nullptr);
                // Reason 3 in the notification specification means closed by a CloseNotification
                // call.
                self->bus_->emit("NotificationClosed", g_variant_new("(uu)", id, 3u));
            } else if (name == "GetCapabilities") {
                const gchar* capabilities[] = {"actions", "body", nullptr};
                g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
            } else {
                g_dbus_method_invocation_return_value(invocation,
                                                      g_variant_new("(ssss)", "stand-in", "kelvor tests", "1", "1.2"));
            }
            // Reached after every method, with the mutex released, so the observer may read the
            // records. It runs on the loop's thread.
            self->took();
        },
        nullptr,
        nullptr,
        {}};
    if (bus_->node) {
        bus_->registration = g_dbus_connection_register_object(
            bus_->connection, kServicePath, bus_->node->interfaces[0], &vtable, this, nullptr, &error);
    }
    // The name is claimed after the object is registered, so whoever sees the name can already
    // call it. Flag 4 asks not to be queued if another owner holds it.
    GVariant* owned = bus_->registration
                          ? g_dbus_connection_call_sync(bus_->connection, "org.freedesktop.DBus",
                                                        "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                                                        g_variant_new("(su)", kServiceName, 4u), G_VARIANT_TYPE("(u)"),
                                                        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error)
                          : nullptr;
    guint32 result = 0;
    if (owned) {
        g_variant_get(owned, "(u)", &result);
        g_variant_unref(owned);
    }
    if (error) {
        g_error_free(error);
    }
    // 1: the primary owner of the name.
    if (result != 1) {
        if (bus_->node) {
            g_dbus_node_info_unref(bus_->node);
        }
        if (bus_->connection) {
            g_object_unref(bus_->connection);
        }
        g_main_context_pop_thread_default(bus_->context);
        g_main_context_unref(bus_->context);
        started(false);
        return;
    }
    bus_->loop = g_main_loop_new(bus_->context, FALSE);
    // Reported only once the loop exists, since the destructor quits it through this pointer.
    started(true);
    g_main_loop_run(bus_->loop);
    g_dbus_connection_unregister_object(bus_->connection, bus_->registration);
    g_dbus_node_info_unref(bus_->node);
    g_object_unref(bus_->connection);
    g_main_loop_unref(bus_->loop);
    g_main_context_pop_thread_default(bus_->context);
    g_main_context_unref(bus_->context);
}

void NotificationServiceStandIn::took() {
    if (observer_) {
        observer_();
    }
}

std::vector<NotificationServiceStandIn::Notice> NotificationServiceStandIn::notices() const {
    std::lock_guard lock(mutex_);
    return notices_;
}

std::vector<uint32_t> NotificationServiceStandIn::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

// Needs a service that came up, as the signals go through its loop. For id 1 the client gets
// ActionInvoked (1, "default") and then NotificationClosed (1, 2). closed() does not change: it
// lists only what the client closed itself.
void NotificationServiceStandIn::activate(uint32_t id) {
    bus_->onLoop([this, id] {
        bus_->emit("ActionInvoked", g_variant_new("(us)", id, "default"));
        // A notification that was clicked goes away, as the desktop's do.
        bus_->emit("NotificationClosed", g_variant_new("(uu)", id, 2u));
    });
}

} // namespace launchtest
