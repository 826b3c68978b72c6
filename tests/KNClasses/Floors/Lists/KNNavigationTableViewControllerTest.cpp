// The table screen base on a friends list from the stand-in: its table and header, pull-to-refresh, loading
// the next page at the bottom and from the last row, the header closing after any end of a load, the load-more
// cell, and the table that tells whether it reloads.

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"

#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Lists/KNTableView.h"

#include "tests/KNClasses/Floors/Lists/ListsFixture.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "core/Skin/KCResManager.h"

#include <gtest/gtest.h>

namespace liststest {
namespace {

// Friends two a page, each loaded row a plain cell, then a load-more row; the table reloads when a load ends.
class FriendsScreen : public KNNavigationTableViewController {
public:
    void createModel() override { setModel(std::make_shared<FriendsModel>()); }

    // One more than the friends: with two loaded, rows 0 and 1 are friends and row 2 is the
    // load-more row. The cell and height methods find that row by the same comparison with rows().
    int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(rows()) + 1; }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override {
        if (static_cast<size_t>(path.row) == rows()) {
            // A new cell each time rather than a reused one, so after a reload the row starts with
            // its text and no spinner.
            return KNLoadMoreCell::create(ui::TableViewCellStyle::Default, "more");
        }
        auto cell = KNNavigationTableViewController::cellForRowAtIndexPath(table, path);
        // The cast throws if a row holds anything but an int64_t, the type the friends model fills
        // in.
        cell->textLabel()->setText(std::to_string(std::any_cast<int64_t>(model()->resultAry()[path.row])));
        return cell;
    }
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override {
        return static_cast<size_t>(path.row) == rows() ? KNLoadMoreCell::heightLoadMoreCell() : 60.0;
    }
    void modelDidStartLoad(KNModel& model) override {
        ++starts;
        KNNavigationTableViewController::modelDidStartLoad(model);
    }
    void modelDidFinishLoad(KNModel& model) override {
        ++ends;
        // The finished load has changed the number of rows, so the table must ask again. The two
        // other ends below do not reload.
        tableView()->reloadData();
        KNNavigationTableViewController::modelDidFinishLoad(model);
    }
    // A failure and a cancel count as ends just as a finish does, so waitForEnds works for any
    // outcome.
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override {
        ++ends;
        KNNavigationTableViewController::modelDidFailLoadWithError(model, error);
    }
    void modelDidCancelLoad(KNModel& model) override {
        ++ends;
        KNNavigationTableViewController::modelDidCancelLoad(model);
    }

    size_t rows() const { return model()->resultAry().size(); }
    // The cell of the load-more row if it is the last one visible, otherwise null. The table owns
    // it and a reload replaces it, so ask again after each load instead of keeping the pointer.
    KNLoadMoreCell* loadMoreCell() const {
        const auto cells = tableView()->visibleCells();
        return cells.empty() ? nullptr : dynamic_cast<KNLoadMoreCell*>(cells.back().get());
    }

    int starts = 0;
    int ends = 0;
};

class KNNavigationTableViewControllerTest : public ListsTest {
protected:
    std::shared_ptr<FriendsScreen> screen;

