// The built-in emoticon tables, the persisted downloads joining them, and the code lookups.

#include "tests/KNClasses/Floors/RichText/Emoticons/EmoticonFixture.h"

#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionMap.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "core/KCConfig.h"

#include "platform/gfx/GifCodec.h"

#include <gtest/gtest.h>

namespace {

using emoticontest::digest;

// Checks the emoticon tables, the persisted download list and the code lookups against files that
// the EmoticonWorld fixture lets a test place. A test first lays out its world, with
// addBundlePicture, writeFile or a saved list, and then asks the manager, which merges the
// persisted entries into the default set. A lookup takes a code through the tables to a picture
// path, and falls back to the extra folder for codes the tables lack. KNEmotionDataProcessor is
// driven on its own, as the writer and reader of that persisted list. Resource path, stored list
// and config version are shared state, so the order of steps matters.
class KNEmotionTablesTest : public ::testing::Test, protected emoticontest::EmoticonWorld {};

// The persisted form of one download: the code under "emotion" and the picture address under
// "icon". The processor test reads the same two keys back.
base::Value entry(const std::string& code, const std::string& icon) {
    return base::Value(base::Dictionary{{"emotion", base::Value(code)}, {"icon", base::Value(icon)}});
}

TEST_F(KNEmotionTablesTest, ManagerLoadsTheSevenSetsInKeyboardOrder) {
    auto& map = KNEmotionCacheManager::sharedInstance()->emotionMap();
    struct Set {
        int32_t type;
        size_t size;
        const char* first;
        const char* last;
    };
    // The number in a code is not its index: the ali set has 36 records although its codes run up
    // to 51, so the count and both ends are checked separately.
    const Set sets[] = {
        {KNEmotion::kTypeDefault, 57, "(谄笑)", "(bs)"},
        {KNEmotion::kTypeAli, 36, "[al01]", "[al51]"},
        {KNEmotion::kTypeJj, 19, "[jj01]", "[jj19]"},
        {KNEmotion::kTypeLuoxiaohei, 9, "[罗小黑--奔跑]", "[罗小黑--下雪了]"},
        {KNEmotion::kTypeAshma, 10, "[阿狮马--冲锋枪]", "[阿狮马--摇头]"},
        {KNEmotion::kTypeXiangpujun, 8, "[象扑君--纠结]", "[象扑君--摇摆]"},
        {KNEmotion::kTypeXiaoyaoji, 10, "[小幺鸡--不要呀]", "[小幺鸡--鸭子舞]"},
    };
    for (const auto& set : sets) {
        const auto records = map.emotions(set.type);
        // Fatal, because front() and back() below are undefined on an empty vector.
        ASSERT_EQ(records.size(), set.size) << set.type;
        EXPECT_EQ(records.front().escapeCode(), set.first);
        EXPECT_EQ(records.back().escapeCode(), set.last);
        for (const auto& record : records) {
            EXPECT_EQ(record.emotionType(), set.type);
            EXPECT_EQ(record.emotionPosition(), KNEmotion::kPositionBundle);
            // A record in the tables holds only a bare file name, the digest of its code plus
            // ".gif". The full path appears only when a lookup finds the picture, as the next test
            // shows.
            EXPECT_EQ(record.emotionPath(), digest(record.escapeCode()) + ".gif");
        }
    }
    // kTypeCount is one past the last set, so asking for it must give an empty list and not read
    // beyond the tables.
    EXPECT_TRUE(map.emotions(KNEmotion::kTypeCount).empty());
    EXPECT_TRUE(KNEmotionCacheManager::checkDefaultEmotion("(微笑)"));
    // The code is built in, but it belongs to the jj set, and this check covers the default set
    // alone.
    EXPECT_FALSE(KNEmotionCacheManager::checkDefaultEmotion("[jj07]"));
    EXPECT_FALSE(KNEmotionCacheManager::checkDefaultEmotion("(微笑"));
}

TEST_F(KNEmotionTablesTest, CodesResolveToBundlePicturesOrExtraFiles) {
    const auto smile = addBundlePicture("(微笑)");
    const auto jj = addBundlePicture("[jj07]");
    addBundlePicture("[al02]"); // a picture is no code: the ali numbers have gaps

    auto record = KNEmotionCacheManager::getEmotionWithEscapeCode("(微笑)");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->emotionType(), KNEmotion::kTypeDefault);
    EXPECT_EQ(record->emotionPosition(), KNEmotion::kPositionBundle);
    EXPECT_EQ(record->emotionPath(), smile.string());
    EXPECT_EQ(KNEmotionCacheManager::getEmotionWithEscapeCode("[jj07]")->emotionType(), KNEmotion::kTypeJj);
    EXPECT_EQ(KNEmotionCacheManager::getEmotionPathWithEscapeCode("[jj07]"), jj.string());

