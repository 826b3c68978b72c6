// The native public page home against the stand-in: the header from page/getInfo, the menu's sub-pages, the
// collapsing header, following and unfollowing from the more sheet, and the overlay of each failure.

#include "KNClasses/Floors/Main/KCStartupScreens.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Home/KNNMetrixCodeHandler.h"
#include "KNClasses/Home/Module/HomeModule.h"
#include "KNClasses/Home/UserHome/KNNMoreButton.h"
#include "KNClasses/Home/UserHome/KNNPublicPageHomeViewController.h"
#include "tests/KNClasses/Home/HomeScreenFixture.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPlace.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHomeFeedItems.h"
#include "KNClasses/Floors/NewsFeedShared/KNNCommentTableItemCell.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/NewsFeed/KNJoinGroupReasonController.h"

#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Friends/FriendsRoutes.h"
#include "KNClasses/Home/UserHome/KNUserHomeCoverEditor.h"
#include "KNClasses/Photos/PhotosRoutes.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/Camera.h"
#include "platform/device/ImagePicker.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Keyboard.h"
#include "tests/KNClasses/Accounts/AlertTitles.h"
#include "tests/KNClasses/Floors/ImageEditing/PickerDriver.h"
#include "tests/support/TempDir.h"

#include "server/Fault.h"

#include <gtest/gtest.h>

namespace {

using Page = KNNPublicPageHomeViewController;
// The literals elsewhere in these tests repeat this id as text: the head picture's name, the
// hybrid page link, the place address and the JSON reply of the empty profile. Change it here and
// they must change with it.
constexpr int64_t kNewsPage = 600100001;

// Holds no state of its own. A page opened here lives under the inherited root controller, and the
// tests read root->topViewController() to see what a tap pushed. The photo and cover fixtures
// below derive from this class, so a change to showPage reaches them as well.
class KNNPublicPageHomeScreenTest : public hometest::HomeScreenTest {
protected:
    // The page opened by its route, as the feed rows and the settings open it.
    std::shared_ptr<Page> showPage(int64_t pageId) {
        // Registration comes before the route is made into a controller. It runs on every call
        // because some tests open a new page for each row of a table.
        HomeModule::registerScreens();
        KCStartupScreens::registerViewControllerURLs();
        // The cast gives null when the route builds a different class. EXPECT is used because
        // googletest's ASSERT macros cannot return from a function with a result, so callers check
        // the returned pointer themselves.
        auto page = std::dynamic_pointer_cast<Page>(HomeRoutes::kPageHome.make({pageId}));
        EXPECT_NE(page, nullptr);
        if (!page) {
            return nullptr;
        }
        root = ui::NavigationController::create(page);
        root->setNavigationBarHidden(true, false);
        // Putting the page in the app's window is what lets look() draw it, since look() pictures
        // the window and not the page.
        KSAppDelegate::sharedInstance()->window()->setRootViewController(root);
        // The page comes back with its first answers already taken in. A fault meant for the
        // opening header request therefore has to be armed with failNext before showPage is
        // called.
        answered();
        return page;
    }
    // Takes a sub-page's id, not its place in the menu. A failed ASSERT in here leaves the helper
    // alone and the calling test goes on.
    void choose(Page& page, int32_t subPage) {
        // The index stays signed until it has been checked: an unknown id gives a negative number,
        // and -1 cast to uint32_t would turn into 4294967295.
        const int32_t index = page.extendItemIndexForID(subPage);
        ASSERT_GE(index, 0) << subPage;
        page.selectExtendIndex(static_cast<uint32_t>(index));
        answered();
    }
    // Takes the last extend button for the more button. False means either a disabled button or no
    // button at all, so a test for the missing button looks at extendButtons() itself.
    static bool moreEnabled(const Page& page) {
        const auto& buttons = page.navBar()->extendButtons();
        return !buttons.empty() && buttons.back()->isEnabled();
    }
    void look(const std::string& name) { writePicture(*KSAppDelegate::sharedInstance()->window(), name); }
    // Scrolls the row into view and forces a layout first, because a table view of this kind keeps
    // cells for the rows on screen. The scroll stays in effect afterwards, and one test below
    // calls this just for the new layout.
    static ui::TableViewCellPtr cellAt(const Page& page, int row) {
        page.tableView()->scrollToRowAtIndexPath(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::None,
                                                 false);
        page.tableView()->layoutIfNeeded();
        return page.tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
    }
    // Needs at least one row, since the index is rows - 1. The identifier is how the tests tell a
    // list that can load more from one that has ended, and an empty string means that no cell
    // came.
    static std::string lastRowIdentifier(const Page& page) {
        const int rows = page.tableView()->numberOfRowsInSection(0);
        page.tableView()->scrollToRowAtIndexPath(ui::IndexPath::forRow(rows - 1, 0),
                                                 ui::TableViewScrollPosition::Bottom, false);
        const auto cell = cellAt(page, rows - 1);
        return cell ? cell->reuseIdentifier() : std::string();
    }
};

// Walks the opening from request to screen: the parameters sent, the header drawn from the answer,
// the news feed as the first sub-page, then the title menu and the collapse of the header.
TEST_F(KNNPublicPageHomeScreenTest, APageIdOpensTheHeaderAndTheNewsFeed) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(sent("page/getInfo", "page_id"), std::to_string(kNewsPage));
    // Opening asks for the basic fields alone. The profile sub-page sends this request again with
    // three field groups, which is why it can fail or be refused apart from the opening.
    EXPECT_EQ(sent("page/getInfo", "fields"), "base_info");
    EXPECT_EQ(sent("page/getInfo", "head_url_switch"), "31");
    EXPECT_EQ(page->nameLabel()->text(), "凯沃新闻");
    EXPECT_NE(page->headUrl().find("600100001_head"), std::string::npos);
    // The name ends before the QR button.
    EXPECT_LE(page->nameLabel()->frame().maxX(), page->backScrollView()->bounds().width() - 36);
    EXPECT_EQ(page->shownPageId(), Page::kNewsFeedPage);
    EXPECT_EQ(sent("feed/get", "uid"), std::to_string(kNewsPage));
    EXPECT_GT(page->listCount(), 0u);
    EXPECT_EQ(page->overlayView()->status(), KNOverlayView::kStatusNone);
    // The seven entries have indexes 0 to 6. The notice test further down relies on the board
    // being the last of them.
    EXPECT_EQ(page->extendItems().size(), 7u);
    EXPECT_EQ(page->extendItems()[6]->ID, Page::kBoardPage) << "the message board at index 6";
    EXPECT_EQ(page->navBar()->title(), "新鲜事");
    EXPECT_TRUE(moreEnabled(*page));
    EXPECT_EQ(page->moreTitles(), std::vector<std::string>{"关注"});
    look("page_home_header");
    // The title toggles the menu: the first click opens it for the picture and the second closes
    // it again, so that the scroll check below starts with the menu shut. The second of waiting
    // lets each movement end.
    page->navBar()->didClickTitle();
    advanceBy(1.0);
    look("page_home_menu_open");
    page->navBar()->didClickTitle();
    advanceBy(1.0);

    // The header collapses to 150 once the list scrolls.
    page->tableView()->setContentOffset(gfx::Point(0, 10));
    advanceBy(0.5);
    EXPECT_DOUBLE_EQ(page->backScrollView()->contentOffset().y, Page::kCollapseOffset);
    // With the header collapsed the outer view stops scrolling, which leaves further drags to the
    // list inside it.
    EXPECT_FALSE(page->backScrollView()->isScrollEnabled());
    // A negative offset means the list is pulled below its own top. No time is advanced before the
    // check, so the outer view has to get its scrolling back within the offset change itself.
    page->tableView()->setContentOffset(gfx::Point(0, -4));
    EXPECT_TRUE(page->backScrollView()->isScrollEnabled());
}

TEST_F(KNNPublicPageHomeScreenTest, APullReloadsTheHeaderTheCoverAndTheShownSubPage) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    // Opening the page has made these calls already, so the counts are taken now and compared as
    // differences of exactly one. A doubled reload would fail just as a missing one does.
    const size_t headers = callsOf("page/getInfo");
    const size_t covers = callsOf("photos/getCover");
    const size_t feeds = callsOf("feed/get");
    // Calls the refresh header's delegate method directly, which spares the test a simulated drag.
    page->kvRefreshTableHeaderDidTriggerRefresh(*page->refreshTableHeaderView());
    answered();
    EXPECT_EQ(callsOf("page/getInfo"), headers + 1);
    EXPECT_EQ(callsOf("photos/getCover"), covers + 1);
    EXPECT_EQ(callsOf("feed/get"), feeds + 1);
    EXPECT_EQ(page->shownPageId(), Page::kNewsFeedPage);
    EXPECT_GT(page->listCount(), 0u);
    EXPECT_EQ(page->userCoverView()->frame().height(), Page::kCoverHeight) << "the header as it was";
}

