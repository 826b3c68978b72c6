/*
 * Keeps byte items in the desktop keychain through libsecret functions bound at run time. Each
 * lookup, store or clear asks library() for the function table, builds an attribute table and
 * hands its call to answered(), which prepares the bus connection, runs the call and may retry it
 * once. The steps share the noted address of a bus that failed: while the environment still gives
 * that address, library() returns null and the operation ends early. That note has no lock of its
 * own, so operations must not overlap.
 */
#include "platform/base/SecretService.h"

#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/SharedLibrary.h"

#include <libsecret/secret.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace base {

namespace {

// libsecret and the few GLib calls around it, opened only where there is a session bus: it brings GIO and its
// own libraries, which a run without a desktop keychain never needs.
struct SecretLibrary : OpenedLibrary<SecretLibrary> {
    // The decltypes only name types, so they need no link to libsecret. The v forms take
    // attributes as a GHashTable; the binary forms carry a SecretValue with an explicit length, so
    // zero bytes survive.
    decltype(&::secret_password_storev_binary_sync) storeBinary = nullptr;
    decltype(&::secret_password_lookupv_binary_sync) lookupBinary = nullptr;
    decltype(&::secret_password_clearv_sync) clear = nullptr;
    decltype(&::secret_service_disconnect) disconnect = nullptr;
    decltype(&::secret_value_new) valueNew = nullptr;
    decltype(&::secret_value_get) valueGet = nullptr;
    decltype(&::secret_value_unref) valueUnref = nullptr;
    decltype(&::g_bus_get_sync) busGet = nullptr;
    decltype(&::g_dbus_connection_set_exit_on_close) setExitOnClose = nullptr;
    decltype(&::g_object_unref) objectUnref = nullptr;
    decltype(&::g_hash_table_new) tableNew = nullptr;
    decltype(&::g_hash_table_insert) tableInsert = nullptr;
    decltype(&::g_hash_table_unref) tableUnref = nullptr;
    decltype(&::g_str_hash) strHash = nullptr;
    decltype(&::g_str_equal) strEqual = nullptr;
    decltype(&::g_error_free) errorFree = nullptr;
    decltype(&::g_dbus_error_quark) dbusErrorQuark = nullptr;

    static Result<SecretLibrary> open() {
        return SharedLibrary::load<SecretLibrary>(
            "libsecret-1.so.0", "libsecret-1-0", [](SharedLibrary& lib, SecretLibrary& secret) {
                lib.bind(secret.storeBinary, "secret_password_storev_binary_sync");
                lib.bind(secret.lookupBinary, "secret_password_lookupv_binary_sync");
                lib.bind(secret.clear, "secret_password_clearv_sync");
                lib.bind(secret.disconnect, "secret_service_disconnect");
                lib.bind(secret.valueNew, "secret_value_new");
                lib.bind(secret.valueGet, "secret_value_get");
                lib.bind(secret.valueUnref, "secret_value_unref");
                // The GLib and GIO names resolve through libsecret's handle, since dlsym also
                // searches the libraries it depends on.
                lib.bind(secret.busGet, "g_bus_get_sync");
                lib.bind(secret.setExitOnClose, "g_dbus_connection_set_exit_on_close");
                lib.bind(secret.objectUnref, "g_object_unref");
                lib.bind(secret.tableNew, "g_hash_table_new");
                lib.bind(secret.tableInsert, "g_hash_table_insert");
                lib.bind(secret.tableUnref, "g_hash_table_unref");
                lib.bind(secret.strHash, "g_str_hash");
                lib.bind(secret.strEqual, "g_str_equal");
                lib.bind(secret.errorFree, "g_error_free");
                lib.bind(secret.dbusErrorQuark, "g_dbus_error_quark");
            });
    }
    static constexpr const char* kWithout = "keychain: no Secret Service, items stay in the private file";
};

const SecretSchema& schema() {
    static const SecretSchema made = [] {
        // Zeroed first: the attribute list ends at the first entry with a null name, here
        // attributes[2].
        SecretSchema value{};
        value.name = "kelvor.Keychain";
        value.flags = SECRET_SCHEMA_NONE;
        value.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return value;
    }();
    return made;
}

// The session bus the bus library will use: the one named, else the user's bus of a desktop session.
std::string busAddress() {
    // A set but empty variable counts as unset. kNoBusAddress gives an empty result at once,
    // without trying XDG_RUNTIME_DIR.
    if (const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS"); named && *named) {
        return named == SecretService::kNoBusAddress ? std::string() : std::string(named);
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::error_code error;
        const std::filesystem::path bus = std::filesystem::path(runtime) / "bus";
        // This overload does not throw; a path that cannot be examined counts as absent.
        // XDG_RUNTIME_DIR=/run/user/1000 with a bus entry gives unix:path=/run/user/1000/bus.
        if (std::filesystem::exists(bus, error)) {
            return "unix:path=" + bus.string();
        }
    }
    return {};
}

// A bus where nobody answered, or no Secret Service is there: not asked again while it stays the bus.
std::string& unanswered() {
    static NoDestructor<std::string> address;
    static const ResetRegistry::Registration reset("base::SecretService unanswered bus", [] { address->clear(); });
    return *address;
}

// The address is checked before get(), so a call without a usable bus does not load libsecret. It
// is read afresh each time, which lets a changed address through.
const SecretLibrary* library() {
    const std::string bus = busAddress();
    return bus.empty() || bus == unanswered() ? nullptr : SecretLibrary::get();
}

// The session bus as libsecret will use it, told not to end the process when it closes (GIO's default).
bool busReady(const SecretLibrary& secret) {
    GError* error = nullptr;
    GDBusConnection* bus = secret.busGet(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        log(LogLevel::Warning, std::string("keychain: no session bus: ") + (error ? error->message : "?"));
        if (error) {
            secret.errorFree(error);
        }
        unanswered() = busAddress();
        return false;
    }
    // GIO shares one connection per bus, so the setting reaches libsecret's use of it; objectUnref
    // gives back only the reference taken here.
    secret.setExitOnClose(bus, FALSE);
    secret.objectUnref(bus);
    return true;
}

// The attributes of an item; the texts must outlive the table.
struct Attributes {
    // The table has no destroy functions and holds bare pointers, so it points at the member
    // copies, which also end in the zero that C strings need. Copying is barred because two
    // objects would release one table.
    Attributes(const SecretLibrary& secret, std::string_view service, std::string_view account)
        : secret_(secret), service_(service), account_(account),
          table_(secret.tableNew(secret.strHash, secret.strEqual)) {
        secret.tableInsert(table_, const_cast<char*>("service"), service_.data());
        secret.tableInsert(table_, const_cast<char*>("account"), account_.data());
    }
    ~Attributes() { secret_.tableUnref(table_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    const SecretLibrary& secret_;
    std::string service_;
    std::string account_;
    GHashTable* table_;
};

// Runs `call` (which fills a GError on failure) once more after a failure on a fresh connection: a service or
// bus that restarted leaves libsecret holding the old one.
template <class Call> bool answered(const SecretLibrary& secret, std::string_view what, Call call) {
    // busReady() runs on each attempt because a new connection starts with GIO's default again.
    // `call` may run twice, so it must be repeatable.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!busReady(secret)) {
            return false;
        }
        GError* error = nullptr;
        call(&error);
        if (!error) {
            return true;
        }
        log(LogLevel::Warning, "keychain: " + std::string(what) + ": " + error->message);
        // Read before errorFree() releases the error. A code has meaning only within its domain,
        // so both are compared.
        const bool noService = error->domain == secret.dbusErrorQuark() && error->code == G_DBUS_ERROR_SERVICE_UNKNOWN;
        secret.errorFree(error);
        // Drops the service proxy libsecret caches, so the next attempt builds a new one.
        secret.disconnect();
        // Nobody provides the service on this bus, so the second try is skipped and the address
        // noted.
        if (noService) {
            unanswered() = busAddress();
            return false;
        }
    }
    return false;
}

std::atomic<uint64_t>& lookupsAsked() {
    static NoDestructor<std::atomic<uint64_t>> asked{0};
    static const ResetRegistry::Registration reset("base::SecretService lookups", [] { asked->store(0); });
    return *asked;
}

} // namespace

