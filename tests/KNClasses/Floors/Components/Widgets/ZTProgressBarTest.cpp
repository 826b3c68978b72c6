// The striped bar: nothing but the mask at progress 0, stripes confined to the filled part that move one
// point per drawing and wrap after ten, and the redraw timer that animation starts and stops.
#include "KNClasses/Floors/Components/Widgets/ZTProgressBar.h"

#include "platform/ui/Snapshot.h"
#include "tests/KNClasses/Floors/Components/Widgets/WidgetsFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ZTProgressBarTest : public testsupport::WidgetsTest {
protected:
    std::shared_ptr<ZTProgressBar> bar = ZTProgressBar::create({0, 0, 200, 17});

    std::vector<uint32_t> row(const gfx::ImagePtr& image, int y) {
        const auto& bitmap = *image->bitmap();
        return {bitmap.row(y), bitmap.row(y) + bitmap.width()};
    }
    gfx::ImagePtr draw() { return ui::Snapshot::view(*bar, 1); }
};

TEST_F(ZTProgressBarTest, WithoutProgressOnlyTheMaskShows) {
    ASSERT_TRUE(bar->maskView()->image());
    const auto maskAlone = ui::Snapshot::view(*bar->maskView(), 1);
    const auto barImage = draw();
    EXPECT_EQ(row(barImage, 8), row(maskAlone, 8));
    EXPECT_EQ(row(barImage, 2), row(maskAlone, 2));
}

TEST_F(ZTProgressBarTest, StripesFillTheBarAndMoveRightOnePointPerDrawing) {
    bar->setProgress(1.0);
    const auto first = draw();
    const auto second = draw();
    EXPECT_EQ(bar->cornerRadius(), 8.5);
    EXPECT_EQ(bar->progressOffset(), 2);
    const auto a = row(first, 8);
    const auto b = row(second, 8);
    EXPECT_NE(a, b);
    // Inside the filled part the second picture is the first one shifted by one point.
    for (int x = 20; x < 180; ++x) {
        ASSERT_EQ(b[x + 1], a[x]) << x;
    }
    // Outside the stripes' rectangle (3, 3, 194, 11) nothing moves.
    EXPECT_EQ(row(first, 1), row(second, 1));

    // The shift runs 1 .. 10, then 0.
    std::vector<double> offsets;
    for (int i = 0; i < 10; ++i) {
        draw();
        offsets.push_back(bar->progressOffset());
    }
    EXPECT_EQ(offsets, (std::vector<double>{3, 4, 5, 6, 7, 8, 9, 10, 0, 1}));
    ui::Snapshot::writePng(ui::Snapshot::view(*bar, 2), "ZTProgressBar.png"); // in the test's build folder
}

TEST_F(ZTProgressBarTest, StripesCoverOnlyTheFilledPart) {
    bar->setProgress(0.5);
    const auto first = draw();
    const auto second = draw();
    const auto a = row(first, 8);
    const auto b = row(second, 8);
    // Filled up to 100 less the inset of 3: the right half does not move.
    EXPECT_NE(std::vector<uint32_t>(a.begin() + 10, a.begin() + 95),
              std::vector<uint32_t>(b.begin() + 10, b.begin() + 95));
    EXPECT_EQ(std::vector<uint32_t>(a.begin() + 98, a.end()), std::vector<uint32_t>(b.begin() + 98, b.end()));

    bar->setProgress(0.01); // narrower than the insets: nothing to stripe
    EXPECT_EQ(row(draw(), 8), row(draw(), 8));
}

TEST_F(ZTProgressBarTest, AnimationRedrawsEveryFifteenthOfASecondUntilTurnedOff) {
    draw();
    EXPECT_FALSE(bar->needsDisplay());
    advanceBy(ZTProgressBar::kFrameInterval);
    EXPECT_TRUE(bar->needsDisplay());

    // Turning it on again keeps the rhythm rather than starting a second timer.
    draw();
    advanceBy(0.03);
    bar->setAnimated(true);
    advanceBy(ZTProgressBar::kFrameInterval - 0.03 + 0.001);
    EXPECT_TRUE(bar->needsDisplay());

    bar->setAnimated(false);
    EXPECT_FALSE(bar->isAnimated());
    draw();
    advanceBy(1.0);
    EXPECT_FALSE(bar->needsDisplay());

    bar->setAnimated(true);
    advanceBy(ZTProgressBar::kFrameInterval);
    EXPECT_TRUE(bar->needsDisplay());
}

} // namespace