// Follows the requests as sub-pages change: a new choice loads its list, choosing the shown one
// again sends nothing, and coming back to the albums asks for page 1 anew.
TEST_F(KNNPublicPageHomeScreenTest, TheMenuSwitchesSubPagesAndReloadsTheAlbumsEachTime) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    choose(*page, Page::kStatusesPage);
    EXPECT_EQ(page->shownPageId(), Page::kStatusesPage);
    EXPECT_EQ(page->navBar()->title(), "状态");
    choose(*page, Page::kAlbumsPage);
    EXPECT_EQ(sent("photos/getAlbums", "uid"), std::to_string(kNewsPage));
    EXPECT_EQ(sent("photos/getAlbums", "page"), "1");
    ASSERT_NE(page->albumGridView(), nullptr);
    const size_t albums = page->albumGridView()->cellCount();
    // The grid starts at 27, below the album title that shares the content view with it.
    EXPECT_EQ(page->albumGridView()->frame().y(), 27);
    EXPECT_EQ(page->albumGridView()->frame().height(), Page::albumGridHeight(static_cast<int32_t>(albums)));
    look("page_home_albums");
    // Choosing the shown sub-page asks nothing; the albums again start from their first page.
    const size_t asked = callsOf("photos/getAlbums");
    choose(*page, Page::kAlbumsPage);
    EXPECT_EQ(callsOf("photos/getAlbums"), asked);
    choose(*page, Page::kNewsFeedPage);
    choose(*page, Page::kAlbumsPage);
    EXPECT_EQ(callsOf("photos/getAlbums"), asked + 1);
    // With albums the content view holds the overlay, the title and the grid, plus the more button
    // if there is one. Without albums just the overlay is left. A view kept from the first visit
    // would raise the number.
    EXPECT_EQ(page->contentScrollView()->subviews().size(), albums > 0 ? 3u + (page->moreBtn() ? 1u : 0u) : 1u)
        << "overlay, title and grid: nothing stacked from the first visit";
    // The heights fit two albums to a row, 132 for a row and 8 over: 3 and 4 albums both need two
    // rows, 8 + 2 * 132 = 272, and 5 need three, 8 + 3 * 132 = 404. No albums leave the bare 8.
    for (const auto& [count, height] : {std::pair{0, 8.0}, {3, 272.0}, {4, 272.0}, {5, 404.0}}) {
        EXPECT_DOUBLE_EQ(Page::albumGridHeight(count), height);
    }
}

// Goes through refusal, success and unfollowing on one page. The more sheet's titles are compared
// at each stage because they have to change together with isFan().
TEST_F(KNNPublicPageHomeScreenTest, FollowingSucceedsOnlyOnTheServersOne) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->isFan());
    // A refused follow (result 0) keeps the page unfollowed and gives the button back.
    server.failNext("page/becomeFan", server::Fault::body(R"({"result":0})"));
    page->addFriendbtnClick();
    // Read right after the tap with no time passed, so the button must be disabled before the
    // request is answered.
    EXPECT_FALSE(moreEnabled(*page)) << "no second tap while the first is on its way";
    // Waits for the failure text and not for a fixed time, so the checks that follow see the state
    // after the refusal was handled.
    ASSERT_TRUE(runUntil([&] { return hudText(*page) == "关注失败"; }));
    EXPECT_EQ(sent("page/becomeFan", "page_id"), std::to_string(kNewsPage));
    EXPECT_FALSE(page->isFan());
    EXPECT_TRUE(moreEnabled(*page));
    EXPECT_EQ(page->moreTitles(), std::vector<std::string>{"关注"});

    // The fault was spent on the first try, so the same tap now gets the server's normal answer.
    page->addFriendbtnClick();
    answered();
    EXPECT_TRUE(page->isFan());
    EXPECT_EQ(page->moreTitles(), std::vector<std::string>{"取消关注"});
    // The header says so too from now on.
    page->getUserInfo(false);
    // The header's answer carries the fan state too. Asking again shows that the server recorded
    // the follow and that the new answer does not undo what the page set for itself.
    answered();
    EXPECT_TRUE(page->isFan());

    page->delFriendbtnClick();
    answered();
    EXPECT_EQ(sent("page/quitFans", "page_id"), std::to_string(kNewsPage));
    EXPECT_FALSE(page->isFan());
    EXPECT_EQ(page->moreTitles(), std::vector<std::string>{"关注"});
    // The same check for leaving: a fresh header must not bring the follow back.
    page->getUserInfo(false);
    answered();
    EXPECT_FALSE(page->isFan());
}

TEST_F(KNNPublicPageHomeScreenTest, AFailedHeaderShowsTheStateOfItsCode) {
    // One failing header answer and what the page makes of it. The refusal codes 20006, 104, 200
    // and 10202 give the forbidden state, while code 6 and the three unreadable bodies give the
    // error state. 20601 gives the error state as well, but it alone also marks the page closed.
    struct Case {
        server::Fault fault;
        int32_t status;
        bool closed;
    };
    const Case cases[] = {
        {server::Fault::error(20601, "该公共主页已关闭"), KNOverlayView::kStatusError, true},
        {server::Fault::error(20006, "仅对粉丝开放"), KNOverlayView::kStatusForbidden, false},
        {server::Fault::error(104), KNOverlayView::kStatusForbidden, false},
        {server::Fault::error(200), KNOverlayView::kStatusForbidden, false},
        {server::Fault::error(10202), KNOverlayView::kStatusForbidden, false},
        {server::Fault::error(6), KNOverlayView::kStatusError, false},
        {server::Fault::EmptyBody, KNOverlayView::kStatusError, false},
        {server::Fault::TruncatedBody, KNOverlayView::kStatusError, false},
        {server::Fault::NonUtf8Body, KNOverlayView::kStatusError, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.errorCode);
        // Armed before the page is opened, because the opening sends the request. Each row gets a
        // page of its own, so nothing carries over from the row before.
        server.failNext("page/getInfo", c.fault);
        const auto page = showPage(kNewsPage);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->overlayView()->status(), c.status);
        EXPECT_EQ(page->isClose(), c.closed);
        // Only the profile offers to follow a fans-only page.
        EXPECT_EQ(page->requestFriendBtn(), nullptr);
        if (c.closed) {
            // The overlay shows the text that came with the error, so the wording is the server's.
            EXPECT_EQ(page->overlayView()->errorText(), "该公共主页已关闭");
            EXPECT_FALSE(moreEnabled(*page)) << "a closed page offers nothing";
            look("page_home_closed");
        }
    }
}

// Each choice of the profile sends its own header request. That lets this test open the page
// normally and then refuse, empty or answer the profile alone.
TEST_F(KNNPublicPageHomeScreenTest, TheProfileShowsThePagesBoxesAndOffersToFollowAFansOnlyPage) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    choose(*page, Page::kProfilePage);
    // The two extra field groups feed the second and third boxes checked below. With base_info
    // alone those boxes would have nothing to show.
    EXPECT_EQ(sent("page/getInfo", "fields"), "base_info,detail_info,contact_info");
    EXPECT_EQ(page->shownPageId(), Page::kProfilePage);
    ASSERT_NE(page->profileView(), nullptr);
    std::vector<std::string> titles;
    for (const auto& section : page->profileView()->sections()) {
        titles.push_back(section->title());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"基本信息", "详细信息", "联系信息"}));
    // The profile takes the list's place in the content view. A table left attached would lie in
    // the same area and take part in the touches.
    EXPECT_EQ(page->tableView()->superview(), nullptr);
    // The content is at least one point taller than the view, so a short profile can still be
    // dragged. A profile of 300 in a view of 400 would give 401, and one of 900 would give 900.
    EXPECT_DOUBLE_EQ(page->contentScrollView()->contentSize().height,
                     std::max(page->profileView()->frame().height(), page->contentScrollView()->bounds().height() + 1));
    look("page_home_profile");

    // Another visit lays the boxes out once more, never over the old ones.
    choose(*page, Page::kNewsFeedPage);
    choose(*page, Page::kProfilePage);
    // Three subviews for three boxes. A second layout on top of the first would leave six.
    EXPECT_EQ(page->profileView()->subviews().size(), 3u);

    // A fans-only page: the profile shows 关注 above the closed state; following opens it.
    choose(*page, Page::kNewsFeedPage);
    server.failNext("page/getInfo", server::Fault::error(20006, "仅对粉丝开放"));
    // The profile's own header request takes the refusal. The page itself opened normally, so the
    // forbidden state seen here comes from the sub-page.
    choose(*page, Page::kProfilePage);
    EXPECT_EQ(page->overlayView()->status(), KNOverlayView::kStatusForbidden);
    ASSERT_NE(page->requestFriendBtn(), nullptr);
    EXPECT_EQ(page->requestFriendBtn()->titleForState(ui::ControlStateNormal), "关注");
    // The overlay starts at 57 to leave the strip above it to the follow button.
    EXPECT_EQ(page->overlayView()->frame().y(), 57);
    look("page_home_fans_only");
    // Sends the button's touch event and not the page's follow method, so the wiring of the button
    // is tested too.
    page->requestFriendBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    answered();
    EXPECT_TRUE(page->isFan());
    // A successful follow takes the button away and loads the profile again without another choice
    // from the menu; the three sections below come from that second request.
    EXPECT_EQ(page->requestFriendBtn(), nullptr);
    EXPECT_EQ(page->shownPageId(), Page::kProfilePage);
    EXPECT_EQ(page->overlayView()->status(), KNOverlayView::kStatusNone);
    EXPECT_EQ(page->profileView()->sections().size(), 3u);

    // A profile without any row says so.
    server.failNext("page/getInfo", server::Fault::body(R"({"page_id":600100001})"));
    // The fault is tied to page/getInfo, so it waits through the switch to the feed and is spent
    // by the profile request on the next line.
    choose(*page, Page::kNewsFeedPage);
    choose(*page, Page::kProfilePage);
    // The reply holds the page's id and no profile field. The request succeeded, which makes this
    // the empty state and not the error state.
    EXPECT_EQ(page->overlayView()->status(), KNOverlayView::kStatusEmpty);
    EXPECT_EQ(page->overlayView()->emptyText(), "还没有填写资料");
}

