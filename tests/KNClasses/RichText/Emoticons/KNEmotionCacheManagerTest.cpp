// The built-in emoticon tables and the lookup of a code's picture in the application bundle.

#include "KNClasses/RichText/Emoticons/KNEmotionCacheManager.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLBundle.h"

#include "platform/base/AtomicFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Checks the built-in code tables and the way from a code to its picture's path, with a temporary
// directory standing in for the application bundle. The resource path belongs to the whole
// process, so the constructor points it at that directory and the destructor sets it back to the
// real resources. Tests add pictures first and look codes up afterwards.
class KNEmotionCacheManagerTest : public ::testing::Test {
protected:
    KNEmotionCacheManagerTest() { KLBundle::setResourcePath(bundle.path()); }
    ~KNEmotionCacheManagerTest() override { KLBundle::setResourcePath(testsupport::sourcePath("resources")); }

    // A picture for the code in the bundle; its path.
    std::filesystem::path addPicture(const std::string& code) {
        // The lookup expects this name: the MD5 of the whole code, brackets included, plus ".gif".
        const auto file = bundle.path() / (*NSStringEx::md5(code) + ".gif");
        EXPECT_TRUE(base::AtomicFile::write(file, base::Bytes{'G', 'I', 'F', '8', '9', 'a'}).ok());
        return file;
    }

    testsupport::TempDir bundle;
};

TEST_F(KNEmotionCacheManagerTest, BuiltInSetsHoldTheirCodesInOrder) {
    // The index is the type, so the first table holds 57 codes; type 7 is past the last one and
    // gives an empty list.
    const size_t sizes[] = {57, 36, 19, 9, 10, 8, 10};
    for (int type = 0; type < 7; ++type) {
        EXPECT_EQ(KNEmotionCacheManager::builtInCodes(type).size(), sizes[type]) << type;
    }
    EXPECT_TRUE(KNEmotionCacheManager::builtInCodes(7).empty());
    EXPECT_EQ(KNEmotionCacheManager::builtInCodes(0).front(), "(谄笑)");
    EXPECT_EQ(KNEmotionCacheManager::builtInCodes(1)[1], "[al06]");
    EXPECT_EQ(KNEmotionCacheManager::builtInCodes(6).back(), "[小幺鸡--鸭子舞]");
    EXPECT_TRUE(KNEmotionCacheManager::checkDefaultEmotion("(微笑)"));
    // Not a default emoticon, yet the next test finds its picture: the lookup is not limited to
    // codes that pass this check.
    EXPECT_FALSE(KNEmotionCacheManager::checkDefaultEmotion("[jj07]"));
}

TEST_F(KNEmotionCacheManagerTest, CodeFindsItsPictureInTheBundle) {
    const auto smile = addPicture("(微笑)");
    const auto jj = addPicture("[jj07]");
    EXPECT_EQ(KNEmotionCacheManager::getEmotionPathWithEscapeCode("(微笑)"), smile.string());
    EXPECT_EQ(KNEmotionCacheManager::getEmotionPathWithEscapeCode("[jj07]"), jj.string());
    // A built-in code without its picture, a number missing from the ali set, another case: nothing.
    EXPECT_FALSE(KNEmotionCacheManager::getEmotionPathWithEscapeCode("(大笑)"));
    // The picture is there this time, so the empty result comes from the code being refused and
    // not from a missing file.
    addPicture("[al02]");
    EXPECT_FALSE(KNEmotionCacheManager::getEmotionPathWithEscapeCode("[al02]"));
    addPicture("(Good)");
    EXPECT_FALSE(KNEmotionCacheManager::getEmotionPathWithEscapeCode("(Good)"));
}

} // namespace
