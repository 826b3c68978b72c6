// Chat backgrounds: the sizing of a picture (tiled when small, scaled to cover the screen otherwise), the
// template grid over the stand-in's image host (download once, choose, the other chosen one ready again, kept
// across a restart), and an own photo's preview that keeps the part left visible and returns to the
// conversation.

#include "KNClasses/Chat/Background/KNChatBackgroundPreViewController.h"
#include "KNClasses/Chat/Background/KNChatBackgroundSettingViewController.h"
#include "KNClasses/Chat/Background/UIImageBackground.h"

#include "tests/KNClasses/Floors/ImageEditing/PickerDriver.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"
#include "tests/support/ClientReset.h"

#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "core/Picwell/PicwellManager.h"
#include "server/StandInServer.h"

#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Checks chat backgrounds on two levels: the sizing function alone, fed with plain generated
// pictures, and the screens inside a navigation stack. The screen tests push a controller, call
// its tap actions directly and pump the run loop until a label, a downloader or the top screen
// changes. What the screens show is then compared with what KCDataPersistenceAssistant holds,
// since a choice has to outlive the screen that made it. Templates must be stored before the
// settings screen is opened for it to show them.
gfx::ImagePtr chatBackgroundPicture(int width, int height) {
    // The cast comes first, so the whole product is computed in size_t and not in int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0x80);
    // Rows follow each other without padding, so the stride is four bytes times the width.
    return gfx::Image::fromPixels(pixels, width, height, static_cast<size_t>(width) * 4, gfx::PixelLayout::RgbxOpaque);
}

TEST(ChatBackgroundSizingTest, SmallPicturesTileAndOthersCoverTheScreen) {
    const gfx::Size screen(320, 480);
    struct Case {
        gfx::Size picture;
        gfx::Size sized;
    };
    // The target area is 320 by 460, the screen less 20 points. A picture below half of it in both
    // directions, such as 159x229, keeps its size. Others are scaled by the larger of the two
    // ratios: 160x100 gives max(320/160, 460/100) = 4.6 and so 736x460, 600x400 gives 1.15 and so
    // 690x460, and 400x1000 gives 0.8 and so 320x800. The 160x100 case shows that reaching half
    // the width is enough to be scaled.
    for (const Case& c : {Case{{100, 100}, {100, 100}}, Case{{159, 229}, {159, 229}}, Case{{160, 100}, {736, 460}},
                          Case{{600, 400}, {690, 460}}, Case{{400, 1000}, {320, 800}}}) {
        SCOPED_TRACE(::testing::PrintToString(c.picture.width) + "x" + ::testing::PrintToString(c.picture.height));
        const auto sized = UIImageBackground::imageForChatBackgroud(
            chatBackgroundPicture(static_cast<int>(c.picture.width), static_cast<int>(c.picture.height)), screen);
        ASSERT_NE(sized, nullptr);
        // One point of tolerance leaves room for rounding the scaled size.
        EXPECT_NEAR(sized->size().width, c.sized.width, 1);
        EXPECT_NEAR(sized->size().height, c.sized.height, 1);
    }
    EXPECT_EQ(UIImageBackground::imageForChatBackgroud(nullptr, screen), nullptr);
}

// A screen the factory knows as the conversation.
class FakeDialogue : public KNNavigationViewController {};

