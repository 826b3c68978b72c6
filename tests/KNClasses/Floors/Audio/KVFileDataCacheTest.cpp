// The voice file cache: its folders, the names of its files, and moving a recording to its online key.

#include "KNClasses/Floors/Audio/KVFileDataCache.h"

#include "KLBaseLibs/Categories/NSStringEx.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/FileManager.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Points the shared file locations at a temporary folder, so the cache under test works on an
// empty disk area of its own. Tests place files with put(), act through the cache, and look at the
// result with read() or with the cache's own queries.
class KVFileDataCacheTest : public ::testing::Test {
protected:
    KVFileDataCacheTest() { base::FileLocations::setShared(base::FileLocations(dir.path())); }

    // Returns nothing because ASSERT_TRUE can be used only in functions returning void.
    static void put(const std::filesystem::path& file, std::string_view content) {
        ASSERT_TRUE(base::AtomicFile::write(file, base::Bytes(content.begin(), content.end())));
    }
    static std::string read(const std::filesystem::path& file) {
        const auto bytes = base::AtomicFile::read(file);
        // The marker keeps an absent file apart from an empty one in a failed comparison.
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
    }

    testsupport::TempDir dir;
};

TEST_F(KVFileDataCacheTest, FoldersAndFileNames) {
    auto cache = KVFileDataCache::sharedInstance();
    // The general voice store and this cache are the same object, so files stored through one are
    // found through the other.
    EXPECT_EQ(KCVoiceFileStore::current(), cache);
    const auto caches = dir.path() / "Library" / "Caches";
    EXPECT_EQ(cache->getStorePath(0), caches / "UgcAudioCache");
    EXPECT_EQ(cache->getStorePath(1), caches / "CommentUgcAudioCache");
    EXPECT_EQ(cache->getStorePath(2), caches / "downloadUgcAudioCache");
    // A type outside 0 to 2 falls back to the folder of type 0.
    EXPECT_EQ(cache->getStorePath(7), caches / "UgcAudioCache");
    for (int type : {0, 1, 2}) {
        EXPECT_TRUE(base::FileManager::isDirectory(cache->getStorePath(type)));
    }
    const std::string url = "http://v.kelvor.test/1.mp3";
    // The file name comes from the key's MD5, so the characters of a URL never reach the file
    // system. The key is hashed as given, without trimming or changing case, as the two checks at
    // the end show.
    const std::string name = *NSStringEx::md5(url) + ".mp3";
    EXPECT_EQ(cache->cachePathForKey(url, 1), caches / "CommentUgcAudioCache" / name);
    EXPECT_EQ(cache->cachePathForKey(url, 0).filename(), name);
    // Keys differ by a trailing blank or by case: different files.
    EXPECT_NE(cache->cachePathForKey(url + " ", 0), cache->cachePathForKey(url, 0));
    EXPECT_NE(cache->cachePathForKey("ABC", 0), cache->cachePathForKey("abc", 0));
}

TEST_F(KVFileDataCacheTest, RecordingMovesToItsOnlineKeyUnlessOneIsThere) {
    auto cache = KVFileDataCache::sharedInstance();
    const std::string local = "local://filekey//file1";
    const std::string online = "http://v.kelvor.test/1.mp3";
    put(cache->cachePathForKey(local, 1), "recording");

    // Despite its name this call moves a file: from the local key in folder 1 to the online key in
    // folder 0.
    cache->removeCacheFile(local, 1, online, 0);
    EXPECT_FALSE(cache->isCacheFileExistByKey(local, 1));
    EXPECT_EQ(read(cache->cachePathForKey(online, 0)), "recording");

    // Between folders a file already there stays, and so does the source.
    put(cache->cachePathForKey(local, 1), "second");
    // The target in folder 0 still holds "recording" from the first move, so this second move must
    // leave both files alone.
    cache->removeCacheFile(local, 1, online, 0);
    EXPECT_EQ(read(cache->cachePathForKey(local, 1)), "second");
    EXPECT_EQ(read(cache->cachePathForKey(online, 0)), "recording");

    // Within one folder it is a rename that replaces.
    cache->removeCacheFile(local, 1, online, 1);
    put(cache->cachePathForKey("other", 1), "other");
    // The online key in folder 1 holds "second" at this point. The rename puts "other" in its
    // place, and the old name disappears.
    cache->renameCacheName("other", online, 1);
    EXPECT_EQ(read(cache->cachePathForKey(online, 1)), "other");
    EXPECT_FALSE(cache->isCacheFileExistByKey("other", 1));

    // No file: nothing happens.
    cache->removeCacheFile("missing", 1, "anywhere", 0);
    EXPECT_FALSE(cache->isCacheFileExistByKey("anywhere", 0));
}

