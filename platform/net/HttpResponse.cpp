/*
 * Looks up response headers by scanning them in the order received, so a repeated name yields its
 * first value or all of them joined.
 */
#include "platform/net/HttpResponse.h"

#include <strings.h>

namespace net {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> HttpResponse::joinedHeader(std::string_view name) const {
    std::optional<std::string> joined;
    for (const auto& [key, value] : headers) {
        if (!sameName(key, name)) {
            continue;
        }
        // Tests the optional and not its text, so an empty first value still counts: "" and then
        // "b" give ", b".
        if (joined) {
            *joined += ", ";
            *joined += value;
        } else {
            joined = value;
        }
    }
    return joined;
}

} // namespace net
