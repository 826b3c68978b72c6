// Fonts by the names the screens use, and the metrics of the fixed face.
#include "platform/gfx/Font.h"
#include "platform/gfx/FixedFace.h"
#include "platform/gfx/FontRegistry.h"

#include <gtest/gtest.h>

namespace gfx {
namespace {

TEST(FontTest, AliasTableMapsClientNamesToInstalledFamilies) {
    struct {
        const char* name;
        const char* firstFamily;
        bool bold;
    } cases[] = {
        {"STHeitiSC-Light", "Noto Sans CJK SC", false}, {"STHeitiSC-Medium", "Noto Sans CJK SC", true},
        {"Heiti SC", "Noto Sans CJK SC", false},        {"Helvetica", "DejaVu Sans", false},
        {"Helvetica-Bold", "DejaVu Sans", true},        {"AmericanTypewriter", "DejaVu Sans Mono", false},
    };
    for (const auto& c : cases) {
        const auto font = Font::fontWithName(c.name, 13);
        ASSERT_TRUE(font) << c.name;
        EXPECT_EQ(font->fontName(), c.name);
        EXPECT_TRUE(font->familyName().starts_with(c.firstFamily)) << c.name;
        EXPECT_EQ(font->isBold(), c.bold) << c.name;
        EXPECT_EQ(font->pointSize(), 13);
        EXPECT_GT(font->lineHeight(), 13) << c.name;
    }
    EXPECT_FALSE(Font::fontWithName("Comic Sans", 12));
    EXPECT_FALSE(Font::fontWithName("helvetica", 12)); // names are exact
    EXPECT_EQ(Font::systemFont(12).fontName(), FontRegistry::kSystemFontName);
    EXPECT_TRUE(Font::boldSystemFont(12).isBold());
    EXPECT_EQ(Font::systemFont(12).withSize(20), Font::systemFont(20));
    EXPECT_NE(Font::systemFont(12), Font::fixedFont(12));
}

TEST(FontTest, FixedFaceMetricsAreFractionsOfTheSize) {
    const FontMetrics m = Font::fixedFont(16).metrics();
    EXPECT_EQ(m.ascent, 12);
    EXPECT_EQ(m.descent, 4);
    EXPECT_EQ(m.leading, 4);
    EXPECT_EQ(m.lineHeight(), 20);
    EXPECT_EQ(m.underlinePosition, 2);
    EXPECT_EQ(m.underlineThickness, 1);
    EXPECT_EQ(FixedFace::advance(U'a'), 0.5);
    EXPECT_EQ(FixedFace::advance(U'中'), 1);
    EXPECT_EQ(FixedFace::advance(U'あ'), 1);
    EXPECT_EQ(FixedFace::advance(U'Ａ'), 1); // full-width form
    EXPECT_EQ(FixedFace::advance(U'\u0301'), 0);
    EXPECT_EQ(FixedFace::advance(U'\u200d'), 0);
    EXPECT_EQ(FixedFace::advance(U'\n'), 0);
}

} // namespace
} // namespace gfx
