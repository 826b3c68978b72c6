// The recommended feeds screen against the stand-in: rows built from a hot-photos card, where each cell action
// leads, the share and collect parameters, and a sent comment put into its row.

#include "KNClasses/NewsFeedCells/Kinds/KNNIntroduceFeedsViewController.h"

#include "KNClasses/Floors/GroupsShared/KNNLBSGroupRecommendedView.h"
#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPlace.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedVideoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/RichText/KNNElementIcon.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/TesselPage/KNNativePlugIn.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/NewsFeed/KNNCommentListController.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNHotPhotosView.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNSocialGraphicCell.h"
#include "KNClasses/NewsFeedCells/Module/NewsFeedCellsModule.h"
#include "KNClasses/Photos/PhotosRoutes.h"
#include "KNClasses/Tessel/TesselRoutes.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "platform/base/Json.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Event.h"
#include "platform/ui/HUD.h"
#include "tests/KNClasses/NewsFeed/FeedScreenFixture.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsFixture.h"
#include "tests/KNClasses/Places/PlacePageStandIn.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using feedtest::FeedScreenTest;

// Takes the place of the screens behind the routes and keeps the parameters it was opened with, so
// a test can still read them after the screen has been popped or dismissed.
class IntroduceFeedsOpened : public KNBaseViewController, public KNNavigationViewControllerDelegate {
public:
    void initWithParams(const base::Value& params) override { opened = params; }
    base::Value opened;
};

// The type is a parameter so that a test can offer good records on a card of the wrong kind.
// EXPECT_TRUE does not stop on unreadable JSON, which is why value_or supplies something to go on
// with.
std::shared_ptr<KNNSocialGraphicFeedItem> hotPhotosCard(std::string_view records, int32_t type = 1213) {
    const auto parsed = base::Json::read(records);
    EXPECT_TRUE(parsed);
    auto card = std::make_shared<KNNSocialGraphicFeedItem>(type);
    card->setTitle("热门照片");
    card->setNewsfeedrecords(parsed.value_or(base::Value()).asArray());
    return card;
}

// The order matters to the tests: the first record has an explanation and no voice, the second a
// voice and an empty explanation, and the third an empty tiny_url. Photo 7001 and user 200000002
// are expected from the first.
constexpr std::string_view kThreeRecords = R"([
  {"user_id": 200000002, "user_name": "李娜", "tiny_url": "http://img/h/2.jpg", "album_id": 990001,
   "album_name": "西湖", "explain": "断桥残雪", "img_thumb": "http://img/t/1.jpg", "photo_id": 7001},
  {"user_id": 200000003, "user_name": "张伟", "tiny_url": "http://img/h/3.jpg", "album_id": 990002,
   "album_name": "长城", "explain": "", "img_thumb": "http://img/t/2.jpg", "photo_id": 7002,
   "voice": {"voice_url": "http://voice/1.spx", "voice_length": 5, "voice_id": 31}},
  {"user_id": 200000004, "user_name": "王芳", "tiny_url": "", "album_id": 990003,
   "album_name": "雨", "explain": "窗外", "img_thumb": "http://img/t/3.jpg", "photo_id": 7003}
])";

std::shared_ptr<KNNNewsSharePhotoAttacheMent> introducePhoto(int64_t mediaId, int64_t ownerId = 0,
                                                             int64_t sourceId = 0) {
    auto photo = std::make_shared<KNNNewsSharePhotoAttacheMent>();
    photo->setMediaID(mediaId);
    photo->setSourceOwnerID(ownerId);
    photo->setSourceID(sourceId);
    return photo;
}

class KNNIntroduceFeedsViewControllerTest : public FeedScreenTest {
protected:
    // Cells and routes are registered before the screen is created, because its rows and actions
    // look them up. The closing presented() call is made for its side effect: it dismisses
    // whatever the launch may have left over the root, so each test starts with nothing presented.
    void SetUp() override {
        FeedScreenTest::SetUp();
        NewsFeedCellsModule::registerCells();
        NewsFeedCellsModule::registerTailCells();
        // A feed item's comment list comes from the feed.
        KNNCommentListController::registerClass();
        // Five routes share one class, so the class of an opened screen does not tell the
        // destination. The tests tell them apart by parameter names, such as "fid" for a person
        // and "pageId" for a page.
        for (const auto route : {PhotosRoutes::kPhoto.name, PhotosRoutes::kAlbum.name, HomeRoutes::kPageHome.name,
                                 TesselRoutes::kBlog.name, HomeRoutes::kUserHome.name}) {
            KNControllerFactory::registerControllerWithURL(
                std::string(route), KNControllerClass::of<IntroduceFeedsOpened>("IntroduceFeedsOpened"));
        }
        // The host lives in a shared object that outlasts the test, and the place test changes it,
        // so the old value is kept for TearDown.
        hostBefore = TesselSettings::shareInstance().defaultHost();
        KCMainUser::sharedInstance()->setSample(1);
        delegate = KSAppDelegate::create();
        app().launch(delegate);
        runUntilIdle();
        screen = KNNIntroduceFeedsViewController::withCardItem(hotPhotosCard(kThreeRecords));
        root = KNNavigationController::create(screen);
        delegate->setRootNavViewController(root);
        window->setRootViewController(root);
        runUntilIdle();
        presented();
    }
    // The host setting and the cell registry are shared by the whole process. Without this, a test
    // that ran later would find this one's host and cell classes. The saved host is optional, so
    // having had no host is restored too.
    void TearDown() override {
        TesselSettings::shareInstance().setDefaultHost(hostBefore);
        testsupport::unregisterFeedKindCells();
        for (const auto name : NewsFeedCellsModule::tailCellClassNames()) {
            KNNNewsFeedCell::unregisterCellClass(name);
        }
    }

