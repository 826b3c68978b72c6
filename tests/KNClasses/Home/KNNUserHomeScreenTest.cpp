// The native home's sub-pages against the stand-in: the first page by relation, the pull-down menu's pages
// with what each asks of the server and shows, the album pages, the failure states, the collapsing header,
// the refresh, the nearby form, the timeline's cell actions, the plays of a voice status, and what the profile
// block opens: the friend lists, the section editors and the newest photos, and the name strip's QR card.

#include "tests/KNClasses/Floors/ImageEditing/PickerDriver.h"
#include "tests/KNClasses/Home/HomeScreenFixture.h"
#include "tests/KNClasses/Places/PlacePageStandIn.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedActionTargets.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedComment.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"
#include "KNClasses/Friends/KNFriendsViewController.h"
#include "KNClasses/Friends/KNSharedFriendsViewController.h"
#include "KNClasses/Home/KNNMetrixCodeHandler.h"
#include "KNClasses/Home/KNUserRecordLoader.h"
#include "KNClasses/Home/UserHome/KNNEditContactInfoViewController.h"
#include "KNClasses/Home/UserHome/KNNMoreButton.h"
#include "KNClasses/Home/UserHome/KNNProfileBasicInfoEditViewController.h"
#include "KNClasses/Home/UserHome/KNNProfileEditViewControllers.h"
#include "KNClasses/Home/UserHome/KNNProfileModel.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumGridCell.h"
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Home/UserHome/KNNUserHomeTitle.h"
#include "KNClasses/NewsFeed/KNNCommentListController.h"
#include "KNClasses/Places/KNPlacePicker.h"
#include "core/Skin/KCResManager.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"

#include "platform/base/AtomicFile.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Snapshot.h"

#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/QRCode.h"
#include "platform/ui/HUD.h"
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using hometest::HomeScreenTest;
using hometest::kChenjing;
using hometest::kLina;
using hometest::kXiaoming;
using Home = KNNUserHomeViewController;

// Exercises a member's home screen from the outside: a test usually builds a home, lets the test
// server answer, then reads back the calls sent, the texts in the view tree and the screen on top
// of the stack. Server, window and navigation root are shared state from the fixture, so checks on
// root or on a sent call depend on the steps just before them. Faults are queued ahead of the load
// they should hit, and answered() has to run before results are read. Counts taken before an
// action tell its own calls from earlier ones.
std::vector<std::string> moreTitles(const Home& home) {
    std::vector<std::string> titles;
    for (const auto& [title, action] : home.moreList()) {
        titles.push_back(title);
    }
    return titles;
}

// Adds two helpers to the shared home fixture: one moves a home to a sub-page by its id, the other
// keeps a picture of the window.
class KNNUserHomeScreenTest : public HomeScreenTest {
protected:
    // Chooses the menu item of the page and lets its model answer.
    void choose(Home& home, int32_t pageId) {
        // The menu is chosen by position, and the position depends on the set of items this home
        // has, so the page id is mapped first. The check must precede the cast: a result of -1
        // would turn into 4294967295. A failed ASSERT leaves only this helper, and the calling
        // test runs on.
        const int32_t index = home.extendItemIndexForID(pageId);
        ASSERT_GE(index, 0) << pageId;
        home.selectExtendIndex(static_cast<uint32_t>(index));
        answered();
        shownPage(home);
    }
    // Takes the whole window rather than one view, so bars and overlays get into the picture. The
    // tests here never read a picture back.
    void look(const std::string& name) { writePicture(*KSAppDelegate::sharedInstance()->window(), name); }
};

