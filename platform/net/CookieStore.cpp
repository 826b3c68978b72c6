/*
 * Keeps cookies in one mutex-guarded list and picks those that a request may carry. Cookies enter
 * through setCookie, either directly or from setCookieFromHeader, which first checks a server's
 * attributes against the URL that sent them. On the way out, cookieHeaderForURL joins what
 * cookiesForURL selects by scheme, domain and path. libcurl parses the URLs and dates, so without
 * it no header is accepted and no cookie matches a URL. Expired cookies are dropped when the list
 * is read, not by a timer.
 */
#include "platform/net/CookieStore.h"

#include "platform/base/Clock.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/SharedLibrary.h"
#include "platform/net/CurlLibrary.h"

#include <libpsl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

namespace net {

namespace {

// Changes ASCII letters only, whatever the locale; other bytes stay as they are.
std::string lowercase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// libcurl's URL parser, the same that reads the URLs of the transfers. Only made when the library is there.
struct UrlDeleter {
    void operator()(CURLU* url) const { CurlLibrary::get()->url_cleanup(url); }
};
// Text returned by url_get belongs to libcurl and has to go back through its own free function.
struct CurlTextDeleter {
    void operator()(char* text) const { CurlLibrary::get()->free(text); }
};

// Gives nothing when the URL lacks the part. The text is copied before the owner releases
// libcurl's buffer.
std::optional<std::string> urlPart(const CurlLibrary& curl, CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl.url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr) {
        return std::nullopt;
    }
    std::unique_ptr<char, CurlTextDeleter> owned(raw);
    return std::string(owned.get());
}

struct HostAndPath {
    std::string host;
    std::string path;
    bool https = false;
};

std::optional<HostAndPath> hostAndPath(std::string_view text) {
    const CurlLibrary* curl = CurlLibrary::get();
    if (!curl) {
        return std::nullopt;
    }
    std::unique_ptr<CURLU, UrlDeleter> url(curl->url());
    if (!url || curl->url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    auto host = urlPart(*curl, url.get(), CURLUPART_HOST);
    if (!host || host->empty()) {
        return std::nullopt;
    }
    return HostAndPath{lowercase(*host), urlPart(*curl, url.get(), CURLUPART_PATH).value_or("/"),
                       lowercase(urlPart(*curl, url.get(), CURLUPART_SCHEME).value_or("")) == "https"};
}

// A quick test of form, not a validation: a colon means IPv6, and digits with dots count as IPv4,
// so "1.2" passes too.
bool isIpAddress(std::string_view host) {
    return host.find(':') != std::string_view::npos ||
           std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// libpsl, opened with the first cookie that names a domain: with the Unicode libraries it brings, the loader bound
// some 560 symbols of it at every start.
struct PslLibrary : base::OpenedLibrary<PslLibrary> {
    decltype(&::psl_latest) latest = nullptr;
    decltype(&::psl_builtin) builtin = nullptr;
    decltype(&::psl_is_public_suffix) is_public_suffix = nullptr;

    static base::Result<PslLibrary> open() {
        return base::SharedLibrary::load<PslLibrary>("libpsl.so.5", "libpsl-dev",
                                                     [](base::SharedLibrary& lib, PslLibrary& psl) {
                                                         lib.bind(psl.latest, "psl_latest");
                                                         lib.bind(psl.builtin, "psl_builtin");
                                                         lib.bind(psl.is_public_suffix, "psl_is_public_suffix");
                                                     });
    }
    static constexpr const char* kWithout = "cookies: only single-label domains count as public suffixes";
};

} // namespace

bool CookieStore::isPublicSuffix(std::string_view domain) {
    // The system's current list first (it follows the registries' changes); the one compiled into the library
    // where the system has none.
    static const PslLibrary* const psl = PslLibrary::get();
    // Chosen once, on the first call, and kept until exit, so a later change to the system's list
    // is not picked up.
    static const psl_ctx_t* const list = [] {
        if (!psl) {
            return static_cast<const psl_ctx_t*>(nullptr);
        }
        const psl_ctx_t* latest = psl->latest(nullptr);
        return latest ? latest : psl->builtin();
    }();
    const std::string bare = lowercase(domain.starts_with('.') ? domain.substr(1) : domain);
    // Reached without libpsl and also when it offers no list. By this rule "com" is a suffix but
    // "co.uk" is not.
    if (!list) {
        return bare.find('.') == std::string::npos;
    }
    return psl->is_public_suffix(list, bare.c_str()) != 0;
}

CookieStore& CookieStore::sharedInstance() {
    static base::NoDestructor<CookieStore> store;
    // The reset empties the store instead of replacing it, so references handed out earlier stay
    // valid.
    static const base::ResetRegistry::Registration reset("net::CookieStore",
                                                         [] { sharedInstance().deleteAllCookies(); });
    return *store;
}

// Normalizes the cookie before taking the lock, so the suffix lookup, which may have to open
// libpsl, does not hold up other threads. A domain without a dot skips that lookup, which lets a
// host such as "localhost" have cookies of its own.
void CookieStore::setCookie(Cookie cookie) {
    if (cookie.name.empty() || cookie.domain.empty()) {
        return;
    }
    cookie.domain = lowercase(cookie.domain);
    // A cookie for a whole public suffix (".com") would reach every site under it.
    if (cookie.domain.starts_with('.') && isPublicSuffix(cookie.domain)) {
        return;
    }
    if (cookie.path.empty()) {
        cookie.path = "/";
    }
    std::lock_guard lock(mutex_);
    // Domains are already lowercase here, while names and paths compare with their case.
    // "example.com" and ".example.com" are different domains, so both cookies can exist side by
    // side.
    auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& stored) {
        return stored.name == cookie.name && stored.domain == cookie.domain && stored.path == cookie.path;
    });
    if (same != cookies_.end()) {
        *same = std::move(cookie);
    } else {
        cookies_.push_back(std::move(cookie));
    }
}

