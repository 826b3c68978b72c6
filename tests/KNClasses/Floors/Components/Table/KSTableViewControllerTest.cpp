// The table screen: rows and headers sized by their cell classes, loading more from a load-more row (tap,
// rest at either end, status-bar tap), the state views, appearance and unloading.

#include "KNClasses/Floors/Components/Table/KSTableViewController.h"
#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreCell.h"
#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreItem.h"
#include "KNClasses/Floors/Components/Table/KSTableViewSectionedDataSource.h"
#include "KNClasses/Floors/Components/Table/KSTextTableViewItem.h"
#include "tests/KNClasses/Floors/Components/Table/TableFixture.h"

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

namespace {

using ui::IndexPath;

// Counts the loads and does nothing else: it neither sets the loading flag nor replaces the
// load-more row. Tests that need those effects of a real subclass produce them by hand.
class ListScreen : public KSTableViewController {
public:
    void loadMoreAction() override { ++loadMores; }
    int loadMores = 0;
};

// Empty-state texts and picture chosen per test.
class StateSource : public KSTableViewSectionedDataSource {
public:
    // Both no value and an empty string occur in the tests, and both have to count as nothing to
    // show.
    std::optional<std::string> titleForEmpty() override { return emptyTitle; }
    std::optional<std::string> subtitleForEmpty() override { return emptySubtitle; }
    gfx::ImagePtr imageForEmpty() override { return emptyImage; }

    std::optional<std::string> emptyTitle;
    std::optional<std::string> emptySubtitle;
    gfx::ImagePtr emptyImage;
};

std::vector<KSObjectPtr> plainRows(int count) {
    std::vector<KSObjectPtr> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(KSTableViewItem::create());
    }
    return rows;
}

class KSTableViewControllerTest : public testsupport::TableFixture {
protected:
    // The source is set before anything asks for the view, so the table finds it when it is first
    // built.
    KSTableViewControllerTest() {
        screen = KNBaseViewController::make<ListScreen>();
        source = std::make_shared<StateSource>();
        screen->setDataSource(source);
    }

    // Rows, then the screen in the window and laid out.
    void show(std::vector<KSObjectPtr> rows) {
        // Rows are filled in before the screen enters the window. The window is laid out before
        // the table, because the table's frame comes from the screen around it.
        source->setFirstSectionItems(std::move(rows));
        window->setRootViewController(screen);
        window->layoutIfNeeded();
        table().layoutIfNeeded();
    }
    // Asks the screen afresh on each call, so it follows a test that replaces the screen. Do not
    // hold the reference across such a change or an unloading of the view.
    ui::TableView& table() { return *screen->tableView(); }
    // Taps are given in window coordinates, so the row's centre is converted from the table's.
    // This takes in both the scroll offset and the table's place in the window.
    gfx::Point centreOfRow(const IndexPath& path) {
        const gfx::Rect rect = table().rectForRowAtIndexPath(path);
        return table().convertPointTo({rect.x() + rect.width() / 2, rect.y() + rect.height() / 2}, window.get());
    }

    std::shared_ptr<ListScreen> screen;
    std::shared_ptr<StateSource> source;
};

TEST_F(KSTableViewControllerTest, RowsAndHeadersTakeTheirHeightsFromTheCellClasses) {
    auto a = KSTableViewSectionObject::create();
    a->setLetter("A");
    a->setItems({KSTextTableViewItem::itemWithText("t"), KSTableViewLoadMoreItem::itemWithTitle("more")});
    auto b = KSTableViewSectionObject::create();
    // An empty letter makes the second section's header 0 high, against 22 for the section
    // lettered "A".
    b->setLetter("");
    b->setItems({KSTableViewItem::create()});
    source->setSections({a, b});
    window->setRootViewController(screen);
    table().reloadData();

    // The three item types give three heights: 50 for text, 66 for load-more and 44 for a plain
    // row.
    EXPECT_EQ(table().rectForRowAtIndexPath(IndexPath::forRow(0, 0)).height(), 50);
    EXPECT_EQ(table().rectForRowAtIndexPath(IndexPath::forRow(1, 0)).height(), 66);
    EXPECT_EQ(table().rectForRowAtIndexPath(IndexPath::forRow(0, 1)).height(), 44);
    EXPECT_EQ(table().rectForHeaderInSection(0).height(), 22);
    EXPECT_EQ(table().rectForHeaderInSection(1).height(), 0);
}

