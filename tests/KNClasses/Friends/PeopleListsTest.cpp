// The settings' people lists against the stand-in: the hidden-feed friends by offset with their load-more row,
// showing a friend's feeds again (pending, refused, the last one), a refused page; the blacklist by page of 20,
// removing a person, a failed removal, the empty list; and the homes a head opens. The world's 赵敏 (a friend
// whose feeds are hidden) and 韩冬 (blocked) have ids beyond 32 bits.

#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Friends/FriendsRoutes.h"
#include "KNClasses/Friends/KNBlackListViewController.h"
#include "KNClasses/Friends/KNIgnoredFriendsViewController.h"

#include "tests/KCCommon/ApiFixture.h"

#include "platform/ui/HUD.h"
#include "platform/ui/Snapshot.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

// This is 2^32 + 101, so an id cut to 32 bits anywhere between the reply, the row and the request
// would turn up as 101 and fail the checks.
constexpr int64_t kZhaoMin = 4294967397;
// This is 2^32 + 204, which a 32-bit cut would turn into 204.
constexpr int64_t kHanDong = 4294967500;

// Stands for the homes a head opens: the parameters it was opened with.
class ListsHomeScreen : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    // Keeps only the latest opening: a second head tap overwrites the parameters of the first.
    void initWithParams(const base::Value& params) override { opened = params; }
    // Static because the factory makes the screen and the test holds no pointer to it. It outlives
    // a test, so the fixture clears it.
    inline static base::Value opened;
};

