// The horizontal strip: cell layout and content size, where the selection mark goes on reload and on
// selection (touched, animated, refused, repeated), and the cells found by index.
#include "KNClasses/Floors/Components/Widgets/KNHorTableView.h"
#include "KNClasses/Floors/Components/Widgets/KNHorTableViewCell.h"

#include "tests/KNClasses/Floors/Components/Widgets/WidgetsFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using gfx::Rect;
using testing::ElementsAre;
using testing::IsEmpty;

// Supplies identical cells 67 wide and records each selection reported, repeats included. Tests
// change the count and the refused indexes between calls.
class Filters : public KNHorTableViewDelegate {
public:
    int count = 3;
    std::set<int> refused;
    std::vector<int> selected;

    int numberOfCellInHorTableView(KNHorTableView&) override { return count; }
    std::shared_ptr<ui::View> horTableViewCellForIndex(KNHorTableView&, int) override {
        return KNHorTableViewCell::create();
    }
    void horTableViewDidSelectCellAtIndex(KNHorTableView&, int index) override { selected.push_back(index); }
    double horTableViewWidthForIndexRow(KNHorTableView&, int) override { return 67; }
    bool horTableViewCanSelectAtIndex(KNHorTableView&, int index) override { return !refused.contains(index); }
};

class KNHorTableViewTest : public testsupport::WidgetsTest {
protected:
    std::shared_ptr<KNHorTableView> strip = KNHorTableView::create({0, 300, 320, 90});
    std::shared_ptr<Filters> filters = std::make_shared<Filters>();

    // Only connects the strip; no cells exist until a test reloads it.
    void SetUp() override {
        strip->setTableViewDelegate(filters);
        window->addSubview(strip);
    }
    // Reads the frame set on the mark, which during an animation is already the target and not the
    // place seen on screen.
    Rect mark() const { return strip->selCellBgImageView()->frame(); }
};

TEST_F(KNHorTableViewTest, ReloadLaysOutTheCellsAndMarksTheDefaultOne) {
    strip->reloadDataWithDefaultCellIndex(1);
    ASSERT_EQ(strip->cellArray().size(), 3u);
    // Cells start at 10 and follow each other with a gap of 5, so cell i stands at 10 + 72 * i:
    // 10, 82, 154. Their height equals their width rather than the strip's 90.
    EXPECT_EQ(strip->cellForIndex(0)->frame(), Rect(10, 0, 67, 67));
    EXPECT_EQ(strip->cellForIndex(1)->frame(), Rect(82, 0, 67, 67));
    EXPECT_EQ(strip->cellForIndex(2)->frame(), Rect(154, 0, 67, 67));
    // The cells are created without an index, so the strip must have given it to them.
    EXPECT_EQ(std::static_pointer_cast<KNHorTableViewCell>(strip->cellForIndex(2))->index(), 2);
    // The last cell ends at 154 + 67 = 221, and the content runs 7 further.
    EXPECT_EQ(strip->contentSize(), gfx::Size(228, 90));
    EXPECT_EQ(mark(), Rect(82, 0, 67, 67));
    EXPECT_EQ(strip->subviews().front(), strip->selCellBgImageView()); // behind the cells
    ASSERT_TRUE(strip->selCellBgImageView()->image());
    // Placing the default mark is not a selection, so the delegate hears nothing.
    EXPECT_THAT(filters->selected, IsEmpty());

    // A default outside the strip leaves the mark where it was.
    strip->reloadDataWithDefaultCellIndex(7);
    EXPECT_EQ(mark(), Rect(82, 0, 67, 67));
    EXPECT_EQ(strip->cellArray().size(), 3u);
}

TEST_F(KNHorTableViewTest, CellsAreFoundOnlyInsideTheStrip) {
    EXPECT_FALSE(strip->cellForIndex(0)); // not loaded yet
    strip->reloadDataWithDefaultCellIndex(0);
    // With three cells the valid indexes are 0 to 2; these two lie just outside on either side.
    EXPECT_FALSE(strip->cellForIndex(-1));
    EXPECT_FALSE(strip->cellForIndex(3));
    // Reloading with no cells must also clear what the earlier reload left: the old cells, the
    // mark's view and the content size.
    filters->count = 0;
    strip->reloadDataWithDefaultCellIndex(0);
    EXPECT_FALSE(strip->cellForIndex(0));
    EXPECT_TRUE(strip->subviews().empty());
    EXPECT_EQ(strip->contentSize(), gfx::Size(0, 0));
}

TEST_F(KNHorTableViewTest, TouchedCellIsSelectedWhenTheMarkHasSlidThere) {
    strip->reloadDataWithDefaultCellIndex(0);
    // Starts the mark's slide from cell 0; the delegate is told only when the animation ends, so
    // the clock has to move before a selection can be seen.
    input().tap(middleOf(*strip->cellForIndex(1)));
    EXPECT_EQ(mark(), Rect(82, 0, 67, 67));
    EXPECT_THAT(filters->selected, IsEmpty()); // the 0.1 s slide is under way
    advanceBy(0.1);
    EXPECT_THAT(filters->selected, ElementsAre(1));

    // The selected cell again: nothing moves, the delegate hears of it all the same.
    input().tap(middleOf(*strip->cellForIndex(1)));
    // Waits as long as for a real slide, so the test does not depend on whether a repeated
    // selection is reported at once or later.
    advanceBy(0.1);
    EXPECT_THAT(filters->selected, ElementsAre(1, 1));
    EXPECT_EQ(mark(), Rect(82, 0, 67, 67));
}

TEST_F(KNHorTableViewTest, RefusedOrMissingCellsAreNotSelected) {
    strip->reloadDataWithDefaultCellIndex(0);
    filters->refused = {2};
    input().tap(middleOf(*strip->cellForIndex(2)));
    // Gives a slide time to finish; without it a wrongly accepted tap would not have reached the
    // delegate yet and the check would pass for nothing.
    advanceBy(0.1);
    strip->selectCellAtIndex(3, false);
    strip->selectCellAtIndex(-1, false);
    EXPECT_THAT(filters->selected, IsEmpty());
    EXPECT_EQ(mark(), Rect(10, 0, 67, 67));

    // A valid cell is still accepted after the refusals. Without animation both the mark and the
    // delegate's call are expected at once, with no clock movement.
    strip->selectCellAtIndex(1, false);
    EXPECT_THAT(filters->selected, ElementsAre(1));
    EXPECT_EQ(mark(), Rect(82, 0, 67, 67));
}

TEST_F(KNHorTableViewTest, PreviewCellOutsideAStripPassesItsTouchesOn) {
    // Stands in for whatever holds the cell and counts the touches that arrive from it.
    class Catcher : public ui::View {
    public:
        using ui::View::View;
        int began = 0;
        void touchesBegan(const ui::TouchSet&, const ui::Event&) override { ++began; }
    };
    auto catcher = std::make_shared<Catcher>(Rect(0, 0, 100, 100));
    auto cell = KNHorTableViewCell::create({0, 0, 67, 67});
    catcher->addSubview(cell);
    window->addSubview(catcher);
    // The title starts 2 above the cell's bottom edge and reaches down to 85, so most of it lies
    // below the 67 high cell.
    EXPECT_EQ(cell->titleLable()->frame(), Rect(0, 65, 67, 20));
    // The point lies inside the cell, so the touch meets the cell first and can reach the catcher
    // only by being passed on.
    input().tap({30, 30});
    EXPECT_EQ(catcher->began, 1);
}

} // namespace