    // A built-in code without its picture still resolves, with no path.
    record = KNEmotionCacheManager::getEmotionWithEscapeCode("(大笑)");
    ASSERT_TRUE(record);
    // The two lookups report a missing picture differently: the record comes back with an empty
    // path, while the path lookup gives no value at all.
    EXPECT_TRUE(record->emotionPath().empty());
    EXPECT_FALSE(KNEmotionCacheManager::getEmotionPathWithEscapeCode("(大笑)"));

    // In turn: an ali number that falls in a gap, a code in no set, no text, and a listed code
    // without its parentheses. The first has a bundle picture and must still fail.
    for (const char* unknown : {"[al02]", "(Good)", "", "微笑"}) {
        EXPECT_FALSE(KNEmotionCacheManager::getEmotionWithEscapeCode(unknown)) << unknown;
    }

    // A code outside the sets resolves once its picture was fetched into the big-emoticon folder.
    writeFile(extraPath("[al02]"));
    record = KNEmotionCacheManager::getEmotionWithEscapeCode("[al02]");
    ASSERT_TRUE(record);
    // The type is the default one although the code is written like an ali code; only the position
    // tells that the picture did not come from the bundle.
    EXPECT_EQ(record->emotionType(), KNEmotion::kTypeDefault);
    EXPECT_EQ(record->emotionPosition(), KNEmotion::kPositionDownloaded);
    EXPECT_EQ(record->emotionPath(), extraPath("[al02]").string());
    EXPECT_EQ(KNEmotionCacheManager::getExtraEmotionPathWithEscapeCode("[al02]"), extraPath("[al02]").string());
}

TEST_F(KNEmotionTablesTest, PersistedDownloadsJoinTheDefaultSetAndWinOverOtherSets) {
    addBundlePicture("[jj07]");
    // Saved before this test first asks for the manager, whose default set is then expected to
    // hold both entries.
    KCDataPersistenceAssistant::saveDefauleEmotion(base::Value(
        base::Array{entry("(大白)", "http://img.test/e/dabai.gif"), entry("[jj07]", "http://img.test/e/jj07.gif")}));

    const auto defaults = KNEmotionCacheManager::sharedInstance()->emotionMap().defaultEmotionsArray();
    // 57 built-in codes plus 2 persisted ones. The built-in codes keep indexes 0 to 56, so the
    // first download sits at 57.
    ASSERT_EQ(defaults.size(), 59u);
    EXPECT_EQ(defaults[57].escapeCode(), "(大白)");
    EXPECT_EQ(defaults[57].netURL(), "http://img.test/e/dabai.gif");

    // The path is that of the file, there or not; the default set is searched first.
    for (const char* code : {"(大白)", "[jj07]"}) {
        const auto record = KNEmotionCacheManager::getEmotionWithEscapeCode(code);
        ASSERT_TRUE(record) << code;
        // For "[jj07]" this shows which set won: the jj table has the code and the bundle has its
        // picture, yet the record is the downloaded one of the default set.
        EXPECT_EQ(record->emotionType(), KNEmotion::kTypeDefault);
        EXPECT_EQ(record->emotionPosition(), KNEmotion::kPositionDownloaded);
        EXPECT_EQ(record->emotionPath(), downloadedPath(code).string());
        EXPECT_TRUE(record->netURL().empty()); // lookups do not carry the address
    }
}

