/*
 * Exercises base::Regex against ICU-style patterns on mixed ASCII, Chinese and emoji text. A
 * pattern is compiled once in the constructor, which reports failure through isValid() and
 * error(), and the const search methods then take the text. Matches carry group 0 for the whole
 * match, then the capture groups, each located twice: by a UTF-16 range and by a byte offset and
 * length into the UTF-8 text. The last tests cover repaired input, moves, and one const object
 * shared by several threads.
 */
#include "platform/base/Regex.h"

#include <gtest/gtest.h>

#include <thread>

using base::Regex;

TEST(Regex, ACompileErrorIsVisibleAndMatchesNothing) {
    const Regex bad("[微笑(");
    EXPECT_FALSE(bad.isValid());
    EXPECT_NE(bad.error().find("U_REGEX"), std::string::npos) << bad.error();
    // The text equals the broken pattern, so falling back to a literal comparison would show up
    // here as a match.
    EXPECT_FALSE(bad.matchesWhole("[微笑("));
    EXPECT_FALSE(bad.findFirst("[微笑("));
    EXPECT_TRUE(bad.findAll("x").empty());
    // A failed replacement gives no value, which a caller can tell apart from a text without
    // matches: that one comes back unchanged.
    EXPECT_FALSE(bad.replaceAll("x", "y"));

    // The byte FF occurs nowhere in UTF-8. An ill-formed pattern is refused, while an ill-formed
    // text to search is repaired first.
    const Regex notUtf8("a\xFF");
    EXPECT_FALSE(notUtf8.isValid());
    EXPECT_FALSE(notUtf8.error().empty());

    const Regex good("(a)(b)?");
    EXPECT_TRUE(good.isValid());
    EXPECT_EQ(good.error(), "");
    // Group 0 is not counted, and the optional second group counts whether or not it takes part in
    // a match.
    EXPECT_EQ(good.groupCount(), 2u);
}

TEST(Regex, FindsInChineseTextWithUtf16RangesAndByteOffsets) {
    const std::string text = "我😀爱[微笑]北京[大哭]";
    const Regex emoticon("\\[([^\\]]+)\\]");
    const auto matches = emoticon.findAll(text);
    ASSERT_EQ(matches.size(), 2u);

    EXPECT_EQ(matches[0].text(), "[微笑]");
    EXPECT_EQ(matches[0].range(), (base::text::Range{4, 4})); // 我 1, 😀 2, 爱 1
    // Bytes before the match: 我 3, 😀 4, 爱 3, together 10. The match itself takes 1 + 6 + 1 = 8.
    EXPECT_EQ(matches[0].groups[0].byteOffset, 10u);
    EXPECT_EQ(matches[0].groups[0].byteLength, 8u);
    EXPECT_EQ(matches[0].group(1), "微笑");
    EXPECT_EQ(matches[0].groups[1].range, (base::text::Range{5, 2}));

    EXPECT_EQ(matches[1].text(), "[大哭]");
    // The first match covers units 4 to 7 and 北京 units 8 and 9, so the second starts at 10.
    EXPECT_EQ(matches[1].range(), (base::text::Range{10, 4}));
    EXPECT_EQ(text.substr(matches[1].groups[0].byteOffset, matches[1].groups[0].byteLength), "[大哭]");

    // The start is a UTF-16 index. Unit 5 lies just past the first "[" at 4, so only the second
    // emoticon can still match; 11 is past the last "[", and 99 is beyond the text.
    const auto second = emoticon.findFirst(text, 5);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text(), "[大哭]");
    EXPECT_FALSE(emoticon.findFirst(text, 11));
    EXPECT_FALSE(emoticon.findFirst(text, 99));
    EXPECT_EQ(emoticon.countMatches(text), 2u);
}

TEST(Regex, GroupsThatTookNoPart) {
    const auto m = Regex("(\\d+)-(\\d+)?([a-z])").findFirst("号码12-x");
    ASSERT_TRUE(m);
    ASSERT_EQ(m->groups.size(), 4u);
    EXPECT_TRUE(m->groups[1].matched);
    EXPECT_FALSE(m->groups[2].matched);
    // group() gives an empty text both for a group that took no part and for an index that does
    // not exist; only the matched flag tells the former from an empty match.
    EXPECT_EQ(m->group(2), "");
    EXPECT_EQ(m->group(3), "x");
    EXPECT_EQ(m->group(9), "");
}