// Reads the board to its end, then tries to write on it, first as a stranger and then as a fan.
// The numbers build on each other: 20 entries, 3 more from the second page, and one reply make 24.
TEST_F(KNNPublicPageHomeScreenTest, TheMessageBoardPagesByTwentyAndOnlyAFanWritesOnIt) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    choose(*page, Page::kBoardPage);
    EXPECT_EQ(sent("gossip/gets", "user_id"), std::to_string(kNewsPage));
    EXPECT_EQ(sent("gossip/gets", "page_size"), "20");
    EXPECT_EQ(page->shownPageId(), Page::kBoardPage);
    EXPECT_EQ(page->overlayView()->status(), KNOverlayView::kStatusNone);
    ASSERT_NE(page->gossipListModel(), nullptr);
    EXPECT_EQ(page->gossipListModel()->resultAry().size(), 20u);
    EXPECT_EQ(page->tableView()->superview(), page->contentScrollView());
    // Twenty entries and the load-more row after them. With nothing in front of the entries, an
    // entry's index is also its row, and row 20 is the load-more row.
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 21);
    const auto first = std::dynamic_pointer_cast<KNNCommentTableItemCell>(cellAt(*page, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->reuseIdentifier(), "gossipCell");
    EXPECT_NE(textsOf(first).find("谢谢你们的报道"), std::string::npos) << "the newest entry first";
    look("page_home_board");
    EXPECT_EQ(lastRowIdentifier(*page), "gossipLoadmoreCell");

    // The load-more row brings the rest; then the list says it has no more.
    page->tableView()->selectRowAtIndexPath(ui::IndexPath::forRow(20, 0), false, ui::TableViewScrollPosition::None);
    // Selecting a row from code does not tell the delegate in UIKit's model, so the delegate
    // method that loads the next page is called by hand.
    page->didSelectRowAtIndexPath(*page->tableView(), ui::IndexPath::forRow(20, 0));
    ASSERT_TRUE(runUntil([&] { return page->gossipListModel()->resultAry().size() == 23; }));
    answered();
    EXPECT_EQ(sent("gossip/gets", "page"), "2");
    // 23 entries and one closing row. The second page brought 3 of a possible 20, so the closing
    // row is now the one that says there is no more.
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 24);
    EXPECT_EQ(lastRowIdentifier(*page), KNLoadMoreCell::kNoMoreIdentifier);

    // Not a fan yet: neither the message button nor a reply opens anything.
    page->gossipbtnClick();
    EXPECT_EQ(hudText(*page), "关注后才能留言哦~");
    // The refusal has to come before the comment bar is made, as a null mini publisher shows. The
    // modal stack is checked as well because the message button would open its publisher there.
    page->replyCommentButtonAction(page->gossipListModel()->comments().front(), *first);
    EXPECT_EQ(page->plugin()->miniPublisher(), nullptr);
    EXPECT_TRUE(KSAppDelegate::sharedInstance()->modalStack()->viewControllers().empty());

    // A fan writes in the publisher, for the page.
    page->addFriendbtnClick();
    answered();
    ASSERT_TRUE(page->isFan());
    page->gossipbtnClick();
    settle();
    // The publisher arrives wrapped in a navigation controller on the app's modal stack and not on
    // the page's own stack, so the wrapper is opened up to reach it.
    const auto screens = KSAppDelegate::sharedInstance()->modalStack()->viewControllers();
    ASSERT_EQ(screens.size(), 1u);
    const auto wrapper = std::dynamic_pointer_cast<ui::NavigationController>(screens.back());
    ASSERT_NE(wrapper, nullptr);
    const auto publisher = std::dynamic_pointer_cast<KNPublisherViewController>(wrapper->viewControllers().front());
    ASSERT_NE(publisher, nullptr);
    EXPECT_EQ(publisher->publishType(), KNPublisherViewController::kMessageBoard);
    // Closes the publisher before the reply below, which is written in the bar on the page itself.
    KSAppDelegate::sharedInstance()->dismissModelViewController(0);
    settle();

    // A reply goes in the comment bar to the entry's writer, and shows at the top at once.
    const auto entry = page->gossipListModel()->comments()[1];
    // Row 1 shows entry 1, as the board has no leading row. The cell handed over must belong to
    // the entry, since the reply method takes the two together.
    const auto cell = std::dynamic_pointer_cast<KNNCommentTableItemCell>(cellAt(*page, 1));
    ASSERT_NE(cell, nullptr);
    page->replyCommentButtonAction(entry, *cell);
    const auto bar = page->plugin()->miniPublisher();
    ASSERT_NE(bar, nullptr);
    // The bar is given both ids when it opens: the page as the owner of the board and the entry's
    // writer as the one answered. The sent request is compared with the same two values below.
    EXPECT_EQ(bar->query().find("userId").asInt64(), kNewsPage);
    EXPECT_EQ(std::string(bar->query().find("reUserId").asString().value_or("")), entry->user_id());
    // Gives the bar time to appear before anything is typed, because the shared keyboard types
    // into whatever field has the focus.
    advanceBy(0.5);
    ui::Keyboard::sharedInstance().typeText("谢谢小编");
    runUntilIdle();
    bar->sendButtonAction();
    settle();
    EXPECT_EQ(sent("gossip/postGossip", "userId"), std::to_string(kNewsPage));
    EXPECT_EQ(sent("gossip/postGossip", "reUserId"), entry->user_id());
    // The reply joins the loaded entries and raises the total together with them, from 23 to 24.
    // If the two drifted apart, the list could offer a further page that does not exist.
    EXPECT_EQ(page->gossipListModel()->resultAry().size(), 24u);
    EXPECT_EQ(page->gossipListModel()->total(), 24);
    EXPECT_NE(textsOf(cellAt(*page, 0)).find("谢谢小编"), std::string::npos);
}

// Checks the row that stands in front of the feed on a page the account does not own, before and
// after following. Its buttons change with isFan(), and the group shown in it comes from a
// separate request.
TEST_F(KNNPublicPageHomeScreenTest, TheFeedOfAnothersPageStartsWithTheFollowRowAndThePagesGroup) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    // The group is fetched by its own call, so its arrival is awaited before the rows are counted.
    ASSERT_TRUE(runUntil([&] { return page->pageGroupItem() != nullptr; }));
    answered();
    EXPECT_EQ(sent("lbsgroup/getPageGroups", "page_id"), std::to_string(kNewsPage));
    const size_t feeds = page->listCount();
    ASSERT_GT(feeds, 0u);
    // The follow row is row 0 and the loading row is the last, so on this sub-page feed item i
    // stands in row i + 1.
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), static_cast<int>(feeds + 2)) << "follow row, feeds, more";
    EXPECT_DOUBLE_EQ(*page->heightForRowAtIndexPath(*page->tableView(), ui::IndexPath::forRow(0, 0)),
                     Page::kGroupFollowRowHeight);
    const auto row = cellAt(*page, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->reuseIdentifier(), Page::kFollowRowIdentifier);
    const double width = page->contentScrollView()->bounds().width();
    // A member who is no fan sees 留言 and 关注 side by side.
    ASSERT_NE(page->followButton(), nullptr);
    EXPECT_EQ(page->gossipButton()->titleForState(ui::ControlStateNormal), "留言");
    // The 33 points taken off are three gaps of 11: left, between and right. At a width of 320
    // each button is 143.5 wide, the first at 11 and the second at 143.5 + 22 = 165.5.
    EXPECT_EQ(page->gossipButton()->frame(), gfx::Rect(11, 10, (width - 33) / 2, 47));
    EXPECT_EQ(page->followButton()->frame(), gfx::Rect((width - 33) / 2 + 22, 10, (width - 33) / 2, 47));
    EXPECT_NE(textsOf(row).find(page->pageGroupItem()->groupName), std::string::npos);
    look("page_home_follow_row");

    // Following from the row leaves one wide message button.
    page->followButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    answered();
    ASSERT_TRUE(page->isFan());
    // The returned cell is not used. The call is made for the layout, which puts the buttons in
    // the row afresh for a fan.
    cellAt(*page, 0);
    EXPECT_EQ(page->gossipButton()->titleForState(ui::ControlStateNormal), "给主页君留言~");
    // With one button just the two outer gaps remain, so a width of 320 gives 298.
    EXPECT_EQ(page->gossipButton()->frame(), gfx::Rect(11, 10, width - 22, 47));
    // The page still holds the follow button after this, so the test is that it has left the row
    // and not that it is gone.
    EXPECT_EQ(page->followButton()->superview(), nullptr);

    // The group's join button asks why, for the page's group.
    KNJoinGroupReasonController::registerClass();
    page->didPageGroupButtonClicked();
    // Leaves time for the push to end before the top controller is read.
    advanceBy(1.0);
    EXPECT_EQ(root->topViewController()->title(), "入群验证");
}

TEST_F(KNNPublicPageHomeScreenTest, ANoticeOfTheBoardAndAHybridPageActionOpenThePage) {
    HomeModule::registerScreens();
    KCStartupScreens::registerViewControllerURLs();
    // Built by hand and not by showPage, which passes the page id alone. The second parameter
    // marks the page as opened from a notice and makes it start on the board.
    const auto screen = std::dynamic_pointer_cast<Page>(HomeRoutes::kPageHome.make({kNewsPage, /*fromNotify=*/true}));
    ASSERT_NE(screen, nullptr);
    root = ui::NavigationController::create(screen);
    root->setNavigationBarHidden(true, false);
    KSAppDelegate::sharedInstance()->window()->setRootViewController(root);
    answered();
    EXPECT_EQ(screen->shownPageId(), Page::kBoardPage);
    EXPECT_EQ(screen->currentExtendItemIndex(), 6u);
    EXPECT_EQ(screen->navBar()->title(), "留言板");
    // A later header answer opens the sub-page last asked for, not the board again.
    choose(*screen, Page::kStatusesPage);
    // The wish to open the board must be used up by the first header answer. If it were kept, this
    // reload would pull the reader away from the statuses.
    screen->getUserInfo(true);
    answered();
    EXPECT_EQ(screen->shownPageId(), Page::kStatusesPage);

    const auto action = TesselURLAction::actionByURLString("http://m.kelvor.com/page/600100001");
    ASSERT_NE(action, nullptr);
    const auto opened = Page::initWithURLAction(*action);
    ASSERT_NE(opened, nullptr);
    // The page id is taken from the last part of the link's path.
    EXPECT_EQ(opened->pageId(), kNewsPage);
}

