// A photo's edit record writing its pictures to the picked-image cache: records of one moment keep their files
// apart, a write takes back its path and the changed mark only for the picture it wrote, a background write
// never holds up the thread that sets a new picture, and a failed write is tried again.

#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerCachManager.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

// The side doubles as the picture's identity: each picture in a test gets its own, so the width
// read back from a file tells which picture was written there.
gfx::ImagePtr picture(int side) {
    return gfx::Image::create(gfx::Bitmap::create(side, side, true));
}

// Gives 0 when no picture can be read, so a missing file fails a comparison with a real side
// instead of dereferencing null.
int widthOfFile(const std::string& path) {
    const auto image = KNImagePickerCachManager::imageForCachedFilePath(path);
    return image ? image->pixelWidth() : 0;
}

class KNFilterEffectRecordTest : public ::testing::Test {
protected:
    // The hook is static and the tests' lambdas capture their locals by reference, so it has to go
    // before the next test writes anything.
    ~KNFilterEffectRecordTest() override { KNImagePickerCachManager::setWriteFailureForTesting(nullptr); }
    // Two records made with the default date share it exactly, so their file names must differ by
    // something else.
    std::shared_ptr<KNFilterEffectRecord> record(double date = 1000.25) {
        auto made = std::make_shared<KNFilterEffectRecord>();
        made->imageFolder = dir.path();
        made->creationDate = date;
        return made;
    }
    testsupport::TempDir dir;
};

} // namespace

TEST_F(KNFilterEffectRecordTest, RecordsMadeInOneMicrosecondKeepTheirFilesApart) {
    const auto first = record();
    const auto second = record();
    first->setFilterImage(picture(4));
    second->setFilterImage(picture(6));
    first->setOriginImage(picture(8));
    for (const auto& made : {first, second}) {
        made->writeRecordFilterImageToDisk();
        made->writeRecordOriginImageToDisk();
    }
    EXPECT_NE(first->filterImageFilePath, second->filterImageFilePath);
    EXPECT_NE(first->filterImageFilePath, first->originalImageFilePath);
    EXPECT_EQ(widthOfFile(first->filterImageFilePath), 4);
    EXPECT_EQ(widthOfFile(second->filterImageFilePath), 6);
    EXPECT_EQ(widthOfFile(first->originalImageFilePath), 8);
    EXPECT_TRUE(second->originalImageFilePath.empty()) << "nothing to write";

    // Dropped pictures come back from their files.
    first->dropImages(true);
    // Memory has to be empty here, or the width of 4 below could come from the picture set earlier
    // rather than from its file.
    EXPECT_FALSE(first->filterImageInMemory());
    first->readImageFromDisk();
    ASSERT_TRUE(first->filterImageInMemory());
    EXPECT_EQ(first->filterImageInMemory()->pixelWidth(), 4);

    first->deleteImageFromDisk();
    EXPECT_TRUE(first->filterImageFilePath.empty());
    EXPECT_EQ(widthOfFile(second->filterImageFilePath), 6);
}

TEST_F(KNFilterEffectRecordTest, AnOlderPicturesWriteLeavesTheNewOneDueAndHoldsUpNoOne) {
    const auto edited = record();
    std::mutex mutex;
    std::condition_variable changed;
    bool writing = false;
    bool released = false;
    // Runs on the writing thread and parks it inside the write until the test lets go. Returning
    // false lets the write proceed. As released stays true, the later write on the test's own
    // thread passes straight through.
    KNImagePickerCachManager::setWriteFailureForTesting([&](const std::string&) {
        std::unique_lock lock(mutex);
        writing = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        return false;
    });
    edited->setFilterImage(picture(4));
    std::thread background([&] { edited->writeRecordFilterImageToDisk(); });
    {
        // Without this wait the second picture could be set before the write starts, and the file
        // would then hold 6 instead of 4.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return writing; });
    }
    // The photo is filtered again while the first picture is being written.
    edited->setFilterImage(picture(6));
    // Reaching this line is itself the check: the writer is still parked, and if setting a picture
    // waited for it, the release below would never be reached.
    EXPECT_EQ(edited->filterImageInMemory()->pixelWidth(), 6);
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    background.join();
    EXPECT_EQ(widthOfFile(edited->filterImageFilePath), 4);
    EXPECT_TRUE(edited->filterImageChanged()) << "the newer picture still has to be written";

    edited->writeRecordFilterImageToDisk();
    EXPECT_EQ(widthOfFile(edited->filterImageFilePath), 6);
    EXPECT_FALSE(edited->filterImageChanged());
}

TEST_F(KNFilterEffectRecordTest, AFailedWriteKeepsThePathAndIsTriedAgain) {
    const auto edited = record();
    bool fail = true;
    // Captures fail by reference, so changing the flag later lets the next write through without
    // installing another hook.
    KNImagePickerCachManager::setWriteFailureForTesting([&](const std::string&) { return fail; });
    edited->setFilterImage(picture(4));
    edited->writeRecordFilterImageToDisk();
    // The path was empty before the failure and stays so; the mark that is still set is what makes
    // the second call write.
    EXPECT_TRUE(edited->filterImageFilePath.empty());
    EXPECT_TRUE(edited->filterImageChanged());
    fail = false;
    edited->writeRecordFilterImageToDisk();
    EXPECT_EQ(widthOfFile(edited->filterImageFilePath), 4);
    // Unchanged, the next write does nothing.
    std::filesystem::remove(edited->filterImageFilePath);
    // With the file removed by hand, a real write would create it again, so its absence shows that
    // the cleared mark skipped the write.
    edited->writeRecordFilterImageToDisk();
    EXPECT_FALSE(std::filesystem::exists(edited->filterImageFilePath));
}
