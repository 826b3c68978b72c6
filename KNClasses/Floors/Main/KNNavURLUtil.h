#pragma once
// Internal navigation URLs: "kelvor://" + host + "/" + screen name, then "?" and key=value pairs joined by
// "&" when there are parameters. Host "internal.nav" is an ordinary opening; "push.nav" an opening caused
// by a push message (no animation of further screens, a shown main content refreshes instead of being made
// again).
//
// Keys and values are written without escaping: callers pass URL-safe text, and a URL that would not be
// valid is not built.
//
// Main thread only (pure functions, in fact).

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct KNNavURLUtil {
    static constexpr std::string_view kScheme = "kelvor";
    static constexpr std::string_view kInternalHost = "internal.nav";
    static constexpr std::string_view kPushHost = "push.nav";

    // Text values as they are, numbers as decimal text, other values left out; nothing when the result is
    // not a valid URL.
    static std::optional<std::string> buildURLWithPath(std::string_view path, const base::Value& params,
                                                       std::string_view host);
    static std::optional<std::string> buildURLWithPath(std::string_view path, const base::Value& params);
    static std::optional<std::string> buildPushURLWithPath(std::string_view path, const base::Value& params);
    static std::string defaultURL();
    static std::string defaultPushURL();

    // "a=1&b=%E4%BD%A0" -> {"a": "1", "b": "你"}; nothing for no text or an empty one.
    static std::optional<base::Dictionary> queryDictionaryFromQueryString(std::optional<std::string_view> query);

    // --- Reading a URL
    struct Parts {
        std::string scheme;
        std::string host;
        std::string path;
        std::optional<std::string> query;
    };
    // Fails (kFormatDomain) for a text that is not a valid URL with a scheme.
    static base::Result<Parts> parse(std::string_view url);
    // The path's components without the "/" entries; nothing when the path has none.
    static std::optional<std::vector<std::string>> allSeparatePath(std::string_view url);
    // Whether every character may stand in a URL as it is.
    static bool isValidURLText(std::string_view url);
};
