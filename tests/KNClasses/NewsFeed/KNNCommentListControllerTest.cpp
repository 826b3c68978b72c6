// The feed detail screen: the feed row, the tip rows and twenty comments oldest first, earlier pages above,
// a comment sent from the bar shown at once, and the password prompt of a protected item.

#include "KNClasses/NewsFeed/KNNCommentListController.h"
#include "KNClasses/Floors/NewsFeedShared/KNNCommentTableItemCell.h"
#include "KNClasses/NewsFeed/KNNGossipListController.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KNClasses/NewsFeed/KNNCommentTipCell.h"

#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAdvertFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPlace.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedTerminal.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"
#include "tests/KNClasses/NewsFeed/FeedScreenFixture.h"
#include "tests/KNClasses/Places/PlacePageStandIn.h"

#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using feedtest::FeedScreenTest;

class KNNCommentListControllerTest : public FeedScreenTest {
protected:
    // A status of the news page with 25 comments on the stand-in.
    static KNNFeedItemPtr newsStatus() {
        // The feed id and the source id differ on purpose: comments are asked for by source id and
        // user id, while the feed id 7001 turns up only in the statistics.
        auto item = std::make_shared<KNNNewsFeedItemBase>(503);
        item->setFeedId(7001);
        item->setFeedSourceId(3000000060001);
        item->setUserId(600100001);
        item->setUserName("凯沃新闻");
        item->setTime(std::make_shared<KNNTimeData>());
        return item;
    }
    std::shared_ptr<KNNCommentListController> openWith(const KNNFeedItemPtr& item) {
        // The navigation controller that show() returns is dropped here; tests that follow pushes
        // do these steps themselves to keep it.
        auto screen = KNNCommentListController::withItem(item);
        show(screen);
        waitForLoad(*screen);
        return screen;
    }
    void waitForLoad(KNNCommentListController& screen) {
        // isLoadding() is also false while no load is under way, so the feed must be there too.
        // Items that are refused or unsupported don't go through this wait. A failed ASSERT leaves
        // only this helper, not the test that called it.
        ASSERT_TRUE(runUntil([&] { return !screen.commentModel()->isLoadding() && !screen.noFeed(); }));
        settle();
    }
    static std::string tipText(KNNCommentListController& screen, int row) {
        auto cell = std::dynamic_pointer_cast<KNNCommentTipCell>(
            screen.cellForRowAtIndexPath(*screen.tableView(), ui::IndexPath::forRow(row, 0)));
        // Text instead of a null cell lets a wrong row fail as a readable mismatch rather than
        // crash the test.
        return cell ? cell->tipLabel()->text() : std::string("<no tip>");
    }
    static int64_t commentAt(KNNCommentListController& screen, int row) {
        auto cell = std::dynamic_pointer_cast<KNNCommentTableItemCell>(
            screen.cellForRowAtIndexPath(*screen.tableView(), ui::IndexPath::forRow(row, 0)));
        // Returns 0 for a row that is no comment, which matches none of the ids the tests expect.
        return cell && cell->commentItem() ? cell->commentItem()->itemId() : 0;
    }
};

TEST_F(KNNCommentListControllerTest, FeedTipsAndCommentsOldestFirstWithEarlierPagesAbove) {
    auto screen = openWith(newsStatus());
    EXPECT_EQ(screen->title(), "状态评论");
    auto& table = *screen->tableView();
    // Feed row, count tip, earlier row, 20 comments.
    ASSERT_EQ(screen->numberOfRowsInSection(table, 0), 23);
    EXPECT_EQ(sent("status/getComments", "id"), "3000000060001");
    EXPECT_EQ(sent("status/getComments", "owner_id"), "600100001");
    EXPECT_EQ(tipText(*screen, 1), "25条评论");
    EXPECT_EQ(tipText(*screen, 2), "查看较早的评论...");
    EXPECT_EQ(*screen->heightForRowAtIndexPath(table, ui::IndexPath::forRow(1, 0)), 31);
    EXPECT_EQ(*screen->heightForRowAtIndexPath(table, ui::IndexPath::forRow(2, 0)), 33);
    // The 25 comments have the ids 800000100 to 800000124. The first page holds the newest 20, so
    // row 3 shows 800000105 and row 22, nineteen rows further down, shows 800000124.
    EXPECT_EQ(commentAt(*screen, 3), 800000105);
    EXPECT_EQ(commentAt(*screen, 22), 800000124);
    writePicture(*window, "comment_list");

    // Taken before the taps, so that the wait below is for a new call and not for the one that
    // opened the list.
    const size_t before = callsOf("status/getComments");
    screen->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(2, 0));
    // A second tap while the page loads does nothing.
    screen->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(2, 0));
    waitForCall("status/getComments", before);
    // With everything loaded the row for earlier comments is gone: feed row, count tip and 25
    // comments make 27. The comments therefore start at row 2 instead of row 3.
    ASSERT_TRUE(runUntil([&] { return screen->numberOfRowsInSection(table, 0) == 27; }));
    EXPECT_EQ(callsOf("status/getComments"), before + 1);
    EXPECT_EQ(sent("status/getComments", "page"), "2");
    EXPECT_EQ(commentAt(*screen, 2), 800000100);
    EXPECT_EQ(commentAt(*screen, 26), 800000124);
}

