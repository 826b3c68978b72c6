/*
 * Checks the web views' cache, which keeps answers in memory and as files named by the MD5 of
 * their URL, with a cacheMap file recording sizes, types and hits. Answers enter through
 * saveData() or storeCachedResponse(), which turns away what should not be kept, and leave through
 * cachedResponseForRequest(), from memory first and then from disk. One fixture covers the shared
 * instance and its default folder; the other gives each test a folder of its own and a manual
 * clock. Many checks compare the cache's counts with the files really in the folder.
 */
#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLPropertyList.h"
#include "tests/platform/gfx/Samples.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include "platform/base/FileLocations.h"
#include "platform/gfx/ImageFormat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace {

// Runs the shared cache inside a temporary root. The shared cache and the file locations are
// process-wide, so both are replaced before a test and put back after it.
class TesselURLCacheTest : public ::testing::Test {
protected:
    // The old locations are copied before the body replaces them; the destructor needs them.
    TesselURLCacheTest() : previous_(base::FileLocations::sharedInstance()) {
        base::FileLocations::setShared(base::FileLocations(root.path()));
        // With no cache installed, the next sharedURLCache() call makes a new one, under the
        // temporary root set just above.
        TesselURLCache::setSharedURLCache(nullptr);
    }
    ~TesselURLCacheTest() override {
        // Dropped before the locations go back, while the temporary root still exists.
        TesselURLCache::setSharedURLCache(nullptr);
        base::FileLocations::setShared(previous_);
    }

    testsupport::TempDir root;
    std::filesystem::path defaultFolder() const { return base::FileLocations(root.path()).caches() / "tesselCache"; }

private:
    base::FileLocations previous_;
};

TEST_F(TesselURLCacheTest, SharedCacheHasDefaultSizesAndCreatesItsFolder) {
    auto cache = TesselURLCache::sharedURLCache();
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache, TesselURLCache::sharedURLCache());
    // 10 × 1024 × 1024 bytes in memory, and 300 × 1024 × 1024 on disk below.
    EXPECT_EQ(cache->tesselMemoryCapacity(), 10485760u);
    EXPECT_EQ(cache->tesselDiskCapacity(), 314572800u);
    EXPECT_EQ(cache->cachePath(), defaultFolder().string());
    EXPECT_TRUE(std::filesystem::is_directory(defaultFolder()));
}

TEST_F(TesselURLCacheTest, AFileInTheFoldersPlaceIsReplaced) {
    // Only the parent is made, so that a plain file can take the folder's own name.
    std::filesystem::create_directories(defaultFolder().parent_path());
    std::ofstream(defaultFolder()) << "not a folder";
    TesselURLCache cache(1, 2);
    EXPECT_TRUE(std::filesystem::is_directory(defaultFolder()));
}

TEST_F(TesselURLCacheTest, AGivenFolderIsUsedAsItIs) {
    const auto folder = root / "elsewhere";
    TesselURLCache cache(1, 2, folder);
    EXPECT_EQ(cache.cachePath(), folder.string());
    // Unlike the default folder, a given one is not created, so its owner has to make it before
    // anything is saved.
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(std::filesystem::exists(defaultFolder()));

    auto installed = std::make_shared<TesselURLCache>(5, 6, folder);
    TesselURLCache::setSharedURLCache(installed);
    EXPECT_EQ(TesselURLCache::sharedURLCache(), installed);
}

