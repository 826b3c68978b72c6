// The friends' photos stream: the mosaic of an upload of 1 to 12 photos and the row heights, then the screen
// against the stand-in: the friends' uploads without the member's own or a page's, the cleared menu count,
// and a photo zoomed into the viewer.

#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"

#include "KNClasses/Floors/ImageEditing/KNAssetsController.h"
#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerConstants.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/NewsFeed/FeedToolBar/KNFeedCommentToolBar.h"
#include "KNClasses/Photos/Module/PhotosModule.h"
#include "KNClasses/Photos/Viewer/KNFriendPhotoViewController.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"

#include "KCCommon/KCUserSession.h"
#include "core/Persistence/KSQueuedPersistenceContext.h"

#include "platform/base/NotificationCenter.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/ui/Snapshot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using publishtest::PublisherTest;

// Builds photos whose three addresses differ by one letter and the index, so a mosaic element that
// takes the wrong size or the wrong photo shows it in its address.
KNNNewsFeedAlbumParts::Attachments friendPhotos(size_t count) {
    KNNNewsFeedAlbumParts::Attachments photos;
    for (size_t i = 0; i < count; ++i) {
        auto photo = std::make_shared<KNNNewsSharePhotoAttacheMent>();
        photo->setUrl("http://img/u" + std::to_string(i));
        photo->setMainUrl("http://img/m" + std::to_string(i));
        photo->setLargeUrl("http://img/l" + std::to_string(i));
        photos.push_back(photo);
    }
    return photos;
}

// Checks one chosen photo per count against the grid. Counts 3, 5, 7 and 9 leave one slot empty
// because one photo spans both rows: the first column's for 3, the last column's for 5, 7 and 9.
TEST(FriendPhotoMosaicTest, EachCountHasItsGridItsTallPhotoAndItsRowHeight) {
    struct Case {
        size_t count;
        uint32_t columns, rows;
        double height;
        // A photo and where it stands: index, column, row, width, height.
        size_t index;
        uint32_t col, row;
        gfx::Size size;
    };
    // The row is the mosaic's height plus 10: six photos give 2 * 104 + 10 = 218, and nine give
    // the tall photo's 124.5 + 10 = 134.5. Twelve photos have the same 5 x 2 grid as nine, but a
    // row 31.5 taller.
    const Case cases[] = {
        {1, 1, 1, 166, 0, 0, 0, {311, 156}},      {2, 2, 1, 166, 1, 1, 0, {156, 156}},
        {3, 2, 2, 245.5, 2, 1, 1, {118, 118}},    {4, 2, 2, 250, 3, 1, 1, {156, 120}},
        {5, 3, 2, 217.5, 2, 2, 0, {104, 207.5}},  {6, 3, 2, 218, 5, 2, 1, {104, 104}},
        {7, 4, 2, 165.5, 3, 3, 0, {78, 155.5}},   {8, 4, 2, 166, 7, 3, 1, {78, 78}},
        {9, 5, 2, 134.5, 4, 4, 0, {62.5, 124.5}}, {12, 5, 2, 166, 8, 3, 1, {62.5, 62.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const auto grid = KNFriendPhotoCell::elementDatas(friendPhotos(c.count));
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->columns(), c.columns);
        EXPECT_EQ(grid->rows(), c.rows);
        const auto& element = grid->at(c.row, c.col);
        ASSERT_TRUE(element);
        EXPECT_EQ(element->index, c.index);
        EXPECT_EQ(element->size, c.size);
        EXPECT_DOUBLE_EQ(KNFriendPhotoCell::heightForPhotoCount(c.count), c.height);
        // One photo shows its large picture, more their main ones.
        EXPECT_EQ(element->imageUrl, (c.count == 1 ? "http://img/l" : "http://img/m") + std::to_string(c.index));
    }
    // Without photos just the 10 added to each mosaic remains, and there is no grid at all.
    EXPECT_DOUBLE_EQ(KNFriendPhotoCell::heightForPhotoCount(0), 10);
    EXPECT_FALSE(KNFriendPhotoCell::elementDatas({}));
    // Under the tall photo of 3 the slot stays empty.
    EXPECT_FALSE(KNFriendPhotoCell::elementDatas(friendPhotos(3))->at(1, 0));
    // The fifth of nine photos is the tall one in the last column, so the slot beneath it holds
    // nothing.
    EXPECT_FALSE(KNFriendPhotoCell::elementDatas(friendPhotos(9))->at(1, 4));
    // A single photo without its large picture falls back to the main one, then the plain one.
    auto plain = friendPhotos(1);
    plain[0]->setLargeUrl("");
    EXPECT_EQ(KNFriendPhotoCell::elementDatas(plain)->at(0, 0)->imageUrl, "http://img/m0");
    plain[0]->setMainUrl("");
    EXPECT_EQ(KNFriendPhotoCell::elementDatas(plain)->at(0, 0)->imageUrl, "http://img/u0");
}

// Opens the stream the way the menu does and records which menu rows are told to clear their
// count. The feed store, the comment bar and the viewers are put in place during SetUp, since the
// screen relies on them once it is opened.
class FriendPhotoStreamTest : public PublisherTest {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        // The feed pages are parsed for a member with a feed store.
        KCUserSession::provide<KNNNewsFeedPersistenceService>(
            [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
                return std::make_shared<KNNNewsFeedPersistenceService>(std::move(database));
            });
        KNFeedCommentToolBar::install();
        PhotosModule::registerViewers();
        // Listening starts before a screen is opened, so a clear sent during opening is not
        // missed.
        cleared = base::NotificationCenter::defaultCenter().addObserver(
            kMainCatalogClearTipNumNotification, [this](const base::Notification& notice) {
                // The static cast does no check at run time, so whoever posts this notification
                // must pass an IndexPath or nothing. A missing object is skipped.
                if (const auto path = std::static_pointer_cast<const ui::IndexPath>(notice.object())) {
                    clearedRows.push_back(path->row);
                }
            });
    }
    // By its name, as the main menu opens it, on the root navigation controller.
    std::shared_ptr<KNFriendPhotoViewController> open() {
        const KNControllerClass* screenClass = KNControllerFactory::classNamed(KNFriendPhotoViewController::kClassName);
        EXPECT_TRUE(screenClass);
        auto screen = std::dynamic_pointer_cast<KNFriendPhotoViewController>(screenClass->make());
        // Held by the fixture as well, so the controller lives as long as the test.
        navigation = KNNavigationController::create(screen);
        KSAppDelegate::sharedInstance()->presentModelViewController(navigation, KSModalViewStack::kNone);
        settle();
        waitForCall("feed/get");
        settle();
        return screen;
    }

    std::shared_ptr<KNNavigationController> navigation;
    base::ObserverToken cleared;
    std::vector<int> clearedRows;
};

