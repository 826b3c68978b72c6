// Image views (content modes, highlighted picture, frame animation on the manual clock) and the activity
// indicator (styles, start and stop, the spin on the clock).
#include "platform/ui/ImageView.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Snapshot.h"
#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace {

using gfx::Rect;
using ui::ContentMode;
using ui::ImageView;

// Fills a scale-1 picture with one colour, so its size in points equals its size in pixels. Each
// call makes a new image, which lets the tests tell pictures apart by pointer even when size and
// colour match. Widening w to size_t before the multiplication keeps the pixel count out of int
// arithmetic.
gfx::ImagePtr solidImage(int w, int h, const gfx::Color& color) {
    auto bitmap = gfx::Bitmap::create(w, h, true);
    std::fill(bitmap->pixels(), bitmap->pixels() + size_t(w) * h, color.premultipliedArgb());
    return gfx::Image::create(std::move(bitmap), 1);
}

// Bitmap pixels are stored premultiplied, so the expected colours are converted once to the same
// form and compared as plain integers.
const uint32_t kRed = gfx::Color::redColor().premultipliedArgb();
const uint32_t kWhite = gfx::Color::whiteColor().premultipliedArgb();

class ImageViewTest : public testsupport::UiTest {};

TEST_F(ImageViewTest, ContentModesPlaceThePicture) {
    struct Case {
        ContentMode mode;
        Rect expected; // where the 10 x 10 picture lands in a 40 x 20 view
    };
    // The fitting modes scale by a ratio: ScaleAspectFit takes the smaller of 40/10 and 20/10, so
    // the picture becomes 20 x 20 and starts at x (40 - 20) / 2 = 10. The others keep 10 x 10 and
    // only move it; Center gives (40 - 10) / 2 = 15 and (20 - 10) / 2 = 5. ScaleAspectFill grows
    // to 40 x 40, but the snapshot covers just the view, so it expects the same rectangle as
    // ScaleToFill.
    const Case cases[] = {
        {ContentMode::ScaleToFill, {0, 0, 40, 20}},     {ContentMode::ScaleAspectFit, {10, 0, 20, 20}},
        {ContentMode::ScaleAspectFill, {0, 0, 40, 20}}, {ContentMode::Center, {15, 5, 10, 10}},
        {ContentMode::TopLeft, {0, 0, 10, 10}},         {ContentMode::Top, {15, 0, 10, 10}},
        {ContentMode::Bottom, {15, 10, 10, 10}},        {ContentMode::Left, {0, 5, 10, 10}},
        {ContentMode::Right, {30, 5, 10, 10}},          {ContentMode::TopRight, {30, 0, 10, 10}},
        {ContentMode::BottomLeft, {0, 10, 10, 10}},     {ContentMode::BottomRight, {30, 10, 10, 10}},
    };
    for (const auto& c : cases) {
        // A new view for each mode, so no placement carries over from the case before.
        auto view = ImageView::create({0, 0, 40, 20});
        view->setBackgroundColor(gfx::Color::whiteColor());
        view->setImage(solidImage(10, 10, gfx::Color::redColor()));
        view->setContentMode(c.mode);
        auto picture = ui::Snapshot::view(*view, 1);
        ASSERT_TRUE(picture);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 40; ++x) {
                // Testing the middle of the pixel keeps the answer clear of the rectangle's edges,
                // which lie on whole points.
                bool inside = c.expected.contains({x + 0.5, y + 0.5});
                ASSERT_EQ(picture->bitmap()->pixel(x, y), inside ? kRed : kWhite)
                    << "mode " << int(c.mode) << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(ImageViewTest, AspectFillSpillsOverUnlessClipped) {
    auto parent = ui::View::create({0, 0, 40, 40});
    parent->setBackgroundColor(gfx::Color::whiteColor());
    // The view leaves 10 points of the parent free above and below, which is where the overflow
    // shows.
    auto view = ImageView::create({0, 10, 40, 20});
    view->setImage(solidImage(10, 10, gfx::Color::redColor()));
    view->setContentMode(ContentMode::ScaleAspectFill);
    parent->addSubview(view);
    // The filled picture is centred on the view's middle at y 20 and so spans y 0 to 40. Row 2 is
    // outside the view, which starts at y 10, yet is painted red.
    EXPECT_EQ(ui::Snapshot::view(*parent, 1)->bitmap()->pixel(20, 2), kRed); // 40 x 40 around the centre
    // Clipping cuts the picture to y 10 to 30, and row 2 shows the parent's white again.
    view->setClipsToBounds(true);
    EXPECT_EQ(ui::Snapshot::view(*parent, 1)->bitmap()->pixel(20, 2), kWhite);
}

TEST_F(ImageViewTest, HighlightedPictureAndSize) {
    auto still = solidImage(30, 12, gfx::Color::redColor());
    auto lit = solidImage(30, 12, gfx::Color::blueColor());
    // Creating a view from pictures takes the frame from the picture's size, at the origin.
    auto view = ImageView::create(still, lit);
    EXPECT_EQ(view->frame(), Rect(0, 0, 30, 12));
    EXPECT_EQ(view->displayedImage(), still);
    view->setHighlighted(true);
    EXPECT_EQ(view->displayedImage(), lit);
    EXPECT_EQ(view->layer()->contents(), lit);
    // The view is still highlighted here; without a highlighted picture it falls back to the
    // normal one.
    view->setHighlightedImage(nullptr);
    EXPECT_EQ(view->displayedImage(), still);

    view->setFrame({5, 5, 1, 1});
    // Only the size follows the picture; the origin at 5, 5 stays.
    view->sizeToFit();
    EXPECT_EQ(view->frame(), Rect(5, 5, 30, 12));
    EXPECT_FALSE(view->isUserInteractionEnabled());
}

TEST_F(ImageViewTest, FrameAnimationStepsWithTheClockAndStopsAfterItsRepeats) {
    auto still = solidImage(4, 4, gfx::Color::whiteColor());
    std::vector<gfx::ImagePtr> frames{solidImage(4, 4, gfx::Color::redColor()),
                                      solidImage(4, 4, gfx::Color::greenColor()),
                                      solidImage(4, 4, gfx::Color::blueColor())};
    auto view = ImageView::create(still);
    view->setAnimationImages(frames);
    // The duration covers one pass over all the pictures: 0.3 seconds for three gives 0.1 seconds
    // each.
    view->setAnimationDuration(0.3);
    view->setAnimationRepeatCount(2);
    EXPECT_EQ(view->displayedImage(), still);

    view->startAnimating();
    ASSERT_TRUE(view->isAnimating());
    // The first picture shows as soon as the animation starts, before the clock moves. With this
    // sample and five steps of 0.1 there are six in all, exactly two passes.
    std::vector<gfx::ImagePtr> seen{view->displayedImage()};
    for (int i = 0; i < 5; ++i) {
        advanceBy(0.1);
        seen.push_back(view->displayedImage());
        // The layer has to change along with displayedImage(), since its contents are checked at
        // each step.
        EXPECT_EQ(view->layer()->contents(), seen.back());
    }
    EXPECT_EQ(seen, (std::vector<gfx::ImagePtr>{frames[0], frames[1], frames[2], frames[0], frames[1], frames[2]}));
    EXPECT_TRUE(view->isAnimating());
    // The sixth step reaches 0.6 seconds, which is 2 x 0.3. The animation ends by itself and the
    // still picture returns, both in the view and in its layer.
    advanceBy(0.1); // two passes done
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->displayedImage(), still);
    EXPECT_EQ(view->layer()->contents(), still);
}

TEST_F(ImageViewTest, EndlessAnimationWithoutDurationRunsAtThirtyFramesASecond) {
    std::vector<gfx::ImagePtr> frames{solidImage(4, 4, gfx::Color::redColor()),
                                      solidImage(4, 4, gfx::Color::greenColor())};
    // No still picture, duration or repeat count is set, so what follows rests on the defaults.
    auto view = ImageView::create();
    view->startAnimating(); // no pictures: nothing to play
    EXPECT_FALSE(view->isAnimating());
    view->setAnimationImages(frames);
    view->startAnimating();
    advanceBy(1.0 / 30);
    EXPECT_EQ(view->displayedImage(), frames[1]);
    // One long jump of the clock. With the step before, the elapsed time is 100 + 2/30 seconds, or
    // 3002 thirtieths; 3002 is even, so with two pictures the index is 0.
    advanceBy(100.0 + 1.0 / 30); // 3002 frames in all: back on the first picture
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(view->displayedImage(), frames[0]);
    view->stopAnimating();
    EXPECT_FALSE(view->isAnimating());
    // There is no still picture to go back to, so nothing is displayed.
    EXPECT_EQ(view->displayedImage(), nullptr);
    // An empty list stops a running animation.
    view->startAnimating();
    view->setAnimationImages({});
    EXPECT_FALSE(view->isAnimating());
}

TEST_F(ImageViewTest, AnimationStopsWithItsView) {
    std::vector<gfx::ImagePtr> frames{solidImage(4, 4, gfx::Color::redColor()),
                                      solidImage(4, 4, gfx::Color::greenColor())};
    auto view = ImageView::create();
    view->setAnimationImages(frames);
    view->startAnimating();
    ASSERT_TRUE(view->isAnimating());
    // A weak pointer watches the view without keeping it alive.
    const std::weak_ptr<ImageView> gone = view;
    view.reset();
    // The running animation keeps neither the view nor its pictures.
    EXPECT_TRUE(gone.expired());
    // The one owner left is the vector in this test, so the copies handed to the view went with
    // it.
    EXPECT_EQ(frames[0].use_count(), 1);
    advanceBy(1); // a tick reaching the freed view would stop a sanitizer run here
}

TEST_F(ImageViewTest, ActivityIndicatorStylesStartAndStop) {
    using Style = ui::ActivityIndicator::Style;
    EXPECT_EQ(ui::ActivityIndicator::create(Style::WhiteLarge)->frame(), Rect(0, 0, 37, 37));
    EXPECT_EQ(ui::ActivityIndicator::create(Style::White)->frame(), Rect(0, 0, 20, 20));
    auto spinner = ui::ActivityIndicator::create(Style::Gray);
    EXPECT_EQ(spinner->frame(), Rect(0, 0, 20, 20));

    // Stopped, so hidden.
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());

    // Twelve spokes a second.
    EXPECT_EQ(spinner->leadingSpoke(), 0);
    // The spoke index counts twelfths of a second and wraps at twelve: 1 after the first step, 1 +
    // 6 = 7 after another half second, then 7 + 5 = 12, which is 0 again.
    advanceBy(1.0 / 12);
    EXPECT_EQ(spinner->leadingSpoke(), 1);
    advanceBy(0.5);
    EXPECT_EQ(spinner->leadingSpoke(), 7);
    advanceBy(5.0 / 12);
    EXPECT_EQ(spinner->leadingSpoke(), 0);

    // It draws grey spokes.
    auto picture = ui::Snapshot::view(*spinner, 2);
    ASSERT_TRUE(picture);
    int inked = 0;
    // The alpha is the top byte of a pixel, so this counts whatever has been painted at all, of
    // any colour.
    for (int y = 0; y < picture->pixelHeight(); ++y)
        for (int x = 0; x < picture->pixelWidth(); ++x)
            inked += (picture->bitmap()->pixel(x, y) >> 24) != 0;
    EXPECT_GT(inked, 40);

    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    // The setting acts at once on a spinner that is already stopped, and later stops then leave it
    // showing.
    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
    spinner->startAnimating();
    spinner->stopAnimating();
    EXPECT_FALSE(spinner->isHidden());

    // A new style keeps the centre.
    spinner->setCenter({50, 50});
    spinner->setStyle(Style::WhiteLarge);
    // The frame grows around the centre: 50 - 37 / 2 = 31.5 on both axes.
    EXPECT_EQ(spinner->frame(), Rect(31.5, 31.5, 37, 37));
}

} // namespace
