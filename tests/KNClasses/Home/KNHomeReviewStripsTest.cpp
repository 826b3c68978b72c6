// The own home's summary strips (newest photos, latest visitors) and the recent-visitors screen they lead to,
// against the stand-in.

#include "KNClasses/Floors/Main/KCStartupScreens.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Home/UserHome/KNLatestPhotoDataSource.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumReview.h"
#include "KNClasses/Home/UserHome/KNNUserHead.h"
#include "KNClasses/Home/UserHome/KNNUserHomeVistorMoreViewController.h"
#include "KNClasses/Home/UserHome/KNNVisitorReview.h"
#include "tests/KNClasses/Home/HomeScreenFixture.h"

#include "server/Fault.h"
#include "server/PostStore.h"
#include "server/api/AlbumPhotosApi.h"

#include "KCCommon/KCPublishPost.h"

#include "platform/base/NotificationCenter.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>

namespace {

using hometest::kLina;
using hometest::kXiaoming;
using Home = KNNUserHomeViewController;

class KNHomeReviewStripsTest : public hometest::HomeScreenTest {
protected:
    void look(const std::string& name) { writePicture(*KSAppDelegate::sharedInstance()->window(), name); }
    // Feeds a hand-built reply straight into dealResult, so no request goes out and the number of
    // photos is up to the caller. Ids count up from 900 and go in as text, while the user id goes
    // in as a number.
    static std::shared_ptr<KNLatestPhotoDataSource> photosOf(int count) {
        auto source = KNLatestPhotoDataSource::create();
        base::Array list;
        for (int i = 0; i < count; ++i) {
            list.push_back(base::Value(base::Dictionary{{"id", base::Value(std::to_string(900 + i))},
                                                        {"user_id", base::Value(int64_t{kLina})},
                                                        {"img_head", base::Value("h" + std::to_string(i) + ".jpg")}}));
        }
        source->dealResult(base::Value(base::Dictionary{{"photo_list", base::Value(std::move(list))}}));
        return source;
    }
    // The modal stack's top screen, unwrapped from its navigation.
    template <class Screen> std::shared_ptr<Screen> topModal() {
        // The modal stack is read after settle(), once a screen that is still sliding in has
        // arrived. The result is null when no modal screen is up or when the top one is of another
        // type, so callers assert on it before use.
        settle();
        const auto top = KSAppDelegate::sharedInstance()->currentModelViewContrller();
        const auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(top);
        return std::dynamic_pointer_cast<Screen>(navigation ? navigation->topViewController() : top);
    }
};

// Keeps each reported tap as a pair of index and user id, so that a test can compare both at once.
// A null visitor is recorded with user id 0 instead of being dereferenced.
class RecordingReviewDelegate : public KNNVisitorReviewDelegate {
public:
    void visitorReviewItemSelected(int32_t index, const KNNVisitorItemPtr& visitor) override {
        taps.emplace_back(index, visitor ? visitor->userId : 0);
    }
    std::vector<std::pair<int32_t, int64_t>> taps;
};

TEST_F(KNHomeReviewStripsTest, NewestPhotosComeThreeAtMostAndEveryReplyReplacesThem) {
    const auto source = KNLatestPhotoDataSource::create();
    source->loadWithUid(kLina);
    answered();
    EXPECT_EQ(sent("photos/getNewUploaded", "uid"), std::to_string(kLina));
    EXPECT_EQ(sent("photos/getNewUploaded", "page_size"), "3");
    // The request limits itself with page_size alone; a page parameter must be absent, not sent as
    // zero or empty.
    EXPECT_EQ(sent("photos/getNewUploaded", "page"), std::nullopt);
    ASSERT_EQ(source->resultAry().size(), 3u);
    const auto first = source->itemAtIndex(0);
    EXPECT_EQ(first->userId, kLina);
    EXPECT_GT(first->photoId, 0);
    EXPECT_NE(first->url.find("/photo/h_"), std::string::npos);
    EXPECT_NE(first->bigUrl.find("/photo/l_"), std::string::npos);
    EXPECT_EQ(first->background, source->background());
    EXPECT_NE(source->background(), nullptr);
    // The same source is loaded again without a reset in between. Appending would leave 3 + 3 = 6
    // entries, so a size of 3 proves that the reply took the place of the old list.
    source->loadWithUid(kLina);
    answered();
    EXPECT_EQ(source->resultAry().size(), 3u);

    // Ids as text or numbers, pictures missing; a reply without its list adds nothing.
    const auto parsed = KNLatestPhotoDataSource::create();
    parsed->dealResult(base::Json::read(R"({"photo_list":[{"id":"12","user_id":7},{"id":5,"img_large":"l.jpg"}]})")
                           .value_or(base::Value()));
    // Here photo_list is an object instead of an array. It must neither become an entry nor drop
    // the two that are already there, so the size stays 2.
    parsed->dealResult(base::Json::read(R"({"photo_list":{"id":1}})").value_or(base::Value()));
    ASSERT_EQ(parsed->resultAry().size(), 2u);
    // The id "12" arrives as text and must come out as the number 12. The same entry has no
    // picture keys, which gives an empty url and not a failed parse, while img_large of the second
    // entry fills bigUrl.
    EXPECT_EQ(parsed->itemAtIndex(0)->photoId, 12);
    EXPECT_EQ(parsed->itemAtIndex(0)->userId, 7);
    EXPECT_EQ(parsed->itemAtIndex(0)->url, "");
    EXPECT_EQ(parsed->itemAtIndex(1)->bigUrl, "l.jpg");
}

TEST_F(KNHomeReviewStripsTest, PhotosAreCutFromTheirMiddleAndTheHeadAsksForItsSize) {
    const auto bitmap = gfx::Bitmap::create(200, 150);
    // One red pixel marks where a centred cut of 76 by 48 has to begin: (200 - 76) / 2 = 62 across
    // and (150 - 48) / 2 = 51 down. It must then turn up at 0, 0 of the result, which the size
    // alone could not prove.
    bitmap->row(51)[62] = 0xFFFF0000;
    const auto large = KNNUserAlbumReviewCell::clipImage(gfx::Image::create(bitmap));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->size(), gfx::Size(76, 48));
    EXPECT_EQ(large->bitmap()->pixel(0, 0), 0xFFFF0000u) << "the cut starts at 62, 51";
    // 60 by 40 fits inside 76 by 48, so the very same image object comes back, with no copy made.
    const auto small = gfx::Image::create(gfx::Bitmap::create(60, 40));
    EXPECT_EQ(KNNUserAlbumReviewCell::clipImage(small), small);
    // Width and height are limited separately: 50 is below 76 and stays, while 100 is cut to 48.
    // The picture is neither scaled nor widened to fill the cell.
    const auto tall = KNNUserAlbumReviewCell::clipImage(gfx::Image::create(gfx::Bitmap::create(50, 100)));
    EXPECT_EQ(tall->size(), gfx::Size(50, 48));

