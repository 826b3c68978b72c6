// The navigation screen: its bar and pull-down menu, menus from the server key-values, choosing, dragging and
// tapping the handle, the bar sliding away, and pictures loaded once a list is at rest.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNLoadMyImage.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KCServerKVManager.h"

#include "platform/base/NotificationCenter.h"

#include <gtest/gtest.h>

namespace {

using Items = KNNavigationViewController::Items;

// The feed menu as the server's key-values carry it. One id is a string and the others are
// numbers, one localised title is empty, and only the first item has an htf, so reading ids,
// falling back on titles and logging can be told apart by item.
const char* const kFeedMenu = R"({"count": 3, "items": [
    {"id": 1, "title": "全部", "title_cn": "全部新鲜事", "htf": "501"},
    {"id": "7", "title": "好友", "title_cn": ""},
    {"id": 9, "title": "照片", "iconKey": "navigation_extend_icon"}]})";

Items items(std::initializer_list<const char*> titles) {
    Items list;
    for (const char* title : titles) {
        list.push_back(KNNavigationExtendItem::itemWithIconKey("", "", title));
    }
    return list;
}

// Each test gets a new screen in the key window. The key-values and the action log are shared
// instances, so the constructor sets both: counts left by an earlier test would upset the checks
// for a single entry. The destructor takes the menus out again.
class KNNavigationViewControllerTest : public testsupport::ScreensTest {
protected:
    KNNavigationViewControllerTest() {
        KCServerKVManager::shareManager()->setKvDictionary(
            base::Dictionary{{"60001", base::Value(kFeedMenu)}, {"60006", base::Value("not json")}});
        KNActionLogManager::sharedInstance()->setActionLogDic({});
        screen = KNBaseViewController::make<KNNavigationViewController>();
        window->addSubview(screen->view());
    }
    ~KNNavigationViewControllerTest() override { KCServerKVManager::shareManager()->setKvDictionary(std::nullopt); }

    const std::shared_ptr<ui::View>& menuView() { return screen->extendViewController()->view(); }
    // A point of the screen's view in screen coordinates.
    gfx::Point onScreen(gfx::Point point) { return screen->view()->convertPointTo(point, nullptr); }
    void announceServerKeyValues() {
        base::NotificationCenter::defaultCenter().post(kServerKVUpdateNotification);
        runUntilIdle();
    }
    // Three items are enough for the bar to expand, which needs at least two. The slide is still
    // under way after 0.4 s and over after 0.6 s, so the wait lets it finish, and the layout comes
    // before a test converts the handle's coordinates.
    void openMenu() {
        screen->setExtendItems(items({"一", "二", "三"}));
        screen->navBar()->setIsExpand(true);
        advanceBy(0.6);
        screen->view()->layoutIfNeeded();
    }

    std::shared_ptr<KNNavigationViewController> screen;
};

TEST_F(KNNavigationViewControllerTest, BarOnTopMenuHiddenAboveTheView) {
    const auto& subviews = screen->view()->subviews();
    ASSERT_GE(subviews.size(), 3u);
    EXPECT_EQ(subviews.back(), screen->navBar());
    EXPECT_EQ(subviews[subviews.size() - 2], menuView());
    EXPECT_EQ(screen->navBar()->frame(), gfx::Rect(0, 0, 320, 44));
    // The screen below the status bar is 548 high.
    EXPECT_EQ(menuView()->frame(), gfx::Rect(0, -528, 320, 494));
    // Closed, the menu's bottom edge is at -528 + 494 = -34, clear of the view, and the menu is
    // transparent as well.
    EXPECT_EQ(menuView()->alpha(), 0);

    screen->setOverlayStatus(KNOverlayView::kStatusLoading);
    EXPECT_EQ(subviews.back(), screen->navBar());
    EXPECT_EQ(subviews[subviews.size() - 2], menuView());
    EXPECT_EQ(subviews[subviews.size() - 3], screen->overlayView());
}

TEST_F(KNNavigationViewControllerTest, ArrowAndTitleTapsNeedMoreThanOneItem) {
    for (const auto& [list, expandable] :
         std::vector<std::pair<Items, bool>>{{{}, false}, {items({"一"}), false}, {items({"一", "二"}), true}}) {
        screen->setExtendItems(list);
        EXPECT_EQ(screen->navBar()->expandEnable(), expandable) << list.size();
        EXPECT_EQ(screen->navBar()->expandView()->isHidden(), !expandable) << list.size();
    }
}

