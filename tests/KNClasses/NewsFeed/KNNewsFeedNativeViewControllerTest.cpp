// The news feed screen: cache first then the server, list switching, the last row, likes, the publish bar and
// the quick-refresh button, and the mended faults of its lists.

#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KCCommon/KCMainUser.h"
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Components/Browser/KNWebViewController.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSentComment.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"

#include "KCCommon/SocketCenter/Socket/Core/KNDispatchCenter.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedComment.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedVoice.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/RichText/KNNElementIcon.h"
#include "tests/KNClasses/NewsFeed/FeedScreenFixture.h"
#include "tests/platform/ui/ViewSearch.h"
#include "tests/support/ClientReset.h"

#include "platform/base/Json.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Snapshot.h"

#include <filesystem>

#include "KCCommon/KCMainSendQueue.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAdvertFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include <gtest/gtest.h>

namespace {

using testsupport::buttonTitled;

using feedtest::FeedScreenTest;

// A cached or served feed of 李娜 with the given id.
base::Value feed(int64_t id, int32_t type = 502) {
    // The source id is the feed id plus one, so code that takes one for the other shows up:
    // feed(9003) carries source_id 9004. The like block has the gid "status_9003" with a count of
    // 0 and no like from the member.
    return base::Value(base::Dictionary{{"id", base::Value(id)},
                                        {"type", base::Value(int64_t{type})},
                                        {"source_id", base::Value(id + 1)},
                                        {"actor_id", base::Value(int64_t{200000002})},
                                        {"name", "李娜"},
                                        {"head_url", "http://img/head/200000002_head.jpg"},
                                        {"time", base::Value(int64_t{1355065800000})},
                                        {"title", "缓存的状态"},
                                        {"like", base::Value(base::Dictionary{{"gid", "status_" + std::to_string(id)},
                                                                              {"count", base::Value(int64_t{0})},
                                                                              {"is_like", base::Value(int64_t{0})}})}});
}

// Adds to FeedScreenTest the steps that most tests here begin with: open() puts the screen into a
// window, and idle() waits until its first page is in and the list stands still. Rows that should
// be found in the cache must be stored with cache() before open(), because the screen reads them
// on its own as it starts.
class KNNewsFeedNativeViewControllerTest : public FeedScreenTest {
protected:
    // The parameters go in before show(), so the screen has them by the time it enters the
    // navigation stack. Without an argument it gets a null value, the plain opening. Each call
    // replaces the stack held in navigation.
    std::shared_ptr<KNNewsFeedNativeViewController> open(const base::Value& params = base::Value()) {
        auto screen = KNBaseViewController::make<KNNewsFeedNativeViewController>();
        screen->initWithParams(params);
        navigation = show(screen);
        return screen;
    }
    // Stores one feed per id, in the order given. The default category 100 is the page id that the
    // screen reports for the first row of its menu, so these rows belong to the list a plain
    // opening shows.
    void cache(std::initializer_list<int64_t> ids, int category = 100) {
        base::Array feeds;
        for (const int64_t id : ids) {
            feeds.push_back(feed(id));
        }
        store()->insertRecords(base::Value(base::Dictionary{{"feed_list", base::Value(std::move(feeds))}}), category,
                               true);
    }
    // Until the screen's first refresh has ended and the header has closed.
    void idle(KNNewsFeedNativeViewController& screen) {
        // Both conditions are needed: isFirstTime() can already be false once the request has gone
        // out, while isLoadingData() tells when the page has ended. A failed ASSERT leaves only
        // this helper, not the test that called it, so the test body still runs on after the
        // failure is recorded.
        ASSERT_TRUE(runUntil([&] { return !screen.isFirstTime() && !screen.feedModel()->isLoadingData(); }));
        settle();
        // The whole feed's top and bottom adverts come in after the page, with a slide of the list.
        if (screen.curPageId() == KNNewsFeedNativeViewController::kAllFeeds && callsOf("user/getBar") > 0) {
            // The result is dropped on purpose of the wait being optional: a list that doesn't
            // reach exactly two advert rows uses up the time limit, and the helper then goes on
            // without failing the test.
            runUntil([&] { return advertRows(screen) == 2; }, 5.0);
            settle();
        }
        // Waits for the longer of the two times. The header's closing time decides only when it is
        // above 0.5: a value of 0.7 would give 0.8, while 0.3 would still give 0.6.
        advanceBy(std::max(KVRefreshTableHeaderView::kCloseSeconds + 0.1, 0.6));
    }
    // Tells adverts from other feeds by their class: the cast gives null for a row of another
    // kind, which adds nothing. The rows are walked afresh on each call, so it can be polled while
    // the list is still changing.
    static size_t advertRows(KNNewsFeedNativeViewController& screen) {
        size_t adverts = 0;
        for (size_t row = 0; row < screen.feedModel()->rowCount(); ++row) {
            adverts +=
                std::dynamic_pointer_cast<KNNAdvertFeedItem>(screen.feedModel()->feedAtIndex(static_cast<int64_t>(row)))
                    ? 1
                    : 0;
        }
        return adverts;
    }

