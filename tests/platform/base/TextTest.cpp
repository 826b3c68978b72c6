/*
 * Checks the text helpers of base::text, which take UTF-8 strings but count, cut and compare by
 * UTF-16 units. Ill-formed bytes are a recurring case: most conversions treat them as U+FFFD, the
 * strict ones return no value, and trimming leaves them as they are. Tables of inputs and results
 * fix the edge cases, while ICU and plain UTF-16 comparison serve as independent references on
 * random texts. Later tests cover whole user-visible characters, case mapping, searching, number
 * parsing and formatting.
 */
#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

namespace text = base::text;

namespace {

// Random texts mixing every range where UTF-8 and UTF-16 rules differ, and ill-formed bytes.
std::string randomBytes(std::mt19937& rng, size_t maxLength) {
    // The entries from the lone \x80 on are ill-formed. Neighbours can also combine: a cut
    // \xE4\xB8 followed by \x80 makes a whole character.
    static const std::vector<std::string> pieces = {"a",
                                                    "Z",
                                                    "_",
                                                    "=",
                                                    " ",
                                                    "\xC3\xA9",
                                                    "\xE4\xB8\xAD",
                                                    "\xEE\x80\x80" /* U+E000 */,
                                                    "\xEF\xBF\xBF" /* U+FFFF */,
                                                    "\xED\x9F\xBF" /* U+D7FF */,
                                                    "\xF0\x90\x80\x80" /* U+10000 */,
                                                    "\xF0\x9F\x98\x80" /* U+1F600 */,
                                                    "\xF4\x8F\xBF\xBF" /* U+10FFFF */,
                                                    "\x80",
                                                    "\xC0\xAF",
                                                    "\xED\xA0\x80",
                                                    "\xE4\xB8",
                                                    "\xF0\x9F\x98",
                                                    "\xF4\x90\x80\x80",
                                                    "\xFF"};
    std::string out;
    // The limit counts pieces, not bytes: with 12, the result holds 0 to 12 pieces and at most 48
    // bytes.
    const size_t count = rng() % (maxLength + 1);
    for (size_t i = 0; i < count; ++i)
        out += pieces[rng() % pieces.size()];
    return out;
}

// The reference for conversions: ICU also turns ill-formed UTF-8 into U+FFFD.
std::u16string icuUtf16(std::string_view utf8) {
    const icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    // The length is passed explicitly because ICU's buffer need not end in NUL; the units are
    // copied before the ICU string goes away.
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

} // namespace

TEST(Text, RepairsIllFormedUtf8ByMaximalSubparts) {
    const std::string R = "\xEF\xBF\xBD"; // U+FFFD
    // One U+FFFD stands for each maximal subpart, the longest start of a character that could
    // still have become valid. In E4 B8 E4 B8 AD the first two bytes form one subpart, and the
    // second E4 begins a character that is kept.
    const struct {
        std::string input, repaired;
    } cases[] = {
        {"abc 中文 😀", "abc 中文 😀"},
        {"\xC0\xAF", R + R},                             // overlong: a bad lead, then a stray trail byte
        {"\xED\xA0\x80", R + R + R},                     // an encoded surrogate
        {"a\xE4\xB8", "a" + R},                          // cut short: one subpart
        {"\xE4\xB8\xE4\xB8\xAD", R + "中"},              // cut short, then a whole character
        {"\xF4\x90\x80\x80", R + R + R + R},             // beyond U+10FFFF
        {"\xF0\x9F\x98!", R + "!"},                      // an emoji cut short
        {std::string("x\0y", 3), std::string("x\0y", 3)} // NUL is a character like any other
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // A text is valid exactly when repairing it changes nothing, so one table serves the
        // lenient and the strict functions.
        EXPECT_EQ(text::isValidUtf8(c.input), c.input == c.repaired);
        EXPECT_EQ(text::toValidUtf8(c.input), c.repaired);
        EXPECT_EQ(text::fromUtf16(text::toUtf16(c.input)), c.repaired);
        EXPECT_EQ(text::toUtf16Strict(c.input).has_value(), c.input == c.repaired);
        // The length is that of the repaired form: C0 AF counts as 2 units, one for each U+FFFD.
        EXPECT_EQ(text::utf16Length(c.input), text::toUtf16(c.repaired).size());
    }
}

TEST(Text, ConversionAgreesWithIcuOnRandomBytes) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        const std::string bytes = randomBytes(rng, 12);
        SCOPED_TRACE(testing::PrintToString(bytes));
        const std::u16string expected = icuUtf16(bytes);
        EXPECT_EQ(text::toUtf16(bytes), expected);
        EXPECT_EQ(text::utf16Length(bytes), expected.size());
        EXPECT_TRUE(text::isValidUtf8(text::toValidUtf8(bytes)));
    }
}

