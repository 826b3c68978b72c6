/*
 * Decodes, measures, cuts, compares, case-maps and parses UTF-8 strings by walking their bytes.
 * One decoder, nextCodePoint, gives the verdict on ill-formed bytes, and its callers turn that
 * verdict into U+FFFD or a failure. Work that needs reliable offsets or ICU first passes through
 * withValidUtf8, so the code inside may assume well-formed input. UTF-16 indexes become byte
 * offsets in Utf16Cursor, and Graphemes then moves such an offset to a composed-character
 * boundary. The number parsers isolate the leading number themselves before converting it. The
 * state kept between calls is a break iterator per thread and one "C" locale.
 */
#include "platform/base/Text.h"

#include "platform/base/ThreadExit.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/utext.h>

#include <simdjson.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <memory>

namespace base::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Lies outside the Unicode range, so malformed bytes stay distinct from a genuine U+FFFD in the
// text. It must be replaced or rejected before it reaches the append functions, which do not check
// for it.
constexpr char32_t kIllFormed = 0xFFFFFFFF;

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}
bool isAscii(char byte) {
    return static_cast<unsigned char>(byte) < 0x80;
}

// Decodes the code point at i and moves i past it. An ill-formed sequence gives kIllFormed and i moves past its
// maximal subpart (the lead byte and the trail bytes that were still possible), as Unicode recommends for
// substitution; a byte that cannot start a sequence is a subpart of its own.
char32_t nextCodePoint(std::string_view text, size_t& i) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    // The caller guarantees i < text.size(). At least this byte is consumed whatever follows,
    // which is what makes the decoding loops end.
    const unsigned char lead = p[i++];
    if (lead < 0x80)
        return lead;
    int trail = 0;
    char32_t cp = 0;
    // These bounds apply to the first trail byte, where overlong forms, surrogates and values that
    // are too large show themselves. For E0 80 the byte 80 is below A0, so E0 alone is the
    // ill-formed part and 80 is decoded next on its own.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        // Reached for continuation bytes without a lead, for C0 and C1 (which could start only
        // overlong forms) and for F5 to FF.
        return kIllFormed;
    }
    for (int k = 0; k < trail; ++k) {
        // The offending byte is not consumed, as it may start a character: E2 82 41 gives one
        // kIllFormed and then "A".
        if (i >= text.size() || p[i] < low || p[i] > high)
            return kIllFormed;
        // E2 82 AC builds up as 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (p[i] & 0x3F);
        ++i;
        low = 0x80;
        high = 0xBF;
    }
    return cp;
}

size_t unitsOf(char32_t cp) {
    // kIllFormed is numerically above 0x10000, so it is excluded by name; it counts as the one
    // unit of the U+FFFD that stands for it.
    return cp != kIllFormed && cp >= 0x10000 ? 2 : 1;
}

// Length of the sequence that starts with this lead byte, in well-formed text.
size_t sequenceLength(char lead) {
    const auto b = static_cast<unsigned char>(lead);
    // There is no case for continuation bytes: one would be reported as length 2, so callers must
    // stand at the start of a character.
    return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset after the shift by 10.
        // U+1F600 gives 0xD7C0 + 0x7D = D83D, then DC00 | 0x200 = DE00.
        out += static_cast<char16_t>(0xD7C0 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    }
}