    // The stack made by the last open(), kept so that a test can push a screen over the feed, pop
    // it, or look at what is on top. It is null until open() has run.
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(KNNewsFeedNativeViewControllerTest, ShowsCachedRowsThenAsksTheServer) {
    cache({9003, 9002, 9001});
    // Read before the screen opens, because the request can go out while it opens. Read later, the
    // count could already include that request, and waitForCall() would then wait for a second
    // one.
    const size_t before = callsOf("feed/get");
    auto screen = open();
    // Either outcome ends the wait. The refresh follows the cache read closely, so the three
    // cached rows need not still be there at the moment the condition is checked.
    ASSERT_TRUE(runUntil([&] { return screen->feedModel()->rowCount() == 3 || callsOf("feed/get") > before; }));
    // The first cache read pulls the table down and starts the refresh from the server.
    waitForCall("feed/get", before);
    EXPECT_EQ(sent("feed/get", "page"), "1");
    EXPECT_FALSE(screen->isFirstTime());
    idle(*screen);
    writePicture(*window, "news_feed");
}

// The web engine is warmed once the feed's first page has come, and again each time the feed shows after it.
TEST_F(KNNewsFeedNativeViewControllerTest, ThePagesAreWarmedAfterTheFirstPageAndWhenTheFeedShowsAgain) {
    struct Pages final : KSShellPages {
        void warmPages() override { ++warmed; }
        int warmed = 0;
    };
    const auto pages = std::make_shared<Pages>();
    // Installed before the screen opens, so that no warm-up is missed. From here on the count goes
    // 0 after opening, 1 after the first page, 1 while another screen covers the feed, and 2 once
    // the feed is back.
    KSShellPages::install(pages);
    auto screen = open();
    EXPECT_EQ(pages->warmed, 0);
    idle(*screen);
    EXPECT_EQ(pages->warmed, 1);
    // Covering the feed must not warm the pages; only its return does. The time given after the
    // push lets a wrongly started warm-up show itself before the count is read.
    navigation->pushViewController(KNBaseViewController::make<KNBaseViewController>(), false);
    advanceBy(1.0);
    EXPECT_EQ(pages->warmed, 1);
    navigation->popViewControllerAnimated(false);
    advanceBy(1.0);
    EXPECT_EQ(pages->warmed, 2);
    KSShellPages::install(nullptr);
}

// The root container keeps the feed in a stack that a finger could slide aside; on the feed the list takes the drag.
TEST_F(KNNewsFeedNativeViewControllerTest, ItsStackSlidesOnlyUnderAFingerOnTheBar) {
    // Built by hand instead of with open(), since the test needs a KNNavigationController as the
    // stack and must read its gesture type before the feed is shown. The type starts as the whole
    // view and becomes the top strip only after the stack is in the window, so it is the showing
    // that changes it.
    auto screen = KNBaseViewController::make<KNNewsFeedNativeViewController>();
    screen->initWithParams(base::Value());
    auto stack = KNNavigationController::createWithCustomRoot(screen);
    ASSERT_EQ(stack->panGestureType(), KNNavigationController::kPanGestureWholeView);
    window->setRootViewController(stack);
    runUntilIdle();
    EXPECT_EQ(stack->panGestureType(), KNNavigationController::kPanGestureTopStrip);
}

TEST_F(KNNewsFeedNativeViewControllerTest, AnEmptyCacheGoesToTheServerAtOnce) {
    const size_t before = callsOf("feed/get");
    auto screen = open();
    waitForCall("feed/get", before);
    EXPECT_FALSE(screen->isFirstTime());
    // A screen without an overlay counts as status 0 here, so the check holds both when there is
    // no overlay and when there is one in a status other than 2.
    EXPECT_NE(screen->overlayView() ? screen->overlayView()->status() : 0, 2);
}

// Menu rows 0, 1 and 2 lead to the pages 100, 108 and 101. Rows 0 and 1 also write "time_order",
// as false and true, while row 2 leaves it alone. The rows are chosen in the order 1, 2, 0, so the
// flag is seen being set, then kept, then cleared.
TEST_F(KNNewsFeedNativeViewControllerTest, MenuChoiceStoresTheOrderAndSwitchesLists) {
    auto screen = open();
    idle(*screen);
    // The test picks rows 0 to 2, so a shorter menu has to stop it here; otherwise a missing row
    // would be ignored like index 99 below and the later checks would mislead.
    ASSERT_GE(screen->extendItems().size(), 3u);
    screen->navigationExtendViewControllerDidSelectIndex(*screen->extendViewController(), 1);
    EXPECT_EQ(screen->curPageId(), 108);
    EXPECT_TRUE(base::UserDefaults::standardUserDefaults().boolForKey("time_order"));
    EXPECT_EQ(screen->title(), "新鲜事");
    screen->navigationExtendViewControllerDidSelectIndex(*screen->extendViewController(), 2);
    EXPECT_EQ(screen->curPageId(), 101);
    // Not a list of the whole feed: the order stays as chosen.
    EXPECT_TRUE(base::UserDefaults::standardUserDefaults().boolForKey("time_order"));
    screen->navigationExtendViewControllerDidSelectIndex(*screen->extendViewController(), 0);
    EXPECT_FALSE(base::UserDefaults::standardUserDefaults().boolForKey("time_order"));
    // An index past the menu is ignored.
    screen->navigationExtendViewControllerDidSelectIndex(*screen->extendViewController(), 99);
    EXPECT_EQ(screen->curPageId(), 100);
}

// The pushed number is a menu position, not a page id: position 2 opens page 101. The unknown
// positions 50 and -1 are tried while 101 is showing, so a fall back to the first row would be
// seen as page 100.
TEST_F(KNNewsFeedNativeViewControllerTest, PushedParametersOpenTheSpecialFocusAndIgnoreUnknownPositions) {
    auto screen = open(base::Value(base::Dictionary{{"NewFeedPushTypeKey", base::Value(int64_t{2})}}));
    EXPECT_EQ(screen->curPageId(), 101);
    EXPECT_EQ(screen->currentExtendItemIndex(), 2u);
    idle(*screen);
    screen->refreshWithParams(base::Value(base::Dictionary{{"NewFeedPushTypeKey", base::Value(int64_t{50})}}));
    EXPECT_EQ(screen->curPageId(), 101);
    screen->refreshWithParams(base::Value(base::Dictionary{{"NewFeedPushTypeKey", base::Value(int64_t{-1})}}));
    EXPECT_EQ(screen->curPageId(), 101);
}

TEST_F(KNNewsFeedNativeViewControllerTest, LikesChangeTheItemAtOnceAndAnUnlikeAtZeroClearsTheFlag) {
    auto screen = open();
    idle(*screen);
    // The item is not put into the screen's list. The action changes the object it is given, so
    // the flag and the count can be read from it directly, before the server has answered.
    auto item = std::make_shared<KNNNewsFeedItemBase>(502);
    item->setUserId(200000002);
    item->setGid("status_77");
    const size_t likes = callsOf("like/addUser");
    screen->newsFeedTableCellAction(22, item);
    EXPECT_EQ(item->is_like(), 1);
    EXPECT_EQ(item->like_count(), 1);
    waitForCall("like/addUser", likes);
    EXPECT_EQ(sent("like/addUser", "gid_str"), "status_77");
    EXPECT_EQ(sent("like/addUser", "owner_id"), "200000002");
    // Liking again only reloads.
    screen->newsFeedTableCellAction(22, item);
    EXPECT_EQ(item->like_count(), 1);

    // Makes the count and the flag disagree: nobody likes the feed, yet the member's like is still
    // set. The unlike has to clear the flag without taking the count down to -1.
    item->setLike_count(0);
    const size_t removals = callsOf("like/removeUser");
    screen->newsFeedTableCellAction(23, item);
    EXPECT_EQ(item->is_like(), 0);
    EXPECT_EQ(item->like_count(), 0);
    waitForCall("like/removeUser", removals);
    // Checked only after the unlike has reached the server. The second like came earlier, so a
    // request sent for it would have had time to arrive; one call in all shows that it sent none.
    EXPECT_EQ(callsOf("like/addUser"), likes + 1);
}

TEST_F(KNNewsFeedNativeViewControllerTest, DragsSlideThePublishBarAndReleasesSnapIt) {
    auto screen = open();
    idle(*screen);
    auto& table = *screen->tableView();
    // Taller than the list's own 460 points, so there is content to scroll once the bar is out of
    // the way.
    table.setContentSize({320, 3000});
    const auto& bar = screen->publishView();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->frame().y(), 44);
    // The list starts right below the bar's strip, at 44 + 44 = 88, and takes the rest of the
    // height: 568 - 20 - 44 - 44 = 460.
    EXPECT_EQ(table.frame(), gfx::Rect(0, 88, 320, 568 - 20 - 44 - 44));

