// Publishing two photos in the assembled program, from a fresh device: a person signs in, opens their own home
// from the menu's head, taps the status entry, types a text, picks two photos from the library in the own
// picker that the photo button's strip opens, and sends. Both photos and the closing feed call reach the stand-in; the
// home's statuses do not take the photos in, the feed shows them with the text, and its pictures are those sent.

#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditViewController.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"
#include "KNClasses/NewsFeed/KNNPublishView.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Photos/PhotosRoutes.h"
#include "KNClasses/Photos/Viewer/KNAlbumWaterViewController.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"
#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"
#include "KNClasses/Floors/Publisher/KNPublisherBottomBar.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/RichText/KNNCustomRichLabel.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"
#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"
#include "tests/platform/ui/ViewSearch.h"

#include "KCCommon/KCMainUser.h"
#include "server/api/AlbumPhotosApi.h"

#include "platform/base/AtomicFile.h"
#include "platform/device/ImagePicker.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The innermost view showing exactly the text.
std::shared_ptr<ui::View> viewWithText(const std::shared_ptr<ui::View>& root, const std::string& text) {
    for (const auto& child : root->subviews()) {
        if (auto found = viewWithText(child, text)) {
            return found;
        }
    }
    const auto label = std::dynamic_pointer_cast<ui::Label>(root);
    return label && !label->isHidden() && label->text() == text ? root : nullptr;
}

class PublishPhotosLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    ~PublishPhotosLaunchTest() override { device::ImagePicker::reset(); }

    // A library photo of the colour, as the picker stand-in hands it over.
    std::filesystem::path photoFile(const std::string& name, const gfx::Color& colour) {
        auto context = gfx::Context::createBitmap(800, 600, true, gfx::Context::Origin::TopLeft);
        context->setFillColor(colour);
        context->fillRect({0, 0, 800, 600});
        const auto file = dir.path() / name;
        EXPECT_TRUE(base::AtomicFile::write(file, *gfx::ImageEncoder::jpeg(*context->image(), 0.9)));
        return file;
    }
    // Alerts come when their requests answer: they are answered before each tap.
    void tapThrough(const ui::View& view) {
        answerAlerts();
        tapOn(view);
    }
    // The grid's choice opens the photo editor on the picker's stack; its confirm hands the photos on.
    void confirmInEditor(KNImagePickerController& picker, const std::string& picture = {}) {
        std::shared_ptr<KNImageEditViewController> editor;
        ASSERT_TRUE(within(5, [&] {
            editor = std::dynamic_pointer_cast<KNImageEditViewController>(picker.topViewController());
            return editor != nullptr;
        })) << "the choice opens the photo editor";
        advanceBy(1);
        // The first visit introduces people tags, then watermarks, over the whole window.
        while (editor->featureView() && editor->featureView()->imageView()) {
            editor->featureView()->hide();
        }
        if (!picture.empty()) {
            look(picture);
        }
        tapThrough(*editor->toolBar()->rightButton());
    }
    // Three photos in the library's saved photos, newest last.
    void threePhotoLibrary() {
        const auto library = dir.path() / "library";
        std::filesystem::create_directories(library / "Saved Photos");
        for (const auto& [name, colour] : {std::pair{"IMG_0001.JPG", gfx::Color(0.2, 0.5, 0.8, 1)},
                                           std::pair{"IMG_0002.JPG", gfx::Color(0.9, 0.8, 0.5, 1)},
                                           std::pair{"IMG_0003.JPG", gfx::Color(0.3, 0.7, 0.3, 1)}}) {
            photoFile(std::string("library/Saved Photos/") + name, colour);
        }
        device::PhotoLibrary::setRoot(library);
    }
    // The own picker over the library, its three photos chosen and confirmed in the editor.
    void pickThreeInTheOwnPicker(const std::string& picture) {
        std::shared_ptr<KNImagePickerController> picker;
        ASSERT_TRUE(within(10, [&] {
            picker = std::dynamic_pointer_cast<KNImagePickerController>(
                KSAppDelegate::sharedInstance()->currentModelViewContrller());
            return picker && picker->assetsController()->gridViewArray().size() == 3;
        })) << "the own picker shows the library's saved photos";
        advanceBy(1);
        const auto grid = picker->assetsController();
        for (const auto& view : grid->gridViewArray()) {
            tapThrough(*view);
        }
        advanceBy(0.5);
        ASSERT_EQ(grid->selectedAssets().size(), 3u);
        look(picture);
        tapThrough(*grid->toolBar()->rightButton());
        // Several photos skip the editor.
        advanceBy(1);
        EXPECT_FALSE(grid->imageEditViewController());
    }
    std::shared_ptr<KNPublisherViewController> shownPublisher() {
        std::shared_ptr<KNPublisherViewController> publisher;
        within(10, [&] {
            const auto shown = std::dynamic_pointer_cast<ui::NavigationController>(
                KSAppDelegate::sharedInstance()->currentModelViewContrller());
            publisher = shown ? std::dynamic_pointer_cast<KNPublisherViewController>(shown->viewControllers().front())
                              : nullptr;
            return publisher != nullptr;
        });
        return publisher;
    }
    // A photo publisher opens on its photo strip, not on the keyboard, with the photos handed to it.
    void expectTheStripShows(KNPublisherViewController& publisher, size_t photos) {
        const auto strip = publisher.currentViewControl()->bottombar()->multiPicsContainerView();
        ASSERT_TRUE(within(5, [&] { return strip->superview() && !strip->isHidden(); }))
            << "the photo publisher opens without its strip";
        EXPECT_EQ(strip->multiSelectView()->itemArray().size(), photos);
        EXPECT_TRUE(publisher.currentViewControl()->bottombar()->photoButton()->isSelected());
    }
    // Sent: three photos, each once, then one feed call.
    void expectThreePhotosAndOneFeedCall() {
        ASSERT_TRUE(within(60, [&] { return !server.log().forMethod("photos/sendFeed").empty(); }));
        const auto photos = server.log().forMethod("photos/uploadbin");
        ASSERT_EQ(photos.size(), 3u);
        for (size_t i = 0; i < photos.size(); ++i) {
            EXPECT_EQ(photos[i].params.value("photo_id"), std::to_string(i));
        }
        EXPECT_EQ(server.log().forMethod("photos/sendFeed").size(), 1u);
    }
    // The album's first cell tapped opens the viewer at "1/<count>", over whichever screen presents it.
    void expectTheFirstCellOpensTheViewer(const std::shared_ptr<KNAlbumWaterViewController>& album,
                                          const std::string& picture, const std::string& page = "1/3") {
        tapThrough(*album->cellAt(0));
        const auto main = KNNavigation::mainViewController();
        const auto content = main->activeContentViewController();
        std::shared_ptr<KNPhotoViewController> viewer;
        ASSERT_TRUE(within(10, [&] {
            std::shared_ptr<ui::NavigationController> wrapper;
            for (const std::shared_ptr<ui::ViewController>& presenter :
                 {std::static_pointer_cast<ui::ViewController>(album),
                  std::static_pointer_cast<ui::ViewController>(content),
                  std::static_pointer_cast<ui::ViewController>(main),
                  std::static_pointer_cast<ui::ViewController>(KNNavigation::appRootNavController())}) {
                if (!wrapper && presenter) {
                    wrapper = std::dynamic_pointer_cast<ui::NavigationController>(presenter->modalViewController());
                }
            }
            viewer = wrapper ? std::dynamic_pointer_cast<KNPhotoViewController>(wrapper->topViewController()) : nullptr;
            return viewer && viewer->pageLabel() && viewer->pageLabel()->text() == page;
        })) << (viewer && viewer->pageLabel() ? viewer->pageLabel()->text() : std::string("no viewer"));
        // The photo can be liked from its bar, whichever album it is in.
        ASSERT_TRUE(
            within(5, [&] { return viewer->miniPublisherView() && viewer->miniPublisherView()->commentToolBar(); }));
        look(picture);
    }
    // The menu's head tapped: the own home.
    std::shared_ptr<KNNUserHomeViewController> openOwnHome() {
        answerAlerts();
        const auto catalog = menu();
        advanceBy(1);
        std::shared_ptr<KNNUserHomeViewController> home;
        if (!catalog->tableView()->tableHeaderView()) {
            ADD_FAILURE() << "the menu has no head";
            return nullptr;
        }
        tapThrough(*catalog->tableView()->tableHeaderView());
        EXPECT_TRUE(within(20, [&] { return (home = ownHome()) && home->isOwnHome(); }))
            << "the menu's head opens the own home";
        advanceBy(2);
        return home;
    }
    // The home's albums page, once it lists the album of that name.
    void showAlbums(KNNUserHomeViewController& home, const std::string& album = "毕业旅行") {
        const int32_t albums = home.extendItemIndexForID(KNNUserHomeViewController::kAlbumsPage);
        ASSERT_GE(albums, 0);
        answerAlerts();
        home.navigationExtendViewControllerDidSelectIndex(*home.extendViewController(), uint32_t(albums));
        ASSERT_TRUE(within(10, [&] { return textsOf(home.view()).find(album) != std::string::npos; }));
        advanceBy(1);
    }
    // The album screen that a tap on the albums page's entry of that name pushes.
    std::shared_ptr<KNAlbumWaterViewController> openAlbum(KNNUserHomeViewController& home, const std::string& name) {
        const auto entry = viewWithText(home.view(), name);
        if (!entry) {
            ADD_FAILURE() << name << " is not on the albums page: " << textsOf(home.view());
            return nullptr;
        }
        if (entry->convertRectTo(entry->bounds(), nullptr).maxY() > 568) {
            ADD_FAILURE() << name << " is below the screen";
            return nullptr;
        }
        tapThrough(*entry);
        std::shared_ptr<KNAlbumWaterViewController> album;
        EXPECT_TRUE(within(10, [&] {
            album = std::dynamic_pointer_cast<KNAlbumWaterViewController>(content()->topViewController());
            return album != nullptr;
        })) << name;
        return album;
    }
    std::shared_ptr<KNNUserHomeViewController> ownHome() {
        const auto main = KNNavigation::mainViewController();
        if (!main || !main->activeContentViewController()) {
            return nullptr;
        }
        return std::dynamic_pointer_cast<KNNUserHomeViewController>(
            main->activeContentViewController()->topViewController());
    }
};