    void SetUp() override {
        ListsTest::SetUp();
        // Once signed in: the model takes the session key when it is made.
        screen = KNBaseViewController::make<FriendsScreen>();
    }
    // Puts the screen in the window and lays it out at once, so that frames and cells exist before
    // a test reads them.
    void show(bool dragToRefresh) {
        screen->setDragToRefresh(dragToRefresh);
        window->setRootViewController(screen);
        window->layoutIfNeeded();
    }
    ui::TableView& table() { return *screen->tableView(); }
    // The number is the total since the screen was made, not the ends of one load: a test's second
    // load is waited for with 2.
    void waitForEnds(int ends) {
        EXPECT_TRUE(runUntil([&] { return screen->ends >= ends; }));
        settle();
    }
    // The finger pulls the list down to the offset and lets go there.
    void pullTo(double y) {
        // The offset has to change between the start and the end of the drag for the table to take
        // it as the finger's doing. A negative y is a list pulled down below its top.
        table().beginTracking();
        table().beginDrag();
        table().setContentOffset({0, y});
        table().endDrag({0, 0});
    }
    size_t friendsRequests() {
        size_t count = 0;
        for (const auto& request : server.requests()) {
            // The comparison adds 1 or 0, so this counts every friends request of the test so far.
            count += request.method == "friends/getFriends";
        }
        return count;
    }
};

TEST_F(KNNavigationTableViewControllerTest, TheTableSitsUnderTheBarWithTheHeaderAboveItsContent) {
    show(true);
    const auto* list = dynamic_cast<KNTableView*>(screen->tableView().get());
    ASSERT_NE(list, nullptr);
    // The window is 320 by 568, which leaves a list 504 high.
    EXPECT_EQ(list->frame(), gfx::Rect(0, KNNavigationBar::kBarHeight, 320, 568 - 64));
    EXPECT_EQ(list->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
    EXPECT_EQ(list->superview().get(), screen->view().get());
    const auto& header = screen->refreshTableHeaderView();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->superview().get(), screen->tableView().get());
    // The header is as tall as the list and ends where the content begins: from -504 to 0. At rest
    // it is out of sight, and a pull uncovers it from its lower edge.
    EXPECT_EQ(header->frame(), gfx::Rect(0, -(568 - 64), 320, 568 - 64));
    // The bar stays in front of the list.
    const auto& subviews = screen->view()->subviews();
    // Later subviews are drawn over earlier ones, so a position further on means further in front.
    const auto at = [&](const ui::ViewPtr& view) { return std::find(subviews.begin(), subviews.end(), view); };
    EXPECT_LT(at(screen->tableView()), at(screen->navBar()));
}

// Both pages are loaded first, so that falling from three rows to two shows that the refresh
// replaced the rows and did not add to them.
TEST_F(KNNavigationTableViewControllerTest, APullPastTheTriggerRefreshesTheFirstPageAndTheHeaderCloses) {
    show(true);
    screen->load(false);
    waitForEnds(1);
    screen->load(true);
    waitForEnds(2);
    ASSERT_EQ(screen->rows(), 3u);

    pullTo(-70);
    // The inset keeps the header in view while the load runs; at its end the inset returns to 0.
    EXPECT_EQ(table().contentInset().top, KVRefreshTableHeaderView::kTriggerDistance) << "held open";
    EXPECT_TRUE(screen->model()->isLoadding());
    writePicture(*window, "list_pulled_to_refresh");
    waitForEnds(3);
    EXPECT_EQ(lastParams("friends/getFriends").value("page"), "1");
    EXPECT_EQ(screen->rows(), 2u) << "the first page again";
    EXPECT_EQ(table().contentInset().top, 0);
    EXPECT_EQ(screen->refreshTableHeaderView()->state(), KVRefreshTableHeaderView::kStateFinished);

    // A pull short of the trigger loads nothing.
    pullTo(-40);
    settle();
    // The three are the first page, the second page and the refresh; the short pull added none.
    EXPECT_EQ(friendsRequests(), 3u);
}

TEST_F(KNNavigationTableViewControllerTest, WithoutDragToRefreshAPullDoesNothing) {
    show(false);
    // The header is made even when pulling is off; it is just not put into the table.
    ASSERT_NE(screen->refreshTableHeaderView(), nullptr);
    EXPECT_EQ(screen->refreshTableHeaderView()->superview().get(), nullptr);
    pullTo(-100);
    settle();
    EXPECT_EQ(friendsRequests(), 0u);
    EXPECT_EQ(table().contentInset().top, 0);
    EXPECT_EQ(screen->starts, 0);
}

TEST_F(KNNavigationTableViewControllerTest, EveryEndOfALoadClosesTheHeader) {
    show(true);
    struct Case {
        std::string name;
        // None lets the server answer as usual.
        std::optional<server::Fault> fault;
        bool cancel;
    };
    const Case cases[] = {
        {"finished", std::nullopt, false},
        {"failed with an error reply", server::Fault::error(20000, "用户不存在"), false},
        {"failed in transport", server::Fault(server::Fault::ServerError), false},
        {"cancelled", server::Fault(server::Fault::Stall), true},
    };
    int ended = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) {
            // Set before the pull, because the pull itself sends the request the fault is meant
            // for.
            server.failNext("friends/getFriends", *c.fault);
        }
        pullTo(-80);
        ASSERT_EQ(table().contentInset().top, KVRefreshTableHeaderView::kTriggerDistance);
        if (c.cancel) {
            // The cancel waits until the server holds the request, so that it meets a load truly
            // under way.
            ASSERT_TRUE(server.waitForStalled(1));
            screen->model()->didCancelLoad();
            server.releaseStalled();
        }
        // Each case ends exactly one load, so the running count goes 1, 2, 3, 4.
        waitForEnds(++ended);
        EXPECT_EQ(table().contentInset().top, 0);
        EXPECT_EQ(screen->refreshTableHeaderView()->state(), KVRefreshTableHeaderView::kStateFinished);
        advanceBy(1);
    }
}

