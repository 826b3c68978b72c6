#pragma once
// Matches a host and a path against the URL templates of the hybrid settings' URL map. A template is a path
// whose segments are literal text or "{name}" parameters; the match names the screen that handles the address
// (the entry's keys) and carries the path's values of the template's parameters.
//
// Among templates that fit, the one with the fewest parameters wins; among equals the first in key order.

#include "platform/base/Value.h"

#include <optional>
#include <string_view>

class TesselSettings;

struct TesselURLMap {
    // The match: parameters, "firstSection" (a literal first segment), the entry's keys (over parameters of the
    // same name) and "pathTemplate". Nothing when no template of the host fits.
    static std::optional<base::Dictionary> mappingResultWithURLHost(std::string_view host, std::string_view path);
    static std::optional<base::Dictionary> mappingResultWithURLHost(const TesselSettings& settings,
                                                                    std::string_view host, std::string_view path);
    // "http" and "https", any letter case.
    static bool schemeCouldBeMaped(std::optional<std::string_view> scheme);
};