TEST_F(KNNCommentListControllerTest, AnItemWithoutCommentsInvitesTheFirstAndASentCommentShowsAtOnce) {
    auto item = newsStatus();
    item->setFeedSourceId(3000000000999);
    item->setUserId(200000002);
    auto screen = openWith(item);
    auto& table = *screen->tableView();
    EXPECT_TRUE(screen->noComment());
    ASSERT_EQ(screen->numberOfRowsInSection(table, 0), 2);
    EXPECT_EQ(tipText(*screen, 1), "还没有任何评论,赶紧抢个沙发吧!");
    EXPECT_EQ(*screen->heightForRowAtIndexPath(table, ui::IndexPath::forRow(1, 0)), 60);
    ASSERT_TRUE(screen->miniPublisher());
    EXPECT_EQ(screen->miniPublisher()->query().find("status_id").asInt64(), 3000000000999);
    EXPECT_EQ(screen->miniPublisher()->query().find("owner_id").asInt64(), 200000002);

    screen->onClickMiniPublisherSendButton(base::Dictionary{{"content", "沙发"}}, base::Dictionary{});
    // Nothing runs the loop between sending and these checks, so the new row and the count of 1
    // can't depend on the server's answer.
    EXPECT_FALSE(screen->noComment());
    ASSERT_EQ(screen->numberOfRowsInSection(table, 0), 3);
    EXPECT_EQ(tipText(*screen, 1), "1条评论");
    auto cell = std::dynamic_pointer_cast<KNNCommentTableItemCell>(
        screen->cellForRowAtIndexPath(table, ui::IndexPath::forRow(2, 0)));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->commentItem()->content()->richData());
    // The typed words have to arrive as the last run of the rich text, because the row draws the
    // parsed content and not the plain string.
    EXPECT_EQ(cell->commentItem()->content()->richData()->back()->text(), "沙发");
}

TEST_F(KNNCommentListControllerTest, AProtectedListAsksForItsPassword) {
    // An album upload: its comments are the album's, which the stand-in keeps behind a password.
    auto album = std::make_shared<KNNNewsFeedItemBase>(709);
    // For this type the source id is sent as the album id, "aid", as the request check below
    // shows.
    album->setFeedSourceId(5000000002);
    album->setUserId(200000002);
    album->setTime(std::make_shared<KNNTimeData>());
    auto screen = KNNCommentListController::withItem(album);
    show(screen);
    // openWith() is no use here: it waits for a loaded list, and this one stops at the prompt.
    waitForCall("photos/getComments");
    // The prompt is recognised by its shared background becoming visible.
    ASSERT_TRUE(runUntil([&] { return !BlockBackground::sharedInstance()->isHidden(); }));
    EXPECT_EQ(sent("photos/getComments", "aid"), "5000000002");
    // The prompt waits; no overlay stays in the loading state behind it.
    EXPECT_NE(screen->overlayView() ? screen->overlayView()->status() : 0, 2);
    // No password was typed, so none may be stored on the screen yet.
    EXPECT_FALSE(screen->password());
}

