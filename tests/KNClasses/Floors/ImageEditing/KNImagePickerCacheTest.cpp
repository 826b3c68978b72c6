// The picker's image cache: images stored as JPEG under their names (dated or not) and read back at the scale
// their name asks for; a batch of writes answers in the order of its arguments with its failures in place;
// the folder can be emptied.

#include "KNClasses/Floors/ImageEditing/KNImagePickerCachManager.h"

#include "tests/support/TempDir.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/FileLocations.h"

#include <gtest/gtest.h>

namespace {

// The pixels are never filled in, since the tests look at sizes, scales and names. Different sizes
// are what tell two pictures apart.
gfx::ImagePtr cachePicture(int width, int height) {
    auto bitmap = gfx::Bitmap::create(width, height, true);
    return gfx::Image::create(bitmap);
}

// gtest builds a new fixture for each test, so each one starts with its own empty folder. The
// write failure hook is static and would outlive the fixture, so the destructor takes it away.
class KNImagePickerCacheTest : public ::testing::Test {
protected:
    ~KNImagePickerCacheTest() override { KNImagePickerCachManager::setWriteFailureForTesting(nullptr); }
    testsupport::TempDir dir;
};

TEST_F(KNImagePickerCacheTest, ImagesAreStoredUnderTheirNamesAndReadBackAtTheirScale) {
    const auto& folder = dir.path();
    // A missing picture and an empty name are both refused with an empty result; a successful
    // write answers with the name it stored under.
    EXPECT_FALSE(KNImagePickerCachManager::writeImage(folder, nullptr, "a.jpg", std::nullopt));
    EXPECT_FALSE(KNImagePickerCachManager::writeImage(folder, cachePicture(4, 4), "", std::nullopt));
    EXPECT_EQ(KNImagePickerCachManager::writeImage(folder, cachePicture(4, 4), "plain", std::nullopt), "plain");
    // The same name and date twice: one file, the second picture.
    for (const int side : {4, 6}) {
        // The date is joined to the name with an underscore and six decimals, so 1.5 gives
        // "photo_1.500000". The caller has to keep the returned name, because the one it passed in
        // does not lead to the file.
        EXPECT_EQ(KNImagePickerCachManager::writeImage(folder, cachePicture(side, side), "photo", 1.5),
                  "photo_1.500000");
    }
    const auto second = KNImagePickerCachManager::imageForCachedFilePath(folder / "photo_1.500000");
    ASSERT_TRUE(second);
    // A width of 6 shows that the second write replaced the 4 pixel picture.
    EXPECT_EQ(second->pixelWidth(), 6);

    struct Case {
        const char* name;
        double scale;
    };
    for (const Case c : {Case{"a@2x.jpg", 2}, Case{"head@2x.jpeg", 2}, Case{"a@2x.jpg.old", 1}, Case{"@2x.jpg", 2},
                         Case{"x@2.jpg", 1}}) {
        ASSERT_TRUE(KNImagePickerCachManager::writeImage(folder, cachePicture(4, 4), c.name, std::nullopt)) << c.name;
        const auto read = KNImagePickerCachManager::imageForCachedFilePath(folder / c.name);
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->scale(), c.scale) << c.name;
    }
    EXPECT_FALSE(KNImagePickerCachManager::imageForCachedFilePath(folder / "missing"));

    KNImagePickerCachManager::clearAllImage(folder);
    // Clearing removes the contents but keeps the folder, so a later write still finds it.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(KNImagePickerCacheTest, ABatchAnswersInArgumentOrderWithItsFailuresInPlace) {
    std::vector<gfx::ImagePtr> images;
    std::vector<std::string> names;
    for (int i = 0; i < 25; ++i) {
        images.push_back(cachePicture(8 + i, 8));
        names.push_back("p" + std::to_string(i));
    }
    // Two kinds of failure go into one batch: entry 3 has no picture to write, and the hook
    // refuses entry 7 by its name.
    images[3] = nullptr;
    KNImagePickerCachManager::setWriteFailureForTesting([](const std::string& name) { return name == "p7"; });
    const auto stored = KNImagePickerCachManager::cachImages(dir.path(), images, names);
    // The batch as a whole still has an answer when single writes fail; the failures are inside
    // it.
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), names.size());
    // A failure leaves an empty place instead of being dropped, so p8 is still found at index 8. A
    // caller can therefore match results to its own list by position.
    for (size_t i = 0; i < names.size(); ++i) {
        if (i == 3 || i == 7) {
            EXPECT_FALSE((*stored)[i]) << i;
        } else {
            EXPECT_EQ((*stored)[i], names[i]);
        }
    }
    // With 25 pictures and one name no pairing is possible, so the whole call is refused instead
    // of giving a partial list.
    EXPECT_FALSE(KNImagePickerCachManager::cachImages(dir.path(), images, {"one"})) << "counts that differ";
}

// The folder follows whoever is signed in when it is asked for, so a name never reaches another member's file.
TEST_F(KNImagePickerCacheTest, TheFolderBelongsToTheMemberSignedInAtTheCall) {
    // The file locations and the user id are shared by the whole process. Their values are kept
    // here and put back at the end, and the temporary root goes in before the first folder is
    // asked for.
    const auto previous = base::FileLocations::sharedInstance();
    base::FileLocations::setShared(base::FileLocations(dir.path()));
    const auto user = KCMainUser::sharedInstance();
    const auto previousId = user->userId();
    user->setUserId(200000001);
    const auto first = KNImagePickerCachManager::cacheFolder();
    ASSERT_TRUE(KNImagePickerCachManager::writeImage(first, cachePicture(4, 4), "same", std::nullopt));
    // The id changes between the two calls, so a folder remembered from the first call would be
    // caught here.
    user->setUserId(200000002);
    const auto second = KNImagePickerCachManager::cacheFolder();
    EXPECT_EQ(first, dir.path() / "Documents" / "200000001" / "KNImagePickerCachManagerFolder");
    EXPECT_EQ(second, dir.path() / "Documents" / "200000002" / "KNImagePickerCachManagerFolder");
    // Nothing has been written for the second member, yet the folder is already there.
    EXPECT_TRUE(std::filesystem::is_directory(second));
    // The same name misses in one folder and hits in the other, which shows that the members share
    // no file.
    EXPECT_FALSE(KNImagePickerCachManager::imageForCachedFilePath(second / "same"));
    EXPECT_TRUE(KNImagePickerCachManager::imageForCachedFilePath(first / "same"));
    user->setUserId(previousId);
    base::FileLocations::setShared(previous);
}

} // namespace