TEST(Text, LoneSurrogatesBecomeReplacementOrNothing) {
    // The literal is split before b, a hex digit that the escape would take in. DC00 followed by
    // D83D is a pair in the wrong order, so each half is replaced separately.
    const std::u16string lone = u"a\xD800"
                                u"b\xDC00\xD83D";
    EXPECT_EQ(text::fromUtf16(lone), "a\xEF\xBF\xBD"
                                     "b\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_FALSE(text::fromUtf16Strict(lone));
    EXPECT_EQ(text::fromUtf16Strict(u"中😀"), "中😀");
    EXPECT_EQ(text::toUtf16("中😀"), u"中😀");
}

TEST(Text, SubstringByUtf16RangeKeepsWholeCodePoints) {
    const std::string s = "a😀中"; // units: a 0, 😀 1-2, 中 3
    EXPECT_EQ(text::utf16Length(s), 4u);
    // Both ends are moved to code point borders, the start forward and the end back. {1, 1}
    // therefore ends at 2, inside the emoji, and falls back to 1, leaving nothing. A length of
    // npos means up to the end, and adding it to the location must not wrap around.
    const struct {
        size_t location, length;
        std::string expected;
    } cases[] = {
        {0, 1, "a"},  {1, 2, "😀"}, {0, text::npos, s}, {3, 1, "中"}, {3, 99, "中"},
        {0, 2, "a"},  // the end splits the pair: the emoji is left out
        {2, 2, "中"}, // the start splits the pair: it moves past the emoji
        {1, 1, ""},   {2, 0, ""},  {4, 1, ""},         {99, 1, ""},  {text::npos, text::npos, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.location << "+" << c.length);
        EXPECT_EQ(text::substringUtf16(s, c.location, c.length), c.expected);
    }
    EXPECT_EQ(text::substringUtf16("x\xFFy", 1, 1), "\xEF\xBF\xBD");

    // The cursor remembers its place, so rising indexes continue from the last one; the order of
    // these calls is part of the test.
    text::Utf16Cursor cursor(s);
    EXPECT_EQ(cursor.byteOffset(1), 1u);
    EXPECT_EQ(cursor.byteOffset(2), 1u); // inside the pair: its start
    // With true, an index inside the pair moves to the pair's end: 1 byte for "a" and 4 for the
    // emoji make 5. The cursor then stands at unit 3.
    EXPECT_EQ(cursor.byteOffset(2, true), 5u);
    EXPECT_EQ(cursor.utf16Index(), 3u);
    EXPECT_EQ(cursor.byteOffset(0), 0u); // back: walks again
    EXPECT_EQ(cursor.byteOffset(99), s.size());
    // F0 announces four bytes but only two are there, so trusting the lead byte would give 5 in a
    // text of 3 bytes.
    EXPECT_EQ(text::Utf16Cursor("a\xF0\x9F").byteOffset(9), 3u); // never past the end, even when cut short
}

TEST(Text, LiteralComparisonIsUtf16Order) {
    using std::strong_ordering;
    // The first difference decides: "=" is 3D and "_" is 5F, whatever the lengths. No locale takes
    // part, which is also why "B" comes before "a".
    EXPECT_EQ(text::compareLiteral("a=1", "a_b=2"), strong_ordering::less);
    EXPECT_EQ(text::compareLiteral("B", "a"), strong_ordering::less);
    EXPECT_EQ(text::compareLiteral("", "a"), strong_ordering::less);
    EXPECT_EQ(text::compareLiteral("中文", "中文"), strong_ordering::equal);
    EXPECT_EQ(text::compareLiteral("中文", "中"), strong_ordering::greater);
    // Beyond U+FFFF sorts below U+E000..U+FFFF in UTF-16, above in UTF-8 bytes.
    EXPECT_EQ(text::compareLiteral("x😀", "x\uFFFF"), strong_ordering::less);
    // U+10000 is D800 DC00 in UTF-16, so it falls between U+D7FF and U+E000. These two lines test
    // both borders.
    EXPECT_EQ(text::compareLiteral("\uE000", "\U00010000"), strong_ordering::greater);
    EXPECT_EQ(text::compareLiteral("\uD7FF", "\U00010000"), strong_ordering::less);
    // Plain byte order gives the opposite result, since the emoji starts with F0 and U+FFFF with
    // EF. Sorting with std::string's own operator would break the expected order.
    EXPECT_GT(std::string("x😀"), std::string("x\uFFFF"));
    // Differences in a later byte of the same character.
    EXPECT_EQ(text::compareLiteral("\u4E2D", "\u4E2E"), strong_ordering::less);
}

TEST(Text, LiteralComparisonSortsRandomTextsAsUtf16Does) {
    std::mt19937 rng(11);
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i)
        texts.push_back(text::toValidUtf8(randomBytes(rng, 6)));
    // Both sorts start from the same sequence. Texts that compare equal under UTF-16 are
    // identical, so the two results can differ only if the comparisons disagree.
    std::vector<std::string> byUs = texts, byUtf16 = texts;
    std::stable_sort(byUs.begin(), byUs.end(), [](auto& a, auto& b) { return text::compareLiteral(a, b) < 0; });
    std::stable_sort(byUtf16.begin(), byUtf16.end(),
                     [](auto& a, auto& b) { return text::toUtf16(a) < text::toUtf16(b); });
    EXPECT_EQ(byUs, byUtf16);
}

