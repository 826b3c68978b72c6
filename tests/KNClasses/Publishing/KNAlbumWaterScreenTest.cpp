// The album screen against the stand-in: the album asked for first, its photos as a waterfall that follows a
// short first page with the next, the password of a protected album, an album route without ids, an upload
// into the album, and what the member does there: the bar's buttons, the comment bar and its comment list.

#include "tests/KCCommon/NetworkSettle.h"
#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"

#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/NewsFeed/FeedToolBar/KNFeedCommentToolBar.h"
#include "KNClasses/NewsFeed/KNNCommentListController.h"
#include "KNClasses/Photos/KNEditPhotoViewController.h"
#include "KNClasses/Photos/Module/PhotosModule.h"
#include "KNClasses/Photos/Viewer/KNAlbumWaterViewController.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"

#include "KCCommon/KCPublishPost.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/NotificationCenter.h"
#include "platform/device/ImagePicker.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/net/Reachability.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using publishtest::PublisherTest;

// The tests use these ids as strings in route params and compare them with what was sent. The link
// test repeats several of them as literals inside its URLs, so a change here has to be made in
// those links too.
constexpr int64_t kWaterLina = 200000002;
// 李娜's album of 24 photos, and her album with the password "2012" and 3 photos.
constexpr int64_t kWaterSeasons = 8200000000201;
constexpr int64_t kWaterPrivate = 8200000000203;
// 王小明's own album of 12 photos, and his head album.
constexpr int64_t kWaterOwn = 8200000000101;
// The head album differs from the other own album in two ways the tests lean on: its bar has no
// camera button, and its two photos make a single row that leaves free grid below.
constexpr int64_t kWaterOwnHeads = 8200000000103;
// A public page's album, and a share of 李娜's album by 王小明.
constexpr int64_t kWaterPage = 600100001;
constexpr int64_t kWaterPageAlbum = 8600100001001;
constexpr int64_t kWaterShare = 9100000000001;
constexpr int64_t kWaterSharer = publishtest::kXiaoming;

// A test opens the screen, waits for the requests it expects, and only then reads the screen's
// state. Both the replies and the animations need the test's loop to run, so a check placed before
// its wait would see the earlier state.
class AlbumWaterScreenTest : public PublisherTest {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        // Both calls come before any test opens its screen. Later tests expect a commentToolBar()
        // on the publisher bar and a KNPhotoViewController behind a tapped photo.
        KNFeedCommentToolBar::install();
        PhotosModule::registerViewers();
    }
    void TearDown() override {
        // Camera availability and the picked file are set through static calls, so they are not
        // tied to one test object. The reset keeps one test's choice from reaching the next.
        device::ImagePicker::reset();
        PublisherTest::TearDown();
    }
    // Pushed over another screen, as the feeds and homes open it.
    std::shared_ptr<KNAlbumWaterViewController> open(const base::Value& params) {
        // The params go in before the push, so the screen knows its album when it appears. It is
        // pushed over a plain root controller, which gives the back button and the password cancel
        // something to return to. Presenting and pushing are both unanimated, so settle() is
        // enough and no clock has to be advanced.
        auto screen = KNBaseViewController::make<KNAlbumWaterViewController>();
        screen->initWithParams(params);
        auto navigation = KNNavigationController::create(KNBaseViewController::make<KNBaseViewController>());
        KSAppDelegate::sharedInstance()->presentModelViewController(navigation, KSModalViewStack::kNone);
        navigation->pushViewController(screen, false);
        settle();
        return screen;
    }
    // The first photos shown, and the pages the screen fetches on its own to fill the grid landed.
    void waitForPhotos(const KNAlbumWaterViewController& screen) {
        // The count passes zero as soon as the first page lands, which may be before the follow-up
        // page, so the network is settled as well. A failed ASSERT here leaves only this helper;
        // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test itself.
        ASSERT_TRUE(runUntil([&] { return screen.photoCount() > 0; }));
        ASSERT_TRUE(netvanetest::settleNetwork());
        settle();
    }
    // Both ids are given as strings, and the same strings are expected back as the uid and aid of
    // the requests.
    static base::Value album(int64_t uid, int64_t aid) {
        return base::Value(
            base::Dictionary{{"uid", base::Value(std::to_string(uid))}, {"aid", base::Value(std::to_string(aid))}});
    }
    // The album's own uid and aid stay in place and the share's ids are added beside them. The
    // album is therefore still loaded from its owner, while comments can go to the share.
    static base::Value shared(int64_t uid, int64_t aid) {
        base::Value params = album(uid, aid);
        params.set("shareId", base::Value(std::to_string(kWaterShare)));
        params.set("shareUid", base::Value(std::to_string(kWaterSharer)));
        return params;
    }

    // Holds the JPEG that the camera test hands to the image picker. As a member it lasts as long
    // as the test that uses the file.
    testsupport::TempDir folder;
};

