// The feed screen's cell actions that leave the feed: which photo, album, page, place, blog or web page each
// feed kind opens, and how (pushed, or over everything on the root navigation controller).

#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/NewsFeed/KNJoinGroupReasonController.h"
#include "KNClasses/Places/KNPlacePicker.h"

#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAdvertFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAppsRecomendItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPlace.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedTerminal.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"
#include "KNClasses/Floors/Publisher/KNPublisherMultiPicsContainerView.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"
#include "KNClasses/Groups/GroupsRoutes.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Photos/PhotosRoutes.h"
#include "KNClasses/Tessel/TesselRoutes.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "tests/KNClasses/NewsFeed/FeedScreenFixture.h"
#include "tests/KNClasses/Places/PlacePageStandIn.h"
#include "tests/support/ClientReset.h"

#include "core/Skin/KCResManager.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/ImagePicker.h"
#include "platform/device/LocationManager.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Label.h"
#include "platform/ui/Snapshot.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"

#include <filesystem>

#include "server/api/PlaceApi.h"

#include <gtest/gtest.h>

namespace {

using feedtest::FeedScreenTest;

// A screen that keeps the parameters it was opened with.
class FeedActionsOpened : public KNBaseViewController, public KNNavigationViewControllerDelegate {
public:
    // Keeping the parameters is all this screen does with them, so a test can read exactly what
    // the action handed over, whichever route was opened.
    void initWithParams(const base::Value& params) override { opened = params; }
    base::Value opened;
};

// Owner and source stay 0 for a plain upload; a share passes both. The media id also goes into the
// address, so 71 gives m_71.jpg and photos stay distinct.
std::shared_ptr<KNNNewsSharePhotoAttacheMent> photoOf(int64_t mediaId, int64_t ownerId = 0, int64_t sourceId = 0) {
    auto photo = std::make_shared<KNNNewsSharePhotoAttacheMent>();
    photo->setMediaID(mediaId);
    photo->setSourceOwnerID(ownerId);
    photo->setSourceID(sourceId);
    photo->setMainUrl("http://img/photo/m_" + std::to_string(mediaId) + ".jpg");
    return photo;
}

// Each test calls a cell action on a real feed screen and then asks where it led. pushed() looks
// at the top of the navigation stack and presented() at the screen shown over it; both put the
// feed back in front, so several actions can follow each other in one test.
class KNNewsFeedActionsTest : public FeedScreenTest {
protected:
    void SetUp() override {
        FeedScreenTest::SetUp();
        // The routes are taken over before any action runs, so the factory builds the recording
        // screen for every one of them and no real photo, album, home or chat page is loaded.
        for (const auto route :
             {PhotosRoutes::kPhoto.name, PhotosRoutes::kAlbum.name, HomeRoutes::kPageHome.name,
              TesselRoutes::kBlog.name, HomeRoutes::kUserHome.name, std::string_view("chatDialogueViewController"),
              std::string_view("KNGroupMainProfileViewController")}) {
            KNControllerFactory::registerControllerWithURL(
                std::string(route), KNControllerClass::of<FeedActionsOpened>("FeedActionsOpened"));
        }
        // The web host is a process-wide setting that one of the tests changes, so the value found
        // here is kept for TearDown.
        hostBefore = TesselSettings::shareInstance().defaultHost();
        delegate = KSAppDelegate::create();
        app().launch(delegate);
        runUntilIdle();
        screen = KNBaseViewController::make<KNNewsFeedNativeViewController>();
        root = KNNavigationController::create(screen);
        // The delegate and the window get the same navigation controller, so screens opened
        // through the delegate and those pushed by the feed can both be found from root.
        delegate->setRootNavViewController(root);
        window->setRootViewController(root);
        runUntilIdle();
        // The first load must be over before a test begins; otherwise its requests and rows would
        // mix with those the test counts.
        ASSERT_TRUE(runUntil([&] { return !screen->isFirstTime() && !screen->feedModel()->isLoadingData(); }));
        settle();
        // Whatever the launch itself put up (its sign-in steps) is not the feed's.
        presented();
    }
    // An absent host is put back as absent, since the saved value is an optional.
    void TearDown() override { TesselSettings::shareInstance().setDefaultHost(hostBefore); }

    // What the last action pushed, when it was one of the recorded screens.
    base::Value pushed() {
        // A second of test time lets a push finish before the top of the stack is read.
        advanceBy(1);
        const auto opened = std::dynamic_pointer_cast<FeedActionsOpened>(root->topViewController());
        if (!opened) {
            // The null value stands for "nothing recorded was opened". Tests compare with
            // base::Value() for that, and a top screen of another class, such as a web page, gives
            // the same result and is left in place.
            return base::Value();
        }
        // The parameters are copied before the pop, because the stack may hold the last lasting
        // reference to the screen.
        base::Value params = opened->opened;
        root->popViewControllerAnimated(false);
        return params;
    }
    // The screen shown over everything, when there is one; it is closed again.
    std::shared_ptr<ui::ViewController> presented() {
        advanceBy(1);
        const auto shown = root->presentedViewController();
        if (shown) {
            // Closing the screen at once keeps the next call from finding the same one again, so a
            // null result after a later action really means that action opened nothing.
            root->dismissModalViewControllerAnimated(false);
            runUntilIdle();
        }
        // A screen may be shown inside a navigation controller of its own; the tests want the
        // screen, so its first controller is returned. When nothing is shown the cast gives null
        // and the null is returned below.
        if (const auto wrapper = std::dynamic_pointer_cast<ui::NavigationController>(shown)) {
            return wrapper->viewControllers().front();
        }
        return shown;
    }