    // The bar takes the drag first. Moving the content by 10 lifts the bar from 44 to 34 and the
    // list from 88 to 78, and the offset is put back to 0, so the rows move with the finger but
    // the list has not scrolled.
    screen->scrollViewWillBeginDragging(table);
    table.setContentOffset({0, 10});
    // The bar moves up by 10 while the content stands still.
    EXPECT_EQ(bar->frame().y(), 34);
    EXPECT_EQ(table.contentOffset().y, 0);
    EXPECT_EQ(table.frame().y(), 78);
    screen->scrollViewDidEndDragging(table, false);
    advanceBy(0.31);
    // Released at 34 (more than 21): back to 44.
    EXPECT_EQ(bar->frame().y(), 44);

    screen->scrollViewWillBeginDragging(table);
    // Six steps of 10 make 60, more than the 47 the bar can travel from 44 to -3. Four steps bring
    // it to 4, the fifth stops it at -3, and the sixth is left for the content. Each step adds to
    // the current offset because the screen resets it while the bar is moving.
    for (int step = 0; step < 6; ++step) {
        table.setContentOffset({0, table.contentOffset().y + 10});
    }
    // Pushed away to -3 before the content moves.
    EXPECT_EQ(bar->frame().y(), -3);
    EXPECT_GT(table.contentOffset().y, 0);
    // Released at -3, below the limit of 21, so the bar stays away instead of coming back as it
    // did from 34.
    screen->scrollViewDidEndDragging(table, false);
    advanceBy(0.31);
    EXPECT_EQ(bar->frame().y(), -3);