// The relation to the member decides four things together: the menu's item set, the first
// sub-page, the call that fills it and the entries of the more list. Each row of the table pins
// all four for one relation.
TEST_F(KNNUserHomeScreenTest, TheFirstPageFollowsTheRelation) {
    struct Case {
        // No id means the own home. Its requests must then carry kXiaoming, the signed-in member,
        // which is why the check below falls back to that id.
        std::optional<int64_t> uid;
        int32_t items;
        int32_t page;
        const char* method;
        std::vector<std::string> more;
    };
    // The more lists show the relations: Lina's offers to end a friendship, Chenjing's to start
    // one. The own home has neither and lists things to publish instead.
    const Case cases[] = {
        {std::nullopt, Home::kOwnItems, Home::kStatusesPage, "status/gets", {"传照片", "报到", "写日志"}},
        {kLina, Home::kOtherItems, Home::kTimelinePage, "feed/get", {"加为特别关注", "解除好友关系", "加入黑名单"}},
        {kChenjing, Home::kOtherItems, Home::kProfilePage, "user/getInfoForPrivate", {"加为好友", "加入黑名单"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const auto home = showHome(c.uid);
        EXPECT_EQ(home->extendItemsCode(), c.items);
        EXPECT_EQ(home->pageId(), c.page);
        EXPECT_EQ(sent(c.method, "uid"), std::to_string(c.uid.value_or(kXiaoming)));
        EXPECT_EQ(moreTitles(*home), c.more);
        // Once the answers are in, the overlay must be gone; a loading or empty state left behind
        // would mean that the page never took its content.
        EXPECT_EQ(home->overlayView()->status(), KNOverlayView::kStatusNone);
    }
    // A friend's timeline holds the friend's feeds alone, under the offer to chat.
    const auto lina = showHome(kLina);
    // Without rows the loop below would pass while checking nothing.
    ASSERT_GT(lina->timelineCount(), 0u);
    for (size_t row = 0; row < lina->timelineCount(); ++row) {
        EXPECT_EQ(lina->timelineItem(row)->userId(), kLina);
    }
    EXPECT_NE(lina->tableView()->tableHeaderView(), nullptr);
    look("home_friend_timeline");
    // A stranger opens on the profile, titled so.
    const auto stranger = showHome(kChenjing);
    EXPECT_EQ(stranger->navBar()->title(), "资料");
    ASSERT_NE(stranger->profileView(), nullptr);
    EXPECT_NE(textsOf(stranger->profileView()).find("加为好友"), std::string::npos);
    look("home_stranger_profile");
}

// Walks one home through eight pages in a row, so each choice also tests leaving the page before
// it. The timeline has to come last: Lina's home opens on it, and choosing it first would send
// nothing, so the call count would not rise.
TEST_F(KNNUserHomeScreenTest, TheMenuSwitchesEverySubPage) {
    const auto home = showHome(kLina);
    struct Case {
        int32_t page;
        const char* method;
        const char* shown;
    };
    const Case cases[] = {
        {Home::kVisitorsPage, "user/getVisitors", "最近来访(5)"},
        {Home::kProfilePage, "user/getInfoForPrivate", "2009入学"},
        {Home::kAlbumsPage, "photos/getAlbums", "共有7个相册"},
        {Home::kBlogsPage, "blog/gets", "我的毕业论文致谢"},
        {Home::kStatusesPage, "status/gets", "论文终于交了！"},
        {Home::kSharesPage, "share/gets", "冬天去哪儿看雪"},
        {Home::kFavouritesPage, "share/gets", "一个有趣的网站"},
        {Home::kTimelinePage, "feed/get", "李娜的新鲜事"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // Counted anew for each page, because shares and favourites use the same method and the
        // first load has already used feed/get. That a call exists somewhere in the record would
        // prove nothing about this choice.
        const size_t before = callsOf(c.method);
        choose(*home, c.page);
        EXPECT_EQ(home->pageId(), c.page);
        EXPECT_GT(callsOf(c.method), before);
        EXPECT_EQ(sent(c.method, "uid"), std::to_string(kLina));
        // Both pages call share/gets and differ only in the type sent: "0" for shares, "1" for
        // favourites. Mixing them up would still pass the method check above.
        if (c.page == Home::kSharesPage || c.page == Home::kFavouritesPage) {
            EXPECT_EQ(sent(c.method, "type"), c.page == Home::kSharesPage ? "0" : "1");
        }
        EXPECT_NE(textsOf(home->contentScrollView()).find(c.shown), std::string::npos)
            << textsOf(home->contentScrollView());
        look("home_page_" + std::to_string(c.page));
    }
    // Choosing the page already shown asks nothing.
    const size_t feeds = callsOf("feed/get");
    choose(*home, Home::kTimelinePage);
    EXPECT_EQ(callsOf("feed/get"), feeds);
    // The visitor grid: one cell a visitor, and a tap opens the visitor's home.
    choose(*home, Home::kVisitorsPage);
    ASSERT_NE(home->visitorGridView(), nullptr);
    ASSERT_EQ(home->visitorGridView()->cellCount(), 5u);
    // The grid must be exactly as tall as its rows need. For five visitors the static height is
    // 228 points, as the album test below pins it.
    EXPECT_EQ(home->visitorGridView()->frame().height(), Home::visitorGridHeight(5));
    // The first visitor is the signed-in member. The pushed screen therefore has to find out from
    // the id that it is the own home, although it was reached from somebody else's.
    tap(*home->visitorGridView()->cells()[0]);
    answered();
    const auto pushed = std::dynamic_pointer_cast<Home>(root->topViewController());
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->userId(), kXiaoming);
    EXPECT_TRUE(pushed->isOwnHome());
}

// Covers the grid heights, the first page of albums with its locked one, and the loading of the
// rest through the more button.
TEST_F(KNNUserHomeScreenTest, AlbumsComeSixAPageAndAProtectedOneShowsItsLock) {
    // Both heights are a margin plus whole rows. Visitors fit 12 + 108 a row: 3 take one row
    // (120), 5 take two (228). Albums fit 8 + 132 a row with two albums in each: 3 take two rows
    // (272), 5 take three (404). With nothing to show only the margin is left, 12 or 8.
    for (const auto& [count, visitors, albums] : {std::tuple{0, 12, 8}, {5, 228, 404}, {3, 120, 272}}) {
        EXPECT_EQ(Home::visitorGridHeight(count), visitors);
        EXPECT_EQ(Home::albumGridHeight(count), albums);
    }
    const auto home = showHome(kLina);
    choose(*home, Home::kAlbumsPage);
    ASSERT_NE(home->albumGridView(), nullptr);
    // Lina has seven albums, as the menu test reads in the page's title. A page holds six, so one
    // stays behind and the more button has a reason to be there.
    EXPECT_EQ(home->albumGridView()->cellCount(), 6u);
    EXPECT_EQ(sent("photos/getAlbums", "page_size"), "6");
    // The third album is the protected one in the test data. The cast also proves that the grid
    // holds album cells, which carry the lock and the name label.
    const auto locked = std::dynamic_pointer_cast<KNNUserAlbumGridCell>(home->albumGridView()->cells()[2]);
    ASSERT_NE(locked, nullptr);
    EXPECT_FALSE(locked->lockIcon()->isHidden());
    // The lock has to start to the right of the name's edge, so that the two do not overlap.
    EXPECT_GT(locked->lockIcon()->frame().x(), locked->name()->frame().maxX());
    ASSERT_NE(home->moreBtn(), nullptr);
    EXPECT_EQ(home->moreBtn()->title()->titleForState(ui::ControlStateNormal), "点击查看更多");
    look("home_albums");

    // Below the visible part of the page: the button's own action, as a tap on it sends.
    home->moreBtn()->title()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    answered();
    // The second request asks for page 2, and its single album is added to the six already shown
    // instead of replacing them: 6 + 1 = 7.
    EXPECT_EQ(sent("photos/getAlbums", "page"), "2");
    EXPECT_EQ(home->albumGridView()->cellCount(), 7u);
    // All seven shown: the more button is gone for good.
    EXPECT_EQ(home->moreBtn(), nullptr);
}

// When nothing is shown yet, the server's code picks the overlay. 104, 200, 10202 and 20006 close
// the page, and of these only 20006 offers a friend request; 6 and 1 stay plain errors. Once rows
// are shown, even a closing code leaves them alone.
TEST_F(KNNUserHomeScreenTest, AnEmptyPageThatFailsShowsTheStateOfTheCode) {
    struct Case {
        int code;
        int32_t status;
        // Null means that the text is not checked for this code. Code 6 gets a text of the
        // client's own with the code at its end, while code 1 passes on the message the server
        // sent.
        const char* text;
        bool addFriend;
    };
    const Case cases[] = {
        {6, KNOverlayView::kStatusError, "网络不给力，请稍候重试(6)", false},
        {104, KNOverlayView::kStatusForbidden, nullptr, false},
        {200, KNOverlayView::kStatusForbidden, nullptr, false},
        {10202, KNOverlayView::kStatusForbidden, nullptr, false},
        {20006, KNOverlayView::kStatusForbidden, nullptr, true},
        {1, KNOverlayView::kStatusError, "出错了", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The stranger's profile is what fails: the page has nothing yet.
        server.failNext("user/getInfoForPrivate", server::Fault::error(c.code, "出错了"));
        // The fault is queued before this line because a home starts loading as soon as it is
        // shown; queued later it would miss the first request.
        const auto home = showHome(kChenjing);
        EXPECT_EQ(home->overlayView()->status(), c.status);
        // The code is also kept on the home as text. It outlives the overlay, and other pages can
        // look at it later, as the next test shows.
        EXPECT_EQ(home->usererror(), std::to_string(c.code));
        if (c.text) {
            EXPECT_EQ(home->overlayView()->errorText(), c.text);
        }
        // The button may exist without being on screen, so it counts as offered only when it has a
        // superview. The null test comes first to keep the second half from being evaluated on a
        // missing button.
        EXPECT_EQ(home->requestFriendBtn() && home->requestFriendBtn()->superview() != nullptr, c.addFriend);
        if (c.addFriend) {
            look("home_closed_profile");
            tap(*home->requestFriendBtn());
            answered();
            EXPECT_EQ(sent("friends/request", "uid"), std::to_string(kChenjing));
        }
    }
    // With content shown a failure is only told; the page stays.
    const auto own = showHome(std::nullopt);
    ASSERT_GT(own->timelineCount(), 0u);
    // 10202 closed the empty page in the table above. Here the same code meets a page with rows,
    // so the difference in outcome comes from the content and not from the code.
    server.failNext("status/gets", server::Fault::error(10202, "用户已被封禁"));
    // Calls the delegate method a pull would reach, so no drag has to be played.
    own->kvRefreshTableHeaderDidTriggerRefresh(*own->refreshTableHeaderView());
    answered();
    EXPECT_EQ(own->overlayView()->status(), KNOverlayView::kStatusNone);
    EXPECT_GT(own->timelineCount(), 0u);
}

// A failure without a server code must end as an error that can be retried, both for the profile's
// own load and for the profile chosen after another page has failed.
TEST_F(KNNUserHomeScreenTest, AFailedLoadWithoutACodeIsAnErrorNotAClosedProfile) {
    // A broken reply carries no server code: the page says it failed and may be tried again.
    server.failNext("user/getInfoForPrivate", server::Fault::EmptyBody);
    const auto home = showHome(kChenjing);
    EXPECT_EQ(home->overlayView()->status(), KNOverlayView::kStatusError);
    // An empty reply brings no message along, so the text shown here has to come from the client.
    EXPECT_FALSE(home->overlayView()->errorText().empty());
    // The fault covered one request only. The same page asked again gets a proper reply, and the
    // error must give way to the profile.
    home->kvRefreshTableHeaderDidTriggerRefresh(*home->refreshTableHeaderView());
    answered();
    EXPECT_EQ(home->overlayView()->status(), KNOverlayView::kStatusNone);
    EXPECT_NE(textsOf(home->profileView()).find("陈静"), std::string::npos);

    // Another page that failed without a closing code: the profile then shows the error, not a closed one.
    server.failNext("user/getVisitors", server::Fault::EmptyBody);
    choose(*home, Home::kVisitorsPage);
    // The failed page leaves its mark in usererror even though the reply held no code. The step
    // that follows relies on that mark.
    EXPECT_TRUE(home->usererror());
    choose(*home, Home::kProfilePage);
    // No fault was queued for the profile at this point. The error state comes from what the
    // visitors page left behind, and it must not be taken for a closed profile.
    EXPECT_EQ(home->overlayView()->status(), KNOverlayView::kStatusError);
}

// Runs four kinds of broken reply against two loads: a stranger's profile and the own statuses.
// Neither may end as a page that looks loaded but is blank.
TEST_F(KNNUserHomeScreenTest, BrokenProfileAndTimelineRepliesEndInTheErrorState) {
    // The first three break the reply as a whole. The last is well-formed JSON with wrong types, a
    // text where the list belongs and a word for the count, so it gets past the parser and tests
    // the reading of the fields.
    const server::Fault faults[] = {server::Fault::EmptyBody, server::Fault::TruncatedBody, server::Fault::NonUtf8Body,
                                    server::Fault::body(R"({"status_list":"很多","count":"十五"})")};
    for (const auto& fault : faults) {
        SCOPED_TRACE(server::Fault::name(fault.kind));
        server.failNext("user/getInfoForPrivate", fault);
        const auto home = showHome(kChenjing);
        // Asks only for some state other than none, so the check holds whichever state a given
        // kind of fault leads to.
        EXPECT_NE(home->overlayView()->status(), KNOverlayView::kStatusNone) << "the profile failed";

        // The own home opens on its statuses, which fail while nothing shows yet.
        server.failNext("status/gets", fault);
        const auto own = showHome(std::nullopt);
        // The page that was asked for stays known although nothing of it could be shown.
        EXPECT_EQ(own->requestPageId(), Home::kStatusesPage);
        EXPECT_EQ(own->timelineCount(), 0u);
        EXPECT_NE(own->overlayView()->status(), KNOverlayView::kStatusNone) << "the timeline failed";
    }
}

// Two scroll views work together: the outer one moves the cover, the inner one holds the sub-page.
// The inner offset decides when the outer one runs up to lockOffset and stops scrolling, and when
// it is let go again. The thresholds are tested right at their edges: 4 against 5, and -2 against
// -3.
TEST_F(KNNUserHomeScreenTest, TheHeaderCollapsesUntilNinetySixPointsOfTheCoverRemain) {
    const auto home = showHome(kLina);
    const auto& back = home->backScrollView();
    const auto& content = home->contentScrollView();
    EXPECT_EQ(home->lockOffset(), Home::kCoverHeight - 96);
    // A sub-page moved by less than 5 points leaves the header.
    content->setContentOffset(gfx::Point(0, 4));
    // Gives an animation time to finish. The zero below then means that no collapse was started,
    // not that one had yet to move.
    advanceBy(0.5);
    runUntilIdle();
    EXPECT_EQ(back->contentOffset().y, 0);
    // Five is the smallest offset that collapses the header; the limit itself counts.
    content->setContentOffset(gfx::Point(0, 5));
    advanceBy(0.5);
    runUntilIdle();
    EXPECT_EQ(back->contentOffset().y, home->lockOffset());
    // With the outer view locked, further drags move the sub-page and leave the cover where it is.
    EXPECT_FALSE(back->isScrollEnabled());
    look("home_collapsed");
    // Pulled past its top by 2 points the header stays locked; by 3 it is free again.
    content->setContentOffset(gfx::Point(0, -2));
    EXPECT_FALSE(back->isScrollEnabled());
    // One point past the previous offset is enough to unlock. This happens at once, without
    // waiting for an animation, so nothing is advanced before the check.
    content->setContentOffset(gfx::Point(0, -3));
    EXPECT_TRUE(back->isScrollEnabled());
    // The outer view never goes past the lock.
    back->setContentOffset(gfx::Point(0, 400));
    // The offset of 400 was set from code and still comes back as lockOffset, so the limit holds
    // for such moves as well as for drags.
    EXPECT_EQ(back->contentOffset().y, home->lockOffset());
}

// One pull has to renew three things, the profile, the cover and the page on show, without
// changing which page that is.
TEST_F(KNNUserHomeScreenTest, APullReloadsProfileCoverAndTheSamePage) {
    const auto home = showHome(kLina);
    const size_t profiles = callsOf("profile/getInfo");
    const size_t covers = callsOf("photos/getCover");
    const size_t feeds = callsOf("feed/get");
    home->kvRefreshTableHeaderDidTriggerRefresh(*home->refreshTableHeaderView());
    // The flag is up before any reply has been handled, and it must drop once the answers are in;
    // otherwise the home would stay in its refreshing state.
    EXPECT_TRUE(home->isDragRefreshing());
    answered();
    // The profile and the cover must be read exactly once more. For the feed only a rise is asked,
    // so an additional feed request does not fail the test.
    EXPECT_EQ(callsOf("profile/getInfo"), profiles + 1);
    EXPECT_EQ(callsOf("photos/getCover"), covers + 1);
    EXPECT_GT(callsOf("feed/get"), feeds);
    EXPECT_FALSE(home->isDragRefreshing());
    EXPECT_EQ(home->pageId(), Home::kTimelinePage);
}

// A filled timeline has two rows more than items: the title at row 0 and a closing row at count +
// 1. Item i therefore sits at row i + 1. With 3 items the table has rows 0 to 4, the items at 1 to
// 3 and the closing row at 4.
TEST_F(KNNUserHomeScreenTest, TheTimelineTableHasItsTitleRowAndItsLastRow) {
    const auto home = showHome(std::nullopt);
    auto& table = *home->tableView();
    const size_t count = home->timelineCount();
    ASSERT_GT(count, 0u);
    ASSERT_EQ(home->numberOfRowsInSection(table, 0), static_cast<int>(count + 2));
    // textsOf puts a line break after each text. Equality with the title and one break thus means
    // that the row holds nothing but the title.
    EXPECT_EQ(textsOf(home->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0))), "我的状态\n");
    EXPECT_EQ(home->heightForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0)), 27);
    const auto last = home->cellForRowAtIndexPath(table, ui::IndexPath::forRow(static_cast<int>(count + 1), 0));
    EXPECT_NE(textsOf(last).find("无更多内容"), std::string::npos);
    EXPECT_EQ(home->heightForRowAtIndexPath(table, ui::IndexPath::forRow(static_cast<int>(count + 1), 0)), 50);
    look("home_own_statuses");

    // Another member's blogs say whose they are; an empty page shows its title row alone.
    const auto lina = showHome(kLina);
    choose(*lina, Home::kBlogsPage);
    EXPECT_EQ(lina->pageTitle(Home::kBlogsPage), "李娜的日志");
    // The first home is still alive and gives its own wording for the same page id, so the title
    // follows the member of the home that is asked and not the page last shown.
    EXPECT_EQ(home->pageTitle(Home::kBlogsPage), "我的日志");
    choose(*lina, Home::kFavouritesPage);
    ASSERT_EQ(lina->timelineCount(), 1u);
    const auto stranger = showHome(kChenjing);
    choose(*stranger, Home::kStatusesPage);
    EXPECT_EQ(stranger->timelineCount(), 0u);
    // The count + 2 rule ends here: with no items the closing row goes too, which leaves 0 + 1 = 1
    // row. The empty state is told by the overlay instead.
    EXPECT_EQ(stranger->numberOfRowsInSection(*stranger->tableView(), 0), 1);
    EXPECT_EQ(stranger->overlayView()->status(), KNOverlayView::kStatusEmpty);
}

