// What the photo viewer's more sheet and share button do with the shown photo, against the stand-in: which
// entries the sheet offers, saving the picture into the phone's library with every answer the library gives,
// collecting, deleting (the album below follows) and the report of the photos seen when the viewer closes.

#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"
#include "tests/KNClasses/Publishing/PhotoViewerFixture.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/TesselPage/KNTesViewController.h"
#include "KNClasses/Photos/Module/PhotosModule.h"
#include "KNClasses/Photos/Viewer/KNAlbumWaterViewController.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserInfo.h"
#include "tests/support/TempDir.h"

#include "KLBaseLibs/Tessel/TesselURLCache.h"
#include "platform/base/DispatchQueue.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/DeviceRotation.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using publishtest::kXiaoming;
using publishtest::PublisherTest;

// In these tests photos of this user stand for somebody else's, and those of kXiaoming for the
// signed-in user's own. The sheet test relies on the difference: the delete entry appears for a
// kXiaoming photo and not for one of this user's.
constexpr int64_t kActionsLina = 200000002;
constexpr int64_t kActionsLinaPhoto = 6100000001;
// 王小明's album of 12 photos, 李娜's of 24.
constexpr int64_t kActionsOwnAlbum = 8200000000101;
constexpr int64_t kActionsLinasAlbum = 8200000000201;

class PhotoViewerActionsTest : public PublisherTest {
protected:
    // The photo library is set through static functions, so its root would otherwise carry over
    // from one test to the next. Pointing it at this fixture's own directory lets savedFiles()
    // start from zero in each test.
    void SetUp() override {
        PublisherTest::SetUp();
        PhotosModule::registerViewers();
        device::PhotoLibrary::setRoot(library.path());
    }

    // Presents the album of the given owner and returns it once its first list answer has arrived
    // and the screen has settled. Both ids go in as decimal strings, the form in which these
    // parameters are passed here.
    std::shared_ptr<KNAlbumWaterViewController> openAlbum(int64_t uid, int64_t aid) {
        // Counted before the screen exists, so the wait below is for a request this album makes.
        // The deletion test opens the same album twice, and without the count the first opening's
        // request would satisfy the second wait.
        const size_t before = callsOf("photos/get");
        auto screen = KNBaseViewController::make<KNAlbumWaterViewController>();
        screen->initWithParams(base::Value(
            base::Dictionary{{"uid", base::Value(std::to_string(uid))}, {"aid", base::Value(std::to_string(aid))}}));
        KSAppDelegate::sharedInstance()->presentModelViewController(KNNavigationController::create(screen),
                                                                    KSModalViewStack::kNone);
        settle();
        waitForCalls("photos/get", before + 1);
        advanceBy(1);
        settle();
        return screen;
    }
    // The viewer the album opened at the cell.
    std::shared_ptr<KNPhotoViewController> openCell(KNAlbumWaterViewController& album, size_t index) {
        // A cell far down the grid may have no view yet, so it is scrolled into place and laid out
        // before cellAt looks for it and the tap is aimed at it.
        album.flowView()->scrollToCellAtIndex(static_cast<int32_t>(index), false);
        settle();
        const auto cell = album.cellAt(index);
        if (!cell) {
            return nullptr;
        }
        tap(*cell);
        settle();
        // The album presents the viewer inside a navigation controller, so the modal screen is the
        // wrapper and the viewer is its top controller. Both casts give null if something else was
        // presented.
        const auto wrapper = std::dynamic_pointer_cast<ui::NavigationController>(album.modalViewController());
        return wrapper ? std::dynamic_pointer_cast<KNPhotoViewController>(wrapper->topViewController()) : nullptr;
    }
    // A viewer over the records, as an album page opens it, or as a photo opened by id when `fromAlbum` is off.
    std::shared_ptr<KNPhotoViewController> openRecords(base::Array photos, size_t index, bool fromAlbum = true) {
        auto viewer = KNBaseViewController::make<KNPhotoViewController>();
        viewer->initWithPhotoesData(photoviewertest::modelOf(photos), std::nullopt, index);
        // The source must be changed after the init call and before the viewer is presented. With
        // `fromAlbum` on, whatever the init call set is left alone.
        if (!fromAlbum) {
            viewer->setStartSource(0);
        }
        auto wrapper = KNNavigationController::create(viewer);
        wrapper->setNavigationBarHidden(true, false);
        KSAppDelegate::sharedInstance()->presentModelViewController(wrapper, KSModalViewStack::kNone);
        settle();
        return viewer;
    }
    // Titles come back in the sheet's order with the cancel entry included, so comparing the
    // vectors checks order as well as presence.
    static std::vector<std::string> entries(const KVActionSheet& sheet) {
        std::vector<std::string> titles;
        for (const auto& entry : sheet.blocks()) {
            titles.push_back(entry.title);
        }
        return titles;
    }
    // Runs the entry's block directly instead of tapping the sheet. An entry with the right title
    // but no block counts as not found. FAIL() leaves this function alone, not the calling test,
    // so the test goes on after a missing entry and its later checks may fail as well.
    static void choose(const KVActionSheet& sheet, const std::string& title) {
        for (const auto& entry : sheet.blocks()) {
            if (entry.title == title && entry.block) {
                entry.block();
                return;
            }
        }
        FAIL() << "no entry " << title;
    }
    // An empty result means either no HUD or a HUD without text. A test that must know the HUD is
    // gone asks HUDForView itself, as the refused case of the saving test does.
    std::string hudText(KNPhotoViewController& viewer) {
        const auto hud = ui::HUD::HUDForView(*viewer.view());
        return hud ? hud->labelText() : std::string();
    }
    // The small picture's address is derived from the id, while the large one is passed in so that
    // a test can hand over an address that fails. The album id is kActionsOwnAlbum whoever the
    // owner is, so these records do not suit a test that depends on the album matching its owner.
    base::Value photo(int64_t id, int64_t owner, std::string large) const {
        return base::Value(base::Dictionary{
            {"id", base::Value(id)},
            {"user_id", base::Value(owner)},
            {"album_id", base::Value(kActionsOwnAlbum)},
            {"img_head", base::Value(server.imageUrl() + "/photo/h_" + std::to_string(id) + ".jpg?w=120&h=90")},
            {"img_large", base::Value(std::move(large))}});
    }
    // The same id gives the same address every time. The saving test uses this: asking for
    // picture(21) twice makes the second save find the picture in the page cache.
    std::string picture(int64_t id) const {
        return server.imageUrl() + "/photo/l_" + std::to_string(id) + ".jpg?w=640&h=480";
    }
    size_t savedFiles() const {
        const auto saved = device::PhotoLibrary::assets(device::PhotoLibrary::kSavedPhotosAlbum);
        return saved.size();
    }