    // Reads the parameters of the recording screen on top and pops it, so the next action starts
    // from the same stack. Any other top screen gives a null value and stays where it is; a test
    // that opens another kind of screen has to pop it itself.
    base::Value pushed() {
        advanceBy(1);
        const auto opened = std::dynamic_pointer_cast<IntroduceFeedsOpened>(root->topViewController());
        if (!opened) {
            return base::Value();
        }
        base::Value params = opened->opened;
        root->popViewControllerAnimated(false);
        return params;
    }
    // Returns the modal screen after dismissing it, so calls can follow one another without a
    // screen left over. The local pointer keeps the screen alive past the dismissal. A navigation
    // controller is unwrapped to its first screen, and null means that nothing was presented.
    std::shared_ptr<ui::ViewController> presented() {
        advanceBy(1);
        const auto shown = root->presentedViewController();
        if (shown) {
            root->dismissModalViewControllerAnimated(false);
            runUntilIdle();
        }
        if (const auto wrapper = std::dynamic_pointer_cast<ui::NavigationController>(shown)) {
            return wrapper->viewControllers().front();
        }
        return shown;
    }
    // A finger lifted on the page (the strip hands its touches to its pages on its own).
    void lift(ui::View& page) {
        // The page is called directly with an empty set of touches, so no hit testing takes part
        // and only the reaction to the end of a touch is checked.
        page.touchesEnded({}, ui::Event(ui::EventType::Touches, ui::EventSubtype::None, 0));
        runUntilIdle();
    }
    // Gives the names in buffer order. A record without an identifier differs from both skipped
    // names, so it stays in the list as an empty string and would make a comparison fail.
    static std::vector<std::string> identifiers() {
        std::vector<std::string> names;
        for (const auto& record : KNStatistician::sharedStatistican()->bufferedRecords()) {
            // Page views and picture timings are other screens' and the image cache's business.
            const auto identifier = record.find("identifier").asString();
            if (identifier != std::optional<std::string_view>("pageDispatch") &&
                identifier != std::optional<std::string_view>("loadImage")) {
                names.emplace_back(record.find("identifier").asString().value_or(""));
            }
        }
        return names;
    }

    std::optional<std::string> hostBefore;
    std::shared_ptr<KSAppDelegate> delegate;
    std::shared_ptr<KNNIntroduceFeedsViewController> screen;
    std::shared_ptr<KNNavigationController> root;
};

TEST_F(KNNIntroduceFeedsViewControllerTest, AHotPhotosCardBecomesPhotoRowsUnderItsTitle) {
    const auto feeds = screen->feedModel();
    ASSERT_EQ(feeds->rowCount(), 3u);
    EXPECT_EQ(screen->title(), "热门照片");
    // The rows as built, before a cell turns their photos into thumbnails.
    const auto built = KNNIntroduceFeedsViewController::takeOutDataFromPhotoItems(hotPhotosCard(kThreeRecords));
    // The call returns null when it refuses a card, so the pointer is tested before the size.
    ASSERT_TRUE(built && built->size() == 3u);
    const auto first = (*built)[0];
    const auto second = (*built)[1];
    EXPECT_EQ(first->type(), 701);
    // The rows get no feed id of their own. The comment test depends on this: its query has no
    // "cell_feed_id" for such a row.
    EXPECT_EQ(first->feedId(), 0);
    EXPECT_EQ(first->userId(), 200000002);
    EXPECT_EQ(first->albumName(), "西湖");
    ASSERT_EQ(first->photos().size(), 1u);
    EXPECT_EQ(first->photos()[0]->mediaID(), 7001);
    EXPECT_EQ(first->photos()[0]->mainUrl(), "http://img/t/1.jpg");
    ASSERT_TRUE(first->photoDescription());
    EXPECT_EQ(first->photoDescription()->richText(), "断桥残雪");
    // A record without a voice leaves the pointer null; it does not get an empty voice object.
    EXPECT_FALSE(first->voice());
    ASSERT_TRUE(second->voice()) << "a record's voice becomes the row's";
    EXPECT_EQ(second->voice()->voiceUrl(), std::optional<std::string>("http://voice/1.spx"));

    // The rows are drawn by the photo cell at their measured heights.
    const auto table = screen->tableView();
    ASSERT_TRUE(table);
    // The layout pass makes the table build its cells. The check that there are some keeps the
    // loop below from passing with nothing to look at.
    table->layoutIfNeeded();
    const auto cells = table->visibleCells();
    ASSERT_FALSE(cells.empty());
    for (const auto& cell : cells) {
        const auto photoCell = std::dynamic_pointer_cast<KNNPhotoNewsFeedCell>(cell);
        ASSERT_TRUE(photoCell);
        // The height is measured for cell type 4, while the card tests further down use type 2.
        // The type has to match the one the screen draws with, or the heights may differ.
        EXPECT_EQ(photoCell->frame().height(), KNNNewsFeedCell::cellHeight(table.get(), photoCell->newsFeedItem(), 4));
    }
    writePicture(*window, "introduce_feeds");

    // Any other card, or no card, gives no rows.
    EXPECT_FALSE(KNNIntroduceFeedsViewController::takeOutDataFromPhotoItems(hotPhotosCard(kThreeRecords, 1221)));
    // A card of the right type with no records is refused as well, and the result is null, not an
    // empty list.
    EXPECT_FALSE(KNNIntroduceFeedsViewController::takeOutDataFromPhotoItems(hotPhotosCard("[]")));
    // A screen made from an item it cannot take rows from is still usable: it has a model with no
    // rows and an empty title.
    const auto other = KNNIntroduceFeedsViewController::withCardItem(std::make_shared<KNNPhotoFeedItem>(701));
    EXPECT_EQ(other->feedModel()->rowCount(), 0u);
    EXPECT_EQ(other->title(), "");
}