    // No time is advanced before the checks, so the bar and the list must be in their places when
    // the call returns.
    screen->showPublishView(true, false);
    EXPECT_EQ(bar->frame().y(), 44);
    EXPECT_EQ(table.frame(), gfx::Rect(0, 88, 320, 568 - 108));
}

TEST_F(KNNewsFeedNativeViewControllerTest, TheQuickRefreshButtonStaysInsideTheView) {
    auto screen = open();
    idle(*screen);
    const gfx::Rect bounds = screen->view()->bounds();
    // A frame reaching past the right and bottom edges is moved back by its own size: in a view
    // 320 wide, x goes from 300 to 280. At the left the limit is 0, but at the top it is 44, so y
    // 10 becomes 44. A frame that fits comes back unchanged.
    EXPECT_EQ(screen->calculateNewRefreshButtonFrame({300, 600, 40, 40}),
              gfx::Rect(bounds.width() - 40, bounds.height() - 40, 40, 40));
    EXPECT_EQ(screen->calculateNewRefreshButtonFrame({-20, 10, 40, 40}), gfx::Rect(0, 44, 40, 40));
    EXPECT_EQ(screen->calculateNewRefreshButtonFrame({100, 200, 40, 40}), gfx::Rect(100, 200, 40, 40));
}

TEST_F(KNNewsFeedNativeViewControllerTest, AQuickRefreshWithTheMenuOpenOnlyClosesIt) {
    auto screen = open();
    idle(*screen);
    screen->navBar()->setIsExpand(true);
    const size_t before = callsOf("feed/get");
    // With the menu open the call only closes it: the button's animation doesn't start, and
    // settle() gives a request the chance to show before the count is compared. As none was sent,
    // the same count serves for the second call, which does refresh.
    screen->quickRefreshAction();
    EXPECT_FALSE(screen->navBar()->isExpand());
    EXPECT_TRUE(screen->isFreshButtonAniEnd());
    settle();
    EXPECT_EQ(callsOf("feed/get"), before);

    screen->quickRefreshAction();
    EXPECT_FALSE(screen->isFreshButtonAniEnd());
    waitForCall("feed/get", before);
    ASSERT_TRUE(runUntil([&] { return screen->isFreshButtonAniEnd(); }));
}

TEST_F(KNNewsFeedNativeViewControllerTest, AnnouncementsFromTheChatThreadShowTheirCountOnTheMainThread) {
    auto screen = open();
    idle(*screen);
    std::vector<int64_t> counts;
    std::vector<bool> onMain;
    // The handler only records, and the checks come later on the test's side. The thread has to be
    // noted inside the handler, as that is what is being tested. A notice without a number is kept
    // as -1, so it spoils the result instead of vanishing.
    auto tips = base::NotificationCenter::defaultCenter().addObserver(
        kMainCatalogTipNumNotification, [&](const base::Notification& notice) {
            counts.push_back(notice.userInfo()["tipNum"].asInt64().value_or(-1));
            onMain.push_back(base::mainQueue().isCurrent());
        });
    const auto dispatcher = KNDispatchCenter::sharedInstance();
    for (int i = 0; i < 3; ++i) {
        dispatcher->filterAndDispatch(base::Value(base::Dictionary{
            {"message", base::Value(base::Dictionary{{"type", "normal"}, {"feed", "true"}})},
            {"feed", base::Value(base::Dictionary{{"id", base::Value(int64_t{900 + i})}, {"isfocus", "false"}})}}));
    }
    // The dispatcher finishes its work before the main thread is given time to handle the notices.
    // The first two counts are left unchecked, since they depend on how far it had got; only the
    // last is certain to be 3.
    dispatcher->drain();
    ASSERT_TRUE(runUntil([&] { return counts.size() == 3; }));
    // Each notice is handled on the main thread and counts what the dispatcher holds by then.
    EXPECT_EQ(counts.back(), 3);
    EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(screen->hasNewsFeedRemind());
    ASSERT_TRUE(screen->remindAnimationImageView()->layer()->animationForKey("newsfeed_remind"));
    // Kept for the signed-in member only.
    ASSERT_TRUE(screen->newsFeedBarData());
    EXPECT_EQ(screen->newsFeedBarData()->size(), 3u);
    EXPECT_TRUE(base::UserDefaults::standardUserDefaults().objectForKey("kNNewsFeedBarKey").isNull());

    // A refresh takes the reminder back.
    screen->handleEventBeforeRefresh(false);
    EXPECT_FALSE(screen->hasNewsFeedRemind());
    EXPECT_FALSE(screen->newsFeedBarData());
    EXPECT_TRUE(dispatcher->newsFeedData().empty());
    EXPECT_FALSE(screen->remindAnimationImageView()->layer()->animationForKey("newsfeed_remind"));
    // The dispatcher is shared by the whole process, so it is dropped here together with whatever
    // it still holds.
    KNDispatchCenter::destory();
}

TEST_F(KNNewsFeedNativeViewControllerTest, TheNotificationBarIsReadyAgainThreeMinutesAfterTheLastHide) {
    auto screen = open();
    idle(*screen);
    const auto bar = screen->notificationButton();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->alpha(), 0);
    // A loaded page hid the bar: the time-out is pending and the bar is off.
    ASSERT_TRUE(screen->isNotificationTimeOutPending());
    EXPECT_FALSE(bar->bFunctionEnabled());