// The nearby form is asked for by a flag but granted by the relation. A stranger gets it, with its
// own title, its own more entry and its own way of blocking; for a friend the flag is withdrawn
// after loading.
TEST_F(KNNUserHomeScreenTest, ANearbyStrangerGetsTheReducedHome) {
    // Built by hand, because the flag has to be set after the id and before the home goes into the
    // window and starts to load.
    auto home = KNBaseViewController::make<Home>();
    home->initWithUserId(kChenjing);
    home->setIsNeedShowNearbyUserProfile(true);
    root = ui::NavigationController::create(home);
    KSAppDelegate::sharedInstance()->window()->setRootViewController(root);
    answered();
    EXPECT_EQ(sent("profile/getInfo", "type"), "62534");
    EXPECT_TRUE(home->isNearbyUserHome());
    EXPECT_EQ(home->navBar()->title(), "附近的人");
    home->morebtnClick();
    settle();
    // The menu need not be in the window that holds the home, so the texts of all windows are
    // gathered before the entry is looked for.
    std::string shownTexts;
    for (const auto& window : app().windows()) {
        shownTexts += textsOf(window);
    }
    EXPECT_NE(shownTexts.find("屏蔽此人"), std::string::npos);
    // Started directly rather than by a tap on the entry. In the nearby form the block goes to
    // place/moveToBlacklist with the member's id.
    home->changeRelation(Home::Action::AddToBlockList);
    answered();
    EXPECT_EQ(sent("place/moveToBlacklist", "uid"), std::to_string(kChenjing));

    // A friend is never a nearby home, whoever opened it.
    auto friendHome = KNBaseViewController::make<Home>();
    friendHome->initWithUserId(kLina);
    friendHome->setIsNeedShowNearbyUserProfile(true);
    root = ui::NavigationController::create(friendHome);
    KSAppDelegate::sharedInstance()->window()->setRootViewController(root);
    answered();
    EXPECT_FALSE(friendHome->isNearbyUserHome());
    // The flag was set to true above, so false here shows that the home itself took it back once
    // the friendship was known.
    EXPECT_FALSE(friendHome->isNeedShowNearbyUserProfile());
}

