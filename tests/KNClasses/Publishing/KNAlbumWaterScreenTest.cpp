// The album screen against the stand-in: the album asked for first, its photos as a waterfall that follows a
// short first page with the next, the password of a protected album, an album route without ids, and an
// upload into the album.

#include "tests/KNClasses/Publishing/PublisherFixture.h"

#include "KNClasses/Photos/Viewer/KNAlbumWaterViewController.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewersWiring.h"
#include "KNClasses/Shell/KSAppDelegate.h"
#include "KNClasses/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Shell/Screens/KNOverlayView.h"

#include "KCCommon/KCPublishPost.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

namespace {

using publishtest::PublisherTest;

constexpr int64_t kWaterLina = 200000002;
// 李娜's album of 24 photos, and her album with the password "2012" and 3 photos.
constexpr int64_t kWaterSeasons = 8200000000201;
constexpr int64_t kWaterPrivate = 8200000000203;
// 王小明's own album of 12 photos.
constexpr int64_t kWaterOwn = 8200000000101;

class AlbumWaterScreenTest : public PublisherTest {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        KNPhotoViewersWiring::install();
    }
    // Pushed over another screen, as the feeds and homes open it.
    std::shared_ptr<KNAlbumWaterViewController> open(const base::Value& params) {
        auto screen = KNBaseViewController::make<KNAlbumWaterViewController>();
        screen->initWithParams(params);
        auto navigation = KNNavigationController::create(KNBaseViewController::make<KNBaseViewController>());
        KSAppDelegate::shared()->presentModelViewController(navigation, KSModalViewStack::kNone);
        navigation->pushViewController(screen, false);
        settle();
        return screen;
    }
    static base::Value album(int64_t uid, int64_t aid) {
        return base::Value(
            base::Dictionary{{"uid", base::Value(std::to_string(uid))}, {"aid", base::Value(std::to_string(aid))}});
    }
};

TEST_F(AlbumWaterScreenTest, TheAlbumComesFirstThenAShortFirstPageIsFollowedByTheNext) {
    const auto screen = open(album(kWaterLina, kWaterSeasons));
    waitForCall("photos/getAlbums");
    EXPECT_EQ(sent("photos/getAlbums", "aid"), std::to_string(kWaterSeasons));
    EXPECT_EQ(sent("photos/getAlbums", "ne_like"), "1");
    waitForCalls("photos/get", 2);
    EXPECT_EQ(sent("photos/get", "page"), "2") << "fifteen photos do not fill the grid";
    ASSERT_TRUE(runUntil([&] { return screen->photoCount() == 24u; }));
    EXPECT_EQ(screen->title(), "校园的四季");
    ASSERT_TRUE(screen->albumInfo());
    EXPECT_EQ(screen->albumInfo()->size, 24);

    const auto& flow = screen->flowView();
    EXPECT_NEAR(flow->cellWidth(), (flow->frame().width() - 6) / 3, 1e-9);
    EXPECT_EQ(flow->cellFrames().size(), 24u);
    EXPECT_EQ(flow->cellFrames()[1].y(), 2);
    EXPECT_NEAR(flow->cellFrames()[1].x(), flow->cellWidth() + 3, 1e-9);
    // 640 x 480 pictures: cells of three quarters of their width.
    EXPECT_NEAR(flow->cellFrames()[0].height(), flow->cellWidth() * 480 / 640, 1e-9);
    // Every cell in view gets its picture (the main one, 320 wide), in place of the placeholder.
    const auto placeholder = KCResManager::getInstance()->imageForKey("photo_load_default");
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
    ASSERT_TRUE(runUntil([&] { return screen->passwordPrompt() != nullptr; }));
    EXPECT_EQ(callsOf("photos/get"), 0u) << "no photos before the album is known";
    EXPECT_EQ(screen->passwordPrompt()->textField()->placeholder(), "请输入密码");
    EXPECT_EQ(screen->passwordPrompt()->maxLength(), 16);
    ui::Snapshot::writePng(ui::Snapshot::screen(), "album_password.png");

    // A blank entry asks again.
    const auto first = screen->passwordPrompt();
    first->textField()->setText("  ");
    first->dismissWithClickedButtonIndex(1, false);
    settle();
    ASSERT_NE(screen->passwordPrompt(), first);
    EXPECT_EQ(callsOf("photos/getAlbums"), 1u);

    screen->passwordPrompt()->textField()->setText("2012");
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
    const auto first = screen->passwordPrompt();
    first->textField()->setText("1111");
    first->dismissWithClickedButtonIndex(1, false);
    waitForCalls("photos/getAlbums", 2);
    ASSERT_TRUE(runUntil([&] { return screen->passwordPrompt() != first; }));
    EXPECT_EQ(screen->photoCount(), 0u);
    const auto navigation = screen->navigationController();
    ASSERT_TRUE(navigation);
    screen->passwordPrompt()->dismissWithClickedButtonIndex(0, false);
    advanceBy(1);
    settle();
    EXPECT_NE(navigation->topViewController(), screen) << "the cancel leaves the album";
}

