#include "KNClasses/Floors/Components/Gif/KNGifImage.h"
#include "KLBaseLibs/KLBundle.h"
#include "KNClasses/Floors/Components/Gif/KNGifImageView.h"
#include "platform/base/AtomicFile.h"
#include "tests/KNClasses/Floors/Components/Gif/GifFixtures.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace giftest;

namespace {

uint32_t shownPixel(const ui::View& view) {
    const auto& contents = view.layer()->contents();
    return contents ? contents->bitmap()->pixel(0, 0) : 0;
}

} // namespace

TEST(KNGifImage, FrameDurationsAreHeldBetweenTwoHundredthsAndThreeTenths) {
    struct Case {
        int declared; // centiseconds; -1: the frame has no graphic control extension
        double shown;
    };
    const Case cases[] = {{0, 0.1}, {1, 0.1}, {2, 0.02}, {7, 0.07}, {30, 0.3}, {100, 0.3}, {-1, 0.1}};
    std::vector<Frame> frames;
    for (const Case& c : cases)
        frames.push_back(solid(0, 0, 3, 2, 0, c.declared));
    const auto image = KNGifImage::imageWithData(gif(3, 2, kPalette, frames, 3));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->images().size(), std::size(cases));
    double total = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_NEAR(image->frameDurationWithIndex(i), cases[i].shown, 1e-9) << "declared " << cases[i].declared;
        total += cases[i].shown;
    }
    EXPECT_NEAR(image->duration(), total, 1e-9);
    EXPECT_EQ(image->loopCount(), 3u);
    EXPECT_EQ(image->size(), (gfx::Size{3, 2}));
    ASSERT_TRUE(image->image());
    EXPECT_EQ(image->image()->frames().size(), std::size(cases));
}

TEST(KNGifImage, FramesAreComposedInFileOrderAndLoopCountDefaultsToEndless) {
    // The second frame covers only the right half: the left keeps the first frame's colour.
    const auto image =
        KNGifImage::imageWithData(gif(4, 2, kPalette, {solid(0, 0, 4, 2, 0, 10), solid(2, 0, 2, 2, 2, 10)}, -1));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->images().size(), 2u);
    const auto& second = *image->images()[1]->bitmap();
    EXPECT_EQ(second.pixel(0, 0), opaque(0xFF0000));
    EXPECT_EQ(second.pixel(3, 1), opaque(0x0000FF));
    EXPECT_EQ(image->loopCount(), 0u);
}