// Sends actions straight to the page's cell delegate with hand-made items, and reads the outcome
// from the navigation stack, the item itself or the requests sent.
TEST_F(KNNPublicPageHomeScreenTest, FeedCellActionsOpenPagesForPageIdsAndChangeThePagesLists) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    // The second that passes lets a push end, so that popTop sees the new controller.
    const auto act = [&](KNNFeedActionCode code, const KNNFeedItemPtr& item) {
        page->newsFeedTableCellAction(static_cast<int32_t>(code), item);
        advanceBy(1.0);
    };
    // Gives back what was on top and restores the page for the next action. When nothing was
    // opened the result is the page itself, which callers compare against.
    const auto popTop = [&]() {
        const auto top = root->topViewController();
        if (top != page) {
            root->popViewControllerAnimated(false);
        }
        return top;
    };
    // The author: a page id opens another page home, anyone else their own home; nobody opens nothing.
    struct Case {
        int64_t author;
        bool pageHome;
        bool opened;
    };
    // The kind of home depends on the id's range: 600100077 is a page id and opens a page home,
    // the member's id opens a user home, and 0 stands for nobody.
    for (const Case& c : {Case{600100077, true, true}, Case{hometest::kLina, false, true}, Case{0, false, false}}) {
        SCOPED_TRACE(c.author);
        auto item = std::make_shared<KNNSimpleFeedItem>(503);
        item->setUserId(c.author);
        act(KNNFeedActionCode::Author, item);
        const auto top = popTop();
        EXPECT_EQ(top != page, c.opened);
        // The page under test is itself a Page, so the cast alone would succeed even when nothing
        // opened. The comparison with page rules that case out.
        EXPECT_EQ(std::dynamic_pointer_cast<Page>(top) != nullptr && top != page, c.pageHome);
        EXPECT_EQ(std::dynamic_pointer_cast<KNNUserHomeViewController>(top) != nullptr, c.opened && !c.pageHome);
    }
    // A forwarded timeline status without its origin names nobody: nothing opens.
    auto forwarded = std::make_shared<KNNUserHomeStatusFeedItemClass>();
    forwarded->setType(504);
    // The item has no original author, so the action has no id to open a home for and must leave
    // the stack as it was.
    act(KNNFeedActionCode::SourceOwner, forwarded);
    EXPECT_EQ(popTop(), page);

    // The place page of a status whose place has no id carries the author and "0" for no whisper.
    const auto hostBefore = TesselSettings::shareInstance().defaultHost();
    TesselSettings::shareInstance().setDefaultHost("m.kelvor.test");
    auto placed = std::make_shared<KNNSimpleFeedItem>(503);
    placed->setUserId(kNewsPage);
    auto place = std::make_shared<KNNNewsFeedPlace>();
    place->setPlaceId(51002);
    placed->setPlace(place);
    EXPECT_EQ(Page::placeAddress(*placed), "http://m.kelvor.test/place/poi/600100001/51002?no_feed=1&no_whisper=0");
    TesselSettings::shareInstance().setDefaultHost(hostBefore);

    // The comment list sees the page as the entry's author.
    auto shared = std::make_shared<KNNSimpleFeedItem>(2108);
    shared->setUserId(hometest::kLina);
    shared->setUserName("李娜");
    act(KNNFeedActionCode::CommentList, shared);
    // The action writes into the item it was given, so the row's own data now names the page in
    // place of the member who was set above.
    EXPECT_EQ(shared->userId(), kNewsPage);
    EXPECT_EQ(shared->userName(), "凯沃新闻");
    popTop();

    // A withdrawn like at a count of 0 still clears the mark and keeps the count at 0.
    auto liked = std::make_shared<KNNSimpleFeedItem>(503);
    liked->setUserId(kNewsPage);
    liked->setGid("status_9");
    liked->setIs_like(1);
    liked->setLike_count(0);
    act(KNNFeedActionCode::CancelLike, liked);
    EXPECT_EQ(liked->is_like(), 0);
    EXPECT_EQ(liked->like_count(), 0);
    act(KNNFeedActionCode::Like, liked);
    // Starts from the cleared mark and the count of 0 left by the withdrawal, so one like gives
    // exactly 1. A count that had slipped to -1 would show up here as 0.
    EXPECT_EQ(liked->is_like(), 1);
    EXPECT_EQ(liked->like_count(), 1);
    // The marks change on the item first and the two requests follow, so they are awaited and not
    // expected at once.
    ASSERT_TRUE(runUntil([&] { return callsOf("like/addUser") > 0 && callsOf("like/removeUser") > 0; }));

    // Deleting every status of the page removes each at once and leaves the empty text.
    choose(*page, Page::kStatusesPage);
    ASSERT_GT(page->listCount(), 0u);
    // The loop ends because each deletion takes its row off the list without waiting for the
    // server. Index 0 is read anew each time, since the rows move up.
    while (page->listCount() > 0) {
        act(KNNFeedActionCode::Delete, page->listItem(0));
    }
    // With the last row gone the table leaves the content view and the overlay takes its place.
    EXPECT_EQ(page->tableView()->superview(), nullptr);
    EXPECT_EQ(page->overlayView()->status(), KNOverlayView::kStatusEmpty);
    EXPECT_EQ(page->overlayView()->emptyText(), "暂无新鲜事");
    EXPECT_TRUE(runUntil([&] { return callsOf("status/remove") > 0; }));
}

// Uses the follow made at the start in its later steps: the message button is tried as a fan, for
// whom it would otherwise open the publisher.
TEST_F(KNNPublicPageHomeScreenTest, TheFollowProgressGoesWithTheAnswerAndAnOpenMenuOnlyCloses) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    page->addFriendbtnClick();
    // The progress text is there straight after the tap, before any time has passed.
    EXPECT_EQ(hudText(*page), "正在关注");
    ASSERT_TRUE(runUntil([&] { return hudText(*page) == "关注成功"; }));
    // Allows the progress view to fade out. It is then looked up by its tag, which shows that it
    // was removed and not merely made invisible.
    advanceBy(0.5);
    EXPECT_EQ(page->view()->viewWithTag(Page::kProgressTag), nullptr) << "the progress went with the answer";
    answered();
    // The more button with the title menu open only closes the menu.
    page->navBar()->didClickTitle();
    ASSERT_TRUE(page->navBar()->isExpand());
    page->morebtnClick();
    EXPECT_FALSE(page->navBar()->isExpand());
    // So does the message button of a fan.
    page->navBar()->didClickTitle();
    ASSERT_TRUE(page->navBar()->isExpand());
    page->gossipbtnClick();
    EXPECT_FALSE(page->navBar()->isExpand());
    // Waits as long as a publisher would need to appear, so the empty modal stack below means that
    // the tap was spent on closing the menu.
    advanceBy(1.0);
    EXPECT_TRUE(KSAppDelegate::sharedInstance()->modalStack()->viewControllers().empty());
    // On a closed page the board says so.
    server.failNext("page/getInfo", server::Fault::error(20601, "该公共主页已关闭"));
    const auto closed = showPage(kNewsPage);
    ASSERT_NE(closed, nullptr);
    ASSERT_TRUE(closed->isClose());
    // The page is closed and not followed, so two refusals would fit. The message expected below
    // shows that being closed is asked first.
    ASSERT_FALSE(closed->isFan());
    // The board's title is set by hand, because this page's header failed and the board was not
    // opened from the menu.
    closed->setTitle("留言板");
    closed->gossipbtnClick();
    EXPECT_EQ(hudText(*closed), "该公共主页已关闭");
}