    // gtest builds a new fixture object for each test, so each gets its own directory and counts
    // of saved files do not add up across tests.
    testsupport::TempDir library;
};

// Each case shows a single record, opens the sheet through the button's handler and compares the
// complete list of titles. The last part, outside the table, needs a password on the viewer and
// therefore builds its own.
TEST_F(PhotoViewerActionsTest, TheMoreSheetOffersWhatTheShownPhotoAllows) {
    // This must equal, character for character, the img_head that photo(12, ...) builds below.
    // That match makes photo 12 the user's current head photo, and its sheet then lacks 删除照片,
    // which own photo 14 from the same kind of page does offer.
    const std::string ownHead = server.imageUrl() + "/photo/h_12.jpg?w=120&h=90";
    auto info = std::make_shared<KCUserInfo>();
    info->setHeadURL(ownHead);
    KCMainUser::sharedInstance()->setUserInfo(info);
    base::Value gif = photo(13, kActionsLina, picture(13));
    // The animated address is the one thing that sets this record apart from an ordinary photo,
    // and it takes 保存图片 off the sheet. The refusal inside downloadPhoto itself is checked in the
    // saving test.
    gif.set("gif_url", server.imageUrl() + "/photo/g_13.gif");
    struct Case {
        const char* what;
        base::Value record;
        bool fromAlbum;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"another's photo opened by id",
         photo(11, kActionsLina, picture(11)),
         false,
         {"查看相册", "保存图片", "圈人", "收藏照片", "取消"}},
        {"own photo from its album page",
         photo(14, kXiaoming, picture(14)),
         true,
         {"保存图片", "圈人", "收藏照片", "删除照片", "取消"}},
        {"own current head photo", photo(12, kXiaoming, picture(12)), true, {"保存图片", "圈人", "收藏照片", "取消"}},
        {"animated photo", gif, true, {"圈人", "收藏照片", "取消"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto viewer = openRecords(base::Array{c.record}, 0, c.fromAlbum);
        viewer->onClickMoreButton();
        ASSERT_TRUE(viewer->moreSheet());
        EXPECT_EQ(entries(*viewer->moreSheet()), c.entries);
        // Takes the viewer and its sheet away before the next case presents another, so no case
        // runs on top of the last one's screens.
        KSAppDelegate::sharedInstance()->dismissAllModelViewControllersWithAnimation(KSModalViewStack::kNone);
        settle();
    }
    // Nobody is tagged in a protected album: no entry, no count.
    auto tagged = photo(15, kActionsLina, picture(15));
    // The count of 2 gives the tag button something to show. Without it the button could be hidden
    // simply because nobody is tagged, and the check below would prove nothing about the password.
    tagged.set("photo_tag_list", base::Value(base::Dictionary{{"count", base::Value(int64_t{2})}}));
    auto viewer = KNBaseViewController::make<KNPhotoViewController>();
    viewer->initWithPhotoesData(photoviewertest::modelOf(base::Array{tagged}), std::nullopt, 0);
    // Set before the viewer is presented, so the first layout already knows the album is
    // protected. The same password must also reach commentTarget, which the last check of this
    // test reads.
    viewer->setPassword("2012");
    KSAppDelegate::sharedInstance()->presentModelViewController(KNNavigationController::create(viewer),
                                                                KSModalViewStack::kNone);
    settle();
    viewer->onClickMoreButton();
    EXPECT_EQ(entries(*viewer->moreSheet()), (std::vector<std::string>{"保存图片", "收藏照片", "取消"}));
    EXPECT_TRUE(viewer->tagButton()->isHidden());
    EXPECT_EQ(viewer->commentTarget().find("password").asString(), "2012");
}

TEST_F(PhotoViewerActionsTest, TheAlbumFollowsThePhotoShownAndOpensAgainOverTheSameList) {
    const auto album = openAlbum(kActionsLina, kActionsLinasAlbum);
    // The first answer may hold part of the 24 photos, so the rest is loaded when needed. Photo 20
    // is used below and has to be in the list before the viewer is opened over it.
    if (album->photoCount() < 24u) {
        album->loadMore();
        ASSERT_TRUE(runUntil([&] { return album->photoCount() == 24u; }));
        settle();
    }
    const auto viewer = openCell(*album, 3);
    ASSERT_TRUE(viewer);
    // Compares the pointers, not the contents. Because both screens hold the same model, a change
    // made in the viewer is already in the album's list, which the deletion test depends on.
    EXPECT_EQ(viewer->model(), album->listModel()) << "one list for both";
    viewer->showPhotoAtIndex(20);
    settle();
    // Opened over the viewer's list, an album asks for nothing and starts at the photo shown.
    const size_t asked = callsOf("photos/getAlbums") + callsOf("photos/get");
    // Prepared while the viewer is still on photo 20, since the list, the album info and the index
    // are read from it. The scroll flag and the index are both set before presentation because
    // they apply to the first load.
    auto again = KNBaseViewController::make<KNAlbumWaterViewController>();
    again->initWithPhotoesData(viewer->model(), viewer->albumInfo());
    again->setNeedScrollToInvokeIndexFirstLoaded(true);
    again->setInvokeIndex(viewer->currentPhotoIndex());
    viewer->backAction();
    settle();
    // Photo 20 was never scrolled to by the test: the grid was at cell 3 when the viewer opened.
    // Its presence among the visible cells shows that the album moved along underneath.
    const auto shown = album->flowView()->visibleCellsIndex();
    EXPECT_NE(std::find(shown.begin(), shown.end(), 20), shown.end()) << "the grid below followed the viewer";
    KSAppDelegate::sharedInstance()->presentModelViewController(KNNavigationController::create(again),
                                                                KSModalViewStack::kNone);
    settle();
    advanceBy(1);
    EXPECT_EQ(again->photoCount(), 24u);
    EXPECT_EQ(again->title(), "校园的四季");
    EXPECT_EQ(callsOf("photos/getAlbums") + callsOf("photos/get"), asked);
    EXPECT_GT(again->flowView()->contentOffset().y, 0) << "scrolled to the 21st photo's row";
}

// The cases depend on their order. `files` is the running total in the library, not the number
// added by a case: two saves succeed, giving 1 and then 2, and the three failures after them leave
// it at 2. The second case also needs the first to have downloaded the same address.
TEST_F(PhotoViewerActionsTest, SavingPutsTheLargePictureIntoTheLibraryOrSaysWhyNot) {
    struct Case {
        const char* what;
        std::string large;
        bool refused;
        bool diskFull;
        std::string message;
        size_t files;
    };
    const Case cases[] = {
        {"downloaded", picture(21), false, false, "成功保存到本地！", 1},
        {"from the page cache", picture(21), false, false, "成功保存到本地！", 2},
        {"the disk is full", picture(22), false, true, "磁盘已满，请稍候重试。", 2},
        {"the download fails", server.imageUrl() + "/photo/missing.txt", false, false, "保存失败，请稍候重试。", 2},
        {"access refused", picture(23), true, false, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device::PhotoLibrary::setAuthorized(!c.refused);
        // Both switches are static and stay as they are set. The final case has diskFull off, so
        // the checks after the loop run with room on the disk.
        device::PhotoLibrary::setDiskFull(c.diskFull);
        // The record's id is 21 in every case, and only the large picture's address changes. The
        // numbers 22 and 23 therefore matter as addresses not yet downloaded, not as other photos.
        const auto viewer = openRecords(base::Array{photo(21, kActionsLina, c.large)}, 0);
        viewer->downloadPhoto();
        // Read straight after the call, before the run loop gets a chance to finish the download.
        // The failing address is told from the others by its ending, so another case ending in
        // .txt would be checked here as well.
        if (c.large.ends_with(".txt")) {
            EXPECT_EQ(hudText(*viewer), "正在保存照片") << "while the picture downloads";
        }
        // A refusal is reported by an alert instead of a HUD message, so this branch waits for the
        // alert's title, answers it and then requires the progress HUD to be gone. The titles are
        // checked for emptiness first because back() on an empty vector is undefined.
        if (c.refused) {
            ASSERT_TRUE(runUntil([&] {
                const auto titles = alertTitles();
                return !titles.empty() && titles.back() == KNPhotoPageViews::kSaveAccessText;
            }));
            pressAlertButton(1);
            advanceBy(1);
            EXPECT_FALSE(ui::HUD::HUDForView(*viewer->view())) << "the progress went";
        } else {
            EXPECT_TRUE(runUntil([&] { return hudText(*viewer) == c.message; })) << hudText(*viewer);
        }
        // Access is given back before the library is counted, and before another case or test can
        // meet the refusal.
        device::PhotoLibrary::setAuthorized(true);
        EXPECT_EQ(savedFiles(), c.files);
        KSAppDelegate::sharedInstance()->dismissAllModelViewControllersWithAnimation(KSModalViewStack::kNone);
        settle();
    }
    // What was saved is the picture as the server sent it.
    const auto saved = device::PhotoLibrary::assets(device::PhotoLibrary::kSavedPhotosAlbum);
    ASSERT_FALSE(saved.empty());
    const auto bytes = device::PhotoLibrary::data(saved.front());
    ASSERT_TRUE(bytes && bytes->size() > 3);
    // 0xFF 0xD8 is the marker a JPEG file starts with. Had the decoded picture been encoded again
    // as PNG on the way, the first byte would be 0x89. The size check above keeps both reads
    // inside the data.
    EXPECT_EQ((*bytes)[0], 0xFF);
    EXPECT_EQ((*bytes)[1], 0xD8);

    // An animated photo is not saved.
    base::Value gif = photo(24, kActionsLina, picture(24));
    gif.set("gif_url", server.imageUrl() + "/photo/g_24.gif");
    const auto viewer = openRecords(base::Array{gif}, 0);
    viewer->downloadPhoto();
    // No wait is needed: the refusal is expected as soon as downloadPhoto returns. The count of 2
    // from the table must still hold afterwards.
    EXPECT_EQ(hudText(*viewer), "不支持保存动态图到本地");
    EXPECT_EQ(savedFiles(), 2u);
}

TEST_F(PhotoViewerActionsTest, CollectingTheOpenedPhotoGoesToTheShareAndAnyOtherToThePhoto) {
    const auto album = openAlbum(kActionsLina, kActionsLinasAlbum);
    const auto viewer = openCell(*album, 3);
    ASSERT_TRUE(viewer);
    const int64_t opened = viewer->model()->photoItemForIndex(3)->pid();
    const int64_t next = viewer->model()->photoItemForIndex(4)->pid();
    viewer->favPhoto();
    waitForCall("share/publish");
    EXPECT_EQ(sent("share/publish", "id"), std::to_string(opened));
    EXPECT_EQ(sent("share/publish", "source_type"), "22");
    viewer->showPhotoAtIndex(4);
    settle();
    viewer->favPhoto();
    // Waits for the second request in total. Waiting for just one would return at once on the
    // first collection and leave its parameters to be compared with the next photo's id.
    waitForCalls("share/publish", 2);
    EXPECT_EQ(sent("share/publish", "id"), std::to_string(next));
    EXPECT_EQ(sent("share/publish", "uid"), std::to_string(kActionsLina));
    EXPECT_EQ(sent("share/publish", "source_type"), "2");
}

// The viewer is opened by parameters naming both the photo and the share it came through. The
// collection must carry the share's id and its sharer, 900000777 and 200000003, and not the pid
// and uid passed beside them.
TEST_F(PhotoViewerActionsTest, ASharedPhotoIsCollectedAsItsShare) {
    auto viewer = KNBaseViewController::make<KNPhotoViewController>();
    viewer->initWithParams(base::Value(base::Dictionary{{"uid", base::Value(std::to_string(kActionsLina))},
                                                        {"pid", base::Value(std::to_string(kActionsLinaPhoto))},
                                                        {"shareId", base::Value("900000777")},
                                                        {"shareUid", base::Value("200000003")}}));
    auto wrapper = KNNavigationController::create(viewer);
    wrapper->setNavigationBarHidden(true, false);
    KSAppDelegate::sharedInstance()->presentModelViewController(wrapper, KSModalViewStack::kNone);
    settle();
    // The photo arrives from the server after the viewer is presented, so collecting has to wait
    // until the answer has been taken in by the settle below.
    waitForCall("photos/get");
    settle();
    viewer->favPhoto();
    waitForCall("share/publish");
    EXPECT_EQ(sent("share/publish", "id"), "900000777");
    EXPECT_EQ(sent("share/publish", "uid"), "200000003");
    EXPECT_EQ(sent("share/publish", "source_type"), "22");
}

// Goes through the sheet and the question, then checks the result in the viewer, in the album
// under it and, by opening the album afresh, on the server.
TEST_F(PhotoViewerActionsTest, DeletingLeavesTheViewerTheAlbumAndTheServerWithoutThePhoto) {
    const auto album = openAlbum(kXiaoming, kActionsOwnAlbum);
    ASSERT_EQ(album->photoCount(), 12u);
    // Index 11 is the last of the 12 photos, the edge case: after the deletion that index no
    // longer exists, so the viewer has to choose another page and goes to index 0.
    const auto viewer = openCell(*album, 11);
    ASSERT_TRUE(viewer);
    // Read before the deletion, because afterwards the model has no photo at index 11 to ask for
    // its pid.
    const int64_t last = viewer->model()->photoItemForIndex(11)->pid();
    viewer->onClickMoreButton();
    choose(*viewer->moreSheet(), "删除照片");
    settle();
    ASSERT_EQ(alertTitles().back(), "确认删除？");
    ui::Snapshot::writePng(ui::Snapshot::screen(), "photo_viewer_delete.png");
    pressAlertButton(2);
    // The last photo went: the first shows.
    EXPECT_EQ(viewer->model()->count(), 11u);
    EXPECT_EQ(viewer->currentPhotoIndex(), 0u);
    EXPECT_EQ(viewer->pageLabel()->text(), "1/11");
    // The comment bar keeps its own target. If it were not updated along with the page, a comment
    // written now would be addressed to the deleted photo.
    EXPECT_EQ(viewer->miniPublisherView()->query().find("pid").asInt64(), viewer->model()->photoItemForIndex(0)->pid());
    // The album is checked while the viewer still covers it. Its count follows from the shared
    // model, but the grid's cell frames and the total are kept separately and have to be brought
    // in line, hence three checks.
    EXPECT_EQ(album->photoCount(), 11u);
    EXPECT_EQ(album->flowView()->cellFrames().size(), 11u);
    EXPECT_EQ(album->total(), 11);
    waitForCall("photos/delete");
    EXPECT_EQ(sent("photos/delete", "pid"), std::to_string(last));

    // The server's album has it no more.
    viewer->backAction();
    settle();
    // A new album screen with its own request, so the total of 11 comes from the server's answer
    // and not from the list changed above.
    const auto again = openAlbum(kXiaoming, kActionsOwnAlbum);
    EXPECT_EQ(again->total(), 11);
}

// Calls deletePhoto directly, the step that comes after the question, so no alert has to be
// answered. With one record the list becomes empty and there is no page left to show, so the
// viewer has to close itself.
TEST_F(PhotoViewerActionsTest, DeletingTheOnlyPhotoClosesTheViewer) {
    const auto viewer = openRecords(base::Array{photo(31, kXiaoming, picture(31))}, 0);
    viewer->deletePhoto();
    settle();
    EXPECT_TRUE(closed());
    waitForCall("photos/delete");
    EXPECT_EQ(sent("photos/delete", "pid"), "31");
}

TEST_F(PhotoViewerActionsTest, ClosingReportsThePhotosSeenFromTheFirstToTheLast) {
    const auto album = openAlbum(kActionsLina, kActionsLinasAlbum);
    const auto viewer = openCell(*album, 5);
    ASSERT_TRUE(viewer);
    // Opened at 5 and then taken to 3, 7 and 4. The report must span the lowest to the highest
    // index reached, 3 to 7. The first and last visited, 5 and 4, would be the wrong pair, and
    // photo 6 lies inside the range though it was never paged to.
    for (const size_t index : {size_t{3}, size_t{7}, size_t{4}}) {
        viewer->showPhotoAtIndex(index);
        settle();
    }
    // The names give zero-based indexes, so these are the fourth and eighth photos. The ids are
    // read before the viewer closes, which is when the report goes out.
    const std::string third = std::to_string(viewer->model()->photoItemForIndex(3)->pid());
    const std::string seventh = std::to_string(viewer->model()->photoItemForIndex(7)->pid());
    viewer->backAction();
    waitForCall("photos/incViewCountByStartEndId");
    EXPECT_EQ(sent("photos/incViewCountByStartEndId", "start_pid"), third);
    EXPECT_EQ(sent("photos/incViewCountByStartEndId", "end_pid"), seventh);
    EXPECT_EQ(sent("photos/incViewCountByStartEndId", "uid"), std::to_string(kActionsLina));
    EXPECT_EQ(sent("photos/incViewCountByStartEndId", "aid"), std::to_string(kActionsLinasAlbum));
}

} // namespace

namespace {

TEST_F(PhotoViewerActionsTest, AVoicePhotoShowsItsVoiceAndCountsEachPlayWithTheWholeOwnerId) {
    auto voiced = photo(21, kActionsLina, picture(21));
    voiced.set("voice", base::Value(base::Dictionary{{"voice_id", base::Value(int64_t{77})},
                                                     {"voice_url", base::Value(server.imageUrl() + "/voice/v77.spx")},
                                                     {"voice_length", base::Value(int64_t{5})},
                                                     {"voice_count", base::Value(int64_t{3})}}));
    // The second record has no voice, so moving to it at the end shows whether the control and the
    // play count are cleared.
    const auto viewer = openRecords(base::Array{voiced, photo(22, kActionsLina, picture(22))}, 0);
    ASSERT_TRUE(viewer->audioStateView()) << "the voice control over the caption";
    EXPECT_EQ(viewer->audioStateView()->frame().size, gfx::Size(124, 36));
    EXPECT_EQ(viewer->playCountLabel()->text(), "3次播放");
    EXPECT_EQ(viewer->commentTypeForCurrentPhoto(), 11);
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "photo_viewer_voice.png");
    // While the pages move the control's time stands; settled on the page it follows the play again.
    EXPECT_TRUE(viewer->audioStateView()->responseTimeChangeNotification());
    // The pager's delegate methods are called directly to mark the start and end of a drag. No
    // page changes, so the control stays the same object and its flag alone is compared.
    viewer->scrollViewWillBeginDragging(*viewer->pager());
    EXPECT_FALSE(viewer->audioStateView()->responseTimeChangeNotification());
    viewer->scrollViewDidEndDecelerating(*viewer->pager());
    EXPECT_TRUE(viewer->audioStateView()->responseTimeChangeNotification());

    // A play of a voice comment by an owner past 32 bits reaches the server with the whole id.
    constexpr int64_t kWideOwner = 8589934593;
    // Posts the notice that a voice has begun to download. The audioId 77 matches the shown
    // photo's voice_id. ownerId is 5 while userId holds the wide id, so the owner_id check below
    // also shows which of the two fields is sent.
    const auto play = [&](int64_t kind) {
        base::NotificationCenter::defaultCenter().post(
            "ugcAudioFileBeginDownLoadingNotification",
            std::make_shared<const base::Value>(base::Dictionary{{"ownerId", base::Value(int64_t{5})},
                                                                 {"audioId", base::Value(int64_t{77})},
                                                                 {"userId", base::Value(kWideOwner)},
                                                                 {"sourcetype", base::Value(kind)}}));
    };
    // The kind decides which request counts the play: 5 goes to voicecomment/incPlayCount and 2,
    // further down, to photos/incPlayCount. Either way the label rises by one, from 3 to 4 and
    // then to 5, without waiting for the server.
    play(5);
    EXPECT_EQ(viewer->playCountLabel()->text(), "4次播放");
    waitForCall("voicecomment/incPlayCount");
    EXPECT_EQ(sent("voicecomment/incPlayCount", "owner_id"), std::to_string(kWideOwner));
    EXPECT_EQ(sent("voicecomment/incPlayCount", "ugc_type"), "1");
    play(2);
    waitForCall("photos/incPlayCount");
    EXPECT_EQ(sent("photos/incPlayCount", "voice_source"), "3");
    EXPECT_EQ(sent("photos/incPlayCount", "voice_id"), "77");
    EXPECT_EQ(viewer->playCountLabel()->text(), "5次播放");
    // A notice without its ids counts nothing; a photo without voice shows no control.
    base::NotificationCenter::defaultCenter().post("ugcAudioFileBeginDownLoadingNotification",
                                                   std::make_shared<const base::Value>(base::Dictionary{}));
    EXPECT_EQ(viewer->playCountLabel()->text(), "5次播放");
    viewer->showPhotoAtIndex(1);
    settle();
    EXPECT_FALSE(viewer->audioStateView());
    EXPECT_EQ(viewer->playCountLabel()->text(), "");
}

} // namespace