    struct Case {
        const char* url;
        gfx::Size size;
        const char* asked;
    };
    // The size is written into a prefix placed between the folder and the file name. An empty size
    // asks for 150 by 150, and fractions are dropped, not rounded: 100.7 becomes w100.
    const Case cases[] = {
        {"http://img/head/a.jpg", {}, "http://img/head/p/m3w150h150q85lt_a.jpg"},
        {"http://img/head/a.jpg", {100.7, 80.2}, "http://img/head/p/m3w100h80q85lt_a.jpg"},
        // Only the last component: a folder of the file's name stays.
        {"http://img/a.jpg/a.jpg", {50, 50}, "http://img/a.jpg/p/m3w50h50q85lt_a.jpg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KNNUserHead::resetURL(c.url, c.size), c.asked);
    }
}

TEST_F(KNHomeReviewStripsTest, StripsShowTheirFirstEntriesAndReportTaps) {
    // Five photos are capped at three cells, and two photos give two cells without empty ones to
    // fill the row.
    for (const auto& [count, shown] : {std::pair{5, 3u}, {2, 2u}}) {
        const auto strip = KNNUserAlbumReview::create(gfx::Rect(0, 0, 320, 95), photosOf(count));
        EXPECT_EQ(strip->photos()->cellCount(), shown);
        EXPECT_EQ(strip->title()->text(), "最近照片");
    }
    const auto visitors = KNNVisitorDataSource::create();
    visitors->loadWithUid(kLina);
    answered();
    ASSERT_EQ(visitors->resultAry().size(), 5u);
    // Six at most: a seventh visitor added to the five stays out.
    for (int i = 0; i < 2; ++i) {
        visitors->resultAry().push_back(visitors->resultAry()[i]);
    }
    const auto strip = KNNVisitorReview::create(gfx::Rect(0, 0, 320, 99), visitors);
    const auto delegate = std::make_shared<RecordingReviewDelegate>();
    strip->setDelegate(delegate);
    ASSERT_EQ(strip->visitors()->cellCount(), 6u);
    // The second cell is compared, not the first, so a strip that filled its cells with the first
    // visitor throughout would fail here.
    const auto cell = std::dynamic_pointer_cast<KNNVisitorReviewCell>(strip->visitors()->cells()[1]);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->name()->text(), visitors->itemAtIndex(1)->name);
    EXPECT_EQ(cell->time()->text(), visitors->itemAtIndex(1)->time->format("yyyy-MM-dd"));
    // The grid's callback is called directly, with the item packed as the grid's payload. A
    // std::any gives its content back only for the exact type stored, so the pointer goes in just
    // as itemAtIndex returns it.
    strip->gridViewItemSelected(1, std::any(visitors->itemAtIndex(1)));
    ASSERT_EQ(delegate->taps.size(), 1u);
    // Both halves matter: the index comes from the callback's first argument and the user id from
    // the item in the payload.
    EXPECT_EQ(delegate->taps[0], std::make_pair(1, visitors->itemAtIndex(1)->userId));
}

