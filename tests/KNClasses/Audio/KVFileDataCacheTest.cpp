// The voice file cache: its folders, the names of its files, and moving a recording to its online key.

#include "KNClasses/Audio/KVFileDataCache.h"

#include "KLBaseLibs/Categories/NSStringEx.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/FileManager.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Sets the voice file cache up in a temporary folder and checks the paths it derives from key and
// type, then the moves between those paths. The constructor installs the folder locations before
// it resets the cache, so the instance a test fetches works under the temporary folder. Contents
// are written and read straight from disk, so a move is judged by the files and not by the cache's
// own answers.
class KVFileDataCacheTest : public ::testing::Test {
protected:
    KVFileDataCacheTest() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        KVFileDataCache::resetForTesting();
    }
    // This body runs before dir is destroyed, so the reset happens while the folder still exists.
    ~KVFileDataCacheTest() override { KVFileDataCache::resetForTesting(); }

    // A failed ASSERT leaves this helper but not the test that called it.
    static void put(const std::filesystem::path& file, std::string_view content) {
        ASSERT_TRUE(base::AtomicFile::write(file, base::Bytes(content.begin(), content.end())).ok());
    }
    // An unreadable file comes back as a marker text, so a comparison fails with a clear message
    // instead of dereferencing an empty result.
    static std::string read(const std::filesystem::path& file) {
        const auto bytes = base::AtomicFile::read(file);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
    }

    testsupport::TempDir dir;
};

TEST_F(KVFileDataCacheTest, FoldersAndFileNames) {
    auto cache = KVFileDataCache::sharedInstance();
    EXPECT_EQ(KCVoiceFileStore::current(), cache);
    const auto caches = dir.path() / "Library" / "Caches";
    EXPECT_EQ(cache->getStorePath(0), caches / "UgcAudioCache");
    EXPECT_EQ(cache->getStorePath(1), caches / "CommentUgcAudioCache");
    EXPECT_EQ(cache->getStorePath(2), caches / "downloadUgcAudioCache");
    // A type with no folder of its own, here 7, falls back to the folder of type 0.
    EXPECT_EQ(cache->getStorePath(7), caches / "UgcAudioCache");
    for (int type : {0, 1, 2}) {
        EXPECT_TRUE(base::FileManager::isDirectory(cache->getStorePath(type)));
    }
    const std::string url = "http://v.kelvor.test/1.mp3";
    // The name is the MD5 of the whole key plus ".mp3", so the same key has the same file name in
    // every folder.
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

    // Despite its name this moves the file: source key and type first, then target key and type.
    cache->removeCacheFile(local, 1, online, 0);
    EXPECT_FALSE(cache->isCacheFileExistByKey(local, 1));
    EXPECT_EQ(read(cache->cachePathForKey(online, 0)), "recording");

    // Between folders a file already there stays, and so does the source.
    put(cache->cachePathForKey(local, 1), "second");
    cache->removeCacheFile(local, 1, online, 0);
    EXPECT_EQ(read(cache->cachePathForKey(local, 1)), "second");
    EXPECT_EQ(read(cache->cachePathForKey(online, 0)), "recording");

    // Within one folder it is a rename that replaces.
    cache->removeCacheFile(local, 1, online, 1);
    // The move above left "second" under the online key in folder 1, so this rename meets an
    // existing file.
    put(cache->cachePathForKey("other", 1), "other");
    cache->renameCacheName("other", online, 1);
    EXPECT_EQ(read(cache->cachePathForKey(online, 1)), "other");
    EXPECT_FALSE(cache->isCacheFileExistByKey("other", 1));

    // No file: nothing happens.
    cache->removeCacheFile("missing", 1, "anywhere", 0);
    EXPECT_FALSE(cache->isCacheFileExistByKey("anywhere", 0));
}

} // namespace
