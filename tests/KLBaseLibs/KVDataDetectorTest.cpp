// Link and telephone detection: what becomes a link, where it ends, the URL it stands for, and the ranges in
// UTF-16 units that the text layout uses.
#include "KLBaseLibs/KVDataDetector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint64_t kBoth = KVTextCheckingTypeLink | KVTextCheckingTypePhoneNumber;

struct Case {
    const char* text;
    uint64_t types;
    std::vector<KVTextLink> expected;
};

KVTextLink link(size_t location, size_t length, std::string url) {
    return {KVTextCheckingTypeLink, {location, length}, std::move(url)};
}
KVTextLink phone(size_t location, size_t length, std::string url) {
    return {KVTextCheckingTypePhoneNumber, {location, length}, std::move(url)};
}

TEST(KVDataDetectorTest, FindsLinksAndNumbersWithTheirRangesAndUrls) {
    const std::vector<Case> cases = {
        // A link ends where Chinese text resumes.
        {"访问http://kelvor.com/a?b=1看看", kBoth, {link(2, 23, "http://kelvor.com/a?b=1")}},
        {"Go to www.kelvor.com.", kBoth, {link(6, 14, "http://www.kelvor.com")}},
        {"(see kelvor.cn/x)", kBoth, {link(5, 11, "http://kelvor.cn/x")}},
        {"wiki https://a.org/A_(b) ok", kBoth, {link(5, 19, "https://a.org/A_(b)")}},
        {"mail me@kelvor.com now", kBoth, {link(5, 13, "mailto:me@kelvor.com")}},
        {"电话13812345678", kBoth, {phone(2, 11, "tel:13812345678")}},
        {"call +86 138-1234-5678.", kBoth, {phone(5, 17, "tel:+8613812345678")}},
        {"(010) 8888 6666", kBoth, {phone(0, 15, "tel:01088886666")}},
        // Ranges count UTF-16 units: the emoji before the link takes two.
        {"😀 a.com", kBoth, {link(3, 5, "http://a.com")}},
        // Digits inside a link stay part of the link.
        {"http://a.com/13812345678", kBoth, {link(0, 24, "http://a.com/13812345678")}},
        {"a.com 13812345678", kBoth, {link(0, 5, "http://a.com"), phone(6, 11, "tel:13812345678")}},
        {"a.com 13812345678", KVTextCheckingTypeLink, {link(0, 5, "http://a.com")}},
        {"a.com 13812345678", KVTextCheckingTypePhoneNumber, {phone(6, 11, "tel:13812345678")}},
        // Not links or numbers.
        {"on 2012-12-12 at home", kBoth, {}},
        {"code 123456", kBoth, {}},
        {"id 1234567890123456", kBoth, {}},
        {"file.txt and v1.2", kBoth, {}},
        {"a.com 13812345678", 0, {}},
        {"", kBoth, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KVDataDetector(c.types).matches(c.text), c.expected) << c.text;
    }
}

TEST(KVDataDetectorTest, IllFormedTextIsSearchedWithoutHarm) {
    const std::string text = std::string("\xff\xfe a.com ") + "\xc3";
    const auto found = KVDataDetector(kBoth).matches(text);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].url, "http://a.com");
}

} // namespace
