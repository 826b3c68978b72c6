/*
 * Checks how parameters are signed and turned into a query. Each case spells out the text to sign
 * and the expected body; the test adds the secret, takes the MD5 and expects signature() to return
 * it and queryStringWithSignature() to put it last as sig. Values are shortened for the signature
 * only; the body carries them whole and percent-escaped. Later tests take the cut, the signing of
 * a ready query and the escaping on their own.
 */
#include "KLBaseLibs/KLUtility.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Categories/PercentEscape.h"

#include <gtest/gtest.h>

namespace {

constexpr std::string_view kSecret = "d472ace444e2e4f9e4ffb15174f13567";

std::string repeat(std::string_view piece, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

std::string md5(std::string_view text) {
    return *NSStringEx::md5(text);
}

TEST(KLUtilityTest, SignatureExamples) {
    const std::string ascii51 = repeat("x", 51);
    const std::string chinese60 = repeat("中", 60);
    const std::string emojiAt50 = repeat("a", 49) + "😀" + "tail"; // units 50 and 51 form the emoji
    // 49 units of Chinese and two for the emoji make 51, so a cut at 50 falls inside the emoji.
    // The limit then counts bytes: 16 characters of 3 bytes take 48 and a 17th would make 51, so
    // 16 are signed.
    const std::string chineseEmoji = repeat("中", 49) + "😀";
    struct Case {
        const char* name;
        base::Dictionary params;
        std::string signingText; // before the secret
        std::string body;        // before "&sig="
    };
    // Signed parts are sorted and joined with nothing between them. In UTF-16 the emoji begins
    // with unit D83D, below E000, so it is signed first; the body has the two the other way round,
    // as their UTF-8 bytes F0 and EE sort.
    const Case cases[] = {
        {"sorted by part", {{"b", 2}, {"a", 1}}, "a=1b=2", "a=1&b=2"},
        {"= sorts before _", {{"a_b", "2"}, {"a", "1"}}, "a=1a_b=2", "a=1&a_b=2"},
        {"ab after a", {{"ab", "1"}, {"a", "2"}}, "a=2ab=1", "a=2&ab=1"},
        {"upper before lower", {{"a", "1"}, {"B", "1"}}, "B=1a=1", "B=1&a=1"},
        {"UTF-16 order, not UTF-8", {{"x\uE000", 1}, {"x😀", 2}, {"j", ""}}, "j=x😀=2x\uE000=1", "j=&x\uE000=1&x😀=2"},
        {"51 ASCII signed as 50", {{"t", ascii51}}, "t=" + repeat("x", 50), "t=" + ascii51},
        {"50 ASCII signed whole", {{"t", repeat("x", 50)}}, "t=" + repeat("x", 50), "t=" + repeat("x", 50)},
        {"60 Chinese signed as 50", {{"t", chinese60}}, "t=" + repeat("中", 50), "t=" + repeat("%E4%B8%AD", 60)},
        {"emoji across unit 50",
         {{"t", emojiAt50}},
         "t=" + repeat("a", 49),
         "t=" + repeat("a", 49) + "%F0%9F%98%80tail"},
        {"Chinese then emoji across unit 50",
         {{"t", chineseEmoji}},
         "t=" + repeat("中", 16),
         "t=" + repeat("%E4%B8%AD", 49) + "%F0%9F%98%80"},
        {"numbers as decimal text",
         {{"n", 1}, {"call_id", 1361234567.125}},
         "call_id=1361234567.125n=1",
         "call_id=1361234567.125&n=1"},
        {"encoded when sent, plain when signed", {{"s", "a b&c"}}, "s=a b&c", "s=a%20b%26c"},
        {"empty set", {}, "", ""},
    };
    for (const Case& c : cases) {
        const std::string expected = md5(c.signingText + std::string(kSecret));
        EXPECT_EQ(KLUtility::signature(c.params, kSecret, 50), expected) << c.name;
        // With no parameters there is nothing for an & to follow, and the hash covers the secret
        // alone.
        const std::string body = c.body.empty() ? "sig=" + expected : c.body + "&sig=" + expected;
        EXPECT_EQ(KLUtility::queryStringWithSignature(c.params, kSecret, 50), body) << c.name;
    }
}

TEST(KLUtilityTest, LimitsAndMissingPieces) {
    const base::Dictionary long51{{"t", repeat("x", 51)}};
    EXPECT_EQ(KLUtility::signature(long51, kSecret, 0), md5("t=" + repeat("x", 51) + std::string(kSecret)))
        << "limit 0 cuts nothing";
    // Without a secret there is no signature, but the query is still built, sorted and escaped,
    // just without a sig part.
    EXPECT_FALSE(KLUtility::signature({{"a", 1}}, std::nullopt, 50).has_value());
    EXPECT_EQ(KLUtility::queryStringWithSignature({{"b", "x y"}, {"a", 1}}, std::nullopt, 50), "a=1&b=x%20y");
    EXPECT_EQ(KLUtility::queryStringWithSignature({}, std::nullopt, 50), "");

    const base::Dictionary broken{{"t", std::string_view("ok\xFF", 3)}};
    EXPECT_FALSE(KLUtility::signature(broken, kSecret, 50).has_value());
    EXPECT_FALSE(KLUtility::queryStringWithSignature(broken, kSecret, 50).has_value());
    // C3 opens a two-byte character that is never finished. It stands at index 60, beyond the 50
    // that are signed, so the value has to be checked whole before it is cut.
    const base::Dictionary brokenLong{{"t", repeat("x", 60) + "\xC3"}};
    EXPECT_FALSE(KLUtility::signature(brokenLong, kSecret, 50).has_value()) << "bad bytes past the cut count too";
}

TEST(KLUtilityTest, CutNeverSplitsACharacter) {
    EXPECT_EQ(KLUtility::signingCut(repeat("a", 9) + "😀", 10), repeat("a", 9));
    EXPECT_EQ(KLUtility::signingCut("😀😀", 1), "😀") << "at least the first character";
    // Three é and the emoji are 5 units, and a cut at 4 would split the emoji. Counted in bytes,
    // two é of 2 bytes each fill the 4.
    EXPECT_EQ(KLUtility::signingCut(repeat("é", 3) + "😀", 4), "éé") << "at most 4 bytes";
    EXPECT_EQ(KLUtility::signingCut("abcdef", 3), "abc");
}

TEST(KLUtilityTest, QueryAppendSignatureSignsThePartsAsTheyStand) {
    // Only the signed text is sorted; the query itself keeps the order it came in.
    EXPECT_EQ(NSStringEx::queryAppendSignature("x=1&a=2", kSecret),
              "x=1&a=2&sig=" + md5("a=2x=1" + std::string(kSecret)));
    // The %20 is signed as written, not decoded to a space first.
    EXPECT_EQ(NSStringEx::queryAppendSignature("v=a%20b&B=1", kSecret),
              "v=a%20b&B=1&sig=" + md5("B=1v=a%20b" + std::string(kSecret)));
    EXPECT_FALSE(NSStringEx::queryAppendSignature("x=\xFF", kSecret).has_value());
}

TEST(KLUtilityTest, UrlEncode2LeavesOnlyLettersDigitsAndDot) {
    EXPECT_EQ(NSStringEx::urlEncode2("aZ09.-_~!*'();:@&=+$,/?#[]% \"<>"),
              "aZ09.%2D%5F%7E%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%23%5B%5D%25%20%22%3C%3E");
    EXPECT_EQ(NSStringEx::urlEncode2("中😀"), "%E4%B8%AD%F0%9F%98%80");
    EXPECT_EQ(NSStringEx::urlEncode2(""), "");
    EXPECT_FALSE(NSStringEx::urlEncode2("\xE4\xB8").has_value());

    // Escaping into a body appends, and leaves the body as it was for a text that is not UTF-8.
    std::string body = "a=";
    EXPECT_TRUE(PercentEscape::encodeInto(body, "x y.中", "."));
    EXPECT_EQ(body, "a=x%20y.%E4%B8%AD");
    // The readable start "ok" must not stay behind in the body either.
    EXPECT_FALSE(PercentEscape::encodeInto(body, "ok\xE4\xB8", "."));
    EXPECT_EQ(body, "a=x%20y.%E4%B8%AD");
}

} // namespace