// Each row leaves out or changes one picture address, which together give the order of choice: the
// flex picture, then head_url, then main_url.
TEST_F(KNNPublicPageHomeScreenTest, TheHeadComesFromTheFlexPictureUnlessItIsTheDefaultFigure) {
    struct Case {
        const char* reply;
        const char* head;
        const char* name;
    };
    // In the first row the flex address lies in the default figure's folder and is passed over for
    // main_url. The second has a real flex picture, which wins over main_url. The third has no
    // flex picture and takes head_url before main_url. The replies without a name show a single
    // space as the name.
    const Case cases[] = {
        {R"({"page_name":"A","user_urls":{"flex_url":"http://img/wap/figure/d.jpg","main_url":"http://img/m.jpg"}})",
         "http://img/m.jpg", "A"},
        {R"({"page_name":"B","user_urls":{"flex_url":"http://img/f.jpg","main_url":"http://img/m.jpg"}})",
         "http://img/f.jpg", "B"},
        {R"({"head_url":"http://img/h.jpg","user_urls":{"main_url":"http://img/m.jpg"}})", "http://img/h.jpg", " "},
        {R"({"user_urls":{"main_url":"http://img/m.jpg"}})", "http://img/m.jpg", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        server.failNext("page/getInfo", server::Fault::body(c.reply));
        const auto page = showPage(kNewsPage);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->headUrl(), c.head);
        EXPECT_EQ(page->nameLabel()->text(), c.name);
    }
}

TEST_F(KNNPublicPageHomeScreenTest, PushAndSettingsParametersNameThePage) {
    // The same controller is reused on purpose: the third call shows that parameters without an id
    // set it back to 0 and do not keep the one from before.
    const auto screen = std::make_shared<Page>();
    // The two callers differ in key and in type: "pid" arrives as text and "pageId" as a number.
    // Both have to end as the same integer.
    screen->initWithParams(base::Value(base::Dictionary{{"pid", base::Value(std::to_string(kNewsPage))}}));
    EXPECT_EQ(screen->pageId(), kNewsPage);
    screen->initWithParams(base::Value(base::Dictionary{{"pageId", base::Value(kNewsPage)}}));
    EXPECT_EQ(screen->pageId(), kNewsPage);
    screen->initWithParams(base::Value(base::Dictionary{}));
    EXPECT_EQ(screen->pageId(), 0);
}

// The page's name strip carries its own QR button, answered by the one handler, which opens the page's card.
TEST_F(KNNPublicPageHomeScreenTest, TheNameStripsQRButtonOpensThePagesCard) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    // Searches the view tree depth first with a list of its own, so the test does not depend on
    // where in the header the button sits. The first button of the class ends the search.
    std::shared_ptr<KNNMetrixMiniButton> button;
    std::vector<ui::ViewPtr> views{page->view()};
    while (!views.empty() && !button) {
        const ui::ViewPtr view = views.back();
        views.pop_back();
        button = std::dynamic_pointer_cast<KNNMetrixMiniButton>(view);
        views.insert(views.end(), view->subviews().begin(), view->subviews().end());
    }
    ASSERT_NE(button, nullptr);
    // The button carries the id and the name itself, so whatever answers the tap can work from the
    // button without asking the page.
    EXPECT_EQ(button->userId(), kNewsPage);
    EXPECT_EQ(button->userName(), "凯沃新闻") << "the name the page answered";
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    answered();
    const auto card = std::dynamic_pointer_cast<KNMyMetrixCodeController>(root->topViewController());
    ASSERT_NE(card, nullptr);
    // The card is pushed on the page's own navigation stack and shows the button's user, not the
    // signed-in account.
    EXPECT_EQ(card->currentUid(), kNewsPage);
    EXPECT_EQ(card->navBar()->title(), "凯沃新闻的二维码");
}

} // namespace

namespace {

// Replaces the screens behind the photo, album and friends routes with blank ones that write down
// their parameters. The tests can then check what would open without running those screens.
class KNNPublicPagePhotoTest : public KNNPublicPageHomeScreenTest {
protected:
    // The base set-up runs first and the recorders are registered after it.
    void SetUp() override {
        KNNPublicPageHomeScreenTest::SetUp();
        // What the photos' face is asked to open.
        for (const std::string_view route :
             {PhotosRoutes::kPhoto.name, PhotosRoutes::kAlbum.name, FriendsRoutes::kList.name}) {
            KNControllerClass screen;
            screen.name = std::string(route);
            // The initialiser keeps its first argument, the parameters of the route, and returns a
            // plain controller so that the navigation itself still takes place. The photo route
            // has a list to itself; the other two are filed under their names.
            screen.initialisers.emplace(
                std::string(KNControllerInitInfo::kInitWithParams), [this, route](const base::Array& arguments) {
                    (route == PhotosRoutes::kPhoto.name ? opened : pushedTo[std::string(route)])
                        .push_back(arguments.at(0));
                    return KNControllerClass::ScreenPtr(KNBaseViewController::make<KNBaseViewController>());
                });
            KNControllerFactory::registerControllerWithURL(screen.name, screen);
        }
    }
    std::vector<base::Value> opened;
    // Reading a route that was not opened creates an empty list under its name, so the size checks
    // fail cleanly in place of a lookup error.
    std::map<std::string, std::vector<base::Value>> pushedTo;
};

// The index is stored as given and not checked against the photos. Some tests pass one past the
// end to see that nothing is opened for it.
std::shared_ptr<KNNPhotoFeedItem> pagePhotoUpload(int64_t owner, std::initializer_list<int64_t> photoIds, int index) {
    auto upload = std::make_shared<KNNPhotoFeedItem>(701);
    upload->setUserId(owner);
    std::vector<std::shared_ptr<KNNNewsSharePhotoAttacheMent>> photos;
    for (const int64_t id : photoIds) {
        auto photo = std::make_shared<KNNNewsSharePhotoAttacheMent>();
        photo->setMediaID(id);
        photos.push_back(photo);
    }
    upload->setPhotos(photos);
    upload->setClickedPhotoIndex(index);
    return upload;
}

} // namespace

TEST_F(KNNPublicPagePhotoTest, ATappedPhotoZoomsThenTheViewerOpensAndItShrinksBackOnReturn) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    // The zoom layer is one view made once with the page and hidden between uses, so this
    // reference serves for the whole test.
    const auto& layer = page->photoPopup()->scrollView();
    ASSERT_NE(layer, nullptr) << "made with the view";
    EXPECT_TRUE(layer->isHidden());
    EXPECT_EQ(layer->superview(), page->view());

    auto tapped = ui::ImageView::create({60, 200, 100, 75});
    // The picture is 400 by 1200, three times as tall as wide, so that it cannot fit the screen
    // when zoomed to full width.
    tapped->setImage(gfx::Image::create(gfx::Bitmap::create(400, 1200, true)));
    // The same rectangle as the tapped view's frame. The zoom starts from it, and the way back at
    // the end has to finish in it.
    const gfx::Rect from{60, 200, 100, 75};
    EXPECT_TRUE(page->popupPhotoView(tapped, from, pagePhotoUpload(kNewsPage, {71, 72}, 1)));
    EXPECT_FALSE(layer->isHidden());
    // A second tap while it runs does nothing.
    page->popupPhotoView(tapped, from, pagePhotoUpload(kNewsPage, {99}, 0));
    advanceBy(0.5);
    const gfx::Size screen = gfx::Screen::size();
    EXPECT_EQ(layer->frame(), gfx::Rect(0, 0, screen.width, screen.height));
    // Three times as tall as wide: above the status bar's strip, and it scrolls.
    const auto picture = layer->viewWithTag(KNNFeedPhotoPopup::kImageTag);
    ASSERT_NE(picture, nullptr);
    EXPECT_DOUBLE_EQ(picture->frame().y(), -20);
    // At full width the height follows the picture's shape: a screen 320 wide gives a content
    // height of 960.
    EXPECT_DOUBLE_EQ(layer->contentSize().height, screen.width * 3);
    // The layer is hidden again as soon as the zoom is over, since the viewer takes over from
    // there.
    EXPECT_TRUE(layer->isHidden());
    settle();
    // One opening in spite of two taps, and the photo is 72, the one at index 1 of the first
    // upload. Photo 99 from the second tap would appear here if it had been taken.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["uid"].asInt64(), kNewsPage);
    EXPECT_EQ(opened[0]["pid"].asInt64(), 72);
    const auto appRoot = KNNavigation::appRootNavController();
    ASSERT_NE(appRoot, nullptr);
    // The viewer is presented from the app's root controller and not pushed on the page's stack,
    // so that it covers the whole app.
    const auto shown = std::dynamic_pointer_cast<ui::NavigationController>(appRoot->presentedViewController());
    ASSERT_NE(shown, nullptr) << "over everything";
    EXPECT_TRUE(shown->isNavigationBarHidden());
    appRoot->dismissModalViewControllerAnimated(false);
    settle();

    // Shown again, the photo shrinks into its place and new taps are taken.
    page->viewWillAppear(false);
    // The page's appearing again is what starts the way back, so the layer is visible once more
    // until it has shrunk.
    EXPECT_FALSE(layer->isHidden());
    advanceBy(0.5);
    EXPECT_TRUE(layer->isHidden());
    EXPECT_EQ(picture->frame(), from);
    // An empty selection is the sign that a new tap can be taken. It has to be cleared at the end
    // of the way back, or later taps would be ignored.
    EXPECT_EQ(page->photoPopup()->selectedImageView(), nullptr);

    // A photo that cannot be told opens nothing.
    page->popupPhotoView(tapped, from, pagePhotoUpload(kNewsPage, {71}, 3));
    // The upload has one photo and the index is 3, so no photo can be named. The selection must
    // stay empty, or it would block the next tap.
    EXPECT_EQ(page->photoPopup()->selectedImageView(), nullptr);
    settle();
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(KNNPublicPagePhotoTest, EachKindNamesItsPhotoAndThePageSharesItsFavourites) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    // Builds the item from data as the server would send it. The three ids differ on purpose, so
    // that a mix-up of the favourite, its source and the source's owner shows in the results.
    const auto favourite = [](int32_t kind) {
        return KNNCollectionFeedItem::getNewsFeedWithData(
            base::Value(base::Dictionary{{"id", base::Value(int64_t{777})},
                                         {"source_id", base::Value(int64_t{555})},
                                         {"source_owner_id", base::Value(int64_t{200000002})},
                                         {"type", base::Value(int64_t{kind})}}),
            0);
    };
    struct Case {
        const char* name;
        KNNFeedItemPtr item;
        KNNFeedPhotoRef ref;
    };
    // For a favourite photo or album the owner and the photo come from the source, 200000002 and
    // 555, the share id is the favourite's own 777, and the sharer is the page. A bad index keeps
    // the owner but leaves the photo unset, and a blog gives no reference at all.
    const Case cases[] = {
        {"an upload's tapped photo",
         pagePhotoUpload(kNewsPage, {71, 72}, 0),
         {kNewsPage, 71, std::nullopt, std::nullopt}},
        {"an index past the photos",
         pagePhotoUpload(kNewsPage, {71}, 1),
         {kNewsPage, std::nullopt, std::nullopt, std::nullopt}},
        {"a favourite photo, shared by the page", favourite(2), {200000002, 555, 777, kNewsPage}},
        {"a favourite album", favourite(22), {200000002, 555, 777, kNewsPage}},
        {"a favourite blog", favourite(1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.item, nullptr);
        const KNNFeedPhotoRef ref = page->popupPhotoRef(*c.item);
        EXPECT_EQ(ref.uid, c.ref.uid);
        EXPECT_EQ(ref.pid, c.ref.pid);
        EXPECT_EQ(ref.shareId, c.ref.shareId);
        EXPECT_EQ(ref.shareUid, c.ref.shareUid);
    }
}