// A cache of its own folder on the manual clock: last-use times are single-precision seconds, so steps of
// 1000 s keep entries apart.
class TesselURLCacheStoreTest : public testsupport::RunLoopFixture {
protected:
    // The cache does not create a folder it is given, and without one the saves in these tests
    // would fail.
    TesselURLCacheStoreTest() { std::filesystem::create_directories(folder); }
    // The limits are in bytes and small on purpose, so a few short answers are enough to fill the
    // memory.
    std::shared_ptr<TesselURLCache> make(uint64_t memory = 1000, uint64_t disk = 100000) {
        return std::make_shared<TesselURLCache>(memory, disk, folder);
    }
    static base::Bytes bytes(size_t size, uint8_t fill = 'x') { return base::Bytes(size, fill); }
    static std::string name(std::string_view url) { return TesselURLCache::getFileNameForURLString(url); }
    static net::UrlRequest get(std::string url) {
        net::UrlRequest request;
        request.url = std::move(url);
        return request;
    }
    static web::CachedUrlResponsePtr answer(base::Bytes data, std::string mimeType, std::string encoding = {}) {
        auto response = std::make_shared<web::CachedUrlResponse>();
        response->response.status = 200;
        response->data = std::move(data);
        response->mimeType = std::move(mimeType);
        response->textEncodingName = std::move(encoding);
        return response;
    }

    testsupport::TempDir root;
    // Built from root, so it must stay declared after it: members are initialised in the order
    // they are declared.
    std::filesystem::path folder = root / "cache";
};

TEST_F(TesselURLCacheStoreTest, CacheMapRoundTripsAndTheFolderIsTheTruth) {
    const std::string page = "http://m.kelvor.com/feed";
    {
        // The block ends the first cache's life, so the second one can only know what the folder
        // and the map tell it.
        const auto cache = make();
        ASSERT_TRUE(cache->saveData(bytes(10), page, std::string("text/html"), std::string("utf-8")));
        ASSERT_TRUE(cache->saveData(bytes(4), "http://img.test/a.jpg", std::string("image/jpeg"), std::nullopt));
        EXPECT_EQ(name(page), NSStringEx::md5(page));
        EXPECT_TRUE(std::filesystem::exists(folder / name(page)));
        EXPECT_EQ(cache->mimeTypeForFileByURLString(page), "text/html");
        EXPECT_EQ(cache->textEncodingNameForFileByURLString(page), "utf-8");
        // A known file saved without an encoding gives an empty text.
        EXPECT_EQ(cache->textEncodingNameForFileByURLString("http://img.test/a.jpg"), "");
        EXPECT_EQ(cache->currentDiskUsage(), 14u);
        ASSERT_TRUE(cache->saveCacheMap());
        // Written whole through a temporary file: nothing else is left in the folder.
        EXPECT_EQ(cache->cachedFilesCanDeleteCount(), 3u);
        const auto map = KLPropertyList::readFile(folder / "cacheMap");
        ASSERT_TRUE(map);
        EXPECT_EQ((*map)["fileSizeList"][name(page)], base::Value(10));
        // Type and encoding share one entry, joined by a comma, and have to be split again when
        // the map is read.
        EXPECT_EQ((*map)["fileMimeTypeList"][name(page)], base::Value("text/html,utf-8"));
        EXPECT_EQ((*map)["fileCacheHitsList"][name(page)], base::Value(1));
        // Stored after the map's last write, and one whose file goes.
        ASSERT_TRUE(cache->saveData(bytes(7), "http://img.test/late.jpg"));
        // Removed without telling the cache, so the map still lists a file that is gone.
        std::filesystem::remove(folder / name("http://img.test/a.jpg"));
    }
    const auto again = make();
    // The page and late.jpg, 10 + 7 = 17 bytes. The file missing from the map is taken in with its
    // real size, and the map's entry without a file is dropped.
    EXPECT_EQ(again->cachedFilesCount(), 2u);
    EXPECT_EQ(again->currentDiskUsage(), 17u);
    EXPECT_EQ(again->entryForFileName(name("http://img.test/late.jpg")).size, 7u);
    EXPECT_FALSE(again->entryForFileName(name("http://img.test/a.jpg")).size);
    EXPECT_EQ(again->mimeTypeForFileByURLString(page), "text/html");
    EXPECT_EQ(again->getCachedDataByURLString(page), bytes(10));
}