TEST(Text, CaseInsensitiveComparisonUsesFullFolding) {
    using std::strong_ordering;
    EXPECT_TRUE(text::equalsIgnoringCase("Kelvor", "kELVOR"));
    // ß folds to "ss", so texts of different lengths can be equal and no length check may come
    // first.
    EXPECT_TRUE(text::equalsIgnoringCase("Straße", "STRASSE"));
    EXPECT_TRUE(text::equalsIgnoringCase("ÄÖ中", "äö中"));
    EXPECT_FALSE(text::equalsIgnoringCase("a", "ab"));
    // Both sides are folded before comparing, so "B" counts as "b" and comes after "a", the
    // reverse of the literal order.
    EXPECT_EQ(text::compareCaseInsensitive("a", "B"), strong_ordering::less);
    EXPECT_EQ(text::compareCaseInsensitive("_", "a"), strong_ordering::less); // "A" folds to "a", above "_"
    // The right side folds to "sss", of which "s" is a shorter prefix, and a prefix sorts first.
    EXPECT_EQ(text::compareCaseInsensitive("s", "sß"), strong_ordering::less);
}

TEST(Text, ComposedCharacterRanges) {
    // a | thumbs up + skin tone | flag | e + combining acute | 中
    const std::string s = "a👍🏽🇨🇳e\u0301中";
    // The units add up as 1 + 4 + 4 + 2 + 1.
    ASSERT_EQ(text::utf16Length(s), 12u);
    // One expected range for each unit: an index anywhere inside a character gives the whole
    // character, so 1 to 4 all yield {1, 4}.
    const text::Range expected[] = {{0, 1}, {1, 4}, {1, 4}, {1, 4}, {1, 4}, {5, 4},
                                    {5, 4}, {5, 4}, {5, 4}, {9, 2}, {9, 2}, {11, 1}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const text::Range r = text::composedCharacterRange(s, i);
        EXPECT_EQ(r.location, expected[i].location);
        EXPECT_EQ(r.length, expected[i].length);
    }
    // An index at the end of the text gives an empty range there.
    EXPECT_EQ(text::composedCharacterRange(s, 12), (text::Range{12, 0}));
    EXPECT_EQ(text::composedCharacterRange("", 0), (text::Range{0, 0}));
}

