#pragma once
// The process's cookies: session cookies that the client sets itself (the web tickets of the signed-in
// member) and that every request to a matching host should carry. Cookies live in memory only and end with
// the process or at sign-out (deleteAllCookies).
//
// The HTTP layer reads it per request: cookieHeaderForURL gives the "Cookie" header text for a URL, so the
// engine's libcurl handles and the web view can share one store (CURLOPT_COOKIE on each transfer).
//
// Not for: cookies the servers set with "Set-Cookie", expiry dates, the secure flag; nothing needs them yet.
//
// Thread-safe: the engine reads it from its workers.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace net {

struct Cookie {
    std::string name;
    std::string value;
    // A leading dot (".example.com") sends the cookie to the domain and every host under it; without one it
    // goes to that host alone.
    std::string domain;
    std::string path = "/";

    bool operator==(const Cookie&) const = default;
};

class CookieStore {
public:
    static CookieStore& shared();

    CookieStore() = default;
    CookieStore(const CookieStore&) = delete;
    CookieStore& operator=(const CookieStore&) = delete;

    // Stores the cookie, replacing the one of the same name, domain and path. A cookie without a name or a
    // domain is not stored.
    void setCookie(Cookie cookie);
    // Every stored cookie, in the order they were first set.
    std::vector<Cookie> cookies() const;
    // The cookies a request to the URL carries: its host lies in the cookie's domain and its path lies under
    // the cookie's path. None for a URL that does not parse.
    std::vector<Cookie> cookiesForURL(std::string_view url) const;
    // "name=value; name=value" of cookiesForURL; empty when there are none.
    std::string cookieHeaderForURL(std::string_view url) const;
    void deleteAllCookies();

    static bool domainMatches(std::string_view host, std::string_view domain);
    static bool pathMatches(std::string_view requestPath, std::string_view cookiePath);

private:
    mutable std::mutex mutex_;
    std::vector<Cookie> cookies_;
};

} // namespace net