TEST_F(PublishPhotosLaunchTest, TwoPhotosWithATextReachTheStandInAndShowInTheFeed) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto main = KNNavigation::mainViewController();
    main->bringMainCatlogViewToFront();
    advanceBy(1);
    const auto menu =
        std::dynamic_pointer_cast<KNMainCatalogViewController>(main->catalogNavViewController()->topViewController());
    ASSERT_TRUE(menu && menu->tableView()->tableHeaderView());
    tapThrough(*menu->tableView()->tableHeaderView());
    std::shared_ptr<KNNUserHomeViewController> home;
    ASSERT_TRUE(within(20, [&] { return (home = ownHome()) && !home->statuses().empty(); }))
        << "the menu's head opens the own home with its statuses";
    const size_t before = home->statuses().size();

    // The content slides back over the menu.
    advanceBy(2);
    look("publish_photos_own_home");
    tapThrough(*home->statusButton());
    const auto publisher = shownPublisher();
    ASSERT_TRUE(publisher);
    // The publisher slides up over the home.
    advanceBy(1);
    const auto editor = publisher->currentViewControl();
    ui::Keyboard::sharedInstance().typeText("海边的两张照片");
    runUntilIdle();
    auto& bar = *editor->bottombar();
    tapThrough(*bar.photoButton());
    advanceBy(0.5);
    const auto strip = bar.multiPicsContainerView();
    // One photo per visit of the own picker: the second visit shows the first photo chosen already.
    std::filesystem::create_directories(dir.path() / "library" / "Saved Photos");
    device::PhotoLibrary::setRoot(dir.path() / "library");
    size_t visit = 0;
    for (const auto& [name, colour] : {std::pair{"IMG_0001.JPG", gfx::Color(0.2, 0.5, 0.8, 1)},
                                       std::pair{"IMG_0002.JPG", gfx::Color(0.9, 0.8, 0.5, 1)}}) {
        photoFile(std::string("library/Saved Photos/") + name, colour);
        tapThrough(*strip->multiSelectView()->finishSelectButton());
        ++visit;
        std::shared_ptr<KNImagePickerController> picker;
        ASSERT_TRUE(within(10, [&] {
            picker = std::dynamic_pointer_cast<KNImagePickerController>(
                KSAppDelegate::sharedInstance()->currentModelViewContrller());
            return picker && picker->assetsController()->gridViewArray().size() == visit;
        }));
        advanceBy(1);
        // The newest photo comes first.
        tapThrough(*picker->assetsController()->gridViewArray().front());
        advanceBy(0.5);
        ASSERT_EQ(picker->assetsController()->selectedAssets().size(), visit);
        tapThrough(*picker->assetsController()->toolBar()->rightButton());
        // The first visit's one photo goes through the editor; the second visit's two come at once.
        if (visit == 1) {
            confirmInEditor(*picker);
        }
        ASSERT_TRUE(within(5, [&] { return !strip->isShowingAsssetOrEditController(); }));
        advanceBy(1);
    }
    ASSERT_EQ(strip->multiSelectView()->itemArray().size(), 2u);
    look("publish_photos_picked");
    tapThrough(*publisher->accessoryBar()->rightButton());
    advanceBy(1);
    EXPECT_EQ(KSAppDelegate::sharedInstance()->currentModelViewContrller(), nullptr)
        << "the publisher closes at the send";

    // The photos are rendered on worker threads; their uploads and the feed call then go by the clock.
    const auto fed = [&] { return !server.log().forMethod("photos/sendFeed").empty(); };
    ASSERT_TRUE(within(60, fed)) << "the photos go up one by one, then the feed call";
    const auto photos = server.log().forMethod("photos/uploadbin");
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_EQ(photos[0].params.value("caption"), "海边的两张照片");
    EXPECT_EQ(photos[1].params.value("photo_id"), "1");
    EXPECT_EQ(photos[0].params.value("qid"), server.log().forMethod("photos/sendFeed").back().params.value("qid"));
    // A photo publish is no status: the home's statuses stay as they were.
    advanceBy(2);
    EXPECT_EQ(home->statuses().size(), before);

    // The feed, from the menu, shows the two photos with their text after a pull.
    tapThrough(*home->navBar()->backButton());
    advanceBy(1);
    auto& rows = *menu->tableView();
    tapThrough(*rows.cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    std::shared_ptr<KNNewsFeedNativeViewController> feed;
    ASSERT_TRUE(within(10, [&] {
        feed = std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(
            main->activeContentViewController()->topViewController());
        return feed != nullptr;
    })) << "the menu's first row opens the feed";
    std::shared_ptr<KNNPhotoFeedItem> shown;
    const auto photoRow = [&] {
        for (const auto& cell : feed->tableView()->visibleCells()) {
            const auto row = std::dynamic_pointer_cast<KNNNewsFeedCell>(cell);
            const auto item = row ? std::dynamic_pointer_cast<KNNPhotoFeedItem>(row->newsFeedItem()) : nullptr;
            if (item && shownTextsOf(row).find("海边的两张照片") != std::string::npos) {
                shown = item;
                return true;
            }
        }
        return false;
    };
    for (int pulls = 0; pulls < 3 && !photoRow(); ++pulls) {
        input.drag({160, 150}, {160, 450}, 0.6);
        within(20, photoRow);
    }
    look("publish_photos_feed");
    ASSERT_TRUE(shown) << "the photo publish is not in the feed";
    ASSERT_EQ(shown->photos().size(), 2u);
    // Each picture the row loads is the photo that was sent, byte for byte.
    for (size_t i = 0; i < 2; ++i) {
        const std::string url = shown->photos()[i]->mainUrl();
        const auto served = server.imageHost().picture(url.substr(url.find('/', std::string("http://").size())));
        const auto& sent = photos[i].files;
        ASSERT_TRUE(served && !sent.empty()) << url;
        EXPECT_EQ(std::string(served->begin(), served->end()), sent.front().content) << url;
    }
    // And so is the resized copy the row asked for.
    const std::string first = shown->photos()[0]->mainUrl();
    const std::string stem = first.substr(first.rfind('/') + 1);
    const auto askedForIt = [&](const server::ReceivedRequest& request) {
        return request.endpoint == server::Endpoint::Image && request.target.find(stem) != std::string::npos;
    };
    // The row loads its pictures on the network's thread.
    within(20, [&] {
        const auto requests = server.requests();
        return std::any_of(requests.begin(), requests.end(), askedForIt);
    });
    size_t asked = 0;
    for (const auto& request : server.requests()) {
        if (askedForIt(request)) {
            ++asked;
            const auto served = server.imageHost().picture(request.target);
            ASSERT_TRUE(served) << request.target;
            EXPECT_EQ(std::string(served->begin(), served->end()), photos[0].files.front().content) << request.target;
        }
    }
    EXPECT_GT(asked, 0u) << "the row shows the first photo";
}