    std::optional<std::string> hostBefore;
    std::shared_ptr<KSAppDelegate> delegate;
    std::shared_ptr<KNNewsFeedNativeViewController> screen;
    std::shared_ptr<KNNavigationController> root;
};

TEST_F(KNNewsFeedActionsTest, PhotosOpenTheViewerAtTheTappedPhotoOnlyInsideThePhotos) {
    auto upload = std::make_shared<KNNPhotoFeedItem>(701);
    upload->setUserId(200000002);
    upload->setPhotos({photoOf(71), photoOf(72), photoOf(73)});
    // The index counts from 0, so 2 is the last of the three photos, with id 73.
    upload->setClickedPhotoIndex(2);
    screen->newsFeedTableCellAction(12, upload);
    auto viewer = std::dynamic_pointer_cast<FeedActionsOpened>(presented());
    ASSERT_TRUE(viewer) << "the viewer comes over everything";
    // These photos carry owner id 0, and the viewer is given the feed's own user. No share is
    // involved, so shareId is left out.
    EXPECT_EQ(viewer->opened["uid"].asInt64(), 200000002);
    EXPECT_EQ(viewer->opened["pid"].asInt64(), 73);
    EXPECT_TRUE(viewer->opened["shareId"].isNull());

    upload->setClickedPhotoIndex(3);
    screen->newsFeedTableCellAction(12, upload);
    EXPECT_FALSE(presented()) << "an index equal to the photo count opens nothing";

    // The second photo; a single photo has none.
    screen->newsFeedTableCellAction(14, upload);
    viewer = std::dynamic_pointer_cast<FeedActionsOpened>(presented());
    ASSERT_TRUE(viewer);
    // Action 14 takes the photo at index 1 by itself: the clicked index is still 3, which opened
    // nothing a moment ago, yet photo 72 opens.
    EXPECT_EQ(viewer->opened["pid"].asInt64(), 72);
    upload->setPhotos({photoOf(71)});
    screen->newsFeedTableCellAction(14, upload);
    EXPECT_FALSE(presented());

    // A shared photo names its owner, and the share it was reached through.
    auto shared = std::make_shared<KNNSharedPhotoFeedItem>(103);
    shared->setUserId(200000003);
    shared->setAttachMent(photoOf(6100000001, 200000002, 5555));
    screen->newsFeedTableCellAction(12, shared);
    viewer = std::dynamic_pointer_cast<FeedActionsOpened>(presented());
    ASSERT_TRUE(viewer);
    // The two members must not be mixed up: uid is the photo's owner from the attachment, shareUid
    // the member who shared it, taken from the feed.
    EXPECT_EQ(viewer->opened["uid"].asInt64(), 200000002);
    EXPECT_EQ(viewer->opened["pid"].asInt64(), 6100000001);
    EXPECT_EQ(viewer->opened["shareId"].asInt64(), 5555);
    EXPECT_EQ(viewer->opened["shareUid"].asInt64(), 200000003);
}

TEST_F(KNNewsFeedActionsTest, AlbumsOpenByTheirIdOrAskTheServerWhichAlbumHoldsASharedPhoto) {
    // A shared album's attachment is the album.
    auto album = std::make_shared<KNNSharedPhotoFeedItem>(104);
    album->setUserId(200000003);
    album->setAttachMent(photoOf(990001, 200000002, 4444));
    screen->newsFeedTableCellAction(15, album);
    base::Value opened = pushed();
    // For kind 104 the attachment's media id is sent as the album id, while for kind 103 below the
    // same field is a photo id.
    EXPECT_EQ(opened["aid"].asInt64(), 990001);
    EXPECT_EQ(opened["uid"].asInt64(), 200000002);
    EXPECT_EQ(opened["shareId"].asInt64(), 4444);

    // A shared photo without an album id: the server names the album.
    auto photo = std::make_shared<KNNSharedPhotoFeedItem>(103);
    photo->setUserId(200000003);
    photo->setAttachMent(photoOf(6100000001, 200000002, 5555));
    // The count before the action is passed to waitForCall, which then waits for a call beyond it,
    // so earlier calls of the same method cannot satisfy the wait.
    const size_t before = callsOf("photos/get");
    screen->newsFeedTableCellAction(15, photo);
    waitForCall("photos/get", before);
    EXPECT_EQ(sent("photos/get", "pid"), "6100000001");
    opened = pushed();
    // The feed had only a photo id, so 990001 can come only from the server's answer; the sharer
    // is still carried along after the wait.
    EXPECT_EQ(opened["aid"].asInt64(), 990001);
    EXPECT_EQ(opened["shareUid"].asInt64(), 200000003);

    // With its album id it opens that album at once.
    photo->setAlbumId(990002);
    screen->newsFeedTableCellAction(15, photo);
    EXPECT_EQ(pushed()["aid"].asInt64(), 990002);
    // The total stays at the one call made before, which shows that a known album id saves the
    // question.
    EXPECT_EQ(callsOf("photos/get"), before + 1);
}

TEST_F(KNNewsFeedActionsTest, LinksPlacesClientLinesAndBlogsLeadWhereTheyShould) {
    // A media link opens the panel over the table; the next action, whatever it is, closes it.
    auto media = std::make_shared<KNNSharedLinkFeedItem>(8001);
    media->setLinkUrl(server.apiUrl() + "/media");
    media->setRenderType(3);
    screen->newsFeedTableCellAction(0, media);
    advanceBy(1);
    ASSERT_TRUE(screen->advertWebView());
    // The panel is two points taller than the table, with the sum cut to a whole number, so a
    // table height of 400.5 would give 402.
    EXPECT_EQ(screen->advertWebView()->frame().height(), static_cast<int>(screen->tableView()->frame().height() + 2));
    EXPECT_EQ(screen->advertWebView()->loadedUrl(), server.apiUrl() + "/media");
    // Code 36 has no action of its own, as the loop at the end of this test shows, yet it closes
    // the panel. Closing must therefore not depend on the code being a known one.
    screen->newsFeedTableCellAction(36, media);
    EXPECT_FALSE(screen->advertWebView());

    // The same render type on the older link kind opens an ordinary page, titled with the link's title.
    auto older = std::make_shared<KNNSharedLinkFeedItem>(8002);
    older->setLinkUrl(server.apiUrl() + "/older");
    older->setRenderType(3);
    screen->newsFeedTableCellAction(0, older);
    auto page = std::dynamic_pointer_cast<KNTesWebViewController>(presented());
    ASSERT_TRUE(page);
    // Both feeds have render type 3, so the feed kind, 8001 against 8002, is what decides between
    // panel and page.
    EXPECT_FALSE(screen->advertWebView());

    // A client line with a page id opens the page, not its link.
    auto status = std::make_shared<KNNSimpleFeedItem>(503);
    status->setUserId(200000002);
    auto terminal = std::make_shared<KNNNewsFeedTerminal>();
    terminal->setPageId(600000123);
    terminal->setUrl("http://topic.kelvor.com/t/1");
    status->setTerminal(terminal);
    screen->newsFeedTableCellAction(3, status);
    EXPECT_EQ(pushed()["pageId"].asInt64(), 600000123);
    // Page id 0 counts as none, and the same line then falls back to its address.
    terminal->setPageId(0);
    screen->newsFeedTableCellAction(3, status);
    page = std::dynamic_pointer_cast<KNTesWebViewController>(presented());
    ASSERT_TRUE(page);
    // The address is compared up to the question mark only, because the client appends parameters
    // of its own whose values are not checked here.
    EXPECT_EQ(page->urlString().rfind("http://topic.kelvor.com/t/1?", 0), 0u) << page->urlString();

    // A place without a place id: the member's own place page; nothing without the web host.
    auto place = std::make_shared<KNNNewsFeedPlace>();
    place->setPlaceId(77);
    status->setPlace(place);
    TesselSettings::shareInstance().setDefaultHost(std::nullopt);
    screen->newsFeedTableCellAction(2, status);
    advanceBy(1);
    // Without a host no page address can be built, so the feed must still be on top.
    EXPECT_EQ(root->topViewController(), screen);
    TesselSettings::shareInstance().setDefaultHost("m.kelvor.test");
    PlacePageStandIn::install();
    screen->newsFeedTableCellAction(2, status);
    advanceBy(1);
    auto poi = std::dynamic_pointer_cast<PlacePageStandIn>(root->topViewController());
    ASSERT_TRUE(poi);
    // The path names the member first and the place second, 200000002 then 77. The comparison
    // stops after "no_whisper=", leaving that value and what follows open.
    EXPECT_EQ(poi->urlString().rfind("http://m.kelvor.test/place/poi/200000002/77?no_feed=1&no_whisper=", 0), 0u)
        << poi->urlString();
    root->popViewControllerAnimated(false);

    // A shared blog opens the reader with the shared post's id.
    auto blog = std::make_shared<KNNNewsFeedItemBase>(102);
    blog->setFeedSourceId(880001);
    blog->setUserId(200000002);
    blog->setUserName("李娜");
    screen->newsFeedTableCellAction(18, blog);
    const base::Value reader = pushed();
    // The reader gets the source id of the shared post and not an id of the feed row that shares
    // it.
    EXPECT_EQ(reader["blogId"].asInt64(), 880001);
    EXPECT_EQ(reader["type"].asInt64(), 102);

    // Outside the table of codes, or without data, nothing happens.
    for (const int32_t code : {-1, 4, 11, 27, 36}) {
        // Code 27 does act when it comes with a record index, through
        // newsFeedTableCellActionIndex; through this plain call it must do nothing, like the codes
        // without an action.
        screen->newsFeedTableCellAction(code, blog);
        EXPECT_EQ(pushed(), base::Value()) << code;
        EXPECT_FALSE(presented()) << code;
    }
}

TEST_F(KNNewsFeedActionsTest, TheVipIconOpensTheMembershipPageWithoutSharing) {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    // User defaults outlive a single test, so the key is removed first to start from a known
    // state.
    defaults.removeObjectForKey(std::string(KNNewsFeedNativeViewController::kVipClickUrlKey));
    screen->newsFeedTableCellAction(24, std::make_shared<KNNNewsFeedItemBase>(503));
    EXPECT_FALSE(presented()) << "no membership address yet";
    defaults.setObject(base::Value(server.apiUrl() + "/vip?from=home"),
                       std::string(KNNewsFeedNativeViewController::kVipClickUrlKey));
    screen->newsFeedTableCellAction(24, std::make_shared<KNNNewsFeedItemBase>(503));
    const auto page = std::dynamic_pointer_cast<KNTesWebViewController>(presented());
    // The key is removed before the assertion below, which would leave the test early and let the
    // address reach later tests.
    defaults.removeObjectForKey(std::string(KNNewsFeedNativeViewController::kVipClickUrlKey));
    ASSERT_TRUE(page);
    // The stored address already has a query, so the parameter is joined with "&"; a second "?"
    // would spoil the address.
    EXPECT_EQ(page->urlString().rfind(server.apiUrl() + "/vip?from=home&no_share=1", 0), 0u) << page->urlString();
}

// The place list and the picker as other features register them.
class FeedActionsPicker : public KNBaseViewController {};

TEST_F(KNNewsFeedActionsTest, ThePublishBarOpensOneScreenAtATimeAndAPlaceReplacesThePlaceList) {
    // Both the picker and the place list are registered with one simple class, so the checks below
    // tell them from a publisher, and which of the two opened follows from the button pressed.
    for (const auto name : {KNNewsFeedNativeViewController::kImagePickerScreenClass, HomeRoutes::kPlaceListClass}) {
        KNControllerFactory::registerClass(KNControllerClass::of<FeedActionsPicker>(std::string(name)));
    }
    const auto stack = delegate->modalStack();
    // The stack shows each screen inside a navigation controller of its own.
    const auto shownAt = [&](size_t index) -> std::shared_ptr<ui::ViewController> {
        // The bounds check also covers an empty stack: callers pass size() - 1, which wraps to the
        // largest size_t there and so yields null instead of reading outside the list.
        if (index >= stack->viewControllers().size()) {
            return nullptr;
        }
        const auto& shown = stack->viewControllers()[index];
        const auto wrapper = std::dynamic_pointer_cast<ui::NavigationController>(shown);
        return wrapper && !wrapper->viewControllers().empty() ? wrapper->viewControllers().front() : shown;
    };
    // An assertion inside the lambda leaves only the lambda. With a button missing the failure is
    // recorded and the test goes on to its next check.
    const auto press = [&](int tag) {
        const auto button = std::dynamic_pointer_cast<ui::Button>(screen->publishView()->viewWithTag(tag));
        ASSERT_TRUE(button) << tag;
        screen->publishViewButtonAction(*button);
    };
    // The first press is never held back; another button within 0.6 s is.
    press(KNNPublishView::kPhotoTag);
    press(KNNPublishView::kStatusTag);
    // The second press came with no time passed, so the stack still holds the one screen of the
    // first.
    ASSERT_EQ(stack->viewControllers().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<FeedActionsPicker>(shownAt(stack->viewControllers().size() - 1)));
    // The refused press is remembered all the same: the last item is the status button although
    // its publisher did not open.
    EXPECT_EQ(screen->lastClickPublishItem(), KNNewsFeedNativeViewController::kPublishStatus);
    advanceBy(1);

    // The picker's photos go to a photo publisher in its place.
    const base::Value media(base::Array{base::Value(base::Dictionary{{"url", "file:///photo/1.jpg"}})});
    // The picker's callback is called directly with a media list of one entry, as the picker would
    // after a choice.
    screen->knImagePickerControllerDidFinishPickingMediaWithInfo(media);
    advanceBy(1);
    // Still one screen: the picker must be taken away as the publisher comes, or closing the
    // publisher would uncover it.
    ASSERT_EQ(stack->viewControllers().size(), 1u);
    auto publisher = std::dynamic_pointer_cast<KNPublisherViewController>(shownAt(stack->viewControllers().size() - 1));
    ASSERT_TRUE(publisher);
    EXPECT_EQ(publisher->publishType(), KNNewsFeedNativeViewController::kPublishTypePhoto);
    // An empty stack is needed before the next button, since the checks count the screens on it.
    delegate->dismissAllModelViewControllersWithAnimation(0);
    advanceBy(1);

    // The same button twice in a row is not held back; the status publisher tells the screen when it goes.
    press(KNNPublishView::kStatusTag);
    advanceBy(0.1);
    EXPECT_TRUE(screen->hasPublishAction());
    publisher = std::dynamic_pointer_cast<KNPublisherViewController>(shownAt(stack->viewControllers().size() - 1));
    ASSERT_TRUE(publisher);
    EXPECT_EQ(publisher->publishType(), KNNewsFeedNativeViewController::kPublishTypeStatus);
    // Closing the publisher is what clears the flag; hasPublishAction was true while it was up and
    // must be false afterwards.
    delegate->dismissModelViewController(0);
    advanceBy(1);
    EXPECT_FALSE(screen->hasPublishAction());

    // A chosen place replaces the place list by the check-in publisher.
    press(KNNPublishView::kCheckInTag);
    advanceBy(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<FeedActionsPicker>(shownAt(stack->viewControllers().size() - 1)));
    screen->didSlectedPoiItem(base::Value(base::Dictionary{{"pid", "B000A8"}, {"name", "故宫"}}));
    advanceBy(1);
    // The count and index 0 together show a replacement: had the publisher been put on top of the
    // place list, there would be two screens with the list at the bottom.
    ASSERT_EQ(stack->viewControllers().size(), 1u);
    publisher = std::dynamic_pointer_cast<KNPublisherViewController>(shownAt(0));
    ASSERT_TRUE(publisher);
    EXPECT_EQ(publisher->publishType(), KNNewsFeedNativeViewController::kPublishTypeCheckIn);
    delegate->dismissAllModelViewControllersWithAnimation(0);
    advanceBy(1);
}

TEST_F(KNNewsFeedActionsTest, WithoutThePickerScreenThePhotoButtonPicksFromTheLibraryForThePhotoPublisher) {
    // Restarting the factory drops the registered classes, so the photo button finds no picker
    // screen and has to use the device's image picker.
    testsupport::restart<KNControllerFactory>();
    const auto stack = delegate->modalStack();
    // The stack shows each screen inside a navigation controller of its own.
    const auto shownOnTop = [&]() -> std::shared_ptr<ui::ViewController> {
        // The pause belongs to the lookup here, so each call sees the stack after the pending
        // screen changes.
        advanceBy(1);
        if (stack->viewControllers().empty()) {
            return nullptr;
        }
        const auto& shown = stack->viewControllers().back();
        const auto wrapper = std::dynamic_pointer_cast<ui::NavigationController>(shown);
        return wrapper && !wrapper->viewControllers().empty() ? wrapper->viewControllers().front() : shown;
    };
    const auto press = [&] {
        const auto button =
            std::dynamic_pointer_cast<ui::Button>(screen->publishView()->viewWithTag(KNNPublishView::kPhotoTag));
        ASSERT_TRUE(button);
        screen->publishViewButtonAction(*button);
    };
    // The member cancels: nothing opens.
    device::ImagePicker::reset();
    press();
    EXPECT_EQ(shownOnTop(), nullptr);
    // The log proves that the library was asked for, and once; an empty stack alone would also fit
    // a button that did nothing.
    EXPECT_EQ(device::ImagePicker::log().entries(), std::vector<std::string>{"pick library"});

    const auto file = std::filesystem::path(::testing::TempDir()) / "feed-photo-button.jpg";
    const base::Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    // The file has to exist before it is given to the picker, as its bytes are read back through
    // the publisher at the end.
    ASSERT_TRUE(base::AtomicFile::write(file, jpeg));
    device::ImagePicker::setPickedFile(file);
    advanceBy(1);
    press();
    const auto publisher = std::dynamic_pointer_cast<KNPublisherViewController>(shownOnTop());
    // The picker's settings are shared, so they are reset before the assertion that may leave the
    // test early.
    device::ImagePicker::reset();
    ASSERT_TRUE(publisher) << "the picked photo opens the photo publisher";
    EXPECT_EQ(publisher->publishType(), KNNewsFeedNativeViewController::kPublishTypePhoto);
    // The publisher holds the pick in two levels: the picked media under one key, and inside it
    // the list of assets. If either key were absent, the array check below would fail.
    const base::Value& assets = publisher->currentPrgam()
                                    .find(KNNewsFeedNativeViewController::kPickedMediaKey)
                                    .find(kKNImagePickerControllerALAssets);
    ASSERT_TRUE(assets.isArray());
    ASSERT_EQ(assets.asArray().size(), 1u);
    // The asset is compared with one made from the same bytes, which shows that the file's content
    // arrived and not merely some entry.
    EXPECT_EQ(ALAssetImage::assetWithData(jpeg), assets.asArray().front()) << "the picked photo's bytes";
    delegate->dismissAllModelViewControllersWithAnimation(0);
    advanceBy(1);
}

TEST_F(KNNewsFeedActionsTest, TheCheckInButtonsPlaceListHandsTheTappedPlaceToTheCheckInPublisher) {
    // This test uses the real place picker, so the hand-over from a tapped row to the publisher
    // runs through the picker's own code.
    KNPlacePicker::registerClass();
    auto position = std::make_shared<KCLocationCache>();
    position->setLatitude(39992800);
    position->setLongitude(116305500);
    // Located just now: the picker answers from the cache's places.
    position->setPoiListFirstPage(server::PlaceApi::placesNear(39992800, 116305500));
    position->setCacheTimeStamp(base::Date::now());
    // The position has to be stored before the button is pressed, because the picker looks for it
    // when it opens.
    KCLBSCacheManager::sharedInstance()->saveLocationCache(position);
    const auto stack = delegate->modalStack();
    const auto top = [&]() -> std::shared_ptr<ui::ViewController> {
        if (stack->viewControllers().empty()) {
            return nullptr;
        }
        const auto& shown = stack->viewControllers().back();
        const auto wrapper = std::dynamic_pointer_cast<ui::NavigationController>(shown);
        return wrapper && !wrapper->viewControllers().empty() ? wrapper->viewControllers().front() : shown;
    };
    const auto button =
        std::dynamic_pointer_cast<ui::Button>(screen->publishView()->viewWithTag(KNNPublishView::kCheckInTag));
    ASSERT_TRUE(button);
    screen->publishViewButtonAction(*button);
    advanceBy(1);
    const auto places = KNPlacePicker::screenOf(top());
    ASSERT_TRUE(places) << "the place list is the registered one";
    // The list is filled after the screen is up, so pending work is run inside the condition until
    // there is a row to tap; choosing row 0 of an empty list would have no place to hand over.
    ASSERT_TRUE(runUntil([&] {
        settle();
        return !places->poiItemsAll().empty();
    }));
    places->didSelectRowAtIndexPath(*places->tableView(), ui::IndexPath::forRow(0, 0));
    advanceBy(1);
    // The count shows that the publisher took the list's place and was not stacked on it.
    ASSERT_EQ(stack->viewControllers().size(), 1u);
    const auto publisher = std::dynamic_pointer_cast<KNPublisherViewController>(top());
    ASSERT_TRUE(publisher) << "the tapped place opens the check-in publisher in the list's place";
    EXPECT_EQ(publisher->publishType(), KNNewsFeedNativeViewController::kPublishTypeCheckIn);
    delegate->dismissAllModelViewControllersWithAnimation(0);
    advanceBy(1);
    // The stored position and the shared manager are both cleared, so that a later test does not
    // start out already located.
    KCLBSCacheManager::sharedInstance()->saveLocationCache(nullptr);
    KCLBSCacheManager::destory();
}

// The advert rows of the list, first to last.
std::vector<std::shared_ptr<KNNAdvertFeedItem>> advertsOf(KNNNewsFeedListModel& feeds) {
    std::vector<std::shared_ptr<KNNAdvertFeedItem>> adverts;
    // The list mixes adverts with ordinary feeds, so every row is tried and the cast picks out the
    // adverts while keeping their order.
    for (size_t row = 0; row < feeds.rowCount(); ++row) {
        if (auto advert = std::dynamic_pointer_cast<KNNAdvertFeedItem>(feeds.feedAtIndex(static_cast<int64_t>(row)))) {
            adverts.push_back(advert);
        }
    }
    return adverts;
}

TEST_F(KNNewsFeedActionsTest, AdvertsComeAsTheFirstAndLastRowsAndReportWhatHappensToThem) {
    const auto feeds = screen->feedModel();
    // Counts the advert reports of one kind from the server's log, reading it anew on each call so
    // that it can be used inside a wait. In this test "4" is a loaded picture, "1" a shown row and
    // "3" a closed advert.
    const auto logsOf = [&](const std::string& action) {
        size_t count = 0;
        for (const auto& request : server.log().forMethod("ads/record")) {
            count += request.params.value("action_type") == action ? 1 : 0;
        }
        return count;
    };
    // The first page asks for the first top advert, its answer for the bottom one of page 1.
    ASSERT_TRUE(runUntil([&] { return advertsOf(*feeds).size() == 2; }));
    settle();
    // This is a copy of the log at this moment; requests made later are not in it, so the third
    // one is read from the server again further down.
    const auto bars = server.log().forMethod("user/getBar");
    ASSERT_GE(bars.size(), 2u);
    EXPECT_EQ(bars[0].params.value("slot_id"), "020302999");
    EXPECT_EQ(bars[1].params.value("slot_id"), "020302001");
    EXPECT_EQ(bars[0].params.value("access_type"), "1");
    const auto top = std::dynamic_pointer_cast<KNNAdvertFeedItem>(feeds->feedAtIndex(0));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->advertId(), 9000000001);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<KNNAdvertFeedItem>(feeds->feedAtIndex(static_cast<int64_t>(feeds->rowCount() - 1))));
    advanceBy(1);
    EXPECT_EQ(logsOf("4"), 2u) << "both pictures loaded";
    // Loading is counted exactly, one report for each of the two adverts, but showing only as at
    // least one, since the bottom row need not have been on screen.
    EXPECT_GE(logsOf("1"), 1u) << "the top row was shown";
    EXPECT_TRUE(top->hasSendShowLog());

    // Closing one reports it and takes the row away.
    screen->newsFeedTableCellAction(21, top);
    EXPECT_FALSE(std::dynamic_pointer_cast<KNNAdvertFeedItem>(feeds->feedAtIndex(0)));
    ASSERT_TRUE(runUntil([&] { return logsOf("3") == 1; }));
    // The last record is read only after the close report has arrived; read earlier it could still
    // be a loading or showing report.
    EXPECT_EQ(server.log().forMethod("ads/record").back().params.value("ads_id"), "9000000001");

    // After an answer, a refresh asks for the later top slot: the relationship bar, shown but never reported.
    screen->quickRefreshAction();
    // While the refresh runs the first row may be an ordinary feed, so the cast result is tested
    // before its id is read.
    ASSERT_TRUE(runUntil([&] {
        const auto first = std::dynamic_pointer_cast<KNNAdvertFeedItem>(feeds->feedAtIndex(0));
        return first && first->advertId() == 9000000002;
    }));
    settle();
    advanceBy(1);
    EXPECT_EQ(server.log().forMethod("user/getBar")[2].params.value("slot_id"), "020302998");
    // The whole log is searched, whatever the action type, so neither the loading nor the showing
    // of the bar may have been reported.
    for (const auto& request : server.log().forMethod("ads/record")) {
        EXPECT_NE(request.params.value("ads_id"), "9000000002");
    }
    // Tapped, the bar leaves the list.
    screen->newsFeedTableCellAction(20, feeds->feedAtIndex(0));
    EXPECT_FALSE(std::dynamic_pointer_cast<KNNAdvertFeedItem>(feeds->feedAtIndex(0)));

    // Entering the background takes every advert away.
    base::NotificationCenter::defaultCenter().post(base::kApplicationDidEnterBackgroundNotification);
    runUntilIdle();
    EXPECT_TRUE(advertsOf(*feeds).empty());
    // The remaining rows prove that the adverts were taken out one by one and the list was not
    // simply emptied.
    EXPECT_GT(feeds->rowCount(), 0u);
}

