#pragma once
// The process's cookies: session cookies that the client sets itself (the web tickets of the signed-in
// member) and that every request to a matching host should carry. Cookies live in memory only and end with
// the process or at sign-out (deleteAllCookies).
//
// The HTTP layer reads it per request: cookieHeaderForURL gives the "Cookie" header text for a URL, so the
// engine's libcurl handles and the web view can share one store (CURLOPT_COOKIE on each transfer).
//
// Cookies that servers set ("Set-Cookie") keep their rules: Max-Age, else Expires, dates the cookie (a date
// already past removes it), Secure sends it over https only, HttpOnly is kept for the web views. Expiry is read
// on base::Clock, so tests move time by hand.
//
// Thread-safe: the engine reads it from its workers.

#include "platform/base/Status.h"

#include <mutex>
#include <optional>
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
    // Seconds since 1970 after which the cookie is gone; none for a cookie that lasts the session.
    std::optional<double> expires = std::nullopt;
    // Sent over https only.
    bool secure = false;
    // Not for page scripts.
    bool httpOnly = false;

    bool operator==(const Cookie&) const = default;
};

class CookieStore {
public:
    static CookieStore& sharedInstance();

    CookieStore() = default;
    CookieStore(const CookieStore&) = delete;
    CookieStore& operator=(const CookieStore&) = delete;

    // Stores the cookie, replacing the one of the same name, domain and path. A cookie without a name or a
    // domain, or with a dotted domain that is a public suffix (".com", ".co.uk"), is not stored.
    void setCookie(Cookie cookie);
    // Every stored cookie that has not expired, in the order they were first set.
    std::vector<Cookie> cookies() const;
    // The cookies a request to the URL carries: its host lies in the cookie's domain, its path lies under
    // the cookie's path, the cookie has not expired, and a secure cookie only over https. None for a URL that
    // does not parse.
    std::vector<Cookie> cookiesForURL(std::string_view url) const;
    // "name=value; name=value" of cookiesForURL; empty when there are none.
    std::string cookieHeaderForURL(std::string_view url) const;
    void deleteAllCookies();
    // A "Set-Cookie" header value received from the URL: stored as a session cookie for the URL's host (or for
    // the Domain attribute's, when the host lies in it) and the Path attribute (else the URL's folder). Max-Age
    // (seconds) wins over Expires (any of the date forms servers send); one that is already past removes the
    // stored cookie instead. A Secure cookie set over plain http is refused. Values that do not parse, or a
    // Domain the host does not lie in, change nothing. A Domain that is a public suffix, or any Domain set by an
    // address, is refused unless it is the host itself, which then gets a cookie for that host alone.
    void setCookieFromHeader(std::string_view header, std::string_view url);

    // Whether a host lies in a cookie's domain; an IP address only in its own.
    static bool domainMatches(std::string_view host, std::string_view domain);
    // True for domains under which anyone can register a name ("com", "co.uk", "github.io"), by the public
    // suffix list; a leading dot is ignored. Names under no listed suffix count as one too ("localhost").
    static bool isPublicSuffix(std::string_view domain);
    static bool pathMatches(std::string_view requestPath, std::string_view cookiePath);
    // Seconds since 1970 of a cookie date ("Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
    // "Sun Nov  6 08:49:37 1994" …); none when it does not parse.
    static base::Result<double> parseCookieDate(std::string_view text);

private:
    // Drops the expired cookies; the caller holds the lock.
    void dropExpiredLocked() const;

    mutable std::mutex mutex_;
    mutable std::vector<Cookie> cookies_;
};

} // namespace net