size_t utf16LengthOfValid(std::string_view valid) {
    size_t units = 0;
    for (const char byte : valid) {
        const auto b = static_cast<unsigned char>(byte);
        // A character counts once at its first byte, and once more below if its lead is F0 or
        // higher, because it then needs a surrogate pair. No decoding is needed, but the input has
        // to be well-formed.
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}

// Composed-character boundaries of one well-formed text, through this thread's cached ICU iterator. Without
// the iterator (ICU data missing, or a text beyond ICU's 32-bit offsets) code points serve as characters.
class Graphemes {
public:
    explicit Graphemes(std::string_view valid) : text_(valid) {
        // An ICU break iterator carries a current text and position, so threads must not share
        // one. Instances on the same thread do share it: constructing a second Graphemes rebinds
        // the iterator under the first, so their use must not overlap.
        constinit thread_local base::ThreadOwned<std::unique_ptr<icu::BreakIterator>> perThread;
        auto& cached = perThread.get([] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            if (U_FAILURE(status))
                made.reset();
            return made;
        });
        if (!cached || valid.size() > static_cast<size_t>(INT32_MAX))
            return;
        UErrorCode status = U_ZERO_ERROR;
        // ICU reads the bytes in place and its offsets are then UTF-8 byte offsets, so no
        // conversion is needed. The viewed text must outlive this object.
        utext_openUTF8(&utext_, valid.data(), static_cast<int64_t>(valid.size()), &status);
        if (U_SUCCESS(status))
            cached->setText(&utext_, status);
        // Set only once the iterator is bound to this text. Until then null selects the code point
        // fallback, which keeps a failed setup from using boundaries of an earlier text.
        if (U_SUCCESS(status))
            iterator_ = cached.get();
    }
    // Also runs when the constructor returned early; closing a UText still in its initial state
    // does nothing.
    ~Graphemes() { utext_close(&utext_); }
    Graphemes(const Graphemes&) = delete;
    Graphemes& operator=(const Graphemes&) = delete;

    // The last boundary at or before a code point start.
    size_t atOrBefore(size_t byte) {
        // The start and the end are boundaries of any text, so ICU is not asked, and an offset
        // past the end is clipped.
        if (byte == 0 || byte >= text_.size())
            return std::min(byte, text_.size());
        if (!iterator_)
            return byte;
        const auto offset = static_cast<int32_t>(byte);
        if (iterator_->isBoundary(offset))
            return byte;
        // For "e" followed by U+0301 (bytes 65 CC 81), offset 1 is a code point start but no
        // boundary, and this gives 0.
        const int32_t before = iterator_->preceding(offset);
        return before == icu::BreakIterator::DONE ? 0 : static_cast<size_t>(before);
    }

    // The first boundary after a boundary.
    size_t after(size_t byte) {
        if (byte >= text_.size())
            return text_.size();
        // The argument must be a boundary, or at least a code point start, since the lead byte
        // there determines the step.
        if (!iterator_)
            return byte + sequenceLength(text_[byte]);
        const int32_t next = iterator_->following(static_cast<int32_t>(byte));
        return next == icu::BreakIterator::DONE ? text_.size() : static_cast<size_t>(next);
    }

private:
    std::string_view text_;
    UText utext_ = UTEXT_INITIALIZER;
    icu::BreakIterator* iterator_ = nullptr;
};

// Orders code points as their UTF-16 forms order: those beyond U+FFFF (surrogates D800..DFFF) fall between
// U+D7FF and U+E000.
uint32_t utf16OrderKey(char32_t cp) {
    if (cp < 0xD800)
        return cp;
    // The largest key here is 0x10D7FF, for U+10FFFF. The offset added below puts U+E000 at
    // 0x20E000, so the ranges cannot meet and the order within each one is kept.
    if (cp >= 0x10000)
        return 0xD800 + (cp - 0x10000);
    return cp + 0x200000;
}

bool isAsciiText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return isAscii(c); });
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Fold is separate from Lower because it serves comparison: "ß" stays as it is in lower case but
// folds to "ss", and so matches "SS".
enum class CaseMapping { Lower, Upper, Fold };

