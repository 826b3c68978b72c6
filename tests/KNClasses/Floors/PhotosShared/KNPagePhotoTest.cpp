// A viewer page's picture from memory, bytes, a file, the page cache and the image host: when each source
// reports, what a download reports on the way and at its end, and what a recycled page no longer hears.

#include "KNClasses/Floors/PhotosShared/KNPagePhoto.h"
#include "KNClasses/Floors/Settings/KNNImageDownloadFailLog.h"

#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "platform/gfx/ImageEncoder.h"

#include "tests/KCCommon/ApiFixture.h"
#include "tests/support/ClientReset.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Loads pictures through KNPagePhoto and records what its two blocks report. A test makes a photo,
// attaches a record with hear(), starts the load and compares the counts before and after letting
// queued work run. The moment matters: some sources report inside the load call, files only once
// the main queue has run, and downloads after the run loop has turned. The fixture puts an empty
// page cache in place for each test, so a picture is served from it only if the same test put it
// there.
struct Heard {
    int completions = 0;
    gfx::ImagePtr image;
    std::optional<net::Error> error;
    std::vector<double> progress;
};

// The blocks share ownership of the record, so a report that comes late still writes to a live
// object. Completions are counted instead of flagged, which lets a test notice a second one.
std::shared_ptr<Heard> hear(KNPagePhoto& photo) {
    auto heard = std::make_shared<Heard>();
    photo.setProgressBlock([heard](double fraction) { heard->progress.push_back(fraction); });
    photo.setCompletedBlock([heard](const gfx::ImagePtr& image, const std::optional<net::Error>& error) {
        ++heard->completions;
        heard->image = image;
        heard->error = error;
    });
    return heard;
}

class PagePhotoTest : public apitest::ApiFixture {
protected:
    // The shared cache outlives a single test, so each test replaces it with one in its own
    // temporary folder; otherwise a picture kept earlier would hide a download.
    void SetUp() override {
        ApiFixture::SetUp();
        TesselURLCache::setSharedURLCache(std::make_shared<TesselURLCache>(
            TesselURLCache::kDefaultMemoryCapacity, TesselURLCache::kDefaultDiskCapacity, cacheDir.path()));
    }
    // The cache is dropped first, while its folder still exists; cacheDir is removed only when the
    // fixture object is destroyed.
    void TearDown() override {
        TesselURLCache::setSharedURLCache(nullptr);
        ApiFixture::TearDown();
    }
    std::string image(const std::string& path) { return server.imageUrl() + path; }
    // Settling after the first completion gives a wrong second one time to arrive, so the checks
    // for exactly one mean something.
    void waitFor(const Heard& heard) {
        EXPECT_TRUE(runUntil([&] { return heard.completions > 0; }));
        settle();
    }

    testsupport::TempDir dir;
    testsupport::TempDir cacheDir;
};

} // namespace

// A view that starts a load must cope with both timings: its completed block may run before
// loadPreviewImageAndNotify() returns, or on a later turn.
TEST_F(PagePhotoTest, HeldPicturesEndAtOnceAndFilesOnALaterTurn) {
    const auto held = KNPagePhoto::photoWithImage(gfx::Image::create(gfx::Bitmap::create(4, 4)));
    const auto heldHeard = hear(*held);
    // No queue is drained here, so the completion counted below came from inside the call.
    held->loadPreviewImageAndNotify();
    EXPECT_EQ(heldHeard->completions, 1);
    EXPECT_TRUE(heldHeard->image);

    const auto jpeg = gfx::ImageEncoder::jpeg(*gfx::Image::create(gfx::Bitmap::create(8, 6, true)), 0.8);
    ASSERT_TRUE(jpeg);
    ASSERT_TRUE(base::AtomicFile::write(dir / "a.jpg", *jpeg));
    const auto file = KNPagePhoto::photoWithFilePath(dir / "a.jpg");
    const auto fileHeard = hear(*file);
    file->loadPreviewImageAndNotify();
    // Nothing may be reported yet, even though the file is small and local; the drain below
    // delivers it.
    EXPECT_EQ(fileHeard->completions, 0);
    base::mainQueue().drain();
    EXPECT_EQ(fileHeard->completions, 1);
    ASSERT_TRUE(fileHeard->image);
    // The width of 8 shows that the picture came from this file, since the held one above is 4
    // wide.
    EXPECT_EQ(fileHeard->image->pixelWidth(), 8);

    // An unreadable file and a page without a source end without picture and without error.
    const auto missing = KNPagePhoto::photoWithFilePath(dir / "none.jpg");
    const auto missingHeard = hear(*missing);
    missing->loadPreviewImageAndNotify();
    // A missing file also takes the later turn, so a caller sees the same timing whether or not
    // the file can be read.
    base::mainQueue().drain();
    EXPECT_EQ(missingHeard->completions, 1);
    EXPECT_FALSE(missingHeard->image);
    EXPECT_FALSE(missingHeard->error);
    // A text that is no address leaves the photo without a URL, and with nothing to load it
    // completes inside the call. A page therefore never waits for an end that does not come.
    const auto nowhere = KNPagePhoto::photoWithURL("not an address");
    EXPECT_FALSE(nowhere->photoUrl());
    const auto nowhereHeard = hear(*nowhere);
    nowhere->loadPreviewImageAndNotify();
    EXPECT_EQ(nowhereHeard->completions, 1);
}