TEST_F(KNNIntroduceFeedsViewControllerTest, PeoplePlacesPhotosAndAlbumsOpenWhereTheyShould) {
    // This one item is changed step by step through the test. Its album, photos and place stay set
    // for later steps, so moving a step can change what the following ones open.
    auto upload = std::make_shared<KNNPhotoFeedItem>(701);
    upload->setUserId(200000002);
    upload->setUserName("李娜");
    upload->setAlbumId("55");

    screen->newsFeedTableCellAction(0, upload);
    EXPECT_EQ(pushed()["fid"].asInt64(), 200000002);
    // A public page author opens the page home with the id's 32-bit value.
    upload->setUserId(600000123);
    screen->newsFeedTableCellAction(0, upload);
    EXPECT_EQ(pushed()["pageId"].asInt64(), 600000123);
    upload->setUserId(200000002);

    // Photos: none, one, two.
    screen->newsFeedTableCellAction(12, upload);
    EXPECT_FALSE(presented()) << "a photo item without photos opens nothing";
    upload->setPhotos({introducePhoto(71)});
    // Code 12 asks for the first photo and code 14 for the second. With only photo 71 on the item,
    // 14 opens nothing and 12 opens the viewer with pid 71.
    screen->newsFeedTableCellAction(14, upload);
    EXPECT_FALSE(presented()) << "one photo has no second";
    screen->newsFeedTableCellAction(12, upload);
    auto viewer = std::dynamic_pointer_cast<IntroduceFeedsOpened>(presented());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->opened["pid"].asInt64(), 71);
    EXPECT_TRUE(viewer->opened["shareId"].isNull());

    // The album by its id; a shared photo without one asks the stand-in which album holds it.
    screen->newsFeedTableCellAction(15, upload);
    base::Value album = pushed();
    // The item holds its album id as the text "55", and the route gets it as the number 55.
    EXPECT_EQ(album["aid"].asInt64(), 55);
    EXPECT_FALSE(album.contains("shareId"));
    auto shared = std::make_shared<KNNSharedPhotoFeedItem>(103);
    shared->setUserId(200000003);
    // The photo id 6100000001 does not fit in 32 bits, so the request below also shows that the id
    // is sent whole. The owner and the sharer are different people, which keeps the two ids apart
    // in the checks.
    shared->setAttachMent(introducePhoto(6100000001, 200000002, 5555));
    // The count is taken before the action, because waitForCall needs it to tell the new request
    // from earlier ones.
    const size_t before = callsOf("photos/get");
    screen->newsFeedTableCellAction(15, shared);
    waitForCall("photos/get", before);
    EXPECT_EQ(sent("photos/get", "pid"), "6100000001");
    album = pushed();
    // The item has no album id at this point, so 990001 can only come from the answer to the
    // lookup.
    EXPECT_EQ(album["aid"].asInt64(), 990001);
    EXPECT_EQ(album["shareId"].asInt64(), 5555);
    // shareId is the attachment's source id, 5555, and shareUid is the user who shared the photo,
    // 200000003, not its owner 200000002.
    EXPECT_EQ(album["shareUid"].asInt64(), 200000003);
    shared->setAlbumId(55);
    screen->newsFeedTableCellAction(15, shared);
    EXPECT_EQ(pushed()["aid"].asInt64(), 55);
    // With the album id set on the item there is nothing to look up, so the number of requests
    // stays at the one made before.
    EXPECT_EQ(callsOf("photos/get"), before + 1);

    // The place line: by pid, or the author's own place page; nothing without the web host.
    auto place = std::make_shared<KNNNewsFeedPlace>();
    place->setPid("abc");
    upload->setPlace(place);
    // The item already has its place here, so the missing host is the only reason why nothing
    // opens.
    TesselSettings::shareInstance().setDefaultHost(std::nullopt);
    screen->newsFeedTableCellAction(2, upload);
    advanceBy(1);
    EXPECT_EQ(root->topViewController(), screen);
    TesselSettings::shareInstance().setDefaultHost("m.kelvor.test");
    PlacePageStandIn::install();
    screen->newsFeedTableCellAction(2, upload);
    advanceBy(1);
    auto poi = std::dynamic_pointer_cast<PlacePageStandIn>(root->topViewController());
    ASSERT_TRUE(poi);
    // Finding the text from position 0 with result 0 is a prefix test; whatever follows the place
    // id in the address is left open.
    EXPECT_EQ(poi->urlString().rfind("http://m.kelvor.test/place/poi/abc", 0), 0u) << poi->urlString();
    root->popViewControllerAnimated(false);
    // With an empty pid the address is built from the author and the place id instead: user 7 and
    // place 42 give poi/7/42.
    place->setPid("");
    place->setPlaceId(42);
    upload->setUserId(7);
    screen->newsFeedTableCellAction(2, upload);
    advanceBy(1);
    poi = std::dynamic_pointer_cast<PlacePageStandIn>(root->topViewController());
    ASSERT_TRUE(poi);
    EXPECT_EQ(poi->urlString().rfind("http://m.kelvor.test/place/poi/7/42?no_feed=1&no_whisper=", 0), 0u)
        << poi->urlString();
    root->popViewControllerAnimated(false);

    // The comment list, and a delete that is only counted.
    screen->newsFeedTableCellAction(17, upload);
    advanceBy(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<KNNCommentListController>(root->topViewController()));
    root->popViewControllerAnimated(false);
    advanceBy(1);
    screen->newsFeedTableCellAction(8, screen->feedModel()->feedAtIndex(0));
    // The row stays in the model after the delete action.
    EXPECT_EQ(screen->feedModel()->rowCount(), 3u);
    EXPECT_EQ(identifiers(), std::vector<std::string>{"delete"});

    // Codes this screen does not answer, and no item.
    for (const int32_t code : {3, 4, 6, 9, 10, 22, 23}) {
        screen->newsFeedTableCellAction(code, upload);
        EXPECT_EQ(pushed(), base::Value()) << code;
        EXPECT_FALSE(presented()) << code;
    }
    screen->newsFeedTableCellAction(0, nullptr);
    EXPECT_EQ(pushed(), base::Value());
}