TEST_F(KSTableViewControllerTest, TappingALoadMoreRowStartsOneLoad) {
    auto more = KSTableViewLoadMoreItem::itemWithTitle("查看更多");
    auto rows = plainRows(3);
    rows.push_back(more);
    show(rows);
    const auto path = IndexPath::forRow(3, 0);

    input().tap(centreOfRow(path));
    // The tap does three things besides the call: it marks the item as loading, starts the spinner
    // of the visible cell and leaves no row selected.
    EXPECT_EQ(screen->loadMores, 1);
    EXPECT_TRUE(more->isLoading());
    auto cell = std::dynamic_pointer_cast<KSTableViewLoadMoreCell>(table().cellForRowAtIndexPath(path));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->animating());
    EXPECT_FALSE(table().indexPathForSelectedRow());

    // While the subclass loads, a second load-more row does nothing.
    auto next = KSTableViewLoadMoreItem::itemWithTitle("查看更多");
    // The new item is not marked as loading, so only the screen's own loading flag, set below, can
    // hold back the second load. The list is changed in place, hence the explicit reload.
    source->firstSectionItems()->back() = next;
    table().reloadData();
    table().layoutIfNeeded();
    screen->setLoadingData(true);
    input().tap(centreOfRow(path));
    EXPECT_EQ(screen->loadMores, 1);
    EXPECT_FALSE(next->isLoading());

    // Other rows are only selected.
    screen->setLoadingData(false);
    input().tap(centreOfRow(IndexPath::forRow(1, 0)));
    EXPECT_EQ(table().indexPathForSelectedRow(), IndexPath::forRow(1, 0));
    EXPECT_EQ(screen->loadMores, 1);
}

// A screen whose table gets a background view while the screen loads.
class BackedListScreen : public ListScreen {
public:
    void loadView() override {
        // The base class has to build the table first. The background is then added after its
        // work, so the screen must remove it at a later step for the test to pass.
        ListScreen::loadView();
        tableView()->setBackgroundView(background);
    }
    const ui::ViewPtr background = ui::View::create();
};

TEST_F(KSTableViewControllerTest, TheTableLosesItsBackgroundViewAndADetailButtonTapIsOnlyLogged) {
    const auto backed = KNBaseViewController::make<BackedListScreen>();
    backed->setDataSource(source);
    // The helpers work on this member, so it has to point at the new screen before the rows are
    // shown.
    screen = backed;
    show(plainRows(3));
    EXPECT_EQ(table().backgroundView(), nullptr);
    EXPECT_EQ(backed->background->superview(), nullptr);

    // Below the navigation bar.
    const auto path = IndexPath::forRow(2, 0);
    const auto cell = table().cellForRowAtIndexPath(path);
    ASSERT_TRUE(cell);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DetailDisclosureButton);
    cell->layoutIfNeeded();
    const gfx::Rect rect = table().rectForRowAtIndexPath(path);
    // The middle of the detail button: in from the row's right edge by the margin and half the
    // button's width.
    const gfx::Point button = table().convertPointTo(
        {rect.maxX() - ui::TableViewCell::kAccessoryMargin - ui::TableViewCell::kAccessoryWidth / 2, rect.midY()},
        window.get());
    // Capture covers the tap alone, so log output from building the screen cannot satisfy the
    // check.
    testing::internal::CaptureStderr();
    input().tap(button);
    const std::string logged = testing::internal::GetCapturedStderr();
    // Only the start of the pointer is matched, since the address differs from run to run.
    EXPECT_NE(logged.find(" object:<KSTableViewItem: 0x"), std::string::npos) << logged;
    EXPECT_FALSE(table().indexPathForSelectedRow()) << "the detail button does not select the row";

    input().tap(centreOfRow(path));
    EXPECT_EQ(table().indexPathForSelectedRow(), path);
}

