// Zero-width spaces after emoji for line breaking, and the copy of a chat text used to measure it.

#include "KNClasses/Floors/RichText/Emoticons/NSStringEmojiAdditions.h"
#include "KNClasses/Floors/RichText/Emoticons/NSCharacterSetEmojiAdditions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// This is U+200B in UTF-8, three bytes with no visible width that let a line break after them.
const std::string ZW = "\u200B";

// Each row sends one text through both functions. The first adds a space after supplementary emoji
// of the set; the measuring copy also adds one after other two-unit UTF-16 characters, such as a
// letter with one mark, but not after a letter with two marks, which is three units. Flags count
// by halves: in cn + d + "a" + e the half d waits across the "a" until e completes the pair. The
// copy shows one 😄 per completed pair and drops the unfinished half.
TEST(NSStringEmojiAdditionsTest, BreakSpacesAndMeasuringCopy) {
    struct Case {
        const char* what;
        std::string text;
        std::string withSpaces;
        std::string forWidth;
    };
    const std::string cn = "\U0001F1E8\U0001F1F3"; // a flag: halves C and N
    const std::string d = "\U0001F1E9", e = "\U0001F1EA";
    const Case cases[] = {
        {"empty", "", "", ""},
        {"plain text", "abc 中文", "abc 中文", "abc 中文"},
        {"emoji of one unit", "\u2600\u2764", "\u2600\u2764", "\u2600\u2764"},
        {"supplementary emoji of the set", "a😄b", "a😄" + ZW + "b", "a😄" + ZW + "b"},
        {"supplementary character outside the set", "\U00020000", "\U00020000", "\U00020000" + ZW},
        {"keycap", "1\u20E3", "1\u20E3", "1\u20E3" + ZW},
        {"letter with a mark", "e\u0301!", "e\u0301!", "e\u0301" + ZW + "!"},
        {"letter with two marks", "e\u0301\u0302", "e\u0301\u0302", "e\u0301\u0302"},
        {"flag", cn, cn + ZW, "😄" + ZW},
        {"regional indicator A", "\U0001F1E6", "\U0001F1E6", "\U0001F1E6" + ZW},
        {"regional indicator Z", "\U0001F1FF", "\U0001F1FF", "\U0001F1FF" + ZW},
        {"lone third half", cn + d + "x", cn + ZW + d + "x", "😄" + ZW + "x"},
        {"third half pairs later", cn + d + "a" + e, cn + ZW + d + "a" + e + ZW, "😄" + ZW + "a😄" + ZW},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSStringEmojiAdditions::stringByAddingZeroWidthSpacesAfterEmojiCharacters(c.text), c.withSpaces)
            << c.what;
        EXPECT_EQ(NSStringEmojiAdditions::transfomedStringForWidthCalculation(c.text), c.forWidth) << c.what;
    }
}

// The probes straddle range edges: 0x2194 and 0x2199 are in, 0x2193 and 0x219A are out. 0xFFFFFFFF
// lies past the last Unicode code point and must simply give false.
TEST(NSStringEmojiAdditionsTest, EmojiSetHoldsTheListedCodePoints) {
    EXPECT_EQ(NSCharacterSetEmojiAdditions::emojiCharacterSetCount(), 840u);
    for (uint32_t in : {0x0Au, 0x20E3u, 0x2194u, 0x2199u, 0x1F604u, 0x1F6C5u, 0x1F1E7u}) {
        EXPECT_TRUE(NSCharacterSetEmojiAdditions::emojiCharacterSetContains(in)) << std::hex << in;
    }
    for (uint32_t out : {0x09u, 0x2193u, 0x219Au, 0x1F1E6u, 0x1F6C6u, 0x20000u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(NSCharacterSetEmojiAdditions::emojiCharacterSetContains(out)) << std::hex << out;
    }
}

} // namespace
