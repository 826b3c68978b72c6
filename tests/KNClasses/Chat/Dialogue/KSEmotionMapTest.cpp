// Emoticon codes of a chat text as picture markup, and the bubble that the tool helper measures for it.

#include "KNClasses/Chat/Dialogue/KSEmotionMap.h"

#include "KCCommon/KSToolHelper.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLBundle.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Text.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/StyledText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Gives the tests a resource folder of their own that holds pictures for two codes, (微笑) and
// [al06]. A picture is found by the MD5 of the whole code, brackets included, plus ".gif", so
// other codes such as (大笑) have no file here and must come back as text.
class KSEmotionMapTest : public ::testing::Test {
protected:
    // The folder has to be in place before a test body looks up a code, and the files only need to
    // exist: three bytes are enough, because the markup carries a fixed size.
    KSEmotionMapTest() {
        KLBundle::setResourcePath(bundle.path());
        std::filesystem::create_directories(bundle.path() / "emoticons");
        for (const char* code : {"(微笑)", "[al06]"}) {
            const auto file = bundle.path() / "emoticons" / (*NSStringEx::md5(code) + ".gif");
            EXPECT_TRUE(base::AtomicFile::write(file, base::Bytes{'G', 'I', 'F'}));
        }
    }
    // The resource path is static and outlives the fixture, so it goes back to the source tree's
    // resources before the temporary folder is removed with its member.
    ~KSEmotionMapTest() override { KLBundle::setResourcePath(testsupport::sourcePath("resources")); }

    // Builds the path by the same rule as the constructor, so an expected tag names the file that
    // was written there.
    std::string pictureOf(const std::string& code) const {
        return (bundle.path() / "emoticons" / (*NSStringEx::md5(code) + ".gif")).string();
    }

    testsupport::TempDir bundle;
};

TEST_F(KSEmotionMapTest, KnownCodesBecomePicturesEverywhere) {
    const std::string smile = KSEmotionMap::imageTag(pictureOf("(微笑)"));
    // The markup is spelled out only here; the other expectations are built with imageTag and rest
    // on this check.
    EXPECT_EQ(smile, "<img width=\"19\" height=\"19\" class=\"emotionImage\" src=\"" + pictureOf("(微笑)") + "\"/>");
    EXPECT_EQ(KSEmotionMap::transBaseSymbol("(微笑)", "早(微笑)好(微笑)"), "早" + smile + "好" + smile);
    EXPECT_EQ(KSEmotionMap::transAliSymbol("[al06]", "[al06]!"), KSEmotionMap::imageTag(pictureOf("[al06]")) + "!");
    // Without a picture the text stays as typed.
    EXPECT_EQ(KSEmotionMap::transBaseSymbol("(大笑)", "哈(大笑)"), "哈(大笑)");
    EXPECT_EQ(KSEmotionMap::transBaseSymbol("(没有)", "(没有)"), "(没有)");
}

TEST_F(KSEmotionMapTest, ABubbleHoldsItsPicturesWhole) {
    const auto& helper = KSToolHelper::sharedInstance();
    const auto markup = [&](std::string typed) {
        typed = KSEmotionMap::transAliSymbol("[al06]", KSEmotionMap::transBaseSymbol("(微笑)", typed));
        // The conversation screen shortens the bundle's path to the labels' scheme.
        return base::text::replaceAll(typed, bundle.path().string(), "bundle:/");
    };
    // Stops the test if the codes were not turned into pictures, since the sizes below would then
    // be those of plain text.
    ASSERT_TRUE(base::text::contains(markup("(微笑)"), "src=\"bundle://"));
    for (const bool fixedFace : {true, false}) {
        // The scope lasts for one pass of the loop: the first pass measures with the fixed face,
        // the second without it.
        std::optional<gfx::FontRegistry::FixedFaceScope> fixed;
        if (fixedFace) {
            fixed.emplace();
        }
        // Nine pictures of 19 points come to 171 before any spacing, near the limit of 200, where
        // an error in measuring would show as a wrapped or cut line.
        for (const std::string typed :
             {"(微笑)[al06]", "ok(微笑)[al06]", "(微笑)(微笑)(微笑)(微笑)(微笑)(微笑)(微笑)(微笑)(微笑)"}) {
            const std::string text = markup(typed);
            const gfx::Size bubble = helper.calculateSize(text, 200, 16);
            // The label draws the markup at the bubble's width.
            auto shown = *gfx::StyledText::fromXHTML(text, true, true);
            shown.setFont(gfx::Font::systemFont(16));
            // The width must be set before the height is read, because the height depends on where
            // the lines break.
            shown.setWidth(bubble.width);
            EXPECT_LE(shown.size().width, bubble.width) << typed << (fixedFace ? " fixed face" : "");
            EXPECT_LE(shown.height(), bubble.height) << typed;
            // The measured width may pass the limit of 200 by the 3.2 points that the helper adds
            // to a text's own width.
            EXPECT_LE(bubble.width, 200 + 3.2) << typed;
        }
    }
    // Text without pictures keeps its measure.
    gfx::FontRegistry::FixedFaceScope fixed;
    // Six letters of 8 points make 48, and 3.2 is added to the width only.
    EXPECT_EQ(helper.calculateSize("okSYSY", 200, 16), gfx::Size(48 + 3.2, 20));
}

TEST_F(KSEmotionMapTest, CodesAreFoundInOneScan) {
    using Codes = std::vector<std::string>;
    EXPECT_EQ(KSEmotionMap::extraBaseSymbolsFromContent(""), Codes{});
    // A doubled opening bracket belongs to the code; an unclosed rest is dropped; repeats stay.
    EXPECT_EQ(KSEmotionMap::extraBaseSymbolsFromContent("a((微笑)b(x)[y](open"), (Codes{"((微笑)", "(x)"}));
    EXPECT_EQ(KSEmotionMap::extraBaseSymbolsFromContent("(a)(a)"), (Codes{"(a)", "(a)"}));
    // The square bracket scan skips "(x)" and drops the unclosed "[b".
    EXPECT_EQ(KSEmotionMap::extraALiSymbolsFromContent("(x)[al06] [b"), Codes{"[al06]"});
}

TEST_F(KSEmotionMapTest, DisplayMarkupHasPicturesUnderTheLabelSchemes) {
    const std::string smile = KSEmotionMap::imageTag("bundle://emoticons/" + *NSStringEx::md5("(微笑)") + ".gif");
    const std::string ali = KSEmotionMap::imageTag("bundle://emoticons/" + *NSStringEx::md5("[al06]") + ".gif");
    struct Case {
        std::string text;
        std::string markup;
    };
    const std::vector<Case> cases{
        {"早(微笑)好(微笑)", "早" + smile + "好" + smile},
        {"(微笑)[al06](没有)[", smile + ali + "(没有)["},
        // "((微笑)" is one code without a picture.
        {"((微笑)", "((微笑)"},
        // The resource path written as plain text is shortened too.
        {"见 " + bundle.path().string() + "/a", "见 bundle://a"},
    };
    // Unlike the two trans calls, preParseEmotion finds the codes itself and also shortens the
    // path, so one call is compared with the finished markup.
    for (const auto& c : cases) {
        EXPECT_EQ(KSEmotionMap::preParseEmotion(c.text), c.markup) << c.text;
    }
}

} // namespace