TEST(KNGifImage, OtherDataGivesAStillImageOrNothing) {
    const auto jpeg = KNGifImage::imageWithData(jpegBytes(5, 3));
    ASSERT_TRUE(jpeg);
    EXPECT_FALSE(jpeg->isGif());
    EXPECT_TRUE(jpeg->images().empty());
    ASSERT_TRUE(jpeg->plainImage());
    EXPECT_EQ(jpeg->size(), (gfx::Size{5, 3}));

    const Bytes garbage = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    EXPECT_FALSE(KNGifImage::imageWithData(garbage));
    EXPECT_FALSE(KNGifImage::imageWithData({}));
    // A PNG signature with nothing after it.
    EXPECT_FALSE(KNGifImage::imageWithData(Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
}

TEST(KNGifImage, AnAnimationPastTheBudgetIsRefusedBeforeItDecodes) {
    // Five frames of a 4096 x 4096 screen would be 320 MB of pixels.
    const Bytes hostile = bigScreen(4096, 5);
    ASSERT_LT(hostile.size(), 200u);
    EXPECT_FALSE(KNGifImage::imageWithData(hostile));
    // One frame of it is a still picture within the cap of a single image.
    const auto single = KNGifImage::imageWithData(bigScreen(4096, 1));
    ASSERT_TRUE(single);
    ASSERT_EQ(single->images().size(), 1u);
    EXPECT_EQ(single->images()[0]->pixelWidth(), 4096);
}

TEST(KNGifImage, NamedImagesComeOnlyFromTheBundleFolder) {
    testsupport::TempDir bundle;
    std::filesystem::create_directories(bundle / "sub");
    ASSERT_TRUE(base::AtomicFile::write(bundle / "spin.gif", strip(2, 10, 0)));
    ASSERT_TRUE(base::AtomicFile::write(bundle / "sub" / "deep.gif", strip(2, 10, 0)));
    KLBundle::setResourcePath(bundle.path());

    const auto found = KNGifImage::imageNamed("spin.gif");
    EXPECT_TRUE(found && found->images().size() == 2);
    EXPECT_FALSE(KNGifImage::imageNamed("missing.gif"));
    EXPECT_FALSE(KNGifImage::imageNamed("sub/deep.gif"));
    EXPECT_FALSE(KNGifImage::imageNamed("sub"));
    EXPECT_FALSE(KNGifImage::imageWithContentsOfFile(bundle / "missing.gif"));

    KLBundle::setResourcePath(testsupport::sourcePath("resources"));
}

class KNGifImageViewTest : public testsupport::UiTest {
protected:
    // Steps the display link one refresh at a time.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            advanceBy(1.0 / ui::DisplayLink::kRefreshRate);
    }
    // A view on a shown window: only there can the animation show.
    std::shared_ptr<KNGifImageView> shownView() {
        if (!window_)
            window_ = showKeyWindow();
        auto view = KNGifImageView::create({0, 0, 4, 4});
        window_->addSubview(view);
        return view;
    }

    std::shared_ptr<ui::Window> window_;
};

TEST_F(KNGifImageViewTest, LoopCountTwoPlaysTwiceAndStopsOnTheLastFrame) {
    auto view = shownView();
    view->setImage(KNGifImage::imageWithData(strip(3, 10, 2)));
    ASSERT_TRUE(view->isAnimating());
    EXPECT_EQ(shownPixel(*view), opaque(0xFF0000));

    // The first refresh only sets the time base: frame 1 is due 0.1 s after it.
    std::vector<size_t> seen;
    for (int i = 0; i < 120 && view->isAnimating(); ++i) {
        frames(1);
        if (seen.empty() || seen.back() != view->currentFrameIndex())
            seen.push_back(view->currentFrameIndex());
    }
    EXPECT_EQ(seen, (std::vector<size_t>{0, 1, 2, 0, 1, 2, 3}));
    EXPECT_FALSE(view->isAnimating());
    EXPECT_FALSE(view->displayLink());
    EXPECT_EQ(shownPixel(*view), opaque(0x0000FF));

    frames(30);
    EXPECT_EQ(shownPixel(*view), opaque(0x0000FF));
}

TEST_F(KNGifImageViewTest, FramesChangeWhenTheirDurationHasRunOut) {
    auto view = shownView();
    view->setImage(KNGifImage::imageWithData(strip(3, 10, 0)));
    frames(6); // 1/60 s of time base, then 5/60 s < 0.1 s
    EXPECT_EQ(view->currentFrameIndex(), 0u);
    EXPECT_EQ(shownPixel(*view), opaque(0xFF0000));
    frames(2);
    EXPECT_EQ(view->currentFrameIndex(), 1u);
    EXPECT_EQ(shownPixel(*view), opaque(0x00FF00));

    // Loop count 0 never ends.
    advanceBy(20);
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(view->loopCountdown(), KNGifImageView::kEndless);
}

TEST_F(KNGifImageViewTest, AStallMovesTheAnimationOnByAtMostOneSecond) {
    // Four frames of 0.3 s: one second of catching up is three frames, three seconds would be ten.
    auto view = shownView();
    view->setImage(KNGifImage::imageWithData(strip(4, 30, 0)));
    frames(1);
    ASSERT_EQ(view->currentFrameIndex(), 0u);
    clock().advance(3.0); // the loop is not run: the application hangs
    runUntilIdle();
    EXPECT_EQ(view->currentFrameIndex(), 3u);
    EXPECT_EQ(shownPixel(*view), opaque(0xFFFFFF));
}

TEST_F(KNGifImageViewTest, StillPicturesAndSingleFramesPlayNothing) {
    auto view = KNGifImageView::create({0, 0, 4, 4});
    view->setImage(KNGifImage::imageWithData(strip(1, 10, 0)));
    EXPECT_FALSE(view->displayLink());
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(shownPixel(*view), opaque(0xFF0000));

    // A still picture after an animated one: the animation stops and the picture is the plain image's.
    view->setImage(KNGifImage::imageWithData(strip(3, 10, 0)));
    ASSERT_TRUE(view->isAnimating());
    const auto png = KNGifImage::imageWithData(pngBytes(2, 2, 0xFF00FF00));
    view->setImage(png);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_FALSE(view->animatedImage());
    EXPECT_EQ(view->image(), png->plainImage());
    EXPECT_EQ(shownPixel(*view), 0xFF00FF00u);
    frames(30);
    EXPECT_EQ(shownPixel(*view), 0xFF00FF00u);
}

TEST_F(KNGifImageViewTest, HighlightingIsIgnoredWhilePlaying) {
    auto view = shownView();
    view->setHighlightedImage(KNGifImage::imageWithData(pngBytes(4, 4, 0xFF000000))->plainImage());
    view->setImage(KNGifImage::imageWithData(strip(3, 10, 0)));
    view->setHighlighted(true);
    EXPECT_FALSE(view->isHighlighted());
    EXPECT_EQ(shownPixel(*view), opaque(0xFF0000));
    frames(8);
    EXPECT_EQ(shownPixel(*view), opaque(0x00FF00));
}

// Under a hidden view the frames would change nothing on the screen: the animation waits on its frame, looking
// once a second whether it can show, and goes on from there.
TEST_F(KNGifImageViewTest, UnderAHiddenViewTheAnimationWaitsAndLooksOnceASecond) {
    auto window = showKeyWindow();
    auto holder = ui::View::create({0, 0, 10, 10});
    window->addSubview(holder);
    auto view = KNGifImageView::create({0, 0, 4, 4});
    holder->addSubview(view);
    view->setImage(KNGifImage::imageWithData(strip(3, 10, 0)));
    frames(8);
    ASSERT_EQ(view->currentFrameIndex(), 1u);

    holder->setHidden(true);
    frames(1);
    ASSERT_TRUE(view->displayLink());
    EXPECT_EQ(view->displayLink()->frameInterval(), 60);
    advanceBy(5);
    EXPECT_EQ(view->currentFrameIndex(), 1u);
    EXPECT_EQ(shownPixel(*view), opaque(0x00FF00));

    holder->setHidden(false);
    advanceBy(1);
    EXPECT_EQ(view->displayLink()->frameInterval(), 1) << "seen again within a second";
    const size_t shown = view->currentFrameIndex();
    frames(7);
    EXPECT_NE(view->currentFrameIndex(), shown);
}

TEST_F(KNGifImageViewTest, TheWindowStartsAndStopsPlayingAndTheModeMovesTheLink) {
    auto window = showKeyWindow();
    auto view = KNGifImageView::create({0, 0, 4, 4});
    view->setImage(KNGifImage::imageWithData(strip(3, 10, 1)));
    window->addSubview(view);
    frames(8);
    ASSERT_EQ(view->currentFrameIndex(), 1u);

    view->removeFromSuperview();
    EXPECT_FALSE(view->isAnimating());
    frames(30);
    EXPECT_EQ(view->currentFrameIndex(), 1u);

    // Back in a window it goes on from the frame it had, with its passes counted afresh.
    window->addSubview(view);
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(view->loopCountdown(), 1u);
    EXPECT_EQ(view->currentFrameIndex(), 1u);

    view->setRunLoopMode(base::RunLoopMode::Tracking);
    ASSERT_TRUE(view->displayLink());
    EXPECT_EQ(view->displayLink()->mode(), base::RunLoopMode::Tracking);
    frames(30); // the loop runs in the default mode: nothing moves
    EXPECT_EQ(view->currentFrameIndex(), 1u);
    loop().setMode(base::RunLoopMode::Tracking);
    frames(60);
    loop().setMode(base::RunLoopMode::Default);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(shownPixel(*view), opaque(0x0000FF));

    // A finished view put into a window again plays from the first frame.
    view->removeFromSuperview();
    window->addSubview(view);
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(view->currentFrameIndex(), 0u);
}
