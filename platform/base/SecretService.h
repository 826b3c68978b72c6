#pragma once
// The desktop's keychain: generic-password items kept by the Secret Service of the session bus, through
// libsecret opened at the first use. Items are found by the attributes "service" and "account" under the
// client's own schema and stored as bytes in the default collection.
//
// running() is false where there is no session bus (none named in DBUS_SESSION_BUS_ADDRESS or kNoBusAddress
// named there, none of the desktop session in XDG_RUNTIME_DIR), where libsecret cannot be opened, and on a bus
// where nobody answered or no Secret Service is there (until the bus changes). Each operation answers nothing
// (std::nullopt) when the service cannot be reached or refuses, so that the caller keeps the item elsewhere. The bus
// closing never ends the process. Callers serialise the calls.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class SecretService {
public:
    // The address a window host names where it finds no session bus, so that the libraries looking for one fail
    // at once: nobody listens there, and libsecret is not opened to find that out.
    static constexpr std::string_view kNoBusAddress = "unix:abstract=kelvor-no-session-bus";

    static bool running();
    // The session bus the calls go to (empty where there is none): items it keeps are not another bus's.
    static std::string bus();
    // How many times an item was asked for, in this process.
    static uint64_t lookups();

    // The item's bytes, or no item (an empty optional inside); nothing when the service did not answer.
    static std::optional<std::optional<Bytes>> lookup(std::string_view service, std::string_view account);
    // Whether the service stored the item.
    static bool store(const Bytes& data, std::string_view service, std::string_view account);
    // Whether the service answered (an item that was not there counts as removed).
    static bool clear(std::string_view service, std::string_view account);
};

} // namespace base