// The relation bar's head-photo link hands the change to the home's slot and never opens a page, whatever
// address the settings give the bar.
TEST_F(KNNewsFeedActionsTest, TheRelationBarsHeadPhotoLinkAsksTheHomeToChangeTheHead) {
    // Counting the requests shows both that the home was asked and that it was asked once.
    struct CountingHeadChange : KNHeadPhotoChange {
        void changeHeadView() override { ++asked; }
        int asked = 0;
    };
    // The handler is a process-wide slot, so the one in place is kept and put back at the end of
    // the test.
    const auto before = KNHeadPhotoChange::current();
    const auto change = std::make_shared<CountingHeadChange>();
    KNHeadPhotoChange::install(change);
    // Builds a bar from the fields an advert carries, varying only the link, so any difference
    // between the two taps below comes from the link.
    const auto bar = [](const char* link) {
        return std::make_shared<KNNAdvertFeedItem>(
            base::Value(base::Dictionary{{"data_type", base::Value(int64_t{KNNAdvertFeedItem::kDataTypeRelationBar})},
                                         {"id", base::Value(int64_t{9000000077})},
                                         {"click_url", base::Value(link)}}));
    };
    screen->newsFeedTableCellAction(20, bar("native://head_photo"));
    EXPECT_EQ(change->asked, 1);
    EXPECT_FALSE(presented()) << "no web page for the native link";
    EXPECT_EQ(pushed(), base::Value());
    // Any other link of the bar is a page, not the head change.
    screen->newsFeedTableCellAction(20, bar("native://head_photos"));
    EXPECT_EQ(change->asked, 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<KNTesWebViewController>(presented()));
    KNHeadPhotoChange::install(before);
}