TEST_F(AlbumWaterScreenTest, WithoutAnAlbumNothingIsAskedAndTheAlbumIsEmpty) {
    const auto screen = open(base::Value(base::Dictionary{{"uid", base::Value("")}}));
    advanceBy(1);
    settle();
    EXPECT_EQ(callsOf("photos/getAlbums"), 0u);
    EXPECT_EQ(callsOf("photos/get"), 0u);
    ASSERT_TRUE(screen->overlayView());
    EXPECT_EQ(screen->overlayView()->emptyText(), "当前相册无任何照片");
}

TEST_F(AlbumWaterScreenTest, AnUploadIntoTheAlbumLoadsItAgainAndOneIntoAnotherDoesNot) {
    const auto screen = open(album(kWaterLina, kWaterSeasons));
    waitForCalls("photos/get", 2);
    const size_t before = callsOf("photos/get");
    auto& center = base::NotificationCenter::defaultCenter();
    center.post(std::string(kUploadPhotoSuccessNotification),
                base::Value(base::Dictionary{{"aid", base::Value("8200000000202")}}));
    settle();
    EXPECT_EQ(callsOf("photos/get"), before);
    center.post(std::string(kUploadPhotoSuccessNotification),
                base::Value(base::Dictionary{{"aid", base::Value(std::to_string(kWaterSeasons))}}));
    waitForCalls("photos/get", before + 1);
    EXPECT_EQ(server.log().forMethod("photos/get").at(before).params.get("page"), "1") << "from the first page again";
}

TEST_F(AlbumWaterScreenTest, TheMoreSheetSharesTheMembersOwnAlbumAndCollectsAnyAlbum) {
    struct Case {
        const char* what;
        int64_t uid;
        int64_t aid;
        size_t barButtons;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"another member's album", kWaterLina, kWaterSeasons, 2, {"收藏相册", "取消"}},
        {"the member's own album", publishtest::kXiaoming, kWaterOwn, 1, {"分享相册", "收藏相册", "取消"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto screen = open(album(c.uid, c.aid));
        ASSERT_TRUE(runUntil([&] { return screen->albumInfo().has_value(); }));
        settle();
        EXPECT_EQ(screen->navBar()->extendButtons().size(), c.barButtons);
        screen->showMore();
        ASSERT_TRUE(screen->moreSheet());
        std::vector<std::string> titles;
        for (const auto& entry : screen->moreSheet()->blocks()) {
            titles.push_back(entry.title);
        }
        EXPECT_EQ(titles, c.entries);
        const size_t before = callsOf("share/publish");
        screen->favAlbum();
        waitForCalls("share/publish", before + 1);
        EXPECT_EQ(sent("share/publish", "id"), std::to_string(c.aid));
        EXPECT_EQ(sent("share/publish", "uid"), std::to_string(c.uid));
        EXPECT_EQ(sent("share/publish", "source_type"), "8");
        KSAppDelegate::shared()->dismissAllModelViewControllersWithAnimation(KSModalViewStack::kNone);
        settle();
    }
    // Sharing opens the publisher on the album.
    const auto screen = open(album(kWaterLina, kWaterSeasons));
    ASSERT_TRUE(runUntil([&] { return screen->albumInfo().has_value(); }));
    screen->shareAlbum();
    settle();
    const auto shown =
        std::dynamic_pointer_cast<ui::NavigationController>(KSAppDelegate::shared()->currentModelViewContrller());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(std::dynamic_pointer_cast<KNPublisherViewController>(shown->viewControllers().front()));
}

} // namespace
