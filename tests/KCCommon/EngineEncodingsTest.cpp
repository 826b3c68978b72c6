/*
 * Checks the engine's encoders and decoders as plain function calls, with no server or fixture, by
 * comparing results with literal expected text. Dates and property lists are also taken through a
 * round trip, so that reader and writer must agree with each other as well as with the literals.
 * Bad input is part of the contract: dates and property lists answer with an empty optional, the
 * string functions with an empty string.
 */
#include "KCCommon/Netvane/NSDateRFC1123.h"
#include "KCCommon/Netvane/NSDictionaryRequestEncoding.h"
#include "KCCommon/Netvane/NSStringNetvaneKitAdditions.h"

#include "KLBaseLibs/KLPropertyList.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(EngineEncodingsTest, HttpDates) {
    const base::Date expected(784111777.0); // Sun, 06 Nov 1994 08:49:37 GMT
    // The three accepted spellings name the same second, including one with a two-digit year and
    // one with no zone; only the first is ever written.
    EXPECT_EQ(NSDateRFC1123::dateFromRFC1123("Sun, 06 Nov 1994 08:49:37 GMT"), expected);
    EXPECT_EQ(NSDateRFC1123::dateFromRFC1123("Sunday, 06-Nov-94 08:49:37 GMT"), expected);
    EXPECT_EQ(NSDateRFC1123::dateFromRFC1123("Sun Nov 6 08:49:37 1994"), expected);
    EXPECT_EQ(NSDateRFC1123::rfc1123String(expected), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(NSDateRFC1123::dateFromRFC1123(NSDateRFC1123::rfc1123String(base::Date(1361234567.0))),
              base::Date(1361234567.0));
    for (const char* bad : {"", "yesterday", "Sun, 32 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994"}) {
        EXPECT_FALSE(NSDateRFC1123::dateFromRFC1123(bad).has_value()) << bad;
    }
    EXPECT_FALSE(NSDateRFC1123::dateFromRFC1123(std::nullopt).has_value());
}

TEST(EngineEncodingsTest, UrlForm) {
    EXPECT_EQ(NSDictionaryRequestEncoding::urlEncodedKeyValueString({{"a", "b c"}}), "a=b%20c");
    EXPECT_EQ(NSDictionaryRequestEncoding::urlEncodedKeyValueString({{"a", 5}}), "a=5");
    EXPECT_EQ(NSDictionaryRequestEncoding::urlEncodedKeyValueString({}), "");
    EXPECT_EQ(NSDictionaryRequestEncoding::urlEncodedKeyValueString({{"k y", "中/?"}, {"n", 1.5}}),
              "k%20y=%E4%B8%AD%2F%3F&n=1.5");
}

TEST(EngineEncodingsTest, JsonAndPropertyListBodies) {
    const base::Dictionary fields{{"name", "小明 & <co>"}, {"count", 3}, {"ok", true}, {"ids", base::Array{1, 2}}};
    const std::string json = NSDictionaryRequestEncoding::jsonEncodedKeyValueString(fields);
    // Keys come out in sorted order whatever order the fields were given in, and the text stays
    // unescaped UTF-8.
    EXPECT_EQ(json, R"({"count":3,"ids":[1,2],"name":"小明 & <co>","ok":true})");

    const auto plist = NSDictionaryRequestEncoding::plistEncodedKeyValueString(fields);
    ASSERT_TRUE(plist.has_value());
    EXPECT_NE(plist->find("\t<key>name</key>\n\t<string>小明 &amp; &lt;co&gt;</string>\n"), std::string::npos);
    EXPECT_NE(plist->find("<true/>"), std::string::npos);
    EXPECT_EQ(KLPropertyList::read(*plist), base::Value(fields)) << "what is written reads back";
    // One null value fails the whole encoding; the key is not silently dropped.
    EXPECT_FALSE(NSDictionaryRequestEncoding::plistEncodedKeyValueString({{"gone", nullptr}}).has_value());
}

TEST(EngineEncodingsTest, Strings) {
    EXPECT_EQ(NSStringNetvaneKitAdditions::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(NSStringNetvaneKitAdditions::urlEncodedString("aZ9-_.~ ?!@#$^&%*+,:;='\"`<>()[]{}/\\|中"),
              "aZ9-_.~%20%3F%21%40%23%24%5E%26%25%2A%2B%2C%3A%3B%3D%27%22%60%3C%3E%28%29%5B%5D%7B%7D%2F%5C%7C"
              "%E4%B8%AD");
    // A lone 0xFF byte is not UTF-8, so nothing is encoded.
    EXPECT_EQ(NSStringNetvaneKitAdditions::urlEncodedString("\xFF"), "");
    EXPECT_EQ(NSStringNetvaneKitAdditions::urlDecodedString("a+b%20c%E4%B8%AD"), "a b c中");
    // Two of the three bytes of 中 decode to nothing, not to a partial character.
    EXPECT_EQ(NSStringNetvaneKitAdditions::urlDecodedString("%E4%B8"), "");
    EXPECT_EQ(NSStringNetvaneKitAdditions::urlDecodedString("100%"), "");

    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string uuid = NSStringNetvaneKitAdditions::uniqueString();
        ASSERT_EQ(uuid.size(), 36u);
        // Eight digits, a dash, four digits and a dash put the version digit at index 14.
        EXPECT_EQ(uuid[14], '4');
        EXPECT_EQ(uuid.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 50u);
}

} // namespace
