// The comment bar on the screens that keep it at the bottom (photo viewer, album screen, blog reader, comment
// list) and fully hidden under the photo viewer's hidden overlays; the least photo viewer and album screen that
// host it, against the stand-in: a photo by id, an album's page, paging and a comment on the shown photo.

#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"
#include "tests/KNClasses/Publishing/PhotoViewerFixture.h"

#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerInitInfo.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/NewsFeed/FeedToolBar/KNFeedCommentToolBar.h"
#include "KNClasses/Photos/Module/PhotosModule.h"
#include "KNClasses/Photos/Viewer/KNAlbumWaterViewController.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"

#include "platform/base/UserDefaults.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Snapshot.h"

#include "platform/ui/TapGestureRecognizer.h"
#include "tests/support/Settle.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using publishtest::PublisherTest;

constexpr int64_t kLina = 200000002;
// The id is also written out as text in this file: the like group "photo_6100000001" in likedPhoto
// and the caption "照片6100000001" in the viewer test. A change here has to be made in those strings
// as well.
constexpr int64_t kFirstPhoto = 6100000001;
// 李娜's album of 24 photos in the home world.
constexpr int64_t kSeasonsAlbum = 8200000000201;

// Screens that stand for the blog reader and the comment list: the bar knows them by their class names only.
class PhotoViewersBlogReader : public KNBaseViewController {};
class PhotoViewersCommentList : public KNBaseViewController {};
// This class gets no factory registration of its own. It counts as a comment list only through its
// base class, so its case fails if the bar compares exact classes instead of accepting derived
// ones.
class PhotoViewersGossipList : public PhotoViewersCommentList {};

// The top of a view as the screen shows it now, mid-animation included.
double photoViewersShownTop(const ui::View& view) {
    // The presentation layer holds the values of the running animation, while the view's frame
    // already holds the final ones. A layer's position is that of its anchor point, so the top
    // lies above it by height times anchor: position 400, height 300 and anchor 0.5 give 400 - 150
    // = 250. The result is in the superview's coordinates, like frame().
    const ui::LayerProperties shown = view.layer()->presentation();
    return shown.position.y - shown.bounds.height() * shown.anchorPoint.y;
}

// Extends the publisher fixture with ways to bring up a screen or a bar in a known state. The
// helpers return only after the screen has settled, so a test can read frames and queries straight
// away. Screens go through the app delegate's modal stack, which is also where a test has to
// dismiss them if it presents more than one.
class PhotoViewersTest : public PublisherTest {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        // The last input type lives in the user defaults and so outlasts a bar. Without this
        // removal, a voice choice made in one test could start the next test's bar in voice input,
        // and inputTypeChange() would then switch it the other way.
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KNMiniPublisherView::kLastInputTypeKey);
        KNFeedCommentToolBar::install();
        PhotosModule::registerViewers();
    }
    ~PhotoViewersTest() override {}

    // The screen on the delegate's modal stack, as the root of a navigation controller without its bar.
    void present(const std::shared_ptr<ui::ViewController>& screen) {
        // The bar is hidden without animation and before presenting, so the screen's bounds are
        // not changed by a navigation bar sliding away while a test measures against them.
        auto wrapper = KNNavigationController::create(screen);
        wrapper->setNavigationBarHidden(true, false);
        KSAppDelegate::sharedInstance()->presentModelViewController(wrapper, KSModalViewStack::kNone);
        settle();
    }
    std::shared_ptr<KNPhotoViewController> openPhoto(int64_t uid, int64_t pid) {
        auto viewer = KNBaseViewController::make<KNPhotoViewController>();
        // The ids go in as decimal strings, not as integers, so opening a photo this way also
        // covers their conversion: the tests later read the same pid back from the bar's query as
        // an integer.
        viewer->initWithParams(base::Value(base::Dictionary{{"uid", base::Value(std::to_string(uid))},
                                                            {"pid", base::Value(std::to_string(pid))},
                                                            {"noWhisper", base::Value("")}}));
        present(viewer);
        // Waiting for this call and settling afterwards means that the surrounding photos have
        // been answered for. Tests rely on it when they read the model's count or the "1/3" label
        // right after opening.
        waitForCall("photos/getAround");
        settle();
        return viewer;
    }
    std::shared_ptr<KNAlbumWaterViewController> openAlbum(int64_t uid, int64_t aid) {
        auto screen = KNBaseViewController::make<KNAlbumWaterViewController>();
        screen->initWithParams(base::Value(base::Dictionary{{"uid", base::Value(std::to_string(uid))},
                                                            {"aid", base::Value(std::to_string(aid))},
                                                            {"noWhisper", base::Value("")}}));
        // Unlike present(), this leaves the navigation bar as the controller shows it. The extra
        // second after the answer gives the comment bar time to slide in, which the album test
        // checks through the presentation layer.
        auto wrapper = KNNavigationController::create(screen);
        KSAppDelegate::sharedInstance()->presentModelViewController(wrapper, KSModalViewStack::kNone);
        settle();
        waitForCall("photos/get");
        advanceBy(1);
        settle();
        return screen;
    }
    // A dark bar as the photo viewer places it, in the screen's view.
    std::shared_ptr<KNMiniPublisherView> barIn(ui::ViewController& screen, int commentType = 13) {
        const gfx::Rect host = screen.view()->bounds();
        // Only the visible height stands above the screen's lower edge; the rest of the bar hangs
        // below it. With a visible height of 44 and a full height of 303, a host 480 high gets a
        // bar from 436 to 739, and raising the bar brings the hidden part into view.
        auto bar = KNMiniPublisherView::create(gfx::Rect(0, host.height() - KNPhotoViewController::kBarVisibleHeight,
                                                         host.width(), KNPhotoViewController::kBarHeight),
                                               commentType, true, true);
        screen.view()->addSubview(bar);
        return bar;
    }
    static base::Dictionary likedPhoto() {
        // Despite the method's name the like object says not yet liked, with four likes. It is
        // built anew on every call, so a bar that changes its copy cannot affect the next case.
        return base::Dictionary{{"uid", base::Value(kLina)},
                                {"pid", base::Value(kFirstPhoto)},
                                {"like", base::Value(base::Dictionary{{"gid", base::Value("photo_6100000001")},
                                                                      {"is_like", base::Value(int64_t{0})},
                                                                      {"like_count", base::Value(int64_t{4})}})}};
    }
};