namespace {

// The three captions stand for the three layouts: one that needs the arrow and fits when opened,
// one that fits on a single line, and one too tall even when opened. All are shown by the same
// text view, so `caption` stays in use across the page changes.
TEST_F(PhotoViewerActionsTest, ALongCaptionShowsOneLineWithItsArrowUntilOpenedAndClosesWhenTheOverlaysHide) {
    auto longer = photo(31, kActionsLina, picture(31));
    longer.set("caption", base::Value(std::string("西湖边的傍晚(微笑)，风很大，我们沿着苏堤一直走到了断桥，") +
                                      "看见很多人在拍照(大笑)，夕阳把湖面染成了金色，一直等到天黑才回去。"));
    auto shorter = photo(32, kActionsLina, picture(32));
    shorter.set("caption", base::Value("断桥(微笑)"));
    auto endless = photo(33, kActionsLina, picture(33));
    std::string story;
    // Thirty repeated sentences make a text taller than kCaptionMaxHeight, which the scrolling
    // checks at the end need.
    for (int line = 0; line < 30; ++line) {
        story += "第" + std::to_string(line + 1) + "天，又去了湖边(微笑)，还是那么美。";
    }
    endless.set("caption", base::Value(story));
    const auto viewer = openRecords(base::Array{longer, shorter, endless}, 0);
    const auto caption = viewer->photoDescTextView();
    // The emoticons are pictures, not their codes.
    const auto& elements = caption->richText()->richData();
    ASSERT_TRUE(elements);
    EXPECT_EQ(std::count_if(elements->begin(), elements->end(),
                            [](const KNNElementPtr& e) { return e->type() == KNNElementBase::kTypeEmotion; }),
              2);
    // Kept so that the height after hiding and showing the overlays can be compared with it
    // exactly. The limit itself leaves 5 points of slack over the constant.
    const double collapsed = caption->frame().height();
    EXPECT_LE(collapsed, KNPhotoViewController::kCollapsedCaptionHeight + 5);
    EXPECT_FALSE(caption->isScrollEnabled());
    EXPECT_FALSE(viewer->showMoreDesButton()->isHidden());
    EXPECT_DOUBLE_EQ(viewer->showMoreDesButton()->frame().maxX(), viewer->view()->bounds().width() - 7);
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "photo_viewer_caption_line.png");