TEST_F(AlbumWaterScreenTest, TheAlbumComesFirstThenAShortFirstPageIsFollowedByTheNext) {
    const auto screen = open(album(kWaterLina, kWaterSeasons));
    waitForCall("photos/getAlbums");
    EXPECT_EQ(sent("photos/getAlbums", "aid"), std::to_string(kWaterSeasons));
    EXPECT_EQ(sent("photos/getAlbums", "ne_like"), "1");
    // The test does not scroll or pull, so a second call can only come from the screen itself. Its
    // page is read once both calls are in, since sent() is expected to give the latest one.
    waitForCalls("photos/get", 2);
    EXPECT_EQ(sent("photos/get", "page"), "2") << "fifteen photos do not fill the grid";
    ASSERT_TRUE(runUntil([&] { return screen->photoCount() == 24u; }));
    EXPECT_EQ(screen->title(), "校园的四季");
    ASSERT_TRUE(screen->albumInfo());
    EXPECT_EQ(screen->albumInfo()->size, 24);

    const auto& flow = screen->flowView();
    // Three columns share the width left by two gaps of 3. A grid 320 wide would give cells of
    // (320 - 6) / 3 = 104.67, the second cell at x = 107.67, and a height of 78.5 for a 640 x 480
    // picture. The first row starts 2 below the top of the content.
    EXPECT_NEAR(flow->cellWidth(), (flow->frame().width() - 6) / 3, 1e-9);
    EXPECT_EQ(flow->cellFrames().size(), 24u);
    EXPECT_EQ(flow->cellFrames()[1].y(), 2);
    EXPECT_NEAR(flow->cellFrames()[1].x(), flow->cellWidth() + 3, 1e-9);
    // 640 x 480 pictures: cells of three quarters of their width.
    EXPECT_NEAR(flow->cellFrames()[0].height(), flow->cellWidth() * 480 / 640, 1e-9);
    // Every cell in view gets its picture (the main one, 320 wide), in place of the placeholder.
    const auto placeholder = KCResManager::sharedInstance()->imageForKey("photo_load_default");
    // Pictures arrive one by one, so the whole set of visible cells is checked again on each turn.
    // The final test for an empty set matters: with no visible cells the loop would find nothing
    // wrong and the wait would end at once.
    ASSERT_TRUE(runUntil([&] {
        for (const auto& cell : flow->visibleCells()) {
            const auto picture = cell->imageView()->image();
            if (!picture || picture == placeholder || picture->size().width != 320) {
                return false;
            }
        }
        return !flow->visibleCells().empty();
    }));
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "album_waterfall.png");
}

TEST_F(AlbumWaterScreenTest, AProtectedAlbumAsksForItsPasswordUntilOneIsGiven) {
    const auto screen = open(album(kWaterLina, kWaterPrivate));
    waitForCall("photos/getAlbums");
    // The prompt can only follow the reply to the album request. Finding no photos/get call at
    // this point shows that the photos wait for the password and are not requested alongside the
    // album.
    ASSERT_TRUE(runUntil([&] { return screen->passwordPrompt() != nullptr; }));
    EXPECT_EQ(callsOf("photos/get"), 0u) << "no photos before the album is known";
    EXPECT_EQ(screen->passwordPrompt()->textField()->placeholder(), "请输入密码");
    EXPECT_EQ(screen->passwordPrompt()->maxLength(), 16);
    ui::Snapshot::writePng(ui::Snapshot::screen(), "album_password.png");

    // A blank entry asks again.
    const auto first = screen->passwordPrompt();
    // Button 1 confirms and button 0 cancels. Two spaces count as no password: a new prompt
    // replaces the first, and the album call count stays at 1 because nothing is sent for a blank
    // entry.
    first->textField()->setText("  ");
    first->dismissWithClickedButtonIndex(1, false);
    settle();
    ASSERT_NE(screen->passwordPrompt(), first);
    EXPECT_EQ(callsOf("photos/getAlbums"), 1u);

    screen->passwordPrompt()->textField()->setText("2012");
    // The password first goes out with a repeated album request. Once that is accepted, the photo
    // request has to carry it too, so both calls are checked.
    screen->passwordPrompt()->dismissWithClickedButtonIndex(1, false);
    waitForCalls("photos/getAlbums", 2);
    EXPECT_EQ(sent("photos/getAlbums", "password"), "2012");
    waitForCall("photos/get");
    EXPECT_EQ(sent("photos/get", "password"), "2012");
    ASSERT_TRUE(runUntil([&] { return screen->photoCount() == 3u; }));
}

TEST_F(AlbumWaterScreenTest, AWrongPasswordAsksAgainAndACancelLeaves) {
    const auto screen = open(album(kWaterLina, kWaterPrivate));
    ASSERT_TRUE(runUntil([&] { return screen->passwordPrompt() != nullptr; }));
    // This copy is kept so that the prompt shown after the refusal can be told apart from the one
    // just answered.
    const auto first = screen->passwordPrompt();
    first->textField()->setText("1111");
    first->dismissWithClickedButtonIndex(1, false);
    waitForCalls("photos/getAlbums", 2);
    ASSERT_TRUE(runUntil([&] { return screen->passwordPrompt() != first; }));
    EXPECT_EQ(screen->photoCount(), 0u);
    // Taken while the screen is still pushed, because the check after the cancel needs the
    // navigation controller when the screen has already left it.
    const auto navigation = screen->navigationController();
    ASSERT_TRUE(navigation);
    screen->passwordPrompt()->dismissWithClickedButtonIndex(0, false);
    advanceBy(1);
    settle();
    EXPECT_NE(navigation->topViewController(), screen) << "the cancel leaves the album";
}

TEST_F(AlbumWaterScreenTest, WithoutAnAlbumNothingIsAskedAndTheAlbumIsEmpty) {
    // The route carries no aid, so there is no album to ask for. The clock runs on for a second
    // before the calls are counted, which gives a delayed request the chance to show up.
    const auto screen = open(base::Value(base::Dictionary{{"uid", base::Value("")}}));
    advanceBy(1);
    settle();
    EXPECT_EQ(callsOf("photos/getAlbums"), 0u);
    EXPECT_EQ(callsOf("photos/get"), 0u);
    ASSERT_TRUE(screen->overlayView());
    EXPECT_EQ(screen->overlayView()->emptyText(), "当前相册无任何照片");
}