TEST_F(PhotoViewersTest, OnlyTheFourBottomScreensKeepTheBarWhereItIs) {
    KNControllerFactory::registerClass(KNControllerClass::of<PhotoViewersBlogReader>("KNNBlogViewController"));
    KNControllerFactory::registerClass(KNControllerClass::of<PhotoViewersCommentList>("KNNCommentListController"));
    struct Case {
        const char* host;
        std::shared_ptr<ui::ViewController> screen;
        bool bottomState;
    };
    const Case cases[] = {
        {"photo viewer", KNBaseViewController::make<KNPhotoViewController>(), true},
        {"album screen", KNBaseViewController::make<KNAlbumWaterViewController>(), true},
        {"blog reader", KNBaseViewController::make<PhotoViewersBlogReader>(), true},
        {"comment list", KNBaseViewController::make<PhotoViewersCommentList>(), true},
        {"a kind of comment list", KNBaseViewController::make<PhotoViewersGossipList>(), true},
        {"other", KNBaseViewController::make<KNBaseViewController>(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        auto holder = std::make_shared<ui::View>(c.screen->view()->bounds());
        c.screen->view()->addSubview(holder);
        auto bar = KNMiniPublisherView::create(gfx::Rect(0, 0, 320, 307), 4, base::Dictionary(), false);
        // Found up the responder chain, however deep the bar sits in the screen's view.
        holder->addSubview(bar);
        EXPECT_EQ(bar->supportBottomState(), c.bottomState);
        // Taking the bar out cuts the responder chain to the screen. If it stayed in the view, the
        // second check would be answered by the chain again and would say nothing about the parent
        // control.
        bar->removeFromSuperview();
        // Out of any view, the screen it was given stands for its host.
        bar->setParentControl(c.screen);
        EXPECT_EQ(bar->supportBottomState(), c.bottomState);
    }
}

TEST_F(PhotoViewersTest, TheCollapsedBarStandsAtItsToolBarOrGoesBelowWhenFullyHidden) {
    auto host = KNBaseViewController::make<KNPhotoViewController>();
    present(host);
    const double bottom = host->view()->bounds().height();
    struct Case {
        bool toolBar;
        bool fullHide;
        double top;
    };
    const Case cases[] = {
        {true, false, bottom - KNMiniPublisherView::kBlackRowHeight},
        {true, true, bottom},
        {false, false, bottom - KNPhotoViewController::kBarVisibleHeight},
        {false, true, bottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tool bar " << c.toolBar << ", fully hidden " << c.fullHide);
        auto bar = barIn(*host);
        bar->setNeedShowToolBar(c.toolBar);
        bar->resetQuery(likedPhoto());
        bar->buildCommentToolBar(likedPhoto().find("like"));
        // Full hiding is set before the bar is opened for writing. It decides where the bar rests
        // once collapsed, not whether it can rise, so the same check for the raised position
        // applies to all four cases.
        bar->setFullHideState(c.fullHide);
        settle();
        // The visible height is that of the collapsed row even in the two fully hidden cases. It
        // describes the bar's row and is not the part of the bar that is on the screen at the
        // moment.
        EXPECT_EQ(bar->visibleHeight(), KNMiniPublisherView::kBlackRowHeight);
        tap(*bar->growingTextView());
        advanceBy(0.5);
        settle();
        ASSERT_TRUE(bar->isSendState());
        const double raised = photoViewersShownTop(*bar);
        // Coordinates grow downwards, so a raised bar has the smaller top. The wide distance to
        // the bottom also gives the way down enough length for the check at half time to see the
        // bar between its two ends.
        ASSERT_LT(raised, bottom - 216);

        bar->pullViewDown();
        // Half the duration catches the animation under way; the full duration added below then
        // takes the clock to one and a half times its length, safely past the end.
        advanceBy(KNMiniPublisherView::kCollapseDuration / 2);
        // The frame jumps to its goal as soon as the animation begins, so it must be exact already
        // at half time. The presentation top, by contrast, must lie strictly between the raised
        // and the final position.
        EXPECT_EQ(bar->frame().y(), c.top);
        EXPECT_GT(photoViewersShownTop(*bar), raised) << "on its way down";
        EXPECT_LT(photoViewersShownTop(*bar), c.top);
        advanceBy(KNMiniPublisherView::kCollapseDuration);
        settle();
        EXPECT_DOUBLE_EQ(photoViewersShownTop(*bar), c.top);
        if (c.toolBar) {
            EXPECT_FALSE(bar->commentToolBar()->isHidden());
        }
        // The cases share one host. Each bar is taken out so that the next case measures and taps
        // a bar that is alone in the view.
        bar->removeFromSuperview();
    }
}

TEST_F(PhotoViewersTest, FullyHiddenTheBarStillKeepsAVoiceRowChosenWhileTyping) {
    auto host = KNBaseViewController::make<KNPhotoViewController>();
    present(host);
    const double bottom = host->view()->bounds().height();
    // A person's photo: voice may be chosen, and its whisper box stays in sight with it.
    auto bar = barIn(*host, 13);
    bar->setNeedShowToolBar(true);
    bar->resetQuery(likedPhoto());
    bar->buildCommentToolBar(likedPhoto().find("like"));
    bar->setFullHideState(true);
    tap(*bar->growingTextView());
    advanceBy(0.5);
    settle();
    ASSERT_TRUE(bar->isMiniPublishShow());

    // The bar starts in text input because the stored type was removed in SetUp, so one change
    // leads to voice. The change comes while the bar is open, which is what keeps its row in sight
    // although full hiding is on.
    bar->inputTypeChange();
    advanceBy(1);
    settle();
    EXPECT_EQ(bar->currentInputType(), KNMiniPublisherView::kVoice);
    EXPECT_TRUE(bar->commentToolBar()->isHidden()) << "the voice row, not the tool bar";
    // Two strips stay above the edge: the dark row and the bottom bar with the whisper box. The
    // top is therefore the screen's height less the sum of both, not the screen's height as for a
    // fully hidden bar in text input.
    EXPECT_EQ(bar->frame().y(),
              bottom - (KNMiniPublisherView::kBlackRowHeight + KNMiniPublisherView::kBottomBarHeight));
}

TEST_F(PhotoViewersTest, TheBarsTargetFollowsTheKindOfPhoto) {
    const auto photo = [](int64_t owner, bool voice) {
        base::Value record(base::Dictionary{{"id", base::Value(int64_t{55})},
                                            {"user_id", base::Value(owner)},
                                            {"comment_count", base::Value(int64_t{3})}});
        if (voice) {
            record.set("voice", base::Value(base::Dictionary{{"voice_id", base::Value(int64_t{9})}}));
        }
        return record;
    };
    // The third case differs from the first in this owner id alone, with the same record
    // otherwise. The choice between type 1 and type 13 therefore rests on the id itself.
    constexpr int64_t kPage = 600100001;
    // Each row gives the photo's owner, whether it has a voice, and the share it was reached
    // through, followed by the expected comment type and id key. Without a share the target is
    // keyed by "pid"; with one it is keyed by "id". A voice moves a person's photo from 13 to 11
    // and a shared one from 14 to 12.
    struct Case {
        const char* kind;
        int64_t owner;
        bool voice;
        std::optional<int64_t> shareId;
        int type;
        const char* idKey;
    };
    const Case cases[] = {
        {"a person's photo", kLina, false, std::nullopt, 13, "pid"},
        {"a person's voice photo", kLina, true, std::nullopt, 11, "pid"},
        {"a page's photo", kPage, false, std::nullopt, 1, "pid"},
        {"a shared photo", kLina, false, 4444, 14, "id"},
        {"a shared voice photo", kLina, true, 4444, 12, "id"},
        {"a photo shared by a page", kLina, false, 4444, 3, "id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto viewer = KNBaseViewController::make<KNPhotoViewController>();
        // The sharer is taken from the expected type: only the last row has a page as sharer. Its
        // owner remains a person, so compared with the plain shared photo it is the sharer that
        // turns 14 into 3.
        const bool byPage = c.type == 3;
        viewer->initWithUid(c.owner, 55, c.shareId,
                            c.shareId ? std::optional<int64_t>(byPage ? kPage : kLina) : std::nullopt, base::Value(),
                            nullptr);
        // The model holds the one photo with id 55, the same id as given to initWithUid, so the
        // share applies to the photo at index 0. The viewer is never presented here: type and
        // target come from the data alone.
        viewer->initWithPhotoesData(photoviewertest::modelOf(base::Array{photo(c.owner, c.voice)}), std::nullopt, 0);
        EXPECT_EQ(viewer->commentTypeForCurrentPhoto(), c.type);
        const base::Dictionary target = viewer->commentTarget();
        EXPECT_TRUE(target.contains(c.idKey));
        EXPECT_EQ(target.find("no_whisper").asString(), "");
        // Without a like object the photo's own count goes with it.
        EXPECT_EQ(target.find("comment_count").asInt64(), 3);
    }
}

TEST_F(PhotoViewersTest, OnlyThePhotoReachedThroughAShareCommentsAndLikesAsTheShare) {
    const auto photo = [](int64_t id) {
        return base::Value(
            base::Dictionary{{"id", base::Value(id)},
                             {"user_id", base::Value(kLina)},
                             {"like", base::Value(base::Dictionary{{"gid", base::Value("photo_" + std::to_string(id))},
                                                                   {"is_like", base::Value(int64_t{0})},
                                                                   {"like_count", base::Value(int64_t{2})}})}});
    };
    // The share's like has its own group and a count of 7 against the photo's 2, so a mix-up of
    // the two shows in the id as well as in the number.
    const base::Value shareLike(base::Dictionary{{"gid", base::Value("share_4444")},
                                                 {"is_like", base::Value(int64_t{0})},
                                                 {"like_count", base::Value(int64_t{7})}});
    auto viewer = KNBaseViewController::make<KNPhotoViewController>();
    viewer->initWithPhotoesData(photoviewertest::modelOf(base::Array{photo(55), photo(56)}), std::nullopt, 0);
    // Here the photos are set first and the share second, the reverse of the test above. The share
    // names photo 55, which is at index 0, so photo 56 at index 1 must stay outside it.
    viewer->initWithUid(kLina, 55, 4444, kLina, shareLike, nullptr);
    present(viewer);
    ASSERT_TRUE(viewer->miniPublisherView());
    EXPECT_EQ(viewer->commentTypeForCurrentPhoto(), 14);
    EXPECT_EQ(viewer->commentTarget().find("id").asInt64(), 4444);
    EXPECT_EQ(viewer->commentTarget().find("like").find("gid").asString(), "share_4444");
    // Liking on the shared photo must change the share's like only: is_like from 0 to 1 and the
    // count from 7 to 8. The result is checked after paging away and back, so it must outlast the
    // change of photo.
    viewer->onClickLikeButton(true);

    // The other photo of the same album is its own.
    viewer->showPhotoAtIndex(1);
    settle();
    EXPECT_EQ(viewer->commentTypeForCurrentPhoto(), 13);
    base::Dictionary target = viewer->commentTarget();
    EXPECT_EQ(target.find("pid").asInt64(), 56);
    EXPECT_FALSE(target.contains("id"));
    EXPECT_EQ(target.find("like").find("gid").asString(), "photo_56");
    // Photo 56 still reads as not liked, which shows that the like given a moment ago to the share
    // did not travel along with the bar to the next photo.
    EXPECT_EQ(target.find("like").find("is_like").asInt64(), 0);
    EXPECT_EQ(viewer->miniPublisherView()->query().find("pid").asInt64(), 56);
    EXPECT_EQ(viewer->statisticalParams().find("identifier").asString(), "reply");
    EXPECT_EQ(viewer->statisticalParams().find("expand").asString(), std::to_string(kLina));

    // Back on the shared photo its like is still the share's.
    viewer->showPhotoAtIndex(0);
    settle();
    // The target is a copy taken at the time of the call, so it has to be fetched again after each
    // change of photo.
    target = viewer->commentTarget();
    EXPECT_EQ(target.find("like").find("gid").asString(), "share_4444");
    EXPECT_EQ(target.find("like").find("is_like").asInt64(), 1);
    EXPECT_EQ(target.find("like").find("like_count").asInt64(), 8);
    EXPECT_EQ(viewer->model()->photoItemForIndex(0)->likeInfoDic().find("like_count").asInt64(), 2)
        << "the photo's own likes are not the share's";

    // A sent comment records the reply with the friends mentioned, once.
    KNStatistician::sharedStatistican()->clearForTesting();
    KCMainUser::sharedInstance()->setSample(1); // usage records are kept
    const base::Array friends{base::Value(base::Dictionary{{"id", base::Value(int64_t{200000003})}})};
    EXPECT_TRUE(viewer->atFriendFinished(friends, true));
    viewer->onClickMiniPublisherSendButton(base::Dictionary{{"content", base::Value("好看")}}, base::Dictionary());
    const base::Array records = KNStatistician::sharedStatistican()->bufferedRecords();
    std::vector<std::string> identifiers;
    for (const auto& record : records) {
        identifiers.emplace_back(record.find("identifier").asString().value_or(""));
    }
    // With the newest first, "reply" was recorded before "at". The first send thus makes two
    // records, one for the comment and one for the friends mentioned.
    EXPECT_EQ(identifiers, (std::vector<std::string>{"at", "reply"})) << "newest first";
    viewer->onClickMiniPublisherSendButton(base::Dictionary{{"content", base::Value("再看")}}, base::Dictionary());
    // The friends are used up by the first send. The second adds a single "reply", so the buffer
    // goes from 2 records to 3 and not to 4.
    EXPECT_EQ(KNStatistician::sharedStatistican()->bufferedRecords().size(), records.size() + 1) << "no friends again";
    // The sample setting belongs to the shared user and would carry over into later tests. The
    // checks since it was raised are EXPECTs, which do not leave the test, so a failed one still
    // reaches this line.
    KCMainUser::sharedInstance()->setSample(0);
}

TEST_F(PhotoViewersTest, LeftWithoutWritingTheBarOfABottomScreenOnlyBringsItsToolBarBack) {
    auto viewer = KNBaseViewController::make<KNPhotoViewController>();
    auto other = KNBaseViewController::make<KNBaseViewController>();
    for (const auto& screen :
         {std::static_pointer_cast<ui::ViewController>(viewer), std::static_pointer_cast<ui::ViewController>(other)}) {
        const bool bottomScreen = screen == viewer;
        SCOPED_TRACE(bottomScreen ? "photo viewer" : "other");
        // The first pass switches its bar to voice, and that choice may be stored. Without a new
        // removal the second bar could start in voice, and the change below would take it back to
        // text.
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KNMiniPublisherView::kLastInputTypeKey);
        present(screen);
        // A voice status without whisper: the voice row alone shows.
        auto bar = barIn(*screen, 10);
        bar->setNeedShowToolBar(true);
        bar->resetQuery(base::Dictionary{{"owner_id", base::Value(kLina)}, {"status_id", base::Value("7")}});
        bar->buildCommentToolBar(likedPhoto().find("like"));
        settle();
        const double bottom = screen->view()->bounds().height();
        // The tool bar's comment button in voice input: the voice row comes up in the tool bar's place.
        bar->inputTypeChange();
        bar->rncommentToolBar(KNMiniPublisherToolBar::kComment);
        advanceBy(1);
        settle();
        ASSERT_TRUE(bar->commentToolBar()->isHidden());
        ASSERT_EQ(bar->frame().y(), bottom - 44);
        // The voice row is up, yet the bar is not in send state. This is what makes the pull-down
        // below a case of leaving without writing, unlike the collapse from the keyboard tested
        // earlier.
        ASSERT_FALSE(bar->isSendState());

        bar->pullViewDown();
        advanceBy(1);
        // On the photo viewer the tool bar must be back, so hidden is false; on the other screen
        // it must still be hidden. The frame is the same in both, as the voice row and the tool
        // bar stand at the same height.
        settle();
        // Elsewhere the bar was not pulled up, so a pull-down leaves it as it is.
        EXPECT_EQ(bar->commentToolBar()->isHidden(), !bottomScreen);
        EXPECT_EQ(bar->frame().y(), bottom - 44);

        // A send outside send state there only unticks the whisper box.
        bar->bottomBar()->setCheckState(true);
        bar->pullViewUp();
        // The position is taken after the pull-up, so the later comparison shows whether
        // sendPullDown() moved the bar. It is made for the bottom screen only.
        const double before = bar->frame().y();
        bar->sendPullDown();
        advanceBy(1);
        EXPECT_FALSE(bar->bottomBar()->getCheckState());
        EXPECT_FALSE(bar->isMiniPublishShow());
        if (bottomScreen) {
            EXPECT_EQ(bar->frame().y(), before);
        }
        // Dismissing the screen with its bar gives the second pass an empty modal stack, instead
        // of a screen presented over the first.
        KSAppDelegate::sharedInstance()->dismissModelViewController(KSModalViewStack::kNone);
        settle();
    }
}

TEST_F(PhotoViewersTest, TheViewerShowsThePhotoOnBlackWithTheDarkBarThatHidesWithTheOverlays) {
    const auto viewer = openPhoto(kLina, kFirstPhoto);
    EXPECT_EQ(server.lastRequest("photos/get")->params.get("pid"), std::to_string(kFirstPhoto));
    // The photo's album holds three.
    ASSERT_EQ(viewer->model()->count(), 3u);
    EXPECT_EQ(viewer->pageLabel()->text(), "1/3");
    EXPECT_EQ(viewer->photoDescTextView()->text(), "照片6100000001");
    const auto bar = viewer->miniPublisherView();
    ASSERT_TRUE(bar);
    const gfx::Rect host = viewer->view()->bounds();
    EXPECT_TRUE(bar->isBlackStyle());
    EXPECT_EQ(bar->frame(), gfx::Rect(0, host.height() - 44, host.width(), 303));
    EXPECT_EQ(bar->commentType(), 13);
    EXPECT_TRUE(bar->showCommentCount());
    EXPECT_TRUE(bar->needShowToolBar());
    EXPECT_FALSE(bar->fullHideState());
    EXPECT_TRUE(bar->supportBottomState());
    ASSERT_TRUE(bar->commentToolBar());
    EXPECT_FALSE(bar->commentToolBar()->isHidden());
    EXPECT_EQ(bar->query().find("pid").asInt64(), kFirstPhoto);
    // The page may show a smaller copy first. A width of 640 tells the large picture from it, so
    // the snapshot is not taken too early.
    ASSERT_TRUE(runUntil([&] {
        return viewer->pageView(0) && viewer->pageView(0)->image() && viewer->pageView(0)->image()->size().width == 640;
    }));
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "photo_viewer.png");

    // A tap on the photo hides the overlays, the bar completely; another brings them back.
    tap(*viewer->pageView(0));
    // The wait covers the tap interval, the overlays' animation and a small margin. Once the
    // interval has passed, the next tap on the same page cannot be paired with this one and taken
    // for a double tap.
    advanceBy(ui::TapGestureRecognizer::kMaximumTapInterval + KNPhotoViewController::kOverlayDuration + 0.1);
    settle();
    EXPECT_FALSE(viewer->overlaysShown());
    EXPECT_TRUE(bar->fullHideState());
    EXPECT_DOUBLE_EQ(photoViewersShownTop(*bar), host.height());
    for (const auto& part : bar->subviews()) {
        if (!part->isHidden()) {
            // A part's frame is relative to the bar, so the bar's own top is added before
            // comparing with the screen's height. Parts that are hidden anyway may lie anywhere.
            EXPECT_GE(bar->frame().y() + part->frame().y(), host.height()) << "nothing of the bar shows";
        }
    }
    EXPECT_LT(viewer->pageLabel()->frame().maxY(), 1);
    ui::Snapshot::writePng(ui::Snapshot::screen(), "photo_viewer_hidden.png");
    tap(*viewer->pageView(0));
    advanceBy(ui::TapGestureRecognizer::kMaximumTapInterval + KNPhotoViewController::kOverlayDuration + 0.1);
    EXPECT_FALSE(bar->fullHideState());
    EXPECT_DOUBLE_EQ(photoViewersShownTop(*bar), host.height() - 44);

    // A double tap zooms the photo to three times and back, and leaves the overlays as they are.
    const auto page = viewer->pageView(0);
    for (const double scale : {3.0, 1.0}) {
        // The rectangle is worked out anew for each scale, because zooming changes the page's
        // bounds and scroll offset. Its middle, in window coordinates, is where the touches go.
        const gfx::Rect shown = page->convertRectTo(page->bounds(), nullptr);
        input().doubleTap({shown.midX(), shown.midY()});
        advanceBy(ui::TapGestureRecognizer::kMaximumTapInterval + ui::ScrollView::kZoomAnimationDuration + 0.1);
        EXPECT_DOUBLE_EQ(page->zoomScale(), scale);
        EXPECT_TRUE(viewer->overlaysShown());
    }

    // Landscape has no room for it; portrait brings it back.
    viewer->willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft, 0.3);
    EXPECT_TRUE(bar->fullHideState());
    EXPECT_EQ(bar->frame().y(), host.height());
    viewer->willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation::Portrait, 0.3);
    EXPECT_FALSE(bar->fullHideState());
    EXPECT_EQ(bar->frame().y(), host.height() - 44);
}