// Puts a conversation at the bottom of a navigation stack in the window, so the settings and
// preview screens are pushed on top of it as in use, and a test can tell whether a screen was left
// again.
class ChatBackgroundScreensTest : public testsupport::ScreensTest {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the image host. The templates' addresses also come from this server.
        ASSERT_TRUE(server.start());
        KCMainUser::sharedInstance()->setUserId(200000001);
        // The class is registered under the conversation's name before any other screen is opened,
        // so a lookup by that name finds the fake.
        KNControllerFactory::registerClass(KNControllerClass::of<FakeDialogue>("KSChatMucDialogueViewController"));
        dialogue = KNBaseViewController::make<FakeDialogue>();
        navigation = KNNavigationController::create(dialogue);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
    }
    // Gives up the fixture's hold on the screens, then resets the photo library so that a photo
    // added here does not show up in a later test.
    ~ChatBackgroundScreensTest() override {
        navigation.reset();
        device::PhotoLibrary::reset();
    }
    // The first layout lets the new screen build its views, the loop then runs the work this
    // queued, and the second layout applies what that work changed. Tests can read frames and
    // labels right after the call.
    std::shared_ptr<KNChatBackgroundSettingViewController> openSettings() {
        auto settings = KNBaseViewController::make<KNChatBackgroundSettingViewController>();
        navigation->pushViewController(settings, false);
        window->layoutIfNeeded();
        runUntilIdle();
        window->layoutIfNeeded();
        return settings;
    }
    // The label texts in tile order, so one comparison covers the state of the whole grid.
    static std::vector<std::string> words(const KNChatBackgroundSettingViewController& settings) {
        std::vector<std::string> shown;
        for (const auto& tile : settings.imagesView()->itemsViewArray()) {
            shown.push_back(tile->statusLabel()->text());
        }
        return shown;
    }
    // Three templates on the stand-in's image host.
    void storeTemplates() {
        // The pictures get separate addresses for the small and the full version, so requests for
        // the full one can be counted on their own.
        KNChatBackgroundImageItem::List list;
        for (int i = 1; i <= 3; ++i) {
            auto item = std::make_shared<KNChatBackgroundImageItem>();
            item->miniImageKey = server.imageUrl() + "/background/mini" + std::to_string(i) + ".jpg";
            item->imageKey = server.imageUrl() + "/background/full" + std::to_string(i) + ".jpg";
            list.push_back(item);
        }
        KNChatBackgroundImageItem::saveList(list);
    }

    server::StandInServer server;
    std::shared_ptr<FakeDialogue> dialogue;
    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(ChatBackgroundScreensTest, WithNothingStoredFiveTemplatesWaitForTheirDownload) {
    const auto settings = openSettings();
    // With no stored list the screen still shows five tiles, all labelled "download".
    EXPECT_EQ(words(*settings), std::vector<std::string>(5, "下载"));
    // With three tiles to a row, index 4 is the second tile of the second row. Rows are 106 high,
    // so it starts at y = 106, and two rows make up the cell height of 212 checked next.
    EXPECT_EQ(settings->imagesView()->itemsViewArray()[4]->frame(), gfx::Rect(102, 106, 90, 91));
    EXPECT_EQ(settings->mytableView()->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)).height(), 212);
    writePicture(*window, "chat_background_settings");
}

TEST_F(ChatBackgroundScreensTest, ATemplateIsDownloadedOnceChosenAndKept) {
    storeTemplates();
    auto settings = openSettings();
    const auto& tiles = settings->imagesView()->itemsViewArray();
    // Both taps come before the loop runs again, so the second one meets a tile that is already
    // downloading and has to be ignored.
    tiles[0]->goAction();
    tiles[0]->goAction();
    EXPECT_EQ(tiles[0]->imageItem()->status, KNChatBackgroundImageItem::kDownloading);
    // The label changes from "download" to "use" once the picture has arrived; the download does
    // not choose it.
    ASSERT_TRUE(runUntil([&] { return tiles[0]->statusLabel()->text() == "使用"; }));
    size_t fetched = 0;
    // The server's log is the proof: just the full picture's path is counted, so requests for the
    // small pictures do not disturb the number.
    for (const auto& request : server.log().all()) {
        fetched += request.path == "/background/full1.jpg" ? 1 : 0;
    }
    EXPECT_EQ(fetched, 1u) << "the second tap started nothing";
    const std::string key0 = tiles[0]->imageItem()->imageKey;
    // The picture is stored under its key before it is chosen, which is why the next tap needs no
    // download.
    ASSERT_TRUE(KCDataPersistenceAssistant::getChatBackgroundImageForKey(key0).has_value());

    // The same action now means "choose": the label becomes "current", and the saved info holds
    // the key of the picture, not its bytes.
    tiles[0]->goAction();
    EXPECT_EQ(words(*settings), (std::vector<std::string>{"当前", "下载", "下载"}));
    EXPECT_EQ(KCDataPersistenceAssistant::getChatBackgroundInfo(),
              base::Value(base::Dictionary{{"isPatternImage", base::Value(false)},
                                           {"imageKey", base::Value(key0)},
                                           {"isUserDefine", base::Value(false)}}));

    tiles[1]->goAction();
    ASSERT_TRUE(runUntil([&] { return tiles[1]->statusLabel()->text() == "使用"; }));
    // Choosing the second template turns the first back to "use" and not to "download", because
    // its picture is still stored.
    tiles[1]->goAction();
    EXPECT_EQ(words(*settings), (std::vector<std::string>{"使用", "当前", "下载"}));

    // A restart reads the same states and keys from the stored list.
    navigation->popViewControllerAnimated(false);
    // The screen is popped and released before the assistant restarts, so the labels compared
    // below cannot come from the old tiles.
    settings.reset();
    testsupport::restart<KCDataPersistenceAssistant>();
    // The same member signs in again after the restart, before the screen is opened and reads the
    // stored list.
    KCMainUser::sharedInstance()->setUserId(200000001);
    const auto again = openSettings();
    EXPECT_EQ(words(*again), (std::vector<std::string>{"使用", "当前", "下载"}));
    EXPECT_EQ(again->cellItemArray()[1]->imageKey, server.imageUrl() + "/background/full2.jpg");
}