TEST_F(KNNIntroduceFeedsViewControllerTest, ShareAndCollectParametersFollowTheFeedKind) {
    // The second argument of shareParams picks the purpose: 0 builds the parameters for sharing
    // and 1 those for collecting. The kinds below differ in the prepared comment, the ids and the
    // type numbers.
    auto link = std::make_shared<KNNSharedLinkFeedItem>(107);
    link->setUserName("李娜");
    base::Dictionary params = screen->shareParams(*link, 0);
    EXPECT_EQ(params.find("forward_comment").asString(), "//李娜: ");
    EXPECT_EQ(params.find("feedTypeIsShare").asInt64(), 1);
    EXPECT_EQ(params.find("source_type").asInt64(), 6);
    EXPECT_EQ(params.find("publishertype").asInt64(), 5);

    auto blog = std::make_shared<KNNSharedBlogFeedItem>(102);
    blog->setUserName("李娜");
    params = screen->shareParams(*blog, 0);
    // The key is there with an empty text: a shared blog gets no "//name: " prefix, although its
    // user name is set just as it was for the link.
    EXPECT_EQ(params.find("forward_comment").asString(), "");
    EXPECT_FALSE(params.contains("feedTypeIsShare"));

    auto status = std::make_shared<KNNSimpleFeedItem>(503);
    status->setUserName("张伟");
    // One id serves both purposes under different keys: 321 is "forward_doing_id" when sharing and
    // "id" when collecting. The author's id likewise moves from "forward_owner_id" to "uid".
    status->setFeedSourceId(321);
    status->setUserId(200000003);
    params = screen->shareParams(*status, 0);
    EXPECT_EQ(params.find("forward_comment").asString(), "转自张伟");
    EXPECT_EQ(params.find("forward_doing_id").asInt64(), 321);
    EXPECT_EQ(params.find("forward_owner_id").asInt64(), 200000003);
    // The collecting keys must stay out of the share parameters; the call with 1 further down is
    // the one that adds them.
    EXPECT_FALSE(params.contains("id"));
    EXPECT_FALSE(params.contains("collection_type"));
    EXPECT_TRUE(params.contains("misc"));
    params = screen->shareParams(*status, 1);
    EXPECT_EQ(params.find("id").asInt64(), 321);
    EXPECT_EQ(params.find("uid").asInt64(), 200000003);
    EXPECT_EQ(params.find("collection_type").asString(), "状态");
    EXPECT_EQ(params.find("type").asInt64(), 1);

    // The class is the same as for the link above but the type is 8001, and publishertype changes
    // from 5 to 13. The type number decides, not the class.
    auto media = std::make_shared<KNNSharedLinkFeedItem>(8001);
    media->setOrginalLinkUrl(std::string("http://news.example/1"));
    media->setPhotoUrl("http://img/news/1.jpg");
    params = screen->shareParams(*media, 0);
    EXPECT_EQ(params.find("publishertype").asInt64(), 13);
    EXPECT_EQ(params.find("url").asString(), "http://news.example/1");
    EXPECT_EQ(params.find("thumb_url").asString(), "http://img/news/1.jpg");
    EXPECT_FALSE(params.contains("desc")) << "an empty description is left out";

    auto album = std::make_shared<KNNSharedPhotoFeedItem>(104);
    // For one and the same album item the author's id picks the source type: the page author
    // 600000123 gives 136 and the person 200000002 gives 8.
    album->setUserId(600000123);
    EXPECT_EQ(screen->shareParams(*album, 0).find("source_type").asInt64(), 136);
    album->setUserId(200000002);
    EXPECT_EQ(screen->shareParams(*album, 0).find("source_type").asInt64(), 8);

    // Collecting counts a "store" record; sharing opens the publisher over the screen.
    screen->newsFeedTableCellAction(7, status);
    EXPECT_EQ(identifiers(), std::vector<std::string>{"store"});
    screen->newsFeedTableCellAction(5, screen->feedModel()->feedAtIndex(0));
    advanceBy(1);
    // The publisher is looked for on the delegate's own modal stack and not through presented(),
    // which looks only at the root. It is dismissed afterwards through the delegate too.
    EXPECT_FALSE(delegate->modalStack()->viewControllers().empty()) << "the share publisher opens";
    delegate->dismissAllModelViewControllersWithAnimation(0);
    advanceBy(1);
}