TEST_F(AlbumWaterScreenTest, ABrokenReplyToTheAlbumOrItsPhotosSaysSoAndShowsNoPhotos) {
    // Two methods with five faults each, plus the wrongly typed photo list, make eleven cases. In
    // the photos/get cases the album reply itself succeeds, so the failure comes one step later.
    std::vector<std::pair<std::string, server::Fault>> cases;
    for (const char* method : {"photos/getAlbums", "photos/get"}) {
        for (const server::Fault& fault : std::vector<server::Fault>{
                 server::Fault::error(10, "系统繁忙"), server::Fault::TruncatedBody, server::Fault::NonUtf8Body,
                 server::Fault::EmptyBody, server::Fault::body("[1, 2]")}) {
            cases.emplace_back(method, fault);
        }
    }
    // A page whose list is of the wrong type is no empty page.
    cases.emplace_back("photos/get", server::Fault::body(R"({"count": 3, "photo_list": "三张"})"));
    for (const auto& [method, fault] : cases) {
        SCOPED_TRACE(method + " " + std::string(server::Fault::name(fault.kind)) + " " + fault.bodyText);
        // The calls add up over all cases of this one test, so each case waits for one more than
        // it found. The fault has to be armed before open(), because opening the screen is what
        // sends the request.
        const size_t before = callsOf(method);
        server.failNext(method, fault);
        const auto screen = open(album(kWaterLina, kWaterSeasons));
        waitForCalls(method, before + 1);
        ASSERT_TRUE(netvanetest::settleNetwork());
        // A failure may show as an alert or as the overlay's error state, and either is accepted.
        // What is not accepted is an empty album with no error, which would look like a good reply
        // without photos.
        EXPECT_TRUE(runUntil([&] {
            return screen->errorAlert() ||
                   (screen->overlayView() && screen->overlayView()->status() == KNOverlayView::kStatusError);
        })) << "the failure shows";
        EXPECT_EQ(screen->photoCount(), 0u);
        // Each case presents its own modal stack. Clearing it lets the next case start without the
        // previous album and its alert on top.
        KSAppDelegate::sharedInstance()->dismissAllModelViewControllersWithAnimation(KSModalViewStack::kNone);
        settle();
    }
}

TEST_F(AlbumWaterScreenTest, AnUploadIntoTheAlbumLoadsItAgainAndOneIntoAnotherDoesNot) {
    const auto screen = open(album(kWaterLina, kWaterSeasons));
    waitForCalls("photos/get", 2);
    const size_t before = callsOf("photos/get");
    auto& center = base::NotificationCenter::defaultCenter();
    // The first upload names a different album of the same kind of id. The count must stay as it
    // was after settling, which shows that the screen compares the aid and does not reload on
    // every upload.
    center.post(std::string(kUploadPhotoSuccessNotification),
                base::Value(base::Dictionary{{"aid", base::Value("8200000000202")}}));
    settle();
    EXPECT_EQ(callsOf("photos/get"), before);
    center.post(std::string(kUploadPhotoSuccessNotification),
                base::Value(base::Dictionary{{"aid", base::Value(std::to_string(kWaterSeasons))}}));
    waitForCalls("photos/get", before + 1);
    // The log counts from zero, so index `before` is the first request after the notification:
    // with two earlier calls, at(2) is the third. Asking sent() instead could give page 2, since
    // the reloaded first page is followed by the next one.
    EXPECT_EQ(server.log().forMethod("photos/get").at(before).params.get("page"), "1") << "from the first page again";
}

// Four ways to reach an album are opened in turn, and the bar, the sheet and the favourite request
// are checked for each. The last part opens the publisher through the share action.
TEST_F(AlbumWaterScreenTest, TheBarAndTheMoreSheetOfferWhatTheMemberMayDoWithTheAlbum) {
    struct Case {
        const char* what;
        base::Value params;
        // The images of the bar's buttons, left to right.
        std::vector<std::string> buttons;
        // Titles of the more sheet from top to bottom, the cancel entry included. The whole list
        // is compared, so an added or reordered entry fails the case.
        std::vector<std::string> entries;
    };
    // Sharing has one place per album: a bar button on another member's album, a sheet entry on
    // the member's own. The own album uses the bar for the camera instead, and the head album has
    // neither button there. An album reached through a share gains the entry that leads to its
    // source author.
    const Case cases[] = {
        {"another member's album",
         album(kWaterLina, kWaterSeasons),
         {"navigationbar_btn_share", "navigationbar_btn_more"},
         {"收藏相册", "取消"}},
        {"the member's own album",
         album(publishtest::kXiaoming, kWaterOwn),
         {"navigationbar_btn_camera", "navigationbar_btn_more"},
         {"分享相册", "收藏相册", "取消"}},
        {"the member's head album",
         album(publishtest::kXiaoming, kWaterOwnHeads),
         {"navigationbar_btn_more"},
         {"分享相册", "收藏相册", "取消"}},
        {"an album reached through a share",
         shared(kWaterLina, kWaterSeasons),
         {"navigationbar_btn_share", "navigationbar_btn_more"},
         {"收藏相册", "查看源作者", "取消"}},
    };
    const auto skin = KCResManager::sharedInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto screen = open(c.params);
        // The buttons and the sheet depend on whose album it is and of what kind, so they are read
        // only after the album reply has been taken in.
        ASSERT_TRUE(runUntil([&] { return screen->albumInfo().has_value(); }));
        settle();
        const auto& buttons = screen->navBar()->extendButtons();
        ASSERT_EQ(buttons.size(), c.buttons.size());
        for (size_t i = 0; i < buttons.size(); ++i) {
            // The images are compared directly, which relies on the skin giving back an equal
            // image each time it is asked for the same key.
            EXPECT_EQ(buttons[i]->imageForState(ui::ControlStateNormal), skin->imageForKey(c.buttons[i])) << i;
        }
        screen->showMore();
        ASSERT_TRUE(screen->moreSheet());
        std::vector<std::string> titles;
        for (const auto& entry : screen->moreSheet()->blocks()) {
            titles.push_back(entry.title);
        }
        EXPECT_EQ(titles, c.entries);
        const size_t before = callsOf("share/publish");
        // The action is called directly, without going through the sheet. The request names the
        // album and its owner even in the share case: the id is the album's aid and not the
        // shareId.
        screen->favAlbum();
        waitForCalls("share/publish", before + 1);
        EXPECT_EQ(sent("share/publish", "id"), c.params["aid"].asString());
        EXPECT_EQ(sent("share/publish", "uid"), c.params["uid"].asString());
        EXPECT_EQ(sent("share/publish", "source_type"), "8");
        KSAppDelegate::sharedInstance()->dismissAllModelViewControllersWithAnimation(KSModalViewStack::kNone);
        settle();
    }
    // Sharing opens the publisher on the album.
    const auto screen = open(album(kWaterLina, kWaterSeasons));
    ASSERT_TRUE(runUntil([&] { return screen->albumInfo().has_value(); }));
    screen->shareAlbum();
    settle();
    // The publisher sits inside a navigation controller, so the modal on top is unwrapped first
    // and its front controller is checked after that.
    const auto shown = std::dynamic_pointer_cast<ui::NavigationController>(
        KSAppDelegate::sharedInstance()->currentModelViewContrller());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(std::dynamic_pointer_cast<KNPublisherViewController>(shown->viewControllers().front()));
}