TEST_F(PagePhotoTest, ADownloadReportsProgressFillsTheCacheAndIsNotRepeated) {
    // An animated picture, to show that the download and the cache both keep the animation. The
    // query is part of the address under which the host counts requests.
    const std::string url = image("/photo/animated_1.gif?w=64&h=48");
    const auto photo = KNPagePhoto::photoWithURL(url);
    const auto heard = hear(*photo);
    photo->loadPreviewImageAndNotify();
    photo->loadPreviewImageAndNotify(); // a second request while loading starts nothing
    waitFor(*heard);
    EXPECT_EQ(heard->completions, 1);
    ASSERT_TRUE(heard->image);
    EXPECT_TRUE(heard->image->isAnimated());
    ASSERT_FALSE(heard->progress.empty());
    // The last report is the full 1.0, so a progress display can rely on reaching its end.
    EXPECT_DOUBLE_EQ(heard->progress.back(), 1.0);
    // Two load calls, one request and one completion: the second call joined the load already
    // running.
    EXPECT_EQ(server.imageHost().requestCount("/photo/animated_1.gif?w=64&h=48"), 1u);

    // Another viewer of the same address is served from the page cache.
    const auto again = KNPagePhoto::photoWithURL(url);
    const auto againHeard = hear(*again);
    again->loadPreviewImageAndNotify();
    // Checked right after the call without running the loop, because a picture in the page cache
    // is reported at once.
    ASSERT_EQ(againHeard->completions, 1);
    ASSERT_TRUE(againHeard->image);
    EXPECT_TRUE(againHeard->image->isAnimated());
    EXPECT_EQ(server.imageHost().requestCount("/photo/animated_1.gif?w=64&h=48"), 1u);
}

// Both failures look alike to the page, with an error and no picture. They differ in the log,
// where only the 404 leaves a record.
TEST_F(PagePhotoTest, FailedAndEmptyDownloadsEndWithAnErrorAndOnlyServerFailuresAreLogged) {
    struct Case {
        std::string path;
        bool logged;
    };
    // The fault is set for gone.jpg alone; empty.jpg goes to the host without one.
    server.imageHost().failNext("/photo/gone.jpg", server::ImageFault::NotFound);
    const Case cases[] = {{"/photo/gone.jpg", true}, {"/photo/empty.jpg", false}};
    for (const Case& c : cases) {
        // The log is a shared instance, so it starts anew for each case; the record left by
        // gone.jpg would otherwise spoil the zero expected for empty.jpg.
        testsupport::restart<KNNImageDownloadFailLog>();
        const auto photo = KNPagePhoto::photoWithURL(image(c.path));
        const auto heard = hear(*photo);
        photo->loadPreviewImageAndNotify();
        waitFor(*heard);
        EXPECT_EQ(heard->completions, 1) << c.path;
        EXPECT_FALSE(heard->image) << c.path;
        EXPECT_TRUE(heard->error) << c.path;
        // The loading mark has to be cleared on failure as well, because a load call made while it
        // is set starts nothing.
        EXPECT_FALSE(photo->isPreviewImageLoading()) << c.path;
        const base::Value logged =
            KNNImageDownloadFailLog::sharedInstance().logDic()[KNNImageDownloadFailLog::kRecordsKey];
        // Asserted because the lines below read the first record.
        ASSERT_EQ(logged.size(), c.logged ? 1u : 0u) << c.path;
        if (c.logged) {
            // Only the start is compared: the status code and its comma. What follows may vary.
            EXPECT_EQ(logged[0]["expand"].asString().value_or("").substr(0, 4), "404,");
            EXPECT_EQ(logged[0]["extra5"].asString(), image(c.path));
        }
    }
}

// Pages are reused while scrolling, so a late picture must not reach a page that has moved on.
TEST_F(PagePhotoTest, AnUnloadedPageHearsNothingOfItsDownload) {
    server.imageHost().failNext("/photo/slow.jpg", server::ImageFault::SlowBody);
    const auto photo = KNPagePhoto::photoWithURL(image("/photo/slow.jpg"));
    const auto heard = hear(*photo);
    photo->loadPreviewImageAndNotify();
    // Unloading only counts as a test if the download is under way, so the test waits until the
    // host is holding back a chunk.
    ASSERT_TRUE(server.imageHost().waitForWaitingChunks(1));
    photo->unloadPrevieImage();
    // The rest of the body is let through after the unload and given time to arrive. Releasing it
    // earlier could let the load complete normally.
    server.imageHost().releaseAllChunks();
    settle();
    EXPECT_EQ(heard->completions, 0);
    EXPECT_TRUE(heard->progress.empty());
    EXPECT_FALSE(photo->isPreviewImageLoading());
    EXPECT_FALSE(photo->previewImage());
}