// Code 22 gives a like and 23 withdraws it. The item changes and a request goes out only if the
// action alters the mark, so a repeated action is without effect on both sides.
TEST_F(KNNUserHomeScreenTest, LikesCountOnceAndAWithdrawalNeverGoesBelowZero) {
    const auto home = showHome(kLina);
    const KNNFeedItemPtr item = home->timelineItem(0);
    ASSERT_NE(item, nullptr);
    // State before, state after and the expected request. A null method means that nothing may be
    // sent.
    struct Step {
        int32_t code;
        int32_t isLikeBefore;
        int64_t countBefore;
        int32_t isLikeAfter;
        int64_t countAfter;
        const char* method;
    };
    // Traced: a first like turns 0/3 into 1/4, and a second one leaves 1/4 and sends nothing. A
    // withdrawal turns 1/4 into 0/3, and on an item that is not liked it leaves 0/2 as it is.
    const Step steps[] = {
        {22, 0, 3, 1, 4, "like/addUser"},
        {22, 1, 4, 1, 4, nullptr},
        {23, 1, 4, 0, 3, "like/removeUser"},
        // A liked item counted 0: the mark goes, the count stays at 0.
        {23, 1, 0, 0, 0, "like/removeUser"},
        {23, 0, 2, 0, 2, nullptr},
    };
    for (const Step& step : steps) {
        // Gives each step a number of its own in the failure output: code 22 with count 3 becomes
        // 2203, code 23 with count 0 becomes 2300.
        SCOPED_TRACE(step.code * 100 + step.countBefore);
        // Mark and count are set by hand each time, so no step builds on the result of the one
        // before.
        item->setIs_like(step.isLikeBefore);
        item->setLike_count(step.countBefore);
        const size_t adds = callsOf("like/addUser");
        const size_t removes = callsOf("like/removeUser");
        home->newsFeedTableCellAction(step.code, item);
        answered();
        EXPECT_EQ(item->is_like(), step.isLikeAfter);
        EXPECT_EQ(item->like_count(), step.countAfter);
        // Adding up both methods also catches a request of the opposite kind: the total may rise
        // by one at most, and by nothing where no method is named.
        EXPECT_EQ(callsOf("like/addUser") + callsOf("like/removeUser"), adds + removes + (step.method ? 1 : 0));
        if (step.method) {
            EXPECT_EQ(sent(step.method, "gid_str"), item->gid());
            EXPECT_EQ(sent(step.method, "owner_id"), std::to_string(kLina));
        }
    }
}

// Sends two action codes of a cell straight to the home and looks at which screen lands on top.
TEST_F(KNNUserHomeScreenTest, ACellsAuthorAndCommentsOpenTheirScreens) {
    // A feed item's comment list comes from the feed.
    KNNCommentListController::registerClass();
    const auto home = showHome(kLina);
    const KNNFeedItemPtr item = home->timelineItem(0);
    ASSERT_NE(item, nullptr);
    home->newsFeedTableCellAction(static_cast<int32_t>(KNNFeedActionCode::CommentList), item);
    settle();
    EXPECT_NE(std::dynamic_pointer_cast<KNNCommentListController>(root->topViewController()), nullptr);
    EXPECT_EQ(item->userId(), kLina);
    root->popViewControllerAnimated(false);
    settle();
    // The author is made somebody other than the home's member, so the pushed home can be told
    // from the one beneath it.
    item->setUserId(kXiaoming);
    home->newsFeedTableCellAction(static_cast<int32_t>(KNNFeedActionCode::Author), item);
    answered();
    const auto pushed = std::dynamic_pointer_cast<Home>(root->topViewController());
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->userId(), kXiaoming);
}

// The two targets open in different places: the photo is presented over the whole program, the
// album is pushed onto the home's own stack. Both are judged by the parameters handed to the
// screens registered under their names.
TEST_F(KNNUserHomeScreenTest, ATimelinePhotoOpensTheViewerOverAllAndItsAlbumOnTheHomesNavigation) {
    // What the photos' face is asked to open, by screen name.
    std::vector<std::pair<std::string, base::Value>> opened;
    for (const std::string name : {"photo", "album"}) {
        // A blank screen goes under each name and notes what it was opened with. The callback
        // copies name, which ends with its loop pass, but refers to opened, which lives until the
        // test is over.
        KNControllerClass screen;
        screen.name = name;
        screen.initialisers.emplace(
            std::string(KNControllerInitInfo::kInitWithParams), [&opened, name](const base::Array& arguments) {
                opened.emplace_back(name, arguments.at(0));
                return KNControllerClass::ScreenPtr(KNBaseViewController::make<KNBaseViewController>());
            });
        KNControllerFactory::registerControllerWithURL(name, screen);
    }
    const auto home = showHome(kLina);
    KNNFeedItemPtr item;
    std::optional<KNNFeedActionTargets::Photo> photo;
    // The search stops at the first row with a photo. The condition is tested before item is
    // replaced, so item remains the row the photo came from, and the album below is worked out
    // from the same row.
    for (size_t row = 0; row < home->timelineCount() && !photo; ++row) {
        item = home->timelineItem(row);
        photo = KNNFeedActionTargets::photo(*item, false, KNNFeedActionTargets::Screen::CommentList);
    }
    ASSERT_TRUE(photo) << "a photo on the timeline";
    const auto album = KNNFeedActionTargets::album(*item, KNNFeedActionTargets::Screen::CommentList);
    // Only an album given directly by its id suits the checks on uid and aid at the end; one
    // reached through a photo or a web address would be opened with something else.
    ASSERT_TRUE(album && !album->byPhoto && !album->webUrl);

    home->newsFeedTableCellAction(static_cast<int32_t>(KNNFeedActionCode::Photo), item);
    settle();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "photo");
    EXPECT_EQ(opened[0].second.find("uid").asInt64(), photo->ref.uid);
    EXPECT_EQ(opened[0].second.find("pid").asInt64(), photo->ref.pid);
    // Over everything, in a navigation controller without its bar.
    const auto appRoot = KNNavigation::appRootNavController();
    const auto shown = std::dynamic_pointer_cast<ui::NavigationController>(appRoot->presentedViewController());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isNavigationBarHidden());
    // The viewer is closed first, so that the album's push is judged on the home's stack with
    // nothing lying over it.
    appRoot->dismissModalViewControllerAnimated(false);
    settle();

    home->newsFeedTableCellAction(static_cast<int32_t>(KNNFeedActionCode::Album), item);
    settle();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].first, "album");
    EXPECT_EQ(opened[1].second.find("uid").asInt64(), album->ref.uid);
    EXPECT_EQ(opened[1].second.find("aid").asInt64(), album->albumId);
    // The home and the album, nothing else: the photo opened before must not have been pushed
    // here.
    EXPECT_EQ(root->viewControllers().size(), 2u) << "pushed over the home";
}

// A place's page address is built in two ways: by the place's key if it has one, otherwise from
// two ids with query values. An item without a place gives no address at all.
TEST_F(KNNUserHomeScreenTest, APlaceOpensItsPageAndAPageWithoutKeyGetsAWhisperValue) {
    const auto home = showHome(kLina);
    // The page host for this test only, whatever it ends with.
    struct HostFor {
        // Default member initialisers run before the constructor's body, so the old host is read
        // before the test host replaces it. The destructor puts it back even if an ASSERT leaves
        // the test early.
        std::optional<std::string> saved = TesselSettings::shareInstance().defaultHost();
        HostFor() { TesselSettings::shareInstance().setDefaultHost("m.kelvor.test"); }
        ~HostFor() { TesselSettings::shareInstance().setDefaultHost(saved); }
    } host;
    KNNFeedItemPtr checkedIn;
    KNNFeedItemPtr link;
    // One pass looks for both kinds of row. It does not stop at a match, so with several of a kind
    // the last one is kept.
    for (size_t row = 0; row < home->timelineCount(); ++row) {
        const auto item = home->timelineItem(row);
        if (item->type() == 1101) {
            checkedIn = item;
        } else if (item->type() == 107) {
            link = item;
        }
    }
    ASSERT_TRUE(checkedIn && link);
    // The cast is to a reference: an item of another kind would throw and fail the test instead of
    // giving a null to follow. The place is the item's own, so clearing its key below also changes
    // what the home sees.
    const auto& place = dynamic_cast<KNNNewsFeedFooterParts&>(*checkedIn).place();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(Home::placeAddress(*checkedIn), "http://m.kelvor.test/place/poi/B0FFF2");
    place->setPid("");
    // With the key emptied the path is made from the member's id, 200000002, and a second id, and
    // the no_whisper value comes in only in this form.
    EXPECT_EQ(Home::placeAddress(*checkedIn), "http://m.kelvor.test/place/poi/200000002/51002?no_feed=1&no_whisper=0");
    // A shared link has no place line to leave by.
    EXPECT_EQ(Home::placeAddress(*link), std::nullopt);
    PlacePageStandIn::install();
    home->newsFeedTableCellAction(static_cast<int32_t>(KNNFeedActionCode::Location), checkedIn);
    settle();
    const auto page = std::dynamic_pointer_cast<PlacePageStandIn>(root->topViewController());
    ASSERT_NE(page, nullptr);
    // The tap is on the item whose key was cleared, so the opened page must carry the second form
    // of the address.
    EXPECT_NE(page->urlString().find("no_whisper=0"), std::string::npos);
}