TEST_F(AlbumWaterScreenTest, CommentsGoToTheAlbumOrToTheShareItWasReachedThrough) {
    // Each case pairs the route with the request a comment on it must produce. The text is the
    // same throughout and is checked apart from `keys`.
    struct Case {
        const char* what;
        base::Value params;
        int commentType;
        std::string method;
        // What the comment carries besides its text.
        std::vector<std::pair<std::string, std::string>> keys;
        // Whether the bar offers its whisper check box. It is expected for a member's album
        // reached directly or through the collection, and not for a share or a page's album.
        bool whisperBox;
    };
    // The same album with a startSource added. This changes the bar's type from "0" to "1", while
    // the comment still goes to photos/addComment with the album's own ids.
    base::Value collection = album(kWaterLina, kWaterSeasons);
    collection.set("startSource", base::Value(int64_t{4}));
    const std::string seasons = std::to_string(kWaterSeasons);
    const std::string lina = std::to_string(kWaterLina);
    const Case cases[] = {
        {"the album itself",
         album(kWaterLina, kWaterSeasons),
         0,
         "photos/addComment",
         {{"aid", seasons}, {"uid", lina}},
         true},
        {"an album of the collection", collection, 0, "photos/addComment", {{"aid", seasons}, {"uid", lina}}, true},
        {"through a share",
         shared(kWaterLina, kWaterSeasons),
         3,
         "share/addComment",
         {{"id", std::to_string(kWaterShare)}, {"user_id", std::to_string(kWaterSharer)}},
         false},
        {"a page's album",
         album(kWaterPage, kWaterPageAlbum),
         0,
         "photos/addComment",
         {{"aid", std::to_string(kWaterPageAlbum)}, {"uid", std::to_string(kWaterPage)}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto screen = open(c.params);
        ASSERT_NO_FATAL_FAILURE(waitForPhotos(*screen));
        const auto& bar = screen->miniPublisherView();
        EXPECT_EQ(bar->commentType(), c.commentType);
        EXPECT_EQ(bar->query().find("password").asString(), "") << "present while none was given";
        EXPECT_EQ(bar->query().find("type").asString(), c.params.contains("startSource") ? "1" : "0");
        EXPECT_EQ(bar->bottomBar()->checkBoxViewEnable(), c.whisperBox);
        bar->pullViewUp();
        advanceBy(0.5);
        settle();
        type("好美的照片");
        // Three of the four cases send to photos/addComment, so a fixed count would already be met
        // by an earlier case. Counting just before the send ties the wait to this comment.
        const size_t before = callsOf(c.method);
        bar->sendButtonAction();
        waitForCalls(c.method, before + 1);
        for (const auto& [key, value] : c.keys) {
            EXPECT_EQ(sent(c.method, key), value) << key;
        }
        EXPECT_EQ(sent(c.method, "content"), "好美的照片");
        KSAppDelegate::sharedInstance()->dismissAllModelViewControllersWithAnimation(KSModalViewStack::kNone);
        settle();
    }
}

TEST_F(AlbumWaterScreenTest, TheCommentListFlipsInAndALikeGivenThereShowsOnTheBar) {
    // Registered before the screen is asked for its comments, since the controller on top
    // afterwards is expected to be of this class.
    KNNCommentListController::registerClass();
    const auto screen = open(album(kWaterLina, kWaterSeasons));
    ASSERT_NO_FATAL_FAILURE(waitForPhotos(*screen));
    const auto& bar = screen->miniPublisherView();
    // The like is kept under a gid built from the album id, here "album_8200000000201". The album
    // starts with 2 likes, the base for the 3 expected after the visit to the list.
    EXPECT_EQ(screen->likeInfoDic().find("gid").asString(), "album_" + std::to_string(kWaterSeasons));
    EXPECT_EQ(screen->likeInfoDic().find("like_count").asInt64(), 2);
    ASSERT_TRUE(bar->commentToolBar());
    EXPECT_FALSE(bar->commentToolBar()->isLike());
    EXPECT_EQ(bar->frame().y(), screen->view()->bounds().height() - 44) << "slid in with its tool bar";
    ui::Snapshot::writePng(ui::Snapshot::screen(), "album_comment_bar.png");

    screen->onClickCommentCountButton();
    // Stops partway through the flip so that the snapshot shows it in motion. The further half
    // second lets the flip finish before the top controller is read.
    advanceBy(0.15);
    ui::Snapshot::writePng(ui::Snapshot::screen(), "album_comment_list_flip.png");
    advanceBy(0.5);
    settle();
    const auto navigation = screen->navigationController();
    const auto list = std::dynamic_pointer_cast<KNNCommentListController>(navigation->topViewController());
    ASSERT_TRUE(list);
    waitForCall("photos/getComments");
    EXPECT_EQ(sent("photos/getComments", "aid"), std::to_string(kWaterSeasons));
    EXPECT_EQ(sent("photos/getComments", "uid"), std::to_string(kWaterLina));
    ui::Snapshot::writePng(ui::Snapshot::screen(), "album_comment_list.png");

    // Liked in the list, then back with the list's own back button.
    list->isLikeBackAction(true);
    // The like travels back when the list is left, so nothing is checked until the return is over.
    // The count then goes from 2 to 3 in the screen's own record and in the copy inside the bar's
    // query, and the strip shows it as liked. If one of these were left out, the bar and the
    // screen would disagree.
    tap(*list->navBar()->backButton());
    advanceBy(0.75);
    settle();
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(screen->likeInfoDic().find("is_like").asBool(), true);
    EXPECT_EQ(screen->likeInfoDic().find("like_count").asInt64(), 3);
    EXPECT_EQ(bar->query().find("like").find("like_count").asInt64(), 3);
    ASSERT_TRUE(bar->commentToolBar());
    EXPECT_TRUE(bar->commentToolBar()->isLike());
}

TEST_F(AlbumWaterScreenTest, PagesLandingWhileTheMemberWritesKeepTheCommentAndRefreshTheLike) {
    const auto screen = open(album(kWaterLina, kWaterSeasons));
    ASSERT_NO_FATAL_FAILURE(waitForPhotos(*screen));
    const auto& bar = screen->miniPublisherView();
    bar->pullViewUp();
    advanceBy(0.5);
    bar->growingTextView()->setText("第三张拍得真好");
    // The change is reported to the bar by hand after the text is set, so that it treats the words
    // as written by the member.
    bar->textViewDidChange(*bar->growingTextView());
    // The album loaded again from its first page, and the grid filled by the second without a pull.
    const size_t before = callsOf("photos/get");
    base::NotificationCenter::defaultCenter().post(
        std::string(kUploadPhotoSuccessNotification),
        base::Value(base::Dictionary{{"aid", base::Value(std::to_string(kWaterSeasons))}}));
    // Two more calls are expected: the first page again and the one that fills the grid. The
    // second may still be on its way when this returns, so the photo count and then the network
    // are awaited before the bar is examined.
    waitForCalls("photos/get", before + 2);
    ASSERT_TRUE(runUntil([&] { return screen->photoCount() == 24u; }));
    ASSERT_NO_FATAL_FAILURE(waitForPhotos(*screen));
    EXPECT_TRUE(bar->isMiniPublishShow());
    EXPECT_EQ(bar->growingTextView()->text(), "第三张拍得真好");
    ASSERT_TRUE(bar->commentToolBar());
    EXPECT_TRUE(bar->commentToolBar()->isHidden()) << "the strip waits under the open bar";
    // The like record is still right after the reload: 2 likes, as the album had at the start.
    EXPECT_EQ(screen->likeInfoDic().find("like_count").asInt64(), 2);
}

TEST_F(AlbumWaterScreenTest, TheBackButtonFirstClosesAnOpenBarThenLeaves) {
    const auto screen = open(album(kWaterLina, kWaterSeasons));
    ASSERT_NO_FATAL_FAILURE(waitForPhotos(*screen));
    // Fetched before the screen can leave, because the last check compares the top controller
    // after the second tap.
    const auto navigation = screen->navigationController();
    screen->miniPublisherView()->pullViewUp();
    advanceBy(0.5);
    settle();
    ASSERT_TRUE(screen->miniPublisherView()->isMiniPublishShow());
    // With the bar open, this tap is spent on closing it and the album stays on top. The same
    // button leaves the album on the next tap, when there is nothing left to close.
    tap(*screen->navBar()->backButton());
    advanceBy(0.5);
    settle();
    EXPECT_FALSE(screen->miniPublisherView()->isMiniPublishShow());
    EXPECT_EQ(navigation->topViewController(), screen);
    tap(*screen->navBar()->backButton());
    advanceBy(0.5);
    settle();
    EXPECT_NE(navigation->topViewController(), screen);
}

TEST_F(AlbumWaterScreenTest, TheOwnersUploadButtonPicksPhotosForThePhotoPublisher) {
    const auto screen = open(album(publishtest::kXiaoming, kWaterOwn));
    ASSERT_TRUE(runUntil([&] { return screen->albumInfo().has_value(); }));
    settle();
    const auto app = KSAppDelegate::sharedInstance();
    // The album itself is shown inside a modal stack, so the state to return to is this controller
    // and not an empty one.
    const auto modalsBefore = app->currentModelViewContrller();
    // Without a camera the button opens the own picker at once; cancelled, the picker goes and leaves the album.
    device::ImagePicker::setSourceTypeAvailable(device::ImagePickerSource::Camera, false);
    tap(*screen->navBar()->extendButtons().front());
    advanceBy(0.5);
    settle();
    auto picker = std::dynamic_pointer_cast<KNImagePickerController>(app->currentModelViewContrller());
    ASSERT_TRUE(picker);
    EXPECT_FALSE(screen->uploadSheet());
    // The delegate method is called directly with the picker on show. Afterwards the modal on top
    // must again be the one the album sits in, so only the picker has gone.
    screen->knImagePickerControllerDidCancel(*picker);
    advanceBy(0.5);
    settle();
    EXPECT_EQ(app->currentModelViewContrller(), modalsBefore);

    // With one it asks first.
    device::ImagePicker::setSourceTypeAvailable(device::ImagePickerSource::Camera, true);
    tap(*screen->navBar()->extendButtons().front());
    advanceBy(0.5);
    settle();
    ASSERT_TRUE(screen->uploadSheet());
    std::vector<std::string> offered;
    for (const auto& entry : screen->uploadSheet()->blocks()) {
        offered.push_back(entry.title);
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"立刻拍照", "相册选择", "取消"}));
    // The sheet counts its entries from 1: 1 is taking a photo, as the camera test uses it, and 2
    // is choosing from the album, the second of the three titles checked above.
    screen->uploadSheet()->buttonClicked(2);
    advanceBy(0.5);
    settle();
    picker = std::dynamic_pointer_cast<KNImagePickerController>(app->currentModelViewContrller());
    ASSERT_TRUE(picker);
    // One picked item that carries nothing but its media type. That is enough for the screen to
    // close the picker and open the publisher for photos.
    const base::Value picked(
        base::Array{base::Value(base::Dictionary{{"UIImagePickerControllerMediaType", base::Value("public.image")}})});
    screen->knImagePickerControllerDidFinishPickingMediaWithInfo(*picker, picked);
    advanceBy(0.5);
    settle();
    const auto publisher = shownPublisher();
    ASSERT_TRUE(publisher);
    EXPECT_EQ(publisher->publishType(), KNPublisherViewController::kPhoto);
}