TEST_F(KNNavigationViewControllerTest, TitleTapSlidesTheMenuDownAndBack) {
    screen->setExtendItems(items({"一", "二"}));
    screen->setTitle("标题");
    EXPECT_EQ(screen->title(), "标题");
    EXPECT_EQ(screen->navBar()->title(), "标题");
    screen->view()->layoutIfNeeded();

    // Half the bar's 44 points down. Points are given in the view and converted, because the view
    // starts below the status bar.
    input().tap(onScreen({100, 22}));
    EXPECT_TRUE(screen->navBar()->isExpand());
    EXPECT_EQ(menuView()->alpha(), 1);
    // The frame holds the end of the slide as soon as it starts; the place on the way is in the
    // layer's presentation.
    EXPECT_EQ(menuView()->frame(), gfx::Rect(0, 44, 320, 484));
    advanceBy(0.25);
    const double halfway = menuView()->layer()->presentation().position.y;
    // The position is the centre of the layer: closed -528 + 494 / 2 = -281, open 44 + 484 / 2 =
    // 286. A value strictly between them shows the menu sliding and not jumping.
    EXPECT_GT(halfway, -528 + 247);
    EXPECT_LT(halfway, 44 + 242);
    advanceBy(0.5);

    input().tap(onScreen({100, 22}));
    advanceBy(0.4);
    // The bar's state turns at once, while the menu stays opaque until it is up; were alpha
    // dropped at the tap, the slide would not be seen.
    EXPECT_FALSE(screen->navBar()->isExpand());
    EXPECT_EQ(menuView()->alpha(), 1); // still sliding up
    advanceBy(0.2);
    EXPECT_EQ(menuView()->alpha(), 0);
    EXPECT_EQ(menuView()->frame(), gfx::Rect(0, -528, 320, 484));
}

TEST_F(KNNavigationViewControllerTest, ServerMenuGivesItemsAndTheChosenTitle) {
    screen->setExtendItemsCode(60001);
    announceServerKeyValues();
    const Items& list = screen->extendItems();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->title, "全部新鲜事");
    EXPECT_EQ(list[1]->title, "好友"); // an empty localised title falls back
    EXPECT_EQ(list[2]->title, "照片");
    // The id was the string "7" in the menu and has to come out as a number, or the look-up by ID
    // below would miss it.
    EXPECT_EQ(list[1]->ID, 7);
    EXPECT_EQ(list[0]->htf, "501");
    EXPECT_EQ(list[2]->iconKey, "navigation_extend_icon");
    // With the first item current, loading the menu gives the screen this shorter title and not
    // the item's 全部新鲜事, which the choosing test below sees once the row is tapped.
    EXPECT_EQ(screen->title(), "新鲜事");
    EXPECT_EQ(screen->extendItemIndexForID(9), 2);
    EXPECT_EQ(screen->extendItemForID(7), list[1]);
    EXPECT_EQ(screen->extendItemForID(8), nullptr);

    // The delegate method is called directly, without a tap. The announcement that follows brings
    // the menu again, and the choice of row 2 has to outlast it.
    screen->navigationExtendViewControllerWillSelectIndex(*screen->extendViewController(), 2);
    announceServerKeyValues();
    EXPECT_EQ(screen->title(), "照片");

    // Another menu that is no JSON leaves the items as they were.
    const Items before = screen->extendItems();
    screen->setExtendItemsCode(60006);
    announceServerKeyValues();
    EXPECT_EQ(screen->extendItems(), before);
    EXPECT_FALSE(screen->extendItemsForCode(60006));
    EXPECT_FALSE(screen->extendItemsForCode(60999));
}

TEST_F(KNNavigationViewControllerTest, NoItemsNoIds) {
    EXPECT_EQ(screen->extendItemIndexForID(1), -1);
    EXPECT_EQ(screen->navigationExtendViewController(*screen->extendViewController(), 0), nullptr);
    EXPECT_EQ(screen->numberOfExtendItems(*screen->extendViewController()), 0);
}