    // Two hides 100 s apart leave one time-out, 180 s after the second.
    screen->onClickNotificationCancelButton();
    // Counting from the first hide, the second comes at 100 and its time-out ends at 280. At 279
    // the bar is still off, though a time-out left over from the first hide would have ended at
    // 180. Two seconds more, at 281, the bar is ready.
    advanceBy(100);
    screen->onClickNotificationCancelButton();
    advanceBy(179);
    EXPECT_FALSE(bar->bFunctionEnabled());
    // Set at 279, just before the time-out ends, so that the count of 2 read afterwards can only
    // come from the time-out itself.
    screen->setNewsFeedBarData(base::Array{base::Value(int64_t{901}), base::Value(int64_t{902})});
    advanceBy(2);
    EXPECT_TRUE(bar->bFunctionEnabled());
    EXPECT_FALSE(screen->isNotificationTimeOutPending());
    EXPECT_EQ(bar->notificationCountBackup(), 2) << "the time-out keeps the count it saw";

    // A tap on the bar shows the whole feed again and empties the kept announcements.
    screen->onClickNotifyBtn();
    EXPECT_EQ(bar->titleForState(ui::ControlStateNormal), "更新中...");
    EXPECT_FALSE(screen->newsFeedBarData());
    EXPECT_EQ(bar->notificationCountBackup(), 0);
    // The tap has started a refresh; it is allowed to end before the test lets the screen go.
    idle(*screen);
}