    viewer->showMoreDesButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The extra tenth of a second puts the clock past the end of the animation, so the frame is
    // read at its final value.
    advanceBy(KNPhotoViewController::kOverlayDuration + 0.1);
    EXPECT_TRUE(viewer->captionExpanded());
    EXPECT_GT(caption->frame().height(), 40);
    EXPECT_TRUE(viewer->showMoreDesButton()->isHidden());
    EXPECT_FALSE(caption->isScrollEnabled()) << "it fits";
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "photo_viewer_caption.png");

    // Hiding the overlays closes it; shown again it is one line.
    viewer->touchOneCountBegin();
    advanceBy(KNPhotoViewController::kOverlayDuration + 0.1);
    viewer->touchOneCountBegin();
    advanceBy(KNPhotoViewController::kOverlayDuration + 0.1);
    EXPECT_FALSE(viewer->captionExpanded());
    EXPECT_DOUBLE_EQ(caption->frame().height(), collapsed);

    // The overlay's own background opens it above the caption's bottom edge, not in the row under it.
    const auto overlay = viewer->bottomView();
    // A null target converts the overlay's bounds to the coordinates that input() taps in. The
    // rectangle is taken while the caption is collapsed, and the point 4 across and 3 down from
    // its corner falls in the margin beside the text.
    const gfx::Rect onScreen = overlay->convertRectTo(overlay->bounds(), nullptr);
    input().tap({onScreen.x() + 4, onScreen.y() + 3});
    // A real tap needs longer than a direct call: the recognizer's longest tap interval has to
    // pass as well as the animation.
    advanceBy(ui::TapGestureRecognizer::kMaximumTapInterval + KNPhotoViewController::kOverlayDuration + 0.1);
    EXPECT_TRUE(viewer->captionExpanded()) << "the margin beside the caption";
    // The caption is open from the tap before, so a tap that still toggled it here would close it
    // and fail the check. The point is 2 points above the overlay's bottom edge.
    input().tap({onScreen.x() + 4, onScreen.maxY() - 2});
    advanceBy(ui::TapGestureRecognizer::kMaximumTapInterval + KNPhotoViewController::kOverlayDuration + 0.1);
    EXPECT_TRUE(viewer->captionExpanded()) << "below the caption the tap does nothing";

    // A one-line caption has no arrow.
    viewer->showPhotoAtIndex(1);
    settle();
    EXPECT_TRUE(viewer->showMoreDesButton()->isHidden());
    EXPECT_LE(caption->richText()->frame().height(), KNPhotoViewController::kOneLineCaptionHeight);
    EXPECT_EQ(caption->text(), "断桥(微笑)");

    // Opened, a caption past the most it may take scrolls inside it: 250 points upright, 150 lying.
    viewer->showPhotoAtIndex(2);
    settle();
    viewer->toggleCaption();
    advanceBy(KNPhotoViewController::kOverlayDuration + 0.1);
    EXPECT_DOUBLE_EQ(caption->frame().height(), KNPhotoViewController::kCaptionMaxHeight);
    EXPECT_TRUE(caption->isScrollEnabled());
    EXPECT_GT(caption->contentSize().height, KNPhotoViewController::kCaptionMaxHeight);
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "photo_viewer_caption_scrolls.png");
    // Calls the rotation handler without turning the device, which is enough to make the open
    // caption take the lower limit at once. It keeps scrolling, since the text is taller than
    // either limit.
    viewer->willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft, 0.3);
    EXPECT_DOUBLE_EQ(caption->frame().height(), KNPhotoViewController::kLandscapeCaptionMaxHeight);
    EXPECT_TRUE(caption->isScrollEnabled());
}

} // namespace

