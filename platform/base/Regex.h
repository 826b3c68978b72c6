#pragma once
// ICU regular expressions over UTF-8 texts: the syntax the client's parsers, validators and publishers were
// written in. A Regex is compiled once and then matched from any number of threads at the same time (each
// call works on its own matcher). Positions come back both in UTF-16 units, as the client counts them, and as
// UTF-8 byte offsets into the searched text, so that callers can cut their std::string without counting again.
// An ill-formed text is searched in its repaired form (base::text::toValidUtf8), and offsets refer to that.
//
// A pattern that does not compile gives a Regex that matches nothing and says why in error().
//
// Not for: plain substring search (base::text::contains), locale-aware collation.

#include "platform/base/Text.h"

#include <unicode/uversion.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace base {

class Regex {
public:
    enum Option : uint32_t {
        CaseInsensitive = 1 << 0,
        AllowCommentsAndWhitespace = 1 << 1,
        IgnoreMetacharacters = 1 << 2, // the pattern is literal text
        DotMatchesLineSeparators = 1 << 3,
        AnchorsMatchLines = 1 << 4, // "^" and "$" at every line
        UseUnixLineSeparators = 1 << 5,
        UseUnicodeWordBoundaries = 1 << 6,
    };

    struct Group {
        bool matched = false;  // false for a group that took no part in the match
        text::Range range;     // UTF-16 units
        size_t byteOffset = 0; // UTF-8 bytes into the searched text
        size_t byteLength = 0;
        std::string text;
    };
    struct Match {
        std::vector<Group> groups; // groups[0] is the whole match

        const text::Range& range() const { return groups[0].range; }
        const std::string& text() const { return groups[0].text; }
        // The text of a group, empty when it took no part or does not exist.
        std::string group(size_t index) const;
    };

    explicit Regex(std::string_view pattern, uint32_t options = 0);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    bool isValid() const { return pattern_ != nullptr; }
    // Why the pattern did not compile, with the offset of the fault; empty for a valid pattern.
    const std::string& error() const { return error_; }
    size_t groupCount() const { return groupCount_; }

    // The whole text matches the pattern.
    bool matchesWhole(std::string_view text) const;
    // The first match at or after a UTF-16 position.
    std::optional<Match> findFirst(std::string_view text, size_t fromUtf16 = 0) const;
    std::vector<Match> findAll(std::string_view text) const;
    size_t countMatches(std::string_view text) const;
    // Every match replaced by the template: "$0".."$9" and "${name}" insert groups, "\" takes the next
    // character literally. Nothing for an invalid pattern or a template that names a missing group.
    std::optional<std::string> replaceAll(std::string_view text, std::string_view replacementTemplate) const;

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
    std::string error_;
    size_t groupCount_ = 0;
};

} // namespace base