TEST_F(TesselURLCacheStoreTest, AFailedWriteIsNotRecorded) {
    // The folder is never created, so the file cannot be written. Size, count and type must then
    // stay as they were, or the usage would include bytes that are not on disk.
    const auto cache = std::make_shared<TesselURLCache>(1000, 1000, root / "missing");
    EXPECT_FALSE(cache->saveData(bytes(5), "http://img.test/a.jpg", std::string("image/jpeg"), std::nullopt));
    EXPECT_EQ(cache->cachedFilesCount(), 0u);
    EXPECT_EQ(cache->currentDiskUsage(), 0u);
    EXPECT_FALSE(cache->mimeTypeForFileByURLString("http://img.test/a.jpg"));
}

TEST_F(TesselURLCacheStoreTest, DiskTrimTakesTheLeastHitThenTheOldest) {
    // The disk limit is far above what is saved, so nothing is trimmed before the test asks for
    // it.
    const auto cache = make(1000, 1000000);
    // a: old, many hits; b: newer, one hit; c: newest, one hit; d: newest of all, many hits.
    const std::vector<std::string> urls{"http://t/a", "http://t/b", "http://t/c", "http://t/d"};
    for (const std::string& url : urls) {
        ASSERT_TRUE(cache->saveData(bytes(20000), url));
        advanceBy(1000);
    }
    // Saving a URL again replaces its file and adds a hit, so a and d reach four hits while the
    // total stays at 80000 bytes.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(cache->saveData(bytes(20000), "http://t/a"));
        ASSERT_TRUE(cache->saveData(bytes(20000), "http://t/d"));
    }
    // 80000 bytes, target 50000: 70% of the excess (21000) goes by hits (b, c: 40000), then at least one more
    // by age: a, the oldest left.
    cache->clearDiskUsageToSize(50000);
    // One file of 20000 falls short of the 21000 to be freed by hits, so both b and c go. The
    // 40000 left are already below the target, yet the age step still takes a.
    EXPECT_FALSE(cache->hasCacheForURLString("http://t/a"));
    EXPECT_FALSE(cache->hasCacheForURLString("http://t/b"));
    EXPECT_FALSE(cache->hasCacheForURLString("http://t/c"));
    EXPECT_TRUE(cache->hasCacheForURLString("http://t/d"));
    EXPECT_EQ(cache->currentDiskUsage(), 20000u);

    // An excess of 10240 bytes or less goes by age only.
    const auto small = std::make_shared<TesselURLCache>(1000, 1000000, root / "small");
    // The folder may be made after the cache object, but it has to be there before the first save.
    std::filesystem::create_directories(root / "small");
    ASSERT_TRUE(small->saveData(bytes(6000), "http://t/old"));
    advanceBy(1000);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(small->saveData(bytes(6000), "http://t/new"));
    }
    ASSERT_TRUE(small->saveData(bytes(6000), "http://t/few"));
    // 18000 bytes against 12000 is an excess of 6000, so only age counts. Removing the oldest
    // reaches the target exactly, and the trim stops there although "few" has a single hit.
    small->clearDiskUsageToSize(12000);
    EXPECT_FALSE(small->hasCacheForURLString("http://t/old"));
    EXPECT_TRUE(small->hasCacheForURLString("http://t/new"));
    EXPECT_TRUE(small->hasCacheForURLString("http://t/few"));
}

