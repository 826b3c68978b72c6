// Set-Cookie headers come from every server the client or its web views talk to. Whatever the header and the
// URL it came from, a stored cookie has a name, a path and a domain, and a dotted domain is no public suffix
// and reaches no address.
#include "platform/net/CookieStore.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first line is the host, the rest the header.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    if (newline == std::string_view::npos)
        return 0;
    const std::string url = "http://" + std::string(input.substr(0, newline)) + "/a/b";
    const std::string_view header = input.substr(newline + 1);

    net::CookieStore store;
    store.setCookieFromHeader(header, url);
    for (const net::Cookie& cookie : store.cookies()) {
        if (cookie.name.empty() || cookie.domain.empty() || !cookie.path.starts_with('/'))
            std::abort();
        if (cookie.domain.starts_with('.')) {
            if (net::CookieStore::isPublicSuffix(cookie.domain))
                std::abort();
            // A dotted domain never reaches an address.
            if (!store.cookiesForURL("http://10.0.0.1" + cookie.path).empty() ||
                !store.cookiesForURL("http://[::1]" + cookie.path).empty())
                std::abort();
        }
    }
    return 0;
}