TEST_F(AlbumWaterScreenTest, APhotoTakenOnTheOwnAlbumGoesThroughTheEditorIntoThatAlbum) {
    KNEditPhotoViewController::registerClass();
    const auto screen = open(album(publishtest::kXiaoming, kWaterOwn));
    ASSERT_TRUE(runUntil([&] { return screen->albumInfo().has_value(); }));
    settle();
    // Runs the steps up to the camera for both the cancelled and the finished shot. A failed
    // ASSERT inside the lambda returns only from the lambda, so its callers check for fatal
    // failures.
    const auto takePhoto = [&] {
        tap(*screen->navBar()->extendButtons().front());
        advanceBy(0.5);
        settle();
        ASSERT_TRUE(screen->uploadSheet());
        screen->uploadSheet()->buttonClicked(1);
        settle();
    };
    // The camera cancelled: nothing opens and the helper goes.
    device::ImagePicker::setPickedFile(std::nullopt);
    ASSERT_NO_FATAL_FAILURE(takePhoto());
    EXPECT_FALSE(shownPublisher());
    // The helper lives only as long as a shot is under way: it is gone after a cancel, there while
    // the editor is open, and gone again once the photo is confirmed.
    EXPECT_FALSE(screen->pickPhotoHelper());

    // A plain 800 x 600 picture is drawn, encoded as JPEG and written to disk, because the picker
    // is given a file and not an image. The file must exist before the button is tapped.
    auto frame = gfx::Context::createBitmap(800, 600, true, gfx::Context::Origin::TopLeft);
    frame->setFillColor(gfx::Color(0.3, 0.6, 0.4, 1));
    frame->fillRect({0, 0, 800, 600});
    const auto file = folder.path() / "shot.jpg";
    ASSERT_TRUE(base::AtomicFile::write(file, *gfx::ImageEncoder::jpeg(*frame->image(), 0.9)));
    device::ImagePicker::setPickedFile(file);
    ASSERT_NO_FATAL_FAILURE(takePhoto());
    const auto helper = screen->pickPhotoHelper();
    ASSERT_TRUE(helper && helper->imagePickerController());
    // The editor is pushed inside the picker's own navigation, so it is looked for on top of that
    // stack and not among the modals.
    const auto editor =
        std::dynamic_pointer_cast<KNEditPhotoViewController>(helper->imagePickerController()->topViewController());
    ASSERT_TRUE(editor) << "the shot goes through the single-photo editor";
    EXPECT_EQ(editor->albumNameLabel()->text(), "上传相册：颐和园");
    editor->onClickConfirmButton();
    settle();
    EXPECT_FALSE(screen->pickPhotoHelper());
    const auto publisher = shownPublisher();
    ASSERT_TRUE(publisher);
    EXPECT_EQ(publisher->publishType(), KNPublisherViewController::kPhoto);
    // The edited photo must have reached the publisher as data. The upload that follows then has
    // to name the album the shot was started from, without the member choosing it again.
    EXPECT_FALSE(publisher->currentPrgam().find("publisherimage").asBytes().empty());
    send(*publisher);
    waitForCall("photos/uploadbin");
    EXPECT_EQ(sent("photos/uploadbin", "aid"), std::to_string(kWaterOwn));
}

