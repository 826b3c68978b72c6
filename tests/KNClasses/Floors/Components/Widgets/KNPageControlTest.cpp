// Page dots: where the dots are drawn and in which colour, the clamping of the page setters, and which taps
// choose a page.
#include "KNClasses/Floors/Components/Widgets/KNPageControl.h"

#include "platform/ui/Snapshot.h"
#include "tests/KNClasses/Floors/Components/Widgets/WidgetsFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Pages : public KNPageControlDelegate {
public:
    std::vector<int32_t> changes;
    void pageControlPageDidChange(KNPageControl& control) override { changes.push_back(control.currentPage()); }
};

class KNPageControlTest : public testsupport::WidgetsTest {
protected:
    // 320 wide and 20 high at y 100 of the window: the dots' centre line is y 110, mx 160.
    std::shared_ptr<KNPageControl> dots = KNView::make<KNPageControl>(gfx::Rect(0, 100, 320, 20));
    std::shared_ptr<Pages> pages = std::make_shared<Pages>();

    void SetUp() override { window->addSubview(dots); }
};

TEST_F(KNPageControlTest, PageSettersKeepThePageInsideTheCount) {
    EXPECT_EQ(dots->currentPage(), -1);
    struct Step {
        int32_t pages; // -100: leave the count alone
        int32_t page;  // -100: leave the page alone
        int32_t expectedPages;
        int32_t expectedPage;
    };
    const std::vector<Step> steps = {
        {5, -100, 5, 0}, {-100, 7, 5, 4},   {-100, -2, 5, 0}, {-100, 3, 5, 3},
        {2, -100, 2, 1}, {-4, -100, 0, -1}, {-100, 1, 0, -1},
    };
    for (const auto& step : steps) {
        if (step.pages != -100) {
            dots->setNumberOfPages(step.pages);
        }
        if (step.page != -100) {
            dots->setCurrentPage(step.page);
        }
        EXPECT_EQ(dots->numberOfPages(), step.expectedPages);
        EXPECT_EQ(dots->currentPage(), step.expectedPage);
    }
}

TEST_F(KNPageControlTest, DotsAreCentredWithTheCurrentOneInItsColour) {
    dots->setNumberOfPages(3);
    dots->setCurrentPage(1);
    dots->setDotColorCurrentPage(gfx::Color::redColor());
    dots->setDotColorOtherPage(gfx::Color::blueColor());
    const auto image = ui::Snapshot::view(*dots, 1);
    const auto& bitmap = *image->bitmap();
    // Dots start at 147.5, 157.5 and 167.5, so their middles are 150, 160 and 170.
    EXPECT_EQ(bitmap.pixel(150, 10), gfx::pixel::argb(255, 0, 0, 255));
    EXPECT_EQ(bitmap.pixel(160, 10), gfx::pixel::argb(255, 255, 0, 0));
    EXPECT_EQ(bitmap.pixel(170, 10), gfx::pixel::argb(255, 0, 0, 255));
    for (int x : {145, 155, 165, 175}) {
        EXPECT_EQ(bitmap.pixel(x, 10), 0u) << x;
    }
    EXPECT_EQ(bitmap.pixel(160, 4), 0u);
}

TEST_F(KNPageControlTest, TapOnADotChoosesItsPage) {
    dots->setNumberOfPages(3);
    input().tap({161, 110});
    EXPECT_EQ(dots->currentPage(), 0); // no delegate: taps do nothing

    dots->setDelegate(pages);
    struct Tap {
        gfx::Point at;
        int32_t page; // -1: ignored
    };
    const std::vector<Tap> taps = {
        {{161, 110}, 1},  // a = 16
        {{145, 114}, 0},  // a = 0, 4 below the line
        {{175, 110}, 2},  // a = 30: the right edge gives the last page
        {{176, 110}, -1}, // past the last dot
        {{144, 110}, -1}, // before the first
        {{161, 104}, -1}, // 6 above the line
        {{154, 105}, 0},  // 5 above the line
    };
    for (const auto& tap : taps) {
        pages->changes.clear();
        dots->setCurrentPage(1);
        input().tap(tap.at);
        if (tap.page < 0) {
            EXPECT_THAT(pages->changes, IsEmpty()) << tap.at.x << "," << tap.at.y;
            EXPECT_EQ(dots->currentPage(), 1);
        } else {
            EXPECT_THAT(pages->changes, ElementsAre(tap.page)) << tap.at.x << "," << tap.at.y;
        }
    }
}

} // namespace