TEST(Text, PrefixesNeverSplitAComposedCharacter) {
    const std::vector<std::string> characters = {"a", "👍🏽", "🇨🇳", "e\u0301", "中", "👨‍👩‍👧", "文"};
    std::string s;
    for (const auto& c : characters)
        s += c;
    // The expected prefix for a limit: the leading whole characters whose measure stays within it.
    auto expectedPrefix = [&](size_t limit, auto measure) {
        std::string prefix;
        for (const auto& c : characters) {
            if (measure(prefix + c) > limit)
                break;
            prefix += c;
        }
        return prefix;
    };
    // Limits run from 0 to one past the byte length, so both the empty prefix and the whole text
    // occur. In bytes, "a" takes 1 and the thumb with its skin tone 8: limits 1 to 8 give "a", and
    // 9 adds the thumb.
    for (size_t limit = 0; limit <= s.size() + 1; ++limit) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(text::prefixUtf8(s, limit), expectedPrefix(limit, [](const std::string& p) { return p.size(); }));
        EXPECT_EQ(text::prefixUtf16(s, limit), expectedPrefix(limit, text::utf16Length));
    }
    EXPECT_EQ(text::prefixUtf8("中文", 4), "中");
    EXPECT_EQ(text::prefixUtf16("中文", 1), "中");
    EXPECT_EQ(text::prefixUtf8("ab\xFF"
                               "cd",
                               4),
              "ab"); // U+FFFD takes three bytes
}

TEST(Text, CaseMappingIsLocaleIndependent) {
    // The result may be longer than the input, as one ß becomes two letters; a mapping of one
    // character to one would fail here.
    EXPECT_EQ(text::toUpper("straße mix"), "STRASSE MIX");
    EXPECT_EQ(text::toLower("ÀÉÎ Kelvor 中"), "àéî kelvor 中");
    EXPECT_EQ(text::toLower("I"), "i"); // never the Turkish dotless i
    EXPECT_EQ(text::toLower("\u0130"), "i\u0307");
    EXPECT_EQ(text::foldCase("Straße"), "strasse");
    EXPECT_EQ(text::toLower("A\xFF"), "a\xEF\xBF\xBD");
}

TEST(Text, TrimsTheWhitespaceAndNewlineSet) {
    // Only the ends are trimmed, and the space within "x y" stays. Ill-formed bytes stop the
    // trimming and come out unchanged, with no U+FFFD in their place.
    const struct {
        std::string input, expected;
    } cases[] = {
        {" \t\n abc \r\n", "abc"},
        {"\u3000中文\u3000", "中文"},         // ideographic space
        {"\u00A0\u2028x y\u0085\v\f", "x y"}, // no-break space, line separator, next line
        {"\u200Bx", "\u200Bx"},               // a zero-width space is no whitespace
        {"", ""},
        {" \n ", ""},
        {"\xFF ", "\xFF"},
        {" \xE3\x80", "\xE3\x80"}, // a cut ideographic space is no space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(text::trim(c.input), c.expected);
    }
}