std::string mapCase(std::string_view text, CaseMapping mapping) {
    // Pure ASCII needs neither ICU nor validation, and lower-casing and folding agree on it, hence
    // one branch for both.
    if (isAsciiText(text)) {
        std::string out(text);
        for (char& c : out)
            c = mapping == CaseMapping::Upper ? asciiUpper(c) : asciiLower(c);
        return out;
    }
    return withValidUtf8(text, [mapping](std::string_view valid) {
        // ICU takes a 32-bit length here. A longer text comes back unmapped, as does one for which
        // ICU reports an error, so callers get text and not a failure.
        if (valid.size() > static_cast<size_t>(INT32_MAX))
            return std::string(valid);
        std::string out;
        out.reserve(valid.size());
        icu::StringByteSink<std::string> sink(&out);
        const icu::StringPiece piece(valid.data(), static_cast<int32_t>(valid.size()));
        UErrorCode status = U_ZERO_ERROR;
        switch (mapping) {
        case CaseMapping::Lower:
            icu::CaseMap::utf8ToLower("", 0, piece, sink, nullptr, status);
            break;
        case CaseMapping::Upper:
            icu::CaseMap::utf8ToUpper("", 0, piece, sink, nullptr, status);
            break;
        case CaseMapping::Fold:
            icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, piece, sink, nullptr, status);
            break;
        }
        return U_SUCCESS(status) ? out : std::string(valid);
    });
}

size_t skipLeadingWhitespace(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        // Decoding moves a copy of the position, so i still points at the first character that is
        // not whitespace when the loop stops. An ill-formed byte stops it too.
        size_t next = i;
        if (!isWhitespaceOrNewline(nextCodePoint(text, next)))
            break;
        i = next;
    }
    return i;
}

// The optional sign and the ASCII digits that follow it, as the integer conversions read them, saturated.
template <class T> T leadingInteger(std::string_view text) {
    size_t i = skipLeadingWhitespace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    using U = std::make_unsigned_t<T>;
    // The largest allowed magnitude is one higher for negative numbers: 2147483647 against
    // 2147483648 for int32_t. The unsigned type can hold both.
    const U limit = negative ? static_cast<U>(std::numeric_limits<T>::max()) + 1 : std::numeric_limits<T>::max();
    U value = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const U digit = static_cast<U>(text[i] - '0');
        // Tests value * 10 + digit > limit without computing a product that could wrap. With limit
        // 2147483647 and value 214748364, digit 7 passes, while digit 8 lowers the bound to
        // 214748363 and saturates. Once set, the flag stays set for the remaining digits.
        if (overflow || value > (limit - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    if (overflow)
        return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    if (negative)
        return value == limit ? std::numeric_limits<T>::min() : static_cast<T>(-static_cast<T>(value));
    return static_cast<T>(value);
}

// The leading decimal number (sign, digits, fraction, exponent) as a text for strtod; empty when there is none.
std::string leadingDecimal(std::string_view text) {
    const size_t start = skipLeadingWhitespace(text);
    size_t i = start;
    auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Digits on both sides of the point are added up, so "5." and ".5" are numbers while "." and a
    // lone sign are not.
    size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return {};
    // The end moves past the exponent only if that has digits: "2e5x" gives "2e5", but "1e+" gives
    // "1".
    size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() > 0)
            end = i;
    }
    return std::string(text.substr(start, end - start));
}

// The "C" locale, so that a process locale with a decimal comma does not change how numbers read.
locale_t cLocale() {
    // Created on first use, with initialization that is safe across threads, and kept for the life
    // of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

// --- Encoding ---------------------------------------------------------------------------------------------

bool isValidUtf8(std::string_view text) {
    return simdjson::validate_utf8(text.data(), text.size());
}

std::string toValidUtf8(std::string_view text) {
    std::string out;
    // Only a first estimate: a single bad byte grows to the three bytes of U+FFFD.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        const char32_t cp = nextCodePoint(text, i);
        if (cp == kIllFormed)
            appendUtf8(out, kReplacement);
        else
            out.append(text.substr(start, i - start));
    }
    return out;
}

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input, since no sequence, well-formed or not, gives more UTF-16 units than it
    // has bytes.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char32_t cp = nextCodePoint(text, i);
        appendUtf16(out, cp == kIllFormed ? kReplacement : cp);
    }
    return out;
}