// Three kinds of target hide in a text: a mentioned member, a link and a bare number. Each has its
// own way out, and only the link asks the server first.
TEST_F(KNNUserHomeScreenTest, MentionsAndLinksInTextsLeadOut) {
    const auto home = showHome(kLina);
    // Only the id is given, which has to be enough to open the member's home.
    auto mentioned = std::make_shared<KCUser>(kXiaoming);
    home->attributedLabelAtAction(mentioned);
    answered();
    const auto pushed = std::dynamic_pointer_cast<Home>(root->topViewController());
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->userId(), kXiaoming);
    root->popViewControllerAnimated(false);
    settle();

    // A link asks the server for its page first.
    home->attributedLabelLinkAction("http://t.kelvor.test/abc");
    answered();
    EXPECT_EQ(sent("place/getEventPageInfo", "min_url"), "http://t.kelvor.test/abc");
    EXPECT_EQ(sent("place/getEventPageInfo", "user_id"), std::to_string(kXiaoming));

    // Without the server's page the link itself opens, over everything.
    const auto appRoot = KNNavigation::appRootNavController();
    // The first link may have left a screen over everything. It is removed here, so that the one
    // found later can only come from the second link.
    if (appRoot->presentedViewController()) {
        appRoot->dismissModalViewControllerAnimated(false);
    }
    server.failNext("place/getEventPageInfo", server::Fault::EmptyBody);
    home->attributedLabelLinkAction("http://t.kelvor.test/xyz");
    answered();
    const auto shown = std::dynamic_pointer_cast<ui::NavigationController>(appRoot->presentedViewController());
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<KNTesWebViewController>(shown->viewControllers().front()), nullptr);
    appRoot->dismissModalViewControllerAnimated(false);
    settle();

    // Digits alone name a group and never a web page, even past the largest id.
    for (const char* digits : {"7002", "99999999999999999999"}) {
        // The second number has twenty digits and exceeds the 64-bit range, whose largest signed
        // value has nineteen. It must still count as handled rather than fall through to the web.
        EXPECT_TRUE(home->attributedLabelLinkAction(digits));
    }
    answered();
    // The two requests are those of the two links above; the numbers added none.
    EXPECT_EQ(callsOf("place/getEventPageInfo"), 2u);
    EXPECT_EQ(appRoot->presentedViewController(), nullptr);
}

// Follows a new head photo the whole way: a tap on the head, a picture chosen from the library,
// the upload, and the member read again.
TEST_F(KNNUserHomeScreenTest, TheOwnHeadTakesALibraryPictureAsTheNewHeadPhoto) {
    const auto home = showHome(std::nullopt);
    // A single-colour picture is drawn and written as a JPEG, so the test needs no image file from
    // elsewhere.
    auto context = gfx::Context::createBitmap(300, 300, true, gfx::Context::Origin::TopLeft);
    context->setFillColor(gfx::Color(0.3, 0.6, 0.4, 1));
    context->fillRect({0, 0, 300, 300});
    const auto file = dir.path() / "head.jpg";
    ASSERT_TRUE(base::AtomicFile::write(file, *gfx::ImageEncoder::jpeg(*context->image(), 0.9)));
    const auto name = pickertest::putInLibrary(dir.path() / "library", file);
    ASSERT_TRUE(name);
    // The program reads members through the record loader.
    KNUserRecordLoader::install();
    // Counted after the home has loaded, so that only a read caused by the upload can raise it.
    const size_t reads = callsOf("user/getInfo");
    tap(*home->headView());
    // Chosen in the client's picker.
    ASSERT_TRUE(pickertest::choose([&](const std::function<bool()>& done) { return runUntil(done); }, *name));
    ASSERT_TRUE(runUntil([&] { return callsOf("photos/uploadHead") > 0; }));
    answered();
    // Once it is up the member is read again, which refreshes the header.
    EXPECT_TRUE(runUntil([&] { return callsOf("user/getInfo") > reads; }));
    // The loader is installed for the whole program and not for this home, so it is taken out
    // again at the end.
    KCUserLoader::install(nullptr);
}

// Removing the only row has to change the page at once, ahead of the server's answer: the table
// goes and the empty state comes up.
TEST_F(KNNUserHomeScreenTest, DeletingTheLastRowOfATimelineShowsItsEmptyText) {
    const auto home = showHome(kLina);
    choose(*home, Home::kFavouritesPage);
    ASSERT_EQ(home->timelineCount(), 1u);
    // The test holds a pointer of its own. The home drops the item from its list straight away,
    // while the item's id is still needed for the check on the request.
    const KNNFeedItemPtr item = home->timelineItem(0);
    home->newsFeedTableCellAction(static_cast<int32_t>(KNNFeedActionCode::Delete), item);
    // The row goes at once; the delete goes through the send queue.
    EXPECT_EQ(home->timelineCount(), 0u);
    // The table is taken out altogether instead of staying with its title row.
    EXPECT_EQ(home->tableView()->superview(), nullptr);
    EXPECT_EQ(home->overlayView()->status(), KNOverlayView::kStatusEmpty);
    // The queue sends in its own time, so the call is waited for. Its type is "1", the same value
    // with which the favourites are listed.
    ASSERT_TRUE(runUntil([&] { return callsOf("share/delete") > 0; }));
    EXPECT_EQ(sent("share/delete", "id"), std::to_string(item->feedId()));
    EXPECT_EQ(sent("share/delete", "type"), "1");
}

TEST_F(KNNUserHomeScreenTest, TheNightSkinRestylesTheHeaderAndTheLists) {
    const auto home = showHome(std::nullopt);
    // The day colour is remembered so that the assertion below can show that the two skins differ.
    // If they were equal, the colour checks would pass even with no restyling.
    const auto dayLists = skin()->colorForKey("38aFriendListBackgroundColor");
    changeSkin(KCResManager::kSkinTypeNight);
    settle();
    ASSERT_NE(skin()->colorForKey("38aFriendListBackgroundColor"), dayLists);
    EXPECT_EQ(home->nameBlock()->backgroundColor(), skin()->colorForKey("35aProfilePageNameLabelBG"));
    EXPECT_EQ(home->contentScrollView()->backgroundColor(), skin()->colorForKey("38aFriendListBackgroundColor"));
    // The own home's bar keeps the chosen page's button and the more button.
    EXPECT_EQ(home->navBar()->extendButtons().size(), 2u);
    look("home_own_night");
    // The skin belongs to the whole program, so it is set back to the light one before the test
    // ends.
    changeSkin(KCResManager::kSkinTypeLight);
    settle();
}

// Holds the next page's reply back to look at the moment in between: the old rows and their table
// must already be gone, with the loading state in their place.
TEST_F(KNNUserHomeScreenTest, ALeftPageGivesUpItsRowsWhileTheNextOneLoads) {
    const auto home = showHome(kLina);
    ASSERT_GT(home->newsFeedListModel()->resultAry().size(), 0u);
    server.failNext("photos/getAlbums", server::Fault::Stall);
    // Chosen without the choose helper, which waits for the answer; that answer is being held back
    // here.
    home->selectExtendIndex(static_cast<uint32_t>(home->extendItemIndexForID(Home::kAlbumsPage)));
    ASSERT_TRUE(server.waitForStalled(1));
    runUntilIdle();
    EXPECT_TRUE(home->newsFeedListModel()->resultAry().empty());
    EXPECT_EQ(home->tableView()->superview(), nullptr);
    EXPECT_EQ(home->overlayView()->status(), KNOverlayView::kStatusLoading);
    // Must come before the wait for answers, as the albums' reply is still stalled until this
    // call.
    server.releaseStalled();
    answered();
    shownPage(*home);
    EXPECT_EQ(home->pageId(), Home::kAlbumsPage);
    EXPECT_EQ(home->overlayView()->status(), KNOverlayView::kStatusNone);
}

