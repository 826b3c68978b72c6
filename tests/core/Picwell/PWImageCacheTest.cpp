/*
 * Exercises the picture cache's memory and disk parts on a temporary folder. Disk writes are
 * queued, so tests call drainQueues() before they look at files, while answers found on disk need
 * the main run loop to turn. Memory is counted in bytes at four per pixel, which is where the
 * small expected totals come from. Some files are put straight into the cache's folder, to test
 * lookups and clean-up apart from storing.
 */
#include "core/Picwell/PWImageCache.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Lifecycle.h"
#include "platform/gfx/ImageEncoder.h"
#include "server/PictureMaker.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace {

gfx::ImagePtr picture(int width, int height) {
    return gfx::Image::create(gfx::Bitmap::create(width, height, true));
}

// Equal arguments must give equal bytes, since a test compares a stored file with a second call's
// result.
base::Bytes pngBytes(int width = 8, int height = 6) {
    return server::PictureMaker::make(server::PictureMaker::Kind::Png, width, height, 7).value();
}

// Notes answers in order of arrival. found and userInfos grow together, so one index belongs to
// one answer; hits do not record their key.
class Answers : public PWImageCacheDelegate {
public:
    std::vector<gfx::ImagePtr> found;
    std::vector<std::string> missed;
    std::vector<std::any> userInfos;
    void imageCacheDidFindImage(PWImageCache&, const gfx::ImagePtr& image, const std::string&,
                                const std::any& userInfo) override {
        found.push_back(image);
        userInfos.push_back(userInfo);
    }
    void imageCacheDidNotFindImage(PWImageCache&, const std::string& key, const std::any&) override {
        missed.push_back(key);
    }
    size_t count() const { return found.size() + missed.size(); }
};

class PWImageCacheTest : public testsupport::RunLoopFixture {
protected:
    PWImageCacheTest() : cache(PWImageCache::create(folder / "tesselCache")) {}
    // Lets queued work finish while the cache and its folder still exist; members are destroyed
    // only after this body.
    ~PWImageCacheTest() override { cache->drainQueues(); }

    std::filesystem::path fileOf(const std::string& key) { return cache->cachePathForKey(key); }
    // Puts the file where the cache would look for the key, without the memory part learning of
    // it.
    void writeFile(const std::string& key, const base::Bytes& bytes) {
        ASSERT_TRUE(base::AtomicFile::write(fileOf(key), std::span<const uint8_t>(bytes)));
    }
    // A file of the given apparent size (sparse, so gigabytes cost nothing) modified `age` seconds before the
    // clock's now.
    std::filesystem::path oldFile(const std::string& name, uint64_t size, double age) {
        const auto path = cache->diskCachePath() / name;
        // The file must exist before it can be resized, and the temporary stream closes at the end
        // of this statement, so the byte is on file by then.
        std::ofstream(path).put('x');
        std::filesystem::resize_file(path, size);
        const auto when = std::chrono::sys_time<std::chrono::duration<double>>(
            std::chrono::duration<double>(base::Clock::currentNow() - age));
        // Set last, because writing or resizing would move the modification time back to the
        // present. The time is converted because last_write_time takes the file clock, not the
        // system clock.
        std::filesystem::last_write_time(
            path,
            std::chrono::file_clock::from_sys(std::chrono::time_point_cast<std::chrono::system_clock::duration>(when)));
        return path;
    }

    // Declared before cache because the constructor builds the cache's path from it; it is also
    // destroyed after the cache.
    testsupport::TempDir folder;
    std::shared_ptr<PWImageCache> cache;
};

TEST_F(PWImageCacheTest, MemoryBudgetIsTestedBeforeEachStore) {
    cache->setCacheMemSize(PWImageCache::kMemoryBudget); // exactly 12,582,912: still within
    cache->storeImage(picture(2, 2), "a", false);
    EXPECT_EQ(cache->getMemoryCount(), 1u);
    // The check comes before the store, so the total may pass the budget by the new image: 2 x 2
    // pixels x 4 bytes = 16.
    EXPECT_EQ(cache->cacheMemSize(), PWImageCache::kMemoryBudget + 16);

    // One byte over, so the next store empties the memory first. The new image's 3 x 1 x 4 = 12
    // bytes then show that counting restarted from zero.
    cache->setCacheMemSize(PWImageCache::kMemoryBudget + 1);
    cache->storeImage(picture(3, 1), "b", false);
    EXPECT_EQ(cache->getMemoryCount(), 1u) << "everything dropped, then the new image added";
    EXPECT_EQ(cache->imageFromKey("a", false), nullptr);
    EXPECT_EQ(cache->cacheMemSize(), 12);

    // A replaced image's bytes stay counted; a removal subtracts and never goes below 0.
    cache->storeImage(picture(3, 1), "b", false);
    EXPECT_EQ(cache->cacheMemSize(), 24);
    // Less than the image's 12 bytes, so a plain subtraction would give -7.
    cache->setCacheMemSize(5);
    cache->removeImageForKey("b", false);
    EXPECT_EQ(cache->cacheMemSize(), 0);
    EXPECT_EQ(cache->getMemoryCount(), 0u);
}