std::optional<std::u16string> toUtf16Strict(std::string_view text) {
    if (!isValidUtf8(text))
        return std::nullopt;
    return toUtf16(text);
}

namespace {
// Walks UTF-16 code points; lone surrogates come out as kIllFormed.
template <class F> void forEachUtf16CodePoint(std::u16string_view text, F&& f) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0xD800 || unit > 0xDFFF) {
            f(static_cast<char32_t>(unit));
        } else if (unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The increment below then
            // skips the low half, which would otherwise be reported as a lone surrogate.
            f(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            // Only this unit is consumed. After a high surrogate without its partner, the next
            // unit is examined afresh and may be an ordinary character.
            f(kIllFormed);
        }
    }
}
} // namespace

std::string fromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3 / 2);
    forEachUtf16CodePoint(text, [&](char32_t cp) { appendUtf8(out, cp == kIllFormed ? kReplacement : cp); });
    return out;
}

Result<std::string> fromUtf16Strict(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3 / 2);
    // The walk has no early exit, so a failure is remembered here and the partial output is
    // dropped at the end.
    bool ok = true;
    forEachUtf16CodePoint(text, [&](char32_t cp) {
        if (cp == kIllFormed)
            ok = false;
        else
            appendUtf8(out, cp);
    });
    if (!ok)
        return fail(kFormatDomain, 0, "a lone surrogate in UTF-16 text");
    return out;
}

// --- UTF-16 positions -------------------------------------------------------------------------------------

size_t Utf16Cursor::byteOffset(size_t utf16Index, bool roundUp) {
    // The walk only goes forward, so an earlier index restarts it. byte_ and unit_ must change
    // together, as they describe the same position.
    if (utf16Index < unit_)
        byte_ = unit_ = 0;
    while (byte_ < text_.size() && unit_ < utf16Index) {
        const size_t len = sequenceLength(text_[byte_]);
        const size_t units = len == 4 ? 2 : 1;
        // True only when the index falls inside a surrogate pair. In "a😀b", index 2 stops at byte
        // 1, unit 1; with roundUp the walk goes on to byte 5, unit 3.
        if (unit_ + units > utf16Index && !roundUp)
            break;
        byte_ = std::min(byte_ + len, text_.size()); // a cut last sequence in text that was not checked
        unit_ += units;
    }
    return byte_;
}

size_t utf16Length(std::string_view text) {
    if (isValidUtf8(text))
        return utf16LengthOfValid(text);
    size_t units = 0;
    for (size_t i = 0; i < text.size();)
        units += unitsOf(nextCodePoint(text, i));
    return units;
}

std::string substringUtf16(std::string_view text, size_t location, size_t length) {
    return withValidUtf8(text, [&](std::string_view valid) {
        Utf16Cursor cursor(valid);
        const size_t start = cursor.byteOffset(location, true);
        // Compares before adding, so that a huge length, npos included, cannot wrap around; such a
        // range runs to the end of the text.
        const size_t last = length >= npos - location ? npos : location + length;
        // Rounding the start up may already have passed the requested end. For "😀b" with location
        // 1 and length 1, the start is byte 4 at unit 2 and last is 2, so the result is empty.
        // Without this check an end inside the pair would map to a byte before the start.
        const size_t end = last <= cursor.utf16Index() ? start : cursor.byteOffset(last);
        return std::string(valid.substr(start, end - start));
    });
}