TEST_F(TesselURLCacheStoreTest, AnswersTheWebViewsFromMemoryAndStoresOnlyWhatItShould) {
    const auto cache = make();
    const std::string image = "http://img.test/p.png";
    cache->storeCachedResponse(answer(bytes(30), "image/png"), get(image));
    ASSERT_TRUE(cache->hasCacheForURLString(image));
    EXPECT_EQ(cache->currentMemoryUsage(), 30u);
    // Read before the request, because answering from memory also counts as a hit.
    const auto hitsBefore = cache->entryForFileName(name(image)).hits;
    const auto cached = cache->cachedResponseForRequest(get(image));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->data, bytes(30));
    EXPECT_EQ(cache->entryForFileName(name(image)).hits, *hitsBefore + 1);

    // Never stored: documents, JSON calls, the client's own style sheets, POSTs, other schemes, a second copy.
    cache->storeCachedResponse(answer(bytes(5), "text/html"), get("http://m.test/page"));
    cache->storeCachedResponse(answer(bytes(5), "application/json"), get("http://m.test/api?a=1&_json"));
    cache->storeCachedResponse(answer(bytes(5), "text/css"), get("http://m.test/min.client.kelvor.css"));
    net::UrlRequest post = get("http://m.test/form");
    post.httpMethod = "POST";
    cache->storeCachedResponse(answer(bytes(5), "image/png"), post);
    cache->storeCachedResponse(answer(bytes(5), "image/png"), get("ftp://m.test/p.png"));
    // 99 bytes offered for a URL already held with 30. The check on the stored data below shows
    // that the first copy stays.
    cache->storeCachedResponse(answer(bytes(99), "image/png"), get(image));
    EXPECT_EQ(cache->cachedFilesCount(), 1u);
    EXPECT_EQ(cache->getCachedDataByURLString(image), bytes(30));
    EXPECT_FALSE(cache->cachedResponseForRequest(post));

    // From disk when memory has let it go; a full memory is trimmed first.
    cache->didReceiveMemoryWarning();
    EXPECT_EQ(cache->currentMemoryUsage(), 0u);
    // 980 bytes loaded into memory leave room for 20 of the 1000, so the 30-byte image that
    // follows does not fit beside them.
    ASSERT_TRUE(cache->saveData(bytes(980), "http://img.test/big.png", std::string("image/png"), std::nullopt));
    ASSERT_TRUE(cache->cachedResponseForRequest(get("http://img.test/big.png")));
    // Makes the big answer clearly the older one. It is let go for the image, which leaves 30
    // bytes in memory.
    advanceBy(1000);
    const auto fromDisk = cache->cachedResponseForRequest(get(image));
    ASSERT_TRUE(fromDisk);
    EXPECT_EQ(fromDisk->mimeType, "image/png");
    EXPECT_EQ(cache->currentMemoryUsage(), 30u);
}

// The image cache writes into the same folder under the same names, so a file can differ from the size the
// map recorded: the answer is always the whole file as it is now.
TEST_F(TesselURLCacheStoreTest, AnAnswerFromDiskIsTheWholeFileEvenWhenAnotherWriterChangedIt) {
    // Both limits are well above the largest size tried, so the 70000 bytes can be held in memory
    // for the last check.
    const auto cache = make(100000, 1000000);
    const std::string url = "http://img.test/shared.png";
    // The map records 10 bytes each time. The sizes lie below, at, just above and far above that,
    // so a read that trusts the record would come out short or padded.
    for (const size_t size : {size_t{3}, size_t{10}, size_t{11}, size_t{25}, size_t{70000}}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(cache->saveData(bytes(10), url, std::string("image/png"), std::nullopt));
        // Without this the 10 bytes just saved could be answered from memory and the changed file
        // would not be read.
        cache->didReceiveMemoryWarning();
        base::Bytes written(size);
        for (size_t i = 0; i < size; ++i) {
            // The value changes from byte to byte and wraps at 256, so a shifted or repeated piece
            // shows up as well as a missing one.
            written[i] = static_cast<uint8_t>(i * 7);
        }
        // The stream lives only for this statement; its closing puts the bytes on disk before the
        // cache reads them.
        std::ofstream(folder / name(url), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(size));
        const auto answer = cache->cachedResponseForRequest(get(url));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->data, written);
        // The announced length has to follow the file as well, not the 10 bytes in the record.
        EXPECT_EQ(answer->response.expectedContentLength, static_cast<int64_t>(size));
        // Held in memory now: the second answer is the same object, not a copy.
        EXPECT_EQ(cache->cachedResponseForRequest(get(url)), answer);
    }
}

