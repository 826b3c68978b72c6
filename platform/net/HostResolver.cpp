/*
 * Turns host names into IPv4 text and lists the machine's own addresses; the only state is one
 * replaceable resolver function behind a mutex. A lookup copies that function under the lock and
 * calls the copy outside it, or falls back to getaddrinfo when it is empty. A replacement
 * therefore sees the name first, "localhost" included.
 */
#include "platform/net/HostResolver.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

#include <memory>
#include <mutex>

namespace net {

namespace {

std::mutex& resolverMutex() {
    static std::mutex mutex;
    return mutex;
}

HostResolver::Resolver& customResolver() {
    static base::NoDestructor<HostResolver::Resolver> resolver;
    static const base::ResetRegistry::Registration reset("net::HostResolver", [] {
        const std::lock_guard lock(resolverMutex());
        *resolver = nullptr;
    });
    return *resolver;
}

std::optional<std::vector<std::string>> systemResolveIPv4(std::string_view host) {
    // Every name under "localhost" is the loopback host, whatever the system's resolver knows (as curl has it).
    if (host == "localhost" || host.ends_with(".localhost")) {
        return std::vector<std::string>{"127.0.0.1"};
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // With no socket type given, getaddrinfo may list an address once for each type, and the
    // result would hold duplicates.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // getaddrinfo needs a zero-terminated name, which a string_view does not promise, hence the
    // temporary string.
    if (getaddrinfo(std::string(host).c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(found, freeaddrinfo);
    std::vector<std::string> addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) {
            addresses.emplace_back(text);
        }
    }
    return addresses;
}

} // namespace

std::optional<std::vector<std::string>> HostResolver::resolveIPv4(std::string_view host) {
    Resolver resolver;
    {
        const std::lock_guard lock(resolverMutex());
        // A copy, so that a slow lookup holds up no other caller and a resolver that itself calls
        // setResolver does not deadlock on the mutex.
        resolver = customResolver();
    }
    return resolver ? resolver(host) : systemResolveIPv4(host);
}

void HostResolver::setResolver(Resolver resolver) {
    const std::lock_guard lock(resolverMutex());
    customResolver() = std::move(resolver);
}

std::vector<std::string> HostResolver::localAddresses() {
    std::vector<std::string> addresses;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return addresses;
    }
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> guard(interfaces, freeifaddrs);
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        // The null check has to come first: an interface can be listed without an address, and
        // sa_family is read from it below.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_RUNNING) == 0 ||
            (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        const int family = entry->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) {
            continue;
        }
        const socklen_t size = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        char text[NI_MAXHOST] = {};
        // NI_NUMERICHOST formats the address itself without asking a name server; an entry that
        // cannot be formatted is left out.
        if (getnameinfo(entry->ifa_addr, size, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0) {
            addresses.emplace_back(text);
        }
    }
    return addresses;
}

} // namespace net