TEST_F(KNNCommentListControllerTest, AnItemThatCannotBeHadLeavesTheScreenEmptyOrShowsTheRefusal) {
    const auto opened = [&](base::Dictionary params) {
        // Opens the screen from parameters alone, with no feed item to start from. The ids are
        // strings here. It doesn't wait for anything, since the two cases below end in different
        // states.
        auto screen = KNBaseViewController::make<KNNCommentListController>();
        screen->initWithParams(base::Value(std::move(params)));
        show(screen);
        return screen;
    };
    // A notice of a kind that has no call: the screen stays empty, and asks for no password.
    const auto unsupported = opened({{"tid", "105"}, {"sid", "5"}, {"suid", "200000002"}});
    ASSERT_TRUE(unsupported->overlayView());
    // Status 4 is the empty state and needs no wait for a call; status 5 further down is the lock
    // tip.
    EXPECT_EQ(unsupported->overlayView()->status(), 4);
    EXPECT_TRUE(BlockBackground::sharedInstance()->isHidden());

    // A protected feed asked without its password: the server's text in the lock tip, and the prompt.
    const auto locked = opened({{"tid", "0"}, {"fid", "9100000000800"}});
    waitForCall("feed/getByIds");
    ASSERT_TRUE(runUntil([&] { return locked->overlayView() && locked->overlayView()->status() == 5; }));
    // The expected text comes from an error built with the same code and message, so the check
    // follows whatever titleForError() makes of them.
    EXPECT_EQ(locked->overlayView()->forbitText(),
              KCError::errorWithCode(20701, std::string_view("请输入密码")).titleForError());
    EXPECT_FALSE(BlockBackground::sharedInstance()->isHidden());
}

TEST_F(KNNCommentListControllerTest, AVoiceCommentRowCarriesItsPlayButtonBehindTheTextOrUnderIt) {
    const auto voiceComment = [](int64_t id, const std::string& text) {
        // Only the id and the text vary, and every comment has a voice part of the same length, so
        // a difference in layout comes from the text.
        return std::make_shared<KNNCommentItem>(base::Value(base::Dictionary{
            {"id", base::Value(id)},
            {"user_id", "200000003"},
            {"user_name", "张伟"},
            {"content", text},
            {"voice", base::Value(base::Dictionary{{"voice_url", "http://img/voice/" + std::to_string(id) + ".mp3"},
                                                   {"voice_length", base::Value(int64_t{6})}})}}));
    };
    auto cell = KNNCommentTableItemCell::create("commentCell");
    cell->setFrame({0, 0, 320, 80});
    auto shortOne = voiceComment(900001, "听");
    cell->setObject(std::make_shared<KNNCommentTableItem>(shortOne));
    const auto control = cell->audioStateControl();
    ASSERT_TRUE(control);
    EXPECT_EQ(control->superview(), cell->contentView());
    const gfx::Point last = cell->contentLabel()->lastLineTopRight();
    // The label starts at x 53 in the cell and the button keeps a gap of 5 behind the last line. A
    // last line that ends at 20.4 would put it at floor(78.4) = 78.
    EXPECT_EQ(control->frame().x(), std::floor(last.x + 53 + 5)) << "behind a short last line";
    EXPECT_EQ(control->frame().size, gfx::Size(61, 22.5));
    ui::Snapshot::writePng(ui::Snapshot::view(*cell, 2), std::filesystem::current_path() / "comment_voice_row.png");

    // A last line that leaves no room puts the button under the text; the same button is moved and rebound.
    auto longOne = voiceComment(900002, "这是一条很长很长的语音评论，这是一条很长很长的语音评论，很长很");
    cell->setObject(std::make_shared<KNNCommentTableItem>(longOne));
    EXPECT_EQ(cell->audioStateControl(), control);
    const gfx::Point longLast = cell->contentLabel()->lastLineTopRight();
    // How far the last line reaches depends on how the font measures, so the test works out the
    // case itself. If text end, button width 61 and gap 5 fit into the text width, the button
    // follows the text (58 is 53 + 5); otherwise it moves to the text's left edge at 53.
    const bool fits = longLast.x + 61 + 5 <= KNNCommentItem::kTextWidth;
    EXPECT_EQ(control->frame().x(), fits ? std::floor(longLast.x + 58) : 53.0) << longLast.x;
    // The height is calculated without a table or a cell, so it has to allow for the button's
    // place on its own: its lower edge plus 6 and 14 for the time line.
    EXPECT_GE(KNNCommentTableItemCell::cellHeight(nullptr, *longOne), control->frame().maxY() + 6 + 14)
        << "the time line stays inside the row";
}