TEST_F(PhotoViewersTest, EveryPageZoomsInOnItsPhotoAndOutAgain) {
    const auto viewer = openPhoto(kLina, kFirstPhoto);
    ASSERT_EQ(viewer->model()->count(), 3u);
    // The order matters: every swipe moves one page on from where the last round stopped, from 0
    // to 1 and then to 2. The zoom loop ends at scale 1, so the next swipe starts from an unzoomed
    // page.
    for (size_t index : {1u, 2u}) {
        SCOPED_TRACE(index);
        // Swiped on to the page, as a finger does.
        const gfx::Point middle = viewer->view()->convertPointTo(viewer->view()->bounds().center(), nullptr);
        input().drag({middle.x + 110, middle.y}, {middle.x - 110, middle.y}, 0.25);
        advanceBy(1);
        settle();
        ASSERT_EQ(viewer->pageLabel()->text(), std::to_string(index + 1) + "/3");
        const auto page = viewer->pageView(index);
        ASSERT_TRUE(page);
        // The cached picture shows at once; its decode on a worker and the page's own download (when the large
        // picture is not the cached one) each put a picture in later and fit it anew, at zoom 1.
        ASSERT_TRUE(within(30, [&] {
            // A page without a photo object has no download to wait for and is ready once it has a
            // picture. Going on earlier would let a late picture reset the zoom between the double
            // tap and its check.
            return page->image() != nullptr && (!page->photo() || !page->photo()->isPreviewImageLoading());
        }));
        settle();
        for (const double scale : {3.0, 1.0}) {
            const gfx::Rect shown = page->convertRectTo(page->bounds(), nullptr);
            input().doubleTap({shown.midX(), shown.midY()});
            advanceBy(ui::TapGestureRecognizer::kMaximumTapInterval + ui::ScrollView::kZoomAnimationDuration + 0.1);
            EXPECT_DOUBLE_EQ(page->zoomScale(), scale);
            // Zoomed or not, the screen shows the photo, not one flat colour.
            const auto picture = ui::Snapshot::view(*page);
            ASSERT_TRUE(picture);
            std::set<uint32_t> colours;
            for (int y = 0; y < picture->pixelHeight(); y += 7) {
                for (int x = 0; x < picture->pixelWidth(); x += 7) {
                    // The mask keeps the upper four bits of the three colour channels and drops
                    // the rest, so slight differences count as one colour: 0x12 and 0x1f both
                    // become 0x10. Sampling every seventh pixel in both directions keeps the scan
                    // short.
                    colours.insert(picture->bitmap()->pixel(x, y) & 0xf0f0f0);
                }
            }
            // A blank page gives one colour, and black borders around a flat area give two. Asking
            // for more than three therefore needs real picture content at both zoom levels.
            EXPECT_GT(colours.size(), 3u) << "zoom " << scale;
            ui::Snapshot::writePng(ui::Snapshot::screen(), "photo_viewer_page_" + std::to_string(index + 1) + "_zoom_" +
                                                               std::to_string(int(scale)) + ".png");
        }
    }
}