TEST_F(KNNewsFeedNativeViewControllerTest, CommentParametersByFeedKind) {
    struct Case {
        int32_t type;
        int64_t kind;
        std::string idKey;
        std::string ownerKey;
    };
    // Each row gives a feed type, the comment kind expected for it, and the names under which the
    // source id and the owner are sent. Those names differ from kind to kind: type 2032 uses "id"
    // and "user_id", type 8026 "pid" and "uid".
    const Case cases[] = {{2032, 3, "id", "user_id"},
                          {8027, 14, "id", "user_id"},
                          {503, 15, "status_id", "owner_id"},
                          {2109, 4, "status_id", "owner_id"},
                          {580, 10, "status_id", "owner_id"},
                          {8026, 13, "pid", "uid"},
                          {709, 0, "aid", "uid"},
                          {2038, 1, "pid", "uid"},
                          {1101, 5, "cid", "uid"},
                          {1104, 6, "id", "owner_id"},
                          {1105, 7, "want_to_id", "owner_id"},
                          {601, 2, "id", "user_id"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        KNNNewsFeedItemBase item(c.type);
        // The three ids differ so that a mix-up shows: the source id 22 must go out under the
        // kind's own key, and the feed id 11 only as "cell_feed_id", by which the row is found
        // again after the send.
        item.setFeedId(11);
        item.setFeedSourceId(22);
        item.setUserId(600100001);
        const auto params = KNNewsFeedNativeViewController::publishParams(item, {0, 100, 320, 80});
        EXPECT_EQ(params.find("comment_type").asInt64(), c.kind);
        EXPECT_EQ(params.find(c.idKey).asInt64(), 22);
        EXPECT_EQ(params.find(c.ownerKey).asInt64(), 600100001);
        // The bottom edge of the cell: y 100 plus height 80 gives 180.
        EXPECT_EQ(params.find("offset_bottom").asInt64(), 180);
        EXPECT_EQ(params.find("cell_feed_id").asInt64(), 11);
        EXPECT_TRUE(params.find("isPage").asBool().value_or(false));
    }
}

TEST_F(KNNewsFeedNativeViewControllerTest, ACommentWrittenInTheListReachesTheStandInAndShowsUnderTheFeed) {
    testsupport::restart<KCMainSendQueue>();
    auto screen = open();
    idle(*screen);
    auto status = std::make_shared<KNNSimpleFeedItem>(503);
    status->setFeedId(4242);
    // Too large for 32 bits, so a narrowing anywhere on the way to the bar or the request would
    // change the number.
    status->setFeedSourceId(3000000000101);
    status->setUserId(200000001);
    // The status must be in the screen's own list, because a sent comment finds its feed there by
    // the cell's feed id. Putting it in by hand keeps the test free of what the server's page
    // holds.
    screen->feedModel()->resultAry().insert(screen->feedModel()->resultAry().begin(), KNNNewsFeedItemPtr(status));
    screen->newsFeedTableCellActionCellFrame(4, status, {0, 0, 320, 100});
    ASSERT_TRUE(screen->miniPublisher());
    // The bar targets the status and its owner.
    EXPECT_EQ(screen->miniPublisher()->query().find("status_id").asInt64(), 3000000000101);
    EXPECT_EQ(screen->miniPublisher()->query().find("owner_id").asInt64(), 200000001);
    EXPECT_EQ(screen->publishView()->frame().y(), 44 - KNNPublishView::kHeight);
    advanceBy(0.5);
    // The tap needs a point in the window, so the field's bounds are converted with a null target.
    // This is done after the time advanced above, when the bar has had time to reach its place.
    const gfx::Rect field = screen->miniPublisher()->growingTextView()->convertRectTo(
        screen->miniPublisher()->growingTextView()->bounds(), nullptr);
    input().tap({field.midX(), field.midY()});
    runUntilIdle();
    ui::Keyboard::sharedInstance().typeText("我也去过");
    runUntilIdle();
    // A friend picked in the bar's @-picker reaches the screen and is counted with the send.
    KCMainUser::sharedInstance()->setSample(1);
    // Emptied first, so that an "at" record found below belongs to this send.
    KNStatistician::sharedStatistican()->clearForTesting();
    const base::Value picked(base::Array{base::Value(base::Dictionary{{"200000002", "李娜"}})});
    screen->miniPublisher()->atFriendFinished(&picked, true);
    EXPECT_EQ(screen->atFriendsInfo().size(), 1u);
    const size_t before = callsOf("status/addComment");
    screen->miniPublisher()->sendButtonAction();
    waitForCall("status/addComment", before);
    // Stays empty if no "at" record was buffered, and then the checks on its fields fail. With
    // several, the last one counts.
    base::Dictionary atRecord;
    for (const auto& record : KNStatistician::sharedStatistican()->bufferedRecords()) {
        if (record.find("identifier").asString() == "at") {
            atRecord = record.asDictionary();
        }
    }
    EXPECT_EQ(atRecord.find("extra1").asString(), KNPageIdentity::pageIDWithSource(*screen));
    EXPECT_EQ(atRecord.find("expand").asString(), "200000002");
    EXPECT_TRUE(screen->atFriendsInfo().empty());
    EXPECT_EQ(sent("status/addComment", "status_id"), "3000000000101");
    EXPECT_EQ(sent("status/addComment", "content"), "我也去过");
    ASSERT_TRUE(status->comments());
    ASSERT_EQ(status->comments()->size(), 1u);
    EXPECT_EQ(status->commentsCount(), 1);
    const auto& content = status->comments()->front()->content();
    ASSERT_TRUE(content && content->richData());
    EXPECT_EQ(content->richData()->back()->text(), "我也去过");
    // The sent comment closes the bar: it fades out and leaves the screen, and the row is redrawn.
    const std::weak_ptr<KNMiniPublisherView> bar = screen->miniPublisher();
    advanceBy(1.0);
    // The screen still holds the bar after it has left the view, so only its missing superview
    // shows that it was closed. The weak pointer makes sure the test itself isn't what keeps it
    // alive.
    ASSERT_FALSE(bar.expired());
    EXPECT_EQ(bar.lock()->superview(), nullptr);
    EXPECT_FALSE(ui::Keyboard::sharedInstance().isVisible());
    EXPECT_FALSE(screen->isTableViewNeedUpdate());
}

TEST_F(KNNewsFeedNativeViewControllerTest, ASentCommentShowsInTheSummaryAsTheNewestWithItsVoiceAndWhisper) {
    auto screen = open();
    idle(*screen);
    auto status = std::make_shared<KNNSimpleFeedItem>(503);
    status->setFeedId(4343);
    // The two earlier comments carry only a user id, 1 and 2, which is enough to see which of them
    // stays.
    const auto older = [](int64_t id) {
        auto comment = std::make_shared<KNNNewsFeedComment>();
        comment->setUserId(id);
        return comment;
    };
    status->setComments(KNNNewsFeedFooterParts::Comments{older(1), older(2)});
    status->setCommentsCount(2);
    screen->feedModel()->resultAry().insert(screen->feedModel()->resultAry().begin(), KNNNewsFeedItemPtr(status));

    // A whispered voice reply: the summary keeps the oldest comment and shows the new one after it.
    screen->onClickMiniPublisherSendButton(
        base::Dictionary{{"content", "回复李娜: 这是一条语音评论。"},
                         {"voice_url", "voice/reply.spx"},
                         {"voice_length", base::Value(int64_t{4})}},
        base::Dictionary{{"cell_feed_id", base::Value(int64_t{4343})}, {"whisper", base::Value(int64_t{1})}});
    ASSERT_TRUE(status->comments());
    // The summary still has two entries although the feed now has three comments: 1 stays, 2 gives
    // way, and the new one comes last. The total is counted apart from the entries shown, so it
    // goes from 2 to 3.
    ASSERT_EQ(status->comments()->size(), 2u);
    EXPECT_EQ(status->comments()->front()->userId(), 1);
    EXPECT_EQ(status->commentsCount(), 3);
    const auto& added = status->comments()->back();
    ASSERT_TRUE(added->voice());
    EXPECT_EQ(added->voice()->voiceUrl(), "voice/reply.spx");
    const std::string shown = added->content()->richText();
    EXPECT_NE(shown.find("回复李娜: "), std::string::npos);
    EXPECT_EQ(shown.find("这是一条语音评论。"), std::string::npos) << "the stock words give way to the voice";
    // The lock and the whisper words are expected as the second and third pieces, after the
    // opening words of the reply, so there must be at least three before they are indexed.
    const auto& pieces = *added->content()->richData();
    ASSERT_GE(pieces.size(), 3u);
    const auto lock = std::dynamic_pointer_cast<KNNElementIcon>(pieces[1]);
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->iconName(), "lock_icon");
    EXPECT_EQ(pieces[2]->text(), KNNSentComment::kWhisperText);
    // Still set because no time has passed since the send; in the test above, a second later, the
    // redraw has cleared it.
    EXPECT_TRUE(screen->isTableViewNeedUpdate());

    // A feed without an id of its own gets nothing.
    status->setFeedId(0);
    // Feed and query both carry 0, so a bare comparison of ids would match them. The total staying
    // at 3 shows that 0 is not taken as an id.
    screen->onClickMiniPublisherSendButton(base::Dictionary{{"content", "好"}},
                                           base::Dictionary{{"cell_feed_id", base::Value(int64_t{0})}});
    EXPECT_EQ(status->commentsCount(), 3);
}