TEST_F(KNNIntroduceFeedsViewControllerTest, ACommentOpensTheBarAndASentOneShowsInItsRow) {
    const auto row = screen->feedModel()->feedAtIndex(0);
    // The frame tells the bar where the row is. It starts at y 120 and is 200 high, so offset_top
    // is 120 and offset_bottom is 120 + 200 = 320.
    screen->newsFeedTableCellActionCellFrame(4, row, {0, 120, 320, 200});
    ASSERT_TRUE(screen->plugin() && screen->plugin()->miniPublisher());
    const base::Dictionary& query = screen->plugin()->miniPublisher()->query();
    EXPECT_EQ(query.find("comment_type").asInt64(), 13);
    EXPECT_EQ(query.find("offset_top").asInt64(), 120);
    EXPECT_EQ(query.find("offset_bottom").asInt64(), 320);
    EXPECT_EQ(query.find("uid").asInt64(), 200000002);
    EXPECT_FALSE(query.contains("cell_feed_id")) << "the card's rows have no feed id";
    EXPECT_EQ(screen->statisticalParams().find("identifier").asString(), "reply");

    // A send from a row without a feed id is only counted, with the friends picked in the bar's @-picker.
    const base::Value picked(base::Array{base::Value(base::Dictionary{{"200000003", "王芳"}})});
    screen->plugin()->miniPublisher()->atFriendFinished(&picked, true);
    screen->onClickMiniPublisherSendButton(base::Dictionary{{"content", "好看"}}, query);
    // The friends are counted before the reply itself, so the "at" record is at the front of the
    // buffer, and its "expand" holds the picked user's id.
    EXPECT_EQ(identifiers(), (std::vector<std::string>{"at", "reply"}));
    EXPECT_EQ(KNStatistician::sharedStatistican()->bufferedRecords().front().find("expand").asString(), "200000003");
    // The picked friends are cleared by the send; otherwise they would be counted again with the
    // next comment.
    EXPECT_TRUE(screen->atFriendsInfo().empty());

    // An item with a feed id and two comments shows the first old one and the new one.
    auto status = std::make_shared<KNNSimpleFeedItem>(503);
    status->setFeedId(9001);
    auto older = std::make_shared<KNNNewsFeedComment>();
    older->setName("first");
    auto newer = std::make_shared<KNNNewsFeedComment>();
    newer->setName("second");
    status->setComments(KNNNewsFeedFooterParts::Comments{older, newer});
    status->setCommentsCount(2);
    // The item goes straight into the model's list, because the send looks for the row by
    // "cell_feed_id" and has to find 9001 there.
    screen->feedModel()->resultAry().emplace_back(KNNFeedItemPtr(status));
    // The new comment takes its author's name from the logged-in user, so the name is set before
    // the send.
    KCMainUser::sharedInstance()->setUserName(std::string("王小明"));
    screen->onClickMiniPublisherSendButton(
        base::Dictionary{{"content", "先听这个这是一条语音评论。"}, {"voice_url", "http://voice/c.spx"}},
        base::Dictionary{{"cell_feed_id", base::Value(int64_t{9001})}});
    ASSERT_TRUE(status->comments());
    // The list stays at two: the older comment is kept, and the new one takes the place of
    // "second". The total is a separate number and goes from 2 to 3.
    ASSERT_EQ(status->comments()->size(), 2u);
    EXPECT_EQ(status->comments()->front(), older);
    const auto& sent = status->comments()->back();
    EXPECT_EQ(sent->name(), "王小明");
    ASSERT_TRUE(sent->voice());
    // The fixed sentence at the end of the content is cut off, leaving 先听这个, and the author's name
    // with a colon is put in front.
    EXPECT_EQ(sent->content()->richText(), "王小明: 先听这个") << "a voice comment drops the note for old clients";
    EXPECT_EQ(status->commentsCount(), 3);
    // The comment made by the send points back to the item it belongs to.
    EXPECT_EQ(sent->feedItem(), status);

    // A whispered comment: the lock sits after the name, or at the start of the next line, never past the width.
    const double width = gfx::Screen::size().width - 72;
    bool wrapped = false;
    // The name grows one letter at a time, so the lock passes the end of the line at some step
    // whatever the exact letter width. Each send replaces the second comment, so back() is the one
    // just made.
    for (int letters = 1; letters <= 40; ++letters) {
        KCMainUser::sharedInstance()->setUserName(std::string(static_cast<size_t>(letters), 'W'));
        screen->onClickMiniPublisherSendButton(
            base::Dictionary{{"content", "嘘"}},
            base::Dictionary{{"cell_feed_id", base::Value(int64_t{9001})}, {"whisper", base::Value(int64_t{1})}});
        const auto& data = status->comments()->back()->content()->richData();
        // The text must have at least three pieces, with the name first and the lock at index 1;
        // the size check guards that access.
        ASSERT_TRUE(data && data->size() >= 3);
        const auto lock = std::dynamic_pointer_cast<KNNElementIcon>((*data)[1]);
        ASSERT_TRUE(lock) << letters;
        EXPECT_LE(lock->frame().x() + lock->frame().width(), width) << letters;
        // A lock at x 0 counts as wrapped only when it is also lower than 2 points, which tells a
        // new line from the start of the first one.
        wrapped = wrapped || (lock->frame().x() == 0 && lock->frame().y() > 2);
    }
    // Without this check the loop could pass with the lock on the first line every time and the
    // wrapping never tried.
    EXPECT_TRUE(wrapped) << "a long enough name pushes the lock to the next line";
    EXPECT_EQ(status->comments()->front(), older);
}