TEST_F(PhotoViewersTest, AnAlbumOpensItsPhotosInTheViewerWhichCommentsOnTheShownPhoto) {
    const auto album = openAlbum(kLina, kSeasonsAlbum);
    EXPECT_EQ(server.lastRequest("photos/get")->params.get("aid"), std::to_string(kSeasonsAlbum));
    EXPECT_EQ(album->title(), "校园的四季");
    EXPECT_EQ(album->total(), 24);
    ASSERT_GE(album->photoCount(), 15u);
    const auto albumBar = album->miniPublisherView();
    EXPECT_EQ(albumBar->commentType(), 0);
    EXPECT_EQ(albumBar->query().find("aid").asInt64(), kSeasonsAlbum);
    EXPECT_TRUE(albumBar->supportBottomState());
    EXPECT_DOUBLE_EQ(photoViewersShownTop(*albumBar), album->view()->bounds().height() - 44) << "slid in";
    ASSERT_TRUE(runUntil([&] {
        const auto cell = album->cellAt(0);
        return cell && cell->imageView()->image() && cell->imageView()->image()->size().width == 320;
    }));
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "album_screen.png");

    // The first page holds at least 15 of the 24 photos, and the second brings the rest. The
    // viewer opened below gets the loaded list, so its label counts to 24.
    album->loadMore();
    waitForCall("photos/get");
    settle();
    EXPECT_EQ(server.lastRequest("photos/get")->params.get("page"), "2");
    EXPECT_EQ(album->photoCount(), 24u);

    ASSERT_TRUE(album->cellAt(3));
    tap(*album->cellAt(3));
    settle();
    const auto wrapper = std::dynamic_pointer_cast<ui::NavigationController>(album->modalViewController());
    ASSERT_TRUE(wrapper);
    const auto viewer = std::dynamic_pointer_cast<KNPhotoViewController>(wrapper->topViewController());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->currentPhotoIndex(), 3u);
    EXPECT_EQ(viewer->pageLabel()->text(), "4/24");
    // This one bar is kept through the paging that follows: showing another photo gives it a new
    // query and a new like object instead of replacing it, so the pointer stays valid for all
    // later checks.
    const auto bar = viewer->miniPublisherView();
    ASSERT_TRUE(bar);
    const int64_t fourth = viewer->model()->photoItemForIndex(3)->pid();
    EXPECT_EQ(bar->query().find("pid").asInt64(), fourth);

    // Another photo comes up: the bar comments on it.
    viewer->showPhotoAtIndex(4);
    settle();
    EXPECT_EQ(viewer->pageLabel()->text(), "5/24");
    const int64_t fifth = viewer->model()->photoItemForIndex(4)->pid();
    EXPECT_EQ(bar->query().find("pid").asInt64(), fifth);
    const auto strip = std::dynamic_pointer_cast<KNFeedCommentToolBar>(bar->commentToolBar());
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->toolBar()->likeObject()->gidStr(), "photo_" + std::to_string(fifth));
    EXPECT_TRUE(viewer->pageView(5)) << "the next page is ready";

    ASSERT_TRUE(
        runUntil([&] { return viewer->pageView(4)->image() && viewer->pageView(4)->image()->size().width == 640; }));
    tap(*strip->toolBar()->commentButton());
    advanceBy(0.5);
    settle();
    type("真好看");
    ui::Snapshot::writePng(ui::Snapshot::screen(), "photo_viewer_writing.png");
    bar->sendButtonAction();
    waitForCall("photos/addComment");
    // The comment must go to the photo now shown, the fifth, although the bar was set up for the
    // fourth when the viewer opened.
    EXPECT_EQ(sent("photos/addComment", "pid"), std::to_string(fifth));
    EXPECT_EQ(sent("photos/addComment", "uid"), std::to_string(kLina));
    EXPECT_EQ(sent("photos/addComment", "content"), "真好看");
    EXPECT_EQ(sent("photos/addComment", "whisper"), "0");
    advanceBy(1);
    settle();
    EXPECT_FALSE(bar->isMiniPublishShow());
    EXPECT_EQ(bar->frame().y(), viewer->view()->bounds().height() - 44) << "back at its tool bar";
}