namespace {

TEST_F(PhotoViewerActionsTest, AnAlbumOverAListThatStartsInsideItLoadsThePageBeforeAtItsTop) {
    // 西湖's 30th photo: the viewer holds pages 2 and 3 of its 40.
    constexpr int64_t kLake = 8200000000205;
    // The list has 15 photos to a page: page 2 brings 15 and page 3 the last 10, which makes the
    // 25 awaited below. The pid is built as album id times 100 plus the zero-based index, so 29
    // names the 30th photo, which lies on page 2.
    auto viewer = KNBaseViewController::make<KNPhotoViewController>();
    viewer->initWithUid(kActionsLina, kLake * 100 + 29, std::nullopt, std::nullopt, base::Value(), nullptr);
    KSAppDelegate::sharedInstance()->presentModelViewController(KNNavigationController::create(viewer),
                                                                KSModalViewStack::kNone);
    settle();
    ASSERT_TRUE(runUntil([&] { return viewer->model() && viewer->model()->count() == 25u; }));
    settle();
    EXPECT_EQ(viewer->model()->minPageIndex(), 2u);

    auto album = KNBaseViewController::make<KNAlbumWaterViewController>();
    // The album takes over the viewer's list, with page 1 still absent, and the index of the photo
    // shown. This is done before the viewer closes, and the empty last argument means no password
    // is given.
    album->followPhotoList(viewer->model(), viewer->albumInfo(), viewer->currentPhotoIndex(), "");
    viewer->backAction();
    settle();
    KSAppDelegate::sharedInstance()->presentModelViewController(KNNavigationController::create(album),
                                                                KSModalViewStack::kNone);
    settle();
    advanceBy(1);
    EXPECT_EQ(album->photoCount(), 25u);
    const size_t before = callsOf("photos/get");
    // Pulled down past its top, the grid's page turner asks for the page before.
    const auto pullDown = [&] {
        const auto& grid = album->flowView();
        grid->setContentOffset(gfx::Point(0, 0));
        grid->beginTracking();
        grid->beginDrag();
        grid->setContentOffset(gfx::Point(0, -KVNextPageFooterView::kTriggerDistance - 5));
        grid->endDrag({0, 0});
        advanceBy(KVNextPageFooterView::kOpenSeconds + 0.05);
    };
    pullDown();
    waitForCalls("photos/get", before + 1);
    settle();
    EXPECT_EQ(server.lastRequest("photos/get")->params.value("page"), "1");
    EXPECT_EQ(server.lastRequest("photos/get")->params.value("aid"), std::to_string(kLake));
    ASSERT_TRUE(runUntil([&] { return album->photoCount() == 40u; }));
    // The photo sat at index 14 of the 25, since 29 - 15 = 14. Putting the 15 photos of page 1 in
    // front moves it to 14 + 15 = 29. An index left at 14 would now point to another photo.
    EXPECT_EQ(album->invokeIndex(), std::optional<size_t>(29)) << "the photo seen moved with the page in front";
    EXPECT_GT(album->flowView()->contentOffset().y, 0) << "what was on the screen stays there";
    // The album's first page is the last before: nothing more to ask at the top.
    pullDown();
    EXPECT_EQ(album->previousPageHeaderView()->state(), KVNextPageFooterView::kStateEnd);
    advanceBy(1);
    EXPECT_EQ(callsOf("photos/get"), before + 1);
}

} // namespace