// The feed's photo button opens the client's own picker over the device's photo library: three photos picked
// there open the photo publisher, and sending it uploads the three and closes with one feed call.
TEST_F(PublishPhotosLaunchTest, TheFeedsPhotoButtonPicksThreePhotosInTheOwnPicker) {
    threePhotoLibrary();
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto main = KNNavigation::mainViewController();
    // The first sign-in ends on the talk list with the feed slid aside under its mask: its visible edge is
    // tapped to bring the feed back, as a person reaches the feed's publish bar.
    ASSERT_EQ(main->contentLeft(), KNMainViewController::kTalkListLeft);
    answerAlerts();
    input.tap({10, 300});
    ASSERT_TRUE(within(2, [&] { return main->contentLeft() == 0; })) << main->contentLeft();
    std::shared_ptr<KNNewsFeedNativeViewController> feed;
    ASSERT_TRUE(within(10, [&] {
        feed = std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(
            main->activeContentViewController()->topViewController());
        return feed && feed->publishView();
    }));
    advanceBy(2);
    const auto photoButton =
        std::dynamic_pointer_cast<ui::Button>(feed->publishView()->viewWithTag(KNNPublishView::kPhotoTag));
    ASSERT_TRUE(photoButton);
    tapThrough(*photoButton);
    ASSERT_NO_FATAL_FAILURE(pickThreeInTheOwnPicker("publish_photos_own_picker"));

    const auto publisher = shownPublisher();
    ASSERT_TRUE(publisher) << "the picked photos open the photo publisher in the picker's place";
    advanceBy(1);
    ASSERT_NO_FATAL_FAILURE(expectTheStripShows(*publisher, 3));
    look("publish_photos_own_picker_publisher");
    tapThrough(*publisher->accessoryBar()->rightButton());
    ASSERT_NO_FATAL_FAILURE(expectThreePhotosAndOneFeedCall());

    // Sent without naming an album, they are the phone album's: it opens as a waterfall of the three, and a
    // tap opens the viewer at the first.
    ASSERT_TRUE(within(10, [&] { return !KSAppDelegate::sharedInstance()->currentModelViewContrller(); }));
    const auto content = main->activeContentViewController();
    const int64_t member = KCMainUser::sharedInstance()->userId().value_or(0);
    PhotosRoutes::kAlbum.pushOn(content, {member, server::AlbumPhotosApi::mobileAlbumId(uint64_t(member)), std::nullopt,
                                          std::nullopt, base::Value()});
    std::shared_ptr<KNAlbumWaterViewController> album;
    ASSERT_TRUE(within(10, [&] {
        album = std::dynamic_pointer_cast<KNAlbumWaterViewController>(content->topViewController());
        return album && album->photoCount() == 3u && album->cellAt(0) && album->cellAt(0)->imageView()->image();
    }));
    EXPECT_EQ(album->title(), "手机相册");
    advanceBy(1);
    look("publish_photos_album");
    // Publishing leaves the feed's content in place, so the album's cells take the tap.
    EXPECT_EQ(main->contentLeft(), 0);
    expectTheFirstCellOpensTheViewer(album, "publish_photos_album_viewer");
}

