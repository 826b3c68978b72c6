// The photo viewer opened at one photo against the stand-in: the photo, its album and the album page around
// it, then pages in either direction as the member nears an end; the page views it keeps; a password album;
// the stored replies while offline.

#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/NewsFeed/FeedToolBar/KNFeedCommentToolBar.h"
#include "KNClasses/Photos/Module/PhotosModule.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"

#include "platform/net/Reachability.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

namespace {

using publishtest::PublisherTest;

constexpr int64_t kLoadingLina = 200000002;
// 李娜's album 西湖 of 40 photos; its photos are numbered album * 100 + position from 0.
constexpr int64_t kLoadingLake = 8200000000205;
// Her album with the password "2012" and 3 photos.
constexpr int64_t kLoadingPrivate = 8200000000203;

// Positions count from 1 as in the page label, while ids count from 0, hence the minus one: photo
// 17 of the lake album is 8200000000205 * 100 + 17 - 1 = 820000000020516.
constexpr int64_t loadingPhoto(int64_t album, int64_t position) {
    return album * 100 + position - 1;
}

class PhotoViewerLoadingTest : public PublisherTest {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        KNFeedCommentToolBar::install();
        PhotosModule::registerViewers();
    }
    // The reachability status lives in a shared instance that outlasts the test. The offline test
    // leaves it at NotReachable, so it is put back here, which also runs when an ASSERT has ended
    // the test body early.
    ~PhotoViewerLoadingTest() override {
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    }

    // Presents the viewer inside a navigation controller whose bar is hidden, with uid and pid
    // passed as decimal strings. The returned pointer keeps the viewer alive after it is closed.
    // Replies may still be pending after settle(), so tests go on to wait for the state they need.
    std::shared_ptr<KNPhotoViewController> open(int64_t uid, int64_t pid) {
        auto viewer = KNBaseViewController::make<KNPhotoViewController>();
        viewer->initWithParams(base::Value(base::Dictionary{{"uid", base::Value(std::to_string(uid))},
                                                            {"pid", base::Value(std::to_string(pid))},
                                                            {"noWhisper", base::Value("")}}));
        auto wrapper = KNNavigationController::create(viewer);
        wrapper->setNavigationBarHidden(true, false);
        KSAppDelegate::sharedInstance()->presentModelViewController(wrapper, KSModalViewStack::kNone);
        settle();
        return viewer;
    }
    void close(KNPhotoViewController& viewer) {
        viewer.backAction();
        settle();
    }
    // The methods the server heard, in order, from the index on.
    std::vector<std::string> methodsFrom(size_t first) const {
        std::vector<std::string> methods;
        const auto all = server.requests();
        for (size_t i = first; i < all.size(); ++i) {
            // Keeps just the three loading calls, so other traffic, such as the view count report
            // sent on closing, does not disturb comparisons of the order.
            if (all[i].method == "photos/get" || all[i].method == "photos/getAlbums" ||
                all[i].method == "photos/getAround") {
                methods.push_back(all[i].method);
            }
        }
        return methods;
    }
    // Counts by tag, not by type: a page view in use has a tag of kPageTagBase or more, while one
    // put aside for reuse goes back to tag 0 and drops out of the count.
    static size_t pageViewsIn(const KNPhotoViewController& viewer) {
        size_t count = 0;
        for (const auto& view : viewer.pager()->subviews()) {
            count += view->tag() >= KNPhotoViewController::kPageTagBase ? 1 : 0;
        }
        return count;
    }
};

