/*
 * Pins down the static text helpers of NSStringEx with fixed pairs of input and output: digests,
 * count texts, trimming, entity and URL escaping, number and date parsing, and encryption. Helpers
 * that can fail return either a value or nothing, and where the cause matters the tests look for a
 * phrase in error().message(). The date tests share a fixture that fixes the device time zone and
 * puts the old one back. The cipher tests prepare their input with NSDataBase64 and
 * NSDataExtension, so a fault in those two shows up here as well.
 */
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Categories/NSDataBase64.h"
#include "KLBaseLibs/Categories/NSDataExtension.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

TEST(NSStringExTest, Md5) {
    EXPECT_EQ(NSStringEx::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(NSStringEx::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(NSStringEx::md5("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_FALSE(NSStringEx::md5("\xED\xA0\x80").has_value()) << "a lone surrogate has no UTF-8 form";
}

TEST(NSStringExTest, CountTexts) {
    // Counts below 10000 stay plain digits, larger ones get a unit. 12345 keeps one decimal as
    // 1.2万, while 123456 keeps none. Halves go to the even neighbour: 1500000 is 1.5 and 2500000
    // is 2.5 million, and both read 2百万. A single digit before 亿 is padded with a space, and
    // beyond 9900000000 the text stays at 99亿 with a plus sign.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},
        {9999, "9999"},
        {10000, "1万"},
        {15000, "1.5万"},
        {12345, "1.2万"},
        {90000, "9万"},
        {123456, "12万"},
        {1000000, "1百万"},
        {1500000, "2百万"},
        {2500000, "2百万"},
        {12000000, "1千万"},
        {300000000, " 3亿"},
        {9900000000, "99亿"},
        {9900000001, "99亿＋"},
    };
    for (const auto& [count, expected] : cases) {
        EXPECT_EQ(NSStringEx::formatStringWithCountNum(count), expected) << count;
    }
    EXPECT_FALSE(NSStringEx::formatStringWithCountNum(-1).has_value());
}

TEST(NSStringExTest, Trimming) {
    EXPECT_EQ(NSStringEx::trim("\t 中文 内容  \r\n"), "中文 内容");
    EXPECT_EQ(NSStringEx::trim(""), "");
    // Line breaks and the blanks around them shrink to one space, and the wide blank U+3000 at the
    // end is stripped like an ordinary one.
    EXPECT_EQ(NSStringEx::stringTrimAsNewsfeed("  第一行\r\n第二行\n\n   第三行 \u3000"), "第一行 第二行 第三行");
    // Unlike trim, this one keeps a leading run of whitespace as a single space.
    EXPECT_EQ(NSStringEx::stringByTrimmingWhitespace("  \nword"), " word");
    EXPECT_EQ(NSStringEx::stringByTrimmingWhitespace("a \n b"), "a b");
    // Soft hyphens go in both forms, as the character U+00AD and as the entity &shy;.
    EXPECT_EQ(NSStringEx::stringByFilterForStatusFromRest("\u00ADa&shy;b\u00AD\u00AD"), "ab");
    // Three characters count as 4, which matches their UTF-16 code units: 1 + 1 + 2 for the emoji.
    EXPECT_EQ(NSStringEx::CountWord("a中😀"), 4u);
    EXPECT_EQ(NSStringEx::stringByReplaceString("a--b--c", "--", '+'), "a+b+c");
}

TEST(NSStringExTest, Entities) {
    EXPECT_EQ(NSStringEx::preParseER("<a href='x'>"), "&lt;a href=&apos;x&apos;&gt;");
    EXPECT_EQ(NSStringEx::preParseER("\"中\"&"), "&quot;中&quot;&amp;");
    EXPECT_EQ(NSStringEx::preParseERNotAt("<it's>"), "&lt;it's&gt;");
    for (const char* once : {"&amp;lt;", "&amp;gt;", "&amp;quot;", "&amp;amp;", "&amp;apos;"}) {
        // Adding 5 skips "&amp;", so "&amp;lt;" must become "&lt;" and not "<". Replacing &amp;
        // before the other entities would decode twice and fail here.
        EXPECT_EQ(NSStringEx::afterParseER(once), std::string("&") + (once + 5)) << "one level only: " << once;
    }
    // An ampersand that starts no complete entity passes through unchanged; "&apos" without its
    // semicolon stays as it is.
    EXPECT_EQ(NSStringEx::afterParseER("&&amp;&ap&apos"), "&&&ap&apos");
    EXPECT_EQ(NSStringEx::afterParseER("&lt;a href=&apos;x&apos;&gt;&quot;"), "<a href='x'>\"");
}

TEST(NSStringExTest, UrlValues) {
    // Slash, colon, plus, hyphen and space are escaped, while marks such as & = ? and ~ stay. The
    // result is therefore not a form that can carry any value inside a query.
    EXPECT_EQ(NSStringEx::urlEncode("a/b:c+d-e f!$&'()*,.;=?@_~中"), "a%2Fb%3Ac%2Bd%2De%20f!$&'()*,.;=?@_~%E4%B8%AD");
    // "%41 literal" shows that both encoders escape the percent sign itself; otherwise decoding
    // would turn it into "A literal".
    for (const std::string original : {"a b&c=d/e", "中文 😀", "%41 literal", "x~y_z-"}) {
        EXPECT_EQ(NSStringEx::urlDecode(*NSStringEx::urlEncode2(original)), original);
        EXPECT_EQ(NSStringEx::urlDecode(*NSStringEx::urlEncode(original)), original);
    }
    EXPECT_EQ(NSStringEx::urlDecode("a+b%2fc"), "a+b/c") << "no plus-to-space here";
    // The last two have valid hex digits but bytes that form no UTF-8 text: FF never occurs in it,
    // and E4 B8 is only the first two bytes of a three-byte character.
    const std::pair<const char*, const char*> broken[] = {
        {"%", "cut short"}, {"%4", "cut short"}, {"%zz", "not hex"}, {"%FF", "not UTF-8"}, {"%E4%B8", "not UTF-8"}};
    for (const auto& [text, reason] : broken) {
        const auto decoded = NSStringEx::urlDecode(text);
        // The assertion leaves the test on an unexpected success, so error() is read only when
        // there is an error.
        ASSERT_FALSE(decoded.has_value()) << text;
        EXPECT_THAT(decoded.error().message(), testing::HasSubstr(reason)) << text;
    }
    // The separators = and & are dropped and the rest is percent-encoded, leaving one unbroken
    // token.
    EXPECT_EQ(NSStringEx::queryIdentifier("a=1&b=中"), "a1b%E4%B8%AD");
}

TEST(NSStringExTest, GetParameter) {
    const std::string query = "uid=42&name=%E4%B8%AD&empty=&last=end";
    EXPECT_EQ(NSStringEx::getParameter(query, "uid"), "42");
    // Values come back still percent-encoded; decoding is left to the caller.
    EXPECT_EQ(NSStringEx::getParameter(query, "name"), "%E4%B8%AD");
    EXPECT_EQ(NSStringEx::getParameter(query, "empty"), "");
    EXPECT_EQ(NSStringEx::getParameter(query, "last"), "end");
    EXPECT_FALSE(NSStringEx::getParameter(query, "none").has_value());
    EXPECT_EQ(NSStringEx::getParameter("x=1&uid", "uid"), "") << "a name at the very end reads as empty";
}

TEST(NSStringExTest, StringToNumber) {
    // The kind of number follows from the text: an int where it fits, a 64-bit integer for
    // 600000001234, and a double for fractions and for whole numbers beyond 64 bits, such as the
    // twenty nines.
    const std::pair<const char*, base::Value> numbers[] = {
        {"12", base::Value(12)},     {"-7", base::Value(-7)},  {"600000001234", base::Value(int64_t{600000001234})},
        {"3.25", base::Value(3.25)}, {".5", base::Value(0.5)}, {"99999999999999999999", base::Value(1e20)},
    };
    for (const auto& [textValue, expected] : numbers) {
        EXPECT_EQ(NSStringEx::stringToNumber(textValue), expected) << textValue;
    }
    // The whole text has to be a number: blanks, trailing letters, exponents and a sign or point
    // without digits give nothing.
    for (const char* bad : {"", "-", ".", "12abc", " 12", "1.2.3", "1e5", "abc"}) {
        EXPECT_FALSE(NSStringEx::stringToNumber(bad).has_value()) << bad;
    }
}

TEST(NSStringExTest, JoinedDictionary) {
    const base::Dictionary entries{{"a", 1}, {"b", "x"}};
    EXPECT_EQ(NSStringEx::componentsJoinedByDictionary(entries, "&"), "a=1&b=x");
    EXPECT_EQ(NSStringEx::componentsJoinedByDictionary(entries, "，"), "a=1，b=x");
    // An empty dictionary gives no value rather than an empty string.
    EXPECT_FALSE(NSStringEx::componentsJoinedByDictionary({}, "&").has_value());
    EXPECT_EQ(NSStringEx::queryStringFromQueryDictionary(entries, false), "a=1&b=x");
    // The flag turns on percent-encoding of the values, so the space becomes %20.
    EXPECT_EQ(NSStringEx::queryStringFromQueryDictionary({{"q", "a b"}}, true), "q=a%20b");
}

// Fixes the device time zone to Shanghai so that parsed and printed dates do not depend on the
// machine running the tests.
class NSStringExDateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old zone is saved before the assertion, because TearDown runs even when SetUp fails
        // and needs it.
        zone_ = base::Date::deviceTimeZone();
        ASSERT_TRUE(base::Date::setDeviceTimeZone("Asia/Shanghai"));
    }
    void TearDown() override { base::Date::setDeviceTimeZone(zone_); }

    static std::string shown(const std::optional<base::Date>& date) {
        return date ? date->format("yyyy-MM-dd HH:mm:ss") : "none";
    }
    // Dereferences the parse result unchecked, so the text must be a valid date in exactly this
    // form.
    static base::Date at(const char* textValue) { return *base::Date::parse(textValue, "yyyy-MM-dd HH:mm:ss"); }

private:
    std::string zone_;
};

// Feed dates carry no year. They take the year of the given day, or the year before if that would
// put them on a later day. The comparison is by day: 23:00 on the same date stays in 2013 although
// it is only 10:00, but 06-16 seen on 06-15 falls back to 2012.
TEST_F(NSStringExDateTest, FeedDatesNeverLieAfterToday) {
    const base::Date newYear = at("2013-01-01 10:00:00");
    EXPECT_EQ(shown(NSStringEx::dateFromFeedFormat("12-31 23:59", newYear)), "2012-12-31 23:59:00");
    EXPECT_EQ(shown(NSStringEx::dateFromFeedFormat("1-1 9:05", newYear)), "2013-01-01 09:05:00");
    EXPECT_EQ(shown(NSStringEx::dateFromFeedFormat("01-01 23:00", newYear)), "2013-01-01 23:00:00")
        << "later today is still this year";
    const base::Date june = at("2013-06-15 12:00:00");
    EXPECT_EQ(shown(NSStringEx::dateFromFeedFormat("06-16 08:00", june)), "2012-06-16 08:00:00");
    EXPECT_EQ(shown(NSStringEx::dateFromFeedFormat("003-005 08:07", june)), "2013-03-05 08:07:00");
    for (const char* bad : {"12-31", "12-31 23:59:00", "13-01 00:00", "02-30 10:00", "", "a-b c:d"}) {
        EXPECT_FALSE(NSStringEx::dateFromFeedFormat(bad, june).has_value()) << bad;
    }
}

TEST_F(NSStringExDateTest, ServerFormats) {
    EXPECT_EQ(shown(NSStringEx::dateFromStatusFormat("2013-02-28 14:05:09")), "2013-02-28 14:05:09");
    EXPECT_EQ(shown(NSStringEx::dateFromAlbumFormat("2012-9-12")), "2012-09-12 00:00:00");
    EXPECT_EQ(shown(NSStringEx::dateFromStringyyyyMMddHHmmss("20120912083000")), "2012-09-12 08:30:00");
    // The separators must match exactly, the seconds are required, and a day missing from the
    // calendar is refused rather than carried over into March.
    for (const char* bad : {"2013-02-28  14:05:09", "2013-02-28 14:05", "2013-02-30 10:00:00", "2013-02-28T14:05:09"}) {
        EXPECT_FALSE(NSStringEx::dateFromStatusFormat(bad).has_value()) << bad;
    }
    EXPECT_FALSE(NSStringEx::dateFromAlbumFormat("2012-09").has_value());
    EXPECT_FALSE(NSStringEx::dateFromStringyyyyMMddHHmmss("2012-09-12").has_value());
}

TEST(NSStringExCipherTest, AesTexts) {
    const std::string key = "0123456789abcdef";
    const auto encrypted = NSStringEx::AES128EncryptWithKey("用户的密钥 secret", key);
    ASSERT_TRUE(encrypted.has_value());
    // Encryption takes the raw key, decryption the same key in Base64.
    const std::string base64Key = NSDataBase64::base64Encode(std::vector<uint8_t>(key.begin(), key.end()));
    EXPECT_EQ(NSStringEx::AES128DecryptWithKey(*encrypted, base64Key), "用户的密钥 secret");
    EXPECT_FALSE(NSStringEx::AES128DecryptWithKey(*encrypted, NSDataBase64::base64Encode(std::vector<uint8_t>(16, 7))));
    EXPECT_FALSE(NSStringEx::AES128DecryptWithKey("not base64 at all", base64Key));
    // Long results use the engine's Base64 form with CR LF line breaks.
    const auto longer = NSStringEx::AES128EncryptWithKey(std::string(100, 'x'), key);
    EXPECT_NE(longer->find("\r\n"), std::string::npos);

    const std::vector<uint8_t> hello{'h', 'e', 'l', 'l', 'o'};
    // stringByDecodeAes takes no key, so the key used for sealing here has to equal the one it
    // applies by itself.
    const auto sealed = NSDataExtension::AES128EncryptWithKey(hello, "kelvor-aes-key16");
    EXPECT_EQ(NSStringEx::stringByDecodeAes(NSDataBase64::base64Encode(*sealed)), "hello");
    // Five bytes are no whole cipher block.
    const std::string partBlock = NSDataBase64::base64Encode(std::vector<uint8_t>(5, 1));
    EXPECT_THAT(NSStringEx::stringByDecodeAes(partBlock).error().message(), testing::HasSubstr("does not decrypt"));
    // The UTF-8 bytes of one Chinese character decrypt properly but are refused afterwards, since
    // the result has to be ASCII.
    const std::vector<uint8_t> wide{0xE4, 0xB8, 0xAD};
    const auto wideSealed = NSDataExtension::AES128EncryptWithKey(wide, "kelvor-aes-key16");
    EXPECT_THAT(NSStringEx::stringByDecodeAes(NSDataBase64::base64Encode(*wideSealed)).error().message(),
                testing::HasSubstr("not ASCII"));
}

TEST(NSStringExCipherTest, Base64LineLengths) {
    EXPECT_EQ(NSStringEx::base64Encoding("abcdefghijkl"), "YWJjZGVmZ2hpamts");
    EXPECT_EQ(NSStringEx::base64EncodingWithLineLength("abcdefghijkl", 8), "YWJjZGVm\nZ2hpamts\n");
    // Lines are only broken after whole groups of four characters, so a length of 6 acts like 8. A
    // broken text also ends in a newline, whereas one shorter than the line length gets none.
    EXPECT_EQ(NSStringEx::base64EncodingWithLineLength("abcdefghijkl", 6), "YWJjZGVm\nZ2hpamts\n");
    EXPECT_EQ(NSStringEx::base64EncodingWithLineLength("abcdefghi", 100), "YWJjZGVmZ2hp");
}

TEST(NSStringExCipherTest, AzDGCryptCanBeUndone) {
    // 2013-01-01 00:00 UTC: 378691200 s after the reference date, 378691200 % 3200 = 0.
    const base::Date now(1356998400.0);
    const auto scrambled = NSStringEx::AzDGCrypt("uid=42", "key", now);
    ASSERT_TRUE(scrambled.has_value());
    std::vector<uint8_t> buffer = NSDataBase64::dataFromBase64String(*scrambled);
    // Each of the six input bytes becomes two: a mask byte and the text byte XORed with it.
    ASSERT_EQ(buffer.size(), 12u);
    const std::string keyDigest = *NSStringEx::md5("key");
    const std::string random = *NSStringEx::md5("0");
    std::string plain;
    // Undoes the outer layer first: the whole buffer was XORed with the 32 hex characters of the
    // key's digest, repeated.
    for (size_t j = 0; j < buffer.size(); ++j) {
        buffer[j] ^= static_cast<uint8_t>(keyDigest[j % 32]);
    }
    // In each pair the first byte is the mask, a character of the digest of "0", the remainder
    // worked out above; XOR with the second byte gives back the text.
    for (size_t i = 0; i < buffer.size(); i += 2) {
        EXPECT_EQ(buffer[i], static_cast<uint8_t>(random[(i / 2) % 32]));
        plain += static_cast<char>(buffer[i + 1] ^ buffer[i]);
    }
    EXPECT_EQ(plain, "uid=42");
    EXPECT_FALSE(NSStringEx::AzDGCrypt("\xFF", "key", now).has_value());
}

} // namespace