// Records which page of a card reported what.
class IntroduceFeedsCardScreen : public testsupport::FeedCellsScreen {
public:
    // Keeps the code and index of every report in order, but only the latest item and view.
    bool newsFeedTableCellActionIndex(int32_t code, const KNNFeedItemPtr& data, int32_t index,
                                      const std::shared_ptr<ui::View>& view) override {
        indexed.push_back({code, index});
        last = data;
        lastView = view;
        return true;
    }
    std::vector<std::pair<int32_t, int32_t>> indexed;
    std::shared_ptr<ui::View> lastView;
};

TEST_F(KNNIntroduceFeedsViewControllerTest, HotPhotoPagesOpenThePhotoAndTheLastOneTheRecommendedFeeds) {
    auto card = hotPhotosCard(kThreeRecords);
    card->setFeedId(9100000000049);
    // The card has three records but shows two of them as pages. The closing page makes up the
    // third, and the list it opens is still expected to have all three rows.
    card->setIndexRecordCount(2);
    // The identifier is optional and is used without a check, so the cell classes have to be
    // registered first, as SetUp does.
    auto cell = KNNNewsFeedCell::cellWithObject(card, 2, *KNNNewsFeedCell::cellIdentifier(card));
    cell->setFrame({0, 100, 320, KNNNewsFeedCell::cellHeight(nullptr, card, 2)});
    cell->setObject(card);
    window->addSubview(cell);
    window->layoutIfNeeded();
    const auto strip = std::dynamic_pointer_cast<KNNSocialGraphicCell>(cell)->newsFeedView();
    std::vector<std::shared_ptr<KNNHotPhotosView>> pages;
    // The strip may hold other views as well; the cast picks out the photo pages and keeps their
    // order, which the indexes below depend on.
    for (const auto& view : strip->subviews()) {
        if (auto page = std::dynamic_pointer_cast<KNNHotPhotosView>(view)) {
            pages.push_back(page);
        }
    }
    ASSERT_EQ(pages.size(), 3u) << "two shown records and the closing page";
    // On a 320-point screen the pages are 267 apart and the first starts 10 left of the strip.
    EXPECT_EQ(pages[0]->frame().x(), -10);
    EXPECT_EQ(pages[1]->frame().x(), 257);
    EXPECT_FALSE(pages[0]->voiceIcon());
    ASSERT_TRUE(pages[1]->voiceIcon()) << "the second record has a voice";
    EXPECT_EQ(pages[1]->voiceIcon()->frame(), (gfx::Rect{26, 9, 24, 24}));
    // The label shows the album name, 西湖, although this record also has an explanation, 断桥残雪.
    EXPECT_EQ(pages[0]->explainLabel()->text(), "西湖");
    EXPECT_EQ(pages[0]->fromNameLabel()->text(), "来自:李娜");
    EXPECT_TRUE(pages[2]->isEnd());
    EXPECT_EQ(pages[2]->moreLabel()->text(), "更多内容");
    writePicture(*window, "hot_photos_card");

    // A record page opens its photo over everything.
    lift(*pages[0]);
    auto viewer = std::dynamic_pointer_cast<IntroduceFeedsOpened>(presented());
    ASSERT_TRUE(viewer);
    // User and photo id both come from the page's own record, the first one in the list.
    EXPECT_EQ(viewer->opened["uid"].asInt64(), 200000002);
    EXPECT_EQ(viewer->opened["pid"].asInt64(), 7001);

    // The closing page pushes the recommended feeds of the whole card.
    lift(*pages[2]);
    advanceBy(1);
    const auto feeds = std::dynamic_pointer_cast<KNNIntroduceFeedsViewController>(root->topViewController());
    ASSERT_TRUE(feeds);
    EXPECT_EQ(feeds->feedModel()->rowCount(), 3u);
    // One click on a photo (last extra "1") and one on the closing page ("3"), both naming the card.
    std::multiset<std::string> clicks;
    for (const auto& record : KNStatistician::sharedStatistican()->bufferedRecords()) {
        if (record.find("identifier").asString() == std::optional<std::string_view>("hotFeedClick")) {
            // The card's feed id is written as text and is too large for 32 bits, so a shortened
            // id would show here.
            EXPECT_EQ(record.find("extra2").asString(), "9100000000049");
            clicks.insert(std::string(record.find("extra4").asString().value_or("")));
        }
    }
    EXPECT_EQ(clicks, (std::multiset<std::string>{"1", "3"}));
}

