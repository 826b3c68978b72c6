/*
 * Runs ICU regular expressions over UTF-8 text and reports matches both in UTF-16 units and in
 * bytes. The constructor compiles the pattern once; each search method then passes its text
 * through withValidUtf8 and builds a Search of its own, which holds the UTF-16 copy, the matcher
 * and the mapping back to bytes. A pattern that fails to compile leaves pattern_ null and a reason
 * in error_, and searches then answer false, zero, an empty list or nullopt.
 */
#include "platform/base/Regex.h"

#include <unicode/regex.h>
#include <unicode/utypes.h>

#include <climits>
#include <utility>

namespace base {

namespace {

// Bits that are not in the table are dropped without an error.
uint32_t icuFlags(uint32_t options) {
    static constexpr std::pair<uint32_t, uint32_t> kFlags[] = {
        {Regex::CaseInsensitive, UREGEX_CASE_INSENSITIVE}, {Regex::AllowCommentsAndWhitespace, UREGEX_COMMENTS},
        {Regex::IgnoreMetacharacters, UREGEX_LITERAL},     {Regex::DotMatchesLineSeparators, UREGEX_DOTALL},
        {Regex::AnchorsMatchLines, UREGEX_MULTILINE},      {Regex::UseUnixLineSeparators, UREGEX_UNIX_LINES},
        {Regex::UseUnicodeWordBoundaries, UREGEX_UWORD},
    };
    uint32_t flags = 0;
    for (const auto& [option, flag] : kFlags)
        if (options & option)
            flags |= flag;
    return flags;
}

// The size is narrowed to int32_t, so callers check fitsIcu() first. Malformed bytes would become
// replacement characters and shift the offsets, hence the demand for valid input.
icu::UnicodeString toUnicode(std::string_view valid) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())));
}

// Checking bytes is enough for the UTF-16 form too: a valid character of one to three bytes takes
// one unit, one of four bytes takes two.
bool fitsIcu(std::string_view text) {
    return text.size() <= static_cast<size_t>(INT32_MAX);
}

// One search over one text: its UTF-16 form and a matcher of its own, so that searches on other threads never
// share ICU state.
class Search {
public:
    Search(const icu::RegexPattern& pattern, std::string_view valid)
        : text_(valid), input_(toUnicode(valid)), offsets_(valid) {
        UErrorCode status = U_ZERO_ERROR;
        matcher_.reset(pattern.matcher(input_, status));
        if (U_FAILURE(status))
            matcher_.reset();
    }

    explicit operator bool() const { return matcher_ != nullptr; }
    icu::RegexMatcher& matcher() { return *matcher_; }
    int32_t length() const { return input_.length(); }

    // Call it only after a successful find. For the pattern `b` in "éb", ICU reports units 1 to 2,
    // which gives range {1, 1}, byte offset 2 and byte length 1, since "é" is one unit but two
    // bytes.
    Regex::Match current() {
        UErrorCode status = U_ZERO_ERROR;
        Regex::Match match;
        const int32_t groups = matcher_->groupCount();
        match.groups.resize(static_cast<size_t>(groups) + 1);
        for (int32_t g = 0; g <= groups; ++g) {
            const int32_t start = matcher_->start(g, status);
            const int32_t end = matcher_->end(g, status);
            // A group that took no part has start -1 and keeps its unmatched slot, so indexes stay
            // equal to group numbers: `(a)|(b)` on "b" fills 0 and 2 but not 1.
            if (U_FAILURE(status) || start < 0)
                continue;
            Regex::Group& group = match.groups[static_cast<size_t>(g)];
            group.matched = true;
            group.range = {static_cast<size_t>(start), static_cast<size_t>(end - start)};
            group.byteOffset = offsets_.byteOffset(group.range.location);
            group.byteLength = offsets_.byteOffset(group.range.end()) - group.byteOffset;
            group.text = std::string(text_.substr(group.byteOffset, group.byteLength));
        }
        return match;
    }

private:
    std::string_view text_;
    // The matcher refers to this string instead of copying it, so it must be declared before
    // matcher_ and must not change while a search runs.
    icu::UnicodeString input_;
    // Positions are not asked for in rising order: group 1 may start before the end of group 0,
    // which was looked up just before.
    text::Utf16Cursor offsets_;
    std::unique_ptr<icu::RegexMatcher> matcher_;
};

} // namespace

