// The paged grid: cell width from the grid's width, cells placed by column and row, positions counted also
// where the factory gives no cell, next pages added after the filled positions, and each cell's position and
// item.

#include "KNClasses/Home/UserHome/KNGridView.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include <gtest/gtest.h>

namespace {

class GridFactory : public KNGridDataSourceDelegate {
public:
    ui::ViewPtr instanceGridCellWithFrame(const gfx::Rect& frame, const std::any&) override {
        return refuse ? nullptr : KNView::make<KNGridCell>(frame);
    }
    bool refuse = false;
};

std::vector<std::any> gridRows(int count) {
    std::vector<std::any> rows;
    for (int i = 0; i < count; ++i) {
        rows.emplace_back(i);
    }
    return rows;
}

using KNGridViewTest = testsupport::ScreensTest;

TEST_F(KNGridViewTest, CellsFillColumnsThenRowsAtTheComputedWidth) {
    const auto factory = std::make_shared<GridFactory>();
    const auto grid = KNGridView::create(gfx::Rect(0, 0, 320, 300));
    grid->setColCount(4);
    grid->setRowMargin(9);
    grid->setColMargin(10);
    grid->setCellWidth(100);
    grid->setCellHeight(96);
    grid->setDataSourceDelegate(factory);
    grid->addSubview(ui::View::create());
    grid->load(gridRows(6));
    EXPECT_EQ(grid->cellWidth(), 68) << "275 / 4 truncated, whatever the owner set";
    ASSERT_EQ(grid->cells().size(), 6u);
    EXPECT_EQ(grid->subviews().size(), 6u) << "the owner's own view goes at a full load";
    EXPECT_EQ(grid->cells()[3]->frame(), gfx::Rect(240, 10, 68, 96));
    EXPECT_EQ(grid->cells()[4]->frame(), gfx::Rect(9, 116, 68, 96));
    const auto cell = std::dynamic_pointer_cast<KNGridCell>(grid->cells()[5]);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->index(), 5);
    EXPECT_EQ(std::any_cast<int>(cell->dataItem()), 5);

    // A next page adds the rows past the filled positions; a refreshed shorter list adds nothing.
    grid->loadNextPageData(gridRows(9));
    EXPECT_EQ(grid->cellCount(), 9u);
    EXPECT_EQ(grid->cells()[8]->frame(), gfx::Rect(9, 222, 68, 96));
    grid->loadNextPageData(gridRows(3));
    EXPECT_EQ(grid->cellCount(), 9u);

    // A limit shows the first rows only; 0 only clears.
    grid->load(gridRows(9), 2);
    EXPECT_EQ(grid->cellCount(), 2u);
    grid->load(gridRows(9), 0);
    EXPECT_EQ(grid->cellCount(), 0u);
    EXPECT_TRUE(grid->subviews().empty());
}

TEST_F(KNGridViewTest, PositionsWithoutCellsCountAndNoFactoryMakesNothing) {
    const auto factory = std::make_shared<GridFactory>();
    const auto grid = KNGridView::create(gfx::Rect(0, 0, 320, 300));
    grid->setColCount(2);
    grid->load(gridRows(4));
    EXPECT_EQ(grid->cellCount(), 0u) << "no factory: no cells and no positions";
    grid->setDataSourceDelegate(factory);
    factory->refuse = true;
    grid->loadNextPageData(gridRows(4));
    EXPECT_EQ(grid->cellCount(), 4u);
    EXPECT_TRUE(grid->subviews().empty());
    // Only the later rows are asked for: the holes stay.
    factory->refuse = false;
    grid->loadNextPageData(gridRows(5));
    ASSERT_EQ(grid->cells().size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<KNGridCell>(grid->cells()[0])->index(), 4);
}

} // namespace