// The page first shows the album's copy of the photo and asks for the large picture; the copy is decoded again on
// a worker for its animation. With the workers busy that decode ends after the large picture came, and the page
// keeps the large one.
TEST_F(PhotoViewersTest, TheLargePictureStaysWhenTheCachedCopyDecodesAfterIt) {
    const auto album = openAlbum(kLina, kSeasonsAlbum);
    // The small copy must be loaded before the tap, since the page can only start from a cached
    // picture if there is one.
    ASSERT_TRUE(runUntil([&] {
        const auto cell = album->cellAt(3);
        return cell && cell->imageView()->image() && cell->imageView()->image()->size().width == 320;
    }));
    testsupport::GlobalQueueHold hold; // the decode queues behind it
    tap(*album->cellAt(3));
    settle();
    const auto wrapper = std::dynamic_pointer_cast<ui::NavigationController>(album->modalViewController());
    const auto viewer =
        wrapper ? std::dynamic_pointer_cast<KNPhotoViewController>(wrapper->topViewController()) : nullptr;
    // The outcome is stored instead of asserted so that the hold is released first, whatever it
    // is. A missing viewer makes it false, and the assertion after the release then ends the test
    // before the pointer is used.
    const bool large = viewer && runUntil([&] {
                           const auto page = viewer->pageView(3);
                           return page && page->image() && page->image()->size().width == 640;
                       });
    hold.release();
    ASSERT_TRUE(large);
    // Only after the held-back decode has run does the final width mean anything. Checked earlier,
    // it would be 640 simply because the copy had not arrived yet.
    ASSERT_TRUE(testsupport::settleThreads());
    EXPECT_EQ(viewer->pageView(3)->image()->size().width, 640);
}

