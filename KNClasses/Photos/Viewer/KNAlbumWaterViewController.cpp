/*
 * Shows one album as a waterfall grid of photos, with page turners, a password prompt and a way
 * into the full-size viewer. The init methods store ids or adopt a ready photo list;
 * viewWillAppear then asks for the album, its reply starts page 1, and the list's answers come
 * back through ListListener to takePage, which reloads the grid. loading_ is set before a page is
 * asked for and cleared by the answer, which keeps loadMore and loadPrevious from overlapping.
 * invokeIndex_ remembers the photo last opened or followed, and viewDidAppear uses it to choose
 * between a plain appearance and a zoom back.
 */
#include "KNClasses/Photos/Viewer/KNAlbumWaterViewController.h"

#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Photos/KNTempPhotoDataCahce.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPublishPost.h"
#include "KCCommon/KCUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"

#include <algorithm>
#include <cmath>

// --- Listeners: each takes one delegate interface that another object calls and hands the call to the screen,
// which it holds weakly. The photo viewer over the same list finds the album page among the list's observers.

namespace {

// The screen owns its listeners, so a strong pointer back would keep both alive for good. With the
// weak one the screen can go, and the forwarding methods drop a call that arrives afterwards.
class KNAlbumWaterListener {
public:
    explicit KNAlbumWaterListener(std::weak_ptr<KNAlbumWaterViewController> screen) : screen_(std::move(screen)) {}

protected:
    // The shared pointer returned keeps the screen alive until the forwarded call is over, even if
    // that call drops its last other owner. Callers must test it for null.
    std::shared_ptr<KNAlbumWaterViewController> screen() const { return screen_.lock(); }

private:
    std::weak_ptr<KNAlbumWaterViewController> screen_;
};

} // namespace

// The photo list's news; the photo viewer over the same list finds the album page among the list's
// observers and has it follow the photo shown.
class KNAlbumWaterViewController::ListListener final : public KNPhotoListModelDelegate,
                                                       public KNPhotoListFollower,
                                                       public KNAlbumWaterListener {
public:
    using KNAlbumWaterListener::KNAlbumWaterListener;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidHitCache(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    void scrollToFlowViewAtIndex(size_t index) override;
    void reloadFlowViewData() override;
    void followPhotoList(std::shared_ptr<KNPhotoListModel> model, std::optional<KNAlbumItem> album, size_t index,
                         std::string noWhisper) override;
};

// The comment bar's requests.
class KNAlbumWaterViewController::BarListener final : public KNMiniPublisherDelegate, public KNAlbumWaterListener {
public:
    using KNAlbumWaterListener::KNAlbumWaterListener;
    void onClickCommentCountButton() override;
    void onClickLikeButton(bool liked) override;
    void pullUpFinished() override;
    void pullDownFinished() override;
    bool atFriendFinished(const base::Array& friends, bool dismissed) override;
    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo) override;
};

// The pickers' answers when the member uploads into the album.
class KNAlbumWaterViewController::PickerListener final : public KNImagePickerControllerDelegate,
                                                         public KNPickPhotoHelperDelegate,
                                                         public KNAlbumWaterListener {
public:
    using KNAlbumWaterListener::KNAlbumWaterListener;
    // One object implements both picker interfaces, so pickerDelegate and photoHelperDelegate hand
    // out the same pickerListener_ under two types.
    void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker,
                                                              const base::Value& info) override;
    void knImagePickerControllerDidCancel(KNImagePickerController& picker) override;
    void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) override;
    void pickPhotoCanceled() override;
};

// The page turners above and below the grid.
class KNAlbumWaterViewController::TurnerListener final : public KVNextPageFooterDelegate, public KNAlbumWaterListener {
public:
    using KNAlbumWaterListener::KNAlbumWaterListener;
    // The turner itself is passed on, because the screen tells previous from next by comparing its
    // address.
    void kvRefreshNextPageFooterDidTriggerRefresh(KVNextPageFooterView& turner) override;
};

void KNAlbumWaterViewController::ListListener::modelDidFinishLoad(KNModel& model) {
    if (const auto album = screen()) {
        album->modelDidFinishLoad(model);
    }
}

void KNAlbumWaterViewController::ListListener::modelDidHitCache(KNModel& model) {
    if (const auto album = screen()) {
        album->modelDidHitCache(model);
    }
}

void KNAlbumWaterViewController::ListListener::modelDidFailLoadWithError(KNModel& model, const KCError& error) {
    if (const auto album = screen()) {
        album->modelDidFailLoadWithError(model, error);
    }
}

void KNAlbumWaterViewController::ListListener::scrollToFlowViewAtIndex(size_t index) {
    if (const auto album = screen()) {
        album->scrollToFlowViewAtIndex(index);
    }
}

void KNAlbumWaterViewController::ListListener::reloadFlowViewData() {
    if (const auto album = screen()) {
        album->reloadFlowViewData();
    }
}

void KNAlbumWaterViewController::ListListener::followPhotoList(std::shared_ptr<KNPhotoListModel> model,
                                                               std::optional<KNAlbumItem> album, size_t index,
                                                               std::string noWhisper) {
    if (const auto screenNow = screen()) {
        screenNow->followPhotoList(std::move(model), std::move(album), index, std::move(noWhisper));
    }
}

void KNAlbumWaterViewController::BarListener::onClickCommentCountButton() {
    if (const auto album = screen()) {
        album->onClickCommentCountButton();
    }
}

void KNAlbumWaterViewController::BarListener::onClickLikeButton(bool liked) {
    if (const auto album = screen()) {
        album->onClickLikeButton(liked);
    }
}

void KNAlbumWaterViewController::BarListener::pullUpFinished() {
    if (const auto album = screen()) {
        album->pullUpFinished();
    }
}