// A home that keeps what it was opened with.
class CommentListHomeStandIn : public KNBaseViewController, public KNNavigationViewControllerDelegate {
public:
    // Keeps the parameters and does nothing else, so the page needs no data of its own. That also
    // lets the same class stand in for photo, album and blog pages further down.
    void initWithParams(const base::Value& params) override { opened = params; }
    base::Value opened;
};

TEST_F(KNNCommentListControllerTest, TheFeedRowsTapsOpenHomesAndListsAndTheFeedOnlyActionsDoNothing) {
    KNControllerFactory::registerControllerWithURL(
        "userhome", KNControllerClass::of<CommentListHomeStandIn>("CommentListHomeStandIn"));
    auto item = newsStatus();
    auto screen = KNNCommentListController::withItem(item);
    // Keeps the navigation controller, because this test looks at what is on top of it after each
    // tap.
    const auto navigation = show(screen);
    waitForLoad(*screen);
    auto author = std::make_shared<KNNNewsFeedItemBase>(503);
    // Differs from the screen's own author, 600100001, so the id the home receives proves that the
    // tapped item was used.
    author->setUserId(200000002);
    screen->newsFeedTableCellAction(0, author);
    advanceBy(1);
    const auto home = std::dynamic_pointer_cast<CommentListHomeStandIn>(navigation->topViewController());
    ASSERT_TRUE(home) << "a person opens their home here, not the card";
    EXPECT_EQ(home->opened["fid"].asInt64(), 200000002);
    // Popped without animation, so the screen is on top again before the next code is tried.
    navigation->popViewControllerAnimated(false);

    // Codes of the feed screen alone, and codes past the detail screen's table, do nothing.
    for (const int32_t code : {4, 6, 8, 9, 10, 22, 23, 25, 30}) {
        // Each code gets its own half second, so a late push is reported against the code that
        // caused it.
        screen->newsFeedTableCellAction(code, author);
        advanceBy(0.5);
        EXPECT_EQ(navigation->topViewController(), screen) << code;
    }
    EXPECT_EQ(callsOf("like/addUser"), 0u);

    // The comment summary of a feed opens that feed's own list.
    screen->newsFeedTableCellAction(17, author);
    advanceBy(1);
    const auto list = std::dynamic_pointer_cast<KNNCommentListController>(navigation->topViewController());
    ASSERT_TRUE(list);
    // The screen is of the same class as the one below it, so only the pointer shows that a new
    // one was pushed.
    EXPECT_NE(list, screen);
    KNControllerFactory::unRegisterControllerWithURL("userhome");
}