// Pages hold 15 photos, so photo 17 is the second on page 2 (photos 16-30). Page 1 is then put in
// front and page 3 (photos 31-40) is added behind, which takes the model from 15 to 30 to 40 while
// the label keeps counting within the album.
TEST_F(PhotoViewerLoadingTest, OpenedAtThe17thPhotoItLoadsTheAlbumAroundItAndKeepsItsPlaceAsPagesCome) {
    const int64_t seventeenth = loadingPhoto(kLoadingLake, 17);
    const auto viewer = open(kLoadingLina, seventeenth);
    waitForCall("photos/getAround");
    waitForCall("photos/get");
    ASSERT_TRUE(runUntil([&] { return viewer->model() && viewer->model()->count() == 30; }));
    settle();
    // photos/get serves two purposes: the first call fetches the single photo by pid, the last one
    // fetches a page of the album by aid and page.
    EXPECT_EQ(methodsFrom(0),
              (std::vector<std::string>{"photos/get", "photos/getAlbums", "photos/getAround", "photos/get"}));
    std::vector<server::ReceivedRequest> photos;
    for (const auto& request : server.requests()) {
        if (request.method == "photos/get" || request.method == "photos/getAlbums" ||
            request.method == "photos/getAround") {
            photos.push_back(request);
        }
    }
    // This has to be an ASSERT, since the checks below index photos[0] to photos[3].
    ASSERT_EQ(photos.size(), 4u);
    EXPECT_EQ(photos[0].params.value("pid"), std::to_string(seventeenth));
    EXPECT_EQ(photos[0].params.value("with_lbs"), "1");
    EXPECT_EQ(photos[1].params.value("aid"), std::to_string(kLoadingLake));
    EXPECT_EQ(photos[2].params.value("pid"), std::to_string(seventeenth));
    EXPECT_EQ(photos[2].params.value("page_size"), "15");
    // The first page held photos 16-30 with the opened one second: the page before went in front.
    EXPECT_EQ(photos[3].params.value("aid"), std::to_string(kLoadingLake));
    EXPECT_EQ(photos[3].params.value("page"), "1");
    EXPECT_FALSE(photos[3].params.has("pid"));
    EXPECT_EQ(viewer->dataLoadStatus(), KNPhotoViewController::kLoaded);
    // The photo came in at index 1 of its own page; the 15 photos of page 1 in front move it to 1
    // + 15 = 16.
    EXPECT_EQ(viewer->currentPhotoIndex(), 16u);
    EXPECT_EQ(viewer->currentPhotoItem()->pid(), seventeenth);
    // The total is the album's size, not the 30 photos loaded so far.
    EXPECT_EQ(viewer->pageLabel()->text(), "17/40");
    EXPECT_EQ(viewer->photoDescTextView()->text(), "西湖 17");
    EXPECT_EQ(viewer->viewCountLabel()->text(), "60次浏览") << "the photo's own count";
    EXPECT_TRUE(viewer->longPressGesture()->isEnabled());
    EXPECT_EQ(viewer->miniPublisherView()->query().find("pid").asInt64(), seventeenth);
    ASSERT_TRUE(viewer->miniPublisherView()->commentToolBar());
    EXPECT_FALSE(viewer->miniPublisherView()->commentToolBar()->isHidden()) << "the photo's like and comment buttons";
    const auto shown = viewer->pageView(16);
    ASSERT_TRUE(shown);
    // Each page takes the view's width plus 40, with a margin of 20 on its left. With a view 320
    // wide, page 16 would start at 16 * 360 + 20 = 5780.
    EXPECT_EQ(shown->frame().x(), 16 * (viewer->view()->bounds().width() + 40) + 20);
    // The picture comes later than its page view, so the snapshot waits until the one 640 wide is
    // in place.
    ASSERT_TRUE(runUntil([&] { return shown->image() && shown->image()->size().width == 640; }));
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "photo_viewer_album_17.png");

    // Five from the end the next page is asked for by the album, once while it runs.
    viewer->showPhotoAtIndex(25);
    viewer->showPhotoAtIndex(26);
    waitForCalls("photos/get", 3);
    settle();
    EXPECT_EQ(callsOf("photos/get"), 3u);
    EXPECT_EQ(server.lastRequest("photos/get")->params.value("page"), "3");
    EXPECT_EQ(server.lastRequest("photos/get")->params.value("aid"), std::to_string(kLoadingLake));
    EXPECT_EQ(viewer->model()->count(), 40u);
    EXPECT_EQ(viewer->pageLabel()->text(), "27/40");

    // Paging far leaves the shown page and its neighbours; the rest wait without pictures.
    for (size_t index = 27; index < 40; ++index) {
        viewer->showPhotoAtIndex(index);
    }
    settle();
    EXPECT_EQ(viewer->pageLabel()->text(), "40/40");
    // At most the shown page and one on each side stay. The last photo has no right neighbour, so
    // 39 and 38 must be there and 36 must be gone; 37 is left unchecked.
    EXPECT_LE(pageViewsIn(*viewer), 3u);
    EXPECT_TRUE(viewer->pageView(39));
    EXPECT_TRUE(viewer->pageView(38));
    EXPECT_FALSE(viewer->pageView(36));
    // Without this check an empty reuse list would let the loop below pass without testing
    // anything.
    ASSERT_FALSE(viewer->reusePageViews().empty());
    for (const auto& page : viewer->reusePageViews()) {
        EXPECT_FALSE(page->image());
        EXPECT_EQ(page->tag(), 0);
    }
    EXPECT_EQ(callsOf("photos/get"), 3u) << "nothing more to ask for";

    // Closing reports the photos seen, from the 17th to the last.
    close(*viewer);
    waitForCall("photos/incViewCountByStartEndId");
    EXPECT_EQ(sent("photos/incViewCountByStartEndId", "start_pid"), std::to_string(seventeenth));
    EXPECT_EQ(sent("photos/incViewCountByStartEndId", "end_pid"), std::to_string(loadingPhoto(kLoadingLake, 40)));
}