TEST(Text, SearchReplaceSplitJoin) {
    EXPECT_TRUE(text::contains("我爱北京", "北京"));
    // An empty needle, prefix or suffix is never found, even in an empty text. This differs from
    // std::string, whose find() reports an empty needle at 0.
    EXPECT_FALSE(text::contains("abc", ""));
    EXPECT_FALSE(text::hasPrefix("abc", ""));
    EXPECT_FALSE(text::hasSuffix("", ""));
    EXPECT_TRUE(text::hasPrefix("http://x", "http://"));
    EXPECT_TRUE(text::hasSuffix("a.spx", ".spx"));

    // The search goes from left to right and continues after each replaced piece: "aa" at 0
    // becomes "b", and the single "a" left over stays.
    EXPECT_EQ(text::replaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(text::replaceAll("a,b,,c", ",", "，"), "a，b，，c");
    // An empty target leaves the text as it is.
    EXPECT_EQ(text::replaceAll("abc", "", "x"), "abc");

    using V = std::vector<std::string>;
    EXPECT_EQ(text::split("a,,b", ","), (V{"a", "", "b"}));
    EXPECT_EQ(text::split(",a,", ","), (V{"", "a", ""}));
    // Splitting gives at least one piece, so an empty text yields one empty string and not an
    // empty list.
    EXPECT_EQ(text::split("", ","), (V{""}));
    EXPECT_EQ(text::split("a::b", "::"), (V{"a", "b"}));
    EXPECT_EQ(text::split("abc", ""), (V{"abc"}));
    EXPECT_EQ(text::join({"a", "", "b"}, ","), "a,,b");
    EXPECT_EQ(text::join({}, ","), "");
    EXPECT_EQ(text::join(text::split("x|y|z", "|"), "|"), "x|y|z");
}

TEST(Text, IntegerConversionsReadTheLeadingNumber) {
    // Leading whitespace and one sign are accepted, and digits must follow directly. Reading stops
    // at the first other character, and a text without a leading number gives 0.
    const struct {
        std::string input;
        int32_t asInt;
        int64_t asLongLong;
    } cases[] = {
        {"", 0, 0},
        {"42", 42, 42},
        {"  \t\n-17abc", -17, -17},
        {"+8", 8, 8},
        {"\u3000\u00A012", 12, 12},
        {"00012", 12, 12},
        {"1.9", 1, 1},
        {"1e3", 1, 1},
        {"abc", 0, 0},
        {"- 5", 0, 0},
        {"+-5", 0, 0},
        {"0x1A", 0, 0},
        {"\xEF\xBC\x91\xEF\xBC\x92", 0, 0}, // full-width digits are not digits
        {"\xFF"
         "5",
         0, 0},
        {"2147483647", INT32_MAX, 2147483647},
        {"2147483648", INT32_MAX, 2147483648},
        {"-2147483648", INT32_MIN, -2147483648LL},
        {"-2147483649", INT32_MIN, -2147483649LL},
        {"9223372036854775807", INT32_MAX, INT64_MAX},
        {"9223372036854775808", INT32_MAX, INT64_MAX},
        {"-9223372036854775808", INT32_MIN, INT64_MIN},
        {"-99999999999999999999999", INT32_MIN, INT64_MIN},
        {"18446744073709551616", INT32_MAX, INT64_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Values out of range stick to the nearest limit. 18446744073709551616 is 2 to the power
        // 64, which would wrap around to 0 but must give the maximum.
        EXPECT_EQ(text::intValue(c.input), c.asInt);
        EXPECT_EQ(text::longLongValue(c.input), c.asLongLong);
    }
}

TEST(Text, FloatingConversionsReadTheLeadingDecimal) {
    // An exponent counts only if it has digits, so "1e+" is 1. The words inf and nan and the
    // hexadecimal form, which strtod would accept, give 0 here. Too large a number becomes
    // infinite with its sign, and too small a one becomes 0.
    const struct {
        std::string input;
        double expected;
    } cases[] = {
        {"", 0},
        {"3.25abc", 3.25},
        {" -2.5", -2.5},
        {".5", 0.5},
        {"5.", 5},
        {"-.5e1", -5},
        {"1e3", 1000},
        {"1E-2x", 0.01},
        {"1e", 1},
        {"1e+", 1},
        {"2,5", 2},
        {"0x10", 0},
        {"inf", 0},
        {"nan", 0},
        {".", 0},
        {"-", 0},
        {"1e-400", 0},
        {"1e400", HUGE_VAL},
        {"-1e400", -HUGE_VAL},
        {"\u30001.5", 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(text::doubleValue(c.input), c.expected);
    }
    EXPECT_EQ(text::floatValue("1.1"), 1.1f);
    // Fits a double but exceeds the largest float, about 3.4e38, so the narrower type overflows to
    // infinity.
    EXPECT_EQ(text::floatValue("3.5e38"), HUGE_VALF);
    EXPECT_EQ(text::floatValue("abc"), 0.0f);
}

TEST(Text, BoolConversion) {
    // After whitespace, at most one sign and then zeros are skipped, and the next character
    // decides: Y, T in either case or a digit from 1 to 9 means true. "0010" reaches its 1 and is
    // true.
    for (const char* yes : {"Y", "y", "T", "t", "yes", "true", "1", "9", "0010", "  +1", "-1", "+y", "\n 7x"})
        EXPECT_TRUE(text::boolValue(yes)) << yes;
    // In "0.5" the character after the zero is a point, so the value is false although the number
    // is not zero. A space after the sign or a second sign also ends the reading.
    for (const char* no : {"", " ", "0", "00", "-0", "0.5", ".5", "N", "no", "false", "F", "- 1", "+-1", "x1"})
        EXPECT_FALSE(text::boolValue(no)) << no;
}

TEST(Text, FormatsLikePrintf) {
    EXPECT_EQ(text::format("%s/I%lld.spx", "voice", 1234567890123LL), "voice/I1234567890123.spx");
    // 2.25 is exact in binary and lies halfway between 2.2 and 2.3; the tie goes to the even
    // digit.
    EXPECT_EQ(text::format("%.1f", 2.25), "2.2");
    EXPECT_EQ(text::format("%s", ""), "");
    // Long enough to show whether the result is cut at a small fixed buffer: all 5002 characters
    // must arrive.
    const std::string long_(5000, 'x');
    EXPECT_EQ(text::format("<%s>", long_.c_str()), "<" + long_ + ">");
}