std::strong_ordering compareLiteral(std::string_view a, std::string_view b) {
    // Skips the common prefix bytewise and decodes only from the first difference. For "é" (C3 A9)
    // and "è" (C3 A8) that is byte 1, and the loop below steps back to 0.
    const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    size_t i = static_cast<size_t>(mismatch.first - a.begin());
    // Back to the start of the character that differs: a byte that is no continuation byte always starts one
    // (a decoder never takes it as a trail byte), and the bytes before the mismatch are the same in both.
    auto midCharacter = [&](size_t p) {
        return (p < a.size() && isContinuation(a[p])) || (p < b.size() && isContinuation(b[p]));
    };
    while (i > 0 && midCharacter(i))
        --i;
    size_t j = i;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = nextCodePoint(a, i);
        const char32_t cb = nextCodePoint(b, j);
        // Ill-formed parts compare as U+FFFD, so strings with different bad bytes can compare
        // equal; equality here does not imply identical bytes.
        const uint32_t ka = utf16OrderKey(ca == kIllFormed ? kReplacement : ca);
        const uint32_t kb = utf16OrderKey(cb == kIllFormed ? kReplacement : cb);
        if (ka != kb)
            return ka <=> kb;
    }
    // With no difference found, the text that still has bytes left is the greater one.
    return (i < a.size()) <=> (j < b.size());
}

std::strong_ordering compareCaseInsensitive(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // Everything before i was ASCII in both texts, so i cannot be inside a character and
        // folding just the rests is sound. ASCII texts of equal length are compared without
        // allocating.
        if (!isAscii(a[i]) || !isAscii(b[i]))
            return compareLiteral(foldCase(a.substr(i)), foldCase(b.substr(i)));
        // Lower case decides the order: "B" sorts after "_" here, as 0x62 > 0x5F, although
        // compareLiteral puts it before.
        const char ca = asciiLower(a[i]), cb = asciiLower(b[i]);
        if (ca != cb)
            return ca <=> cb;
    }
    if (a.size() == b.size())
        return std::strong_ordering::equal;
    // One is a prefix of the other up to case; the rest may still fold to nothing (it never does today, but a
    // literal comparison of the folds is the rule).
    return compareLiteral(foldCase(a.substr(common)), foldCase(b.substr(common)));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return compareCaseInsensitive(a, b) == 0;
}

// --- Composed characters ----------------------------------------------------------------------------------

Range composedCharacterRange(std::string_view text, size_t utf16Index) {
    return withValidUtf8(text, [&](std::string_view valid) {
        Utf16Cursor cursor(valid);
        const size_t at = cursor.byteOffset(utf16Index);
        if (at >= valid.size())
            return Range{cursor.utf16Index(), 0};
        Graphemes graphemes(valid);
        const size_t startByte = graphemes.atOrBefore(at);
        const size_t endByte = graphemes.after(startByte);
        // The distance in units from the cluster's start back from the cursor. For "a", "e",
        // U+0301 and index 2, the cursor is at byte 2, the cluster covers bytes 1 to 4 and before
        // is 1, giving {1, 2}.
        const size_t before = utf16LengthOfValid(valid.substr(startByte, at - startByte));
        return Range{cursor.utf16Index() - before, utf16LengthOfValid(valid.substr(startByte, endByte - startByte))};
    });
}

std::string prefixUtf16(std::string_view text, size_t maxUnits) {
    return withValidUtf8(text, [&](std::string_view valid) {
        // A text never has more UTF-16 units than bytes, so this settles short texts without a
        // walk. A longer one may still fit: "éé" has 4 bytes but 2 units, which the check on limit
        // catches.
        if (valid.size() <= maxUnits)
            return std::string(valid);
        const size_t limit = Utf16Cursor(valid).byteOffset(maxUnits);
        if (limit >= valid.size())
            return std::string(valid);
        Graphemes graphemes(valid);
        return std::string(valid.substr(0, graphemes.atOrBefore(limit)));
    });
}

std::string prefixUtf8(std::string_view text, size_t maxBytes) {
    return withValidUtf8(text, [&](std::string_view valid) {
        if (valid.size() <= maxBytes)
            return std::string(valid);
        size_t limit = maxBytes;
        // Graphemes expects a code point start, so a cut inside a character moves back to its lead
        // byte: "aé" with maxBytes 2 gives limit 1. Reading valid[limit] is in range because the
        // text is longer than maxBytes. If the first composed character does not fit, the result
        // is empty.
        while (limit > 0 && isContinuation(valid[limit]))
            --limit;
        Graphemes graphemes(valid);
        return std::string(valid.substr(0, graphemes.atOrBefore(limit)));
    });
}