namespace {

TEST_F(PhotoViewerActionsTest, AMemoryWarningKeepsTheShareTheViewerWasOpenedThrough) {
    auto viewer = KNBaseViewController::make<KNPhotoViewController>();
    // The first init call brings the share, 4444 by kXiaoming; the second supplies the photo list
    // and must leave the share in place. The order lets the test have a list without a request to
    // the server.
    viewer->initWithUid(kActionsLina, kActionsLinaPhoto, 4444, kXiaoming, base::Value(), nullptr);
    viewer->initWithPhotoesData(
        photoviewertest::modelOf(base::Array{photo(kActionsLinaPhoto, kActionsLina, picture(kActionsLinaPhoto))}),
        std::nullopt, 0);
    // Loads the views without presenting the viewer. It has to stay off screen, because a viewer
    // on screen would keep its views through the warning and nothing would be rebuilt.
    viewer->view();
    EXPECT_EQ(viewer->commentTarget().find("id").asInt64(), 4444);
    // Off screen, a memory warning takes the views.
    viewer->didReceiveMemoryWarning();
    EXPECT_FALSE(viewer->isViewLoaded());
    EXPECT_FALSE(viewer->pager()) << "the views went";
    EXPECT_EQ(viewer->shareId(), std::optional<int64_t>(4444));
    // Asking for the view again builds it anew. The comment target is read after that, since
    // rebuilding is the moment when the share could be replaced by the plain photo.
    viewer->view();
    ASSERT_TRUE(viewer->pager()) << "and come back";
    EXPECT_EQ(viewer->commentTarget().find("id").asInt64(), 4444) << "still the share's comments";
    EXPECT_EQ(viewer->commentTypeForCurrentPhoto(), 14);
}

} // namespace

