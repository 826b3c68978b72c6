// Pictures of a framework list: sections of text rows under their letters, a load-more row that spins, and
// the refresh header pulled open above them. Written next to the test program for a look.

#include "KNClasses/Floors/Components/Table/KSTableViewController.h"
#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreCell.h"
#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreItem.h"
#include "KNClasses/Floors/Components/Table/KSTableViewSectionedDataSource.h"
#include "KNClasses/Floors/Components/Table/KSTextTableViewItem.h"
#include "KNClasses/Floors/Components/Table/KVRefreshTableHeaderView.h"
#include "tests/KNClasses/Floors/Components/Table/TableFixture.h"

#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class KSTableViewPictureTest : public testsupport::TableFixture {};

// Pixels of the shot (scale 1) inside a rectangle of a view that are clearly darker (or, with `light`,
// clearly lighter) than the middle grey: drawn text on a light (dark) ground.
int inkIn(const gfx::Image& shot, const ui::View& view, const gfx::Rect& rect, bool light = false) {
    const gfx::Rect r = view.convertRectTo(rect, nullptr);
    const auto& bitmap = *shot.bitmap();
    int ink = 0;
    for (int y = std::max(0, int(r.y())); y < std::min(bitmap.height(), int(r.maxY())); ++y) {
        for (int x = std::max(0, int(r.x())); x < std::min(bitmap.width(), int(r.maxX())); ++x) {
            const uint32_t p = bitmap.pixel(x, y);
            const int luminance = int((p >> 16) & 0xff) + int((p >> 8) & 0xff) + int(p & 0xff);
            ink += (light ? luminance > 3 * 200 : luminance < 3 * 160) ? 1 : 0;
        }
    }
    return ink;
}

TEST_F(KSTableViewPictureTest, SectionsLoadMoreRowAndRefreshingHeader) {
    auto screen = KNBaseViewController::make<KSTableViewController>();
    auto source = std::make_shared<KSTableViewSectionedDataSource>();
    auto a = KSTableViewSectionObject::create();
    a->setLetter("A");
    a->setItems({KSTextTableViewItem::itemWithText("阿明"), KSTextTableViewItem::itemWithText("安娜")});
    auto b = KSTableViewSectionObject::create();
    b->setLetter("B");
    auto more = KSTableViewLoadMoreItem::itemWithTitle("查看更多");
    more->setIsLoading(true);
    b->setItems({KSTextTableViewItem::itemWithText("白雪"), more});
    source->setSections({a, b});
    screen->setDataSource(source);
    screen->setTitle("好友");
    window->setRootViewController(screen);

    // The text rows' bold white suits a dark list under the bar.
    auto& table = *screen->tableView();
    table.setFrame(
        {0, KNNavigationBar::kBarHeight, 320, screen->view()->bounds().height() - KNNavigationBar::kBarHeight});
    table.setBackgroundColor(gfx::Color::rgb255(40, 44, 52));
    auto header = KVRefreshTableHeaderView::create({0, -table.frame().height(), 320, table.frame().height()});
    table.addSubview(header);
    header->setState(KVRefreshTableHeaderView::kStateRefreshing);
    table.setContentInset({65, 0, 0, 0});
    table.setContentOffset({0, -65});
    screen->refreshTable();
    window->layoutIfNeeded();
    table.layoutIfNeeded();

    const auto shot = ui::Snapshot::screen(1);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(ui::Snapshot::writePng(shot, "table_sections_load_more.png"));

    // The header's status, the text rows under their letters and the load-more title are all drawn.
    EXPECT_GT(inkIn(*shot, *header->statusLabel(), header->statusLabel()->bounds()), 20);
    for (auto path : {ui::IndexPath::forRow(0, 0), ui::IndexPath::forRow(1, 0), ui::IndexPath::forRow(0, 1)}) {
        auto cell = std::dynamic_pointer_cast<KSTableViewCell>(table.cellForRowAtIndexPath(path));
        ASSERT_TRUE(cell) << path.description();
        EXPECT_GT(inkIn(*shot, *cell->detailTextLabel(), cell->detailTextLabel()->bounds(), true), 20)
            << path.description();
    }
    auto moreCell =
        std::dynamic_pointer_cast<KSTableViewLoadMoreCell>(table.cellForRowAtIndexPath(ui::IndexPath::forRow(1, 1)));
    ASSERT_TRUE(moreCell);
    EXPECT_TRUE(moreCell->animating());
    EXPECT_GT(inkIn(*shot, *moreCell->titleLabel(), moreCell->titleLabel()->bounds()), 20);
}

} // namespace