TEST_F(KNNCommentListControllerTest, TheDockedBarRepliesToARowAndCommentsOnTheFeedRowsOwnKind) {
    auto item = newsStatus();
    item->setGid("status_3000000060001");
    // The start value for the like checks: the bar must be opened with 2, and the like at the end
    // must make it 3.
    item->setLike_count(2);
    auto screen = openWith(item);
    const auto bar = screen->miniPublisher();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(screen->getPluginInstance());
    EXPECT_EQ(bar->superview(), screen->view()) << "the bar stays at the bottom of the list";
    EXPECT_TRUE(bar->query().contains("isPage"));
    EXPECT_EQ(bar->query().find("like").find("like_count").asInt64(), 2);
    EXPECT_EQ(screen->statisticalParams().find("extra2").asString(), "7001");

    // A whisper comment's reply button: the bar replies to its writer, placed at its row.
    auto& table = *screen->tableView();
    // Row 3 is the first comment, behind the feed row, the count tip and the row for earlier
    // comments.
    auto row = std::dynamic_pointer_cast<KNNCommentTableItemCell>(
        screen->cellForRowAtIndexPath(table, ui::IndexPath::forRow(3, 0)));
    ASSERT_TRUE(row);
    auto whisper = std::make_shared<KNNCommentItem>(base::Value(base::Dictionary{
        {"id", base::Value(int64_t{900010})}, {"user_id", "200000003"}, {"user_name", "张伟"}, {"whisper", true}}));
    // The comment is not the one shown in that row: the writer and the whisper flag come from the
    // comment, the position from the cell.
    screen->replyCommentButtonAction(whisper, *row);
    // The bar is fetched from the screen again after each action, so the checks hold whether the
    // screen keeps the bar or makes a new one.
    EXPECT_EQ(screen->miniPublisher()->query().find("rid").asString(), "200000003");
    EXPECT_EQ(screen->miniPublisher()->query().find("whisper").asInt64(), 1);
    EXPECT_EQ(screen->miniPublisher()->query().find("offset_bottom").asDouble(), row->frame().maxY());

    // The feed row's comment button: 2038 is the detail screen's plain kind, 8027 a share.
    for (const auto& [type, kind, idKey] : {std::tuple{2038, 2, "id"}, std::tuple{8027, 3, "id"},
                                            std::tuple{1104, 7, "want_to_id"}, std::tuple{8905, 1, "pid"}}) {
        // Adds the feed type to a failure message, as all four cases share the same checks.
        SCOPED_TRACE(type);
        const auto params = KNNCommentListController::publishParams(KNNNewsFeedItemBase(type), {0, 10, 320, 50});
        EXPECT_EQ(params.find("comment_type").asInt64(), kind);
        // The name of the id key depends on the type: "id" for 2038 and 8027, but "want_to_id" for
        // 1104 and "pid" for 8905.
        EXPECT_TRUE(params.contains(idKey));
        EXPECT_FALSE(params.contains("cell_feed_id"));
    }
    auto status = std::make_shared<KNNSimpleFeedItem>(503);
    status->setFeedSourceId(3000000000101);
    status->setUserId(200000001);
    // Code 4 does nothing through newsFeedTableCellAction(), as the test above shows; together
    // with the cell's frame it points the bar at the tapped status.
    screen->newsFeedTableCellActionCellFrame(4, status, {0, 0, 320, 120});
    EXPECT_EQ(screen->miniPublisher()->query().find("status_id").asInt64(), 3000000000101);
    EXPECT_TRUE(screen->miniPublisher()->query().contains("misc"));

    // The bar's like button reaches the item and its tip row.
    screen->getPluginInstance()->onClickLikeButton(true);
    // The screen works on the very item the test made, so the change shows here. It goes to that
    // item although the bar was last pointed at another status: 2 + 1 = 3.
    EXPECT_EQ(item->is_like(), 1);
    EXPECT_EQ(item->like_count(), 3);
}