namespace {

TEST_F(PhotoViewerActionsTest, TheViewerTurnsWithThePhoneUnlessAVoiceIsRecordedOrTheSharePublisherIsOver) {
    auto placed = photo(41, kActionsLina, picture(41));
    placed.set("caption", base::Value("断桥残雪(微笑)"));
    placed.set("lbs_data",
               base::Value(base::Dictionary{{"id", base::Value(int64_t{77})}, {"pname", base::Value("断桥")}}));
    // Presented over the root screen, as the feed and the homes present it.
    auto viewer = KNBaseViewController::make<KNPhotoViewController>();
    viewer->initWithPhotoesData(photoviewertest::modelOf(base::Array{placed, photo(42, kActionsLina, picture(42))}),
                                std::nullopt, 0);
    const auto window = ui::Application::sharedInstance().keyWindow();
    ASSERT_TRUE(window);
    const auto root = KNNavigationController::create(KNBaseViewController::make<KNBaseViewController>());
    window->setRootViewController(root);
    auto wrapper = KNNavigationController::create(viewer);
    wrapper->setNavigationBarHidden(true, false);
    root->presentModalViewController(wrapper, false);
    settle();
    // Waits for the picture itself, so the page's size is checked with an image in it and not on
    // an empty page.
    ASSERT_TRUE(runUntil([&] { return viewer->pageView(0) && viewer->pageView(0)->image(); }));
    const auto bar = viewer->miniPublisherView();
    ASSERT_TRUE(bar);
    // Measured before the turn, so the lying size can be compared with it and the test needs no
    // fixed screen size.
    const gfx::Size upright = viewer->view()->bounds().size;

    ASSERT_TRUE(ui::DeviceRotation::rotateTo(ui::InterfaceOrientation::LandscapeLeft));
    settle();
    const gfx::Rect lying = viewer->view()->bounds();
    EXPECT_GT(lying.width(), upright.width);
    EXPECT_LT(lying.height(), upright.height);
    // The pager is 40 points wider than the view while a page's image view is exactly as wide as
    // the view. The difference is the gap seen between neighbouring pictures when paging, and it
    // has to survive the new layout.
    EXPECT_DOUBLE_EQ(viewer->pager()->frame().width(), lying.width() + 40);
    EXPECT_DOUBLE_EQ(viewer->pageView(0)->frame().width(), lying.width());
    EXPECT_TRUE(bar->fullHideState()) << "no room for the bar";
    // The bar is moved to or below the bottom edge, and the overlay with the caption then reaches
    // down to that edge instead of stopping above the bar.
    EXPECT_GE(bar->frame().y(), lying.height());
    EXPECT_DOUBLE_EQ(viewer->bottomView()->frame().maxY(), lying.height());
    EXPECT_FALSE(viewer->locationButton()->isHidden());
    EXPECT_FALSE(viewer->locationButton()->isEnabled());
    EXPECT_DOUBLE_EQ(viewer->pageLabel()->frame().midX(), lying.width() / 2);
    ui::Snapshot::writePng(ui::Snapshot::window(*window), "photo_viewer_landscape.png");
    ASSERT_TRUE(ui::DeviceRotation::rotateTo(ui::InterfaceOrientation::Portrait));
    settle();
    EXPECT_FALSE(bar->fullHideState());
    EXPECT_TRUE(viewer->locationButton()->isEnabled());

    // Recording a voice comment holds it upright and takes the taps.
    viewer->miniPublishBeginRecord();
    // rotateTo returns whether the turn was allowed, so a false result is the check itself. The
    // phone stays upright, and the same call succeeds once the recording has ended.
    EXPECT_FALSE(ui::DeviceRotation::rotateTo(ui::InterfaceOrientation::LandscapeLeft));
    EXPECT_FALSE(viewer->longPressGesture()->isEnabled());
    // The same call hides the overlays in the caption test. Here they must stay, because the
    // recording controls would otherwise vanish under the user's finger.
    viewer->touchOneCountBegin();
    EXPECT_TRUE(viewer->overlaysShown()) << "a tap does nothing while recording";
    viewer->miniPublishEndRecord();
    EXPECT_TRUE(viewer->longPressGesture()->isEnabled());
    EXPECT_TRUE(ui::DeviceRotation::rotateTo(ui::InterfaceOrientation::LandscapeRight));
    // Back upright, so that the share publisher's part starts from the same position as the
    // recording did.
    EXPECT_TRUE(ui::DeviceRotation::rotateTo(ui::InterfaceOrientation::Portrait));

    // So does the share publisher, on the viewer and on its stack, until it goes.
    const auto stack = std::dynamic_pointer_cast<KNNavigationController>(viewer->navigationController());
    ASSERT_TRUE(stack);
    // Shows that turning was allowed before the publisher opens. Without this the false value
    // below could have been there from the start.
    EXPECT_TRUE(stack->isRotate());
    viewer->sharePhoto();
    settle();
    EXPECT_FALSE(viewer->isRotation());
    EXPECT_FALSE(stack->isRotate());
    KSAppDelegate::sharedInstance()->dismissModelViewController(KSModalViewStack::kNone);
    settle();
    EXPECT_TRUE(viewer->isRotation());
    EXPECT_TRUE(stack->isRotate());
    EXPECT_TRUE(ui::DeviceRotation::rotateTo(ui::InterfaceOrientation::LandscapeLeft));
    // The orientation and the window's root outlast this test, so both are put back. The viewer is
    // dismissed before the root is cleared, while the controller that presented it is still in the
    // window.
    ui::DeviceRotation::rotateTo(ui::InterfaceOrientation::Portrait);
    root->dismissModalViewControllerAnimated(false);
    window->setRootViewController(nullptr);
    settle();
}

} // namespace