TEST_F(KNNewsFeedActionsTest, ATappedPhotoGrowsToTheScreenThenTheViewerOpensAndItShrinksBackLater) {
    auto upload = std::make_shared<KNNPhotoFeedItem>(701);
    upload->setUserId(200000002);
    upload->setPhotos({photoOf(71), photoOf(72)});
    upload->setClickedPhotoIndex(1);
    auto tapped = ui::ImageView::create({60, 200, 100, 75});
    tapped->setImage(KCResManager::sharedInstance()->imageForKey("main_head_profile"));
    // The starting rectangle equals the tapped view's own frame, so the popup begins exactly over
    // the photo.
    const gfx::Rect from{60, 200, 100, 75};
    EXPECT_TRUE(screen->popupPhotoView(tapped, from, upload));
    const auto popup = screen->popupPhotoScrollView();
    ASSERT_TRUE(popup);
    // The popup is visible straight away, while it grows; the viewer follows when the growing is
    // done.
    EXPECT_FALSE(popup->isHidden());
    // A second tap while it grows does nothing.
    auto other = std::make_shared<KNNPhotoFeedItem>(701);
    other->setUserId(200000003);
    other->setPhotos({photoOf(99)});
    screen->popupPhotoView(tapped, from, other);
    advanceBy(0.5);
    // Half a second is enough for the growth to end. The popup then fills the screen but is
    // hidden, because the viewer has taken over.
    EXPECT_EQ(popup->frame(), gfx::Rect(0, 0, gfx::Screen::size().width, gfx::Screen::size().height));
    EXPECT_TRUE(popup->isHidden());
    const auto viewer = std::dynamic_pointer_cast<FeedActionsOpened>(presented());
    ASSERT_TRUE(viewer);
    // Photo 72 belongs to the first tap, at index 1. The second tap's photo was 99, so this also
    // shows that it was ignored.
    EXPECT_EQ(viewer->opened["pid"].asInt64(), 72);
    // The tapped view is kept while the viewer is open, since the photo must shrink back to it; as
    // long as it is set the photo counts as open.
    EXPECT_TRUE(screen->selectedImageView());

    // Shown again, the screen shrinks the photo back and takes new taps.
    screen->viewWillAppear(false);
    EXPECT_FALSE(popup->isHidden());
    advanceBy(0.5);
    EXPECT_TRUE(popup->isHidden());
    // Clearing the tapped view ends the round trip and lets the next tap begin.
    EXPECT_FALSE(screen->selectedImageView());

    // A photo that cannot be told opens nothing.
    upload->setClickedPhotoIndex(2);
    screen->popupPhotoView(tapped, from, upload);
    // Index 2 is past the two photos, and nothing may stay selected: a leftover selection would
    // block the taps that follow.
    EXPECT_FALSE(screen->selectedImageView());
}

