/*
 * Builds internal navigation URLs from a screen name and parameters, and takes such URLs apart
 * again. Building joins the text first and checks its characters afterwards, so one unsuitable
 * parameter means no URL at all. Reading goes through parse, which makes the same character check
 * before it cuts the text, and allSeparatePath works on its result. No state is kept between
 * calls.
 */
#include "KNClasses/Floors/Main/KNNavURLUtil.h"

#include "KLBaseLibs/Categories/PercentEscape.h"

#include <cctype>
#include <cstdio>

namespace {

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Nothing means that the caller leaves the key out altogether. A bool becomes "1" or "0", and a
// double keeps up to 15 significant digits without trailing zeros, so 2.50 gives "2.5".
std::optional<std::string> parameterText(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (value.isInt64()) {
        return std::to_string(*value.asInt64());
    }
    if (value.isDouble()) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.15g", *value.asDouble());
        return std::string(buffer);
    }
    if (value.isBool()) {
        return std::string(*value.asBool() ? "1" : "0");
    }
    return std::nullopt;
}

// Empty pieces are kept, so "/a//b" gives "", "a", "", "b" and an empty text gives one empty
// piece; callers skip what they don't want. The pieces are views into the text, which must outlive
// them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

} // namespace

bool KNNavURLUtil::isValidURLText(std::string_view url) {
    static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=";
    for (size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (std::isalnum(static_cast<unsigned char>(c)) || kAllowed.find(c) != std::string_view::npos) {
            continue;
        }
        // A "%" counts only with two hex digits after it: "%4A" passes, "%4" at the end does not.
        // The two digits are skipped here and the loop steps over the "%" itself.
        if (c == '%' && i + 2 < url.size() && isHex(url[i + 1]) && isHex(url[i + 2])) {
            i += 2;
            continue;
        }
        return false;
    }
    return !url.empty();
}

std::optional<std::string> KNNavURLUtil::buildURLWithPath(std::string_view path, const base::Value& params,
                                                          std::string_view host) {
    std::string url = std::string(kScheme) + "://" + std::string(host) + "/" + std::string(path);
    const base::Dictionary& entries = params.asDictionary();
    // Without entries no "?" is written, and the pop_back below must not run either, or it would
    // cut the last character of the path.
    if (!entries.empty()) {
        url += "?";
        for (const auto& [key, value] : entries) {
            if (const auto text = parameterText(value)) {
                url += key + "=" + *text + "&";
            }
        }
        // The trailing "&", or the "?" when nothing was written.
        url.pop_back();
    }
    if (!isValidURLText(url)) {
        return std::nullopt;
    }
    return url;
}

std::optional<std::string> KNNavURLUtil::buildURLWithPath(std::string_view path, const base::Value& params) {
    return buildURLWithPath(path, params, kInternalHost);
}

std::optional<std::string> KNNavURLUtil::buildPushURLWithPath(std::string_view path, const base::Value& params) {
    return buildURLWithPath(path, params, kPushHost);
}

std::string KNNavURLUtil::defaultURL() {
    return "kelvor://internal.nav/newsfeed";
}

std::string KNNavURLUtil::defaultPushURL() {
    return "kelvor://push.nav/newsfeed";
}

std::optional<base::Dictionary> KNNavURLUtil::queryDictionaryFromQueryString(std::optional<std::string_view> query) {
    if (!query || query->empty()) {
        return std::nullopt;
    }
    base::Dictionary dictionary;
    for (const std::string_view piece : split(*query, '&')) {
        if (piece.empty()) {
            continue;
        }
        const std::vector<std::string_view> parts = split(piece, '=');
        std::string value;
        if (parts.size() >= 2) {
            const auto decoded = PercentEscape::decode(parts[1]);
            // A value that can't be decoded, or decodes to nothing, is kept as it was written. A
            // key without "=" gets an empty text.
            value = decoded && !decoded->empty() ? *decoded : std::string(parts[1]);
        }
        dictionary.set(std::string(parts[0]), base::Value(value));
    }
    return dictionary;
}

base::Result<KNNavURLUtil::Parts> KNNavURLUtil::parse(std::string_view url) {
    if (!isValidURLText(url)) {
        return base::fail(base::kFormatDomain, 0, "URL: not a URL's characters");
    }
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return base::fail(base::kFormatDomain, 0, "URL: no scheme");
    }
    Parts parts;
    parts.scheme = std::string(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    // The fragment goes first, so a "?" behind the "#" is not taken for the start of a query.
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
        rest = rest.substr(0, hash);
    }
    if (const size_t question = rest.find('?'); question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        // Without a slash the whole rest is the host and the path stays empty.
        const size_t slash = rest.find('/');
        parts.host = std::string(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    parts.path = std::string(rest);
    return parts;
}

std::optional<std::vector<std::string>> KNNavURLUtil::allSeparatePath(std::string_view url) {
    const auto parts = parse(url);
    if (!parts || parts->path.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> components;
    // A path of "/" alone gives an empty list, not nothing, so callers check for both.
    for (const std::string_view piece : split(parts->path, '/')) {
        if (!piece.empty()) {
            components.emplace_back(piece);
        }
    }
    return components;
}
