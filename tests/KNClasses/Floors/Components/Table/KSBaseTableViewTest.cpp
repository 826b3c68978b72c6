// The framework's table: the content origin it holds, offsets refused while scrolling is off, the edge
// shadows, and the keyboard kept through a reload.

#include "KNClasses/Floors/Components/Table/KSBaseTableView.h"
#include "KNClasses/Floors/Components/Table/KSTableViewItem.h"
#include "KNClasses/Floors/Components/Table/KSTableViewSectionedDataSource.h"
#include "tests/KNClasses/Floors/Components/Table/TableFixture.h"

#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

namespace {

using ui::IndexPath;

// Plain rows; the first row carries a text field.
class FieldSource : public KSTableViewSectionedDataSource {
public:
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const IndexPath& indexPath) override {
        auto cell = KSTableViewSectionedDataSource::cellForRowAtIndexPath(tableView, indexPath);
        if (indexPath == IndexPath::forRow(0, 0)) {
            // The field is made once and then reused, so each time row 0 is asked for, the same
            // object moves to the content view of the cell being handed out. A new field per call
            // would leave the keyboard test checking an object that is no longer shown.
            if (!field) {
                field = ui::TextField::create({10, 5, 200, 30});
            }
            cell->contentView()->addSubview(field);
        }
        return cell;
    }
    std::shared_ptr<ui::TextField> field;
};

class KSBaseTableViewTest : public testsupport::TableFixture {
protected:
    void build(int rows, ui::TableViewStyle style = ui::TableViewStyle::Plain) {
        table = KSBaseTableView::create({0, 0, 320, 400}, style);
        std::vector<KSObjectPtr> items;
        for (int i = 0; i < rows; ++i) {
            items.push_back(KSTableViewItem::create());
        }
        // The items go in before the table gets its source, and the reload and layout at the end
        // put the cells in place, so tests can read sizes and rows straight after this call.
        source->setFirstSectionItems(items);
        table->setDataSource(source);
        window->addSubview(table);
        table->reloadData();
        table->layoutIfNeeded();
    }

    std::shared_ptr<FieldSource> source = std::make_shared<FieldSource>();
    std::shared_ptr<KSBaseTableView> table;
};

TEST_F(KSBaseTableViewTest, ContentOriginIsHeldThroughSizesOffsetsAndReloads) {
    build(2);
    table->setContentOrigin(50);
    table->layoutIfNeeded();
    // Two rows do not fill the 400-point table, so the height is the table's own 400 plus the
    // origin of 50. That leaves a scroll range of exactly 50 points.
    EXPECT_EQ(table->contentSize().height, 450);

    table->setContentOffset({0, 50});
    table->setContentOffset({0, 0});
    EXPECT_EQ(table->contentOffset().y, 50) << "0 does not replace the origin";
    // A value between 0 and the origin is taken as it is; the special treatment seen above is for
    // 0.
    table->setContentOffset({0, 20});
    EXPECT_EQ(table->contentOffset().y, 20);

    // 30 is neither 0 nor the origin, so a reload that reset the offset to either of them would
    // show up below.
    table->setContentOffset({0, 30});
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_EQ(table->contentOffset().y, 30);
    EXPECT_EQ(table->contentSize().height, 450);
}

TEST_F(KSBaseTableViewTest, NoOffsetIsTakenWhileScrollingIsOff) {
    // Enough rows that both 100 and 300 lie inside the scroll range, so a refused offset can only
    // be due to the scrolling switch.
    build(30);
    table->setContentOffset({0, 100});
    table->setScrollEnabled(false);
    table->setContentOffset({0, 300});
    EXPECT_EQ(table->contentOffset().y, 100);
    table->setScrollEnabled(true);
    table->setContentOffset({0, 300});
    EXPECT_EQ(table->contentOffset().y, 300);
}

TEST_F(KSBaseTableViewTest, ShadowsFollowTheFirstAndLastRowsOnScreen) {
    build(20);
    table->setShowShadows(true);
    table->layoutIfNeeded();

    ASSERT_TRUE(table->originShadow());
    // The front of the sublayer list is drawn first, which keeps the shadow behind the rows.
    EXPECT_EQ(table->layer()->sublayers().front(), table->originShadow());
    const auto first = table->cellForRowAtIndexPath(IndexPath::forRow(0, 0));
    ASSERT_TRUE(table->topShadow());
    EXPECT_EQ(first->layer()->sublayers().front(), table->topShadow());
    // The shadow belongs to the first row's layer and ends at its top edge: it starts at -10 and
    // is 10 high. It therefore scrolls with the row.
    EXPECT_EQ(table->topShadow()->frame(), gfx::Rect(0, -10, first->frame().width(), 10));
    EXPECT_FALSE(table->bottomShadow());

    // The largest offset that still fills the table, which brings row 19 on screen and takes row 0
    // off it.
    const double bottom = table->contentSize().height - table->frame().height();
    table->setContentOffset({0, bottom});
    table->layoutIfNeeded();
    // The origin shadow's y equals the offset, so it stays at the visible top edge while the
    // content moves beneath it.
    EXPECT_EQ(table->originShadow()->frame().y(), bottom);
    EXPECT_FALSE(table->topShadow());
    const auto last = table->cellForRowAtIndexPath(IndexPath::forRow(19, 0));
    ASSERT_TRUE(table->bottomShadow());
    EXPECT_EQ(last->layer()->sublayers().front(), table->bottomShadow());
    EXPECT_EQ(table->bottomShadow()->frame(), gfx::Rect(0, last->frame().height(), last->frame().width(), 20));

    table->setShowShadows(false);
    table->layoutIfNeeded();
    EXPECT_FALSE(table->originShadow());
    EXPECT_FALSE(table->bottomShadow());
}

TEST_F(KSBaseTableViewTest, GroupedTablesHaveNoShadows) {
    build(3, ui::TableViewStyle::Grouped);
    table->setShowShadows(true);
    table->layoutIfNeeded();
    EXPECT_FALSE(table->originShadow());
    EXPECT_FALSE(table->topShadow());
}

TEST_F(KSBaseTableViewTest, AReloadKeepsTheKeyboardOnItsField) {
    build(3);
    ASSERT_TRUE(source->field);
    ASSERT_TRUE(source->field->becomeFirstResponder());
    // The reload asks the source for row 0 again, which adds the same field to a content view once
    // more. Being moved between views can cost a field its first responder status, so the table
    // has to carry that status across.
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_TRUE(source->field->isFirstResponder());
}

} // namespace