TEST_F(KNNewsFeedActionsTest, TheRecommendationCardOpensItsHotFeedsAndApplications) {
    auto card = std::make_shared<KNNSocialGraphicFeedItem>(8194);
    const std::string page = server.apiUrl() + "/hot";
    // The kind and the ids come as strings here, so the card's reader must accept text where a
    // number is meant.
    card->setNewsfeedrecords(
        base::Array{base::Value(base::Dictionary{{"source_type", "2"},
                                                 {"user_id", "200000002"},
                                                 {"source_id", "880001"},
                                                 {"attachment", base::Value(base::Dictionary{{"click_url", page}})}})});
    screen->newsFeedTableCellAction(26, card);
    auto shown = std::dynamic_pointer_cast<KNTesWebViewController>(presented());
    ASSERT_TRUE(shown) << "a hot web page opens over everything";
    // Only the start of the address is compared, since the web page may add parameters to it.
    EXPECT_EQ(shown->urlString().rfind(page, 0), 0u);
    card->setNewsfeedrecords(base::Array{base::Value(base::Dictionary{{"source_type", "5"}})});
    screen->newsFeedTableCellAction(26, card);
    EXPECT_FALSE(presented()) << "an unknown kind of hot feed";

    const std::string appPage = server.apiUrl() + "/app";
    card->setAppFilteredItems(KNNSocialGraphicFeedItem::AppItems{
        std::make_shared<KNNAppsRecomendItem>(base::Value(base::Dictionary{{"appIosUrl", appPage}}))});
    // Index 1 with one application is the first value out of range; the valid index 0 is set right
    // after it.
    card->setCurrentRecordIndex(1);
    screen->newsFeedTableCellAction(32, card);
    EXPECT_FALSE(presented()) << "an index equal to the number of applications";
    card->setCurrentRecordIndex(0);
    screen->newsFeedTableCellAction(32, card);
    shown = std::dynamic_pointer_cast<KNTesWebViewController>(presented());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->urlString().rfind(appPage, 0), 0u);
}