TEST_F(FriendPhotoStreamTest, TheFriendsUploadsShowAndThePhotoZoomsIntoTheViewer) {
    // The count has to be stored before the screen opens, since a count above zero is what makes
    // it send the reset call.
    KNSettingManager::setTipNumWithIndexPath(
        0, KNFriendPhotoViewController::kMenuRow,
        base::Value(base::Dictionary{{"tipNumInfoKeyNum", base::Value(int64_t{3})}}));
    const auto screen = open();
    EXPECT_EQ(sent("feed/get", "type"), "701,709,2013");
    EXPECT_EQ(sent("feed/get", "page_size"), "50");
    waitForCall(std::string(KNFriendPhotoViewController::kResetMethod));
    EXPECT_EQ(sent(std::string(KNFriendPhotoViewController::kResetMethod), "uid"), "200000001");
    // Comparing the whole list also shows that the row was cleared exactly once.
    EXPECT_EQ(clearedRows, std::vector<int>{KNFriendPhotoViewController::kMenuRow});
    // 李娜's nine, 赵敏's one and 张伟's four; the page's upload is left out.
    ASSERT_TRUE(runUntil([&] { return !screen->items().empty(); }));
    settle();
    ASSERT_EQ(screen->items().size(), 3u);
    std::vector<std::string> names;
    for (const auto& item : screen->items()) {
        names.push_back(item->userName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"李娜", "赵敏", "张伟"}));
    const auto table = screen->tableView();
    // Three uploads give four rows, so one row of the table is not an upload.
    ASSERT_EQ(table->numberOfRowsInSection(0), 4);
    // The first upload has nine photos, and its row is the 134.5 of the mosaic table above.
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)).height(), 134.5);
    const auto first =
        std::dynamic_pointer_cast<KNFriendPhotoCell>(table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->photoViews().size(), 9u);
    EXPECT_EQ(first->nameLabel()->text(), "李娜");
    EXPECT_FALSE(first->moreButton()) << "nine photos need no more button";
    // Waits until the photos of the first two rows have their pictures, so the written screen is
    // not full of gaps. A row without a cell adds no photos and does not hold up the wait.
    ASSERT_TRUE(within(30, [&] {
        for (int row = 0; row < 2; ++row) {
            const auto cell = std::dynamic_pointer_cast<KNFriendPhotoCell>(
                table->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
            for (const auto& photo : cell ? cell->photoViews() : std::vector<ui::ImageViewPtr>{}) {
                if (!photo->image()) {
                    return false;
                }
            }
        }
        return true;
    }));
    advanceBy(1);
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "friend_photo_stream.png");

    // The fifth photo zooms up and the viewer opens at it.
    const int64_t fifth = screen->items()[0]->photos()[4]->mediaID();
    first->photoDidClick(4);
    EXPECT_TRUE(screen->isZooming());
    // A different photo is tapped during the zoom, so if this tap were taken, it would show as
    // another pid or a second request.
    first->photoDidClick(2);
    // A little more than the zoom's length, so the animation is over when the viewer is looked
    // for.
    advanceBy(KNFriendPhotoViewController::kZoomDuration + 0.1);
    settle();
    // The viewer comes inside a navigation controller of its own, presented from the app's root
    // one and not pushed onto the stream's.
    const auto shown = std::dynamic_pointer_cast<ui::NavigationController>(
        KNNavigation::appRootNavController()->presentedViewController());
    ASSERT_TRUE(shown);
    const auto viewer = std::dynamic_pointer_cast<KNPhotoViewController>(shown->topViewController());
    ASSERT_TRUE(viewer);
    waitForCall("photos/get");
    EXPECT_EQ(server.lastRequest("photos/get")->params.value("pid"), std::to_string(fifth));
    EXPECT_EQ(callsOf("photos/get"), 1u) << "the second tap during the zoom was ignored";
}