TEST_F(TesselURLCacheStoreTest, AWebPAnswerIsKeptAsAJpegAndSaysSo) {
    const auto cache = make(100000);
    const auto webp = gfxtest::webpLossy(*gfxtest::testCard(16, 16, false));
    const std::string url = "http://img.test/photo.webp";
    cache->storeCachedResponse(answer(webp, "image/webp"), get(url));
    const auto file = cache->getCachedFilePathByURLString(url);
    ASSERT_TRUE(file);
    std::ifstream in(*file, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a variable.
    const base::Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The format is judged from the stored bytes, as the name still comes from a URL ending in
    // .webp.
    EXPECT_EQ(gfx::sniffImageFormat(stored), gfx::ImageFormat::Jpeg);
    // The recorded type follows the conversion; image/webp here would tell the web view the wrong
    // format for a JPEG body.
    EXPECT_EQ(cache->mimeTypeForFileByURLString(url), "image/jpeg");

    // A body that only claims to be WebP is not written.
    base::Bytes broken = webp;
    // The opening bytes that mark a WebP stay, but the picture data is cut off, so it cannot be
    // decoded and turned into a JPEG.
    broken.resize(40);
    cache->storeCachedResponse(answer(broken, "image/webp"), get("http://img.test/broken.webp"));
    EXPECT_FALSE(cache->hasCacheForURLString("http://img.test/broken.webp"));
    // Held in memory without a file, it is offered again: memory counts it once.
    const uint64_t held = cache->currentMemoryUsage();
    // With no file to show that the URL is known, the second offer goes through again. Adding its
    // size without taking off the first would make the usage grow with each offer.
    cache->storeCachedResponse(answer(broken, "image/webp"), get("http://img.test/broken.webp"));
    EXPECT_EQ(cache->currentMemoryUsage(), held);
}

TEST_F(TesselURLCacheStoreTest, EmptyingLeavesOnlyTheFreshMap) {
    const auto cache = make();
    ASSERT_TRUE(cache->saveData(bytes(3), "http://t/a"));
    ASSERT_TRUE(cache->saveData(bytes(3), "http://t/b"));
    std::vector<size_t> counts;
    // The callback runs once per removed answer with the running count, so two files give 1 and
    // then 2.
    cache->removeAllCachesWithShowingCount([&counts](size_t count) { counts.push_back(count); });
    EXPECT_EQ(counts, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(cache->cachedFilesCount(), 0u);
    // The one file left is the new map, which cachedFilesCount() does not include.
    EXPECT_EQ(cache->cachedFilesCanDeleteCount(), 1u);
    EXPECT_EQ(cache->currentDiskUsage(), 0u);
}

TEST_F(TesselURLCacheStoreTest, ConcurrentReadersAndWritersKeepTheCountsRight) {
    // Ten URLs of 100 bytes need at most 1000 bytes, so the limit of 4000 is passed only if an
    // answer is counted more than once.
    const auto cache = make(4000, 1000000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The cache pointer and t are captured by value: each thread shares ownership of the cache
        // and keeps its own number while the loop goes on.
        threads.emplace_back([cache, t] {
            for (int i = 0; i < 40; ++i) {
                // The threads work on the same ten URLs, so they meet on the same files and
                // records.
                const std::string url = "http://img.test/" + std::to_string(i % 10) + ".png";
                // The thread number shifts the turn, so the same step does different things: at i
                // = 4, thread 0 reads, thread 1 removes and thread 2 saves.
                if ((i + t) % 3 == 0) {
                    (void)cache->saveData(base::Bytes(100, 'p'), url, std::string("image/png"), std::nullopt);
                } else if ((i + t) % 3 == 1) {
                    (void)cache->cachedResponseForRequest(get(url));
                } else {
                    cache->removeCacheForURLString(url);
                }
            }
        });
    }
    // The counts are compared only after every thread has ended, for they may change until then.
    for (auto& thread : threads) {
        thread.join();
    }
    // The sizes in the folder are the measure for the cache's own sum. A removal or save that was
    // counted twice, or not at all, would part the two.
    uint64_t onDisk = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        onDisk += item.file_size();
    }
    EXPECT_EQ(cache->currentDiskUsage(), onDisk);
    // Every answer is 100 bytes, so the count can be checked from the sum. This holds while no
    // cacheMap is written here, as its bytes would be added too.
    EXPECT_EQ(cache->cachedFilesCount() * 100, onDisk);
    EXPECT_LE(cache->currentMemoryUsage(), 4000u);
}

} // namespace