TEST_F(KNNewsFeedActionsTest, RecommendedGroupsJoinOpenTheirPageOrTheirChat) {
    auto card = std::make_shared<KNNSocialGraphicFeedItem>(1216);
    // The two records mix strings and numbers on purpose: "7001" with a numeric type 0, and a
    // numeric 7002 with type "1". Type 0 joins at once and type "1" asks for a reason, in either
    // spelling.
    card->setNewsfeedrecords(base::Array{
        base::Value(
            base::Dictionary{{"user_id", "7001"}, {"user_name", "北大校友"}, {"type", base::Value(int64_t{0})}}),
        base::Value(
            base::Dictionary{{"user_id", base::Value(int64_t{7002})}, {"user_name", "摄影群"}, {"type", "1"}})});
    // The view is passed along with the action, and the join button inside it is the one whose
    // title and state change after the server's answer.
    auto page = ui::View::create({0, 0, 270, 80});
    auto join = ui::Button::create({200, 20, 60, 30});
    join->setTitle(std::string(KNNewsFeedNativeViewController::kGroupJoinTitle), ui::ControlStateNormal);
    page->addSubview(join);

    screen->newsFeedTableCellActionIndex(29, card, 0, page);
    base::Value opened = pushed();
    // The chat route gets the group id as text and the flag "YES", and it uses the key uid for a
    // group as well.
    EXPECT_EQ(opened.find("uid").asString(), "7001");
    EXPECT_EQ(opened.find("name").asString(), "北大校友");
    EXPECT_EQ(opened.find("group").asString(), "YES");
    screen->newsFeedTableCellActionIndex(28, card, 1, page);
    opened = pushed();
    // The group page's parameters are read back through its own route type, so the test does not
    // repeat how they are spelled; here the id is a number.
    const auto groupPage = GroupsRoutes::GroupPage::fromValue(opened);
    EXPECT_EQ(groupPage.groupId, 7002);
    EXPECT_NE(groupPage.logInfo.value_or("").find("ggp-news"), std::string::npos);
    // A record that names its group as a group.
    auto named = std::make_shared<KNNSocialGraphicFeedItem>(1216);
    named->setNewsfeedrecords(base::Array{
        base::Value(base::Dictionary{{"group_id", base::Value(int64_t{7003})}, {"group_name", "上海校友"}})});
    screen->newsFeedTableCellActionIndex(29, named, 0, page);
    opened = pushed();
    // The group_id and group_name keys lead to the same chat parameters as user_id and user_name
    // do above.
    EXPECT_EQ(opened.find("uid").asString(), "7003");
    EXPECT_EQ(opened.find("name").asString(), "上海校友");
    // Past the records, or through the plain dispatcher: nothing.
    screen->newsFeedTableCellActionIndex(29, card, 2, page);
    screen->newsFeedTableCellAction(28, card);
    // One check covers both calls: index 2 is past the two records, and code 28 without an index
    // has no record to work on.
    EXPECT_TRUE(pushed().isNull());

    // A group that takes members at once: the server hears of it and the button says so.
    const size_t before = callsOf("lbsgroup/joinGroupApplication");
    screen->newsFeedTableCellActionIndex(27, card, 0, page);
    waitForCall("lbsgroup/joinGroupApplication", before);
    EXPECT_EQ(sent("lbsgroup/joinGroupApplication", "group_id"), "7001");
    auto hud = ui::HUD::HUDForView(*screen->view());
    ASSERT_TRUE(hud);
    // The notice stands on the feed's own view, because a group of type 0 is joined without
    // leaving the feed.
    EXPECT_EQ(hud->labelText(), KNNewsFeedNativeViewController::kGroupJoinedText);
    EXPECT_EQ(join->titleForState(ui::ControlStateNormal), KNNewsFeedNativeViewController::kGroupAppliedTitle);
    EXPECT_FALSE(join->isEnabled());
    // Three seconds let the notice disappear, so that the next lookup cannot find the old one.
    advanceBy(3);
    // Asking twice shows the server's own words.
    screen->newsFeedTableCellActionIndex(27, card, 0, page);
    waitForCall("lbsgroup/joinGroupApplication", before + 1);
    hud = ui::HUD::HUDForView(*screen->view());
    ASSERT_TRUE(hud);
    // The server has already taken one application for group 7001, so it refuses this one, and its
    // text is shown unchanged.
    EXPECT_EQ(hud->labelText(), "你已经申请过加入该群组");
    advanceBy(3);

    // A group that asks for a reason: the reason screen checks it, closes, and sends it from the feed.
    auto askingPage = ui::View::create({0, 0, 270, 80});
    // A new page and button are used because the first button is already disabled and marked as
    // applied.
    auto askingJoin = ui::Button::create({200, 20, 60, 30});
    askingJoin->setTitle(std::string(KNNewsFeedNativeViewController::kGroupJoinTitle), ui::ControlStateNormal);
    askingPage->addSubview(askingJoin);
    screen->newsFeedTableCellActionIndex(27, card, 1, askingPage);
    advanceBy(1);
    const auto reasonScreen = std::dynamic_pointer_cast<KNJoinGroupReasonController>(root->topViewController());
    ASSERT_TRUE(reasonScreen);
    EXPECT_EQ(reasonScreen->navBar()->title(), KNJoinGroupReasonController::kTitle);
    // The server says how many more groups the member may join; the count waits for the first edit.
    ASSERT_TRUE(runUntil([&] { return !reasonScreen->warningLabel()->text().empty(); }));
    EXPECT_NE(reasonScreen->warningLabel()->text().find("最多可加入20个群"), std::string::npos);
    // The count stays blank until an edit, unlike the warning, which is filled by the server's
    // answer.
    EXPECT_EQ(reasonScreen->countLabel()->text(), "");
    EXPECT_FALSE(reasonScreen->placeHolder()->isHidden());
    // Blank text hides the hint but counts nothing; a character beyond the basic plane counts two.
    const struct {
        // The count is taken after trimming: "  拍照 " leaves 2. The last case is a camera sign of
        // two UTF-16 units plus "a", so 3. Its literal is split because "a" is a hex digit and
        // would otherwise be read as part of the escape before it.
        std::string text;
        std::string count;
    } counted[] = {{" \n ", "0/100"},
                   {"  拍照 ", "2/100"},
                   {"\xF0\x9F\x93\xB7"
                    "a",
                    "3/100"}};
    for (const auto& c : counted) {
        reasonScreen->reasonView()->setText(c.text);
        // The callback for an edit is called directly, as the text is set from code; hint and
        // count are updated there.
        reasonScreen->textViewDidChange(*reasonScreen->reasonView());
        EXPECT_TRUE(reasonScreen->placeHolder()->isHidden()) << c.text;
        EXPECT_EQ(reasonScreen->countLabel()->text(), c.count);
    }
    reasonScreen->reasonView()->setText("我也喜欢摄影，想和大家一起拍照。");
    runUntilIdle();
    // The picture is written to the working directory for a person to look at; no check compares
    // it.
    ui::Snapshot::writePng(ui::Snapshot::screen(2), std::filesystem::current_path() / "feed_join_group_reason.png");
    // The send tick stands alone, and the framed area's picture stretches over the whole frame.
    EXPECT_EQ(reasonScreen->sendButton()->currentTitle().value_or(""), "");
    const auto framePicture = reasonScreen->backgroundView()->image();
    ASSERT_TRUE(framePicture);
    // The fixed edges together must be narrower than the picture, and likewise lower in the next
    // check, or no middle part would be left to stretch.
    EXPECT_LT(framePicture->capInsets().left + framePicture->capInsets().right, framePicture->size().width);
    EXPECT_LT(framePicture->capInsets().top + framePicture->capInsets().bottom, framePicture->size().height);
    const struct {
        std::string reason;
        std::string_view warning;
    } refused[] = {{" \n", KNJoinGroupReasonController::kEmptyText},
                   {std::string(303, 'a').replace(0, 3, "摄"), KNJoinGroupReasonController::kTooLongText}};
    // The first reason is blank once trimmed. The second replaces three of 303 letters by one
    // three-byte character, so it has 301 characters in 303 bytes and is over the limit of 100.
    // Both are refused on the reason screen itself.
    for (const auto& c : refused) {
        reasonScreen->reasonView()->setText(c.reason);
        reasonScreen->sendButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        hud = ui::HUD::HUDForView(*reasonScreen->view());
        ASSERT_TRUE(hud) << c.warning;
        EXPECT_EQ(hud->labelText(), c.warning);
        // A refused reason must leave the screen open, so that the member can correct the text.
        EXPECT_EQ(root->topViewController(), reasonScreen);
        advanceBy(3);
    }
    // This is the longest reason that passes: without the outer blank and line break it has 99
    // letters and one Chinese character, 100 characters in 102 bytes. A limit counted in bytes, or
    // before trimming, would refuse it.
    reasonScreen->reasonView()->setText(" " + std::string(99, 'a') + "摄\n");
    reasonScreen->sendButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    waitForCall("lbsgroup/joinGroupApplication", before + 2);
    // The reason screen has closed itself, and it is the feed that deals with the answer and
    // changes the button.
    EXPECT_EQ(root->topViewController(), screen);
    EXPECT_EQ(sent("lbsgroup/joinGroupApplication", "group_id"), "7002");
    EXPECT_EQ(sent("lbsgroup/joinGroupApplication", "reason"), std::string(99, 'a') + "摄");
    EXPECT_NE(sent("lbsgroup/joinGroupApplication", "log_info").find("atg-news"), std::string::npos);
    EXPECT_EQ(askingJoin->titleForState(ui::ControlStateNormal), KNNewsFeedNativeViewController::kGroupAppliedTitle);
    // Asking again: the server's refusal reaches the feed through the error callback.
    askingJoin->setTitle(std::string(KNNewsFeedNativeViewController::kGroupJoinTitle), ui::ControlStateNormal);
    screen->newsFeedTableCellActionIndex(27, card, 1, askingPage);
    advanceBy(1);
    const auto again = std::dynamic_pointer_cast<KNJoinGroupReasonController>(root->topViewController());
    ASSERT_TRUE(again);
    again->reasonView()->setText("再试一次");
    again->sendButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Three applications came before this one since the count was taken: two for 7001 and one for
    // 7002. The wait is therefore for the fourth.
    waitForCall("lbsgroup/joinGroupApplication", before + 3);
    hud = ui::HUD::HUDForView(*screen->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->labelText(), "你已经申请过加入该群组");
    // A refusal leaves the title alone, so the button keeps the join title it was given just
    // before.
    EXPECT_EQ(askingJoin->titleForState(ui::ControlStateNormal), KNNewsFeedNativeViewController::kGroupJoinTitle);
    advanceBy(3);
}