TEST_F(FriendPhotoStreamTest, WithoutAStoredCountNothingIsResetButTheMenuCountStillGoes) {
    // A stored zero is the edge of the rule: it counts as nothing to reset, while clearing the
    // menu row does not depend on it.
    KNSettingManager::setTipNumWithIndexPath(
        0, KNFriendPhotoViewController::kMenuRow,
        base::Value(base::Dictionary{{"tipNumInfoKeyNum", base::Value(int64_t{0})}}));
    open();
    // Gives a late reset call time to appear, as a count of 0 checked at once would prove little.
    advanceBy(1);
    settle();
    EXPECT_EQ(callsOf(std::string(KNFriendPhotoViewController::kResetMethod)), 0u);
    EXPECT_EQ(clearedRows, std::vector<int>{KNFriendPhotoViewController::kMenuRow});
}

TEST_F(FriendPhotoStreamTest, TheCameraPicksPhotosForThePhotoPublisherAndACancelLeavesNothingBehind) {
    testsupport::TempDir library;
    device::PhotoLibrary::setRoot(library.path());
    const auto screen = open();
    const auto app = KSAppDelegate::sharedInstance();
    // The controller on top before the picker opens, kept to check that both ways out lead back to
    // the same one.
    const auto stream = app->currentModelViewContrller();
    ASSERT_EQ(screen->navBar()->extendButtons().size(), 1u) << "the camera alone";
    const auto camera = screen->navBar()->extendButtons().front();
    ASSERT_TRUE(runUntil([&] { return !screen->items().empty(); }));
    advanceBy(1);
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "friend_photo_camera.png");

    // Cancelled in the grid, the picker goes with the files it filtered on this visit, and the stream stays.
    tap(*camera);
    advanceBy(0.5);
    settle();
    auto picker = std::dynamic_pointer_cast<KNImagePickerController>(app->currentModelViewContrller());
    ASSERT_TRUE(picker);
    const auto edited = library.path() / "edited.jpg";
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the cancel has to remove it.
    std::ofstream(edited) << "jpeg";
    KNFilterEffectRecord record;
    record.filterImageFilePath = edited.string();
    // Puts the record of a filtered photo in by hand, in place of running the filter editor. The
    // cancel finds the file to delete through the path in this record.
    picker->assetsController()->setFilterEffectRecordDictionary(
        base::Dictionary{{"image_cach_IMG_100.JPG", record.toValue()}});
    picker->assetsController()->clickCancelItem();
    advanceBy(0.5);
    settle();
    EXPECT_EQ(app->currentModelViewContrller(), stream);
    EXPECT_FALSE(std::filesystem::exists(edited));

    // Finished, the picker goes at once and the photo publisher opens over the stream with what was picked.
    tap(*camera);
    advanceBy(0.5);
    settle();
    picker = std::dynamic_pointer_cast<KNImagePickerController>(app->currentModelViewContrller());
    ASSERT_TRUE(picker);
    // The answer is handed to the picker directly, without a choice in the grid. The same value
    // must reach the publisher unchanged, so it is kept for the comparison below.
    const base::Value picked(base::Dictionary{
        {std::string(kKNImagePickerControllerUIImageUrls), base::Value(base::Array{base::Value("/photos/1.jpg")})}});
    picker->assetsControllerFinishPickedAssets(picked);
    advanceBy(0.5);
    settle();
    const auto publisher = shownPublisher();
    ASSERT_TRUE(publisher);
    EXPECT_EQ(publisher->publishType(), KNPublisherViewController::kPhoto);
    EXPECT_EQ(publisher->currentPrgam().find("KNPublisherViewControllerInfoMediaProperty"), picked);
    // Takes away the publisher alone, so whatever lay directly under it comes to the top.
    app->dismissModelViewController(0);
    advanceBy(0.5);
    EXPECT_EQ(app->currentModelViewContrller(), stream) << "the picker is gone, not under the publisher";
}

} // namespace