void KNAlbumWaterViewController::BarListener::pullDownFinished() {
    if (const auto album = screen()) {
        album->pullDownFinished();
    }
}

// Unlike the other forwarders this one owes its caller an answer, which is false once the screen
// is gone.
bool KNAlbumWaterViewController::BarListener::atFriendFinished(const base::Array& friends, bool dismissed) {
    const auto album = screen();
    return album ? album->atFriendFinished(friends, dismissed) : false;
}

void KNAlbumWaterViewController::BarListener::onClickMiniPublisherSendButton(const base::Dictionary& info,
                                                                             const base::Dictionary& userInfo) {
    if (const auto album = screen()) {
        album->onClickMiniPublisherSendButton(info, userInfo);
    }
}

void KNAlbumWaterViewController::PickerListener::knImagePickerControllerDidFinishPickingMediaWithInfo(
    KNImagePickerController& picker, const base::Value& info) {
    if (const auto album = screen()) {
        album->knImagePickerControllerDidFinishPickingMediaWithInfo(picker, info);
    }
}

void KNAlbumWaterViewController::PickerListener::knImagePickerControllerDidCancel(KNImagePickerController& picker) {
    if (const auto album = screen()) {
        album->knImagePickerControllerDidCancel(picker);
    }
}

void KNAlbumWaterViewController::PickerListener::pickPhotoFinished(const gfx::ImagePtr& image,
                                                                   const base::Value& photoInfoDic) {
    if (const auto album = screen()) {
        album->pickPhotoFinished(image, photoInfoDic);
    }
}

void KNAlbumWaterViewController::PickerListener::pickPhotoCanceled() {
    if (const auto album = screen()) {
        album->pickPhotoCanceled();
    }
}

void KNAlbumWaterViewController::TurnerListener::kvRefreshNextPageFooterDidTriggerRefresh(
    KVNextPageFooterView& turner) {
    if (const auto album = screen()) {
        album->kvRefreshNextPageFooterDidTriggerRefresh(turner);
    }
}

// Makes the screen reachable in two ways under the same kClassName: through the controller
// factory, and through URL actions, whose builder also fills in the ids.
void KNAlbumWaterViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNAlbumWaterViewController>(std::string(kClassName)));
    TesselURLAction::registerControllerClass(
        std::string(kClassName),
        [](const std::shared_ptr<TesselURLAction>& action) -> std::shared_ptr<ui::ViewController> {
            auto screen = KNBaseViewController::make<KNAlbumWaterViewController>();
            // A missing path result or query becomes an empty dictionary. initWithURLAction then
            // returns early for lack of path values, and the screen keeps its default ids.
            if (action) {
                screen->initWithURLAction(action->pathParseResult().value_or(base::Dictionary()),
                                          action->query().value_or(base::Dictionary()));
            }
            return screen;
        });
}

void KNAlbumWaterViewController::initWithUid(int64_t uid, int64_t albumId) {
    userId_ = uid;
    albumId_ = albumId;
}

// Runs the plain form for the ids, then adds the share they were reached through. It also sets
// startSource_, so a caller that wants another source must set it afterwards.
void KNAlbumWaterViewController::initWithUid(int64_t uid, int64_t albumId, int64_t shareId, int64_t shareUid,
                                             base::Value shareLikeInfo) {
    initWithUid(uid, albumId);
    shareId_ = shareId;
    shareUid_ = shareUid;
    shareLikeInfo_ = std::move(shareLikeInfo);
    startSource_ = kStartShared;
}

void KNAlbumWaterViewController::initWithParams(const base::Value& params) {
    if (!params.isDictionary()) {
        return;
    }
    const int64_t uid = NSDictionaryKNAdditions::longLongForKey(params, "uid", 0);
    const int64_t albumId = NSDictionaryKNAdditions::longLongForKey(params, "aid", 0);
    const int64_t shareId = NSDictionaryKNAdditions::longLongForKey(params, "shareId", 0);
    // Only a positive shareId selects the shared form. With uid 5, aid 9 and no shareId the plain
    // form gets (5, 9), and the share fields stay as they were.
    if (shareId > 0) {
        initWithUid(uid, albumId, shareId, NSDictionaryKNAdditions::longLongForKey(params, "shareUid", 0),
                    params.find("shareLikeInfo"));
    } else {
        initWithUid(uid, albumId);
    }
    noWhisper_ = std::string(params.find("noWhisper").asString().value_or(""));
    // This has to follow the init call above, which may have set startSource_ to kStartShared.
    // With shareId 7 and startSource 3 the result is 3; with startSource missing or 0 it stays
    // kStartShared.
    if (const int64_t source = NSDictionaryKNAdditions::longLongForKey(params, "startSource", 0); source > 0) {
        startSource_ = static_cast<int32_t>(source);
    }
}

// Reads the ids from the URL's path and only no_whisper from its query. Fewer than two path values
// leave the screen untouched.
void KNAlbumWaterViewController::initWithURLAction(const base::Dictionary& pathValues, const base::Dictionary& query) {
    if (pathValues.size() < 2) {
        return;
    }
    const base::Value values(pathValues);
    const auto read = [&values](std::string_view key) {
        return NSDictionaryKNAdditions::longLongForKey(values, key, 0);
    };
    // The key names change meaning with the form of the path. In a share, ownerId is the one who
    // shared, while sourceUserId and sourceId name the album; otherwise ownerId is the album's
    // owner.
    if (read("shareId") > 0) {
        initWithUid(read("sourceUserId"), read("sourceId"), read("shareId"), read("ownerId"), base::Value());
    } else {
        initWithUid(read("ownerId"), read("albumId"));
    }
    // Replaces whatever the shared form stored. A path without firstSection compares unequal to
    // "collection" and so counts as shared.
    startSource_ = values.find("firstSection").asString() == std::optional<std::string_view>("collection")
                       ? kStartCollection
                       : kStartShared;
    noWhisper_ = std::string(base::Value(query).find("no_whisper").asString().value_or(""));
}

