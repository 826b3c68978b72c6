/*
 * Adds zero-width spaces to chat texts, once for display and once for a copy that is only
 * measured. Both public functions convert to UTF-16, let forEachSequence cut the text into
 * character sequences, rebuild it in a callback and convert back. Sequences of exactly two units
 * get special treatment; others are copied as they are. Flag halves are paired by a toggle that
 * lives for one call, so no state passes between calls.
 */
#include "KNClasses/Floors/RichText/Emoticons/NSStringEmojiAdditions.h"

#include "KNClasses/Floors/RichText/Emoticons/NSCharacterSetEmojiAdditions.h"

#include "platform/base/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <cstdint>

namespace {

constexpr char16_t kZeroWidthSpace = u'\u200B';
constexpr std::u16string_view kSmile = u"\U0001F604";

bool isRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// Narrower than isRegionalIndicator: an indicator outside this range still stands alone as a
// sequence, but takes the path of ordinary two-unit sequences.
bool isFlagHalf(char32_t c) {
    return c >= 0x1F1E7 && c <= 0x1F1FA;
}

bool isCombiningMark(char32_t c) {
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

// Calls visit(sequence) for each composed character sequence of the UTF-16 text.
template <class Visit> void forEachSequence(std::u16string_view text, Visit&& visit) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = at;
        UChar32 c;
        U16_NEXT(text.data(), at, text.size(), c);
        if (!isRegionalIndicator(static_cast<char32_t>(c))) {
            while (at < text.size()) {
                // The look ahead moves a copy of the position, so a character that is no mark
                // stays unread and starts the next sequence. "e" with U+0301 gives one sequence of
                // two units.
                size_t next = at;
                UChar32 mark;
                U16_NEXT(text.data(), next, text.size(), mark);
                if (!isCombiningMark(static_cast<char32_t>(mark))) {
                    break;
                }
                at = next;
            }
        }
        visit(text.substr(start, at - start));
    }
}

// A two-unit sequence that is one flag half.
bool isFlagHalfSequence(std::u16string_view sequence) {
    // Two units can also be a character and its mark, so both surrogates are checked before they
    // are combined.
    return sequence.size() == 2 && U16_IS_LEAD(sequence[0]) && U16_IS_TRAIL(sequence[1]) &&
           isFlagHalf(static_cast<char32_t>(U16_GET_SUPPLEMENTARY(sequence[0], sequence[1])));
}

} // namespace

std::string NSStringEmojiAdditions::stringByAddingZeroWidthSpacesAfterEmojiCharacters(std::string_view text) {
    const std::u16string units = base::text::toUtf16(text);
    std::u16string out;
    // Each two-unit sequence gains at most one unit, so one and a half times the length is enough
    // for the whole result.
    out.reserve(units.size() + units.size() / 2);
    bool flagHalf = false;
    forEachSequence(units, [&](std::u16string_view sequence) {
        out += sequence;
        if (sequence.size() != 2) {
            return;
        }
        if (isFlagHalfSequence(sequence)) {
            flagHalf = !flagHalf;
            if (!flagHalf) {
                out += kZeroWidthSpace;
            }
            return;
        }
        // Read as a surrogate pair even when it is a character and its mark, as the list was made for.
        const uint32_t codePoint = static_cast<uint32_t>(sequence[0]) * 1024u + sequence[1] - 56613888u;
        // For U+1F604 the sum is 0xD83D * 1024 + 0xDE04 - 56613888 = 0x1F604. For "e" with U+0301
        // the unsigned sum wraps around to 4238457601, which is no code point.
        if (NSCharacterSetEmojiAdditions::emojiCharacterSetContains(codePoint)) {
            out += kZeroWidthSpace;
        }
    });
    return base::text::fromUtf16(out);
}

std::string NSStringEmojiAdditions::transfomedStringForWidthCalculation(std::string_view text) {
    const std::u16string units = base::text::toUtf16(text);
    std::u16string out;
    out.reserve(units.size() + units.size() / 2);
    bool flagHalf = false;
    forEachSequence(units, [&](std::u16string_view sequence) {
        if (sequence.size() != 2) {
            out += sequence;
            return;
        }
        if (isFlagHalfSequence(sequence)) {
            // The first half adds nothing; the smile and the space go out when the second half
            // turns the toggle back.
            flagHalf = !flagHalf;
            if (!flagHalf) {
                out += kSmile;
                out += kZeroWidthSpace;
            }
            return;
        }
        // No look at the emoji set here: a letter with one combining mark gets the space too.
        out += sequence;
        out += kZeroWidthSpace;
    });
    return base::text::fromUtf16(out);
}