TEST_F(KNNavigationTableViewControllerTest, AtRestAtTheBottomTheNextPageLoadsWithTheSpinnerShowing) {
    show(false);
    screen->load(false);
    waitForEnds(1);
    // Two friends at 60 and the load-more row at 50 make 170, less than the list's 504. The whole
    // content shows, so the list is at its bottom without being scrolled.
    ASSERT_NE(screen->loadMoreCell(), nullptr);

    // Not enabled: the bottom loads nothing.
    screen->scrollViewDidEndDecelerating(table());
    EXPECT_EQ(screen->starts, 1);

    screen->setLoadMoreEnable(true);
    // Holding the reply keeps the load under way, so the spinner can be looked at and the bottom
    // reached a second time.
    server.failNext("friends/getFriends", server::Fault::Stall);
    screen->scrollViewDidEndDecelerating(table());
    EXPECT_EQ(screen->starts, 2);
    // Two rows at two a page: 2 / 2 + 1 = 2.
    EXPECT_EQ(screen->model()->query().find("page").asInt64(), 2);
    KNLoadMoreCell* more = screen->loadMoreCell();
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->indicatorView()->isAnimating());
    // The text is taken out of the cell, not just hidden, while the spinner runs.
    EXPECT_EQ(more->label()->superview().get(), nullptr);

    // While the page loads, reaching the bottom again asks nothing.
    ASSERT_TRUE(server.waitForStalled(1));
    screen->scrollViewDidEndDecelerating(table());
    server.releaseStalled();
    waitForEnds(2);
    // The first page and the held one; reaching the bottom again sent no third.
    EXPECT_EQ(friendsRequests(), 2u);
    EXPECT_EQ(screen->rows(), 3u);
    EXPECT_NE(screen->loadMoreCell()->label()->superview().get(), nullptr) << "the reloaded row shows its text again";
}

TEST_F(KNNavigationTableViewControllerTest, AboveTheBottomNothingLoads) {
    show(false);
    screen->setLoadMoreEnable(true);
    screen->load(false);
    waitForEnds(1);
    // The rows alone do not fill the list, so the content is stretched to give it a bottom to be
    // short of. With a list 504 high that bottom is at offset 1496: at 1495 nothing loads, at 1496
    // the next page does.
    table().setContentSize({320, 2000});
    table().setContentOffset({0, 2000 - table().bounds().height() - 1});
    screen->scrollViewDidEndDecelerating(table());
    EXPECT_EQ(screen->starts, 1);
    table().setContentOffset({0, 2000 - table().bounds().height()});
    screen->scrollViewDidEndDecelerating(table());
    EXPECT_EQ(screen->starts, 2);
    settle();
}

// Loading at the bottom is never enabled here, so the tap works independently of
// setLoadMoreEnable.
TEST_F(KNNavigationTableViewControllerTest, ATapOnTheLastLoadedRowLoadsTheNextPage) {
    show(false);
    screen->load(false);
    waitForEnds(1);
    ASSERT_EQ(screen->rows(), 2u);
    const gfx::Rect first = table().rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
    // The row's rectangle is in the table's coordinates and the tap in the window's, so the bar's
    // height is added. This holds while the list is not scrolled.
    input().tap({first.midX(), KNNavigationBar::kBarHeight + first.midY()});
    settle();
    EXPECT_EQ(screen->starts, 1) << "not the last loaded row";

    const gfx::Rect last = table().rectForRowAtIndexPath(ui::IndexPath::forRow(1, 0));
    input().tap({last.midX(), KNNavigationBar::kBarHeight + last.midY()});
    // The load starts within the tap itself, so start and spinner are checked before any waiting.
    EXPECT_EQ(screen->starts, 2);
    EXPECT_TRUE(screen->loadMoreCell()->indicatorView()->isAnimating());
    waitForEnds(2);
    EXPECT_EQ(screen->rows(), 3u);
}

TEST_F(KNNavigationTableViewControllerTest, AMemoryWarningDropsTableAndHeaderAndTheNextViewBuildsThem) {
    show(true);
    // Holding the old table keeps its address in use, so the comparison below cannot mistake a new
    // table for it.
    const auto oldTable = screen->tableView();
    // The screen leaves the window before the warning, so its view is not in use when it is
    // dropped.
    window->setRootViewController(nullptr);
    screen->didReceiveMemoryWarning();
    EXPECT_FALSE(screen->isViewLoaded());
    EXPECT_EQ(screen->tableView(), nullptr);
    EXPECT_EQ(screen->refreshTableHeaderView(), nullptr);

    screen->view();
    ASSERT_NE(screen->tableView(), nullptr);
    EXPECT_NE(screen->tableView(), oldTable);
    ASSERT_NE(screen->refreshTableHeaderView(), nullptr);
    EXPECT_EQ(screen->refreshTableHeaderView()->superview().get(), screen->tableView().get());
    // The rebuilt header must have the screen as its delegate again, or its pulls would reach
    // nobody.
    EXPECT_EQ(screen->refreshTableHeaderView()->delegate(), screen);
}