TEST_F(KSTableViewControllerTest, RestingAtEitherEndTriesTheLoadMoreRow) {
    struct Case {
        const char* name;
        int plainRows;
        bool moreFirst;
        double offset; // -1: the bottom
        bool loading;
        int loads;
    };
    // The first case has 3 rows of 44 and one of 66, 198 points in all, so top and bottom are both
    // in view. The two conversation cases fix the limit: an offset of 40 still loads and 41 does
    // not.
    const Case cases[] = {
        {"content shorter than the table counts as the bottom", 3, false, 0, false, 1},
        {"long list at the top, load-more last", 30, false, 0, false, 0},
        {"long list at the bottom", 30, false, -1, false, 1},
        {"conversation within reach of the top", 30, true, 40, false, 1},
        {"conversation just out of reach", 30, true, 41, false, 0},
        {"a load under way", 30, true, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen per case starts the load counter and loading flag afresh; only the source
        // is shared, and its rows are replaced.
        screen = KNBaseViewController::make<ListScreen>();
        screen->setDataSource(source);
        auto rows = plainRows(c.plainRows);
        auto more = KSTableViewLoadMoreItem::itemWithTitle("more");
        rows.insert(c.moreFirst ? rows.begin() : rows.end(), more);
        show(rows);
        const double bottom = table().contentSize().height - table().frame().height();
        // A negative offset in the table of cases stands for the bottom, which is known only once
        // the content has been laid out.
        table().setContentOffset({0, c.offset < 0 ? bottom : c.offset});
        screen->setLoadingData(c.loading);
        // Called directly, so each case tests the resting position alone, without the timing of a
        // real fling.
        screen->scrollViewDidEndDecelerating(table());
        EXPECT_EQ(screen->loadMores, c.loads);
        EXPECT_EQ(more->isLoading(), c.loads > 0);
    }
}

TEST_F(KSTableViewControllerTest, ConversationLoadsEarlierMessagesOnAFlingToTheTopAndOnAStatusBarTap) {
    auto rows = plainRows(40);
    rows.insert(rows.begin(), KSTableViewLoadMoreItem::itemWithTitle("更早的消息"));
    show(rows);

    table().setContentOffset({0, 300});
    // The finger moves 300 points down in 0.1 seconds, which pulls the content from offset 300
    // towards the top and lets go at speed.
    input().drag({160, 150}, {160, 450}, 0.1, 5);
    // Long enough for the deceleration to finish, because the load is tried when the table comes
    // to rest.
    advanceBy(5);
    EXPECT_FALSE(table().isDecelerating());
    EXPECT_LE(table().contentOffset().y, KSTableViewController::kLoadMoreTopReach);
    EXPECT_EQ(screen->loadMores, 1);

    // The subclass put a fresh row in place.
    source->firstSectionItems()->front() = KSTableViewLoadMoreItem::itemWithTitle("更早的消息");
    screen->refreshTable();
    table().setContentOffset({0, 600});
    // The table starts at 600, well out of reach of the top, so the second load can only follow
    // from the scroll this tap starts. The clock is then moved on for its animation to end.
    app().injectStatusBarTap();
    advanceBy(2);
    EXPECT_EQ(screen->loadMores, 2);
}

TEST_F(KSTableViewControllerTest, LoadingViewSitsOverTheTableUntilHidden) {
    show(plainRows(2));
    screen->showLoading(true);
    const auto loading = screen->loadingView();
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->superview(), screen->view());
    ASSERT_TRUE(screen->tableOverlayView());

    std::shared_ptr<ui::Label> label;
    std::shared_ptr<ui::ActivityIndicator> spinner;
    // The two parts are found by type among the subviews, so the test does not depend on their
    // order.
    for (const auto& sub : loading->subviews()) {
        if (auto l = std::dynamic_pointer_cast<ui::Label>(sub)) {
            label = l;
        }
        if (auto s = std::dynamic_pointer_cast<ui::ActivityIndicator>(sub)) {
            spinner = s;
        }
    }
    ASSERT_TRUE(label && spinner);
    EXPECT_EQ(label->text(), "载入中...");
    // Half a point of tolerance allows for a label frame placed on whole points.
    EXPECT_NEAR(label->center().x, loading->bounds().width() / 2, 0.5);
    EXPECT_DOUBLE_EQ(spinner->frame().maxX(), label->frame().x() - 3);
    EXPECT_TRUE(spinner->isAnimating());

    screen->showLoading(false);
    // Hiding drops the view and the container that held it. The local pointer keeps the view alive
    // so that its missing parent can be checked.
    EXPECT_FALSE(screen->loadingView());
    EXPECT_FALSE(loading->superview());
    EXPECT_FALSE(screen->tableOverlayView());
}