// Both failures have to end in the same state: no downloader, no picture on the tile, nothing
// stored under the key, and a tile that reacts to the next tap.
TEST_F(ChatBackgroundScreensTest, AFailedDownloadOrBytesThatAreNoPictureCanBeTappedAgain) {
    struct Case {
        const char* what;
        std::string imageKey;
    };
    // Nothing listens on port 1: that download fails at once. The image host answers "broken" paths with
    // "200 OK" and bytes that are no picture.
    for (const Case& c : {Case{"refused connection", "http://127.0.0.1:1/background/full1.jpg"},
                          Case{"no picture", server.imageUrl() + "/background/broken1.jpg"}}) {
        SCOPED_TRACE(c.what);
        // The list is written afresh in each round, so the key and status of the round before are
        // gone. The first item's key is then swapped and the list saved again before the screen
        // opens.
        storeTemplates();
        KNChatBackgroundImageItem::List list = KNChatBackgroundImageItem::storedList();
        list[0]->imageKey = c.imageKey;
        KNChatBackgroundImageItem::saveList(list);
        const auto settings = openSettings();
        const auto& tile = settings->imagesView()->itemsViewArray()[0];
        tile->goAction();
        // The status changes within the tap itself, before the network has answered.
        EXPECT_EQ(tile->imageItem()->status, KNChatBackgroundImageItem::kDownloading);
        // The end of the download is read from the downloader, which goes away on success and
        // failure alike. The label is no use for waiting, since it ends on the same text it had
        // before the tap.
        ASSERT_TRUE(runUntil([&] { return tile->downloader() == nullptr; }));
        EXPECT_EQ(tile->imageItem()->status, KNChatBackgroundImageItem::kNotDownloaded);
        EXPECT_EQ(tile->statusLabel()->text(), "下载");
        EXPECT_EQ(tile->loadedImage(), nullptr);
        // An answer of "200 OK" is not enough to store anything: the bytes have to decode as a
        // picture.
        EXPECT_FALSE(KCDataPersistenceAssistant::getChatBackgroundImageForKey(c.imageKey).has_value());
        tile->goAction();
        EXPECT_NE(tile->downloader(), nullptr) << "a second tap downloads again";
        // Leaves the screen right after the second tap, without waiting for that download, so the
        // next round starts from the conversation.
        navigation->popViewControllerAnimated(false);
        window->layoutIfNeeded();
    }
}