TEST_F(AlbumWaterScreenTest, ATouchBesideTheCellsClosesTheOpenCommentBar) {
    // Two photos: one row, with the grid empty below it.
    const auto screen = open(album(publishtest::kXiaoming, kWaterOwnHeads));
    ASSERT_NO_FATAL_FAILURE(waitForPhotos(*screen));
    const auto& bar = screen->miniPublisherView();
    bar->pullViewUp();
    advanceBy(0.5);
    settle();
    ASSERT_TRUE(bar->isMiniPublishShow());
    const auto& flow = screen->flowView();
    // Finds the lowest edge of the cells, whichever column it is in. Below it the grid is empty.
    double cellsEnd = 0;
    for (const gfx::Rect& cell : flow->cellFrames()) {
        cellsEnd = std::max(cellsEnd, cell.maxY());
    }
    const gfx::Rect grid = flow->convertRectTo(flow->bounds(), nullptr);
    const double barTop = bar->convertRectTo(bar->bounds(), nullptr).y();
    // Turns that edge from the grid's scrolled content into the coordinates used for the tap. With
    // the grid at 64, the cells ending at 80 and no scrolling it gives 144; a bar starting at 300
    // would put the tap halfway, at 222.
    const double below = grid.y() + cellsEnd - flow->contentOffset().y;
    // The tap needs a real gap: without one it would land on a cell or on the bar and prove
    // something else.
    ASSERT_LT(below + 10, barTop) << "room between the cells and the bar";
    // A tap on a cell opens that photo; one beside them only closes the bar.
    input().tap({grid.midX(), (below + barTop) / 2});
    settle();
    EXPECT_FALSE(bar->isMiniPublishShow());
    EXPECT_EQ(screen->modalViewController(), nullptr);
    EXPECT_TRUE(screen->fullScreenView()->isHidden());
}