TEST_F(KNNewsFeedNativeViewControllerTest, BlockingAFriendAsksFirstAndTheFirstButtonConfirms) {
    auto screen = open();
    idle(*screen);
    auto feed = std::make_shared<KNNNewsFeedItemBase>(503);
    feed->setUserId(200000002);
    feed->setUserName("李娜");
    screen->newsFeedTableCellAction(9, feed);
    advanceBy(1.0);
    const auto dimming = BlockBackground::sharedInstance();
    ASSERT_FALSE(dimming->isHidden());
    const auto confirm = buttonTitled(dimming, "确定");
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(buttonTitled(dimming, "取消"));
    // The tags follow the order of the buttons, so the lower tag makes the confirming button the
    // first one.
    EXPECT_LT(confirm->tag(), buttonTitled(dimming, "取消")->tag());
    const size_t before = callsOf("friends/banfriend");
    confirm->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    waitForCall("friends/banfriend", before);
    EXPECT_EQ(sent("friends/banfriend", "uids"), "200000002");
    // Looks for the message among the direct children of the screen's view and gives an empty
    // string while there is none, so it can be polled until the server's answer has come.
    const auto answer = [&] {
        for (const auto& child : screen->view()->subviews()) {
            if (const auto hud = std::dynamic_pointer_cast<ui::HUD>(child)) {
                return hud->labelText();
            }
        }
        return std::string();
    };
    ASSERT_TRUE(runUntil([&] { return !answer().empty(); }));
    EXPECT_EQ(answer(), "屏蔽成功");
    advanceBy(1.0);

    // The answer's own words, or a plain failure when it has none.
    EXPECT_EQ(
        KNNewsFeedNativeViewController::blockResultText(base::Value(base::Dictionary{{"error_msg", "对方不是好友"}})),
        "对方不是好友");
    EXPECT_EQ(KNNewsFeedNativeViewController::blockResultText(base::Value(base::Dictionary())), "屏蔽失败啦～");
}