// The road of a person at the client: the own home from the menu's head, its albums page's photo entry, the
// publisher's photo button and the own picker, three photos confirmed in the editor and sent; the home's albums
// page then lists the phone album, which opens as a waterfall of the three.
TEST_F(PublishPhotosLaunchTest, TheOwnHomesPhotoEntrySendsThreePhotosThatItsAlbumsPageOpens) {
    threePhotoLibrary();
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto home = openOwnHome();
    ASSERT_TRUE(home);
    ASSERT_NO_FATAL_FAILURE(showAlbums(*home));
    EXPECT_EQ(textsOf(home->view()).find("手机相册"), std::string::npos);
    // The albums page's camera button is its photo entry: the photo publisher, whose photo button opens the strip.
    ASSERT_FALSE(home->navBar()->extendButtons().empty());
    tapThrough(*home->navBar()->extendButtons().front());
    const auto publisher = shownPublisher();
    ASSERT_TRUE(publisher);
    EXPECT_EQ(publisher->publishType(), KNPublisherViewController::kPhoto);
    advanceBy(1);
    ASSERT_NO_FATAL_FAILURE(expectTheStripShows(*publisher, 0));
    const auto strip = publisher->currentViewControl()->bottombar()->multiPicsContainerView();
    tapThrough(*strip->multiSelectView()->finishSelectButton());
    ASSERT_NO_FATAL_FAILURE(pickThreeInTheOwnPicker("own_home_photos_picker"));
    ASSERT_TRUE(within(5, [&] { return !strip->isShowingAsssetOrEditController(); }));
    advanceBy(1);
    ASSERT_EQ(strip->multiSelectView()->itemArray().size(), 3u);
    look("own_home_photos_publisher");
    tapThrough(*publisher->accessoryBar()->rightButton());
    ASSERT_NO_FATAL_FAILURE(expectThreePhotosAndOneFeedCall());

    // The albums page, loaded again, lists the phone album; its cell opens the waterfall of the three.
    ASSERT_TRUE(within(10, [&] { return !KSAppDelegate::sharedInstance()->currentModelViewContrller(); }));
    const int32_t statuses = home->extendItemIndexForID(KNNUserHomeViewController::kStatusesPage);
    ASSERT_GE(statuses, 0);
    home->navigationExtendViewControllerDidSelectIndex(*home->extendViewController(), uint32_t(statuses));
    advanceBy(1);
    ASSERT_NO_FATAL_FAILURE(showAlbums(*home, "手机相册"));
    look("own_home_photos_albums");
    const auto album = openAlbum(*home, "手机相册");
    ASSERT_TRUE(album);
    ASSERT_TRUE(within(
        10, [&] { return album->photoCount() == 3u && album->cellAt(0) && album->cellAt(0)->imageView()->image(); }));
    EXPECT_EQ(album->title(), "手机相册");
    advanceBy(1);
    look("own_home_photos_album");
    expectTheFirstCellOpensTheViewer(album, "own_home_photos_album_viewer");
}