// --- Case, whitespace, search -----------------------------------------------------------------------------

std::string toLower(std::string_view text) {
    return mapCase(text, CaseMapping::Lower);
}
std::string toUpper(std::string_view text) {
    return mapCase(text, CaseMapping::Upper);
}
std::string foldCase(std::string_view text) {
    return mapCase(text, CaseMapping::Fold);
}

bool isWhitespaceOrNewline(char32_t c) {
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85)
        return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trim(std::string_view text) {
    const size_t start = skipLeadingWhitespace(text);
    size_t end = text.size();
    while (end > start) {
        size_t begin = end - 1;
        // Looks for the start of the last character, at most three continuation bytes back and
        // never before start.
        while (begin > start && end - begin < 4 && isContinuation(text[begin]))
            --begin;
        size_t next = begin;
        const char32_t cp = nextCodePoint(text, next);
        // The decoded sequence must finish exactly at end; otherwise the tail is ill-formed and
        // trimming stops. For "a" plus U+2009 (E2 80 89), begin is 1, decoding ends at 4 and end
        // becomes 1.
        if (next != end || !isWhitespaceOrNewline(cp))
            break;
        end = begin;
    }
    return std::string(text.substr(start, end - start));
}

bool contains(std::string_view text, std::string_view needle) {
    return !needle.empty() && text.find(needle) != std::string_view::npos;
}

bool hasPrefix(std::string_view text, std::string_view prefix) {
    return !prefix.empty() && text.starts_with(prefix);
}

bool hasSuffix(std::string_view text, std::string_view suffix) {
    return !suffix.empty() && text.ends_with(suffix);
}

std::string replaceAll(std::string_view text, std::string_view target, std::string_view replacement) {
    // An empty target would be found at the same position again and again, and the loop would not
    // end.
    if (target.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(target); at != std::string_view::npos; at = text.find(target, from)) {
        out.append(text.substr(from, at - from));
        out.append(replacement);
        // The search resumes behind the match in the source text, so inserted text is not
        // searched: replacing "aa" by "a" in "aaa" gives "aa".
        from = at + target.size();
    }
    out.append(text.substr(from));
    return out;
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    if (separator.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    size_t from = 0;
    for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, from)) {
        parts.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    // The rest is added even when empty, so there is one more piece than there are separators and
    // join with the same separator restores the text.
    parts.emplace_back(text.substr(from));
    return parts;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out.append(separator);
        out.append(parts[i]);
    }
    return out;
}

// --- Numbers ----------------------------------------------------------------------------------------------

int32_t intValue(std::string_view text) {
    return leadingInteger<int32_t>(text);
}

int64_t longLongValue(std::string_view text) {
    return leadingInteger<int64_t>(text);
}

double doubleValue(std::string_view text) {
    const std::string number = leadingDecimal(text);
    return number.empty() ? 0.0 : strtod_l(number.c_str(), nullptr, cLocale());
}

float floatValue(std::string_view text) {
    const std::string number = leadingDecimal(text);
    // Parses straight to float, since going through double would round twice and could give a
    // different last bit.
    return number.empty() ? 0.0f : strtof_l(number.c_str(), nullptr, cLocale());
}

bool boolValue(std::string_view text) {
    size_t i = skipLeadingWhitespace(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i >= text.size())
        return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list measure;
    // A va_list cannot be read twice, so the measuring pass uses a copy and the writing pass the
    // original.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, measure);
    va_end(measure);
    std::string out;
    // A negative length reports a formatting error; like an empty result, it gives an empty
    // string.
    if (length > 0) {
        out.resize(static_cast<size_t>(length));
        // The size passed includes the terminating null, which lands on the string's own
        // terminator, so the last character is not cut off.
        std::vsnprintf(out.data(), out.size() + 1, pattern, args);
    }
    va_end(args);
    return out;
}

} // namespace base::text