// Every test starts from a navigation stack that holds only a plain root. open() pushes a list
// through its route, the test then runs the loop until the reply has changed the screen, and
// popping brings the root back for the next screen. Faults are set on the server before the action
// whose request they should hit.
class PeopleListsTest : public apitest::ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        // Both list classes are registered before any test pushes a route to them.
        KNIgnoredFriendsViewController::registerClass();
        KNBlackListViewController::registerClass();
        root = KNBaseViewController::make<KNNavigationViewController>();
        navigation = KNNavigationController::create(root);
    }
    // The navigation is released first, then the static parameters are emptied so that the next
    // test cannot read an opening from this one.
    ~PeopleListsTest() override {
        navigation.reset();
        ListsHomeScreen::opened = base::Value();
    }
    // Pushes the route's screen and returns it as the expected type. A wrong type is only a
    // non-fatal failure here and gives null, so callers assert on the result before using it.
    template <class Screen> std::shared_ptr<Screen> open(const KNRoute<FriendsRoutes::PeopleList>& route) {
        route.pushOn(navigation, {});
        auto screen = std::dynamic_pointer_cast<Screen>(navigation->topViewController());
        EXPECT_NE(screen, nullptr) << route.name;
        if (screen) {
            // The table needs a real size before it can lay out rows. The loading display is
            // checked at once, before the loop runs and a reply can take it away.
            screen->view()->setFrame({0, 0, 320, 460});
            EXPECT_NE(screen->hud(), nullptr) << "the loading display until the first page";
        }
        return screen;
    }
    // Asks the data source directly, so the load-more row is counted along with the people.
    static int rows(KNNavigationTableViewController& screen) {
        return screen.numberOfRowsInSection(*screen.tableView(), 0);
    }
    // Looks through all the displays on the view, since more than one may be up at a time, and
    // needs the whole text to match.
    static bool messageShown(const ui::View& view, std::string_view text) {
        for (const auto& hud : ui::HUD::allHUDsForView(view)) {
            if (hud->labelText() == text) {
                return true;
            }
        }
        return false;
    }
    // Writes the picture into the working directory for a person to look at; nothing is compared
    // with it.
    static void picture(ui::ViewController& screen, const char* name) {
        screen.view()->layoutIfNeeded();
        ui::Snapshot::writePng(ui::Snapshot::view(*screen.view()), std::filesystem::current_path() / name);
    }
    // Around the head the row keeps its own colour: each point beside the head matches the row's ground at
    // the same height, between the name and the button.
    static void expectHeadOnTheRow(KNNavigationTableViewController& screen) {
        // Layout comes first because the visible cells are read next, and front() on an empty list
        // would be undefined. A failed ASSERT leaves only this helper; the calling test goes on.
        screen.view()->layoutIfNeeded();
        ASSERT_FALSE(screen.tableView()->visibleCells().empty());
        const auto row = std::dynamic_pointer_cast<KNRelationPersonCell>(screen.tableView()->visibleCells().front());
        ASSERT_NE(row, nullptr);
        const KNRelationPersonCell& cell = *row;
        // The fixed sample points below, down to y = 46, fit only a row of the standard height.
        ASSERT_EQ(cell.bounds().height(), KNRelationPersonCell::kRowHeight);
        // At scale 1 a pixel of the bitmap is a point of the cell, so frame coordinates can be
        // used as they are.
        const auto picture = ui::Snapshot::view(cell, 1);
        ASSERT_NE(picture, nullptr);
        const auto pixel = [&](int x, int y) { return picture->bitmap()->pixel(x, y); };
        const gfx::Rect head = cell.headImageView()->frame();
        const int middle = static_cast<int>(head.y() + head.height() / 2);
        const int right = static_cast<int>(head.x() + head.width());
        struct Beside {
            int x, y;
        };
        // The points lie left of the head, right of it, above it and below it. Each is compared
        // with x = 220 on its own line, so a ground that changes from top to bottom still passes.
        for (const Beside at : {Beside{3, middle}, Beside{right + 4, middle}, Beside{27, 1}, Beside{27, 46}}) {
            EXPECT_EQ(pixel(at.x, at.y), pixel(220, at.y)) << "at " << at.x << "," << at.y;
        }
    }
    // Asks the data source for the row again instead of taking a cell already on screen, which is
    // how the tests see what a rebuilt row shows. A row of another kind, such as the load-more
    // row, gives null and a non-fatal failure.
    template <class Cell> std::shared_ptr<Cell> cellAt(KNNavigationTableViewController& screen, int row) {
        auto cell = std::dynamic_pointer_cast<Cell>(
            screen.cellForRowAtIndexPath(*screen.tableView(), ui::IndexPath::forRow(row, 0)));
        EXPECT_NE(cell, nullptr) << "row " << row;
        return cell;
    }

    std::shared_ptr<KNNavigationViewController> root;
    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(PeopleListsTest, HiddenFeedFriendsPageByOffsetAndShowAgain) {
    const auto screen = open<KNIgnoredFriendsViewController>(FriendsRoutes::kIgnoredFriends);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(runUntil([&] { return !screen->ignoreFriendsDataList().empty(); }));
    settle();
    EXPECT_EQ(screen->hud(), nullptr);
    EXPECT_EQ(screen->title(), "已屏蔽好友");
    ASSERT_EQ(rows(*screen), 21) << "twenty friends and the load-more row";
    EXPECT_EQ(server.lastRequest("friends/getBanfriends")->params.value("offset"), "0");
    // Friends fill rows 0 to 19, so index 20 is the load-more row. It must be the very cell the
    // screen keeps, because its state is read through this pointer after the tap.
    const auto more = screen->cellForRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(20, 0));
    ASSERT_EQ(more, screen->loadMoreCell());
    picture(*screen, "hidden_feed_friends.png");
    expectHeadOnTheRow(*screen);

    // The second request starts at 20, the number of friends held. It brings 3 more, which makes
    // 23 rows and moves the offset to 23.
    screen->didSelectRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(20, 0));
    EXPECT_FALSE(more->isUserInteractionEnabled()) << "the row shows its spinner";
    ASSERT_TRUE(runUntil([&] { return screen->ignoreFriendsDataList().size() == 23; }));
    settle();
    EXPECT_EQ(server.lastRequest("friends/getBanfriends")->params.value("offset"), "20");
    EXPECT_EQ(rows(*screen), 23) << "no more pages, no load-more row";
    EXPECT_EQ(screen->ignoredModel().offset(), 23);

    // 赵敏 is the last: the button waits, a refusal enables it again, then a second try removes the row.
    const int last = 22;
    auto cell = cellAt<KNIgnoredFriendsTableViewCell>(*screen, last);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->userId(), kZhaoMin);
    EXPECT_EQ(cell->nameLabel()->text(), "赵敏");
    // The fault is set before the tap and is used up by that one request, so the second tap below
    // reaches the server's normal answer.
    server.failNext("friends/unBanfriend", server::Fault::error(20000, "稍后再试"));
    cell->actionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(cell->actionButton()->isEnabled());
    EXPECT_EQ(cell->actionButton()->currentTitle(), "取消中...");
    // The pending state has to live outside the cell. If only the tapped cell knew of it,
    // scrolling the row away and back would offer an enabled button while the call is still out.
    auto again = cellAt<KNIgnoredFriendsTableViewCell>(*screen, last);
    EXPECT_FALSE(again->actionButton()->isEnabled()) << "a rebuilt row keeps the pending button";
    // The cell that was tapped must recover as well as a newly built one, which is checked a few
    // lines below.
    ASSERT_TRUE(runUntil([&] { return cell->actionButton()->isEnabled(); }));
    EXPECT_EQ(server.lastRequest("friends/unBanfriend")->params.value("uids"), "4294967397") << "the id whole";
    EXPECT_EQ(screen->ignoreFriendsDataList().size(), 23u) << "a refusal keeps the friend";
    EXPECT_TRUE(cellAt<KNIgnoredFriendsTableViewCell>(*screen, last)->actionButton()->isEnabled());

    cell->actionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(runUntil([&] { return screen->ignoreFriendsDataList().size() == 22; }));
    // The server's list has lost the friend too. An offset left at 23 would skip one person, so it
    // goes down with each removal.
    EXPECT_EQ(screen->ignoredModel().offset(), 22) << "the next page starts one earlier";
    EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusNone);

    // The server forgot the friend: a fresh list has one fewer.
    navigation->popViewControllerAnimated(false);
    const auto fresh = open<KNIgnoredFriendsViewController>(FriendsRoutes::kIgnoredFriends);
    ASSERT_NE(fresh, nullptr);
    ASSERT_TRUE(runUntil([&] { return !fresh->ignoreFriendsDataList().empty(); }));
    // With 22 friends left, the first page still holds 20 and row 20 is still the load-more row;
    // the second page brings the other 2.
    fresh->didSelectRowAtIndexPath(*fresh->tableView(), ui::IndexPath::forRow(20, 0));
    ASSERT_TRUE(runUntil([&] { return fresh->ignoreFriendsDataList().size() == 22; }));
}