// Photos put in front shift every index and offset while a drag is in progress. The test checks
// that the page under the finger keeps its view and its place on screen, and that the pager's own
// geometry is right once the finger has been lifted.
TEST_F(PhotoViewerLoadingTest, APageArrivingInFrontWhileTheFingerMovesThePagerKeepsThePhotoShown) {
    const int64_t seventeenth = loadingPhoto(kLoadingLake, 17);
    // The photo goes through; the page in front waits at the server until the finger is down.
    server.failNext("photos/get", server::Fault::Stall, 2);
    const auto viewer = open(kLoadingLina, seventeenth);
    ASSERT_TRUE(runUntil([&] { return server.faults().stalledCount() == 1; }));
    server.releaseStalled();
    // A stalled count of 1 alone would not tell the second held call from the first. The 15 loaded
    // photos show that the page around the photo has arrived and that the held call is now the
    // page in front.
    ASSERT_TRUE(runUntil(
        [&] { return server.faults().stalledCount() == 1 && viewer->model() && viewer->model()->count() == 15; }));
    settle();
    ASSERT_EQ(viewer->currentPhotoIndex(), 1u);
    const auto shown = viewer->pageView(1);
    ASSERT_TRUE(shown);
    // Positions are compared after conversion out of the pager, because the frame inside it
    // changes when pages are put in front while the place on screen must not.
    const gfx::Rect at = shown->convertRectTo(shown->bounds(), nullptr);
    const gfx::Point start{at.midX(), at.midY()};
    input().down(start);
    input().move({start.x - 10, start.y});
    input().move({start.x - 30, start.y});
    ASSERT_TRUE(viewer->pager()->isDragging());
    // Read once the drag is under way, so the distance it took to start does not matter. From here
    // the finger goes from 30 to 50 left of its start, which is the 20 checked below.
    const double dragged = shown->convertRectTo(shown->bounds(), nullptr).x();

    server.releaseStalled();
    ASSERT_TRUE(runUntil([&] { return viewer->model()->count() == 30; }));
    input().move({start.x - 40, start.y});
    input().move({start.x - 50, start.y});
    EXPECT_EQ(viewer->currentPhotoIndex(), 16u) << "the index moved with the photos in front";
    EXPECT_EQ(viewer->currentPhotoItem()->pid(), seventeenth);
    // The view that pageView(1) returned earlier must now answer for index 16; a new view in its
    // place would break the drag.
    EXPECT_EQ(viewer->pageView(16), shown) << "the picture under the finger stays";
    EXPECT_DOUBLE_EQ(shown->convertRectTo(shown->bounds(), nullptr).x(), dragged - 20) << "and follows it";

    // Let go short of the next page: the pager springs back and is laid out with the page in front.
    input().up({start.x - 50, start.y});
    advanceBy(1);
    settle();
    EXPECT_EQ(viewer->currentPhotoIndex(), 16u);
    EXPECT_EQ(viewer->pageLabel()->text(), "17/40");
    const double page = viewer->view()->bounds().width() + 40;
    // The content is sized by the 30 loaded photos, not the album's 40, and the offset rests
    // exactly on page 16.
    EXPECT_DOUBLE_EQ(viewer->pager()->contentOffset().x, 16 * page);
    EXPECT_DOUBLE_EQ(viewer->pager()->contentSize().width, 30 * page);
    EXPECT_EQ(viewer->pageView(16), shown);
    EXPECT_EQ(shown->convertRectTo(shown->bounds(), nullptr).x(), at.x()) << "back where it was seen";
    EXPECT_TRUE(shown->image());
    EXPECT_EQ(viewer->miniPublisherView()->query().find("pid").asInt64(), seventeenth);
}