TEST_F(KNNewsFeedActionsTest, ANearbyGroupTheGroupTabHasNotListedSwapsTheChatButtonForAHint) {
    // Builds one place in the nested form the server uses, groups and then group_list, with a
    // record for each id.
    const auto place = [](std::initializer_list<int64_t> ids) {
        base::Array groups;
        for (const int64_t id : ids) {
            groups.push_back(base::Value(base::Dictionary{{"group_id", base::Value(id)}}));
        }
        return base::Value(base::Dictionary{
            {"groups", base::Value(base::Dictionary{{"group_list", base::Value(std::move(groups))}})}});
    };
    // Returns just the inner group list. The plain auto return type makes it a value of its own,
    // so it does not depend on the temporary place it was taken from.
    const auto answer = [&](std::initializer_list<int64_t> ids) {
        return place(ids).find("groups").find("group_list");
    };
    KCDataPersistenceAssistant::clearLBSGroupList();
    // An empty answer has nothing new, whatever is stored; the next line shows that without a
    // stored list any group is new.
    EXPECT_FALSE(KNNewsFeedNativeViewController::hasNewNearByLBSGroup(answer({})));
    EXPECT_TRUE(KNNewsFeedNativeViewController::hasNewNearByLBSGroup(answer({7001}))) << "no stored list";
    KCDataPersistenceAssistant::saveLBSGroupList(
        base::Value(base::Dictionary{{"data", base::Array{place({7001}), place({8001}), place({8002})}}}));
    // Group 8002 stands in the last of the three stored places, so the groups of every place must
    // be compared and not just those of the first.
    EXPECT_FALSE(KNNewsFeedNativeViewController::hasNewNearByLBSGroup(answer({7001, 8002})));

    // The place's whole degrees ask the server; its groups 7001 and 7002 are there, 7002 is new.
    ASSERT_TRUE(screen->locationManager()) << "the screen asks for a position when it loads";
    // The count is taken before the position is sent, so the wait below is for the question that
    // this position causes.
    const size_t before = callsOf(std::string(KNNewsFeedNativeViewController::kNearbyGroupsMethod));
    device::LocationManager::injectLocation({.latitude = 39.98, .longitude = 116.31});
    waitForCall(std::string(KNNewsFeedNativeViewController::kNearbyGroupsMethod), before);
    // The degrees are cut and not rounded: 39.98 is sent as "39", where rounding would give "40".
    EXPECT_EQ(sent(std::string(KNNewsFeedNativeViewController::kNearbyGroupsMethod), "latitude"), "39");
    EXPECT_EQ(sent(std::string(KNNewsFeedNativeViewController::kNearbyGroupsMethod), "longitude"), "116");
    EXPECT_FALSE(screen->locationManager()) << "one position a launch";
    // Having a hint button is not enough, it must also be placed in a view; the tap at the end
    // takes it out again.
    ASSERT_TRUE(runUntil([&] { return screen->nearbyGroupButton() && screen->nearbyGroupButton()->superview(); }));
    const auto chatButton = screen->navBar()->viewWithTag(KNNewsFeedNativeViewController::kNavChatButtonTag);
    ASSERT_TRUE(chatButton);
    // The chat button is made transparent and stays in the bar, which is how the tap below can
    // bring the same button back.
    EXPECT_EQ(chatButton->alpha(), 0);
    const auto bubble = screen->view()->viewWithTag(KNNewsFeedNativeViewController::kNearbyGroupTipTag);
    ASSERT_TRUE(bubble);
    ui::Snapshot::writePng(ui::Snapshot::screen(2), std::filesystem::current_path() / "feed_nearby_group_tip.png");
    // The extra 0.6 s leaves time for the fade after the bubble's own showing time.
    advanceBy(KNNewsFeedNativeViewController::kNearbyGroupTipSeconds + 0.6);
    // The bubble is still held by the test here, so it can be asked for its superview after the
    // screen has removed it.
    EXPECT_FALSE(bubble->superview()) << "the bubble fades away by itself";

    // A tap leads to the chat home's group list with a fresh list and brings the chat button back.
    bool groupsShown = false;
    const auto token =
        base::NotificationCenter::defaultCenter().addObserver(KNNewsFeedNativeViewController::kShowLBSGroupNotification,
                                                              [&](const base::Notification&) { groupsShown = true; });
    screen->nearbyGroupButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    runUntilIdle();
    EXPECT_TRUE(groupsShown);
    // A null value and an empty list both count as cleared. The stored groups have to go so that
    // the group list is fetched anew.
    EXPECT_TRUE(KCDataPersistenceAssistant::getLBSGroupList().isNull() ||
                KCDataPersistenceAssistant::getLBSGroupList().size() == 0);
    EXPECT_FALSE(screen->nearbyGroupButton()->superview());
    EXPECT_EQ(chatButton->alpha(), 1);
}

} // namespace