std::vector<Cookie> CookieStore::cookies() const {
    std::lock_guard lock(mutex_);
    dropExpiredLocked();
    return cookies_;
}

void CookieStore::dropExpiredLocked() const {
    const double now = base::Clock::currentNow();
    // A cookie is gone at the very second it names: one with expires 100 is dropped when the clock
    // reads 100. Cookies without a date stay.
    std::erase_if(cookies_, [now](const Cookie& cookie) { return cookie.expires && *cookie.expires <= now; });
}

base::Result<double> CookieStore::parseCookieDate(std::string_view text) {
    const CurlLibrary* curl = CurlLibrary::get();
    if (!curl) {
        return base::fail(base::kLibraryDomain, 0, "no curl to read cookie dates");
    }
    if (text.empty() || text.size() > 64) {
        return base::fail(base::kFormatDomain, 0, "cookie date: empty or too long");
    }
    const time_t when = curl->getdate(std::string(text).c_str(), nullptr);
    // curl reports failure as -1, so the second before 1970 cannot be told from an unreadable
    // date.
    if (when == -1) {
        return base::fail(base::kFormatDomain, 0, "cookie date: \"" + std::string(text) + "\" does not read");
    }
    return static_cast<double>(when);
}

std::vector<Cookie> CookieStore::cookiesForURL(std::string_view url) const {
    {
        // Every API call asks, mostly with no cookie stored: no URL to parse for those.
        std::lock_guard lock(mutex_);
        dropExpiredLocked();
        if (cookies_.empty()) {
            return {};
        }
    }
    const auto target = hostAndPath(url);
    if (!target) {
        return {};
    }
    std::vector<Cookie> matching;
    // The lock was released while the URL was parsed, so other threads may have changed the list;
    // expiry is therefore applied again before matching.
    std::lock_guard lock(mutex_);
    dropExpiredLocked();
    for (const Cookie& cookie : cookies_) {
        if ((!cookie.secure || target->https) && domainMatches(target->host, cookie.domain) &&
            pathMatches(target->path, cookie.path)) {
            matching.push_back(cookie);
        }
    }
    return matching;
}

std::string CookieStore::cookieHeaderForURL(std::string_view url) const {
    std::string header;
    for (const Cookie& cookie : cookiesForURL(url)) {
        if (!header.empty()) {
            header += "; ";
        }
        header += cookie.name + "=" + cookie.value;
    }
    return header;
}

