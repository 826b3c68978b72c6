#pragma once
// Synchronous host-name resolution and the addresses of this machine's interfaces, from the real system.
//
// A run (a test, the stand-in world) can put its own resolver in place of the system's, since names such as
// a diagnosis host's wildcard subdomains do not exist on loopback.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

class HostResolver {
public:
    using Resolver = std::function<std::optional<std::vector<std::string>>(std::string_view host)>;

    // The IPv4 addresses of the name in dotted form, in the order the resolver gives them; nothing when the
    // name does not resolve.
    static std::optional<std::vector<std::string>> resolveIPv4(std::string_view host);
    // An empty function restores the system's resolver.
    static void setResolver(Resolver resolver);

    // Numeric IPv4 and IPv6 addresses of every interface that is up and running and not the loopback.
    static std::vector<std::string> localAddresses();
};

} // namespace net
