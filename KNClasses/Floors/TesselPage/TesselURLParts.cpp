/*
 * Cuts an address into scheme, host, path and query from front to back on one shrinking view. The
 * fragment goes before the rest is split, so a "?" or "/" behind "#" reaches neither path nor
 * query.
 */
#include "KNClasses/Floors/TesselPage/TesselURLParts.h"

#include <algorithm>
#include <cctype>

bool TesselURLParts::isFile() const {
    return scheme.size() == 4 && std::equal(scheme.begin(), scheme.end(), "file", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

TesselURLParts TesselURLParts::parse(std::string_view url) {
    TesselURLParts parts;
    const size_t colon = url.find(':');
    // A colon ends a scheme only when letters, digits, "+", "-" or "." alone precede it; "/a:b"
    // therefore stays a path.
    const bool hasScheme = colon != std::string_view::npos && colon > 0 &&
                           std::all_of(url.begin(), url.begin() + static_cast<long>(colon), [](char c) {
                               return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                           });
    std::string_view rest = url;
    if (hasScheme) {
        parts.scheme = std::string(url.substr(0, colon));
        rest = url.substr(colon + 1);
    }
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
        rest = rest.substr(0, hash);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        // Without "/" or "?" the search gives npos, and min turns that into the full length.
        // "//h:80?q=1" yields host "h:80", an empty path and query "q=1".
        const size_t end = std::min(rest.find_first_of("/?"), rest.size());
        parts.host = std::string(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    const size_t mark = rest.find('?');
    parts.path = std::string(rest.substr(0, mark));
    if (mark != std::string_view::npos) {
        parts.query = std::string(rest.substr(mark + 1));
    }
    return parts;
}
