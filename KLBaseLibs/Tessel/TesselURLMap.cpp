/*
 * Looks up the templates stored for a host, splits the requested path and each template at the
 * slashes, and compares them segment by segment while collecting parameter values. The lookup
 * without a settings argument forwards to the other one with the shared settings, so the whole
 * algorithm sits in a single place. The candidates are gone through in one pass that holds the
 * best match so far, and no state stays behind between calls.
 */
#include "KLBaseLibs/Tessel/TesselURLMap.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// Empty segments are dropped: "/user//42/" gives "user" and "42", and "/" gives an empty list. The
// views point into the characters of the argument, which must outlive the result.
std::vector<std::string_view> segmentsOf(std::string_view path) {
    std::vector<std::string_view> segments;
    size_t start = 0;
    while (start <= path.size()) {
        // After the last slash find returns npos, which min turns into the path's length. The
        // start then moves one past the length and ends the loop.
        const size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) {
            segments.push_back(path.substr(start, slash - start));
        }
        start = slash + 1;
    }
    return segments;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, so the bytes of
               // multi-byte characters go through unsigned char first.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The name inside the first "{...}" that holds at least one character other than "}".
std::optional<std::string_view> parameterName(std::string_view segment) {
    // For "{}{id}" the pair at 0 is empty, so the search moves on to the "{" at 2 and yields "id".
    for (size_t open = segment.find('{'); open != std::string_view::npos; open = segment.find('{', open + 1)) {
        const size_t close = segment.find('}', open + 1);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        if (close > open + 1) {
            return segment.substr(open + 1, close - open - 1);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<base::Dictionary> TesselURLMap::mappingResultWithURLHost(std::string_view host, std::string_view path) {
    return mappingResultWithURLHost(TesselSettings::shareInstance(), host, path);
}

std::optional<base::Dictionary> TesselURLMap::mappingResultWithURLHost(const TesselSettings& settings,
                                                                       std::string_view host, std::string_view path) {
    if (host.empty() || path.empty() || settings.settings().size() == 0 || settings.urlMapSettings().size() == 0 ||
        settings.hostArray().empty()) {
        return std::nullopt;
    }
    const base::Value& templates = settings.urlMapSettings()[host];
    if (!templates.isDictionary() || templates.size() == 0) {
        return std::nullopt;
    }
    const std::vector<std::string_view> pathSegments = segmentsOf(path);
    if (pathSegments.empty()) {
        return std::nullopt;
    }
    std::optional<base::Dictionary> best;
    size_t bestParameters = 0;
    for (const auto& [pathTemplate, entry] : templates.asDictionary()) {
        const std::vector<std::string_view> segments = segmentsOf(pathTemplate);
        if (segments.size() != pathSegments.size()) {
            continue;
        }
        base::Dictionary captures;
        size_t parameters = 0;
        bool fits = true;
        for (size_t i = 0; i < segments.size() && fits; ++i) {
            // The literal comparison comes first; only a segment that differs is examined for a
            // parameter. With the template "user/{id}" and the path "User/42", firstSection
            // becomes "user", in the template's spelling, and id becomes "42".
            if (equalsIgnoringCase(segments[i], pathSegments[i])) {
                if (i == 0) {
                    captures.set("firstSection", base::Value(segments[i]));
                }
            } else if (const auto name = parameterName(segments[i])) {
                captures.set(std::string(*name), base::Value(pathSegments[i]));
                ++parameters;
            } else {
                fits = false;
            }
        }
        // Only a strictly smaller count replaces the best. With "user/{id}" held (one parameter),
        // a fitting "user/{name}" is passed over, while "user/me" (none) takes its place.
        if (!fits || (best && parameters >= bestParameters)) {
            continue;
        }
        for (const auto& [key, value] : entry.asDictionary()) {
            captures.set(key, value);
        }
        // Written last, so an entry key with this name gives way to the template's own text.
        captures.set("pathTemplate", base::Value(pathTemplate));
        best = std::move(captures);
        bestParameters = parameters;
    }
    return best;
}

bool TesselURLMap::schemeCouldBeMaped(std::optional<std::string_view> scheme) {
    return scheme && (equalsIgnoringCase(*scheme, "http") || equalsIgnoringCase(*scheme, "https"));
}