// The same screen object changes from the own home to a stranger's. Whatever depends on the
// relation has to change with it: item set, first page, name, more list and bar buttons, with no
// status of the former member left over.
TEST_F(KNNUserHomeScreenTest, AShownHomeTurnsIntoAnotherMembersOnItsDefaultPage) {
    const auto home = showHome(std::nullopt);
    ASSERT_EQ(home->pageId(), Home::kStatusesPage);
    // The new member's id is passed as text under "fid" and has to come back out as a number.
    home->refreshWithParams(base::Value(base::Dictionary{{"fid", base::Value(std::to_string(kChenjing))}}));
    answered();
    shownPage(*home);
    EXPECT_EQ(home->userId(), kChenjing);
    EXPECT_EQ(sent("profile/getInfo", "uid"), std::to_string(kChenjing));
    EXPECT_EQ(home->extendItemsCode(), Home::kOtherItems);
    EXPECT_EQ(home->pageId(), Home::kProfilePage);
    EXPECT_EQ(home->nameLabel()->text(), "陈静");
    EXPECT_TRUE(home->statusButton()->isHidden());
    EXPECT_TRUE(home->statuses().empty());
    EXPECT_EQ(moreTitles(*home), (std::vector<std::string>{"加为好友", "加入黑名单"}));
    // The own home's bar has two buttons, as the night skin test counts them, and here one
    // remains. The bar must therefore be built again and not merely given a new title.
    EXPECT_EQ(home->navBar()->extendButtons().size(), 1u);
}

} // namespace

namespace {

// Follows a comment from the row's button through the bar and the keyboard to the server, then
// back into the same row.
TEST_F(KNNUserHomeScreenTest, ARowsCommentButtonOpensTheBarAndTheSentCommentShowsInTheRow) {
    const auto home = showHome(kLina);
    ASSERT_EQ(home->pageId(), Home::kTimelinePage);
    KNNFeedItemPtr item;
    size_t row = 0;
    // The loop steps once more after the match and before its condition ends it. For item i it
    // stops at i + 1, which is just the item's row in the table, as row 0 is the title.
    for (; row < home->timelineCount() && !item; ++row) {
        if (const auto candidate = home->timelineItem(row); candidate && candidate->type() == 503) {
            item = candidate;
        }
    }
    ASSERT_NE(item, nullptr) << "a status on the member's timeline";
    ASSERT_TRUE(home->plugin()) << "the home carries its plug-in from the start";
    const gfx::Rect frame = home->tableView()->rectForRowAtIndexPath(ui::IndexPath::forRow(static_cast<int>(row), 0));
    home->newsFeedTableCellActionCellFrame(static_cast<int32_t>(KNNFeedActionCode::Comment), item, frame);
    const auto bar = home->plugin()->miniPublisher();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->superview(), home->view());
    EXPECT_EQ(home->plugin()->transparentView()->superview(), home->view());
    // A status is named to the server by its source id and not by the id of its feed entry.
    EXPECT_EQ(bar->query().find("status_id").asInt64(), item->feedSourceId());
    EXPECT_EQ(bar->query().find("owner_id").asInt64(), kLina);
    advanceBy(0.5);
    // The text goes to the shared keyboard and not to a field of the bar. It can arrive only if
    // the bar took the input focus when it opened.
    ui::Keyboard::sharedInstance().typeText("路过留个言");
    runUntilIdle();
    look("home_comment_bar");
    const auto* footer = dynamic_cast<const KNNNewsFeedFooterParts*>(item.get());
    ASSERT_NE(footer, nullptr);
    // Copied as a number before sending: footer points at the live item, whose count moves with
    // the new comment.
    const int32_t count = footer->commentsCount();
    const size_t before = callsOf("status/addComment");
    bar->sendButtonAction();
    settle();
    ASSERT_EQ(callsOf("status/addComment"), before + 1);
    EXPECT_EQ(sent("status/addComment", "status_id"), std::to_string(item->feedSourceId()));
    EXPECT_EQ(sent("status/addComment", "content"), "路过留个言");
    EXPECT_EQ(footer->commentsCount(), count + 1);
    ASSERT_TRUE(footer->comments() && !footer->comments()->empty());
    const auto& content = footer->comments()->back()->content();
    ASSERT_TRUE(content && content->richData());
    // The new comment stands last in the list, and the typed words are the last piece of its
    // content.
    EXPECT_EQ(content->richData()->back()->text(), "路过留个言");
    EXPECT_NE(textsOf(home->tableView()).find("路过留个言"), std::string::npos) << "the row shows the comment";
}

// Checks the parameters alone, with no home on screen: the item's type decides the kind number and
// the names under which the id and the owner are sent.
TEST_F(KNNUserHomeScreenTest, TheBarTargetsTheRowsKindAndTheHomesOwner) {
    struct Case {
        int32_t type;
        int64_t kind;
        const char* idKey;
        const char* ownerKey;
    };
    // Read a row as type, kind, id key, owner key. Types 601 and 2038 share all of the last three;
    // elsewhere the names vary, so a wrong key would leave the server without an id.
    const Case cases[] = {{503, 15, "status_id", "owner_id"}, {1101, 5, "cid", "uid"},    {709, 0, "aid", "uid"},
                          {601, 2, "id", "user_id"},          {2038, 2, "id", "user_id"}, {8026, 13, "pid", "uid"},
                          {103, 14, "id", "user_id"},         {2006, 3, "id", "user_id"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        KNNSimpleFeedItem item(c.type);
        // Feed id and source id differ, 11 against 22, and the item's author is not the home's
        // member. A mix-up in either pair therefore shows in the checks.
        item.setFeedId(11);
        item.setFeedSourceId(22);
        item.setUserId(kXiaoming);
        const auto params = Home::publishParams(item, {0, 100, 320, 80}, kLina);
        EXPECT_EQ(params.find("comment_type").asInt64(), c.kind);
        EXPECT_EQ(params.find(c.idKey).asInt64(), 22);
        EXPECT_EQ(params.find(c.ownerKey).asInt64(), kLina) << "the owner is the home's member";
        EXPECT_EQ(params.find("offset_top").asInt64(), 100);
        // The bottom is the row's top plus its height: 100 + 80 = 180.
        EXPECT_EQ(params.find("offset_bottom").asInt64(), 180);
        EXPECT_EQ(params.find("vertical_offset_to_main").asDouble(), Home::kCollapsedCover);
        EXPECT_EQ(params.find("cell_feed_id").asInt64(), 11);
    }
}

// The home learns of a play by notification. It raises the row's count and reports the play only
// if the voice belongs to its page, and the source type selects the method that is called.
TEST_F(KNNUserHomeScreenTest, AVoiceStatusPlayedOnTheHomeCountsOnItsRowAndAtTheServer) {
    const auto home = showHome(kLina);
    choose(*home, Home::kStatusesPage);
    KNNNewsFeedFooterParts* spoken = nullptr;
    for (size_t i = 0; i < home->timelineCount() && !spoken; ++i) {
        auto* footer = dynamic_cast<KNNNewsFeedFooterParts*>(home->timelineItem(i).get());
        // Stays null for rows without a voice, so the loop goes on until one is found. The pointer
        // is borrowed from the home's item and is good only while the page keeps its rows.
        spoken = footer && footer->voice() ? footer : nullptr;
    }
    ASSERT_NE(spoken, nullptr) << "her voice status shows with its voice";
    EXPECT_NE(textsOf(home->contentScrollView()).find("听我唱一段"), std::string::npos);
    const int32_t before = spoken->voice()->voicePlayCnt();
    // What the feed's player announces when a voice starts.
    const auto played = [&](const std::string& url, int64_t userId = kLina, int64_t sourceType = 1) {
        base::Value voice;
        voice.set("url", url);
        voice.set("ownerId", kLina);
        voice.set("audioId", int64_t{903});
        voice.set("userId", userId);
        voice.set("sourcetype", sourceType);
        base::NotificationCenter::defaultCenter().post(KNNAudioPlayListManager::kBeginDownLoadingNotification,
                                                       std::make_shared<const base::Value>(std::move(voice)));
        answered();
    };
    played(spoken->voice()->voiceUrl().value_or(""));
    EXPECT_EQ(spoken->voice()->voicePlayCnt(), before + 1);
    ASSERT_TRUE(runUntil([&] { return callsOf("status/incPlayCount") == 1; }));
    EXPECT_EQ(sent("status/incPlayCount", "voice_id"), "903");
    EXPECT_EQ(sent("status/incPlayCount", "owner_id"), std::to_string(kLina));
    EXPECT_EQ(sent("status/incPlayCount", "voice_playCount"), "1");

    // A voice that is not on the page is not the home's to count.
    played("http://127.0.0.1/voice/elsewhere.mp3");
    // This announcement differed from the first in its address alone, so the address is what ties
    // a voice to a row.
    EXPECT_EQ(callsOf("status/incPlayCount"), 1u);
    EXPECT_EQ(spoken->voice()->voicePlayCnt(), before + 1);

    // A voice comment's count names its owner by the whole id, past 32 bits too.
    constexpr int64_t kLongOwner = 6000000000123;
    // Source type 6 goes to the voice comment's method, with the announcement's userId as the
    // owner. Cut to 32 bits, 6000000000123 would become 4225654907 and the owner check would catch
    // it.
    played(spoken->voice()->voiceUrl().value_or(""), kLongOwner, 6);
    ASSERT_TRUE(runUntil([&] { return callsOf("voicecomment/incPlayCount") == 1; }));
    EXPECT_EQ(sent("voicecomment/incPlayCount", "owner_id"), std::to_string(kLongOwner));
    EXPECT_EQ(sent("voicecomment/incPlayCount", "comment_id"), "903");
    EXPECT_EQ(sent("voicecomment/incPlayCount", "ugc_type"), "2");
}

// Two rows of the profile open two lists. Both are of the friends screen's type, and the shared
// one is a class derived from it, so the kind, the title and the call have to tell them apart.
TEST_F(KNNUserHomeScreenTest, TheProfilesFriendCountsOpenTheFriendLists) {
    KNFriendsViewController::registerClass();
    KNSharedFriendsViewController::registerClass();
    const auto home = showHome(kLina);
    choose(*home, Home::kProfilePage);
    ASSERT_NE(home->profileView(), nullptr);
    ASSERT_NE(home->profileView()->friendsInfoSection(), nullptr);
    const auto& counts = home->profileView()->friendsInfoSection()->rows();
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0]->titleLabel()->text(), "她的好友(2)");
    struct Case {
        size_t button;
        int32_t kind;
        const char* method;
        const char* title;
        const char* listed;
    };
    const Case cases[] = {
        {0, KNFriendsViewController::kFriends, "friends/getFriends", "李娜的好友", "王小明"},
        {1, KNFriendsViewController::kSharedFriends, "friends/getSharedFriends", "共同好友", "赵敏"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        tap(*counts[c.button]);
        settle();
        const auto list = std::dynamic_pointer_cast<KNFriendsViewController>(root->topViewController());
        ASSERT_NE(list, nullptr);
        // The cast to the friends screen succeeds for both lists. Comparing this second cast with
        // the expected kind also fails if the plain list opens as the shared one.
        EXPECT_EQ(std::dynamic_pointer_cast<KNSharedFriendsViewController>(list) != nullptr,
                  c.kind == KNFriendsViewController::kSharedFriends);
        EXPECT_EQ(list->userIdForFriend(), kLina);
        EXPECT_EQ(list->friendsType(), c.kind);
        EXPECT_EQ(list->navBar()->title(), c.title);
        ASSERT_TRUE(runUntil([&] { return !list->friends().empty(); }));
        EXPECT_EQ(sent(c.method, "userId"), std::to_string(kLina));
        // Lays the list out so that its rows are there before their texts are read; having the
        // friends loaded is not enough for that.
        list->view()->layoutIfNeeded();
        EXPECT_NE(textsOf(list->view()).find(c.listed), std::string::npos) << textsOf(list->view());
        look(std::string("home_friends_") + std::to_string(c.kind));
        root->popViewControllerAnimated(false);
        settle();
    }

    // A list the server refuses says why.
    server.failNext("friends/getFriends", server::Fault::error(10202, "用户已被封禁"));
    tap(*counts[0]);
    settle();
    const auto refused = std::dynamic_pointer_cast<KNFriendsViewController>(root->topViewController());
    ASSERT_NE(refused, nullptr);
    ASSERT_TRUE(runUntil([&] { return refused->overlayView()->status() == KNOverlayView::kStatusError; }));
    EXPECT_TRUE(refused->friends().empty());
    EXPECT_NE(refused->overlayView()->errorText().find("用户已被封禁"), std::string::npos)
        << refused->overlayView()->errorText();
}