TEST_F(KNNCommentListControllerTest, TheFeedRowLeadsToPlacesClientsPhotosAlbumsBlogsAndFavourites) {
    for (const char* route : {"userhome", "photo", "album", "blogPage", "publishPageHome"}) {
        // One class serves all five routes; the tests tell the pages apart by the parameters they
        // were opened with.
        KNControllerFactory::registerControllerWithURL(
            route, KNControllerClass::of<CommentListHomeStandIn>("CommentListHomeStandIn"));
    }
    // The settings object is shared, so the old host is kept and put back at the end.
    const auto hostBefore = TesselSettings::shareInstance().defaultHost();
    TesselSettings::shareInstance().setDefaultHost(std::string("web.kelvor.test"));
    // Pages over everything go onto the application's root, which shows the screen here.
    const auto delegate = KSAppDelegate::create();
    app().launch(delegate);
    runUntilIdle();
    auto screen = KNNCommentListController::withItem(newsStatus());
    const auto navigation = KNNavigationController::create(screen);
    // The delegate and the window get the same navigation controller, so pushed pages and pages
    // presented on the application's root can both be observed from it.
    delegate->setRootNavViewController(navigation);
    window->setRootViewController(navigation);
    runUntilIdle();
    waitForLoad(*screen);
    advanceBy(1);
    // Removes whatever the launch has put over the screen, so that a presented page found later
    // must come from a tap.
    if (const auto shown = navigation->presentedViewController()) {
        navigation->dismissModalViewControllerAnimated(false);
    }
    // What the tap pushed (taken off again), or presented (closed again).
    const auto pushed = [&]() -> std::shared_ptr<ui::ViewController> {
        advanceBy(1);
        auto top = navigation->topViewController();
        // The screen still being on top means nothing was pushed. A pushed page is popped before
        // it is returned, so the next tap starts from the screen again.
        if (top == screen) {
            return nullptr;
        }
        navigation->popViewControllerAnimated(false);
        return top;
    };
    const auto presented = [&]() -> base::Value {
        advanceBy(1);
        const auto root = KNNavigation::appRootNavController();
        const auto shown = root ? root->presentedViewController() : nullptr;
        if (!shown) {
            return base::Value();
        }
        root->dismissModalViewControllerAnimated(false);
        runUntilIdle();
        // A page may be presented inside a navigation controller of its own; in that case its
        // first controller is the one to look at.
        const auto wrapper = std::dynamic_pointer_cast<ui::NavigationController>(shown);
        const auto viewer =
            std::dynamic_pointer_cast<CommentListHomeStandIn>(wrapper ? wrapper->viewControllers().front() : shown);
        return viewer ? viewer->opened : base::Value("web page");
    };

    // A photo upload's place without an id of its own opens the member's place page, here as on the list.
    auto upload = std::make_shared<KNNPhotoFeedItem>(701);
    upload->setUserId(200000002);
    auto place = std::make_shared<KNNNewsFeedPlace>();
    place->setPlaceId(42);
    upload->setPlace(place);
    upload->setPhotos(
        {std::make_shared<KNNNewsSharePhotoAttacheMent>(), std::make_shared<KNNNewsSharePhotoAttacheMent>()});
    upload->photos()[0]->setMediaID(9001);
    upload->photos()[1]->setMediaID(9002);
    upload->setAlbumId("555");
    PlacePageStandIn::install();
    screen->newsFeedTableCellAction(2, upload);
    const auto page = std::dynamic_pointer_cast<PlacePageStandIn>(pushed());
    ASSERT_TRUE(page);
    // Only the beginning is compared: host, member 200000002 and place 42. Anything added behind
    // no_feed=1 is left open.
    EXPECT_EQ(page->urlString().rfind("http://web.kelvor.test/place/poi/200000002/42?no_feed=1", 0), 0u);
    // 2038 has no place line here.
    upload->setType(2038);
    screen->newsFeedTableCellAction(2, upload);
    EXPECT_FALSE(pushed());
    // Back to the upload type, because the photo and album taps below use the same item.
    upload->setType(701);

    // Photos, the second photo and the album.
    upload->setClickedPhotoIndex(0);
    screen->newsFeedTableCellAction(12, upload);
    EXPECT_EQ(presented().find("pid").asInt64(), 9001);
    // Code 14 gives the second photo although the clicked index is still 0, which only code 12
    // goes by here.
    screen->newsFeedTableCellAction(14, upload);
    EXPECT_EQ(presented().find("pid").asInt64(), 9002);
    screen->newsFeedTableCellAction(15, upload);
    auto album = std::dynamic_pointer_cast<CommentListHomeStandIn>(pushed());
    ASSERT_TRUE(album);
    EXPECT_EQ(album->opened.find("aid").asInt64(), 555);

    // Favourites: a collected photo opens with the collection's share, a collected blog the reader.
    const auto favourite = [](int64_t kind) {
        // The favourite's own id 7700 and the collected source 8800 differ, so the checks can tell
        // which goes where: a photo opens by 8800 with 7700 as its share, a blog opens by 7700.
        return KNNCollectionFeedItem::getNewsFeedWithData(
            base::Value(base::Dictionary{{"id", base::Value(int64_t{7700})},
                                         {"type", base::Value(kind)},
                                         {"source_id", base::Value(int64_t{8800})},
                                         {"source_owner_id", base::Value(int64_t{200000003})},
                                         {"url", "http://web.kelvor.test/link"}}),
            3);
    };
    screen->newsFeedTableCellAction(12, favourite(22));
    const base::Value viewer = presented();
    EXPECT_EQ(viewer.find("pid").asInt64(), 8800);
    EXPECT_EQ(viewer.find("shareId").asInt64(), 7700);
    screen->newsFeedTableCellAction(18, favourite(20));
    auto blog = std::dynamic_pointer_cast<CommentListHomeStandIn>(pushed());
    ASSERT_TRUE(blog);
    EXPECT_EQ(blog->opened.find("blogId").asInt64(), 7700);
    EXPECT_EQ(blog->opened.find("type").asInt64(), 2003);
    // Kind 21 is the link favourite. Code 13 opens its address, while code 16, the video tap, must
    // present nothing for the same item.
    screen->newsFeedTableCellAction(13, favourite(21));
    EXPECT_EQ(presented().asString(), "web page");
    screen->newsFeedTableCellAction(16, favourite(21));
    EXPECT_TRUE(presented().isNull()) << "a link favourite is no video";

    // An advert opens its page on the hybrid pages' host, without the feed screen's click record.
    screen->newsFeedTableCellAction(19, std::make_shared<KNNAdvertFeedItem>(base::Value(base::Dictionary{
                                            {"click_url", "/ad/1"}, {"click_url_type", base::Value(int64_t{0})}})));
    EXPECT_EQ(presented().asString(), "web page");
    EXPECT_EQ(callsOf("ads/record"), 0u);

    // The client line: a page opens its home; an activity's does nothing here.
    auto status = std::make_shared<KNNSimpleFeedItem>(503);
    auto terminal = std::make_shared<KNNNewsFeedTerminal>();
    terminal->setPageId(600100001);
    status->setTerminal(terminal);
    screen->newsFeedTableCellAction(3, status);
    EXPECT_TRUE(std::dynamic_pointer_cast<CommentListHomeStandIn>(pushed()));
    // The page id stays set, so the type alone is what stops the second tap.
    status->setType(411);
    screen->newsFeedTableCellAction(3, status);
    EXPECT_FALSE(pushed());

    TesselSettings::shareInstance().setDefaultHost(hostBefore);
    for (const char* route : {"userhome", "photo", "album", "blogPage", "publishPageHome"}) {
        KNControllerFactory::unRegisterControllerWithURL(route);
    }
}