TEST_F(KNNIntroduceFeedsViewControllerTest, GroupPagesReportJoinOpenAndChatWithTheirIndex) {
    // The two records differ on purpose: the first has a picture, an explanation and type 0, while
    // the second has neither picture nor explanation and has type 1. One card thus covers both the
    // full and the bare page.
    auto parsed =
        base::Json::read(R"([{"user_id": 7001, "user_name": "北大校友", "main_url": "http://img/group/7001.png",
                                        "explanation": "海淀区", "type": 0},
                                       {"user_id": 7002, "user_name": "跑步", "type": 1}])");
    ASSERT_TRUE(parsed);
    auto card = std::make_shared<KNNSocialGraphicFeedItem>(1216);
    card->setTitle("推荐小组");
    card->setNewsfeedrecords(parsed->asArray().toArray());
    auto cardScreen = std::make_shared<IntroduceFeedsCardScreen>();
    auto cell = KNNNewsFeedCell::cellWithObject(card, 2, *KNNNewsFeedCell::cellIdentifier(card));
    cell->setFrame({0, 100, 320, KNNNewsFeedCell::cellHeight(nullptr, card, 2)});
    cell->setNewsFeedTableCellDelegate(cardScreen);
    cell->setObject(card);
    window->addSubview(cell);
    window->layoutIfNeeded();
    const auto strip = std::dynamic_pointer_cast<KNNSocialGraphicCell>(cell)->newsFeedView();
    ASSERT_EQ(strip->subviews().size(), 2u);
    const auto first = std::dynamic_pointer_cast<KNNLBSGroupRecommendedView>(strip->subviews()[0]);
    const auto second = std::dynamic_pointer_cast<KNNLBSGroupRecommendedView>(strip->subviews()[1]);
    ASSERT_TRUE(first && second);
    // The pages are 270 wide, and the second one starts at 278, which is one page width plus 8.
    EXPECT_EQ(second->frame(), (gfx::Rect{278, 0, 270, 80}));
    EXPECT_EQ(first->content()->text(), "海淀区");
    ASSERT_TRUE(first->imageView());
    EXPECT_EQ(second->nameLabel()->text(), "跑步");
    EXPECT_EQ(second->type(), 1);
    EXPECT_FALSE(second->imageView()) << "no picture, no empty view";
    EXPECT_FALSE(second->content()) << "no description, no empty label";
    writePicture(*window, "group_card");

    // The button's title decides its code; a tap elsewhere opens the group.
    second->attentionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Button and touch are the same as before; only the title changes, and that alone turns code
    // 27 into 29.
    second->attentionButton()->setTitle(std::string(KNNLBSGroupRecommendedView::kChatTitle), ui::ControlStateNormal);
    second->attentionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    lift(*second);
    // The order follows the steps above: the join click, the chat click, then the tap on the page.
    // The index is 1 each time, because all three came from the second record.
    EXPECT_EQ(cardScreen->indexed, (std::vector<std::pair<int32_t, int32_t>>{{27, 1}, {29, 1}, {28, 1}}));
    EXPECT_EQ(cardScreen->last, card);
    EXPECT_EQ(cardScreen->lastView, second);

    // Only a success marks the card applied, and an applied card's button reports nothing.
    first->handleDealResult(0);
    // A result of 0 leaves the button with its first title, so the group can still be joined.
    EXPECT_EQ(first->attentionButton()->titleForState(ui::ControlStateNormal), "加入");
    first->handleDealResult(1);
    EXPECT_EQ(first->attentionButton()->titleForState(ui::ControlStateNormal), "已申请");
    EXPECT_FALSE(first->attentionButton()->isEnabled());
    // The action is called directly, past the disabled button, to check that the action itself
    // also refuses once the card is applied.
    first->attentionButtonAction();
    EXPECT_EQ(cardScreen->indexed.size(), 3u);

    // A record gone from the item reports nothing; past the records there is no card.
    card->setNewsfeedrecords(base::Array{parsed->asArray()[0]});
    lift(*second);
    EXPECT_EQ(cardScreen->indexed.size(), 3u);
    // The same limit holds when a page is made: index 1 with one record gives null, and so does a
    // missing item.
    EXPECT_FALSE(KNNLBSGroupRecommendedView::initWithItem(card, 1));
    EXPECT_FALSE(KNNLBSGroupRecommendedView::initWithItem(nullptr, 0));
}

