#pragma once
// The few things the web view needs to know about a URL text: its scheme, and a reference resolved against
// the page's address (RFC 3986, any scheme, so that a bridge's own scheme passes through unchanged).

#include <string>
#include <string_view>

namespace web {

struct WebUrl {
    // The scheme in lower case ("http", "bridge"), empty when the text has none.
    static std::string scheme(std::string_view url);
    // `reference` resolved against `base`; the reference itself when the base is empty or the reference is
    // absolute, and trimmed of the white space that attributes often carry.
    static std::string resolve(std::string_view base, std::string_view reference);
    // The text with %XX sequences decoded (a bad sequence stays as it is).
    static std::string percentDecode(std::string_view text);
};

} // namespace web