TEST_F(KNNavigationViewControllerTest, ChoosingARowRetitlesClosesRecordsAndClearsTheMark) {
    screen->setExtendItemsCode(60001);
    announceServerKeyValues();
    screen->extendItems()[0]->badgeNumber = 3;
    screen->navBar()->setIsExpand(true);
    advanceBy(0.6);
    const auto& table = screen->extendViewController()->tableView();
    table->reloadData();
    table->layoutIfNeeded();
    const auto firstRow =
        std::dynamic_pointer_cast<KNNavigationExtendCell>(table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(firstRow);
    firstRow->layoutIfNeeded();
    EXPECT_FALSE(firstRow->badgeBackground()->isHidden());
    EXPECT_FALSE(firstRow->checkView()->isHidden());

    // Rows are 54 points high, so 27 is the middle of the first and 54 + 27 = 81 the middle of the
    // second.
    input().tap(table->convertPointTo({160, 27}, nullptr));
    runUntilIdle();

    EXPECT_EQ(screen->currentExtendItemIndex(), 0u);
    EXPECT_EQ(screen->title(), "全部新鲜事");
    EXPECT_FALSE(screen->navBar()->isExpand());
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic().find("501").asInt64(), 1);
    EXPECT_EQ(screen->extendItems()[0]->badgeNumber, 0);
    table->reloadData();
    table->layoutIfNeeded();
    const auto shown =
        std::dynamic_pointer_cast<KNNavigationExtendCell>(table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    shown->layoutIfNeeded();
    EXPECT_TRUE(shown->badgeBackground()->isHidden());

    // The second row (no action code) moves the check mark and records nothing more.
    input().tap(onScreen({100, 22}));
    // The table moves with the menu, so its rows are converted to screen points only after the
    // slide has ended.
    advanceBy(0.6);
    input().tap(table->convertPointTo({160, 54 + 27}, nullptr));
    runUntilIdle();
    EXPECT_EQ(screen->currentExtendItemIndex(), 1u);
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic().size(), 1u);
    table->layoutIfNeeded();
    // No reloadData comes between the tap and this check, so choosing a row must itself take the
    // mark off the old one.
    EXPECT_TRUE(
        std::dynamic_pointer_cast<KNNavigationExtendCell>(table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)))
            ->checkView()
            ->isHidden());
}

TEST_F(KNNavigationViewControllerTest, HandleTapClosesTheMenu) {
    openMenu();
    const auto& handle = screen->extendViewController()->pullBlock();
    ASSERT_TRUE(handle);
    // The handle hangs 15 points below the menu's own bottom edge, so part of it lies outside the
    // menu's bounds.
    EXPECT_EQ(handle->frame().maxY() - menuView()->bounds().height(), 15);
    input().tap(handle->convertPointTo(handle->bounds().center(), nullptr));
    EXPECT_FALSE(screen->navBar()->isExpand());
    // A tap above the handle (in the list) does not close it.
    openMenu();
    // The point is well below the three 54-point rows. Choosing a row closes the menu too, so a
    // tap on one would prove nothing about the handle.
    input().tap(menuView()->convertPointTo({300, 400}, nullptr));
    EXPECT_TRUE(screen->navBar()->isExpand());
}

TEST_F(KNNavigationViewControllerTest, DraggingTheHandleMovesTheMenuAndSettlesByDirection) {
    openMenu();
    const auto& handle = screen->extendViewController()->pullBlock();
    const gfx::Point grip = handle->convertPointTo(handle->bounds().center(), nullptr);

    // Upwards the menu follows the finger, and a release while moving up closes it.
    input().down(grip);
    // Ten small moves with time between them, 100 points upwards in all, give the drag the
    // direction that decides on release.
    for (int step = 1; step <= 10; ++step) {
        input().wait(0.02);
        input().move({grip.x, grip.y - 10.0 * step});
        if (step == 5) {
            EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
        }
    }
    // The first step counts twice: once as the drag begins and once as it moves.
    EXPECT_LE(menuView()->frame().y(), 44 - 100);
    // The finger ends 100 points up, which puts the menu at 44 - 100 = -56; the 25 points of slack
    // leave room for the step counted twice.
    EXPECT_GE(menuView()->frame().y(), 44 - 100 - 25);
    input().up();
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    EXPECT_FALSE(screen->navBar()->isExpand());

    // Downwards it stops one increment below the bar's bottom edge; a release while moving down opens it.
    openMenu();
    input().down(grip);
    for (int step = 1; step <= 10; ++step) {
        input().wait(0.02);
        input().move({grip.x, grip.y + 8.0 * step});
    }
    EXPECT_GT(menuView()->frame().y(), 44);
    // The finger went 80 points down, which would put the menu at 124, but it may be no lower than
    // 64.
    EXPECT_LE(menuView()->frame().y(), 44 + 8 + 12);
    input().up();
    EXPECT_TRUE(screen->navBar()->isExpand());
}