TEST_F(KNEmotionTablesTest, DataProcessorKeepsFinishedDownloadsPerClientVersion) {
    KNEmotionDataProcessor processor;
    EXPECT_EQ(processor.loadLocalEmotionList(), 0);

    // This only announces what may be downloaded. An entry is stored once checkAndAddEmotion names
    // its code as finished.
    processor.setDownloadEmotionList({entry("(大白)", "http://a/1.gif"), entry("(小黑)", "http://a/2.gif")});
    // A code that was not listed for download changes nothing and stores nothing.
    processor.checkAndAddEmotion("(没有)");
    // Null, not an empty array: an unknown code must not cause a write.
    EXPECT_TRUE(KCDataPersistenceAssistant::getDefauleEmotionList().isNull());

    processor.checkAndAddEmotion("(小黑)");
    processor.checkAndAddEmotion("(大白)");
    processor.setDownloadEmotionList({entry("(小黑)", "http://a/3.gif")});
    processor.checkAndAddEmotion("(小黑)"); // replaces the entry of the same code

    KNEmotionDataProcessor reread;
    // A second processor proves that the entries went through storage. The order is that of
    // finishing, so "(小黑)" comes first although it was listed second, and its replacement keeps
    // index 0 and leaves the count at 2.
    ASSERT_EQ(reread.loadLocalEmotionList(), 2);
    EXPECT_EQ(reread.localEmotionList()[0]["icon"].asString(), "http://a/3.gif");
    EXPECT_EQ(reread.localEmotionList()[1]["emotion"].asString(), "(大白)");
    // The search compares the code only: the entry passed in has an empty icon and is still found
    // at index 1.
    EXPECT_EQ(reread.findEmotionByName(entry("(大白)", "")), 1);
    EXPECT_EQ(reread.findEmotionByName(entry("(没有)", "")), -1);
    EXPECT_TRUE(reread.hasExistInLocal(entry("(小黑)", "3.gif"), "http://a/"));
    EXPECT_FALSE(reread.hasExistInLocal(entry("(小黑)", "2.gif"), "http://a/"));

    // A new client version forgets the list.
    auto config = KCConfig::globalConfig();
    const std::string version = config->version();
    config->setVersion(version + ".1");
    EXPECT_EQ(reread.loadLocalEmotionList(), 0);
    EXPECT_TRUE(reread.localEmotionList().empty());
    // The config is a shared object, so the version is put back for whatever runs next.
    config->setVersion(version);
}

// The shipped bundle: every built-in code has its picture, a looping GIF of two whole frames.
TEST_F(KNEmotionTablesTest, EveryBuiltInCodeHasAnAnimatedPictureInTheBundle) {
    // Points the bundle at the real resources, so that the lookups below find the shipped
    // pictures.
    KLBundle::setResourcePath(testsupport::sourcePath("resources"));
    for (int32_t type = 0; type < KNEmotion::kTypeCount; ++type) {
        for (const auto& code : KNEmotionCacheManager::builtInCodes(type)) {
            const auto path = KNEmotionCacheManager::getEmotionPathWithEscapeCode(code);
            ASSERT_TRUE(path) << code;
            const auto bytes = base::AtomicFile::read(*path);
            ASSERT_TRUE(bytes) << code;
            const auto info = gfx::GifCodec::scan(*bytes);
            ASSERT_TRUE(info) << code;
            EXPECT_FALSE(info->corrupt || info->truncated) << code;
            EXPECT_EQ(info->frames.size(), 2u) << code;
            EXPECT_EQ(info->loopCount, 0) << code;
            gfx::GifCodec frames(*bytes);
            // Frames count from 0, so this decodes the second one, whereas scan() above only
            // reported on the file's structure.
            EXPECT_TRUE(frames.frame(1).complete()) << code;
        }
    }
}

TEST(KNEmotionTest, DictionaryGivesPathAndCodeOnly) {
    const KNEmotion record(base::Value(base::Dictionary{{"emotionPath", base::Value("p")},
                                                        {"escapeCode", base::Value("(酷)")},
                                                        {"emotionType", base::Value(int64_t{3})}}));
    EXPECT_EQ(record.emotionPath(), "p");
    EXPECT_EQ(record.escapeCode(), "(酷)");
    // The dictionary says 3, but the constructor does not take the type from it, so the field
    // keeps its initial 0.
    EXPECT_EQ(record.emotionType(), 0);
    EXPECT_EQ(record.description(),
              "emotionType(0表示默认1表示阿里2表示囧囧)=0,emotionPosition(0表示工程中的，1表示网络下载的)=0,"
              "emotionPath=p,escapeCode=(酷),netURL=");
}

} // namespace
