#include "server/MarkupText.h"

#include <gtest/gtest.h>

namespace server {
namespace {

// Pages and stanzas differ only in how they name the apostrophe; every other character passes as it is,
// multi-byte text included.
TEST(MarkupTextTest, SpecialCharactersBecomeEntitiesForEachContext) {
    struct Case {
        std::string_view text;
        std::string_view html;
        std::string_view xml;
    };
    const Case cases[] = {
        {"", "", ""},
        {"凯沃 plain", "凯沃 plain", "凯沃 plain"},
        {"a&b<c>d", "a&amp;b&lt;c&gt;d", "a&amp;b&lt;c&gt;d"},
        {"say \"hi\"", "say &quot;hi&quot;", "say &quot;hi&quot;"},
        {"it's", "it&#39;s", "it&apos;s"},
        {"&amp;", "&amp;amp;", "&amp;amp;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escapedForHtml(c.text), c.html) << c.text;
        EXPECT_EQ(escapedForXml(c.text), c.xml) << c.text;
    }
}

} // namespace
} // namespace server