// Adopts a list that is already loaded, so the grid can start without a request. The list is
// shared rather than copied, and pages loaded elsewhere into it reach this screen through the
// listener added here.
void KNAlbumWaterViewController::initWithPhotoesData(std::shared_ptr<KNPhotoListModel> model,
                                                     std::optional<KNAlbumItem> album) {
    if (!model) {
        return;
    }
    listModel_ = std::move(model);
    // The listeners must exist before addDelegate, or the list would be handed a null
    // listListener_.
    makeListeners();
    listModel_->addDelegate(listListener_);
    // The list's own ids win, then the album's, then 0. Both lines read album, so they must stay
    // above the move into albumInfo_.
    userId_ = listModel_->userId().value_or(album ? album->uid : 0);
    albumId_ = listModel_->albumId().value_or(album ? album->aid : 0);
    albumInfo_ = std::move(album);
    total_ = listModel_->total();
    loadedPages_ = listModel_->maxPageIndex();
    shareId_.reset();
}

// Makes all the listeners once and does nothing on later calls, so each entry point can call it
// without knowing which came first. listListener_ stands for the whole set, so a new listener must
// be made here together with it.
void KNAlbumWaterViewController::makeListeners() {
    if (listListener_) {
        return;
    }
    // shared_from_this needs a shared_ptr that already owns the screen, so this can't run from a
    // constructor.
    const std::weak_ptr<KNAlbumWaterViewController> weak =
        std::dynamic_pointer_cast<KNAlbumWaterViewController>(shared_from_this());
    listListener_ = std::make_shared<ListListener>(weak);
    barListener_ = std::make_shared<BarListener>(weak);
    pickerListener_ = std::make_shared<PickerListener>(weak);
    turnerListener_ = std::make_shared<TurnerListener>(weak);
}

// Makes the listeners on demand, so a bar built before any list exists still gets a real delegate.
std::shared_ptr<KNMiniPublisherDelegate> KNAlbumWaterViewController::barDelegate() {
    makeListeners();
    return barListener_;
}

std::shared_ptr<KNImagePickerControllerDelegate> KNAlbumWaterViewController::pickerDelegate() {
    makeListeners();
    return pickerListener_;
}

std::shared_ptr<KNPickPhotoHelperDelegate> KNAlbumWaterViewController::photoHelperDelegate() {
    makeListeners();
    return pickerListener_;
}

// Points the screen at the viewer's list and at the photo shown there. The first-loaded flag makes
// reloadFinish scroll to that photo and makes the next viewDidAppear skip zoomBack.
void KNAlbumWaterViewController::followPhotoList(std::shared_ptr<KNPhotoListModel> model,
                                                 std::optional<KNAlbumItem> album, size_t index,
                                                 std::string noWhisper) {
    initWithPhotoesData(std::move(model), std::move(album));
    setNoWhisper(std::move(noWhisper));
    startSource_ = kStartShared;
    setNeedScrollToInvokeIndexFirstLoaded(true);
    setInvokeIndex(index);
}

void KNAlbumWaterViewController::loadView() {
    KNNavigationViewController::loadView();
    view()->setBackgroundColor(gfx::Color(0.9647, 0.9647, 0.9647, 1));
    const double top = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    const gfx::Rect bounds = view()->bounds();
    // Leaves a margin of 2 on each side: a view 320 wide gives a grid at x 2 that is 316 wide. The
    // height leaves out the navigation bar and the strip where the folded comment bar shows.
    flowView_ =
        KNWaterFlowView::create(gfx::Rect(2, top, bounds.width() - 4, bounds.height() - top - kBarVisibleHeight));
    flowView_->setAlwaysBounceVertical(true);
    flowView_->setShowsVerticalScrollIndicator(false);
    flowView_->setShowsHorizontalScrollIndicator(false);
    auto self = std::dynamic_pointer_cast<KNAlbumWaterViewController>(shared_from_this());
    flowView_->setFlowDelegate(std::static_pointer_cast<KNWaterFlowViewDelegate>(self));
    view()->addSubview(flowView_);
    // The photos' dark bar, on black.
    if (const auto& bar = navBar()) {
        // Inserted at index 0, the black ground lies behind the other subviews and shows only
        // where the bar's picture lets it through.
        auto ground = ui::View::create(bar->frame());
        ground->setBackgroundColor(gfx::Color::blackColor());
        view()->insertSubview(ground, 0);
        bar->backgroundView()->setImage(KCResManager::sharedInstance()->imageForKey("photo_narbar_bg"));
    }
    const double gridWidth = flowView_->frame().width();
    // The footer starts at the grid's lower edge, just out of sight; reloadFinish moves it below
    // the content once the content's height is known.
    nextPageFooterView_ =
        KVNextPageFooterView::create(gfx::Rect(0, flowView_->frame().height(), gridWidth, kTurnerHeight));
    // A screen opened by ids has had no list yet, so turnerListener_ may still be null at this
    // point.
    makeListeners();
    nextPageFooterView_->setDelegate(turnerListener_);
    flowView_->addSubview(nextPageFooterView_);
    // The negative y puts this turner above the first row, where it shows only when the grid is
    // pulled down past its top.
    previousPageHeaderView_ = KVNextPageFooterView::create(gfx::Rect(0, -kTurnerHeight, gridWidth, kTurnerHeight));
    previousPageHeaderView_->setDelegate(turnerListener_);
    previousPageHeaderView_->setHeaderMode(true);
    flowView_->addSubview(previousPageHeaderView_);
    fullScreenView_ = ui::ScrollView::create(gfx::Rect(0, 0, bounds.width(), bounds.height() + 20));
    fullScreenView_->setBackgroundColor(gfx::Color::clearColor());
    fullScreenView_->setHidden(true);
    view()->addSubview(fullScreenView_);
    zoomImageView_.reset();
    // loadView can run again after kelvorViewDidUnload, which keeps the engine, so it is made only
    // the first time.
    if (!networkEngine_) {
        networkEngine_ = std::make_shared<NetvaneEngine>(std::nullopt, std::nullopt,
                                                         base::Dictionary{{"x-Power", base::Value("NetvaneKit")}});
    }
    buildMiniPublisherView();
    // Registered once for the same reason: a second observer would make one upload reload the
    // album twice. The binding is weak, so the notification centre doesn't keep the screen alive.
    if (!uploadObserver_) {
        uploadObserver_ = base::NotificationCenter::defaultCenter().addObserver(
            kUploadPhotoSuccessNotification,
            base::bindWeak(std::weak_ptr<KNAlbumWaterViewController>(self),
                           [](KNAlbumWaterViewController& screen, const base::Notification& notice) {
                               screen.uploadPhotoSuccess(notice);
                           }));
    }
    // An adopted list can hold photos before there is a grid to show them, and its earlier news
    // won't be repeated.
    if (photoCount() > 0) {
        flowView_->reloadData();
    }
}

void KNAlbumWaterViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    if (const auto& bar = navBar()) {
        const auto& title = bar->titleLabel();
        title->setFont(gfx::Font::fontWithName("STHeitiSC-Light", 20).value_or(gfx::Font::systemFont(20)));
        title->setTextColor(gfx::Color::whiteColor());
        title->setBackgroundColor(gfx::Color::clearColor());
        title->setShadowOffset(gfx::Size(0, -1));
        title->setShadowColor(gfx::Color::rgba(0, 0, 0, 0.4));
        // Back from the zoom into the viewer, which moved it away.
        bar->setFrame(gfx::Rect(0, 0, view()->bounds().width(), KNNavigationBar::kBarHeight));
        const auto skin = KCResManager::sharedInstance();
        bar->backButton()->setImage(skin->imageForKey("photo_narbar_back"), ui::ControlStateNormal);
        bar->backButton()->setImage(skin->imageForKey("photo_narbar_back"), ui::ControlStateHighlighted);
    }
    // Puts the comment bar back at its folded place after a visit to the viewer: its top goes
    // kBarVisibleHeight above the view's lower edge, so only that strip shows.
    if (miniPublisherView_ && invokeIndex_) {
        const gfx::Rect bar = miniPublisherView_->frame();
        miniPublisherView_->setFrame(
            gfx::Rect(bar.x(), view()->bounds().height() - kBarVisibleHeight, bar.width(), bar.height()));
        miniPublisherView_->pullViewDown();
    }
    // What follows runs once, however often the screen appears. viewWillDisappear clears the flag
    // again if the album's info hasn't arrived by then.
    if (albumRequested_) {
        return;
    }
    albumRequested_ = true;
    // Both conditions are needed. Photos without album info still take the request path below,
    // since the title and later checks read albumInfo_.
    if (albumInfo_ && photoCount() > 0) {
        // Opened over the viewer's photos: the album and its pages are known already.
        if (!albumInfo_->title.empty()) {
            setTitle(albumInfo_->title);
        }
        loadRightButtons();
        flowView_->reloadData();
        showMiniPublisherViewAnimation();
        return;
    }
    if (albumId_ <= 0) {
        // Nothing to ask for: the album is empty as far as the member can tell.
        flowView_->reloadData();
        return;
    }
    // The loading overlay stays until reloadFinish or showErrorAlert sets another status.
    setOverlayStatus(KNOverlayView::kStatusLoading);
    requestAlbumInfo();
}

void KNAlbumWaterViewController::viewDidAppear(bool animated) {
    KNNavigationViewController::viewDidAppear(animated);
    const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(navigationController());
    // Only a screen with another one beneath it has somewhere to go back to, so a root screen
    // keeps its button as it is.
    if (navigation && navigation->viewControllers().size() > 1 && navBar()) {
        usedPanType_ = navigation->panGestureType();
        // The back button collapses an open comment bar before it leaves.
        const auto& back = navBar()->backButton();
        // This runs on every appearance, so the old targets come off before the new one goes on;
        // otherwise one tap could run backAction several times.
        back->removeTarget(nullptr);
        back->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNAlbumWaterViewController& screen, ui::Control&) { screen.backAction(); }));
    }
    if (photoCount() > 0) {
        showMiniPublisherViewAnimation();
    }
    // There are three ways to arrive. Without an index no photo was opened, and the zoom layer is
    // hidden and emptied; with the first-loaded flag the grid was scrolled to its photo and only
    // the flag is used up; otherwise the member returns from the viewer and the photo zooms back
    // into its cell.
    if (!invokeIndex_) {
        if (fullScreenView_) {
            fullScreenView_->setHidden(true);
            fullScreenView_->setContentSize(gfx::Size(0, 0));
        }
    } else if (needScrollToInvokeIndexFirstLoaded_) {
        // Opened from the viewer: its photo is in view; the next return zooms back to it.
        needScrollToInvokeIndexFirstLoaded_ = false;
    } else {
        zoomBack();
    }
}

void KNAlbumWaterViewController::viewWillDisappear(bool animated) {
    KNNavigationViewController::viewWillDisappear(animated);
    // albumRequest_ stays set after it has answered, so this block also runs for a finished
    // request. Then albumInfo_ has a value and albumRequested_ stays true; after a failed or
    // cancelled request it turns false.
    if (albumRequest_) {
        // The handlers go before the cancel, so that cancelling can't raise an error alert on a
        // screen that is leaving.
        albumRequest_->setOnCompletion(nullptr);
        albumRequest_->setOnError(nullptr);
        albumRequest_->cancelRequest();
        albumRequest_.reset();
        // Asked again when the screen comes back.
        albumRequested_ = albumInfo_.has_value();
    }
}