TEST_F(PhotoViewersTest, APicturesListOpensThePlainViewerByName) {
    const KNControllerClass* viewerClass = KNControllerFactory::classNamed(KNPhotoViewController::kClassName);
    ASSERT_TRUE(viewerClass);
    // The middle picture is the only one 480 wide, so the width awaited below also proves that the
    // page at index 1 loaded its own address and not a neighbour's.
    const base::Array urls{base::Value(server.imageUrl() + "/photo/plain_1.jpg?w=640&h=480"),
                           base::Value(server.imageUrl() + "/photo/plain_2.jpg?w=480&h=640"),
                           base::Value(server.imageUrl() + "/photo/plain_3.jpg?w=640&h=480")};
    // The arguments are passed by position: the list of addresses, then the index to start from,
    // counted from 0. Index 1 therefore shows as "2/3".
    const auto screen = KNControllerFactory::invoke(*viewerClass, KNPhotoViewController::kUrlListInitialiser,
                                                    {base::Value(urls), base::Value(int64_t{1})});
    const auto viewer = std::dynamic_pointer_cast<KNPhotoViewController>(screen);
    ASSERT_TRUE(viewer);
    present(viewer);
    EXPECT_TRUE(viewer->isPlainMode());
    EXPECT_EQ(viewer->pageLabel()->text(), "2/3");
    EXPECT_FALSE(viewer->miniPublisherView()) << "no comment bar over plain pictures";
    EXPECT_EQ(callsOf("photos/get"), 0u);
    ASSERT_TRUE(runUntil([&] {
        return viewer->pageView(1) && viewer->pageView(1)->image() && viewer->pageView(1)->image()->size().width == 480;
    }));
    viewer->backAction();
    settle();
    EXPECT_TRUE(closed());
}

} // namespace