// The own albums page holds an album kept by a password and an empty one: the empty one says it is empty, the
// kept one asks for its password, asks again after a wrong one, and with the right one shows its photos, which
// open in the viewer.
TEST_F(PublishPhotosLaunchTest, TheOwnPasswordAlbumOpensWithItsPasswordAndTheEmptyAlbumSaysItIsEmpty) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto home = openOwnHome();
    ASSERT_TRUE(home);
    ASSERT_NO_FATAL_FAILURE(showAlbums(*home, "待整理"));
    look("own_home_albums");

    const auto empty = openAlbum(*home, "待整理");
    ASSERT_TRUE(empty);
    ASSERT_TRUE(within(
        10, [&] { return empty->overlayView() && empty->overlayView()->status() == KNOverlayView::kStatusEmpty; }));
    EXPECT_EQ(empty->overlayView()->emptyText(), "当前相册无任何照片");
    EXPECT_EQ(empty->photoCount(), 0u);
    EXPECT_FALSE(empty->errorAlert());
    advanceBy(1);
    look("own_home_empty_album");
    tapThrough(*empty->navBar()->backButton());
    ASSERT_TRUE(within(5, [&] { return content()->topViewController() == home; }));
    advanceBy(1);

    const size_t pages = server.log().forMethod("photos/get").size();
    const auto kept = openAlbum(*home, "家人");
    ASSERT_TRUE(kept);
    std::shared_ptr<KVPromptView> answered;
    const auto submit = [&](const std::string& password) {
        ASSERT_TRUE(within(10, [&] { return kept->passwordPrompt() && kept->passwordPrompt() != answered; }))
            << "the album asks for its password";
        answered = kept->passwordPrompt();
        advanceBy(1);
        ui::Keyboard::sharedInstance().typeText(password);
        runUntilIdle();
        EXPECT_EQ(kept->passwordPrompt()->textField()->text(), password);
        const auto done = testsupport::buttonOnScreen("确定");
        ASSERT_TRUE(done);
        tapOn(*done);
        advanceBy(1);
    };
    ASSERT_NO_FATAL_FAILURE(submit("4321"));
    EXPECT_EQ(server.log().forMethod("photos/get").size(), pages) << "no photos before the album is opened";
    ASSERT_NO_FATAL_FAILURE(submit("1234"));
    ASSERT_TRUE(within(
        10, [&] { return kept->photoCount() == 5u && kept->cellAt(0) && kept->cellAt(0)->imageView()->image(); }));
    EXPECT_EQ(kept->title(), "家人");
    EXPECT_EQ(server.log().forMethod("photos/get").back().params.value("password"), "1234");
    advanceBy(1);
    look("own_home_password_album");
    expectTheFirstCellOpensTheViewer(kept, "own_home_password_album_viewer", "1/5");
}

} // namespace
