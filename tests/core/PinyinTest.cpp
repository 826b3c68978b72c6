/*
 * Follows the shared character-to-pinyin converter through the one load each instance makes: a
 * worker reads PinyinMap2.txt from the resource folder, covert() waits for the load to end, and
 * observers are told on the main loop. A table must therefore be in place before the first call
 * that starts a load. Failed loads are followed to their end as well.
 */
#include "core/Pinyin.h"

#include "KLBaseLibs/KLBundle.h"
#include "platform/base/AtomicFile.h"
#include "tests/support/ClientReset.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class CountingObserver : public PinyinObserver {
public:
    // A plain counter is enough, because the calls arrive on the same thread that reads it.
    void pinyinLoaded() override { ++told; }
    int told = 0;
};

// A fresh converter over a resource folder of the test's own, or the source tree's real table.
class PinyinTest : public testsupport::RunLoopFixture {
protected:
    // The body runs before folder_ is destroyed, so the resource path no longer names the folder
    // when it is deleted.
    ~PinyinTest() override { KLBundle::setResourcePath(previous_); }
    void useTable(std::string_view json) {
        ASSERT_TRUE(base::AtomicFile::write(folder_.path() / "PinyinMap2.txt", json));
        KLBundle::setResourcePath(folder_.path());
    }
    void useRealTable() { KLBundle::setResourcePath(testsupport::sourcePath("resources")); }
    Pinyin& pinyin() { return Pinyin::sharedInstance(); }

private:
    std::filesystem::path previous_ = KLBundle::resourcePath();
    testsupport::TempDir folder_;
};

TEST_F(PinyinTest, ConvertsKnownCharactersAndCopiesEverythingElse) {
    useTable(R"({"张":"zhang","三":"san","乐":"le"})");
    struct Row {
        const char* text;
        const char* expected;
    };
    // The last row starts with the three bytes of 张. 0xFF never occurs in UTF-8, and 0xE4 opens a
    // three-byte character that the text ends before completing.
    const Row rows[] = {
        {"张三", "zhangsan"},
        {"张a三 9", "zhangasan 9"},
        {"张李三", "zhang李san"}, // not in the table
        {"乐𠀀张", "le𠀀zhang"},  // outside the basic plane: passes through whole
        {"", ""},
        {"\xE5\xBC\xA0\xFF\xE4", "zhang\xFF\xE4"}, // broken UTF-8 bytes are copied
    };
    for (const Row& row : rows) {
        EXPECT_EQ(pinyin().covert(row.text), row.expected) << row.text;
    }
}

TEST_F(PinyinTest, TheTableOfTheResourcesCoversCommonNames) {
    useRealTable();
    EXPECT_EQ(pinyin().covert("王小明"), "wangxiaoming");
    EXPECT_EQ(pinyin().covert("欧阳"), "ouyang");
    const auto map = pinyin().waitForMap();
    ASSERT_TRUE(map);
    EXPECT_GT(map->size(), 20000u);
}

TEST_F(PinyinTest, ObserversHearTheEndOfTheLoadOnTheMainLoop) {
    useTable(R"({"张":"zhang"})");
    auto early = std::make_shared<CountingObserver>();
    auto again = std::make_shared<CountingObserver>();
    auto removed = std::make_shared<CountingObserver>();
    pinyin().addObserver(early);
    pinyin().addObserver(again);
    pinyin().addObserver(again);
    pinyin().addObserver(removed);
    pinyin().removeObserver(removed.get());

    pinyin().loadMap();
    ASSERT_TRUE(pinyin().waitForMap());
    EXPECT_EQ(early->told, 0) << "observers are told on the main loop, not on the loading worker";
    // The main loop has not run since the load began, so the queued notice is delivered only from
    // here on.
    runUntil([&] { return early->told > 0; });
    EXPECT_EQ(early->told, 1);
    EXPECT_EQ(again->told, 1) << "an observer added again is kept once";
    EXPECT_EQ(removed->told, 0);

    auto late = std::make_shared<CountingObserver>();
    pinyin().addObserver(late);
    EXPECT_EQ(late->told, 1) << "an observer added after the load is told at once";
    runUntilIdle();
    EXPECT_EQ(early->told, 1) << "loading once only";
}

TEST_F(PinyinTest, AnUnreadableTableBlocksNobodyAndLeavesTextsUnconverted) {
    for (const char* broken : {"not json", "[\"张\"]"}) {
        // An instance loads once, so each broken table needs a new converter, and the file must be
        // written before covert() starts the load. The second table is valid JSON, but an array
        // instead of an object.
        testsupport::restart<Pinyin>();
        useTable(broken);
        auto observer = std::make_shared<CountingObserver>();
        pinyin().addObserver(observer);
        EXPECT_EQ(pinyin().covert("张三"), "张三") << broken;
        EXPECT_FALSE(pinyin().map());
        runUntil([&] { return observer->told > 0; });
        EXPECT_EQ(observer->told, 1) << "the end of a failed load is told too";
        EXPECT_EQ(pinyin().covert("张"), "张") << "a later caller does not wait either";
    }
}

TEST_F(PinyinTest, ThreadsWaitingForTheLoadAllGetTheTable) {
    useTable(R"({"张":"zhang"})");
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    // The results are sized beforehand and each thread writes only its own element, so no lock is
    // needed. The index is captured by value because the loop goes on changing it.
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&, i] { results[i] = pinyin().covert("张"); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, "zhang");
    }
}

} // namespace