// Each section's edit button carries a tag that selects the editor. A member with entries gets the
// list of them, one without goes straight to the form for a first entry.
TEST_F(KNNUserHomeScreenTest, TheOwnProfileSectionsOpenTheirEditorsWithTheirEntries) {
    const auto own = showHome(std::nullopt);
    choose(*own, Home::kProfilePage);
    ASSERT_NE(own->profileView(), nullptr);
    // Presses the button with the given tag, takes the screen that opened and pops it again, so
    // that the next press starts from the profile. The shared pointer keeps the editor alive after
    // the pop. Null means that there was no such button or that another kind of screen opened.
    const auto editorOf = [&](const Home& home, int32_t tag) -> std::shared_ptr<KNNProfileEditViewController> {
        for (const auto& button : home.profileView()->editButtons()) {
            if (button->tag() == tag) {
                // Lower sections lie below the screen's edge: the button's own press.
                button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
                settle();
                auto editor = std::dynamic_pointer_cast<KNNProfileEditViewController>(root->topViewController());
                root->popViewControllerAnimated(false);
                settle();
                return editor;
            }
        }
        return nullptr;
    };
    const auto editorFor = [&](int32_t tag) { return editorOf(*own, tag); };
    // The contact section has no edit control: its editor is the home's answer to tag 4 alone.
    ASSERT_EQ(own->profileView()->editButtons().size(), 4u);
    const auto basic = editorFor(1);
    ASSERT_NE(std::dynamic_pointer_cast<KNNProfileBasicInfoEditViewController>(basic), nullptr);
    EXPECT_EQ(basic->profileType(), 1);
    // The profile view is the editor's delegate and supplies its source, which is how an edit
    // finds its way back to the section. The contact editor below has no such delegate.
    EXPECT_EQ(basic->updateDelegate(), own->profileView());
    EXPECT_EQ(basic->originSource(), own->profileView()->source());
    const auto schools = editorFor(2);
    ASSERT_NE(std::dynamic_pointer_cast<KNNProfileSchoolInfoEditViewController>(schools), nullptr);
    EXPECT_EQ(schools->profileType(), 2);
    EXPECT_NE(textsOf(schools->view()).find("北京大学"), std::string::npos);
    const auto work = editorFor(3);
    ASSERT_NE(std::dynamic_pointer_cast<KNNProfileWorkInfoEditViewController>(work), nullptr);
    EXPECT_NE(textsOf(work->view()).find("凯沃科技"), std::string::npos);
    own->nativeProfileViewUpdate(*own->profileView(), 4);
    settle();
    const auto contact = std::dynamic_pointer_cast<KNNEditContactInfoViewController>(root->topViewController());
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->fields()[1]->text(), "10001");
    EXPECT_EQ(contact->updateDelegate(), nullptr);
    root->popViewControllerAnimated(false);
    settle();
    const auto interests = editorFor(5);
    ASSERT_NE(std::dynamic_pointer_cast<KNNProfileInterestEditViewController>(interests), nullptr);
    EXPECT_NE(textsOf(interests->view()).find("民谣"), std::string::npos);
    look("home_profile_own");

    // A member without schools or work places adds the first one.
    KCMainUser::sharedInstance()->setUserId(kChenjing);
    const auto empty = showHome(std::nullopt);
    choose(*empty, Home::kProfilePage);
    ASSERT_NE(empty->profileView(), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<KNNAddSchoolInfoViewController>(editorOf(*empty, 2)), nullptr);
    const auto firstWork = std::dynamic_pointer_cast<KNNEditWorkInfoViewController>(editorOf(*empty, 3));
    ASSERT_NE(firstWork, nullptr);
    // The form is marked as adding, and its type is 0 where the list editor for work has the
    // section's own number.
    EXPECT_TRUE(firstWork->addNew());
    EXPECT_EQ(firstWork->profileType(), 0);
}

