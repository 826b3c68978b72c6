// The waterfall grid: where its cells go, which of them exist as subviews while it scrolls, and how it reuses
// them.

#include "KNClasses/Photos/KNWaterFlowView.h"

#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Drives a grid through its data source and compares the frames and subviews it ends up with. A
// test fills the shared rates, creates a grid and calls reloadData; the grid then asks this object
// for the column count, gaps, rates and cells. Cells come from the grid's own reuse queue when one
// is waiting there, so the count of created cells shows how well recycling works. Scrolling is
// done by setting the content offset, after which a common helper checks the visible cells against
// the computed frames.
class FlowData : public KNWaterFlowViewDelegate, public ui::ScrollViewDelegate {
public:
    uint32_t numberOfColumnsInFlowView(KNWaterFlowView&) override { return columns; }
    uint32_t columsSpan(KNWaterFlowView&) override { return columnGap; }
    uint32_t rowSpan(KNWaterFlowView&) override { return rowGap; }
    uint32_t numberofCellsInFlowView(KNWaterFlowView&) override { return static_cast<uint32_t>(rates.size()); }
    std::shared_ptr<KNWaterFlowCell> cellForIndex(KNWaterFlowView& flowView, int32_t index) override {
        auto cell = flowView.dequeueReusableCellWithIdentifier("cell");
        // An empty queue answers null, and only then is a cell created and counted. A scroll that
        // recycles well therefore leaves made almost unchanged.
        if (!cell) {
            cell = KNWaterFlowCell::create("cell");
            ++made;
        }
        // Needed for recycled cells too: entering the reuse queue resets a cell's index to -1.
        cell->setIndex(index);
        return cell;
    }
    void didSelectCellAtIndex(KNWaterFlowView&, int32_t index) override { selected.push_back(index); }
    // The rate is width over height, so 0.5 makes a cell twice as high as it is wide. The index
    // must lie within rates, because operator[] does no range check.
    double cellWHRateAtIndex(KNWaterFlowView&, int32_t index) override { return rates[static_cast<size_t>(index)]; }
    void reloadFinish(KNWaterFlowView&) override { ++reloads; }
    void scrollViewDidScroll(ui::ScrollView&) override { ++scrolls; }

    uint32_t columns = 3;
    uint32_t columnGap = 3;
    uint32_t rowGap = 2;
    std::vector<double> rates;
    std::vector<int32_t> selected;
    int made = 0;
    int reloads = 0;
    int scrolls = 0;
};

// Holds the data source that the grids of a test ask, so a test can change rates between two
// reloads of the same grid.
class WaterFlowViewTest : public testsupport::RunLoopFixture {
protected:
    // The grid comes back without having been loaded. Set up data first, then call reloadData.
    std::shared_ptr<KNWaterFlowView> grid(double width = 316, double height = 400) {
        auto view = KNWaterFlowView::create(gfx::Rect(0, 0, width, height));
        view->setFlowDelegate(data);
        return view;
    }
    // Every subview cell shows the index whose frame it has, and no index twice.
    static void expectConsistent(const KNWaterFlowView& view) {
        std::vector<int32_t> shown;
        for (const auto& cell : view.visibleCells()) {
            // A recycled cell still among the subviews would carry -1 and be a bad index for the
            // lookup below. A failure here leaves this helper only; the calling test goes on.
            ASSERT_GE(cell->index(), 0);
            const gfx::Rect expected = view.cellFrames()[static_cast<size_t>(cell->index())];
            EXPECT_NEAR(cell->frame().x(), expected.x(), 1e-6);
            EXPECT_NEAR(cell->frame().y(), expected.y(), 1e-6);
            EXPECT_NEAR(cell->frame().height(), expected.height(), 1e-6);
            EXPECT_TRUE(cell->superview());
            shown.push_back(cell->index());
        }
        // Sorting puts duplicates side by side for adjacent_find. It also means visibleCellsIndex
        // has to answer in ascending order, whatever the order of the subviews.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end()), shown.end());
        EXPECT_EQ(shown, view.visibleCellsIndex());
    }

    std::shared_ptr<FlowData> data = std::make_shared<FlowData>();
};

TEST_F(WaterFlowViewTest, CellsFillTheHighestColumnFirstWithTheirGaps) {
    data->rates = {1, 1, 1, 0.5, 1, 10, -1, 0};
    auto view = grid();
    view->reloadData();
    EXPECT_EQ(data->reloads, 1);
    // Two gaps of 3 separate three columns: (316 - 6) / 3 = 103.33.
    const double width = (316.0 - 6) / 3;
    EXPECT_DOUBLE_EQ(view->cellWidth(), width);
    const auto& frames = view->cellFrames();
    ASSERT_EQ(frames.size(), 8u);
    struct Expected {
        double x, y, height;
    };
    const Expected expected[] = {
        {0, 2, width},
        {width + 3, 2, width},
        {2 * width + 6, 2, width},
        {0, 2 + width + 2, 2 * width},                  // under the leftmost of three equal columns
        {width + 3, 2 + width + 2, width},              // then the middle one
        {2 * width + 6, 2 + width + 2, 35},             // a flat picture gets the least height
        {2 * width + 6, 2 + width + 2 + 35 + 2, width}, // a rate that is no size: a square cell
        {width + 3, 6 + 2 * width, width},
    };
    // Worked through for the last cell: the column bottoms are then 314, 210.67 and 247.67, so it
    // goes to the middle column at 210.67 + 2 = 212.67. The top row also starts one row gap down,
    // at 2.
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(frames[i].x(), expected[i].x, 1e-9);
        EXPECT_NEAR(frames[i].y(), expected[i].y, 1e-9);
        EXPECT_NEAR(frames[i].height(), expected[i].height, 1e-9);
        EXPECT_NEAR(frames[i].width(), width, 1e-9);
    }
    EXPECT_NEAR(frames[1].x(), 106.33, 0.01);
    EXPECT_NEAR(frames[2].maxX(), 316, 1e-9) << "the last column ends at the edge";
    expectConsistent(*view);
}

