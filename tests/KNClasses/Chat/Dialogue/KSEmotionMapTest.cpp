// Emoticon codes of a chat text as picture markup, and the bubble that the tool helper measures for it.

#include "KNClasses/Chat/Dialogue/KSEmotionMap.h"

#include "KCCommon/KSToolHelper.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLBundle.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Text.h"
#include "platform/gfx/FontRegistry.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class KSEmotionMapTest : public ::testing::Test {
protected:
    KSEmotionMapTest() {
        KLBundle::setResourcePath(bundle.path());
        std::filesystem::create_directories(bundle.path() / "emoticons");
        for (const char* code : {"(微笑)", "[al06]"}) {
            const auto file = bundle.path() / "emoticons" / (*NSStringEx::md5(code) + ".gif");
            EXPECT_TRUE(base::AtomicFile::write(file, base::Bytes{'G', 'I', 'F'}).ok());
        }
    }
    ~KSEmotionMapTest() override { KLBundle::setResourcePath(testsupport::sourcePath("resources")); }

    std::string pictureOf(const std::string& code) const {
        return (bundle.path() / "emoticons" / (*NSStringEx::md5(code) + ".gif")).string();
    }

    testsupport::TempDir bundle;
};

TEST_F(KSEmotionMapTest, KnownCodesBecomePicturesEverywhere) {
    const std::string smile = KSEmotionMap::imageTag(pictureOf("(微笑)"));
    EXPECT_EQ(smile, "<img width=\"19\" height=\"19\" class=\"emotionImage\" src=\"" + pictureOf("(微笑)") + "\"/>");
    EXPECT_EQ(KSEmotionMap::transBaseSymbol("(微笑)", "早(微笑)好(微笑)"), "早" + smile + "好" + smile);
    EXPECT_EQ(KSEmotionMap::transAliSymbol("[al06]", "[al06]!"), KSEmotionMap::imageTag(pictureOf("[al06]")) + "!");
    // Without a picture the text stays as typed.
    EXPECT_EQ(KSEmotionMap::transBaseSymbol("(大笑)", "哈(大笑)"), "哈(大笑)");
    EXPECT_EQ(KSEmotionMap::transBaseSymbol("(没有)", "(没有)"), "(没有)");
}

TEST_F(KSEmotionMapTest, BubbleCountsEachPictureAsTwoLetters) {
    gfx::FontRegistry::FixedFaceScope fixed;
    std::string text =
        KSEmotionMap::transAliSymbol("[al06]", KSEmotionMap::transBaseSymbol("(微笑)", "ok(微笑)[al06]"));
    // The conversation screen shortens the bundle's path to the labels' scheme.
    text = base::text::replaceAll(text, bundle.path().string(), "bundle:/");
    ASSERT_TRUE(base::text::contains(text, "src=\"bundle://"));
    const auto& helper = KSToolHelper::sharedInstance();
    EXPECT_EQ(helper.calculateSize(text, 200, 16), helper.calculateSize("okSYSY", 200, 16));
    EXPECT_EQ(helper.calculateSize(text, 200, 16), gfx::Size(48 + 3.2, 20));
}

} // namespace
