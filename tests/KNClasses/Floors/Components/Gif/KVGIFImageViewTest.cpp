/*
 * Follows a GIF through the stages that turn it into a playing view: KVGIFSplitter cuts it into
 * files of one frame, KVGIFComposer draws these over one another by their disposal, and
 * KVGIFImageView plays the pictures. Further tests cover the store of frames kept by name and
 * Loopreel, which fills views from URLs. Pictures of an animation arrive after the view is made,
 * so the view tests run the loop until it plays. The frame store and the bundle path are shared by
 * the whole process and have to be reset by the test that changes them.
 */
#include "KNClasses/Floors/Components/Gif/KVGIFImageView.h"
#include "KLBaseLibs/KLBundle.h"
#include "KNClasses/Floors/Components/Gif/KVGIFComposer.h"
#include "KNClasses/Floors/Components/Gif/KVGIFSplitter.h"
#include "KNClasses/Floors/Components/Gif/Loopreel.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "platform/gfx/ImageDecoder.h"
#include "server/HttpListener.h"
#include "tests/KNClasses/Floors/Components/Gif/GifFixtures.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace giftest;

namespace {

// Puts `block` (a whole extension) before the first graphic control extension of the file.
Bytes withBlockBeforeFirstFrame(Bytes file, const Bytes& block) {
    // Introducer and label of a graphic control extension. The first match is taken, so the bytes
    // before it, such as the palette, must not contain this pair.
    const uint8_t gce[] = {0x21, 0xF9};
    const auto at = std::search(file.begin(), file.end(), std::begin(gce), std::end(gce));
    file.insert(at, block.begin(), block.end());
    return file;
}

uint32_t pixelOf(const gfx::ImagePtr& image, int x, int y) {
    // The value for a missing picture is neither 0 nor opaque, so it cannot pass for a transparent
    // pixel or for a palette colour.
    return image ? image->bitmap()->pixel(x, y) : 0xDEADBEEF;
}

} // namespace

TEST(KVGIFSplitter, EachFrameBecomesAStandAloneFileWithItsPlaceDelayAndDisposal) {
    const Bytes file =
        gif(6, 4, kPalette, {solid(0, 0, 6, 4, 0, 0, 1), solid(2, 1, 3, 2, 1, 5, 2), solid(5, 3, 1, 1, 2, 20, 3)});
    const LoopreelFrameList frames = KVGIFSplitter().decodeGIF(file);
    ASSERT_EQ(frames.size(), 3u);

    // In centiseconds, as stored in the file; the splitter does not raise the 0.
    const double delays[] = {0, 5, 20};
    const int disposals[] = {1, 2, 3};
    const gfx::Rect areas[] = {{0, 0, 6, 4}, {2, 1, 3, 2}, {5, 3, 1, 1}};
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const LoopreelFrame& f = frames[i];
        EXPECT_EQ(f.delay, delays[i]);
        EXPECT_EQ(f.disposalMethod, disposals[i]);
        EXPECT_EQ(f.area, areas[i]);
        // Introducer, label, block size, packed byte, two bytes of delay, transparent index and
        // terminator. The packed byte is therefore header[3], with the disposal in bits 2 to 4:
        // disposal 2 is stored as 0x08, and (0x08 >> 2) & 7 gives 2 again.
        ASSERT_EQ(f.header.size(), 8u);
        EXPECT_EQ(f.header[0], 0x21);
        EXPECT_EQ(f.header[1], 0xF9);
        EXPECT_EQ((f.header[3] >> 2) & 7, disposals[i]);
        // The signature takes 6 bytes and the screen descriptor 7, so a frame file has to be
        // longer than 13.
        ASSERT_GT(f.data.size(), 13u);
        EXPECT_EQ(std::string(f.data.begin(), f.data.begin() + 6), "GIF89a");
        // Each piece needs a trailer of its own to be a complete file.
        EXPECT_EQ(f.data.back(), 0x3B);
        // The frame alone: the logical screen, its own pixels inside its rectangle, nothing elsewhere.
        const auto picture = gfx::ImageDecoder::decode(f.data);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixelWidth(), 6);
        EXPECT_EQ(picture->pixelHeight(), 4);
        EXPECT_EQ(pixelOf(picture, int(areas[i].x()), int(areas[i].y())), opaque(colours[i]));
        // The first frame covers the corner itself; for the other two it lies outside their
        // rectangle and must be transparent, not the colour of an earlier frame.
        if (i > 0) {
            EXPECT_EQ(pixelOf(picture, 0, 0), 0u);
        }
    }
}