// The photo and its album have been answered but the page around it has not, so the report on
// closing must rely on the opened photo alone: start and end are both 820000000020504.
TEST_F(PhotoViewerLoadingTest, ClosedBeforeItsAlbumPageArrivesItReportsTheOpenedPhotoAlone) {
    const int64_t fifth = loadingPhoto(kLoadingLake, 5);
    server.failNext("photos/getAround", server::Fault::Stall);
    const auto viewer = open(kLoadingLina, fifth);
    ASSERT_TRUE(runUntil([&] { return server.faults().stalledCount() == 1; }));
    settle();
    ASSERT_EQ(viewer->dataLoadStatus(), KNPhotoViewController::kFirstPageSent);
    close(*viewer);
    // The page around it goes on to an ended viewer.
    server.releaseStalled();
    waitForCall("photos/incViewCountByStartEndId");
    EXPECT_EQ(sent("photos/incViewCountByStartEndId", "start_pid"), std::to_string(fifth));
    EXPECT_EQ(sent("photos/incViewCountByStartEndId", "end_pid"), std::to_string(fifth));
    EXPECT_EQ(sent("photos/incViewCountByStartEndId", "aid"), std::to_string(kLoadingLake));
    EXPECT_EQ(sent("photos/incViewCountByStartEndId", "uid"), std::to_string(kLoadingLina));
}

TEST_F(PhotoViewerLoadingTest, APasswordAlbumAsksForItAndThenEveryRequestCarriesIt) {
    const int64_t first = loadingPhoto(kLoadingPrivate, 1);
    const auto viewer = open(kLoadingLina, first);
    waitForCall("photos/get");
    ASSERT_TRUE(runUntil([&] { return viewer->passwordPrompt() != nullptr; }));
    // The refused photo stops the chain: the album is not asked for until a password has been
    // entered.
    EXPECT_EQ(callsOf("photos/getAlbums"), 0u);
    viewer->passwordPrompt()->textField()->setText("2012");
    // Button 1 submits the text and button 0, used further down, cancels.
    viewer->passwordPrompt()->dismissWithClickedButtonIndex(1, false);
    waitForCall("photos/getAround");
    ASSERT_TRUE(runUntil([&] { return viewer->dataLoadStatus() == KNPhotoViewController::kLoaded; }));
    settle();
    // One refused call and one repeated with the password. The album's 3 photos fit on a single
    // page, so no neighbouring page adds a third.
    EXPECT_EQ(callsOf("photos/get"), 2u);
    for (const std::string method : {"photos/get", "photos/getAlbums", "photos/getAround"}) {
        EXPECT_EQ(sent(method, "password"), "2012") << method;
    }
    EXPECT_EQ(viewer->password(), "2012");
    EXPECT_EQ(viewer->pageLabel()->text(), "1/3");
    EXPECT_EQ(viewer->miniPublisherView()->query().find("password").asString(), "2012");
    close(*viewer);
    ASSERT_TRUE(closed());

    // The other code of a protected photo asks too; cancelled, the prompt takes the viewer away, sliding.
    server.failNext("photos/get", server::Fault::error(20105, "该相册已加密"));
    const auto again = open(kLoadingLina, loadingPhoto(kLoadingPrivate, 2));
    ASSERT_TRUE(runUntil([&] { return again->passwordPrompt() != nullptr; }));
    again->passwordPrompt()->dismissWithClickedButtonIndex(0, false);
    EXPECT_FALSE(closed()) << "still sliding";
    advanceBy(1);
    settle();
    EXPECT_TRUE(closed());
}