// Lets go of views only. The photo list, the album's info and the listeners stay, so a later
// loadView can fill the grid again without asking the server.
void KNAlbumWaterViewController::kelvorViewDidUnload() {
    if (const auto& bar = navBar()) {
        bar->cleanExtendButtons();
    }
    nextPageFooterView_.reset();
    previousPageHeaderView_.reset();
    fullScreenView_.reset();
    zoomImageView_.reset();
    miniPublisherView_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

// --- Loading

void KNAlbumWaterViewController::loadPage(int64_t page) {
    // The list is made only now because albumId_ may have been corrected by the album's reply just
    // before. An adopted list is used as it is.
    if (!listModel_) {
        listModel_ = KNPhotoListModel::createWithAid(albumId_, userId_);
        makeListeners();
        listModel_->addDelegate(listListener_);
    }
    // Set before the list is asked: an answer that came during the call would clear it, and
    // setting it afterwards would then block paging for good.
    loading_ = true;
    if (password_) {
        listModel_->query().set("password", *password_);
    }
    // The page number only chooses between starting over and going on. The list itself knows which
    // page comes next, so passing 3 or 7 asks for the same one.
    if (page <= 1) {
        listModel_->loadMoreAndForceCleanWithDir(KNPhotoListModel::kNext);
    } else {
        listModel_->loadMoreWithDir(KNPhotoListModel::kNext);
    }
}

// Brings the screen in line with the list after a page, whether it came from the server or the
// cache.
void KNAlbumWaterViewController::takePage() {
    // loading_ and total_ must be right before reloadData, because reloadFinish goes on to
    // loadNextPageIfNeed, which gives up while loading_ is true or when total_ is reached.
    loading_ = false;
    loadedPages_ = listModel_->maxPageIndex();
    total_ = listModel_->total();
    if (!listModel_->title().empty()) {
        setTitle(listModel_->title());
    }
    flowView_->reloadData();
    finishTurners();
    // With 30 photos added in front and invokeIndex_ at 5, the index becomes 35 and the grid goes
    // to cell 30, which was the first cell before. The scroll comes after reloadData, since the
    // cells must be laid out anew first, and it isn't animated, so the shift doesn't show.
    if (listModel_->loadDir() == KNPhotoListModel::kPrevious && !listModel_->currentLoadPhotoItems().empty()) {
        // A page went in front: the photos seen keep their place on the screen.
        const size_t added = listModel_->currentLoadPhotoItems().size();
        if (invokeIndex_) {
            *invokeIndex_ += added;
        }
        flowView_->scrollToCellAtIndex(static_cast<int32_t>(added), false);
    }
}

// Only a finished load refreshes the likes and shows the comment bar; a cache hit stops at
// takePage.
void KNAlbumWaterViewController::modelDidFinishLoad(KNModel&) {
    takePage();
    resetMiniPublisherLikeInfo();
    showMiniPublisherViewAnimation();
}

void KNAlbumWaterViewController::modelDidHitCache(KNModel&) {
    takePage();
}

// loadedPages_ and total_ keep their old values, so the next pull asks for the same page again.
// The turners are released here too, or they would go on showing a load in progress.
void KNAlbumWaterViewController::modelDidFailLoadWithError(KNModel&, const KCError& error) {
    loading_ = false;
    isLoadingOver_ = true;
    finishTurners();
    showErrorAlert(error);
}

// --- The album and its password

void KNAlbumWaterViewController::requestAlbumInfo() {
    base::Dictionary params{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                            {"aid", base::Value(albumId_)},
                            {"uid", base::Value(userId_)},
                            {"ne_like", base::Value(int64_t{1})}};
    if (password_) {
        params.set("password", base::Value(*password_));
    }
    const auto queue = KCMainSendQueue::sharedMainQueue();
    // A reachability status of 0 is treated as offline. A cached reply then takes the same path as
    // one from the server, within this call, and no request is made.
    if (queue && queue->reachabilityStatus() == 0 &&
        KNTempPhotoDataCahce::hasCacheDataWithQuery(params, KNTempPhotoDataCahce::kAlbum)) {
        requestAlbumInfoCompletion(KNTempPhotoDataCahce::getCacheDataWithQuery(params, KNTempPhotoDataCahce::kAlbum));
        return;
    }
    if (albumRequest_) {
        albumRequest_->cancelRequest();
    }
    albumRequest_ = KCBaseRequest::create();
    // The request's own error display is off because showErrorAlert has to look at the code first:
    // some errors ask for a password rather than show a message.
    albumRequest_->setAutoShowError(false);
    std::weak_ptr<KNAlbumWaterViewController> weak =
        std::dynamic_pointer_cast<KNAlbumWaterViewController>(shared_from_this());
    // params is captured by value so that the reply is stored under the very query that asked for
    // it, password included. The offline lookup above builds its key from the same fields.
    albumRequest_->setOnCompletion([weak, params](const base::Value& reply) {
        if (const auto screen = weak.lock()) {
            screen->requestAlbumInfoCompletion(reply);
            if (reply.isDictionary()) {
                KNTempPhotoDataCahce::saveCacheDataWithQuery(params, KNTempPhotoDataCahce::kAlbum, reply);
            }
        }
    });
    albumRequest_->setOnError([weak](const KCError& error) {
        if (const auto screen = weak.lock()) {
            screen->showErrorAlert(error);
        }
    });
    albumRequest_->sendQuery(params, kAlbumMethod);
}

// Takes the album's info from the server or the cache, then starts the photo list. Anything but a
// dictionary is reported as a broken reply and leaves the earlier info in place.
void KNAlbumWaterViewController::requestAlbumInfoCompletion(const base::Value& reply) {
    if (!reply.isDictionary()) {
        showErrorAlert(KCError::brokenReplyError());
        return;
    }
    albumInfo_ = KNAlbumItem::initWithDictionary(reply);
    // A reply without its owner is the album of the owner asked for.
    if (albumInfo_->uid <= 0) {
        albumInfo_->uid = userId_;
    }
    if (!albumInfo_->title.empty()) {
        setTitle(albumInfo_->title);
    }
    // The reply's id replaces the one asked for. This must come before loadPage, which makes a new
    // list from albumId_; a list that exists already is told here.
    if (albumInfo_->aid > 0) {
        albumId_ = albumInfo_->aid;
        if (listModel_) {
            listModel_->setAlbumId(albumId_);
        }
    }
    loadPage(1);
    loadRightButtons();
}

// Chooses how an error is shown, and the order of the tests matters. Offline with an empty grid
// gives just the error overlay, the password codes open the prompt, and the rest get an alert.
void KNAlbumWaterViewController::showErrorAlert(const KCError& error) {
    const auto queue = KCMainSendQueue::sharedMainQueue();
    const bool offline = queue && queue->reachabilityStatus() == 0;
    if (offline && photoCount() == 0) {
        setOverlayStatus(KNOverlayView::kStatusError);
        return;
    }
    // Both codes lead to the password prompt, which shows the error's title as its message. A
    // refused password comes back here through the same codes and so prompts again.
    if (error.code() == 20003 || error.code() == 20105) {
        showAlertForPwd(error);
        return;
    }
    // Photos already in the grid stay visible behind the alert; the error overlay covers only an
    // empty one.
    setOverlayStatus(photoCount() == 0 ? KNOverlayView::kStatusError : KNOverlayView::kStatusNone);
    std::weak_ptr<KNAlbumWaterViewController> weak =
        std::dynamic_pointer_cast<KNAlbumWaterViewController>(shared_from_this());
    errorAlert_ = KVAlertView::alertViewWith(
        error.titleForError(), std::nullopt,
        [weak, offline] {
            const auto screen = weak.lock();
            // offline was captured when the error arrived. Closing the alert leaves the screen if
            // there was a connection then; without one the member stays with the photos already
            // loaded.
            if (screen && !offline && screen->navigationController()) {
                screen->navigationController()->popViewControllerAnimated(true);
            }
        },
        nullptr);
    errorAlert_->show();
}

void KNAlbumWaterViewController::showAlertForPwd(const KCError& error) {
    std::weak_ptr<KNAlbumWaterViewController> weak =
        std::dynamic_pointer_cast<KNAlbumWaterViewController>(shared_from_this());
    passwordPrompt_ = KVPromptView::passwordWithTitle(
        std::nullopt, error.titleForError(),
        [weak](KVPromptView&, const std::string& text) {
            const auto screen = weak.lock();
            if (!screen) {
                return;
            }
            // Trimming serves only this test, so three spaces count as nothing typed. Any other
            // text is kept exactly as entered.
            if (base::text::trim(text).empty()) {
                // Nothing typed: ask again.
                screen->showAlertForPwd(KCError::errorWithCode(20003, std::nullopt));
                return;
            }
            // Stored before the request, which sends it along. loadPage and loadPrevious add it to
            // the list's query, and showPhotoPage passes it to the viewer.
            screen->password_ = text;
            screen->requestAlbumInfo();
        },
        [weak] {
            const auto screen = weak.lock();
            if (screen && screen->navigationController()) {
                screen->navigationController()->popViewControllerAnimated(true);
            }
        });
    passwordPrompt_->textField()->setPlaceholder("请输入密码");
    passwordPrompt_->setMaxLength(16);
    passwordPrompt_->show();
}

// Reloads from page 1 when a photo was uploaded into this album. Without the album's info there is
// nothing to compare with, and the notice is ignored.
void KNAlbumWaterViewController::uploadPhotoSuccess(const base::Notification& notification) {
    if (!albumInfo_) {
        return;
    }
    const base::Value& aid = notification.userInfo().find("aid");
    const bool named = !aid.isNull();
    // The id may come as a number or as text: 123 and "123" both give 123.
    const int64_t uploaded =
        aid.asInt64().value_or(base::text::longLongValue(std::string(aid.asString().value_or(""))));
    // A notice that names an album must match this one. A notice without an id reloads only an
    // album whose albumType is 1.
    if ((named && uploaded == albumInfo_->aid) || (!named && albumInfo_->albumType == 1)) {
        loadPage(1);
    }
}

void KNAlbumWaterViewController::loadMore() {
    // A list that starts inside the album (opened from the viewer) ends where the album's pages end.
    const bool more = listModel_ ? listModel_->hasNextMore() : static_cast<int64_t>(photoCount()) < total_;
    // Without a list the count is 0, so any positive total_ still counts as more.
    if (!loading_ && more) {
        // With 2 pages loaded this passes 3 and the list goes on. With none loaded it passes 1,
        // which makes loadPage start the list from scratch.
        loadPage(loadedPages_ + 1);
    }
}

// Loads the page before the first one held. It can't go through loadPage, which only goes forward,
// so it sets loading_ and the password itself.
void KNAlbumWaterViewController::loadPrevious() {
    // The list is asked as well as loading_ because the viewer shares it and may have a load under
    // way that this screen didn't start.
    if (loading_ || !listModel_ || !listModel_->hasPreviousMore() || listModel_->isLoadding()) {
        return;
    }
    loading_ = true;
    if (password_) {
        listModel_->query().set("password", *password_);
    }
    listModel_->loadMoreWithDir(KNPhotoListModel::kPrevious);
}

// --- Grid

uint32_t KNAlbumWaterViewController::numberOfColumnsInFlowView(KNWaterFlowView&) {
    return kColumns;
}

uint32_t KNAlbumWaterViewController::columsSpan(KNWaterFlowView&) {
    return kColumnGap;
}

uint32_t KNAlbumWaterViewController::rowSpan(KNWaterFlowView&) {
    return kRowGap;
}

uint32_t KNAlbumWaterViewController::numberofCellsInFlowView(KNWaterFlowView&) {
    return static_cast<uint32_t>(photoCount());
}

double KNAlbumWaterViewController::cellWHRateAtIndex(KNWaterFlowView&, int32_t index) {
    // The negative test comes first, so the cast to an unsigned type sees only values it can hold.
    if (index < 0 || static_cast<size_t>(index) >= photoCount()) {
        return 1;
    }
    const KNPhotoItem& item = *listModel_->photoItemForIndex(static_cast<size_t>(index));
    // Proportions not known yet (or a width of 0) give a square cell.
    if (item.imgLargeHeight() <= 0 || item.imgLargeWidth() <= 0) {
        return 1;
    }
    // Width over height: a photo of 800 by 400 gives 2, a cell twice as wide as it is high.
    return item.imgLargeWidth() / item.imgLargeHeight();
}

// Reuses a cell when the grid has one to spare. A reused cell still carries its former photo's
// look, so picture, badges and label are all set again below.
std::shared_ptr<KNWaterFlowCell> KNAlbumWaterViewController::cellForIndex(KNWaterFlowView& flowView, int32_t index) {
    auto cell = flowView.dequeueReusableCellWithIdentifier(std::string(kCellIdentifier));
    if (!cell) {
        cell = KNWaterFlowCell::create(std::string(kCellIdentifier));
        cell->imageView()->setContentMode(ui::ContentMode::ScaleAspectFill);
        cell->imageView()->setClipsToBounds(true);
    }
    cell->setIndex(index);
    // An index without a photo gets a bare cell rather than null, so the grid still has something
    // to place.
    if (index < 0 || static_cast<size_t>(index) >= photoCount()) {
        return cell;
    }
    const KNPhotoItem& item = *listModel_->photoItemForIndex(static_cast<size_t>(index));
    showCellPicture(cell, item);
    auto skin = KCResManager::sharedInstance();
    // Badges of a voice photo and of an animated one.
    constexpr int kVoiceTag = 1000;
    constexpr int kGifTag = 2002;
    // Brings one badge to the wanted state: added if missing, removed if left over from the cell's
    // former photo, otherwise left alone. The tag is how it is found again, so the two tags must
    // differ; make runs only when a badge is really needed.
    const auto badge = [&cell](int tag, bool wanted, const std::function<ui::ImageViewPtr()>& make) {
        const ui::ViewPtr present = cell->imageView()->viewWithTag(tag);
        if (wanted && !present) {
            auto made = make();
            made->setTag(tag);
            cell->imageView()->addSubview(made);
        } else if (!wanted && present) {
            present->removeFromSuperview();
        }
    };
    badge(kVoiceTag, item.voiceItem() != nullptr, [&skin] {
        auto view = ui::ImageView::create(gfx::Rect(0, 0, 24, 24));
        view->setImage(skin->imageForKey("voice_photo_tag"));
        return view;
    });
    // Either sign is enough: a separate animated picture, or a large picture whose address ends in
    // .gif.
    const bool animated = item.imgGif().has_value() || item.imgLarge().value_or("").ends_with(".gif");
    const double width = flowView.cellWidth();
    badge(kGifTag, animated, [&skin, width] {
        const gfx::ImagePtr tag = skin->imageForKey("gif_photo_tag");
        const gfx::Size size = tag ? tag->size() : gfx::Size(0, 0);
        // Sits 10 from the right edge: a cell 150 wide with a tag 30 wide puts it at x 110.
        // Without the skin's picture the badge has no size but still carries its tag.
        auto view = ui::ImageView::create(gfx::Rect(width - 10 - size.width, 0, size.width, size.height));
        view->setImage(tag);
        return view;
    });
    cell->lableIndex()->setText(std::to_string(index));
    return cell;
}

// Settles what depends on the finished layout: the overlay, the footer's place, the first scroll,
// and whether another page is needed.
void KNAlbumWaterViewController::reloadFinish(KNWaterFlowView& flowView) {
    if (photoCount() == 0) {
        if (const auto& overlay = overlayView()) {
            overlay->setEmptyText(std::string(kEmptyText));
        }
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    } else {
        setOverlayStatus(KNOverlayView::kStatusNone);
    }
    isLoadingOver_ = true;
    if (nextPageFooterView_) {
        const gfx::Rect footer = nextPageFooterView_->frame();
        // With a grid 400 high, content of 250 puts the footer at 400 and content of 900 puts it
        // at 900, so it starts out of sight even under a short album.
        nextPageFooterView_->setFrame(gfx::Rect(footer.x(),
                                                std::max(flowView.frame().height(), flowView.contentSize().height),
                                                footer.width(), footer.height()));
    }
    // The flag isn't cleared here but in viewDidAppear, so each reload before that scrolls to the
    // photo again.
    if (needScrollToInvokeIndexFirstLoaded_ && invokeIndex_) {
        // Opened from the viewer: the grid starts at the photo it showed.
        scrollToFlowViewAtIndex(*invokeIndex_);
    }
    loadNextPageIfNeed();
}

// Keeps asking for pages while the content is too short to scroll, since a pull on the footer
// would otherwise be the only way on. Each new page reloads the grid and leads back here, until
// the grid is filled or total_ is reached.
void KNAlbumWaterViewController::loadNextPageIfNeed() {
    if (!flowView_ || loading_ || static_cast<int64_t>(photoCount()) >= total_) {
        return;
    }
    // kFillSlack makes content that is only just taller than the grid still count as too short.
    if (flowView_->contentSize().height <= flowView_->frame().height() + kFillSlack) {
        loadMore();
    }
}

std::shared_ptr<KNWaterFlowCell> KNAlbumWaterViewController::cellAt(size_t index) const {
    return flowView_ ? flowView_->cellForIndex(static_cast<int32_t>(index)) : nullptr;
}

// Opens the viewer on one photo; an index past the loaded photos is ignored.
void KNAlbumWaterViewController::showPhotoPage(size_t index) {
    if (index >= photoCount()) {
        return;
    }
    if (miniPublisherView_) {
        miniPublisherView_->pullViewDown();
    }
    auto viewer = KNBaseViewController::make<KNPhotoViewController>();
    // The viewer gets this very list, so pages it loads also appear in the grid and an index means
    // the same photo in both.
    viewer->initWithPhotoesData(listModel_, albumInfo_, index);
    viewer->setPassword(password_);
    viewer->setNoWhisper(noWhisper_);
    // Kept for the return: viewDidAppear finds the index and zooms back to that photo.
    invokeIndex_ = index;
    auto wrapper = KNNavigationController::create(viewer);
    wrapper->setNavigationBarHidden(true, false);
    presentModalViewController(wrapper, false);
}

void KNAlbumWaterViewController::reloadFlowViewData() {
    // total_ is read anew before the reload, because the list may have changed in the viewer and
    // reloadFinish compares the count with it.
    total_ = listModel_ ? listModel_->total() : 0;
    if (flowView_) {
        flowView_->reloadData();
    }
}

void KNAlbumWaterViewController::scrollToFlowViewAtIndex(size_t index) {
    // The index is kept even when the grid isn't built or the photo isn't loaded yet; only the
    // scroll itself needs both.
    invokeIndex_ = index;
    if (flowView_ && index < photoCount()) {
        flowView_->scrollToCellAtIndex(static_cast<int32_t>(index), true);
    }
}

size_t KNAlbumWaterViewController::photoCount() const {
    return listModel_ ? listModel_->count() : 0;
}

void KNAlbumWaterViewController::finishTurners() {
    if (!flowView_) {
        return;
    }
    // Both are told, since the list's answer doesn't say which turner asked. Either pointer may be
    // null after kelvorViewDidUnload.
    for (const auto& turner : {nextPageFooterView_, previousPageHeaderView_}) {
        if (turner) {
            turner->kvRefreshScrollViewDataSourceDidFinishedLoading(*flowView_);
        }
    }
}

void KNAlbumWaterViewController::kvRefreshNextPageFooterDidTriggerRefresh(KVNextPageFooterView& turner) {
    // The header is known by its address; any other turner counts as the footer.
    if (&turner == previousPageHeaderView_.get()) {
        loadPrevious();
    } else {
        loadMore();
    }
}

void KNAlbumWaterViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    KNNavigationViewController::scrollViewDidScroll(scrollView);
    // The base class sees every scroll view, but the turners must follow only the grid's movement.
    if (&scrollView != flowView_.get()) {
        return;
    }
    // Without a list both flags are true, so neither turner offers a page that couldn't be loaded.
    const bool lastNext = !(listModel_ && listModel_->hasNextMore());
    const bool lastPrevious = !(listModel_ && listModel_->hasPreviousMore());
    if (nextPageFooterView_) {
        nextPageFooterView_->kvRefreshScrollViewDidScroll(scrollView, lastNext);
    }
    if (previousPageHeaderView_) {
        previousPageHeaderView_->kvRefreshScrollViewDidScroll(scrollView, lastPrevious);
    }
    // Once the highest loaded page reaches the list's page count, 3 of 3 for example, there is
    // nothing left to wait for, and the overlay is taken away.
    if (listModel_ && static_cast<int32_t>(listModel_->maxPageIndex()) >= listModel_->totalPage()) {
        setOverlayStatus(KNOverlayView::kStatusNone);
        isLoadingOver_ = true;
    }
}

void KNAlbumWaterViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    KNNavigationViewController::scrollViewDidEndDragging(scrollView, decelerate);
    if (&scrollView != flowView_.get()) {
        return;
    }
    // The grid stands still at once only if it doesn't glide on. Otherwise
    // scrollViewDidEndDecelerating loads the pictures later, so none are asked for cells that rush
    // past.
    if (!decelerate) {
        loadImagesForVisibleCell();
    }
    const bool lastNext = !(listModel_ && listModel_->hasNextMore());
    const bool lastPrevious = !(listModel_ && listModel_->hasPreviousMore());
    // Letting go is the moment a pull can turn into a request, which returns through
    // kvRefreshNextPageFooterDidTriggerRefresh.
    if (nextPageFooterView_) {
        nextPageFooterView_->kvRefreshScrollViewDidEndDragging(scrollView, lastNext);
    }
    if (previousPageHeaderView_) {
        previousPageHeaderView_->kvRefreshScrollViewDidEndDragging(scrollView, lastPrevious);
    }
}

// Folds an open comment bar as soon as the member starts to move the grid; touchesBegan does the
// same for a touch without a drag.
void KNAlbumWaterViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    if (&scrollView == flowView_.get() && miniPublisherView_) {
        miniPublisherView_->pullViewDown();
    }
}

void KNAlbumWaterViewController::touchesBegan(KNWaterFlowView&) {
    if (miniPublisherView_) {
        miniPublisherView_->pullViewDown();
    }
}

void KNAlbumWaterViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    KNNavigationViewController::scrollViewDidEndDecelerating(scrollView);
    if (&scrollView == flowView_.get()) {
        loadImagesForVisibleCell();
    }
}