TEST(KVGIFSplitter, ALocalTableBecomesTheFramesGlobalTableAndInterlacingStays) {
    Frame local = solid(0, 0, 4, 8, 1, 10);
    local.localPalette = {0x112233, 0x445566};
    local.interlaced = true;
    // Index 28 is column 0 of row 7. One pixel of the other colour in a uniform frame shows that
    // both entries of the local table are still used correctly.
    local.indices[size_t(7) * 4] = 0; // the last row starts with the other colour
    const LoopreelFrameList frames =
        KVGIFSplitter().decodeGIF(gif(4, 8, kPalette, {solid(0, 0, 4, 8, 3, 10), local}, 0));
    ASSERT_EQ(frames.size(), 2u);

    const Bytes& data = frames[1].data;
    // Screen descriptor packed byte: a global table of 2 colours (size code 0).
    EXPECT_EQ(data[10] & 0x87, 0x80);
    // The table starts after the 13 bytes of signature and screen descriptor; 2 colours of 3 bytes
    // end it at 19.
    const Bytes table(data.begin() + 13, data.begin() + 19);
    EXPECT_EQ(table, (Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    // Image descriptor after the control block: only the interlace flag is left.
    const size_t descriptor = 19 + 8;
    ASSERT_EQ(data[descriptor], 0x2C);
    // The separator and four 16-bit fields take 9 bytes, so the packed byte is at offset 9. Bit
    // 0x40 is interlacing; bit 0x80, a local table, must be clear because the table has moved to
    // the front.
    EXPECT_EQ(data[descriptor + 9], 0x40);

    const auto picture = gfx::ImageDecoder::decode(data);
    ASSERT_TRUE(picture);
    EXPECT_EQ(pixelOf(picture, 1, 0), opaque(0x445566));
    EXPECT_EQ(pixelOf(picture, 0, 7), opaque(0x112233));
    EXPECT_EQ(pixelOf(picture, 1, 7), opaque(0x445566));
}

TEST(KVGIFSplitter, ExtensionBytesThatLookLikeIntroducersAreNotTakenForThem) {
    // Zero bytes inside extension data followed by ";", "," or "!": a comment, and the looping extension with a
    // loop count of 0x3B00 (its low byte 0, its high byte ";").
    const Bytes comment = {0x21, 0xFE, 6, 'a', 0, ';', ',', '!', 0x2C, 0};
    // The size byte 6 covers the comment from 'a' to 0x2C, and the last 0 ends it. Only stepping
    // from one sub-block to the next by size gets past this; a search for a 0 followed by an
    // introducer would stop inside the data.
    const Bytes file = withBlockBeforeFirstFrame(strip(2, 10, 0x3B00), comment);
    const LoopreelFrameList frames = KVGIFSplitter().decodeGIF(file);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(gfx::ImageDecoder::decode(frames[1].data));
}

TEST(KVGIFSplitter, ShortInputKeepsWhatWasReadAndNeverReadsPastTheEnd) {
    const Bytes file = strip(2, 10, 0, 8, 8);
    const size_t full = KVGIFSplitter().decodeGIF(file).size();
    ASSERT_EQ(full, 2u);
    // Tries each proper prefix, from no bytes at all to everything but the trailer.
    for (size_t cut = 0; cut < file.size(); ++cut) {
        // A copy of exactly `cut` bytes, so that the address sanitizer sees any read past it.
        const Bytes head(file.begin(), file.begin() + cut);
        const LoopreelFrameList frames = KVGIFSplitter().decodeGIF(head);
        ASSERT_LE(frames.size(), full) << cut;
        for (const auto& f : frames)
            EXPECT_LE(f.data.size(), head.size() + 800) << cut; // a global table at most is added
    }
    // Cut inside the second frame's data: the first frame is whole, the second holds what was there.
    const Bytes head(file.begin(), file.end() - 4);
    const LoopreelFrameList frames = KVGIFSplitter().decodeGIF(head);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(gfx::ImageDecoder::decode(frames[0].data));
    // The input no longer holds its trailer, so this one was added by the splitter.
    EXPECT_EQ(frames[1].data.back(), 0x3B);

    // Without graphic control extensions there is no frame at all.
    EXPECT_TRUE(KVGIFSplitter().decodeGIF(gif(2, 2, kPalette, {solid(0, 0, 2, 2, 0)}, -1)).empty());
}

TEST(KVGIFComposer, DisposalDecidesWhatTheNextFrameIsDrawnOver) {
    // Red background frame, then a green right half with the disposal under test, then one blue pixel at the
    // top left: what the third picture shows at the bottom right is what the disposal left.
    struct Case {
        int disposal;
        uint32_t bottomRight;
    };
    // Disposals 0 and 1 leave the green half in place, 2 clears it to transparent, and 3 brings
    // back the red that was under it.
    const Case cases[] = {{0, opaque(0x00FF00)}, {1, opaque(0x00FF00)}, {2, 0u}, {3, opaque(0xFF0000)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disposal);
        const Bytes file =
            gif(4, 2, kPalette,
                {solid(0, 0, 4, 2, 0, 10, 1), solid(2, 0, 2, 2, 1, 10, c.disposal), solid(0, 0, 1, 1, 2, 10, 1)});
        const KVGIFAnimation animation = KVGIFComposer::compose(KVGIFSplitter().decodeGIF(file));
        ASSERT_EQ(animation.images.size(), 3u);
        // Disposal acts only after a frame has been shown, so the second picture has its green
        // half in all four cases.
        EXPECT_EQ(pixelOf(animation.images[1], 3, 1), opaque(0x00FF00));
        EXPECT_EQ(pixelOf(animation.images[2], 3, 1), c.bottomRight);
        EXPECT_EQ(pixelOf(animation.images[2], 0, 0), opaque(0x0000FF));
        // This pixel is below the blue one and left of the green half. It stays red even for
        // disposal 2, which clears the frame's rectangle and not the whole canvas.
        EXPECT_EQ(pixelOf(animation.images[2], 0, 1), opaque(0xFF0000));
    }
}

TEST(KVGIFComposer, AFrameThatDoesNotDecodeIsLeftOutWithItsDelay) {
    LoopreelFrameList frames = KVGIFSplitter().decodeGIF(strip(3, 20, 0));
    ASSERT_EQ(frames.size(), 3u);
    // The signature is right, but the screen descriptor breaks off after two of its seven bytes.
    frames[1].data = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    const KVGIFAnimation animation = KVGIFComposer::compose(frames);
    ASSERT_EQ(animation.images.size(), 2u);
    // Two frames of 0.2 s remain; counting the one left out would give 0.6.
    EXPECT_DOUBLE_EQ(animation.duration, 0.4);
    // The second picture is now the third frame of the strip, which is blue.
    EXPECT_EQ(pixelOf(animation.images[1], 0, 0), opaque(0x0000FF));
}

TEST(KVGIFComposer, FramesPastTheBudgetAreRefusedBeforeAnyDecodes) {
    const LoopreelFrameList hostile = KVGIFSplitter().decodeGIF(bigScreen(4096, 5));
    // The splitter lets all five frames through; the limit is applied by compose.
    ASSERT_EQ(hostile.size(), 5u);
    const KVGIFAnimation refused = KVGIFComposer::compose(hostile);
    EXPECT_EQ(refused.error, gfx::DecodeError::TooLarge);
    EXPECT_TRUE(refused.images.empty());

    // Three 4 x 4 pictures are 48 pixels: the budget holds them exactly, or not at all.
    const LoopreelFrameList frames = KVGIFSplitter().decodeGIF(strip(3, 10, 0));
    const KVGIFAnimation fits = KVGIFComposer::compose(frames, 48);
    EXPECT_EQ(fits.error, gfx::DecodeError::None);
    EXPECT_EQ(fits.images.size(), 3u);
    // The limit covers the sum of the pictures: each has only 16 pixels, yet with room for 47 none
    // is returned, not even the two that would fit.
    const KVGIFAnimation over = KVGIFComposer::compose(frames, 47);
    EXPECT_EQ(over.error, gfx::DecodeError::TooLarge);
    EXPECT_TRUE(over.images.empty());
}

class KVGIFImageViewTest : public testsupport::UiTest {};

TEST_F(KVGIFImageViewTest, PlaysTheComposedFramesEndlesslyForTheSumOfTheirDelays) {
    const Bytes file =
        gif(4, 4, kPalette, {solid(0, 0, 4, 4, 0, 0), solid(0, 0, 4, 4, 1, 5), solid(0, 0, 4, 4, 2, 20)}, 1);
    auto view = KVGIFImageView::initWithGIFData(file);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->image()); // empty until the pictures arrive
    EXPECT_EQ(view->GIF_frames().size(), 3u);
    ASSERT_TRUE(runUntil([&] { return view->isAnimating(); }));
    EXPECT_EQ(view->animationImages().size(), 3u);
    // A stored delay of 0 counts as 0.1 s here: 0.1 + 0.05 + 0.2 = 0.35.
    EXPECT_DOUBLE_EQ(view->animationDuration(), 0.35);
    // A repeat count of 0 is endless; the loop count of 1 in the file is not taken over.
    EXPECT_EQ(view->animationRepeatCount(), 0);
    EXPECT_EQ(pixelOf(view->image(), 0, 0), opaque(0xFF0000));
    advanceBy(10);
    EXPECT_TRUE(view->isAnimating());

    EXPECT_EQ(view->getFrameAsDataAtIndex(2), view->GIF_frames()[2].data);
    EXPECT_FALSE(view->getFrameAsDataAtIndex(3));
    EXPECT_EQ(pixelOf(view->getFrameAsImageAtIndex(1), 0, 0), opaque(0x00FF00));
    EXPECT_FALSE(view->getFrameAsImageAtIndex(3));
}

TEST_F(KVGIFImageViewTest, ShortDataGivesNothingAndOtherPicturesAreShownStill) {
    EXPECT_FALSE(KVGIFImageView::initWithGIFData(Bytes{'G', 'I', 'F'}));
    EXPECT_FALSE(KVGIFImageView::getGifFrames(Bytes{'G', 'I', 'F'}));
    EXPECT_FALSE(KVGIFImageView::isGifImage(Bytes{'G', 'I', 'F'}));

    // A still picture is there as soon as the view is made, without running the loop, and gives
    // the view its size.
    auto still = KVGIFImageView::initWithGIFData(pngBytes(3, 2, 0xFF00FF00));
    ASSERT_TRUE(still);
    ASSERT_TRUE(still->image());
    EXPECT_EQ(still->frame().size, (gfx::Size{3, 2}));
    EXPECT_TRUE(still->GIF_frames().empty());

    // A GIF without control blocks has no frames: the view stays empty.
    auto empty = KVGIFImageView::initWithGIFData(gif(2, 2, kPalette, {solid(0, 0, 2, 2, 0)}, -1));
    ASSERT_TRUE(empty);
    // Work may pass from the main loop to the background queue and back, so the loop runs both
    // before and after the drain; only then does an empty view show that no picture is on its way.
    runUntilIdle();
    base::DispatchQueue::global().drain();
    runUntilIdle();
    EXPECT_FALSE(empty->image());
}

TEST_F(KVGIFImageViewTest, TheFrameStoreServesBundleAnimationsByName) {
    testsupport::TempDir bundle;
    ASSERT_TRUE(base::AtomicFile::write(bundle / "uploading.gif", strip(3, 10, 0)));
    KLBundle::setResourcePath(bundle.path());
    // The store outlives single tests, so it is emptied first; otherwise an entry left under this
    // name could hide a failure to read the file.
    KVGIFImageView::clearGifImageFrameMemStoreifOver(0);

    auto first = KVGIFImageView::deQueueGifImageView("uploading.gif");
    ASSERT_TRUE(first);
    // The view gets a fixed frame of 110 x 110 here and not the 4 x 4 of the picture.
    EXPECT_EQ(first->frame(), (gfx::Rect{0, 0, 110, 110}));
    ASSERT_TRUE(KVGIFImageView::getGifImageFrameFromMem("uploading.gif"));

    // The second view needs no file.
    std::filesystem::remove(bundle / "uploading.gif");
    auto second = KVGIFImageView::deQueueGifImageView("uploading.gif");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GIF_frames().size(), 3u);
    ASSERT_TRUE(runUntil([&] { return first->isAnimating() && second->isAnimating(); }));
    EXPECT_EQ(second->animationImages().size(), 3u);

    KVGIFImageView::saveGifImageFrameToMem("", second->GIF_frames());
    // The store is cleared only when it holds more entries than the limit: one animation survives
    // a limit of 1 and goes with a limit of 0.
    KVGIFImageView::clearGifImageFrameMemStoreifOver(1);
    EXPECT_TRUE(KVGIFImageView::getGifImageFrameFromMem("uploading.gif"));
    KVGIFImageView::clearGifImageFrameMemStoreifOver(0);
    EXPECT_FALSE(KVGIFImageView::getGifImageFrameFromMem("uploading.gif"));
    // With the store empty and the file removed there is no source left, so no view is made.
    EXPECT_FALSE(KVGIFImageView::deQueueGifImageView("uploading.gif"));

    // Later tests in the process look for their files under the usual resource folder.
    KLBundle::setResourcePath(testsupport::sourcePath("resources"));
}