TEST_F(WaterFlowViewTest, BottomsEqualInWholePointsSendTheNextCellLeft) {
    // With no gaps, a 200 point grid has columns at 0 and 100, and the bottom of a first-row cell
    // equals its height.
    data->columns = 2;
    data->columnGap = 0;
    data->rowGap = 0;
    // Cell width 100: bottoms 120.4 and 120.9.
    data->rates = {100 / 120.4, 100 / 120.9, 1};
    auto view = grid(200);
    view->reloadData();
    EXPECT_EQ(view->cellFrames()[2].x(), 0);
}

// The rates stay empty, so the grid is told of zero cells; reloadFinish must still arrive once.
TEST_F(WaterFlowViewTest, NoCellsLeavesNoFramesButStillFinishes) {
    auto view = grid();
    view->reloadData();
    EXPECT_TRUE(view->cellFrames().empty());
    EXPECT_TRUE(view->visibleCells().empty());
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_EQ(data->reloads, 1);
}

TEST_F(WaterFlowViewTest, ScrollingKeepsOnlyTheCellsInViewAndReusesTheOthers) {
    data->rates.assign(60, 1);
    auto view = grid(316, 300);
    view->reloadData();
    expectConsistent(*view);
    const size_t firstScreen = view->visibleCells().size();
    // Square cells repeat every 105.33 points, so three rows of three cover the 300 point view.
    // The bound is loose but far below the 60 cells of the data.
    EXPECT_LT(firstScreen, 20u);
    const int madeFirst = data->made;
    // Steps of 50 are shorter than a row, so rows enter and leave gradually and the check also
    // sees rows that are partly visible.
    for (double y = 0; y <= 1000; y += 50) {
        view->setContentOffset(gfx::Point(0, y));
        expectConsistent(*view);
    }
    // Only setFlowDelegate was called, so the grid itself has to pass scroll events on to that
    // delegate.
    EXPECT_GT(data->scrolls, 0) << "the delegate hears the scrolling";
    EXPECT_LT(data->made, madeFirst + 10) << "cells that left are reused";
    EXPECT_EQ(view->cellForIndex(0), nullptr) << "the first cell left the view";

    // Pulled beyond its top edge the grid recycles nothing, not even cells that left its bottom.
    view->setContentOffset(gfx::Point(0, 0));
    // At -120 the view spans -120 to 180. The third row starts at 212.67 and is outside, yet its
    // cells must still be counted.
    const size_t shown = view->visibleCells().size();
    view->setContentOffset(gfx::Point(0, -120));
    EXPECT_GE(view->visibleCells().size(), shown);
}

TEST_F(WaterFlowViewTest, AnAppendedPageKeepsThePlaceAndScrollingToACellStopsAtTheEnd) {
    data->rates.assign(30, 1);
    auto view = grid(316, 300);
    view->reloadData();
    view->setContentOffset(gfx::Point(0, 400));
    data->rates.assign(45, 1);
    view->reloadData();
    // Reloading with more cells must not jump to the top. Offset 400 is valid before and after, as
    // the content grows from ten rows to fifteen.
    EXPECT_EQ(view->contentOffset().y, 400);
    expectConsistent(*view);

    view->scrollToCellAtIndex(44, false);
    // Cell 44 starts near 1476.67, too far down to be brought to the top edge, so the offset stops
    // where the last 300 points are shown.
    EXPECT_DOUBLE_EQ(view->contentOffset().y, view->contentSize().height - 300);
    view->scrollToCellAtIndex(3, false);
    EXPECT_DOUBLE_EQ(view->contentOffset().y, view->cellFrames()[3].y());
    view->scrollToCellAtIndex(45, false);
    EXPECT_DOUBLE_EQ(view->contentOffset().y, view->cellFrames()[3].y()) << "no such cell";
}

TEST_F(WaterFlowViewTest, ReuseQueuesGoByIdentifierLastInFirstOut) {
    auto view = grid();
    auto first = KNWaterFlowCell::create("a");
    auto second = KNWaterFlowCell::create("a");
    auto nameless = KNWaterFlowCell::create("");
    first->setIndex(4);
    view->addCellToReuseQueue(first);
    view->addCellToReuseQueue(second);
    view->addCellToReuseQueue(nameless);
    // Queueing clears the index, so a waiting cell cannot be taken for cell 4.
    EXPECT_EQ(first->index(), -1);
    // A cell without an identifier can't be fetched again, even though one was just handed to the
    // queue.
    EXPECT_EQ(view->dequeueReusableCellWithIdentifier(""), nullptr);
    EXPECT_EQ(view->dequeueReusableCellWithIdentifier("b"), nullptr);
    EXPECT_EQ(view->dequeueReusableCellWithIdentifier("a"), second);
    EXPECT_EQ(view->dequeueReusableCellWithIdentifier("a"), first);
    EXPECT_EQ(view->dequeueReusableCellWithIdentifier("a"), nullptr);
}

TEST_F(WaterFlowViewTest, ACellSitsItsPictureFivePointsInside) {
    auto cell = KNWaterFlowCell::create("a");
    cell->setFrame(gfx::Rect(0, 0, 100, 80));
    cell->changeSubviewsFrame();
    // Five points come off every side: 100 x 80 leaves 90 x 70.
    EXPECT_EQ(cell->imageView()->frame(), gfx::Rect(5, 5, 90, 70));
    EXPECT_TRUE(cell->lableIndex()->isHidden());
}

} // namespace