namespace {

TEST_F(PhotoViewerActionsTest, ThePlacePageTurnsUpOnTheBackOfThePhotoAndItsBackButtonTurnsItOver) {
    auto placed = photo(43, kActionsLina, picture(43));
    placed.set("lbs_data",
               base::Value(base::Dictionary{{"id", base::Value(int64_t{77})}, {"pname", base::Value("断桥")}}));
    const auto viewer = openRecords(base::Array{placed}, 0);
    const auto stack = viewer->navigationController();
    // Sends the button's touch event instead of calling a handler, so the wiring of the button is
    // covered too. The page must be on top of the stack at once, while the flip is still running.
    viewer->locationButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    const auto page = std::dynamic_pointer_cast<KNTesViewController>(viewer->pushedViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(stack->topViewController(), page);
    // The page adds the client's own parameters to the place's address.
    const std::string address = page->urlString();
    // The path holds the photo owner's id followed by the place's id from lbs_data, 77. The
    // question mark right after it makes sure that 77 is the whole id and not the beginning of a
    // longer one.
    EXPECT_NE(address.find("/place/poi/" + std::to_string(kActionsLina) + "/77?"), std::string::npos) << address;
    EXPECT_NE(address.find("no_feed=1&no_whisper=&"), std::string::npos) << address;
    EXPECT_TRUE(stack->view()->layer()->animationForKey("transition")) << "it flips";
    advanceBy(KNPhotoViewController::kFlipDuration + 0.1);
    // The animation has to be gone after the first flip. If it were still there, finding it after
    // the back button would not prove that a second one had started.
    EXPECT_FALSE(stack->view()->layer()->animationForKey("transition"));

    const auto bar = KNNavigationController::navBarOf(*page);
    ASSERT_TRUE(bar);
    // The page's own back button has to run the viewer's flip in the other direction. The photo is
    // on top of the stack immediately, and the animation plays over the change.
    bar->backButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(stack->topViewController(), viewer) << "back on the photo";
    EXPECT_TRUE(stack->view()->layer()->animationForKey("transition")) << "turned over again";
    advanceBy(KNPhotoViewController::kFlipDuration + 0.1);
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "photo_viewer_back_from_place.png");
}

} // namespace

namespace {

// The test depends on when the main queue and the global queue are allowed to run. Between the two
// page changes neither is given a turn, so the decoded pictures arrive after their views have gone
// to other pages.
TEST_F(PhotoViewerActionsTest, APictureDecodedForAPageWhoseViewWentToAnotherPageIsNotShownThere) {
    // Offline: the first three photos' pictures are in the page cache, the others' nowhere.
    base::Array photos;
    for (int64_t id = 51; id <= 60; ++id) {
        photos.push_back(photo(id, kActionsLina, server.imageUrl() + "/cached/" + std::to_string(id) + ".png"));
    }
    const auto cache = TesselURLCache::sharedURLCache();
    ASSERT_TRUE(cache);
    for (int64_t id = 51; id <= 53; ++id) {
        // The widths differ by photo, 300 plus the id: 351, 352 and 353. A picture can therefore
        // be recognised by its width, which the last check does for photo 52.
        const auto png = gfx::ImageEncoder::png(*gfx::Image::create(gfx::Bitmap::create(300 + int(id), 200, true)));
        ASSERT_TRUE(png);
        ASSERT_TRUE(cache->saveData(*png, server.imageUrl() + "/cached/" + std::to_string(id) + ".png"));
    }
    // Set before the viewer opens, so photos 54 to 60 cannot get a picture from the server. An
    // image found on their pages must then have come from another photo.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    const auto viewer = openRecords(photos, 0);
    // Finishes what the first page started, so that work left over from opening is not mixed with
    // the decoding examined below.
    base::DispatchQueue::global().drain();
    settle();

    // The second page's views start decoding the cached pictures; before they land, paging far gives the
    // same views to pages whose photos have no picture.
    viewer->showPhotoAtIndex(1);
    // The views are kept by pointer so they can be recognised after paging. Pages 1 and 2 show
    // photos 52 and 53, both of which are in the cache.
    const std::vector<std::shared_ptr<KNScrollImageView>> decoding{viewer->pageView(1), viewer->pageView(2)};
    // Nothing may be drained or settled between the previous page change and this one. Otherwise
    // the pictures would land while their views still belonged to pages 1 and 2, and the late
    // arrival would not be tested.
    viewer->showPhotoAtIndex(6);
    std::vector<std::shared_ptr<KNScrollImageView>> reused;
    // Page 6 and its two neighbours show photos 56 to 58, none of them cached. Views also found in
    // `decoding` are the ones that may still receive a picture meant for their earlier page.
    for (size_t page : {5, 6, 7}) {
        const auto view = viewer->pageView(page);
        ASSERT_TRUE(view) << page;
        if (std::find(decoding.begin(), decoding.end(), view) != decoding.end()) {
            reused.push_back(view);
        }
    }
    // Without this the loop below would pass with nothing to look at if paging had used other
    // views.
    ASSERT_FALSE(reused.empty()) << "the views were reused";
    // Draining completes the decoding, and settling then lets the results reach the views. Both
    // are needed before an empty view means that the late picture was turned away.
    base::DispatchQueue::global().drain();
    settle();
    for (const auto& view : reused) {
        EXPECT_FALSE(view->image()) << "page " << view->tag() - KNPhotoViewController::kPageTagBase
                                    << " shows another photo's picture";
    }
    // Back on the first pages, their own pictures come again.
    viewer->showPhotoAtIndex(1);
    base::DispatchQueue::global().drain();
    settle();
    ASSERT_TRUE(viewer->pageView(1) && viewer->pageView(1)->image());
    // Page 1 shows photo 52, so its own picture is 300 + 52 = 352 wide. A width of 351 or 353
    // would mean a neighbour's picture.
    EXPECT_EQ(viewer->pageView(1)->image()->size().width, 352);
    // Reachability is a shared object, so the network is switched on again for the tests that
    // follow.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
}

} // namespace