TEST_F(KNNCommentListControllerTest, TheBarsShareAndFavouriteButtonsAndTheShareEditorFollowTheFeedKind) {
    const auto visibleButtons = [](KNNCommentListController& screen) {
        size_t shown = 0;
        for (const auto& button : screen.navBar()->extendButtons()) {
            // Hidden buttons are left out, since a button can be in the bar without being offered.
            shown += button->isHidden() ? 0 : 1;
        }
        return shown;
    };
    const auto rich = [](const std::string& text) {
        auto made = std::make_shared<KNNCustomRichText>();
        made->setRichText(text, 300);
        return made;
    };
    // A shared photo with the sharer's words: both buttons, the words behind "//" and the sharer's name.
    auto shared = std::make_shared<KNNSharedPhotoFeedItem>(103);
    shared->setFeedSourceId(5100);
    shared->setUserId(200000002);
    shared->setUserName("李娜");
    // The sharer's words end up behind the "//" and the name in the forwarded comment, giving
    // "//李娜: 真好看".
    shared->setForwardComments(rich("真好看"));
    auto screen = KNNCommentListController::withItem(shared);
    show(screen);
    // Only the clock is moved on; the buttons and the share dictionary are checked without waiting
    // for a list of comments.
    advanceBy(1);
    EXPECT_EQ(visibleButtons(*screen), 2u);
    base::Dictionary info = screen->shareInfo();
    EXPECT_EQ(info.find("forward_comment").asString(), "//李娜: 真好看");
    EXPECT_EQ(info.find("feedTypeIsShare").asInt64(), 1);
    EXPECT_EQ(info.find("id").asInt64(), 5100);
    EXPECT_EQ(info.find("publishertype").asInt64(), 5);

    // A status: one share button, forwarded from its author under the forwarding keys.
    auto status = std::make_shared<KNNSimpleFeedItem>(503);
    status->setFeedSourceId(5200);
    status->setUserId(200000003);
    status->setUserName("张伟");
    screen = KNNCommentListController::withItem(status);
    show(screen);
    advanceBy(1);
    EXPECT_EQ(screen->navBar()->extendButtons().size(), 1u);
    EXPECT_EQ(visibleButtons(*screen), 1u);
    info = screen->shareInfo();
    EXPECT_EQ(info.find("forward_comment").asString(), "转自张伟");
    // The source id travels as "forward_doing_id" for a status, where the shared photo above used
    // "id", and the share flag is missing altogether.
    EXPECT_EQ(info.find("forward_doing_id").asInt64(), 5200);
    EXPECT_FALSE(info.contains("feedTypeIsShare"));

    // A voice status offers neither.
    screen = KNNCommentListController::withItem(std::make_shared<KNNSimpleFeedItem>(580));
    show(screen);
    advanceBy(1);
    EXPECT_EQ(visibleButtons(*screen), 0u);
}