TEST_F(KNNPublicPageHomeScreenTest, TheOwnPageShowsTheAccountsHeadAndCoverWithoutTheMoreButton) {
    // The signed-in account's own page: its head and name until the header comes, its kept cover at once.
    base::UserDefaults::standardUserDefaults().setObject(
        base::Value(base::Dictionary{{"photo_id", base::Value(int64_t{7000000060001})},
                                     {"img_large", base::Value("http://127.0.0.1:1/photo/kept_cover.jpg")}}),
        "MainuserCoverInfo");
    std::vector<std::string> posted;
    // Declared after the list the callbacks write to, so it is destroyed first and the callbacks
    // have a living target for as long as the tokens exist.
    std::vector<base::ObserverToken> observers;
    for (const std::string_view name : {kNotificationCoverChangeSuccess, Page::kSchoolNameChanged}) {
        observers.push_back(base::NotificationCenter::defaultCenter().addObserver(
            name, [&posted, name](const base::Notification&) { posted.emplace_back(name); }));
    }
    server.failNext("page/getInfo", server::Fault::body(R"({"page_name":"王小明的主页","is_fan":0})"));
    const auto page = showPage(hometest::kXiaoming);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isOwnPage());
    // Compares the order as well as the names: the cover notice comes before the school name
    // notice, and each comes once.
    EXPECT_EQ(posted, (std::vector<std::string>{"notificationCoverChangeSuccess", "notificationSchoolNameChanged"}));
    EXPECT_TRUE(page->navBar()->extendButtons().empty()) << "no more button";
    EXPECT_TRUE(page->moreTitles().empty());
    EXPECT_EQ(page->nameLabel()->text(), "王小明的主页");
    EXPECT_EQ(sent("photos/getCover", "uid"), std::to_string(hometest::kXiaoming));
    const auto kept = base::UserDefaults::standardUserDefaults().objectForKey("MainuserCoverInfo");
    // The entry was written with another address before the page opened, so a different one shows
    // that the answer of photos/getCover was stored over it.
    EXPECT_NE(kept.find("img_large").asString().value_or(""), "http://127.0.0.1:1/photo/kept_cover.jpg")
        << "the fetched cover replaces the kept one";
    // The defaults outlive this test, so the entry is removed to keep the next page from starting
    // with this cover.
    base::UserDefaults::standardUserDefaults().removeObjectForKey("MainuserCoverInfo");
}

TEST_F(KNNPublicPagePhotoTest, AlbumsOpenWithThePageAsTheSharerAndTheFriendsEntryListsThePagesFriends) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    // The album id has three forms: none leaves album_info out, 0 sends an album without a usable
    // id, and a positive number names a real album.
    const auto favourite = [](int32_t kind, std::optional<int64_t> albumId) {
        base::Dictionary data{{"id", base::Value(int64_t{777})},
                              {"source_id", base::Value(int64_t{555})},
                              {"source_owner_id", base::Value(int64_t{200000002})},
                              {"type", base::Value(int64_t{kind})}};
        if (albumId) {
            data.set("album_info", base::Value(base::Dictionary{{"id", base::Value(*albumId)}}));
        }
        return KNNCollectionFeedItem::getNewsFeedWithData(base::Value(std::move(data)), 0);
    };
    // Photo 91, its source 92 and an album id that may be 0. The item's own user, 200000005, does
    // not appear among the expected values, since the page stands as the sharer.
    const auto shared = [](int32_t type, int64_t albumId) {
        auto item = std::make_shared<KNNSharedPhotoFeedItem>(type);
        item->setUserId(200000005);
        auto photo = std::make_shared<KNNNewsSharePhotoAttacheMent>();
        photo->setMediaID(91);
        photo->setSourceOwnerID(200000002);
        photo->setSourceID(92);
        item->setAttachMent(photo);
        item->setAlbumId(albumId);
        return item;
    };
    struct Case {
        const char* name;
        KNNFeedItemPtr item;
        std::optional<int64_t> uid, albumId, shareId, shareUid;
        bool byPhoto;
    };
    // For a shared album the attachment's own id, 91, is the album. A shared photo uses its album
    // id, 66, and with an album id of 0 it is asked for by the photo instead. Favourites follow
    // the same pattern with 555 as the album and 777 as the share.
    const Case cases[] = {
        {"a shared album: the page shares it", shared(2035, 0), 200000002, 91, 92, kNewsPage, false},
        {"a shared photo with its album", shared(111, 66), 200000002, 66, 92, kNewsPage, false},
        {"a shared photo without: asked by the photo", shared(103, 0), 200000002, std::nullopt, 92, kNewsPage, true},
        {"a favourite album (2035)", favourite(2035, std::nullopt), 200000002, 555, 777, kNewsPage, false},
        {"a favourite photo (2036) without its album", favourite(2036, 0), 200000002, std::nullopt, 777, kNewsPage,
         true},
        {"a favourite photo in its album", favourite(2, 88), 200000002, 88, 777, kNewsPage, false},
        {"an upload", pagePhotoUpload(kNewsPage, {71}, 0), kNewsPage, std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.item, nullptr);
        const auto target = page->albumTarget(*c.item);
        // Neither an album id nor a lookup by photo means that no target is expected. The row ends
        // here because the checks below read the target, which would be empty.
        if (!c.albumId && !c.byPhoto) {
            EXPECT_FALSE(target) << "no album id: nothing opens";
            continue;
        }
        ASSERT_TRUE(target);
        EXPECT_EQ(target->ref.uid, c.uid);
        EXPECT_EQ(target->albumId, c.albumId);
        EXPECT_EQ(target->ref.shareId, c.shareId);
        EXPECT_EQ(target->ref.shareUid, c.shareUid);
        EXPECT_EQ(target->byPhoto, c.byPhoto);
    }

    // The tap pushes the album with the page as the sharer.
    page->newsFeedTableCellAction(static_cast<int32_t>(KNNFeedActionCode::Album), favourite(8, std::nullopt));
    settle();
    const auto& albums = pushedTo[std::string(PhotosRoutes::kAlbum.name)];
    ASSERT_EQ(albums.size(), 1u);
    EXPECT_EQ(albums[0]["uid"].asInt64(), 200000002);
    EXPECT_EQ(albums[0]["aid"].asInt64(), 555);
    EXPECT_EQ(albums[0]["shareUid"].asInt64(), kNewsPage);
    // Takes the album off the stack so that the friends list is opened from the page again.
    root->popToRootViewControllerAnimated(false);

    const auto profile = KNNProfileView::create(gfx::Rect(0, 0, 320, 100));
    // The second argument is passed on to the list as its kind. The id and the name sent along are
    // the page's, although the profile view handed in was made for this call and holds neither.
    page->nativeProfileViewFriendsItemClicked(*profile, 2);
    settle();
    const auto& friends = pushedTo[std::string(FriendsRoutes::kList.name)];
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0]["uid"].asInt64(), kNewsPage);
    EXPECT_EQ(friends[0]["kind"].asInt64(), 2);
    EXPECT_EQ(friends[0]["name"].asString(), "凯沃新闻");
}