TEST_F(KNNavigationTableViewControllerTest, TheHeaderIsToldTheListIsNeverBusyAndWhenItWasUpdated) {
    show(true);
    auto& header = *screen->refreshTableHeaderView();
    EXPECT_FALSE(screen->kvRefreshTableHeaderDataSourceIsLoading(header));
    EXPECT_EQ(screen->kvRefreshTableHeaderDataSourceCanceled(header), nullptr);
    // Two readings of the time are equal only if the clock does not move between them, so this
    // relies on the test's clock standing still.
    EXPECT_EQ(screen->kvRefreshTableHeaderDataSourceLastUpdated(header), base::Date::now());
}

// --- The load-more cell

TEST_F(KNNavigationTableViewControllerTest, TheLoadMoreCellSaysWhetherThereIsMore) {
    // The identifier decides what the cell says: "gossipNoMoreCell" gives the text for a list at
    // its end, while "more" gets the invitation to tap.
    struct Case {
        std::string identifier;
        std::string_view text;
        gfx::Color color;
    };
    const Case cases[] = {
        {"gossipNoMoreCell", "无更多内容", gfx::Color::lightGrayColor()},
        {"more", "点击查看更多", *KCResManager::sharedInstance()->colorForKey("_newsFeedLookForMore")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        auto cell = KNLoadMoreCell::create(ui::TableViewCellStyle::Default, c.identifier);
        EXPECT_EQ(cell->label()->text(), c.text);
        EXPECT_EQ(cell->label()->textColor(), c.color);
        EXPECT_EQ(cell->label()->frame(), gfx::Rect(100, 7, 120, 30));
        // Text and spinner share a centre, 100 + 60 = 145 + 15 = 160, so one takes the other's
        // place without a shift.
        EXPECT_EQ(cell->indicatorView()->frame(), gfx::Rect(145, 7, 30, 30));
        EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
        EXPECT_NE(cell->label()->superview().get(), nullptr);
        EXPECT_EQ(cell->indicatorView()->superview().get(), nullptr);

        // The cell refuses the highlight, so a touch on it shows no pressed look.
        cell->setHighlighted(true, false);
        EXPECT_FALSE(cell->isHighlighted());

        // Active exchanges the text for the running spinner, and inactive puts the text back and
        // stops the spinner.
        cell->setActive(true);
        EXPECT_EQ(cell->label()->superview().get(), nullptr);
        EXPECT_EQ(cell->indicatorView()->superview().get(), cell.get());
        EXPECT_TRUE(cell->indicatorView()->isAnimating());
        cell->setActive(false);
        EXPECT_EQ(cell->label()->superview().get(), cell.get());
        EXPECT_EQ(cell->indicatorView()->superview().get(), nullptr);
        EXPECT_FALSE(cell->indicatorView()->isAnimating());
    }
    EXPECT_EQ(KNLoadMoreCell::heightLoadMoreCell(), 50);
}

// --- The table

// Records the table's flag at every question, and asks for one more reload from inside the first.
struct ReloadWatcher : ui::TableViewDataSource {
    // A reload asks for the number of rows, which makes this the place to see the flag from inside
    // one.
    int numberOfRowsInSection(ui::TableView& table, int) override {
        auto& list = static_cast<KNTableView&>(table);
        seen.push_back(list.isTableViewFinishedReload());
        // Only the first question asks for another reload; doing so at each would never end.
        if (seen.size() == 1) {
            list.reloadData();
        }
        return 0;
    }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return nullptr; }
    std::vector<bool> seen;
};

TEST_F(KNNavigationTableViewControllerTest, TheTableIsUnfinishedOnlyWhileItReloads) {
    auto list = KNTableView::create({0, 0, 320, 400});
    auto watcher = std::make_shared<ReloadWatcher>();
    list->setDataSource(watcher);
    EXPECT_TRUE(list->isTableViewFinishedReload());
    list->reloadData();
    // Two entries: the outer reload's question and the one from the reload it set off. Setting the
    // data source asked nothing, or there would be more.
    EXPECT_EQ(watcher->seen, (std::vector<bool>{false, false})) << "the reload asked from inside is part of it";
    EXPECT_TRUE(list->isTableViewFinishedReload());
}

} // namespace
} // namespace liststest
