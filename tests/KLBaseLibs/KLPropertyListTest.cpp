/*
 * Reads XML property lists into base::Value and writes them back, checking the mapping of each
 * element kind, the refusal of malformed lists and the exact text written. Reading and writing
 * both return nothing on failure, so results are checked before use. The last test joins the two
 * directions by reading back what it wrote.
 */
#include "KLBaseLibs/KLPropertyList.h"

#include <gtest/gtest.h>

namespace {

TEST(KLPropertyListTest, ReadsEveryKind) {
    const auto value = KLPropertyList::read(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
    <key>URLMap</key>
    <dict>
        <key>m.kelvor.test</key>
        <dict><key>/home/{ownerId}</key><dict><key>showType</key><string>modalView</string></dict></dict>
    </dict>
    <key>list</key>
    <array><integer>-12</integer><real>2.5</real><true/><false/><data>AAEC</data><string></string></array>
    <key>when</key><date>2013-01-01T00:00:00Z</date>
    <key>text</key><string>a &amp; b &lt; 中</string>
</dict>
</plist>)");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ((*value)["URLMap"]["m.kelvor.test"]["/home/{ownerId}"]["showType"], base::Value("modalView"));
    // Array items keep their order and kind: the Base64 text AAEC becomes the bytes 0, 1, 2, and
    // an empty string element stays an empty string instead of null.
    EXPECT_EQ((*value)["list"],
              base::Value(base::Array{-12, 2.5, true, false, base::Value(base::Bytes{0, 1, 2}), base::Value("")}));
    // A date is read as a double holding seconds since 1970 in UTC.
    EXPECT_EQ((*value)["when"], base::Value(1356998400.0));
    EXPECT_EQ((*value)["text"], base::Value("a & b < 中"));
}

TEST(KLPropertyListTest, RefusesBrokenLists) {
    // Among these are a key without a value, a string where a key belongs, trailing letters in a
    // number, a second root value and an unknown element.
    for (const char* bad : {"", "<plist>", "<plist><dict><key>a</key></dict></plist>",
                            "<plist><dict><string>a</string><string>b</string></dict></plist>",
                            "<plist><integer>12x</integer></plist>", "<plist><real></real></plist>",
                            "<plist><dict/><dict/></plist>", "<other><dict/></other>", "<plist><set/></plist>"}) {
        EXPECT_FALSE(KLPropertyList::read(bad).has_value()) << bad;
    }
    // Three hundred arrays nested in each other and never closed must end in a refusal.
    std::string deep = "<plist>";
    for (int i = 0; i < 300; ++i) {
        deep += "<array>";
    }
    EXPECT_FALSE(KLPropertyList::read(deep).has_value());
}

TEST(KLPropertyListTest, WritesWhatItReads) {
    const base::Value value(base::Dictionary{{"a", base::Array{}}, {"b", base::Dictionary{}}, {"c", 0.1}, {"d", -3}});
    const auto written = KLPropertyList::write(value);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                        "\t<key>a</key>\n\t<array/>\n\t<key>b</key>\n\t<dict/>\n\t<key>c</key>\n\t<real>0.1</real>\n"
                        "\t<key>d</key>\n\t<integer>-3</integer>\n</dict>\n</plist>\n");
    EXPECT_EQ(KLPropertyList::read(*written), value);
    // A property list has no element for null, so writing fails as a whole rather than leaving the
    // item out.
    EXPECT_FALSE(KLPropertyList::write(base::Value(base::Array{nullptr})).has_value());
}

} // namespace
