/*
 * Exercises a cache that keeps raw data in files and images both in files and in memory. Storing
 * an image fills both layers; reading one tries memory first and then decodes the file. The layers
 * are emptied separately: eviction and memory warnings touch memory only, while removing a key
 * deletes its file and leaves the memory image. File age is measured against the fixture's clock,
 * so tests move modification dates instead of waiting.
 */
#include "core/KVDataCache.h"

#include "platform/base/Clock.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

class KVDataCacheTest : public testsupport::RunLoopFixture {
protected:
    // Only the dimensions matter here, since the memory bound counts width times height.
    static gfx::ImagePtr image(int width, int height) { return gfx::Image::create(gfx::Bitmap::create(width, height)); }
    // Sets the file's modification date to `secondsAgo` before the clock's now.
    void age(std::string_view key, double secondsAgo) {
        // Fractional seconds are cast to the system clock's ticks and then moved to the file
        // clock, whose epoch may differ; last_write_time accepts only the latter.
        const auto when = std::chrono::sys_time<std::chrono::duration<double>>(
            std::chrono::duration<double>(clock().now() - secondsAgo));
        std::filesystem::last_write_time(
            cache->cachePathForKey(key),
            std::chrono::file_clock::from_sys(std::chrono::time_point_cast<std::chrono::system_clock::duration>(when)));
    }

    testsupport::TempDir folder;
    // Declared after folder because its initializer uses the folder's path.
    std::shared_ptr<KVDataCache> cache = KVDataCache::create(folder.path() / "KelVorCache");
};

TEST_F(KVDataCacheTest, DataIsKeyedByTheMd5OfTheUrlAndReadWithinItsAge) {
    const std::string url = "http://img.kelvor.com/a.png";
    EXPECT_EQ(KVDataCache::keyForURL(url).size(), 32u);
    EXPECT_EQ(cache->cachePathForURL(url), folder.path() / "KelVorCache" / KVDataCache::keyForURL(url));
    EXPECT_FALSE(cache->hasDataForURL(url));
    cache->storeDataForURL(base::Bytes{1, 2, 3}, url);
    // Storing no data must not leave an empty file behind.
    cache->storeDataForKey(std::nullopt, "none");
    EXPECT_TRUE(cache->hasDataForURL(url));
    EXPECT_FALSE(cache->hasDataForKey("none"));
    EXPECT_EQ(cache->dataForURL(url), (base::Bytes{1, 2, 3}));

    const std::string key = KVDataCache::keyForURL(url);
    age(key, 100);
    EXPECT_TRUE(cache->dataForKey(key, 100)) << "a file exactly that old still counts";
    EXPECT_FALSE(cache->dataForKey(key, 99));
    // An age of 0 is a real limit and does not mean "no limit".
    EXPECT_FALSE(cache->dataForKey(key, 0));
    EXPECT_FALSE(cache->hasDataForKey("missing", 1e9));

    cache->removeURL(url);
    EXPECT_FALSE(cache->dataForURL(url));
}

TEST_F(KVDataCacheTest, MemoryImagesAreBoundedByAreaOldestFirst) {
    // The bound is inclusive: 10x10 fills it exactly. Adding 5x5 makes 125, so "a" is evicted as
    // the oldest and 25 remains.
    cache->setMaxPixelCount(100);
    cache->storeImageForKey(image(10, 10), "a");
    cache->storeImageForKey(image(5, 5), "b");
    EXPECT_FALSE(cache->hasMemoryImageForKey("a"));
    EXPECT_TRUE(cache->hasMemoryImageForKey("b"));
    EXPECT_EQ(cache->totalPixelCount(), 25u);
    EXPECT_TRUE(cache->hasDataForKey("a")) << "eviction keeps the file";

    cache->setMaxPixelCount(1000);
    cache->storeImageForKey(image(4, 4), "c");
    // "c" adds 16. Storing "b" again replaces its 25 with 36, so the total is 16+36=52, and "b"
    // moves to the newest end of the list.
    cache->storeImageForKey(image(6, 6), "b");
    EXPECT_EQ(cache->totalPixelCount(), 52u) << "a key stored twice counts its newest image once";
    EXPECT_EQ(cache->sortedList(), (std::deque<std::string>{"c", "b"}));

    // 1600 pixels exceed the bound of 1000 alone. Eviction drops "c" and "b" but stops at the
    // image just stored.
    cache->storeImageForKey(image(40, 40), "huge");
    EXPECT_EQ(cache->sortedList(), (std::deque<std::string>{"huge"})) << "a larger image than the bound still stays";
}

TEST_F(KVDataCacheTest, ImagesComeFromMemoryThenFromTheirFiles) {
    const auto stored = image(3, 2);
    cache->storeImageForKey(stored, "k");
    cache->removeKey("k");
    EXPECT_EQ(cache->imageForKey("k"), stored) << "the memory image outlives its file";

    cache->storeImageForKey(image(3, 2), "p");
    // With false only memory is emptied, so the next read has to decode the file.
    cache->removeAll(false);
    const auto read = cache->imageForKey("p");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), gfx::Size(3, 2));
    EXPECT_FALSE(cache->hasMemoryImageForKey("p")) << "a read from the file is not kept in memory";

    // The file exists but does not decode, which gives no image instead of an error.
    cache->storeDataForKey(base::Bytes{'x'}, "junk");
    EXPECT_FALSE(cache->imageForKey("junk"));
    // With true the files go too, yet the folder must still be there for later stores.
    cache->removeAll(true);
    EXPECT_FALSE(cache->hasDataForKey("p"));
    EXPECT_TRUE(std::filesystem::is_directory(cache->cachePath()));
}

TEST_F(KVDataCacheTest, MemoryWarningEmptiesMemoryButKeepsFiles) {
    cache->storeImageForKey(image(2, 2), "m");
    base::NotificationCenter::defaultCenter().post(base::kApplicationDidReceiveMemoryWarningNotification);
    // Lets work queued by the warning finish before memory is checked.
    runUntilIdle();
    EXPECT_FALSE(cache->hasMemoryImageForKey("m"));
    EXPECT_EQ(cache->totalPixelCount(), 0u);
    EXPECT_TRUE(cache->hasDataForKey("m"));
}

} // namespace