TEST_F(PeopleListsTest, HiddenFeedRefusalsAndTheLastFriendShowTheirStates) {
    // A page that carries "result" failed, whatever else it holds.
    server.failNext("friends/getBanfriends",
                    server::Fault::body(R"({"result":0,"banFriends":[{"uid":1,"name":"甲"}],"hasMore":0})"));
    const auto refused = open<KNIgnoredFriendsViewController>(FriendsRoutes::kIgnoredFriends);
    ASSERT_NE(refused, nullptr);
    ASSERT_TRUE(runUntil([&] { return refused->overlayView()->status() == KNOverlayView::kStatusError; }));
    EXPECT_TRUE(messageShown(*refused->view(), "获取数据失败啦～"));
    EXPECT_TRUE(refused->ignoreFriendsDataList().empty());
    navigation->popViewControllerAnimated(false);

    // The same kind of body without "result" is a good reply, so an empty list gives the empty
    // state and not the error.
    server.failNext("friends/getBanfriends", server::Fault::body(R"({"banFriends":[],"hasMore":0})"));
    const auto empty = open<KNIgnoredFriendsViewController>(FriendsRoutes::kIgnoredFriends);
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(runUntil([&] { return empty->overlayView()->status() == KNOverlayView::kStatusEmpty; }));
    EXPECT_EQ(rows(*empty), 0) << "no load-more row";
    EXPECT_EQ(empty->overlayView()->emptyText(), KNIgnoredFriendsViewController::kEmptyText);
    picture(*empty, "hidden_feed_friends_empty.png");
    navigation->popViewControllerAnimated(false);

    // One friend without a name, no more pages: showing them again leaves the empty list.
    server.failNext("friends/getBanfriends",
                    server::Fault::body(R"({"banFriends":[{"uid":"200000120"}],"hasMore":0})"));
    const auto one = open<KNIgnoredFriendsViewController>(FriendsRoutes::kIgnoredFriends);
    ASSERT_NE(one, nullptr);
    ASSERT_TRUE(runUntil([&] { return one->ignoreFriendsDataList().size() == 1; }));
    auto cell = cellAt<KNIgnoredFriendsTableViewCell>(*one, 0);
    EXPECT_EQ(cell->nameLabel()->text(), "未知用户");
    cell->actionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Removing the only friend must also switch the overlay to the empty state and bring the
    // offset from 1 back to 0.
    ASSERT_TRUE(runUntil([&] { return one->ignoreFriendsDataList().empty(); }));
    EXPECT_EQ(one->overlayView()->status(), KNOverlayView::kStatusEmpty);
    EXPECT_EQ(one->ignoredModel().offset(), 0);

    // No uid: no call.
    KCCancelIgnoreFriendsRequest::create()->sendCancelIgnoreFriendRequest(0);
    settle();
    for (const auto& call : server.log().forMethod("friends/unBanfriend")) {
        EXPECT_EQ(call.params.value("uids"), "200000120");
    }
}