// An empty result may also be a group that matched nothing but an empty text; only the `matched`
// flag tells them apart.
std::string Regex::Match::group(size_t index) const {
    return index < groups.size() && groups[index].matched ? groups[index].text : std::string();
}

Regex::Regex(std::string_view pattern, uint32_t options) {
    if (!text::isValidUtf8(pattern) || !fitsIcu(pattern)) {
        error_ = "pattern is not valid UTF-8";
        return;
    }
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    pattern_.reset(icu::RegexPattern::compile(toUnicode(pattern), icuFlags(options), where, status));
    if (U_SUCCESS(status) && pattern_) {
        // The group count is read through a matcher without input. If making one fails, status
        // carries the error into the block below, which discards the pattern as well.
        std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(status));
        if (U_SUCCESS(status))
            groupCount_ = static_cast<size_t>(matcher->groupCount());
    }
    if (U_FAILURE(status) || !pattern_) {
        pattern_.reset();
        error_ = std::string(u_errorName(status)) + " at line " + std::to_string(where.line) + ", offset " +
                 std::to_string(where.offset);
    }
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::matchesWhole(std::string_view text) const {
    if (!pattern_ || !fitsIcu(text))
        return false;
    return text::withValidUtf8(text, [&](std::string_view valid) {
        Search search(*pattern_, valid);
        UErrorCode status = U_ZERO_ERROR;
        // The match has to span the entire text, and ICU backtracks to get there: `a|ab` accepts
        // "ab", while `ab` refuses "abc".
        return search && search.matcher().matches(status) && U_SUCCESS(status);
    });
}

std::optional<Regex::Match> Regex::findFirst(std::string_view text, size_t fromUtf16) const {
    if (!pattern_ || !fitsIcu(text))
        return std::nullopt;
    return text::withValidUtf8(text, [&](std::string_view valid) -> std::optional<Match> {
        Search search(*pattern_, valid);
        // A start equal to the length is allowed, since an empty match can still be found at the
        // end.
        if (!search || fromUtf16 > static_cast<size_t>(search.length()))
            return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        // The search begins at that unit but still sees the text before it: `^b` finds nothing in
        // "ab" from 1. The match's positions count from the start of the whole text.
        if (!search.matcher().find(static_cast<int64_t>(fromUtf16), status) || U_FAILURE(status))
            return std::nullopt;
        return search.current();
    });
}

std::vector<Regex::Match> Regex::findAll(std::string_view text) const {
    if (!pattern_ || !fitsIcu(text))
        return {};
    return text::withValidUtf8(text, [&](std::string_view valid) {
        std::vector<Match> matches;
        Search search(*pattern_, valid);
        if (!search)
            return matches;
        UErrorCode status = U_ZERO_ERROR;
        // ICU steps on after an empty match, so the loop ends: `a*` on "ba" gives an empty match
        // at 0, "a" at 1 and an empty match at 2. An error midway ends it too, keeping the matches
        // found so far.
        while (search.matcher().find(status) && U_SUCCESS(status))
            matches.push_back(search.current());
        return matches;
    });
}

size_t Regex::countMatches(std::string_view text) const {
    if (!pattern_ || !fitsIcu(text))
        return 0;
    return text::withValidUtf8(text, [&](std::string_view valid) {
        size_t count = 0;
        Search search(*pattern_, valid);
        if (!search)
            return count;
        UErrorCode status = U_ZERO_ERROR;
        // The same loop as in findAll(), without building the groups and their strings.
        while (search.matcher().find(status) && U_SUCCESS(status))
            ++count;
        return count;
    });
}

std::optional<std::string> Regex::replaceAll(std::string_view text, std::string_view replacementTemplate) const {
    if (!pattern_ || !fitsIcu(text) || !fitsIcu(replacementTemplate))
        return std::nullopt;
    const std::string replacement = text::toValidUtf8(replacementTemplate);
    return text::withValidUtf8(text, [&](std::string_view valid) -> std::optional<std::string> {
        Search search(*pattern_, valid);
        if (!search)
            return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        // The template uses ICU's syntax: `$1` inserts group 1 and a backslash makes the next
        // character literal. Replacing a match with a reference to a group that does not exist
        // fails and gives nullopt, whereas a text without matches comes back unreplaced.
        const icu::UnicodeString result = search.matcher().replaceAll(toUnicode(replacement), status);
        if (U_FAILURE(status))
            return std::nullopt;
        std::string out;
        result.toUTF8String(out);
        return out;
    });
}

} // namespace base