TEST_F(KVGIFImageViewTest, TheURLLoaderFillsItsViewsInOrder) {
    // The two files differ in size and in frame count, so each view shows which file it was given.
    const Bytes big = strip(2, 10, 0, 6, 5);
    server::HttpListener host("gifs", [&](httplib::Server& s) {
        s.Get("/a.gif", [&](const httplib::Request&, httplib::Response& r) {
            r.set_content(std::string(big.begin(), big.end()), "image/gif");
        });
    });
    // Port 0 lets the system pick a free one, so the address can be put together only after the
    // start.
    ASSERT_TRUE(host.start("127.0.0.1", 0));
    testsupport::TempDir dir;
    ASSERT_TRUE(base::AtomicFile::write(dir / "b.gif", strip(3, 10, 0, 3, 2)));
    const std::string base = "http://127.0.0.1:" + std::to_string(host.port());

    auto a = Loopreel::getAnimationForGifAtURL(base + "/a.gif");
    // A request that fails stands between two good ones, to show that the queue goes on after it.
    auto missing = Loopreel::getAnimationForGifAtURL(base + "/missing.gif");
    auto b = Loopreel::getAnimationForGifAtURL("file://" + (dir / "b.gif").string());
    // The loop has not run since the requests were made, so they are still pending and the first
    // view is empty.
    EXPECT_TRUE(Loopreel::sharedInstance()->busyDecoding());
    EXPECT_FALSE(a->image());

    ASSERT_TRUE(runUntil([&] { return !Loopreel::sharedInstance()->busyDecoding(); }, 30));
    EXPECT_TRUE(a->isAnimating());
    EXPECT_EQ(a->frame().size, (gfx::Size{6, 5}));
    EXPECT_FALSE(missing->image());
    EXPECT_TRUE(b->isAnimating());
    EXPECT_EQ(b->animationImages().size(), 3u);
    EXPECT_EQ(b->frame().size, (gfx::Size{3, 2}));
    // The frames of the last file are kept.
    EXPECT_TRUE(Loopreel::sharedInstance()->getFrameAsImageAtIndex(2));
    // Index 2 exists only in the local file with its three frames, and 3 is past its end: the
    // loader holds the frames of the last file, not those of both.
    EXPECT_FALSE(Loopreel::sharedInstance()->getFrameAsDataAtIndex(3));
    host.stop();
}