TEST_F(PWImageCacheTest, NothingIsStoredWithoutImageOrKey) {
    cache->storeImage(nullptr, "k");
    cache->storeImage(picture(4, 4), "");
    cache->drainQueues();
    EXPECT_EQ(cache->getMemoryCount(), 0u);
    EXPECT_EQ(cache->getDiskCount(), 0);
    EXPECT_EQ(cache->cacheMemSize(), 0);
}

TEST_F(PWImageCacheTest, FilesAreNamedByTheMd5OfTheKeyAndNeverRewritten) {
    // The MD5 digest of "abc" in lowercase hex, with no file extension.
    EXPECT_EQ(fileOf("abc"), cache->diskCachePath() / "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_TRUE(fileOf("").empty());
    EXPECT_FALSE(cache->fileExists(""));

    cache->storeImage(picture(10, 10), "abc"); // no bytes: a JPEG of the image
    cache->drainQueues();
    const auto first = base::AtomicFile::read(fileOf("abc"));
    ASSERT_TRUE(first.has_value());
    // FF D8 are the two bytes that open a JPEG file.
    EXPECT_EQ((*first)[0], 0xFF);
    EXPECT_EQ((*first)[1], 0xD8);

    // PNG bytes under a key that already holds a JPEG: any rewrite would change the file.
    cache->storeImage(picture(10, 10), pngBytes(), "abc", true);
    cache->drainQueues();
    EXPECT_EQ(base::AtomicFile::read(fileOf("abc")), first) << "a stored file is never replaced";

    cache->storeImage(picture(8, 6), pngBytes(), "given", true);
    cache->drainQueues();
    EXPECT_EQ(base::AtomicFile::read(fileOf("given")), pngBytes()) << "given bytes are kept as they came";

    cache->storeImage(picture(8, 6), pngBytes(), "memory only", false);
    cache->drainQueues();
    EXPECT_FALSE(cache->fileExists("memory only"));
}

TEST_F(PWImageCacheTest, QueriesAnswerFromMemoryAtOnceAndFromDiskOnTheMainThread) {
    auto answers = std::make_shared<Answers>();
    cache->storeImage(picture(5, 5), "in memory", false);
    cache->queryDiskCacheForKey("in memory", answers, std::string("mine"));
    // The run loop has not turned since the query, so the answer can only have come from inside
    // the call.
    ASSERT_EQ(answers->found.size(), 1u) << "a memory hit answers inside the call";
    EXPECT_EQ(std::any_cast<std::string>(answers->userInfos[0]), "mine");

    writeFile("on disk", pngBytes());
    writeFile("not a picture", base::Bytes{'<', 'h', 't', 'm', 'l', '>'});
    cache->queryDiskCacheForKey("on disk", answers);
    cache->queryDiskCacheForKey("not a picture", answers);
    cache->queryDiskCacheForKey("nowhere", answers);
    cache->queryDiskCacheForKey("", answers);
    // Asked last but answered first, because the three queries before it still wait for the disk.
    EXPECT_EQ(answers->missed, std::vector<std::string>{""}) << "no key: a miss at once";
    // Five answers: one memory hit, one disk hit and three misses. The disk misses are expected in
    // the order they were asked.
    ASSERT_TRUE(runUntil([&] { return answers->count() == 5; }));
    EXPECT_EQ(answers->found.size(), 2u);
    EXPECT_EQ(answers->missed, (std::vector<std::string>{"", "not a picture", "nowhere"}));
    EXPECT_EQ(answers->found[1]->pixelWidth(), 8);
    EXPECT_TRUE(cache->imageFromKey("on disk", false)) << "a disk hit joins the memory part";
    EXPECT_TRUE(std::filesystem::exists(fileOf("not a picture"))) << "the file stays";

    cache->queryDiskCacheForKey("on disk", nullptr); // no delegate: nothing, and no crash
}

TEST_F(PWImageCacheTest, ScaleComesFromTheKey) {
    struct Case {
        std::string key;
        double scale;
    };
    // The scale is 2 for "@2x" before a closing .png or .jpeg. It stays 1 for a one-letter
    // extension, for a further extension after it, and when nothing precedes the mark.
    for (const Case& test : {Case{"http://h/a@2x.png", 2}, Case{"http://h/a@2x.jpeg", 2}, Case{"h/a@2x.p", 1},
                             Case{"http://h/a@2x.png.tmp", 1}, Case{"@2x.png", 1}, Case{"http://h/a.png", 1}}) {
        writeFile(test.key, pngBytes(8, 6));
        auto image = cache->imageFromKey(test.key);
        ASSERT_TRUE(image) << test.key;
        EXPECT_EQ(image->scale(), test.scale) << test.key;
        // The size is in points: 8 pixels at scale 2 are 4 wide.
        EXPECT_EQ(image->size().width, 8 / test.scale) << test.key;
    }
    EXPECT_EQ(cache->getMemoryCount(), 0u) << "the synchronous lookup stores in memory later, on the main thread";
    runUntilIdle();
    EXPECT_EQ(cache->getMemoryCount(), 6u);
}

TEST_F(PWImageCacheTest, RemovingADiskOnlyKeyLeavesTheCountAndDeletesTheFile) {
    cache->storeImage(picture(4, 4), "kept", false);
    writeFile("disk only", pngBytes());
    cache->removeImageForKey("disk only");
    // Just "kept" is counted, 4 x 4 x 4 = 64; removing a key that memory does not hold subtracts
    // nothing.
    EXPECT_EQ(cache->cacheMemSize(), 64);
    // Checked without draining, so the file has to be gone when the removal returns.
    EXPECT_FALSE(std::filesystem::exists(fileOf("disk only")));

    cache->modifyImage(picture(9, 9), "absent");
    EXPECT_EQ(cache->imageFromKey("absent", false), nullptr) << "modify only replaces what is there";
    cache->modifyImage(picture(9, 9), "kept");
    EXPECT_EQ(cache->imageFromKey("kept", false)->pixelWidth(), 9);
    // The 9 x 9 replacement would be 324 bytes, but modifying leaves the count at the old image's
    // 64.
    EXPECT_EQ(cache->cacheMemSize(), 64);
}

TEST_F(PWImageCacheTest, CleanUpAtTerminationOnlyAbove100MiBAndOnlyOldEntries) {
    const double week = PWImageCache::kMaxFileAgeSeconds;
    const auto old = oldFile("0123456789abcdef0123456789abcdef", (50 << 20) - 1000, week + 60);
    const auto map = oldFile("cacheMap", 1000, week); // the page cache's own file goes too
    const auto fresh = oldFile("fedcba9876543210fedcba9876543210", 50 << 20, week - 60);
    // The three files add up to the limit exactly: 52,427,800 + 1,000 + 52,428,800 = 104,857,600
    // bytes.
    ASSERT_EQ(cache->getSize(), PWImageCache::kDiskCleanSize);

    base::Lifecycle::sharedInstance().terminate();
    EXPECT_TRUE(std::filesystem::exists(old)) << "100 MiB or less: nothing goes";
    ASSERT_TRUE(std::filesystem::exists(map));

    // Writes the fresh file again one byte larger, which takes the total just over the limit while
    // its age stays under a week.
    oldFile("fedcba9876543210fedcba9876543210", (50 << 20) + 1, week - 60);
    cache->cleanDisk();
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_FALSE(std::filesystem::exists(map));
    EXPECT_TRUE(std::filesystem::exists(fresh)) << "newer files stay, however much is left";
}

TEST_F(PWImageCacheTest, SizesBeyondTwoGigabytesStillTriggerTheCleanUp) {
    // The cast comes before the shift because 3 << 30 does not fit a 32-bit int. A size cut to 32
    // signed bits would turn negative and look smaller than the limit.
    const auto huge = oldFile("huge", uint64_t(3) << 30, PWImageCache::kMaxFileAgeSeconds * 2);
    EXPECT_EQ(cache->getSize(), uint64_t(3) << 30);
    cache->cleanDisk();
    EXPECT_FALSE(std::filesystem::exists(huge));
}

TEST_F(PWImageCacheTest, MemoryWarningAndBackgroundEmptyTheMemory) {
    cache->storeImage(picture(4, 4), "a", false);
    base::Lifecycle::sharedInstance().memoryWarning();
    EXPECT_EQ(cache->getMemoryCount(), 0u);
    // Filled again, since the memory warning has already emptied it and the background step needs
    // something to drop.
    cache->storeImage(picture(4, 4), "a", false);
    base::Lifecycle::sharedInstance().transitionTo(base::ApplicationState::Background);
    EXPECT_EQ(cache->getMemoryCount(), 0u);
    EXPECT_EQ(cache->cacheMemSize(), 0);

    cache->storeImage(picture(4, 4), "b");
    // Without this the queued write could come after clearDisk() and leave a file behind.
    cache->drainQueues();
    cache->clearDisk();
    EXPECT_EQ(cache->getDiskCount(), 0);
    // The folder itself has to be there after clearing, so that later stores have somewhere to
    // write.
    EXPECT_TRUE(std::filesystem::is_directory(cache->diskCachePath()));
}

} // namespace