TEST_F(KNNIntroduceFeedsViewControllerTest, ALinkInATextOpensThePageTheServerNamesElseItself) {
    const size_t before = callsOf("place/getEventPageInfo");
    screen->attributedLabelLinkAction("http://t.kelvor.test/e/spring");
    // The progress view is checked before waiting for the request, while the answer is still
    // outstanding.
    EXPECT_TRUE(ui::HUD::HUDForView(*screen->tableView())) << "the lookup shows its progress";
    waitForCall("place/getEventPageInfo", before);
    EXPECT_EQ(sent("place/getEventPageInfo", "min_url"), "http://t.kelvor.test/e/spring");
    EXPECT_EQ(sent("place/getEventPageInfo", "lat"), "0");
    // waitForCall only sees that the request went out; settling lets the answer be handled, so the
    // progress view is gone and the page is up before they are checked.
    settle();
    EXPECT_FALSE(ui::HUD::HUDForView(*screen->tableView()));
    auto page = std::dynamic_pointer_cast<KNTesWebViewController>(presented());
    ASSERT_TRUE(page);
    // The link had /e/spring in it, so an address with /event/spring must come from the server's
    // answer.
    EXPECT_NE(page->urlString().find("/event/spring"), std::string::npos) << page->urlString();

    // A link the server does not know opens as it is.
    screen->attributedLabelLinkAction("http://t.kelvor.test/e/none");
    // This is the second lookup of the test, so the wait starts from one call more than the count
    // taken at the beginning.
    waitForCall("place/getEventPageInfo", before + 1);
    settle();
    page = std::dynamic_pointer_cast<KNTesWebViewController>(presented());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlString().rfind("http://t.kelvor.test/e/none", 0), 0u) << page->urlString();
}

TEST_F(KNNIntroduceFeedsViewControllerTest, SharedOwnersBlogsVideosAndLinksOpenTheirScreens) {
    // The owner of a shared blog; a shared blog's title opens the shared post, a blog its own.
    auto sharedBlog = std::make_shared<KNNSharedBlogFeedItem>(102);
    // The owner and the sharer have different ids, so the next check shows that code 1 leads to
    // the owner 200000003 and not to the sharer 200000002.
    sharedBlog->setSourceOwnerID(200000003);
    sharedBlog->setSourceUserName("张伟");
    sharedBlog->setFeedSourceId(880001);
    sharedBlog->setUserId(200000002);
    screen->newsFeedTableCellAction(1, sharedBlog);
    EXPECT_EQ(pushed()["fid"].asInt64(), 200000003);
    screen->newsFeedTableCellAction(18, sharedBlog);
    base::Value reader = pushed();
    EXPECT_EQ(reader["blogId"].asInt64(), 880001);
    EXPECT_EQ(reader["type"].asInt64(), 102);
    auto blog = std::make_shared<KNNBlogFeedItem>(601);
    // A blog's own post id is in its source id, while the shared blog above keeps the post in its
    // feed source id. The values 880002 and 880001 show which one was read.
    blog->setSourceID(880002);
    screen->newsFeedTableCellAction(18, blog);
    EXPECT_EQ(pushed()["blogId"].asInt64(), 880002);
    screen->newsFeedTableCellAction(18, std::make_shared<KNNNewsFeedItemBase>(503));
    EXPECT_EQ(pushed(), base::Value()) << "a status has no blog";

    // A video opens its page over everything; a link opens as it is when its host has no screen of its own.
    auto video = std::make_shared<KNNSharedVideoFeedItem>(110);
    video->setVideoLinkUrl("http://video.example/v/1");
    screen->newsFeedTableCellAction(16, video);
    auto page = std::dynamic_pointer_cast<KNTesWebViewController>(presented());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlString().rfind("http://video.example/v/1", 0), 0u) << page->urlString();
    auto link = std::make_shared<KNNSharedLinkFeedItem>(107);
    // The address contains a space, which cannot stand in a URL as it is, so the check below
    // compares only the part before it.
    link->setLinkUrl("http://news.example/a b");
    screen->newsFeedTableCellAction(13, link);
    page = std::dynamic_pointer_cast<KNTesWebViewController>(presented());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlString().rfind("http://news.example/a", 0), 0u) << page->urlString();
    // Link and class stay the same and only the type number changes, so it is the type that
    // decides whether code 13 opens anything.
    link->setType(2012);
    screen->newsFeedTableCellAction(13, link);
    EXPECT_FALSE(presented()) << "only link kinds open links";
}

} // namespace
