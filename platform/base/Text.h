#pragma once
// Text rules of the client on UTF-8 strings. The client keeps every text as UTF-8 in std::string, but many of
// its rules count, cut or compare in UTF-16 code units or in whole composed characters (user-perceived
// characters: an emoji with its modifiers, a flag, a letter with its combining marks). These helpers give
// those rules without turning whole texts into UTF-16 where a walk over the bytes does.
//
// Ill-formed UTF-8: every helper that counts or cuts treats each maximal ill-formed subsequence as one
// U+FFFD (one UTF-16 unit) and returns well-formed UTF-8. The byte-level helpers (search, prefix and suffix
// tests, replace, split, join, trim) keep ill-formed bytes as they are; for a well-formed needle they never
// match inside a character. Nothing here throws or crashes on any input.
//
// Not for: locale-sensitive collation, word breaking, display width.

#include "platform/base/Status.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base::text {

inline constexpr size_t npos = std::string_view::npos;

// A range in UTF-16 code units, as the client counts positions in texts.
struct Range {
    size_t location = 0;
    size_t length = 0;

    size_t end() const { return location + length; }
    bool operator==(const Range&) const = default;
};

// --- Encoding ---------------------------------------------------------------------------------------------

bool isValidUtf8(std::string_view text);
// The text with every maximal ill-formed subsequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view text);

std::u16string toUtf16(std::string_view text);                        // ill-formed input becomes U+FFFD
std::optional<std::u16string> toUtf16Strict(std::string_view text);   // nothing for ill-formed input
std::string fromUtf16(std::u16string_view text);                      // a lone surrogate becomes U+FFFD
Result<std::string> fromUtf16Strict(std::u16string_view text);        // fails on a lone surrogate

// Runs f on the text when it is well-formed UTF-8, else on its repaired copy (toValidUtf8); f's view is valid
// only during the call.
template <class F> auto withValidUtf8(std::string_view text, F&& f) {
    if (isValidUtf8(text))
        return f(text);
    const std::string repaired = toValidUtf8(text);
    return f(std::string_view(repaired));
}

// --- UTF-16 positions -------------------------------------------------------------------------------------

size_t utf16Length(std::string_view text);

// Maps UTF-16 positions of a well-formed UTF-8 text to byte offsets, walking on from the last position asked
// for, so that increasing positions (matches, ranges) cost one walk in all. An earlier position walks again
// from the start. An index inside a surrogate pair maps to the start of the pair, or to its end with roundUp;
// an index past the end maps to the end.
class Utf16Cursor {
public:
    explicit Utf16Cursor(std::string_view valid) : text_(valid) {}
    size_t byteOffset(size_t utf16Index, bool roundUp = false);
    // The UTF-16 position of the last byte offset returned.
    size_t utf16Index() const { return unit_; }

private:
    std::string_view text_;
    size_t byte_ = 0;
    size_t unit_ = 0;
};

// The part of the text in [location, location + length) in UTF-16 units, clipped to the text. Only whole code
// points are returned: a boundary that falls between the two halves of a surrogate pair leaves that character
// out (the start moves past it, the end moves before it), so the result is never a broken character.
std::string substringUtf16(std::string_view text, size_t location, size_t length = npos);

// Literal comparison in UTF-16 code-unit order (so U+E000..U+FFFF sort after characters beyond U+FFFF, unlike
// UTF-8 byte order). Upper case sorts before lower case, "=" before "_".
std::strong_ordering compareLiteral(std::string_view a, std::string_view b);
// Comparison of the full case folds, in UTF-16 code-unit order.
std::strong_ordering compareCaseInsensitive(std::string_view a, std::string_view b);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// --- Composed characters ----------------------------------------------------------------------------------

// The UTF-16 range of the composed character (grapheme cluster) that holds the unit at the index; an index at
// or past the end gives {utf16Length, 0}.
Range composedCharacterRange(std::string_view text, size_t utf16Index);
// The longest prefix of whole composed characters that is at most maxUnits UTF-16 units long.
std::string prefixUtf16(std::string_view text, size_t maxUnits);
// The longest prefix of whole composed characters whose UTF-8 form is at most maxBytes bytes long.
std::string prefixUtf8(std::string_view text, size_t maxBytes);

// --- Case, whitespace, search -----------------------------------------------------------------------------

// Full, locale-independent case mappings ("ß" upper-cases to "SS").
std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);
std::string foldCase(std::string_view text);

// The whitespace-and-newline set: general categories Zs, Zl and Zp (space, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000), U+0009..U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t c);
std::string trim(std::string_view text);

// An empty needle is never found: contains("", "") and hasPrefix("a", "") are false, as on the phone.
bool contains(std::string_view text, std::string_view needle);
bool hasPrefix(std::string_view text, std::string_view prefix);
bool hasSuffix(std::string_view text, std::string_view suffix);
// Every non-overlapping occurrence, left to right; an empty target leaves the text unchanged.
std::string replaceAll(std::string_view text, std::string_view target, std::string_view replacement);
// The pieces between separators, empty pieces kept: "a,,b" gives "a", "", "b"; "" gives one empty piece; an
// empty separator gives the whole text.
std::vector<std::string> split(std::string_view text, std::string_view separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);

// --- Numbers ----------------------------------------------------------------------------------------------
// Leading numbers as the phone's string conversions read them: skip whitespace and newlines (set above), an
// optional "+" or "-", then ASCII digits up to the first other character; no digits give 0. Integers saturate
// at their type's limits.

int32_t intValue(std::string_view text);
int64_t longLongValue(std::string_view text);
// Digits with an optional "." and fraction, then an optional exponent ("e" or "E", optional sign, digits; an
// exponent without digits is ignored). No hexadecimal, "inf" or "nan": those give 0. Overflow gives ±HUGE_VAL,
// underflow 0. The decimal mark is always ".", whatever the process locale.
double doubleValue(std::string_view text);
float floatValue(std::string_view text);
// True when, after whitespace, an optional sign and any zeros, the next character is "Y", "y", "T", "t" or a
// digit 1..9; what follows does not matter ("0010" and "yes" are true, "0.5" and "-0" false).
bool boolValue(std::string_view text);

// printf-style formatting into a string ("%lld", "%.1f" ...); the client's format texts are of this kind.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

} // namespace base::text