TEST_F(KNHomeReviewStripsTest, TheVisitorGridGrowsByRowsOfFour) {
    // The height is 10 plus 106 for each started row of four. Five visitors need two rows, 10 + 2
    // * 106 = 222, the same as eight; twenty need five rows, 10 + 5 * 106 = 540; none leaves just
    // the 10.
    for (const auto& [count, height] : {std::pair{0, 10}, {1, 116}, {4, 116}, {5, 222}, {8, 222}, {20, 540}}) {
        EXPECT_EQ(KNNUserHomeVistorMoreViewController::visitorGridHeight(count), height) << count;
    }
}

// Walks through the whole path in one go: header, visitor's home, back, the modal list, a visitor
// from that list, and back out. Each stage returns to the screen it started from, since the next
// one works on that screen.
TEST_F(KNHomeReviewStripsTest, TheOwnHomeShowsTheStripsAndMoreOpensTheRecentVisitors) {
    const auto home = showHome(std::nullopt);
    ASSERT_EQ(home->pageId(), Home::kStatusesPage);
    ASSERT_NE(home->reviewStrips(), nullptr);
    const ui::ViewPtr header = home->tableView()->tableHeaderView();
    ASSERT_NE(header, nullptr);
    // The order of the subviews is part of the check: photos on top, visitors below. The casts
    // that follow give null if the two are swapped.
    ASSERT_EQ(header->subviews().size(), 2u);
    const auto photos = std::dynamic_pointer_cast<KNNUserAlbumReview>(header->subviews()[0]);
    const auto visitors = std::dynamic_pointer_cast<KNNVisitorReview>(header->subviews()[1]);
    ASSERT_TRUE(photos && visitors);
    EXPECT_EQ(photos->photos()->cellCount(), 3u);
    // The number is taken from the data source and not fixed here. The strip shows at most six of
    // these visitors, while the screen behind the more button must show them all.
    const size_t own = home->reviewStrips()->visitors()->resultAry().size();
    ASSERT_GT(own, 0u);
    EXPECT_EQ(visitors->visitors()->cellCount(), std::min<size_t>(own, 6));
    EXPECT_EQ(visitors->title()->text(), "最近来访");
    // Each strip holds its cells whole: the visitors do not cover the foot of the photos.
    for (const auto& [strip, grid] : {std::pair<ui::ViewPtr, std::shared_ptr<KNGridView>>{photos, photos->photos()},
                                      {visitors, visitors->visitors()}}) {
        for (const auto& cell : grid->cells()) {
            // A cell's frame is relative to its grid, so the grid's own offset is added before
            // comparing with the height of the strip.
            EXPECT_LE(grid->frame().y() + cell->frame().maxY(), strip->frame().height());
        }
    }
    look("home_own_review_strips");

    // A visitor of the strip opens the visitor's home.
    visitors->gridViewItemSelected(0, std::any(home->reviewStrips()->visitors()->itemAtIndex(0)));
    answered();
    const auto opened = std::dynamic_pointer_cast<Home>(root->topViewController());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->userId(), home->reviewStrips()->visitors()->itemAtIndex(0)->userId);
    // The visitor's home is taken off again, so that the tap on the more button happens with the
    // own home on top.
    root->popViewControllerAnimated(false);
    answered();

    tap(*visitors->more());
    answered();
    const auto screen = topModal<KNNUserHomeVistorMoreViewController>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->accessoryBar()->title(), "最近来访");
    EXPECT_FALSE(screen->accessoryBar()->rightButtonEnable());
    EXPECT_EQ(sent("user/getVisitors", "uid"), std::nullopt) << "the signed-in member's own";
    ASSERT_NE(screen->gridView(), nullptr);
    EXPECT_EQ(screen->gridView()->cellCount(), own);
    // The grid must be exactly as tall as the formula says for this number of visitors; the sum
    // itself is checked in the test of the rows.
    EXPECT_EQ(screen->gridView()->frame().height(),
              KNNUserHomeVistorMoreViewController::visitorGridHeight(static_cast<int32_t>(own)));
    EXPECT_NE(textsOf(screen->contentScrollView()).find("最近来访(" + std::to_string(own) + ")"), std::string::npos);
    look("home_recent_visitors");

    // A second load replaces the title and the grid.
    screen->vistorMoreModel()->load();
    answered();
    // One title and one grid. If the reload added its views beside the old ones, there would be
    // four.
    EXPECT_EQ(screen->contentScrollView()->subviews().size(), 2u);

    // A visitor opens on the screen's own navigation (the home's screen as the program registers it); the back
    // button slides the screen away.
    KNNUserHomeViewController::registerClass();
    KCStartupScreens::registerViewControllerURLs();
    tap(*screen->gridView()->cells()[1]);
    answered();
    ASSERT_NE(screen->navigationController(), nullptr);
    const auto pushed = std::dynamic_pointer_cast<Home>(screen->navigationController()->topViewController());
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->userId(), screen->vistorMoreModel()->itemAtIndex(1)->userId);
    // The visitor's home was pushed on the modal screen's own navigation. It is popped first, so
    // that the recent visitors are on top again when their back button is used.
    screen->navigationController()->popViewControllerAnimated(false);
    screen->publisherAccessoryBarLeftButtonClick(*screen->accessoryBar());
    answered();
    EXPECT_EQ(KSAppDelegate::sharedInstance()->currentModelViewContrller(), nullptr);
}