TEST_F(KSTableViewControllerTest, OverlayContainerLeavesRoomForTheKeyboardAndFadesOutWhenReplaced) {
    show(plainRows(2));
    // Setting a state view directly is enough to create the container around it.
    screen->setLoadingView(ui::View::create());
    const auto container = screen->tableOverlayView();
    ASSERT_TRUE(container);
    EXPECT_EQ(container->superview(), screen->view());

    auto field = ui::TextField::create({0, 0, 100, 30});
    screen->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    screen->layoutOverlayView();
    // With a text field of the screen in use, the container gives up 216 points, the height of the
    // portrait keyboard, so a centred state view stays visible above it.
    EXPECT_EQ(container->frame().height(), screen->view()->frame().height() - 216);

    auto replacement = ui::View::create();
    screen->setTableOverlayView(replacement, true);
    // During the fade both overlays are in the screen's view: the new one at once, the old one
    // until its animation ends.
    EXPECT_EQ(replacement->superview(), screen->view());
    EXPECT_EQ(container->superview(), screen->view()) << "the old one fades first";
    // Slightly past the duration, so that the step which removes the faded view has run as well.
    advanceBy(KSTableViewController::kFadeOutDuration + 0.01);
    EXPECT_FALSE(container->superview());
    EXPECT_EQ(container->alpha(), 0);
}

TEST_F(KSTableViewControllerTest, EmptyViewShowsOnlyWhenTheSourceHasSomethingToShow) {
    struct Case {
        const char* name;
        std::optional<std::string> title;
        std::optional<std::string> subtitle;
        bool image;
        bool shown;
    };
    const Case cases[] = {
        {"a title", "暂无会话", std::nullopt, false, true},
        {"a subtitle", "", "稍后再来", false, true},
        {"only a picture", "", "", true, true},
        {"nothing", "", std::nullopt, false, false},
    };
    show({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source->emptyTitle = c.title;
        source->emptySubtitle = c.subtitle;
        source->emptyImage = c.image ? gfx::Image::create(gfx::Bitmap::create(4, 4)) : nullptr;
        // Each case offers a new view, because one that was turned down is let go by the screen
        // and could not be tested again.
        auto empty = ui::View::create();
        screen->setEmptyView(empty);
        screen->refreshTable();
        EXPECT_EQ(empty->superview() == screen->view(), c.shown);
        // A view with nothing to show is not merely left out of the screen; the screen stops
        // holding it too.
        EXPECT_EQ(screen->emptyView() == empty, c.shown);
    }

    // Rows in the source: no empty view.
    source->emptyTitle = "暂无会话";
    screen->setEmptyView(ui::View::create());
    source->setFirstSectionItems(plainRows(1));
    screen->refreshTable();
    EXPECT_FALSE(screen->emptyView());
}

TEST_F(KSTableViewControllerTest, ErrorViewShowsTheErrorsDescription) {
    show({});
    auto errorView = ui::View::create();
    screen->setErrorView(errorView);
    screen->showError(true);
    EXPECT_FALSE(screen->errorView()) << "no error, nothing to show";

    // The failed attempt above made the screen drop the view, so it has to be set again before the
    // error is shown.
    screen->setErrorView(errorView);
    screen->setError(KCError::errorWithCode(20002, std::string_view("服务器忙")));
    screen->showError(true);
    EXPECT_EQ(errorView->superview(), screen->view());
    screen->showError(false);
    EXPECT_FALSE(errorView->superview());
}

TEST_F(KSTableViewControllerTest, AppearanceAppliesShadowsAndDropsTheSelection) {
    // Set before the view exists; the table takes the setting over as the screen appears.
    screen->setShowTableShadows(true);
    show(plainRows(3));
    auto table = std::dynamic_pointer_cast<KSBaseTableView>(screen->tableView());
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->showShadows());
    EXPECT_EQ(screen->lastInterfaceOrientation(), static_cast<int>(ui::InterfaceOrientation::Portrait));

    table->selectRowAtIndexPath(IndexPath::forRow(1, 0), false, ui::TableViewScrollPosition::None);
    // Called by hand to stand for the screen coming back, when a row left selected by an earlier
    // tap should be cleared.
    screen->viewWillAppear(false);
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(KSTableViewControllerTest, UnloadingTheViewLetsTheTableAndStateViewsGo) {
    // Loads the view without putting it in a window, which is the condition for the memory warning
    // to unload it.
    screen->view();
    // Weak pointers, since a shared one held by the test would keep the table alive. Their expiry
    // further down shows that nothing else still owns the table or the loading view.
    std::weak_ptr<ui::TableView> table = screen->tableView();
    screen->showLoading(true);
    std::weak_ptr<ui::View> loading = screen->loadingView();

    screen->didReceiveMemoryWarning(); // the view is in no window
    EXPECT_FALSE(screen->isViewLoaded());
    EXPECT_FALSE(screen->loadingView());
    EXPECT_FALSE(screen->tableOverlayView());
    EXPECT_TRUE(table.expired());
    EXPECT_TRUE(loading.expired());

    // The next use builds a new table with the same source.
    EXPECT_EQ(screen->tableView()->dataSource(), source);
}

} // namespace