TEST_F(AlbumWaterScreenTest, APagesLinkOpensTheAlbumOrTheShareOfIt) {
    // The page engine's map as the client ships it.
    TesselSettings& settings = TesselSettings::shareInstance();
    // The settings are a shared object, so the map found here is kept and put back after the last
    // link.
    const base::Value savedMap = settings.urlMapSettings();
    const auto shipped = settings.getBundlePlist("tessel");
    ASSERT_TRUE(shipped);
    settings.setUrlMapSettings((*shipped)["URLMap"]);
    // A link and what the opened screen must make of it. A shareUid of 0 means the link names no
    // share, and then the bar's commentType is expected to be 0 instead of 3.
    struct Case {
        const char* link;
        int64_t shareUid;
        int32_t source;
        // The bar's target: the album's owner and id, or the sharer and share.
        std::vector<std::pair<std::string, int64_t>> target;
        const char* type;
        const char* noWhisper;
    };
    const std::string lina = std::to_string(kWaterLina);
    const std::string seasons = std::to_string(kWaterSeasons);
    // A plain link gives owner and album. The other two put the sharer and the share in front:
    // 200000001 and 9100000000001 become the bar's user_id and id, while 200000002 and
    // 8200000000201 still pick the album to load. Only the collection form sets type "1", and
    // no_whisper passes from the link's query into the bar's.
    const Case cases[] = {
        {"/album/200000002/8200000000201?no_whisper=1",
         0,
         KNAlbumWaterViewController::kStartShared,
         {{"uid", kWaterLina}, {"aid", kWaterSeasons}},
         "0",
         "1"},
        {"/share/200000001/9100000000001/album/200000002/8200000000201",
         kWaterSharer,
         KNAlbumWaterViewController::kStartShared,
         {{"user_id", kWaterSharer}, {"id", kWaterShare}},
         "0",
         ""},
        {"/collection/200000001/9100000000001/album/200000002/8200000000201",
         kWaterSharer,
         KNAlbumWaterViewController::kStartCollection,
         {{"user_id", kWaterSharer}, {"id", kWaterShare}},
         "1",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // The link alone has to produce the screen; no params are set by hand. The cast gives null
        // if the link leads nowhere or to another class, and the check below stops the test.
        const auto screen = std::dynamic_pointer_cast<KNAlbumWaterViewController>(
            TesselURLAction::controllerByURLString(std::string("http://m.kelvor.com") + c.link));
        ASSERT_TRUE(screen);
        auto navigation = KNNavigationController::create(KNBaseViewController::make<KNBaseViewController>());
        KSAppDelegate::sharedInstance()->presentModelViewController(navigation, KSModalViewStack::kNone);
        navigation->pushViewController(screen, false);
        ASSERT_NO_FATAL_FAILURE(waitForPhotos(*screen));
        // The album is requested from its owner, even when the link begins with the sharer.
        EXPECT_EQ(sent("photos/getAlbums", "uid"), lina);
        EXPECT_EQ(sent("photos/getAlbums", "aid"), seasons);
        EXPECT_EQ(screen->photoCount(), 24u);
        EXPECT_EQ(screen->startSource(), c.source);
        const auto& query = screen->miniPublisherView()->query();
        for (const auto& [key, value] : c.target) {
            EXPECT_EQ(query.find(key).asInt64(), value) << key;
        }
        EXPECT_EQ(query.find("type").asString(), c.type);
        EXPECT_EQ(query.find("no_whisper").asString(), c.noWhisper);
        EXPECT_EQ(screen->miniPublisherView()->commentType(), c.shareUid ? 3 : 0);
        KSAppDelegate::sharedInstance()->dismissAllModelViewControllersWithAnimation(KSModalViewStack::kNone);
        settle();
    }
    settings.setUrlMapSettings(savedMap);
}

TEST_F(AlbumWaterScreenTest, ATappedPhotoZoomsIntoTheViewerAndShrinksBackIntoItsCell) {
    const auto screen = open(album(kWaterLina, kWaterSeasons));
    ASSERT_TRUE(runUntil([&] { return screen->photoCount() == 24u; }));
    settle();
    const auto& flow = screen->flowView();
    const gfx::Rect cell = flow->cellFrames()[4];
    // The cell's frame is in the grid's content, so the grid's position is added and its scroll
    // offset taken away. The values are stored before the tap, to be compared with the place where
    // the zoom ends on the way back.
    const gfx::Rect inView(flow->frame().x() + cell.x(), flow->frame().y() + cell.y() - flow->contentOffset().y,
                           cell.width(), cell.height());
    ASSERT_TRUE(screen->cellAt(4));
    tap(*screen->cellAt(4));
    const auto& zoom = screen->fullScreenView();
    EXPECT_FALSE(zoom->isHidden());
    EXPECT_FALSE(screen->view()->isUserInteractionEnabled()) << "no second tap while it zooms";
    // Opening is checked in two steps: 0.15 seconds is partway through the zoom, and after 0.35 in
    // all the viewer must be presented.
    advanceBy(0.15);
    ui::Snapshot::writePng(ui::Snapshot::screen(), "album_zoom_in.png");
    advanceBy(0.2);
    settle();
    const auto shown = std::dynamic_pointer_cast<ui::NavigationController>(screen->modalViewController());
    ASSERT_TRUE(shown);
    const auto viewer = std::dynamic_pointer_cast<KNPhotoViewController>(shown->viewControllers().front());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->currentPhotoIndex(), 4u);
    // The viewer works on the screen's own list model and not on a copy, so an index means the
    // same photo in both.
    EXPECT_EQ(viewer->model(), screen->listModel());
    EXPECT_EQ(screen->invokeIndex(), std::optional<size_t>(4));
    EXPECT_EQ(zoom->frame().height(), screen->view()->bounds().height() + 20) << "it ended full screen";

    // The viewer goes at once and the zoom view takes over, still visible, to shrink back. That is
    // why the modal is checked before the clock moves and the zoom's end only afterwards.
    viewer->backAction();
    EXPECT_EQ(screen->modalViewController(), nullptr);
    EXPECT_EQ(screen->navBar()->frame().y(), 0) << "the bar is back";
    ASSERT_FALSE(zoom->isHidden());
    advanceBy(0.15);
    ui::Snapshot::writePng(ui::Snapshot::screen(), "album_zoom_back.png");
    advanceBy(0.3);
    settle();
    EXPECT_TRUE(zoom->isHidden());
    EXPECT_NEAR(zoom->frame().x(), inView.x(), 1e-9) << "it ended on the cell";
    EXPECT_NEAR(zoom->frame().y(), inView.y(), 1e-9);
    EXPECT_NEAR(zoom->frame().width(), inView.width(), 1e-9);
    // The remembered index is dropped and touches are accepted again. A screen left in its zooming
    // state would ignore the next tap.
    EXPECT_FALSE(screen->invokeIndex());
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
}