// Starts from a cookie for the sending host alone and lets the attributes widen or date it.
// Nothing is stored until all of them have been read, so an early return leaves the store as it
// was.
void CookieStore::setCookieFromHeader(std::string_view header, std::string_view url) {
    const auto origin = hostAndPath(url);
    if (!origin) {
        return;
    }
    const auto trimmed = [](std::string_view text) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
            text.remove_prefix(1);
        }
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
            text.remove_suffix(1);
        }
        return text;
    };
    std::vector<std::string_view> parts;
    // The <= makes an empty header yield one empty part, so parts.front() below is valid. A
    // missing semicolon makes end the header's size, and end + 1 then finishes the loop.
    for (size_t start = 0; start <= header.size();) {
        const size_t end = std::min(header.find(';', start), header.size());
        parts.push_back(trimmed(header.substr(start, end - start)));
        start = end + 1;
    }
    // Only the first equals sign separates, so "t=ab==" has the value "ab==".
    const size_t equals = parts.front().find('=');
    if (equals == std::string_view::npos || equals == 0) {
        return;
    }
    Cookie cookie;
    cookie.name = std::string(trimmed(parts.front().substr(0, equals)));
    cookie.value = std::string(trimmed(parts.front().substr(equals + 1)));
    cookie.domain = origin->host;
    // The default path is the folder of the URL's path.
    const size_t lastSlash = origin->path.rfind('/');
    // "/docs/list" gives "/docs", while "/docs" gives "/" because its only slash is at index 0.
    cookie.path = lastSlash == std::string::npos || lastSlash == 0 ? "/" : origin->path.substr(0, lastSlash);
    std::optional<double> maxAge;
    std::optional<double> expires;
    for (size_t i = 1; i < parts.size(); ++i) {
        // A part without an equals sign, such as "Secure", becomes the name as a whole, with an
        // empty value.
        const size_t sign = parts[i].find('=');
        const std::string name = lowercase(trimmed(parts[i].substr(0, sign)));
        const std::string_view value = sign == std::string_view::npos ? "" : trimmed(parts[i].substr(sign + 1));
        if (name == "domain" && !value.empty()) {
            std::string domain = lowercase(value);
            if (domain.front() != '.') {
                domain.insert(domain.begin(), '.');
            }
            if (!domainMatches(origin->host, domain)) {
                return; // a host may not set cookies for others
            }
            // A public suffix or an address only stands for the host itself.
            if (isPublicSuffix(domain) || isIpAddress(origin->host)) {
                // For host "localhost", "Domain=localhost" is skipped and the cookie stays with
                // that host, without a dot. For host "foo.github.io", "Domain=github.io" drops the
                // whole cookie.
                if (domain.substr(1) != origin->host) {
                    return;
                }
                continue;
            }
            cookie.domain = domain;
        } else if (name == "path" && value.starts_with("/")) {
            cookie.path = std::string(value);
        } else if (name == "max-age") {
            const std::string digits(value);
            char* end = nullptr;
            const long long seconds = std::strtoll(digits.c_str(), &end, 10);
            // The number has to fill the entire value: "60" counts, while "60s" and an empty value
            // are ignored.
            if (end != digits.c_str() && *end == '\0') {
                maxAge = static_cast<double>(seconds);
            }
        } else if (name == "expires") {
            expires = base::optionalOf(parseCookieDate(value));
        } else if (name == "secure") {
            cookie.secure = true;
        } else if (name == "httponly") {
            cookie.httpOnly = true;
        }
    }
    // Only a secure origin may set a secure cookie.
    if (cookie.secure && !origin->https) {
        return;
    }
    // One clock reading serves both the sum and the comparison, so Max-Age=0 gives exactly now and
    // counts as past.
    const double now = base::Clock::currentNow();
    if (maxAge) {
        cookie.expires = now + *maxAge;
    } else if (expires) {
        cookie.expires = *expires;
    }
    if (cookie.expires && *cookie.expires <= now) {
        std::lock_guard lock(mutex_);
        // Removal needs the same name, domain and path as the stored cookie. A header without Path
        // received from "/a/b" therefore removes only the cookie stored for "/a".
        std::erase_if(cookies_, [&](const Cookie& stored) {
            return stored.name == cookie.name && stored.domain == cookie.domain && stored.path == cookie.path;
        });
        return;
    }
    // setCookie takes the mutex itself, and it is not recursive, so it must not be held here.
    setCookie(std::move(cookie));
}

void CookieStore::deleteAllCookies() {
    std::lock_guard lock(mutex_);
    cookies_.clear();
}

bool CookieStore::domainMatches(std::string_view host, std::string_view domain) {
    const std::string lowerHost = lowercase(host);
    const std::string lowerDomain = lowercase(domain);
    // Without a leading dot the cookie belongs to one host, so only an equal name matches.
    if (lowerDomain.empty() || lowerDomain[0] != '.') {
        return lowerHost == lowerDomain;
    }
    const std::string_view bare = std::string_view(lowerDomain).substr(1);
    if (bare.empty()) {
        return false;
    }
    // "10.0.0.1" does not lie in ".0.0.1".
    if (isIpAddress(lowerHost)) {
        return lowerHost == bare;
    }
    // ".example.com" covers "example.com" and "api.example.com" but not "badexample.com", because
    // the dot is part of the compared ending. The size check demands at least one character before
    // that dot.
    return lowerHost == bare || (lowerHost.size() > lowerDomain.size() && lowerHost.ends_with(lowerDomain));
}

bool CookieStore::pathMatches(std::string_view requestPath, std::string_view cookiePath) {
    if (cookiePath.empty() || requestPath == cookiePath) {
        return true;
    }
    // Equal paths have returned above, so a request path that passes this test is longer than the
    // cookie's, and the index used below lies inside it.
    if (!requestPath.starts_with(cookiePath)) {
        return false;
    }
    // "/a" covers "/a/b" but not "/ab".
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

} // namespace net