TEST_F(ChatBackgroundScreensTest, AnOwnPhotoKeepsTheVisiblePartAndReturnsToTheConversation) {
    const auto settings = openSettings();
    const auto png = gfx::ImageEncoder::png(*chatBackgroundPicture(600, 400));
    ASSERT_TRUE(png);
    const auto file = dir.path() / "photo.png";
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the library takes it in.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    const auto name = pickertest::putInLibrary(dir.path() / "library", file);
    ASSERT_TRUE(name);
    // Cancelled first: nothing changes.
    settings->chooseOwnPhoto();
    // The picker driver is handed the fixture's runUntil, because it has to pump the loop while it
    // waits for the picker to appear and close.
    ASSERT_TRUE(pickertest::cancel([&](const std::function<bool()>& done) { return runUntil(done); }));
    // One second lets the picker's closing finish before the top screen is looked at.
    advanceBy(1);
    EXPECT_EQ(navigation->topViewController(), settings);
    EXPECT_FALSE(pickertest::shownPicker());
    // The tapped photo comes back at once.
    settings->chooseOwnPhoto();
    ASSERT_TRUE(pickertest::choose([&](const std::function<bool()>& done) { return runUntil(done); }, *name));
    advanceBy(1);
    EXPECT_FALSE(pickertest::shownPicker());
    window->layoutIfNeeded();
    // The cast gives null if another screen is on top, and the next line then ends the test before
    // the preview is used.
    const auto preview = std::dynamic_pointer_cast<KNChatBackgroundPreViewController>(navigation->topViewController());
    ASSERT_NE(preview, nullptr);
    const gfx::Size screen = gfx::Screen::size();
    const gfx::Size sized = preview->reSizeImage()->size();
    EXPECT_FALSE(preview->isPatternImage());
    // The covering height is the larger of the visible height and the height at full width. On a
    // 320 by 480 screen that is max(460, 213), so the 600x400 photo becomes 690x460.
    EXPECT_NEAR(sized.height, std::max(screen.height - 20, 400 * screen.width / 600), 1);
    // The preview opens on the middle of the photo: at 690x460 on a 320 by 480 screen the offset
    // is (185, 0).
    EXPECT_EQ(preview->scrollView()->contentOffset(),
              gfx::Point((sized.width - screen.width) / 2, (sized.height - (screen.height - 20)) / 2));
    writePicture(*window, "chat_background_preview");

    preview->buttonConfirm();
    advanceBy(1);
    EXPECT_EQ(navigation->topViewController(), dialogue);
    // An own photo is stored as picture bytes in the info itself, where a template leaves its key.
    const base::Value info = KCDataPersistenceAssistant::getChatBackgroundInfo();
    EXPECT_EQ(info.find("isUserDefine").asBool(), true);
    EXPECT_EQ(info.find("isPatternImage").asBool(), false);
    const auto kept = gfx::ImageDecoder::decode(info.find("image").asBytes());
    ASSERT_NE(kept, nullptr);
    // What is kept is the part in view, not the whole scaled photo: 320x460 out of 690x460 on a
    // 320 by 480 screen.
    EXPECT_EQ(kept->size(), gfx::Size(screen.width, screen.height - 20));
    // The template list is not touched by an own photo.
    EXPECT_TRUE(KCDataPersistenceAssistant::getChatBackgroundImageList().isNull() ||
                KCDataPersistenceAssistant::getChatBackgroundImageList().asArray().empty());
}

// Confirming with no picture must neither overwrite the saved choice nor leave the screen.
TEST_F(ChatBackgroundScreensTest, APreviewWithoutAPictureKeepsThePreviousBackground) {
    const base::Value previous(base::Dictionary{{"isPatternImage", base::Value(false)},
                                                {"imageKey", base::Value("http://img.test/background.jpg")},
                                                {"isUserDefine", base::Value(false)}});
    // An earlier choice is saved first, so that a confirm which wrote an empty one would be
    // noticed.
    KCDataPersistenceAssistant::saveChatBackgroundInfo(previous);
    auto preview = KNBaseViewController::make<KNChatBackgroundPreViewController>();
    preview->initWithSelectedImage(nullptr);
    navigation->pushViewController(preview, false);
    window->layoutIfNeeded();
    // Without a picture the preview counts as tiled.
    EXPECT_TRUE(preview->isPatternImage());
    preview->buttonConfirm();
    advanceBy(1);
    EXPECT_EQ(KCDataPersistenceAssistant::getChatBackgroundInfo(), previous);
    EXPECT_EQ(navigation->topViewController(), preview) << "nothing was chosen, so the preview stays";
}

} // namespace