// A photo upload of the member that succeeds loads the newest photos again: one published meanwhile leads them.
TEST_F(KNHomeReviewStripsTest, TheOwnHomesNewestPhotosLoadAgainAfterAnUpload) {
    const auto home = showHome(std::nullopt);
    ASSERT_NE(home->reviewStrips(), nullptr);
    ASSERT_EQ(home->reviewStrips()->photos()->resultAry().size(), 3u);
    // Remembered before the upload, to show later that this photo moved down one place and was not
    // lost.
    const int64_t shownFirst = home->reviewStrips()->photos()->itemAtIndex(0)->photoId;

    // A queue of one photo, published at the server.
    const auto uploaded = static_cast<int64_t>(server.posts().nextId(server::PostStore::IdRange::Uploads));
    const server::PublishedPost photo{kXiaoming, "photos/uploadbin", {{"qid", "77"}, {"photo_id", "0"}}, {"data"}};
    server.posts().publish(photo, {}, [&] {
        return base::Value(base::Dictionary{
            {"pid", base::Value(uploaded)},
            {"src", base::Value("{img}/photo/" + std::to_string(kXiaoming) + "/" + std::to_string(uploaded) + ".jpg")},
            {"aid", base::Value(std::to_string(server::AlbumPhotosApi::mobileAlbumId(kXiaoming)))}});
    });
    // Comes after the photo and names the same qid, 77, which ties the two posts to one queue.
    server.posts().publish({kXiaoming, "photos/sendFeed", {{"qid", "77"}}, {}}, {}, [] {
        return base::Value(base::Dictionary{{"result", base::Value(int64_t{1})}});
    });
    // The photo was put on the server directly, so the app has sent nothing itself. The success
    // notification is therefore posted by hand, and it is what makes the home load again.
    base::NotificationCenter::defaultCenter().post(kUploadPhotoSuccessNotification);
    answered();
    const auto& photos = *home->reviewStrips()->photos();
    // The limit of three still holds: the new photo comes in front, the former first becomes
    // second, and the oldest of the three drops out.
    ASSERT_EQ(photos.resultAry().size(), 3u);
    EXPECT_EQ(photos.itemAtIndex(0)->photoId, uploaded);
    EXPECT_EQ(photos.itemAtIndex(1)->photoId, shownFirst);
    const ui::ViewPtr header = home->tableView()->tableHeaderView();
    ASSERT_NE(header, nullptr);
    const auto strip = std::dynamic_pointer_cast<KNNUserAlbumReview>(header->subviews().front());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->photos()->cellCount(), 3u);
    // One call from opening the home and one from the notification. A third would mean that a
    // single upload caused more than one reload.
    EXPECT_EQ(callsOf("photos/getNewUploaded"), 2u);
}

TEST_F(KNHomeReviewStripsTest, AFailedStripLoadLeavesItOutAndTheHomeAsItWas) {
    // Has to be set before showHome, because the home asks for its newest photos while it opens,
    // and the fault hits the next such call.
    server.failNext("photos/getNewUploaded", server::Fault::error(200));
    const auto home = showHome(std::nullopt);
    EXPECT_EQ(home->overlayView()->status(), KNOverlayView::kStatusNone);
    const ui::ViewPtr header = home->tableView()->tableHeaderView();
    ASSERT_NE(header, nullptr);
    // The visitors alone remain: a failed strip leaves no empty view behind and does not take the
    // other strip with it. The home's overlay shows no error either.
    ASSERT_EQ(header->subviews().size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<KNNVisitorReview>(header->subviews()[0]), nullptr);
    // Another member's home has none.
    const auto lina = showHome(kLina);
    EXPECT_EQ(lina->reviewStrips(), nullptr);
}

} // namespace