// Reads the share parameters first as a plain dictionary, row by row, and then sends one favourite
// for real to see the same values arrive in the request.
TEST_F(KNNPublicPageHomeScreenTest, SharingAndCollectingARowGoAsThePagesWithTheSharersCommentQuoted) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->shownPageId(), Page::kNewsFeedPage);
    const auto rich = [](const char* text) {
        auto comment = std::make_shared<KNNCustomRichText>();
        comment->setTextWithoutParsing(text, 280);
        return comment;
    };
    // The feed id and the source id differ so that a test can tell which was used: 123 is expected
    // on the news feed, 456 on the page's own timeline. The result is the base type, hence the
    // casts where a comment is added.
    const auto withIds = [](const KNNFeedItemPtr& item, const char* name) {
        item->setUserId(200000002);
        item->setUserName(name);
        item->setFeedId(456);
        item->setFeedSourceId(123);
        return item;
    };
    auto status = withIds(std::make_shared<KNNSimpleFeedItem>(503), "李娜");
    auto link = withIds(std::make_shared<KNNSharedLinkFeedItem>(107), "李娜");
    auto quotedLink = withIds(std::make_shared<KNNSharedLinkFeedItem>(2005), "李娜");
    std::static_pointer_cast<KNNSharedLinkFeedItem>(quotedLink)->setShareComments(rich("值得一看"));
    auto photo = withIds(std::make_shared<KNNSharedPhotoFeedItem>(103), "李娜");
    std::static_pointer_cast<KNNSharedPhotoFeedItem>(photo)->setForwardComments(rich("好看"));
    auto plainPhoto = withIds(std::make_shared<KNNSharedPhotoFeedItem>(103), "李娜");

    struct Case {
        const char* name;
        KNNFeedItemPtr item;
        int32_t option;
        const char* idKey;
        const char* ownerKey;
        std::string start;
        bool quoting;
        int64_t sourceType;
    };
    // Option 0 shares and 1 collects. Sharing a status uses the forwarding keys, while collecting
    // it and sharing the other kinds use "id" and "uid". A link starts with the quoted name even
    // when it has no comment, but a shared photo without one starts empty and is not marked as
    // quoting.
    const Case cases[] = {
        {"a status is forwarded from its author", status, 0, "forward_doing_id", "forward_owner_id", "转自李娜", false,
         12},
        {"collecting a status keeps the plain keys", status, 1, "id", "uid", "转自李娜", false, 12},
        {"a link without a comment", link, 0, "id", "uid", "//李娜: ", true, 6},
        {"a link with the sharer's comment", quotedLink, 0, "id", "uid", "//李娜: 值得一看", true, 21},
        {"a shared photo quotes the forwarder", photo, 0, "id", "uid", "//李娜: 好看", true, 2},
        {"a shared photo without a comment", plainPhoto, 0, "id", "uid", "", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const base::Dictionary params = page->shareParams(*c.item, c.option);
        EXPECT_EQ(params.find(c.idKey).asInt64(), 123) << "the feed's source on the news feed";
        // The items were written by 200000002, yet the owner sent is the page in each row, because
        // the row is shown on the page.
        EXPECT_EQ(params.find(c.ownerKey).asInt64(), kNewsPage) << "the page owns the row";
        EXPECT_EQ(params.find("forward_comment").asString(), c.start);
        EXPECT_EQ(params.contains("feedTypeIsShare"), c.quoting);
        EXPECT_EQ(params.find("source_type").asInt64(), c.sourceType);
        EXPECT_EQ(params.find("publishertype").asInt64(), 5);
        EXPECT_EQ(params.find("type").asInt64(), c.option);
        EXPECT_EQ(params.find("user_name").asString(), "李娜");
        // The identifier goes along with a share and is left out when collecting.
        EXPECT_EQ(params.contains("identifier"), c.option == 0);
    }
    // A favourite goes by its own id; a timeline row by its feed id.
    const auto favourite = KNNCollectionFeedItem::getNewsFeedWithData(
        base::Value(base::Dictionary{{"id", base::Value(int64_t{777})},
                                     {"source_id", base::Value(int64_t{555})},
                                     {"source_owner_id", base::Value(int64_t{200000002})},
                                     {"type", base::Value(int64_t{6})}}),
        0);
    ASSERT_NE(favourite, nullptr);
    // The favourite's own id, 777, is sent and not that of its source, 555.
    EXPECT_EQ(page->shareParams(*favourite, 1).find("id").asInt64(), 777);
    EXPECT_EQ(page->shareParams(*favourite, 1).find("source_type").asInt64(), 6);

    // Collecting sends the favourite at once, as the page's row.
    page->newsFeedTableCellAction(static_cast<int32_t>(KNNFeedActionCode::Collect), photo);
    // Collecting opens no editor: the request goes out from the action itself and is awaited here.
    ASSERT_TRUE(runUntil([&] { return callsOf("share/publish") > 0; }));
    EXPECT_EQ(sent("share/publish", "type"), "1");
    EXPECT_EQ(sent("share/publish", "id"), "123");
    EXPECT_EQ(sent("share/publish", "uid"), std::to_string(kNewsPage));
    EXPECT_EQ(sent("share/publish", "source_type"), "2");

    choose(*page, Page::kStatusesPage);
    auto timelineStatus = withIds(std::make_shared<KNNSimpleFeedItem>(2108), "凯沃新闻");
    // The same kind of item now gives its feed id, 456, because the shown sub-page is the page's
    // timeline and not the news feed.
    EXPECT_EQ(page->shareParams(*timelineStatus, 0).find("forward_doing_id").asInt64(), 456);
}

// The own page's cover editor: the sheet, the live camera inside the cover, a still placed upright and sent;
// library pictures checked by size; cancel bringing the old cover back; the header following the cover.
class KNNPublicPageCoverTest : public KNNPublicPageHomeScreenTest {
protected:
    // Subscribes before a page exists, so the first notice of the editor is not missed. The editor
    // sends 13 when it starts and 12 when it ends, and a notice without a number is kept as 0.
    KNNPublicPageCoverTest() {
        popObserver = base::NotificationCenter::defaultCenter().addObserver(
            KNUserHomeCoverEditor::kPopShowNotification, [this](const base::Notification& notice) {
                const auto state = notice.objectAs<base::Value>();
                pops.push_back(state ? state->asInt64().value_or(0) : 0);
            });
    }
    // The camera, picker and library are shared by the process and are put back for the next test.
    // This body runs before the members are destroyed, so the temporary folder still exists at
    // this point.
    ~KNNPublicPageCoverTest() override {
        device::CaptureDevice::reset();
        device::ImagePicker::reset();
        device::PhotoLibrary::reset();
    }
    // Leaves the page in the member the other helpers read, so it has to be called before them. It
    // gives null if the page did not open.
    std::shared_ptr<KNUserHomeCoverEditor> ownPage() {
        page = showPage(hometest::kXiaoming);
        EXPECT_TRUE(page && page->isOwnPage());
        return page ? page->pageCoverEditor() : nullptr;
    }
    // Taps the cover and, when the sheet offers it, the entry.
    bool chooseInSheet(const std::string& entry) {
        tap(*page->userCoverView());
        settle();
        // Without a sheet there is nothing to choose, as when the editor is already open.
        const auto& sheet = page->pageCoverEditor()->sheet();
        if (!sheet) {
            return false;
        }
        for (size_t i = 0; i < sheet->blocks().size(); ++i) {
            if (sheet->blocks()[i].title == entry) {
                // The sheet numbers its buttons from 1, so the entry at index 0 is button 1.
                sheet->buttonClicked(static_cast<int>(i) + 1);
                settle();
                return true;
            }
        }
        return false;
    }
    // Needs a sheet that has been opened. The sheet can still be read after a choice was made in
    // it.
    std::vector<std::string> sheetTitles() const {
        std::vector<std::string> titles;
        for (const auto& block : page->pageCoverEditor()->sheet()->blocks()) {
            titles.push_back(block.title);
        }
        return titles;
    }
    // A picture of the size: the left half red, the right half blue.
    static gfx::ImagePtr halves(int width, int height) {
        // Two colours side by side make the direction of the picture visible, so that a turn can
        // be proved by reading single pixels.
        auto context = gfx::Context::createBitmap(width, height, true, gfx::Context::Origin::TopLeft);
        context->setFillColor(gfx::Color::rgb255(220, 0, 0));
        context->fillRect({0, 0, width / 2.0, double(height)});
        context->setFillColor(gfx::Color::rgb255(0, 0, 220));
        context->fillRect({width / 2.0, 0, width / 2.0, double(height)});
        return context->image();
    }
    // The position is given as fractions from 0 to 1. With a height of 1024, an fy of 0.1 reads
    // row 102. Rows are found by bytesPerRow, which may be larger than width * 4, and red is the
    // third byte of a pixel.
    static int redAt(const gfx::ImagePtr& image, double fx, double fy) {
        const auto& bitmap = *image->bitmap();
        const auto* row = reinterpret_cast<const uint8_t*>(bitmap.pixels()) +
                          bitmap.bytesPerRow() * size_t(fy * (bitmap.height() - 1));
        return row[size_t(fx * (bitmap.width() - 1)) * 4 + 2];
    }
    // Closes the alerts shown.
    void closeAlerts() {
        // The alerts' buttons lie two levels down, inside the panels of the shared background. The
        // button with tag 1 closes its alert.
        for (const auto& panel : BlockBackground::sharedInstance()->subviews()) {
            for (const auto& part : panel->subviews()) {
                if (auto button = std::dynamic_pointer_cast<ui::Button>(part); button && button->tag() == 1) {
                    tap(*button);
                }
            }
        }
        settle();
    }

    testsupport::TempDir dir;
    std::shared_ptr<Page> page;
    std::vector<int64_t> pops;
    // Declared last and so destroyed first: its callback writes into pops, which must still exist.
    base::ObserverToken popObserver;
};