TEST_F(KNNavigationViewControllerTest, BarHidesInPlaceOrSlidesAway) {
    // Without animation the bar is hidden where it stands; with it, the frame moves up by the
    // bar's 44 points and the hidden flag stays off. Code that asks whether the bar is away must
    // therefore look at both.
    screen->setNavBarHidden(true, false);
    EXPECT_TRUE(screen->navBar()->isHidden());
    EXPECT_EQ(screen->navBar()->frame().y(), 0);
    screen->setNavBarHidden(false, false);
    screen->setNavBarHidden(true, true);
    advanceBy(0.6);
    EXPECT_FALSE(screen->navBar()->isHidden());
    EXPECT_EQ(screen->navBar()->frame(), gfx::Rect(0, -44, 320, 44));
}

TEST_F(KNNavigationViewControllerTest, PictureOfTheOpenFeedMenu) {
    screen->setExtendItemsCode(60001);
    announceServerKeyValues();
    screen->extendItems()[0]->showTimeButton = true;
    screen->extendItems()[0]->showSelectNewsFeedOrder = true;
    screen->extendItems()[1]->badgeNumber = 2;
    screen->navBar()->setIsExpand(true);
    advanceBy(0.6);
    screen->extendViewController()->tableView()->reloadData();
    window->layoutIfNeeded();
    writePicture(*window, "navigation_menu_open");
    const auto row = std::dynamic_pointer_cast<KNNavigationExtendCell>(
        screen->extendViewController()->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row);
    // 71 is past the 54 points of a plain row, so the item with the time button needs a taller
    // one.
    EXPECT_EQ(row->timeOrdertButton()->frame().y(), 71);
    EXPECT_EQ(menuView()->frame().y(), 44);
}

// Counts the requests a cell gets. A cell is used again for other rows and keeps its count, so the
// number belongs to the cell and not to a row.
class PictureCell : public ui::TableViewCell, public KNLoadMyImage {
public:
    PictureCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, "picture") {}
    void loadMyImage() override { ++loads; }
    int loads = 0;
};

class Rows : public ui::TableViewDataSource {
public:
    int numberOfRowsInSection(ui::TableView&, int) override { return 50; }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override {
        auto cell = std::dynamic_pointer_cast<PictureCell>(table.dequeueReusableCellWithIdentifier("picture"));
        if (!cell) {
            cell = std::make_shared<PictureCell>();
        }
        cell->setTag(path.row);
        return cell;
    }
};

TEST_F(KNNavigationViewControllerTest, ListAtRestAsksItsVisibleCellsForPictures) {
    const auto rows = std::make_shared<Rows>();
    const auto table = ui::TableView::create({0, 44, 320, 440});
    table->setDataSource(rows);
    table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(screen));
    screen->view()->addSubview(table);
    table->reloadData();
    table->layoutIfNeeded();

    input().drag(onScreen({160, 400}), onScreen({160, 100}), 0.3, 10, 0.2);
    // Long enough for the list to coast to a stop after the finger has left it.
    advanceBy(5);
    table->layoutIfNeeded();
    int asked = 0;
    for (const auto& cell : table->visibleCells()) {
        const int loads = std::dynamic_pointer_cast<PictureCell>(cell)->loads;
        EXPECT_GE(loads, 1) << cell->tag();
        asked += loads > 0;
    }
    EXPECT_EQ(asked, static_cast<int>(table->visibleCells().size()));
    EXPECT_GT(table->contentOffset().y, 0);

    // While a list moves nothing is asked.
    for (const auto& cell : table->visibleCells()) {
        std::dynamic_pointer_cast<PictureCell>(cell)->loads = 0;
    }
    input().down(onScreen({160, 300}));
    for (int step = 1; step <= 5; ++step) {
        input().wait(0.02);
        input().move(onScreen({160, 300.0 - 10 * step}));
    }
    // The finger is still down after 50 points of movement, which is the state the next call has
    // to respect.
    ASSERT_TRUE(table->isDragging());
    // Called by hand as if the movement had ended; the drag still going on must keep the screen
    // from asking.
    screen->scrollViewDidEndMove(*table);
    for (const auto& cell : table->visibleCells()) {
        EXPECT_EQ(std::dynamic_pointer_cast<PictureCell>(cell)->loads, 0);
    }
    input().up();
}

} // namespace