// Hears only finished loads.
class GossipLoads : public KNNGossipListDelegate {
public:
    // Counts instead of setting a flag, so the test can tell the first page (1) from the second
    // (2).
    void gossipModelDidFinishLoad(KNModel&) override { ++finished; }
    int finished = 0;
};

TEST_F(KNNCommentListControllerTest, AMessageBoardListsItsEntriesNewestFirstAndPagesOnFromItsLastRow) {
    auto screen = KNBaseViewController::make<KNNGossipListController>();
    screen->initWithParams(base::Value(base::Dictionary{{"userId", base::Value(int64_t{200000002})}}));
    const auto loads = std::make_shared<GossipLoads>();
    // Set before the screen is shown, so the first load can't finish unheard.
    screen->setGossipDelegate(loads);
    show(screen);
    ASSERT_TRUE(runUntil([&] { return loads->finished == 1; }));
    settle();
    EXPECT_EQ(sent("gossip/gets", "user_id"), "200000002");
    EXPECT_TRUE(screen->navBar()->isHidden());
    auto& table = *screen->tableView();
    // Twenty entries newest first, then the load-more row; no feed or tip rows.
    ASSERT_EQ(screen->numberOfRowsInSection(table, 0), 21);
    // The board has 22 entries, 800000300 to 800000321. The first page runs from 800000321 down to
    // 800000302 in rows 0 to 19, and row 20 is left for loading more.
    EXPECT_EQ(commentAt(*screen, 0), 800000321);
    EXPECT_EQ(commentAt(*screen, 19), 800000302);
    const auto more =
        std::dynamic_pointer_cast<KNLoadMoreCell>(screen->cellForRowAtIndexPath(table, ui::IndexPath::forRow(20, 0)));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->label()->text(), KNLoadMoreCell::kLoadMoreText);
    EXPECT_EQ(*screen->heightForRowAtIndexPath(table, ui::IndexPath::forRow(20, 0)), 50);
    writePicture(*window, "message_board");

    const size_t before = callsOf("gossip/gets");
    screen->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(20, 0));
    waitForCall("gossip/gets", before);
    ASSERT_TRUE(runUntil([&] { return loads->finished == 2; }));
    EXPECT_EQ(sent("gossip/gets", "page"), "2");
    // The older entries come under the shown ones, and the last page has no load-more row.
    ASSERT_EQ(screen->numberOfRowsInSection(table, 0), 22);
    // Two older entries take rows 20 and 21 and the load-more row goes away: 20 + 2 = 22 rows.
    EXPECT_EQ(commentAt(*screen, 21), 800000300);
    ASSERT_TRUE(screen->lastIndexPath());
    // Row 20 is where the load-more row stood, and so the place of the first entry that was added.
    EXPECT_EQ(screen->lastIndexPath()->row, 20);

    // The embedding screen pages on by itself, even with nothing more on the server.
    screen->refeshGossipContent(true);
    // The tap above already made one call after the count was taken, hence before + 1 to wait for
    // yet another.
    waitForCall("gossip/gets", before + 1);
}

TEST_F(KNNCommentListControllerTest, AMessageBoardWithoutAnOwnerAsksForMemberZero) {
    auto screen = KNBaseViewController::make<KNNGossipListController>();
    screen->initWithParams(base::Value(base::Dictionary{}));
    show(screen);
    waitForCall("gossip/gets");
    // A missing owner doesn't hold the request back; it goes out with the id 0.
    EXPECT_EQ(sent("gossip/gets", "user_id"), "0");
}

} // namespace
