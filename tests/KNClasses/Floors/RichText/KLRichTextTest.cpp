// The markup engine's rich text: marked-up texts give the processed text with a placeholder per picture, link
// ranges shifted around the placeholders, pictures standing on the font's descent, and a size and line count
// for a width.

#include "KNClasses/Floors/RichText/KLRichText.h"

#include "tests/KNClasses/Floors/RichText/RichTextFixture.h"

#include <gtest/gtest.h>

namespace {

class KLRichTextTest : public testsupport::RichTextTest {};

TEST_F(KLRichTextTest, LinksAndPlaceholders) {
    const struct {
        const char* markup;
        const char16_t* text;
        std::vector<std::pair<size_t, size_t>> links;
    } cases[] = {
        {"", u" ", {}},
        {"hi @小明(123) there", u"hi @小明 there", {{3, 3}}},
        // A link after a picture starts one later; two pictures at one place move it by two.
        {"(微笑)ab http://t.kelvor.cn/x", u"\uFFFCab http://t.kelvor.cn/x", {{4, 20}}},
        {"a(微笑)(微笑)http://t.kelvor.cn/y", u"a\uFFFC\uFFFChttp://t.kelvor.cn/y", {{3, 20}}},
        // A picture at the very end becomes the last character.
        {"@甲(1)ab(微笑)", u"@甲ab\uFFFC", {{0, 2}}},
    };
    for (const auto& c : cases) {
        KLRichText rich;
        rich.buildWithOriginString(c.markup);
        ASSERT_TRUE(rich.text()) << c.markup;
        EXPECT_EQ(rich.text()->string(), std::u16string(c.text)) << c.markup;
        std::vector<std::pair<size_t, size_t>> links;
        for (const auto& link : rich.linkLocations()) {
            links.emplace_back(link.range.location, link.range.length);
            // The link colour covers exactly the link.
            EXPECT_EQ(rich.text()->attributesAt(link.range.location).foregroundColor, rich.linkcolor());
            EXPECT_EQ(rich.text()->attributesAt(link.range.end() - 1).foregroundColor, rich.linkcolor());
            if (link.range.location > 0) {
                EXPECT_NE(rich.text()->attributesAt(link.range.location - 1).foregroundColor, rich.linkcolor());
            }
        }
        EXPECT_EQ(links, c.links) << c.markup;
        // Every placeholder carries one unit's delegate.
        size_t delegates = 0;
        for (size_t i = 0; i < rich.text()->length(); ++i) {
            if (rich.text()->string()[i] == gfx::AttributedString::kObjectReplacementCharacter) {
                ASSERT_TRUE(rich.text()->attributesAt(i).runDelegate) << c.markup;
                ++delegates;
            }
        }
        EXPECT_EQ(delegates, rich.images().size()) << c.markup;
        EXPECT_EQ(rich.emotions().size(), rich.images().size());
        EXPECT_EQ(rich.originString(), c.markup);
    }
}

TEST_F(KLRichTextTest, PicturesStandOnTheDescentAndABuildReplacesTheLast) {
    KLRichText rich;
    rich.buildWithOriginString("ab(微笑)");
    ASSERT_EQ(rich.images().size(), 1u);
    const auto& unit = *rich.images().front();
    EXPECT_EQ(unit.fontDescent, rich.font().descent());
    EXPECT_EQ(unit.descent(), rich.font().descent());
    EXPECT_EQ(unit.ascent() + unit.descent(), unit.boxSize().height);
    EXPECT_GT(unit.width(), 0);

    rich.buildWithOriginString("x @乙(2)");
    KLRichText once;
    once.buildWithOriginString("x @乙(2)");
    EXPECT_EQ(rich.text(), once.text());
    EXPECT_TRUE(rich.images().empty());
    EXPECT_EQ(rich.linkLocations().size(), 1u);
}

TEST_F(KLRichTextTest, SizeAndLinesForAWidth) {
    KLRichText rich;
    rich.setFont(gfx::Font::systemFont(16));
    rich.buildWithOriginString(std::string(30, 'a'));
    const int height = rich.sizeFit({100, 1000});
    EXPECT_EQ(rich.frame(), gfx::Rect(0, 0, rich.frame().width(), height));
    EXPECT_LE(rich.frame().width(), 100);
    // 12 letters of 8 points a line: three lines of the fixed line height.
    EXPECT_EQ(rich.totalLines(), 3);
    EXPECT_EQ(height, static_cast<int>(std::ceil(3 * (kLine + 3.5))));
    EXPECT_EQ(rich.sizeFit({100, 1000}, 1), static_cast<int>(std::ceil(kLine + 3.5)));
    EXPECT_EQ(KLRichText().sizeFit({100, 100}), 0);
    EXPECT_EQ(KLRichText().totalLines(), 0);
}

} // namespace