TEST_F(PeopleListsTest, TheBlacklistPagesByTwentyAndRemovesPeople) {
    const auto screen = open<KNBlackListViewController>(FriendsRoutes::kBlackList);
    ASSERT_NE(screen, nullptr);
    // Waits for the loading display to go, which happens once the first page is in.
    ASSERT_TRUE(runUntil([&] { return screen->hud() == nullptr; }));
    settle();
    EXPECT_EQ(screen->title(), "黑名单");
    ASSERT_EQ(rows(*screen), 21) << "twenty people and the load-more row";
    EXPECT_TRUE(screen->loadMoreEnable());
    // This list asks by page number and size, not by offset as the hidden-feed list does.
    const auto first = server.lastRequest("friends/getBlocklist");
    EXPECT_EQ(first->params.value("page"), "1");
    EXPECT_EQ(first->params.value("page_size"), "20");
    picture(*screen, "blacklist.png");
    expectHeadOnTheRow(*screen);

    // Page 2 brings the remaining 5 people. 20 + 5 gives 25 rows, all of them people, as the
    // load-more row is gone.
    screen->didSelectRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(20, 0));
    ASSERT_TRUE(runUntil([&] { return screen->model()->resultAry().size() == 25; }));
    settle();
    EXPECT_EQ(server.lastRequest("friends/getBlocklist")->params.value("page"), "2");
    EXPECT_EQ(rows(*screen), 25);
    EXPECT_FALSE(screen->loadMoreEnable()) << "the last page ends loading at the bottom";

    auto han = cellAt<KNBlackListViewCell>(*screen, 3);
    ASSERT_EQ(han->userId(), kHanDong);
    server.failNext("friends/delFromBlocklist", server::Fault::error(20000, "稍后再试"));
    han->actionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Waits for the message, because the number of people does not change on a failure and could
    // not show that the reply has come.
    ASSERT_TRUE(runUntil([&] { return messageShown(*screen->view(), "移除失败"); }));
    EXPECT_EQ(screen->model()->resultAry().size(), 25u);

    // The same cell is tapped again, so a failed removal must leave its button usable.
    han->actionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(runUntil([&] { return screen->model()->resultAry().size() == 24; }));
    EXPECT_TRUE(messageShown(*screen->view(), "移除成功"));
    EXPECT_EQ(server.lastRequest("friends/delFromBlocklist")->params.value("uids"), "4294967500");
    // Row 3 now belongs to the person who followed, so the removal took out the right entry and
    // not just any one.
    EXPECT_NE(cellAt<KNBlackListViewCell>(*screen, 3)->userId(), kHanDong);

    // The head of a page id opens the page's home, a member's the member's.
    KNControllerFactory::registerClass(KNControllerClass::of<ListsHomeScreen>("ListsHomeScreen"));
    // Both addresses lead to one screen; which home was meant shows in the parameter, "fid" for a
    // member and "pageId" for a page.
    KNControllerFactory::registerControllerWithURL("userhome", "ListsHomeScreen");
    KNControllerFactory::registerControllerWithURL("publishPageHome", "ListsHomeScreen");
    // Scrolled to the top and laid out again, so that the first visible cell is a current row
    // after the removal.
    screen->tableView()->setContentOffset({0, 0});
    screen->view()->layoutIfNeeded();
    ASSERT_FALSE(screen->tableView()->visibleCells().empty());
    auto cell = std::dynamic_pointer_cast<KNBlackListViewCell>(screen->tableView()->visibleCells().front());
    ASSERT_NE(cell, nullptr);
    cell->headImageClicked();
    EXPECT_EQ(ListsHomeScreen::opened["fid"].asInt64(), cell->userId());
    // The same cell is given a page's id in place of its member, so the choice of home must follow
    // the object the cell holds at the time of the tap.
    cell->setObject(base::Value(base::Dictionary{{"uid", base::Value(int64_t{600000123})}, {"name", "凯沃读书"}}));
    cell->headImageClicked();
    EXPECT_EQ(ListsHomeScreen::opened["pageId"].asInt64(), int64_t{600000123});
}

TEST_F(PeopleListsTest, TheBlacklistEmptyOrRefusedSaysSo) {
    // "hasMore" is a boolean here and a number in the hidden-feed replies.
    server.failNext("friends/getBlocklist", server::Fault::body(R"({"banFriends":[],"hasMore":false})"));
    const auto empty = open<KNBlackListViewController>(FriendsRoutes::kBlackList);
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(runUntil([&] { return empty->overlayView()->status() == KNOverlayView::kStatusEmpty; }));
    EXPECT_EQ(empty->overlayView()->emptyText(), "当前黑名单为空");
    EXPECT_EQ(rows(*empty), 0);
    // The empty screen is popped so that the refused one opens from the root and makes its own
    // first request.
    navigation->popViewControllerAnimated(false);

    server.failNext("friends/getBlocklist", server::Fault::error(6, "网络不给力"));
    const auto refused = open<KNBlackListViewController>(FriendsRoutes::kBlackList);
    ASSERT_NE(refused, nullptr);
    ASSERT_TRUE(runUntil([&] { return refused->overlayView()->status() == KNOverlayView::kStatusError; }));
    // The error state must not stay behind the loading display.
    EXPECT_EQ(refused->hud(), nullptr);
}

} // namespace