TEST_F(KNNewsFeedNativeViewControllerTest, CollectingAFeedPublishesAFavouriteWithItsShareKind) {
    // Pairs of a feed type and the share kind it must map to. Type 9000 stands for a type without
    // a kind of its own and gives 0.
    const std::pair<int32_t, int32_t> kinds[] = {{102, 1},   {701, 2},    {8001, 6},   {709, 8},
                                                 {110, 10},  {503, 12},   {2032, 20},  {2005, 21},
                                                 {2038, 22}, {2035, 136}, {8027, 152}, {9000, 0}};
    for (const auto& [type, kind] : kinds) {
        EXPECT_EQ(KNNewsFeedNativeViewController::shareSourceType(KNNNewsFeedItemBase(type)), kind) << type;
    }

    testsupport::restart<KCMainSendQueue>();
    auto screen = open();
    idle(*screen);
    // Type 601 isn't in the table above; it shares kind 1 with type 102, as the source_type sent
    // below shows.
    auto blog = std::make_shared<KNNNewsFeedItemBase>(601);
    blog->setFeedSourceId(880001);
    blog->setUserId(200000002);
    const size_t before = callsOf("share/publish");
    screen->newsFeedTableCellAction(7, blog);
    waitForCall("share/publish", before);
    EXPECT_EQ(sent("share/publish", "id"), "880001");
    EXPECT_EQ(sent("share/publish", "uid"), "200000002");
    EXPECT_EQ(sent("share/publish", "source_type"), "1");
    advanceBy(2.0);
}

// A home screen that keeps what it was opened with.
class HomeStandIn : public KNBaseViewController, public KNNavigationViewControllerDelegate {
public:
    // Replaces the base handling and keeps the parameters whole, so a test can read which member
    // the home was opened for from "fid".
    void initWithParams(const base::Value& params) override { opened = params; }
    base::Value opened;
};

TEST_F(KNNewsFeedNativeViewControllerTest, AnAuthorsHeadOpensTheirCardAndTheMembersOwnOpensTheHome) {
    KNControllerFactory::registerControllerWithURL("userhome", KNControllerClass::of<HomeStandIn>("HomeStandIn"));
    auto screen = open();
    idle(*screen);
    auto feed = std::make_shared<KNNNewsFeedItemBase>(503);
    feed->setUserId(200000002);
    feed->setUserName("李娜");
    feed->setHeadUrl(server.imageUrl() + "/head/200000002_head.jpg");
    const size_t covers = callsOf("photos/getCover");
    screen->newsFeedTableCellAction(0, feed);
    const auto card = screen->chatExpand();
    ASSERT_TRUE(card);
    waitForCall("photos/getCover", covers);
    EXPECT_EQ(sent("photos/getCover", "uid"), "200000002") << "no cover cached yet";
    advanceBy(1.0);
    const auto view = card->newsFeedChatExView();
    EXPECT_EQ(view->nameLabel()->text(), "李娜");
    EXPECT_EQ(BlockBackground::sharedInstance()->alpha(), 1);
    ui::Snapshot::writePng(ui::Snapshot::screen(2), std::filesystem::current_path() / "feed_author_card.png");

    // Shown again within a day, the cached cover needs no request.
    screen->newsFeedTableCellAction(0, feed);
    advanceBy(1.0);
    // The total is still one more than at the start: the first showing asked for the cover and the
    // second did not.
    EXPECT_EQ(callsOf("photos/getCover"), covers + 1);

    // "去主页" closes the card and opens the home.
    input().tap(screen->chatExpand()->newsFeedChatExView()->homeButton()->convertPointTo(
        screen->chatExpand()->newsFeedChatExView()->homeButton()->bounds().center(), nullptr));
    advanceBy(1.0);
    EXPECT_FALSE(screen->chatExpand()) << "the closed card is let go, with its view and cover pictures";
    auto home = std::dynamic_pointer_cast<HomeStandIn>(navigation->topViewController());
    ASSERT_TRUE(home);
    EXPECT_EQ(home->opened["fid"].asInt64(), 200000002);
    // Brings the feed back to the top, so that the next home found there was opened by the next
    // tap.
    navigation->popViewControllerAnimated(false);

    // The member's own head opens the home at once.
    feed->setUserId(feedtest::kXiaoming);
    screen->newsFeedTableCellAction(0, feed);
    advanceBy(1.0);
    // Has to be read from the stack again: until then the pointer still holds the first home,
    // which was opened with 200000002.
    home = std::dynamic_pointer_cast<HomeStandIn>(navigation->topViewController());
    ASSERT_TRUE(home);
    EXPECT_EQ(home->opened["fid"].asInt64(), feedtest::kXiaoming);
    navigation->popViewControllerAnimated(false);

    // A link in a feed's text opens the browser.
    EXPECT_TRUE(screen->attributedLabelLinkAction(server.apiUrl() + "/page"));
    advanceBy(1.0);
    EXPECT_TRUE(std::dynamic_pointer_cast<KNWebViewController>(navigation->topViewController()));
    KNControllerFactory::unRegisterControllerWithURL("userhome");
}

} // namespace