TEST_F(AlbumWaterScreenTest, OnMobileDataOnlyPhotosWithNoSmallPictureCachedLoadTheirMainOne) {
    // Counts how often the server was asked for one picture. The search for the slash starts after
    // the seven characters of the scheme, so it finds the one that ends the host and keeps the
    // path, such as "/p/1.jpg", which is the form the server records.
    const auto mainAsked = [&](const std::string& url) {
        const std::string target = url.substr(url.find('/', std::string("http://").size()));
        size_t asked = 0;
        for (const auto& request : server.requests()) {
            asked += request.endpoint == server::Endpoint::Image && request.target == target;
        }
        return asked;
    };
    // Set before the screen opens, so that the first loads already run under mobile data.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWWAN);
    const auto screen = open(album(kWaterLina, kWaterSeasons));
    ASSERT_TRUE(runUntil([&] { return screen->photoCount() == 24u; }));
    const auto cache = TesselURLCache::sharedURLCache();
    const auto visible = screen->flowView()->visibleCellsIndex();
    // Six cells give three photos on each side of the split made below, and make sure that
    // photos[1] exists.
    ASSERT_GE(visible.size(), 6u);
    std::vector<std::shared_ptr<KNPhotoItem>> photos;
    for (const int32_t index : visible) {
        photos.push_back(screen->listModel()->photoItemForIndex(static_cast<size_t>(index)));
    }
    // A grid at rest asks for the main pictures of the cells it shows.
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(photos.begin(), photos.end(),
                           [&](const auto& photo) { return cache->hasCacheForURLString(*photo->imgMain()); });
    }));
    settle();
    // Only the small pictures are kept, of every other photo.
    const base::Bytes small = *cache->getCachedDataByURLString(*photos.front()->imgMain());
    for (size_t i = 0; i < photos.size(); ++i) {
        cache->removeCacheForURLString(*photos[i]->imgMain());
        if (i % 2 == 0) {
            ASSERT_TRUE(cache->saveData(small, photos[i]->imgHead()));
        }
        // With no main picture cached, the small one's address is chosen on mobile data whether or
        // not that small picture is cached itself. The difference between the two groups shows
        // only when the images are loaded.
        EXPECT_EQ(screen->suitableImageURL(*photos[i]), photos[i]->imgHead());
    }
    std::vector<size_t> before;
    for (const auto& photo : photos) {
        // Counted after the cache was changed and before the new load, because the grid has
        // already fetched each of these main pictures once.
        before.push_back(mainAsked(*photo->imgMain()));
    }
    screen->loadImagesForVisibleCell();
    // photos[1] has neither picture cached, so its main one must arrive. The workers are then left
    // to finish, so that a wrong request for one of the other photos would also be counted.
    ASSERT_TRUE(runUntil([&] { return cache->hasCacheForURLString(*photos[1]->imgMain()); }));
    ASSERT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
    settle();
    for (size_t i = 0; i < photos.size(); ++i) {
        // With six photos the counts of 0, 2 and 4 stay as they were, and those of 1, 3 and 5 rise
        // by exactly one.
        EXPECT_EQ(mainAsked(*photos[i]->imgMain()), before[i] + (i % 2 == 0 ? 0 : 1)) << i;
    }
    // On Wi-Fi the main picture is the one, cached or not.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    EXPECT_EQ(screen->suitableImageURL(*photos[0]), *photos[0]->imgMain());
}

TEST_F(AlbumWaterScreenTest, PullingPastTheEndTurnsToTheNextPageUntilTheLast) {
    constexpr int64_t kLake = 8200000000205;
    const auto screen = open(album(kWaterLina, kLake));
    waitForCall("photos/get");
    // Fifteen photos do not fill the grid: the page it then fetches on its own lands before the pulls.
    ASSERT_NO_FATAL_FAILURE(waitForPhotos(*screen));
    ASSERT_TRUE(netvanetest::settleNetwork());
    settle();
    const auto& flow = screen->flowView();
    const auto& footer = screen->nextPageFooterView();
    // Dragged up past the end by more than the turner's distance, then let go.
    const auto pullUp = [&](bool snapshot) {
        // The offset at which the content ends. It is held at 0 for content shorter than the grid,
        // where the difference would be negative.
        const double end = std::max(flow->contentSize().height - flow->frame().height(), 0.0);
        flow->setContentOffset(gfx::Point(0, end));
        // The calls follow a finger's order: touch, drag, move, release. The offset passes the
        // trigger distance by 5 while the drag is on, and the release has no speed, so only the
        // distance can turn the page.
        flow->beginTracking();
        flow->beginDrag();
        flow->setContentOffset(gfx::Point(0, end + KVNextPageFooterView::kTriggerDistance + 5));
        if (snapshot) {
            ui::Snapshot::writePng(ui::Snapshot::screen(), "album_page_turner.png");
        }
        flow->endDrag({0, 0});
        advanceBy(KVNextPageFooterView::kOpenSeconds + 0.05);
        settle();
    };
    // Goes on until all 40 photos are shown, with a snapshot on the first pull only.
    for (bool first = true; screen->photoCount() < 40u; first = false) {
        const size_t shown = screen->photoCount();
        const size_t asked = callsOf("photos/get");
        // The footer lies under the last photo, or at the grid's lower edge when the photos do not
        // reach it.
        EXPECT_EQ(footer->frame().y(), std::max(flow->contentSize().height, flow->frame().height()));
        pullUp(first);
        waitForCalls("photos/get", asked + 1);
        // Pages hold 15 photos, so the next page follows from the count: 30 shown gives 30 / 15 +
        // 1 = 3. That page brings the last 10 and ends the loop.
        EXPECT_EQ(sent("photos/get", "page"), std::to_string(shown / 15 + 1));
        ASSERT_TRUE(runUntil([&] { return screen->photoCount() > shown; }));
        settle();
    }
    const size_t asked = callsOf("photos/get");
    pullUp(false);
    EXPECT_EQ(footer->state(), KVNextPageFooterView::kStateEnd);
    EXPECT_EQ(footer->statusLabel()->text(), "已到末尾...");
    // The extra second leaves time for a late request, so the unchanged count means that none was
    // made.
    advanceBy(1);
    EXPECT_EQ(callsOf("photos/get"), asked) << "nothing after the last page";
}

} // namespace