// Replaces the photo viewer by a recording one to see what a tap on a small picture hands over:
// the addresses of the large pictures and the place to start from.
TEST_F(KNNUserHomeScreenTest, ANearbyStrangersNewestPhotosOpenFullScreenFromTheTappedOne) {
    // The viewer's class as the program registers it, recording what it was given.
    const KNControllerClass* real = KNControllerFactory::classNamed("KNPhotoViewController");
    // Copied and not held as a pointer, because the registration below puts another class under
    // the same name. The copy is what gets registered again at the end.
    const std::optional<KNControllerClass> kept = real ? std::optional<KNControllerClass>(*real) : std::nullopt;
    base::Array given;
    KNControllerClass viewer;
    viewer.name = "KNPhotoViewController";
    // The key is the initialiser's full name with its two arguments. They arrive in that order:
    // first the addresses, then the index.
    viewer.initialisers.emplace("initWithPhotoUrlStrings:initialPageIndex:", [&given](const base::Array& arguments) {
        given = arguments;
        return KNControllerClass::ScreenPtr(KNBaseViewController::make<KNBaseViewController>());
    });
    KNControllerFactory::registerClass(viewer);

    auto home = KNBaseViewController::make<Home>();
    home->initWithUserId(kChenjing);
    home->setIsNeedShowNearbyUserProfile(true);
    root = ui::NavigationController::create(home);
    root->setNavigationBarHidden(true, false);
    KSAppDelegate::sharedInstance()->window()->setRootViewController(root);
    answered();
    shownPage(*home);
    ASSERT_EQ(home->pageId(), Home::kProfilePage);
    ASSERT_NE(home->profileView(), nullptr);
    const auto block = home->profileView()->nearbyPhotos();
    ASSERT_NE(block, nullptr);
    const auto& photos = block->gridView()->cells();
    ASSERT_EQ(photos.size(), 2u);
    const auto pictureOf = [&](size_t i) {
        return std::static_pointer_cast<KNNearbyPhotoGirdCell>(photos[i])->photoImageView()->image();
    };
    // The small pictures load in the background, so both are waited for before the window is
    // pictured.
    EXPECT_TRUE(runUntil([&] { return pictureOf(0) && pictureOf(1); }));
    look("home_nearby_photos");
    tap(*photos[1]);
    settle();
    ASSERT_EQ(given.size(), 2u);
    ASSERT_EQ(given[0].asArray().size(), 2u);
    // The large picture where there is one, else the main one.
    EXPECT_NE(given[0].asArray()[0].asString().value_or("").find("/photo/new_501_large.jpg"), std::string::npos);
    EXPECT_NE(given[0].asArray()[1].asString().value_or("").find("/photo/new_502_main.jpg"), std::string::npos);
    // Counted from zero: the second picture was tapped, so the viewer starts at 1, while the first
    // address is still in the list to page back to.
    EXPECT_EQ(given[1], base::Value(int64_t{1}));
    if (kept) {
        KNControllerFactory::registerClass(*kept);
    }
}

// A check-in must open the list of places first, and leaving that list must send nothing.
TEST_F(KNNUserHomeScreenTest, TheOwnHomesCheckInAsksForThePlaceFirst) {
    KNPlacePicker::registerClass();
    const auto own = showHome(std::nullopt);
    own->run(Home::Action::CheckIn);
    settle();
    // The list is shown on the program's modal stack and not on the home's navigation, so that is
    // where it is looked for.
    const auto screens = KSAppDelegate::sharedInstance()->modalStack()->viewControllers();
    ASSERT_EQ(screens.size(), 1u);
    const auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(screens.back());
    ASSERT_NE(navigation, nullptr);
    const auto places = KNPlacePicker::screenOf(navigation->topViewController());
    ASSERT_NE(places, nullptr) << "the place list, not the publisher";
    // Closing the list leaves the home as it was.
    places->backButtonAction();
    settle();
    EXPECT_TRUE(KSAppDelegate::sharedInstance()->modalStack()->viewControllers().empty());
    // Going back is not a choice, so no check-in may have reached the server.
    EXPECT_EQ(callsOf("place/checkin"), 0u);
}

TEST_F(KNNUserHomeScreenTest, TheNameStripsQRButtonOpensTheMembersCard) {
    const auto home = showHome(kLina);
    const auto& button = home->metrixButton();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isHidden());
    // Ten points from the top and from the right edge: 36 less the width of 26 leaves 10. On a
    // screen 320 wide the button runs from 284 to 310.
    EXPECT_EQ(button->frame(), gfx::Rect(gfx::Screen::size().width - 36, 10, 26, 26));
    EXPECT_EQ(button->userName(), "李娜");
    tap(*button);
    settle();
    const auto card = std::dynamic_pointer_cast<KNMyMetrixCodeController>(root->topViewController());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->currentUid(), kLina);
    EXPECT_EQ(card->navBar()->title(), "李娜的二维码");
    // The school comes with a request of the card's own, after the card is already on screen, so
    // the label is waited for.
    ASSERT_TRUE(runUntil([&] { return !card->schoolDescriptionLabel()->text().empty(); }));
    EXPECT_EQ(sent("user/getInfoForPrivate", "uid"), std::to_string(kLina));
    EXPECT_EQ(card->schoolDescriptionLabel()->text(), "复旦大学") << "her last school, she has no work place";
    look("home_qr_card");

    // The code reads back as the member's card link.
    const gfx::ImagePtr code = card->qrCodeView()->image();
    ASSERT_NE(code, nullptr);
    const std::string link = KNMyMetrixCodeController::cardLink(kLina);
    // The picture is decoded again instead of being compared by its pixels, so the check is on
    // what a scanner would get.
    EXPECT_EQ(gfx::QRCode::read(*code), link);
    EXPECT_NE(link.find("/qr/profile/200000002"), std::string::npos);
}

// The card waits for its code: the server's picture, else (refused, no address, a picture that does not load)
// the code drawn here; either reads back as the card link, and only then can the card be saved, once, with the
// album's real answer.
TEST_F(KNNUserHomeScreenTest, TheCardShowsTheServersCodeOrItsOwnAndSavesOnce) {
    // The fault says how the request for the code fails, with none for a good answer. The album
    // switch and the message belong to the save that follows.
    struct Case {
        const char* what;
        std::optional<server::Fault> fault;
        bool albumOpen;
        const char* message;
    };
    // Only the refused case also closes the album. Its failed save comes from the album and not
    // from the code, which is drawn and reads back as in the other cases.
    const Case cases[] = {
        {"the server's picture", std::nullopt, true, "已保存到相册！"},
        {"refused", server::Fault::error(20000, "稍后再试"), false, "保存失败，请允许访问相册"},
        {"no address", server::Fault::body(R"({"two_div_code_url":[]})"), true, "已保存到相册！"},
        {"a picture that is not there",
         server::Fault::body(R"({"two_div_code_url":["http://127.0.0.1:1/none.png","x"]})"), true, "已保存到相册！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device::PhotoLibrary::reset();
        // The folder's name holds the process id, so that test runs side by side do not share an
        // album. It is emptied for each case, since the number of saved pictures is checked.
        const auto album = std::filesystem::temp_directory_path() / ("qr-card-album-" + std::to_string(::getpid()));
        std::filesystem::remove_all(album);
        std::filesystem::create_directories(album);
        device::PhotoLibrary::setRoot(album);
        device::PhotoLibrary::setAuthorized(c.albumOpen);
        // The code is asked for when the card opens, so the fault has to be waiting before the
        // button is tapped.
        if (c.fault) {
            server.failNext("user/getTwoDivCodeUrl", *c.fault);
        }
        const auto home = showHome(kLina);
        tap(*home->metrixButton());
        settle();
        const auto card = std::dynamic_pointer_cast<KNMyMetrixCodeController>(root->topViewController());
        ASSERT_NE(card, nullptr);
        const auto& save = card->navBar()->rightButton();
        // Loading ends with either kind of code in place. Until then the card could still lack its
        // picture, and saving would not be open.
        ASSERT_TRUE(runUntil([&] { return !card->isLoading(); }));
        settle();
        EXPECT_EQ(sent("user/getTwoDivCodeUrl", "uid"), std::to_string(kLina));
        ASSERT_NE(card->qrCodeView()->image(), nullptr);
        EXPECT_EQ(gfx::QRCode::read(*card->qrCodeView()->image()), KNMyMetrixCodeController::cardLink(kLina));
        EXPECT_EQ(card->overlayView()->status(), KNOverlayView::kStatusNone);
        EXPECT_TRUE(save->isEnabled());
        if (!c.fault) {
            look("home_qr_card_server_code");
        }
        // Called directly, as the bar's button would. The button must be disabled as soon as the
        // call returns, which keeps a second tap from saving the card again.
        card->saveCard();
        EXPECT_FALSE(save->isEnabled()) << "one save";
        bool shown = false;
        // More than one notice may be over the card, so it is enough that one of them has the
        // expected text.
        for (const auto& hud : ui::HUD::allHUDsForView(*card->card())) {
            shown = shown || hud->labelText() == c.message;
        }
        EXPECT_TRUE(shown) << c.message;
        // The album itself is counted next to the message: one picture if access was allowed, none
        // if not.
        EXPECT_EQ(device::PhotoLibrary::assets(device::PhotoLibrary::kSavedPhotosAlbum).size(), c.albumOpen ? 1u : 0u);
        root->popToRootViewControllerAnimated(false);
        settle();
    }
    // The photo library's settings are shared by the program, so the test's folder and access are
    // cleared at the end.
    device::PhotoLibrary::reset();
}

} // namespace