TEST_F(KNNPublicPageCoverTest, AStillFromTheCameraIsPlacedUprightWithinTheLimitAndUploadedAsTheShownPart) {
    auto frame = gfx::ImageEncoder::png(*halves(800, 600));
    ASSERT_TRUE(frame && base::AtomicFile::write(dir / "frame.png", std::span<const uint8_t>(*frame)));
    // The folder of frames is what gives the device a camera. Without it the sheet does not offer
    // to take a picture, as the last test shows.
    device::CaptureDevice::setFramesFolder(dir.path());
    device::PhotoLibrary::setRoot(dir / "library");
    const auto editor = ownPage();
    ASSERT_NE(editor, nullptr);
    const gfx::ImagePtr oldCover = page->userCoverView()->image();
    const int64_t idBefore = editor->coverPhotoId();

    ASSERT_TRUE(chooseInSheet("立刻拍照"));
    EXPECT_EQ(sheetTitles(), (std::vector<std::string>{"立刻拍照", "相册选择", "取消"}));
    EXPECT_TRUE(editor->isCoverChange());
    EXPECT_EQ(pops, std::vector<int64_t>{13}) << "message pop-ups held back";
    ASSERT_TRUE(editor->session() && editor->session()->isRunning());
    EXPECT_EQ(editor->session()->frameWidth(), 1280) << "the photo preset";
    EXPECT_TRUE(device::CaptureDevice::log().contains("flash auto"));
    // The live picture is a layer inside the view that will hold the still, so the reader sees it
    // where the cover will be.
    EXPECT_EQ(editor->previewLayer()->superlayer(), editor->changeCoverPosition()->layer());
    EXPECT_EQ(editor->previewLayer()->contentsGravity(), ui::ContentsGravity::ResizeAspect);
    const double w = page->view()->bounds().width();
    // The bar is twice as wide as the screen: the camera's buttons are in the first half and those
    // for positioning in the second. Changing over is a move by one screen width to the left.
    EXPECT_EQ(editor->bar()->frame(), gfx::Rect(0, page->view()->bounds().height() - 246 - 53, 2 * w, 53));
    EXPECT_EQ(editor->cameraButton()->frame(), gfx::Rect(110, 6, 99, 41));
    EXPECT_EQ(page->navBar()->frame().minY(), -KNNavigationBar::kBarHeight) << "the bar slid away";
    EXPECT_FALSE(page->backScrollView()->isScrollEnabled());
    look("page_cover_camera");

    // Use before a picture is placed does nothing.
    tap(*editor->useButton());
    EXPECT_TRUE(editor->isCoverChange());

    // Held upright, the sensor's landscape picture comes out portrait: its left half on top.
    device::setDeviceOrientation(device::DeviceOrientation::Portrait);
    tap(*editor->cameraButton());
    // The still arrives some time after the tap, so the placed picture is awaited.
    ASSERT_TRUE(runUntil([&] { return editor->changeCoverPosition()->image() != nullptr; }));
    settle();
    const gfx::ImagePtr placed = editor->changeCoverPosition()->image();
    // The quarter turn makes 960 x 1280, and scaling the longer side to 1024 is a factor of 0.8,
    // so the width becomes 768.
    EXPECT_EQ(placed->size(), gfx::Size(768, 1024)) << "1280 x 960 turned and brought within 1024";
    // Red was drawn at 220 on the left half and 0 on the right. The limits of 150 and 60 leave
    // room for scaling and compression, while a picture left unturned or turned the other way
    // would still fail.
    EXPECT_GT(redAt(placed, 0.5, 0.1), 150);
    EXPECT_LT(redAt(placed, 0.5, 0.9), 60);
    EXPECT_FALSE(editor->session()->isRunning()) << "the camera stops once a still is taken";
    EXPECT_TRUE(editor->useButton()->isEnabled());
    EXPECT_TRUE(editor->changeCoverPosition()->canMove());
    EXPECT_EQ(editor->previewLayer()->superlayer(), nullptr);
    EXPECT_EQ(editor->bar()->frame().minX(), -w) << "the positioning half";
    EXPECT_TRUE(device::CaptureDevice::log().contains("still 6"));
    EXPECT_TRUE(runUntil([] { return device::PhotoLibrary::log().contains("save"); })) << "kept in the album";
    look("page_cover_positioning");

    tap(*editor->useButton());
    ASSERT_TRUE(runUntil([&] { return callsOf("photos/uploadCover") == 1; }));
    const auto upload = server.lastRequest("photos/uploadCover");
    ASSERT_TRUE(upload && upload->files.size() == 1);
    EXPECT_EQ(upload->params.get("upload_type"), "1");
    EXPECT_EQ(upload->params.get("caption"), "");
    // The cut is made before sending, so the request carries no x_scale for the server to cut by.
    // The size check below looks at the file that was really sent.
    EXPECT_FALSE(upload->params.get("x_scale")) << "the picture is the shown part already";
    const std::string& jpeg = upload->files[0].content;
    const auto header =
        gfx::ImageDecoder::readHeader(std::span(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()));
    ASSERT_TRUE(header);
    EXPECT_LT(header->height, header->width) << "a cut of the cover, not the whole portrait picture";
    EXPECT_NE(page->userCoverView()->image(), oldCover);
    EXPECT_FALSE(editor->isCoverChange());
    EXPECT_EQ(editor->session(), nullptr) << "the camera is let go";
    EXPECT_EQ(pops, (std::vector<int64_t>{13, 12}));
    EXPECT_EQ(page->navBar()->frame().minY(), 0);
    EXPECT_TRUE(page->backScrollView()->isScrollEnabled());

    // The server's answer names the cover; the next fetch shows it.
    ASSERT_TRUE(runUntil([&] { return editor->coverPhotoId() != idBefore; }));
    // The new id came with the upload's answer. Fetching the header afterwards also fetches the
    // cover, and the id staying the same shows that the server now holds the uploaded one.
    answered();
    const int64_t uploadedId = editor->coverPhotoId();
    page->getUserInfo(false);
    answered();
    EXPECT_EQ(editor->coverPhotoId(), uploadedId);
    const auto kept = base::UserDefaults::standardUserDefaults().objectForKey("MainuserCoverInfo");
    EXPECT_NE(std::string(kept.find("img_xlarge").asString().value_or("")).find("/cover/"), std::string::npos);
    base::UserDefaults::standardUserDefaults().removeObjectForKey("MainuserCoverInfo");
}

TEST_F(KNNPublicPageCoverTest, LibraryPicturesFrom399By320AreTakenAndCancelBringsTheOldCoverBack) {
    const auto editor = ownPage();
    ASSERT_NE(editor, nullptr);
    const gfx::ImagePtr oldCover = page->userCoverView()->image();
    // The smallest picture taken is 399 by 320. A larger one is brought within 1024 on its longer
    // side: 3000 x 2000 becomes 1024 x 682.67, rounded to 683. One of 800 x 600 is left as it is.
    const struct {
        int width;
        int height;
        const char* refusal;
        gfx::Size placed;
    } cases[] = {
        {398, 319, "宽度需要大于399哦!", {}}, // the width is asked first
        {398, 600, "宽度需要大于399哦!", {}}, {399, 319, "高度需要大于320哦!", {}}, {399, 320, nullptr, {399, 320}},
        {3000, 2000, nullptr, {1024, 683}},   {800, 600, nullptr, {800, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto file = dir / "pick.png";
        const auto png = gfx::ImageEncoder::png(*halves(c.width, c.height));
        ASSERT_TRUE(png && base::AtomicFile::write(file, std::span<const uint8_t>(*png)));
        // Each case goes through the library under the name given back here, so the right picture
        // is picked although the cases before it have left theirs there.
        const auto name = pickertest::putInLibrary(dir / "library", file);
        ASSERT_TRUE(name);
        ASSERT_TRUE(chooseInSheet("相册选择"));
        // Chosen in the client's picker, which hands the tapped photo back at once.
        ASSERT_TRUE(pickertest::choose([&](const std::function<bool()>& done) { return runUntil(done); }, *name));
        settle();
        // A refusal ends the case before the editor opens. The alert is closed so that the next
        // case can tap the cover again.
        if (c.refusal) {
            EXPECT_EQ(accountstest::shownAlertTitles(), std::vector<std::string>{c.refusal});
            closeAlerts();
            EXPECT_FALSE(editor->isCoverChange());
            EXPECT_NE(editor->photoHelper(), nullptr) << "the picker stays for another choice";
            continue;
        }
        EXPECT_TRUE(accountstest::shownAlertTitles().empty());
        ASSERT_TRUE(editor->isCoverChange());
        EXPECT_EQ(editor->changeCoverPosition()->image()->size(), c.placed);
        EXPECT_EQ(editor->retakeButton()->currentTitle(), "取消");
        EXPECT_EQ(editor->session(), nullptr) << "no camera for a library picture";
        if (c.width == 399) {
            look("page_cover_library");
            // A second sheet does not open while the editor is.
            const auto sheet = editor->sheet();
            editor->editCover();
            EXPECT_EQ(editor->sheet(), sheet);
        }
        // The retake button of a library picture closes without sending.
        tap(*editor->retakeButton());
        settle();
        EXPECT_FALSE(editor->isCoverChange());
        // The image pointers are compared, so it is the very cover from the start that returns and
        // not a new copy or another fetch.
        EXPECT_EQ(page->userCoverView()->image(), oldCover);
        EXPECT_EQ(page->userCoverView()->coverstate(), 1);
    }
    // Three pictures were placed and each was cancelled, so nothing may have been sent.
    EXPECT_EQ(callsOf("photos/uploadCover"), 0u);
    // Each editor closed let the pop-ups back (the picker holds them while it shows, too).
    EXPECT_EQ(std::count(pops.begin(), pops.end(), 12), 3);
    EXPECT_EQ(pops.back(), 12);
}

// Drives the cover's callback directly, without a drag. The name band, the head and the content
// below each keep a fixed distance from the cover's lower edge.
TEST_F(KNNPublicPageCoverTest, TheHeaderFollowsTheCoversOffsetAndWithoutACameraOnlyTheLibraryIsOffered) {
    const auto editor = ownPage();
    ASSERT_NE(editor, nullptr);
    const struct {
        float offset;
        double cover;
        double band;
    } cases[] = {{-3, 246, 200}, {20.7f, 226, 180}, {0, 246, 200}};
    // An offset of 20.7 counts as 20, which gives 246 - 20 = 226. The negative one leaves the full
    // 246, and the last case, 0, shows that the header grows back. The band lies 46 above the
    // cover's lower edge, as in 226 - 46 = 180.
    for (const auto& c : cases) {
        page->coverDidUpdate(c.offset);
        EXPECT_EQ(page->userCoverView()->frame().height(), c.cover) << c.offset;
        EXPECT_EQ(page->nameBlock()->frame().minY(), c.band) << c.offset;
        EXPECT_EQ(page->headView()->frame().minY(), c.cover - 78) << c.offset;
        EXPECT_EQ(page->contentScrollView()->frame().minY(), c.cover) << c.offset;
    }
    // No frames folder: the phone has no camera.
    tap(*page->userCoverView());
    settle();
    // No frames folder was set in this test, so the entry for the camera is missing and the
    // library comes first.
    EXPECT_EQ(sheetTitles(), (std::vector<std::string>{"相册选择", "取消"}));
}