TEST(Regex, WholeMatchOfAValidator) {
    // The set [^4,\D] excludes 4, the comma and every non-digit, which leaves the digits other
    // than 4: 150 passes and 154 fails.
    const Regex mobile("^((13[0-9])|(15[^4,\\D])|(18[0,5-9]))\\d{8}$");
    const struct {
        const char* number;
        bool valid;
    } cases[] = {
        {"13812345678", true},    {"15012345678", true},  {"18512345678", true},
        {"15412345678", false},   {"18112345678", false}, {"1381234567", false},
        {"138123456789", false},  {"1381234567a", false}, {"", false},
        {"１３812345678", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mobile.matchesWhole(c.number), c.valid) << c.number;
    EXPECT_FALSE(Regex("[0-9]+").matchesWhole("123a"));
    EXPECT_TRUE(Regex(".*auth failure.*").matchesWhole("login: auth failure 3"));
}

TEST(Regex, Options) {
    const std::string markup = "<IMG width=\"19\" src=\"bundle://a.png\"/>";
    EXPECT_FALSE(Regex("<img\\s+width").findFirst(markup));
    EXPECT_TRUE(Regex("<img\\s+width", Regex::CaseInsensitive).findFirst(markup));
    EXPECT_EQ(Regex("a.b", Regex::IgnoreMetacharacters).countMatches("a.b axb"), 1u);
    EXPECT_EQ(Regex("^x", Regex::AnchorsMatchLines).countMatches("x\nx"), 2u);
    EXPECT_FALSE(Regex("a.b").findFirst("a\nb"));
    EXPECT_TRUE(Regex("a.b", Regex::DotMatchesLineSeparators).findFirst("a\nb"));
}

TEST(Regex, ReplaceAllWithTemplates) {
    const Regex number("(\\d+)");
    EXPECT_EQ(number.replaceAll("第1页共23页", "<$1>"), "第<1>页共<23>页");
    // The template is \$$0 once C++ has read the literal: an escaped dollar sign, then the whole
    // match.
    EXPECT_EQ(number.replaceAll("第1页", "\\$$0"), "第$1页");
    EXPECT_EQ(number.replaceAll("无数字", "x"), "无数字");
    EXPECT_EQ(Regex("(?<n>[a-z]+)").replaceAll("ab 12", "[${n}]"), "[ab] 12");
    EXPECT_FALSE(number.replaceAll("第1页", "$5")); // no such group
    EXPECT_EQ(Regex("😀").replaceAll("a😀b😀", "中"), "a中b中");
}

TEST(Regex, EmptyMatchesAdvance) {
    // The pattern matches emptily at units 0, 1 and 3. After an empty match the search must step
    // on by a whole code point, or it would loop forever or stop inside the emoji's surrogate pair
    // at 2.
    const auto matches = Regex("x*").findAll("a😀");
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[1].range(), (base::text::Range{1, 0}));
    EXPECT_EQ(matches[2].range(), (base::text::Range{3, 0}));
    EXPECT_EQ(matches[2].groups[0].byteOffset, 5u);
}

TEST(Regex, IllFormedTextIsSearchedInItsRepairedForm) {
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xFF escape.
    const auto m = Regex("b").findFirst("a\xFF"
                                        "b");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->range(), (base::text::Range{2, 1}));
    EXPECT_EQ(m->groups[0].byteOffset, 4u); // after "a" and a three-byte U+FFFD
    EXPECT_EQ(Regex("\uFFFD").replaceAll("a\xFF", "?"), "a?");
}

TEST(Regex, MovedRegexKeepsItsPattern) {
    Regex a("\\d");
    Regex b(std::move(a));
    EXPECT_TRUE(b.matchesWhole("7"));
    // Assigning to a moved-from object makes it usable again.
    a = Regex("x");
    EXPECT_TRUE(a.matchesWhole("x"));
}

TEST(Regex, OneRegexServesManyThreadsAtOnce) {
    const Regex mention("@([^\\s@]+)");
    const std::string text = "@小明 你好 @Kelvor 😀 @王五";
    std::vector<std::thread> threads;
    // Each thread writes its own element, so no lock is needed, and the elements are read only
    // after the joins.
    std::vector<int> wrong(4, 0);
    for (size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const auto matches = mention.findAll(text);
                // The size is tested first, which keeps matches[2] from being read when fewer were
                // found.
                wrong[t] += matches.size() != 3 || matches[2].group(1) != "王五" ||
                            matches[2].range() != base::text::Range{18, 3};
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}