TEST_F(KVFileDataCacheTest, StoringAtTheLimitRemovesTheOldestFirst) {
    auto cache = KVFileDataCache::sharedInstance();
    struct Case {
        int type;
        int present;
        int left; // after storing one more
    };
    // Folder 0 is trimmed in bulk: with 300 files, 200 go and the new one makes 101. With 299
    // nothing goes and the count reaches 300. Folder 1 drops a single file at 30, so it stays at
    // 30.
    for (const Case c : {Case{0, 300, 101}, Case{0, 299, 300}, Case{1, 30, 30}}) {
        // Cases share folders, so leftovers from the case before would spoil the count.
        cache->clearDisk(c.type);
        const auto folder = cache->getStorePath(c.type);
        // File times start an hour back and rise by one second per file. That makes f0 the oldest,
        // and even f299 is older than the file stored below.
        const auto start = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        for (int i = 0; i < c.present; ++i) {
            const auto file = folder / ("f" + std::to_string(i));
            std::ofstream(file) << "x"; // many files: no need for atomic writes here
            std::filesystem::last_write_time(file, start + std::chrono::seconds(i));
        }
        const base::Bytes data{'n', 'e', 'w'};
        cache->storeData(data, "new key", c.type);
        EXPECT_EQ(cache->getDiskCount(c.type), c.left) << c.type << " " << c.present;
        EXPECT_EQ(read(cache->cachePathForKey("new key", c.type)), "new");
        // True for the first case only (101 < 300). In the other two the count does not fall.
        if (c.left < c.present) {
            EXPECT_FALSE(std::filesystem::exists(folder / "f0")); // the oldest went
        }
        // The newest of the old files has to survive each case, which shows that trimming starts
        // from the oldest end.
        EXPECT_TRUE(std::filesystem::exists(folder / ("f" + std::to_string(c.present - 1))));
    }
    // Storing again under a key replaces its content; nothing is stored without data.
    cache->storeData(base::Bytes{'2'}, "new key", 1);
    EXPECT_EQ(read(cache->cachePathForKey("new key", 1)), "2");
    cache->storeData({}, "empty", 1);
    EXPECT_FALSE(cache->isCacheFileExistByKey("empty", 1));
}

TEST_F(KVFileDataCacheTest, CountsSizesAndClearing) {
    auto cache = KVFileDataCache::sharedInstance();
    const auto folder = cache->getStorePath(0);
    put(folder / "a", "12345");
    std::filesystem::create_directories(folder / "sub");
    put(folder / "sub" / "b", "123");
    put(folder / "sub" / "c", "1");
    EXPECT_EQ(cache->getDiskCount(0), 4); // the sub-folder and everything in it
    // 5 + 3 + 1 bytes. The sub-folder itself adds to the count but not to the size.
    EXPECT_EQ(cache->getSize(0), 9);

    std::vector<int> counts;
    cache->clearDiskWithBlock([&](int n) { counts.push_back(n); }, 0);
    // The callback gets a running number per top-level entry. That is one for the file and one for
    // the sub-folder, whose two files are not reported separately.
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    EXPECT_EQ(cache->getDiskCount(0), 0);
    counts.clear();
    cache->clearDiskWithBlock([&](int n) { counts.push_back(n); }, 0);
    // An empty folder gives no callback at all, not one with zero.
    EXPECT_TRUE(counts.empty());

    put(folder / "d", "d");
    EXPECT_TRUE(KVFileDataCache::renameFileName(folder / "d", folder / "e"));
    // The source was renamed away one line earlier, so there is nothing left to rename.
    EXPECT_FALSE(KVFileDataCache::renameFileName(folder / "d", folder / "f"));
    cache->removeFileByKey("k", 0); // no file: nothing
    cache->clearDisk(0);
    // Clearing empties the folder but leaves a usable one behind.
    EXPECT_TRUE(base::FileManager::isDirectory(folder));
    EXPECT_EQ(cache->getDiskCount(0), 0);
}

} // namespace