// The first, online visit fills the store that the second visit reads, so the order of the two
// matters.
TEST_F(PhotoViewerLoadingTest, OfflineTheStoredRepliesOpenThePhotoAndWithoutThemTheErrorShows) {
    const int64_t seventeenth = loadingPhoto(kLoadingLake, 17);
    auto viewer = open(kLoadingLina, seventeenth);
    ASSERT_TRUE(runUntil([&] { return viewer->model() && viewer->model()->count() == 30; }));
    settle();
    close(*viewer);
    waitForCall("photos/incViewCountByStartEndId");

    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    // Requests pile up over the whole test; this index separates those sent while offline from
    // those of the first visit.
    const size_t before = server.requests().size();
    viewer = open(kLoadingLina, seventeenth);
    // A stored page asks for no neighbour by itself: the page around the photo alone, in its place.
    ASSERT_TRUE(runUntil([&] { return viewer->dataLoadStatus() == KNPhotoViewController::kLoaded; }));
    settle();
    // Online the same photo ends at index 16 of 30. Here page 1 is not put in front, so it stays
    // at index 1 of 15, yet the label still reads 17/40 because it follows the place in the album.
    EXPECT_EQ(viewer->model()->count(), 15u);
    EXPECT_EQ(viewer->currentPhotoIndex(), 1u);
    EXPECT_EQ(viewer->pageLabel()->text(), "17/40");
    EXPECT_EQ(viewer->currentPhotoItem()->pid(), seventeenth);
    EXPECT_TRUE(methodsFrom(before).empty()) << "no request while offline";
    close(*viewer);

    // A photo never opened has nothing stored: a failed request shows the error in the overlay.
    server.failNext("photos/get", server::Fault::ServerError);
    viewer = open(kLoadingLina, loadingPhoto(kLoadingLake, 3));
    ASSERT_TRUE(runUntil(
        [&] { return viewer->overlayView() && viewer->overlayView()->status() == KNOverlayView::kStatusError; }));
    // The status stays at the sent photo: a failed request does not count as an answered one, and
    // the later steps are never started.
    EXPECT_EQ(viewer->dataLoadStatus(), KNPhotoViewController::kPhotoSent);
}

TEST_F(PhotoViewerLoadingTest, ABrokenReplyToThePhotoSaysSoAndLeavesTheViewerOpen) {
    // The faults cover a proper error reply, bodies that are cut short, wrongly encoded or empty,
    // and one that is valid JSON but an array instead of an object.
    const std::vector<server::Fault> faults{server::Fault::error(10, "系统繁忙"), server::Fault::TruncatedBody,
                                            server::Fault::NonUtf8Body, server::Fault::EmptyBody,
                                            server::Fault::body("[1, 2]")};
    for (const server::Fault& fault : faults) {
        SCOPED_TRACE(server::Fault::name(fault.kind));
        server.failNext("photos/get", fault);
        // Messages from earlier rounds may still be listed, so each round looks for growth, not
        // for a fixed number.
        const size_t before = headsUps().size();
        const auto viewer = open(kLoadingLina, loadingPhoto(kLoadingLake, 2));
        // Waiting for a model as well ends the round at once if a broken reply were accepted; the
        // checks below then fail with a clear cause instead of a timeout.
        ASSERT_TRUE(runUntil([&] { return headsUps().size() > before || viewer->model(); }));
        EXPECT_GT(headsUps().size(), before) << "the error's text shows";
        EXPECT_FALSE(viewer->model());
        EXPECT_LE(viewer->dataLoadStatus(), KNPhotoViewController::kPhotoDone);
        // Calls add up over the rounds, so zero here also covers the rounds before.
        EXPECT_EQ(callsOf("photos/getAlbums"), 0u);
        close(*viewer);
        advanceBy(2);
    }
}

// open() sends both ids as the string "0", which must count as missing. The viewer then stays at
// kNothing but can still be closed.
TEST_F(PhotoViewerLoadingTest, WithoutAnOwnerAndAPhotoItAsksNothingAndShowsItsBackButton) {
    const auto viewer = open(0, 0);
    // Time is let pass first, so that a delayed request would show up in the checks below.
    advanceBy(1);
    settle();
    EXPECT_EQ(viewer->dataLoadStatus(), KNPhotoViewController::kNothing);
    EXPECT_TRUE(methodsFrom(0).empty());
    EXPECT_FALSE(viewer->backButton()->isHidden());
    close(*viewer);
    EXPECT_TRUE(closed());
}

} // namespace
