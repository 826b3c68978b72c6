/*
 * Decides whether a host is a domain or lies beneath it. Both names are lowered and stripped of
 * port and trailing dot, then compared whole or by suffix at a label boundary.
 */
#include "platform/net/HostMatch.h"

#include "platform/base/Text.h"

#include <algorithm>

namespace net {

namespace {

std::string_view withoutPort(std::string_view host) {
    // An IPv6 address has colons of its own, so the brackets mark its end: "[::1]:80" gives
    // "[::1]".
    if (host.starts_with('[')) {
        const size_t close = host.find(']');
        return close == std::string_view::npos ? host : host.substr(0, close + 1);
    }
    const size_t colon = host.find(':');
    return colon == std::string_view::npos ? host : host.substr(0, colon);
}

bool isAddress(std::string_view host) {
    return host.starts_with('[') ||
           std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::string_view withoutDot(std::string_view name) {
    return name.ends_with('.') ? name.substr(0, name.size() - 1) : name;
}

} // namespace

bool hostInDomain(std::string_view host, std::string_view domain) {
    if (domain.starts_with('.')) {
        domain.remove_prefix(1);
    }
    const std::string wantedHost = base::text::toLower(domain);
    const std::string givenHost = base::text::toLower(host);
    // These views point into the lowered strings, which must outlive them. The port goes first, or
    // the dot in "example.com.:443" would stay.
    const std::string_view wanted = withoutDot(withoutPort(wantedHost));
    const std::string_view name = withoutDot(withoutPort(givenHost));
    const std::string_view wantedPort = std::string_view(wantedHost).substr(withoutPort(wantedHost).size());
    if (wanted.empty() || name.empty()) {
        return false;
    }
    // A domain without a port accepts any port.
    if (!wantedPort.empty() && std::string_view(givenHost).substr(withoutPort(givenHost).size()) != wantedPort) {
        return false;
    }
    if (name == wanted) {
        return true;
    }
    // For "example.com", "api.example.com" has a dot at index 3 and matches; "badexample.com" has
    // a "d" at index 2 and does not. Addresses match only whole.
    return !isAddress(wanted) && name.size() > wanted.size() && name.ends_with(wanted) &&
           name[name.size() - wanted.size() - 1] == '.';
}

bool hostInAnyDomain(std::string_view host, const std::vector<std::string>& domains) {
    return std::any_of(domains.begin(), domains.end(),
                       [host](const std::string& domain) { return hostInDomain(host, domain); });
}

} // namespace net