// May load libsecret but sends nothing over the bus, so true does not prove that the service will
// answer.
bool SecretService::running() {
    return library() != nullptr;
}

std::string SecretService::bus() {
    return busAddress();
}

uint64_t SecretService::lookups() {
    return lookupsAsked().load();
}

std::optional<std::optional<Bytes>> SecretService::lookup(std::string_view service, std::string_view account) {
    const SecretLibrary* secret = library();
    if (!secret) {
        return std::nullopt;
    }
    ++lookupsAsked();
    const Attributes attributes(*secret, service, account);
    SecretValue* value = nullptr;
    if (!answered(*secret, "lookup", [&](GError** error) {
            value = secret->lookupBinary(&schema(), attributes.table_, nullptr, error);
        })) {
        return std::nullopt;
    }
    // No error and no value means nothing matched: the outer optional is set and the inner one
    // empty, unlike the failure above.
    if (!value) {
        return std::optional<Bytes>();
    }
    gsize length = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(secret->valueGet(value, &length));
    // The value owns the memory valueGet() returns, so the bytes are copied before the unref.
    Bytes data(bytes, bytes + length);
    secret->valueUnref(value);
    return std::optional<Bytes>(std::move(data));
}

bool SecretService::store(const Bytes& data, std::string_view service, std::string_view account) {
    const SecretLibrary* secret = library();
    if (!secret) {
        return false;
    }
    const Attributes attributes(*secret, service, account);
    const std::string label = "凯沃 " + attributes.service_ + " " + attributes.account_;
    // Both attempts use this one value, so it is released only after answered() returns.
    SecretValue* value = secret->valueNew(reinterpret_cast<const gchar*>(data.data()), static_cast<gssize>(data.size()),
                                          "application/octet-stream");
    gboolean stored = FALSE;
    const bool ok = answered(*secret, "store", [&](GError** error) {
        // Storing under attributes already present updates that item, so a repeated call leaves no
        // duplicate.
        stored = secret->storeBinary(&schema(), attributes.table_, SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                     nullptr, error);
    });
    secret->valueUnref(value);
    return ok && stored;
}

bool SecretService::clear(std::string_view service, std::string_view account) {
    const SecretLibrary* secret = library();
    if (!secret) {
        return false;
    }
    const Attributes attributes(*secret, service, account);
    // Only an error counts as failure; the function's own result, false when nothing matched, is
    // ignored.
    return answered(*secret, "clear",
                    [&](GError** error) { secret->clear(&schema(), attributes.table_, nullptr, error); });
}

} // namespace base
