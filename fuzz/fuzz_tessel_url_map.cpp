// The URL map's templates come from a settings file the server can change and its paths from any page link.
// Input: the host on the first line, the path on the second, then one template per line, optionally followed
// by tab-separated "key=value" entry keys. Matching must never fail, and its answer must equal a plain
// reading of the rules: a template fits when every segment equals the path's ignoring case or holds a
// "{name}" (found here with std::regex, apart from the matcher's own scan); the fitting template with the
// fewest parameters wins, the first in key order among equals.
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLMap.h"

#include "platform/base/NoDestructor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kMapHost = "web.test";
// std::regex recurses per character; longer inputs only slow the run without reaching new rules.
constexpr size_t kLargestInput = 4096;

std::filesystem::path urlMapFuzzBundle() {
    const auto folder = std::filesystem::temp_directory_path() / "fuzz_tessel_url_map";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "tessel.plist")
        << R"(<plist version="1.0"><dict><key>DefaultHost</key><string>web.test</string></dict></plist>)";
    return folder;
}

TesselSettings& urlMapFuzzSettings() {
    static base::NoDestructor<TesselSettings> shared(urlMapFuzzBundle());
    return *shared;
}

std::vector<std::string_view> urlMapFuzzSplit(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::vector<std::string> urlMapFuzzSegments(std::string_view path) {
    std::vector<std::string> segments;
    for (const std::string_view part : urlMapFuzzSplit(path, '/')) {
        if (!part.empty()) {
            segments.emplace_back(part);
        }
    }
    return segments;
}

bool urlMapFuzzSameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> urlMapFuzzParameter(const std::string& segment) {
    static const std::regex pattern("\\{([^}]+)\\}");
    std::smatch match;
    if (std::regex_search(segment, match, pattern)) {
        return match[1].str();
    }
    return std::nullopt;
}

// What one template makes of the path: its parameter count and the match it would give, or nothing when it
// does not fit.
struct UrlMapFuzzFit {
    size_t parameters = 0;
    base::Dictionary match;
};

std::optional<UrlMapFuzzFit> urlMapFuzzFit(const std::string& pathTemplate, const base::Value& entry,
                                           const std::vector<std::string>& pathSegments) {
    const std::vector<std::string> segments = urlMapFuzzSegments(pathTemplate);
    if (segments.size() != pathSegments.size()) {
        return std::nullopt;
    }
    // Later entries replace earlier ones of the same key: captures, then the entry's keys, then the template.
    std::vector<base::Dictionary::Entry> entries;
    UrlMapFuzzFit fit;
    for (size_t position = 0; position < segments.size(); ++position) {
        const std::string& own = segments[position];
        if (urlMapFuzzSameIgnoringCase(own, pathSegments[position])) {
            if (position == 0) {
                entries.emplace_back("firstSection", base::Value(own));
            }
            continue;
        }
        const auto name = urlMapFuzzParameter(own);
        if (!name) {
            return std::nullopt;
        }
        entries.emplace_back(*name, base::Value(pathSegments[position]));
        fit.parameters += 1;
    }
    for (const auto& [key, value] : entry.asDictionary()) {
        entries.emplace_back(key, value);
    }
    entries.emplace_back("pathTemplate", base::Value(pathTemplate));
    fit.match = base::Dictionary::fromEntries(std::move(entries));
    return fit;
}

// The match the rules give, or nothing: the first of the fewest parameters in key order.
std::optional<base::Dictionary> urlMapFuzzExpected(const base::Dictionary& templates, std::string_view host,
                                                   std::string_view path) {
    const std::vector<std::string> pathSegments = urlMapFuzzSegments(path);
    if (host != kMapHost || pathSegments.empty()) {
        return std::nullopt;
    }
    std::vector<UrlMapFuzzFit> fits;
    for (const auto& [pathTemplate, entry] : templates) {
        if (auto fit = urlMapFuzzFit(pathTemplate, entry, pathSegments)) {
            fits.push_back(std::move(*fit));
        }
    }
    const auto best = std::min_element(fits.begin(), fits.end(), [](const UrlMapFuzzFit& a, const UrlMapFuzzFit& b) {
        return a.parameters < b.parameters;
    });
    return best == fits.end() ? std::nullopt : std::optional(best->match);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kLargestInput) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = urlMapFuzzSplit(text, '\n');
    if (lines.size() < 2) {
        return 0;
    }
    std::vector<base::Dictionary::Entry> templates;
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::vector<std::string_view> fields = urlMapFuzzSplit(lines[i], '\t');
        std::vector<base::Dictionary::Entry> entry;
        for (size_t f = 1; f < fields.size(); ++f) {
            const size_t equals = fields[f].find('=');
            entry.emplace_back(std::string(fields[f].substr(0, equals)),
                               base::Value(equals == std::string_view::npos ? "" : fields[f].substr(equals + 1)));
        }
        templates.emplace_back(std::string(fields[0]), base::Value(base::Dictionary::fromEntries(std::move(entry))));
    }
    const base::Dictionary map = base::Dictionary::fromEntries(std::move(templates));

    TesselSettings& settings = urlMapFuzzSettings();
    settings.setUrlMapSettings(base::Value(base::Dictionary{{std::string(kMapHost), base::Value(map)}}));
    settings.setHostArray({std::string(kMapHost)});
    const auto match = TesselURLMap::mappingResultWithURLHost(settings, lines[0], lines[1]);
    if (match != urlMapFuzzExpected(map, lines[0], lines[1])) {
        std::abort();
    }
    return 0;
}
