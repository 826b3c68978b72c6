// The stand-in's own signature check against digests worked out by hand (md5 of the signing text), so that
// the server and the client cannot share a mistake.
#include "server/ApiSignature.h"

#include <gtest/gtest.h>

namespace {

using server::ApiSignature;
using server::FormParams;

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

struct SignCase {
    const char* name;
    FormParams params;
    const char* digest; // md5 of the expected signing text followed by "secret"
};

TEST(ApiSignatureTest, SignsSortedPartsWithCutValues) {
    const std::string emoji = "\xF0\x9F\x98\x80"; // U+1F600, a surrogate pair in UTF-16
    const SignCase cases[] = {
        // a=1b=2secret
        {"sorted", {{"b", "2"}, {"a", "1"}}, "d37cfe88ec8ff020e497f5197bf3ba1c"},
        // the sig entry takes no part
        {"sig ignored", {{"b", "2"}, {"sig", "x"}, {"a", "1"}}, "d37cfe88ec8ff020e497f5197bf3ba1c"},
        // 51 characters are signed as their first 50; 50 are signed whole
        {"51 ascii", {{"v", repeat("x", 51)}}, "8f40941acaf54543b64793268e2aaef5"},
        {"50 ascii", {{"v", repeat("x", 50)}}, "8f40941acaf54543b64793268e2aaef5"},
        // 60 Chinese characters: the first 50
        {"60 chinese", {{"v", repeat("凯", 60)}}, "074900591982886076c3aba56fb6f604"},
        // an emoji across the limit: whole characters of at most 50 UTF-8 bytes (49 a, then 16 凯)
        {"emoji after ascii", {{"v", repeat("a", 49) + emoji + "b"}}, "dd5b149abf7388ae694cd302ed67c8c8"},
        {"emoji after chinese", {{"v", repeat("凯", 49) + emoji + "凯"}}, "96030ccaee75884fcdc92fa15dd152e4"},
        // UTF-16 order: U+1F600 (D83D DE00) before U+FF01, unlike UTF-8 byte order
        {"utf-16 order", {{"！", "1"}, {emoji, "1"}}, "93ebcd59d702da6dd45466f760c934de"},
        // capitals first; "=" (0x3D) before "_" and letters: a=2 a_b=1 ab=3
        {"capitals", {{"a", "1"}, {"B", "1"}}, "f6d2acf1613e28e7fb1143be6aab589f"},
        {"equals sign sorts", {{"ab", "3"}, {"a_b", "1"}, {"a", "2"}}, "db4cd55a38a06bea22eadbbafc4d5230"},
        // values are signed decoded: "a b&c"
        {"decoded value", {{"v", "a b&c"}}, "2a0805aa0687b2b3a4dee49648c0c7bb"},
        // nothing but the secret
        {"empty", {}, "5ebe2294ecd0e0f08eab7690d2a6ee69"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApiSignature::sign(c.params, "secret"), std::string(c.digest));
    }
}

TEST(ApiSignatureTest, VerifiesTheSigEntry) {
    FormParams params{{"b", "2"}, {"a", "1"}, {"sig", "d37cfe88ec8ff020e497f5197bf3ba1c"}};
    EXPECT_TRUE(ApiSignature::verify(params, "secret"));
    EXPECT_FALSE(ApiSignature::verify(params, "other"));
    params.set("a", "2");
    EXPECT_FALSE(ApiSignature::verify(params, "secret"));
    EXPECT_FALSE(ApiSignature::verify(FormParams{{"a", "1"}}, "secret"));
    // No client can sign a value that is not UTF-8.
    EXPECT_FALSE(ApiSignature::sign(FormParams{{"a", "\xC0\xAF"}}, "secret"));
}

TEST(ApiSignatureTest, SignsQueryTextsAsTheyStand) {
    // md5("a=2x=1secret"): the parts of the query sorted, values left encoded, nothing cut
    EXPECT_EQ(ApiSignature::signQuery("x=1&a=2", "secret"), "7e9ffd24a31436582b8598b8eb794df0");
    EXPECT_TRUE(ApiSignature::verifyQuery("x=1&a=2&sig=7e9ffd24a31436582b8598b8eb794df0", "secret"));
    EXPECT_FALSE(ApiSignature::verifyQuery("x=1&a=3&sig=7e9ffd24a31436582b8598b8eb794df0", "secret"));
    EXPECT_FALSE(ApiSignature::verifyQuery("x=1&a=2", "secret"));
    // The encoded form is what is signed: a%20b is not a b.
    EXPECT_NE(ApiSignature::signQuery("v=a%20b", "secret"), ApiSignature::signQuery("v=a b", "secret"));
}

TEST(ApiSignatureTest, Md5IsLowercaseHex) {
    EXPECT_EQ(ApiSignature::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
