// What the member does on the album screen: the bar's buttons and more sheet, uploading into the album, the
// comment bar with the comment list behind its count; and the pictures: which one a cell shows and when it is
// downloaded, and the zoom of a picture between its cell and the full-screen viewer.

#include "KNClasses/Photos/Viewer/KNAlbumWaterViewController.h"

#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KCCommon/Netvane/NetvaneOperation.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/MainThread.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/ImagePicker.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/TransitionAnimation.h"

#include <algorithm>

// Carries out the album screen's actions and moves pictures between grid, cache and viewer. A
// button or sheet entry calls back weakly into a method here, which usually folds the comment bar
// and then hands a dictionary to a publisher or pushes another screen. The comment bar works from
// two shared pieces of state: the target built from the album or share, and likeInfoDic_, which
// the comment list updates through itemBase_. Cell pictures come from the cache first, then from
// the network, and asynchronous results are applied only if the cell still has the same index.
// Everything that names the album waits for albumInfo_.
std::shared_ptr<KNAlbumWaterViewController> KNAlbumWaterViewController::self() {
    // shared_from_this needs a shared_ptr that already owns the screen, so this cannot be called
    // from the constructor.
    return std::dynamic_pointer_cast<KNAlbumWaterViewController>(shared_from_this());
}

// --- Bar buttons and the more sheet

void KNAlbumWaterViewController::loadRightButtons() {
    // Both the bar and the album must be there, because the choice of buttons depends on the
    // album's owner and type.
    const auto& bar = navBar();
    if (!bar || !albumInfo_) {
        return;
    }
    // The old buttons go first, so that running this again does not add a second set beside them.
    bar->cleanExtendButtons();
    // These values are kept for onClickMiniPublisherSendButton, which logs a sent comment with
    // them. Until this has run there is no identifier and a sent comment is not logged.
    statisticalParams_ = base::Dictionary{{"identifier", base::Value("reply")},
                                          {"extra1", base::Value(KNPageIdentity::pageIDWithSource(*this))},
                                          {"expand", base::Value(std::to_string(ownerId()))}};
    const auto skin = KCResManager::sharedInstance();
    // The bar's buttons hold the screen weakly: a strong reference in a button of the screen's own
    // bar would keep the screen alive.
    std::weak_ptr<KNAlbumWaterViewController> weak = self();
    // There are three cases: another member's album gets share, the member's own gets the camera,
    // and the member's own of type 3 gets neither. The more button follows in each case.
    if (!KCMainUser::sharedInstance()->isMainUserId(albumInfo_->uid)) {
        bar->addExtendButtonWithTarget(
            base::bindWeak(weak, [](KNAlbumWaterViewController& screen, ui::Control&) { screen.shareAlbum(); }),
            skin->imageForKey("navigationbar_btn_share"), skin->imageForKey("navigationbar_btn_share_hl"));
    } else if (albumInfo_->albumType != 3) {
        bar->addExtendButtonWithTarget(
            base::bindWeak(weak, [](KNAlbumWaterViewController& screen, ui::Control&) { screen.uploadPhoto(); }),
            skin->imageForKey("navigationbar_btn_camera"), skin->imageForKey("navigationbar_btn_camera_hl"));
    }
    bar->addExtendButtonWithTarget(
        base::bindWeak(weak, [](KNAlbumWaterViewController& screen, ui::Control&) { screen.showMore(); }),
        skin->imageForKey("navigationbar_btn_more"), skin->imageForKey("navigationbar_btn_more_hl"), 1001);
    // The target is built again because the album's own aid and owner now replace the ids the
    // screen was opened with. The like state comes second: it reads the bar's query back and
    // replaces only the like in it, so it has to find the new target there.
    if (miniPublisherView_) {
        miniPublisherView_->resetQuery(commentTarget());
        resetMiniPublisherLikeInfo();
    }
    // An album without a title leaves the title already shown in place.
    if (!albumInfo_->title.empty()) {
        setTitle(albumInfo_->title);
    }
}

void KNAlbumWaterViewController::showMore() {
    if (miniPublisherView_) {
        miniPublisherView_->pullViewDown();
    }
    moreSheet_ = KVActionSheet::sheetWithTitle(std::string("更多操作"));
    std::weak_ptr<KNAlbumWaterViewController> weak = self();
    // Sharing is offered here only for the member's own album, since another member's album has
    // its share button on the bar. While the album is still unknown the entry is left out too.
    if (albumInfo_ && KCMainUser::sharedInstance()->isMainUserId(albumInfo_->uid)) {
        moreSheet_->addButtonWithTitle(
            "分享相册", base::bindWeak(weak, [](KNAlbumWaterViewController& screen) { screen.shareAlbum(); }));
    }
    moreSheet_->addButtonWithTitle("收藏相册",
                                   base::bindWeak(weak, [](KNAlbumWaterViewController& screen) { screen.favAlbum(); }));
    // This is an exact match: a screen opened plainly or from a collection does not get the author
    // entry.
    if (startSource_ == kStartShared) {
        moreSheet_->addButtonWithTitle(
            "查看源作者", base::bindWeak(weak, [](KNAlbumWaterViewController& screen) { screen.lookupAuthor(); }));
    }
    moreSheet_->setCancelButtonWithTitle("取消", nullptr);
    moreSheet_->showInView(view());
}

// Called from the bar for another member's album and from the more sheet for the member's own. The
// dictionary names the album and its owner even when the album was reached through a share; the
// share's id travels beside it as a separate argument.
void KNAlbumWaterViewController::shareAlbum() {
    if (!albumInfo_) {
        return;
    }
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10317");
    if (miniPublisherView_) {
        miniPublisherView_->pullViewDown();
    }
    base::Dictionary info{{"publishertype", base::Value(int64_t{5})},
                          {"id", base::Value(albumInfo_->aid)},
                          {"uid", base::Value(albumInfo_->uid)},
                          {"source_type", base::Value(int64_t{8})},
                          {"type", base::Value(int64_t{0})},
                          {"identifier", base::Value("share")},
                          {"extra1", base::Value(KNPageIdentity::pageIDWithSource(*this))},
                          {"extra3", base::Value("0")}};
    KNPhotoViewController::presentSharePublisher(std::move(info), shareId_);
}

// The record and the favourite both need the loaded album, so choosing the entry before the album
// has arrived does nothing. What is collected is the album itself under its owner's id, also when
// the screen was opened through a share.
void KNAlbumWaterViewController::favAlbum() {
    if (!albumInfo_) {
        return;
    }
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        "store",
        base::Array{base::Value(KNPageIdentity::pageIDWithSource(*this)), base::Value("0"), base::Value("0"),
                    base::Value("0")},
        "0", false);
    KNPublisherViewController::publishFavorites(base::Dictionary{{"id", base::Value(albumInfo_->aid)},
                                                                 {"uid", base::Value(albumInfo_->uid)},
                                                                 {"source_type", base::Value(int64_t{8})},
                                                                 {"type", base::Value(int64_t{1})}});
}

void KNAlbumWaterViewController::lookupAuthor() {
    const auto navigation = navigationController();
    // Before the album is known this is the user id the screen was opened with, so the author can
    // be looked up without waiting. An id of zero or less means no owner and opens nothing.
    const int64_t owner = ownerId();
    if (!navigation || owner <= 0) {
        return;
    }
    // Pages and members share one id space here, and the id alone decides which kind of home is
    // pushed.
    if (KCUser::isPageUser(owner)) {
        HomeRoutes::kPageHome.pushOn(navigation, {owner});
    } else {
        HomeRoutes::kUserHome.pushOn(navigation, {owner});
    }
}

// --- Uploading into the album

void KNAlbumWaterViewController::uploadPhoto() {
    if (miniPublisherView_) {
        miniPublisherView_->pullViewDown();
    }
    // Without a camera the sheet would hold a single choice, so the library picker opens at once.
    if (!device::ImagePicker::isSourceTypeAvailable(device::ImagePickerSource::Camera)) {
        showImagePickerContoller();
        return;
    }
    uploadSheet_ = KVActionSheet::sheetWithTitle(std::nullopt);
    std::weak_ptr<KNAlbumWaterViewController> weak = self();
    uploadSheet_->addButtonWithTitle(
        "立刻拍照", base::bindWeak(weak, [](KNAlbumWaterViewController& screen) { screen.takePhotoIntoAlbum(); }));
    uploadSheet_->addButtonWithTitle("相册选择", base::bindWeak(weak, [](KNAlbumWaterViewController& screen) {
                                         screen.showImagePickerContoller();
                                     }));
    uploadSheet_->setCancelButtonWithTitle("取消", nullptr);
    uploadSheet_->showInView(view());
}

void KNAlbumWaterViewController::takePhotoIntoAlbum() {
    // The helper is built from the album's id and title, so a photo cannot be taken into an album
    // that has not loaded yet.
    if (!albumInfo_) {
        return;
    }
    // The editor offers this album as the upload's.
    iphotocon_ = std::make_shared<KNPickPhotoHelper>(std::to_string(albumInfo_->aid), albumInfo_->title);
    // The helper is held in iphotocon_ while the camera and editor are open. It is let go in
    // pickPhotoFinished or pickPhotoCanceled, whichever answers.
    iphotocon_->setDelegate(photoHelperDelegate());
    iphotocon_->setParentViewContrller(self());
    iphotocon_->pickPhotoWithSoureType(KNPickPhotoHelper::kSourceCamera);
}

void KNAlbumWaterViewController::pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) {
    // Info that is not a dictionary is replaced by an empty one, so the publisher still opens with
    // the picture alone.
    base::Dictionary info = photoInfoDic.isDictionary() ? photoInfoDic.asDictionary() : base::Dictionary();
    // The picture is encoded at full quality. With no image, or when encoding fails, the key is
    // simply absent and the publisher opens with the remaining info.
    if (const auto jpeg = image ? gfx::ImageEncoder::jpeg(*image, 1.0) : std::nullopt) {
        info.set("publisherimage", base::Value(*jpeg));
    }
    showphotoPage(std::move(info));
    // The helper is still on its way out of this call.
    base::mainQueue().async([helper = std::move(iphotocon_)] {});
}

void KNAlbumWaterViewController::pickPhotoCanceled() {
    // As after a finished pick, the move empties iphotocon_ at once, while the helper itself lives
    // in the queued block until the main queue gets to it. Resetting the member directly could
    // destroy the helper inside its own callback.
    base::mainQueue().async([helper = std::move(iphotocon_)] {});
}

// Both ways of picking end here. A photo taken now arrives with its JPEG under "publisherimage",
// the library's choice arrives under "KNPublisherViewControllerInfoMediaProperty".
void KNAlbumWaterViewController::showphotoPage(base::Dictionary info) {
    const auto app = KSAppDelegate::sharedInstance();
    if (!app) {
        return;
    }
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(base::Value(std::move(info)));
    publisher->setPublishType(KNPublisherViewController::kPhoto);
    app->presentModelViewController(publisher, KNPublisherViewController::kSlideAnimation);
}

void KNAlbumWaterViewController::showImagePickerContoller() {
    const auto app = KSAppDelegate::sharedInstance();
    if (!app) {
        return;
    }
    auto picker = KNImagePickerController::initWithDefaultAsset();
    // The picker's answer comes back through this listener, to the finish or the cancel method
    // below. The picker is not kept in a member, so both methods receive it as an argument.
    picker->setImagePickerControllerDelegate(pickerDelegate());
    app->presentModelViewController(picker, KNPublisherViewController::kSlideAnimation);
}

void KNAlbumWaterViewController::knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController&,
                                                                                      const base::Value& info) {
    const auto app = KSAppDelegate::sharedInstance();
    if (!app) {
        return;
    }
    // The picker goes before the publisher comes, since the same application object presents both.
    app->dismissModelViewController(0);
    // The album is chosen in the publisher; the upload's notice loads this one again.
    showphotoPage(base::Dictionary{{"KNPublisherViewControllerInfoMediaProperty", info}});
}

void KNAlbumWaterViewController::knImagePickerControllerDidCancel(KNImagePickerController& picker) {
    // A cancelled pick has no further use for the image on disk. The finishing path does not
    // delete it, because there the info goes on to the publisher.
    picker.deleteImageFromDisk();
    picker.dismissModalViewController();
}

// With the comment bar open, the first back only folds it and the second leaves the screen. The
// right swipe comes through here as well and follows the same rule.
void KNAlbumWaterViewController::backAction() {
    if (miniPublisherView_ && miniPublisherView_->isMiniPublishShow()) {
        miniPublisherView_->pullViewDown();
        return;
    }
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(navigationController())) {
        navigation->backAction();
    }
}

// --- Comment bar

base::Dictionary KNAlbumWaterViewController::commentTarget() const {
    base::Dictionary target;
    if (shareId_) {
        target.set("user_id", base::Value(shareUid_));
        target.set("id", base::Value(*shareId_));
    } else {
        target.set("aid", base::Value(albumInfo_ ? albumInfo_->aid : albumId_));
        target.set("uid", base::Value(ownerId()));
    }
    target.set("no_whisper", base::Value(noWhisper_));
    target.set("type", base::Value(startSource_ == kStartCollection ? "1" : "0"));
    target.set("password", base::Value(password_.value_or("")));
    // The current like state wins. The like that came with the share is only the fallback until
    // likeInfoDic_ has been filled.
    if (!likeInfoDic_.empty()) {
        target.set("like", base::Value(likeInfoDic_));
    } else if (shareLikeInfo_.isDictionary()) {
        target.set("like", shareLikeInfo_);
    }
    return target;
}

void KNAlbumWaterViewController::buildMiniPublisherView() {
    // The bar is 303 points high but only its top 44 show at rest. In a view 480 high it is
    // created at y 436 and the remaining 259 points hang below the edge.
    const gfx::Rect bounds = view()->bounds();
    miniPublisherView_ = KNMiniPublisherView::create(
        gfx::Rect(0, bounds.height() - kBarVisibleHeight, bounds.width(), kBarHeight), shareId_ ? 3 : 0, true, true);
    auto screen = self();
    miniPublisherView_->setMiniPublisherDelegate(barDelegate());
    miniPublisherView_->setParentControl(screen);
    miniPublisherView_->setShowCommentCount(true);
    miniPublisherView_->setNeedShowToolBar(true);
    // The target is taken once, so that the query and the like strip start from the same like
    // value.
    const base::Dictionary target = commentTarget();
    miniPublisherView_->resetQuery(target);
    miniPublisherView_->buildCommentToolBar(target.find("like"));
    // This concerns only a page's own album. A comment on a share goes to the sharer, so the
    // album's owner does not matter there.
    if (!shareId_ && KCUser::isPageUser(ownerId())) {
        miniPublisherView_->bottomBar()->setCheckBoxViewEnable(false);
    }
    // It waits below the bottom until the album's photos have come.
    const gfx::Rect bar = miniPublisherView_->frame();
    miniPublisherView_->setFrame(gfx::Rect(bar.x(), bounds.height(), bar.width(), bar.height()));
    view()->addSubview(miniPublisherView_);
}

void KNAlbumWaterViewController::showMiniPublisherViewAnimation() {
    // A bar that is already open is left alone: the slide would push it down to its 44-point
    // resting place while the member writes.
    if (!miniPublisherView_ || miniPublisherView_->isMiniPublishShow()) {
        return;
    }
    const double height = view()->bounds().height();
    // The block captures the local height by reference, so it relies on animate running it before
    // returning.
    ui::View::animate(kBarSlideDuration, [&] {
        const gfx::Rect bar = miniPublisherView_->frame();
        miniPublisherView_->setFrame(gfx::Rect(bar.x(), height - kBarVisibleHeight, bar.width(), bar.height()));
    });
}

void KNAlbumWaterViewController::resetMiniPublisherLikeInfo() {
    const base::Value gid = likeInfoDic_.find("gid");
    // The item counts only if its gid equals the one currently held, so a like from the list of
    // something else is not taken over. Without a gid the state is rebuilt from the share or the
    // album's reply.
    if (itemBase_ && gid.asString() && itemBase_->gid() == *gid.asString()) {
        // Back from the comment list: its item holds the latest like.
        likeInfoDic_.set("is_like", base::Value(itemBase_->is_like() != 0));
        likeInfoDic_.set("like_count", base::Value(itemBase_->like_count()));
        likeInfoDic_.set("gid", base::Value(itemBase_->gid()));
    } else {
        // The old state is cleared first, so that a reply without a like leaves it empty and no
        // earlier value lingers.
        likeInfoDic_ = base::Dictionary();
        const base::Value& like = shareId_ && shareLikeInfo_.isDictionary()
                                      ? shareLikeInfo_
                                      : (listModel_ ? listModel_->result().find("like") : base::Value());
        if (like.isDictionary()) {
            likeInfoDic_ = like.asDictionary();
        }
    }
    if (!miniPublisherView_) {
        return;
    }
    if (miniPublisherView_->isMiniPublishShow() || !miniPublisherView_->growingTextView()->text().empty()) {
        // A page landing while the member writes only refreshes the like strip: a new query would wipe the text.
        miniPublisherView_->buildCommentToolBar(base::Value(likeInfoDic_));
        return;
    }
    // Starting from the bar's present query keeps the target and password in it; only the like
    // changes.
    base::Dictionary query = miniPublisherView_->query();
    query.set("like", base::Value(likeInfoDic_));
    miniPublisherView_->resetQuery(query);
    if (!shareId_ && KCUser::isPageUser(ownerId())) {
        // A page's album takes no whispers.
        miniPublisherView_->bottomBar()->setCheckBoxViewEnable(false);
    }
    // The strip is built here only if there is none yet, which happens when the gid arrives after
    // the bar was made. An existing strip is left as it is, so a caller that needs it refreshed
    // has to rebuild it, as back() does.
    if (!miniPublisherView_->commentToolBar() && likeInfoDic_.contains("gid")) {
        miniPublisherView_->buildCommentToolBar(base::Value(likeInfoDic_));
    }
}

void KNAlbumWaterViewController::onClickLikeButton(bool liked) {
    // With no like state there is nothing to count from, and a made-up entry would lack the gid by
    // which the comment list's item is matched.
    if (likeInfoDic_.empty()) {
        return;
    }
    const int64_t count = likeInfoDic_.find("like_count").asInt64().value_or(0);
    likeInfoDic_.set("is_like", base::Value(liked));
    // The count moves with the button and stops at zero: from 5 a like gives 6, and taking back a
    // like at 0 stays at 0.
    likeInfoDic_.set("like_count", base::Value(liked ? count + 1 : std::max<int64_t>(count - 1, 0)));
}

void KNAlbumWaterViewController::pullUpFinished() {
    // Typing: the stack does not slide under the finger.
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(navigationController())) {
        navigation->setPanGestureType(KNNavigationController::kPanGestureNone);
    }
    // The loading overlay is taken away while the bar is open; pullDownFinished brings it back if
    // the loading is still going on.
    if (overlayView() && overlayView()->status() == KNOverlayView::kStatusLoading) {
        setOverlayStatus(KNOverlayView::kStatusNone);
    }
}

void KNAlbumWaterViewController::pullDownFinished() {
    // The overlay returns only if loading has not ended and nothing else, such as another status,
    // has taken its place meanwhile.
    if (!isLoadingOver_ && overlayView() && overlayView()->status() == KNOverlayView::kStatusNone) {
        setOverlayStatus(KNOverlayView::kStatusLoading);
    }
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(navigationController())) {
        // Undoes what pullUpFinished set, with the gesture type remembered in usedPanType_.
        navigation->setPanGestureType(usedPanType_);
    }
}

bool KNAlbumWaterViewController::atFriendFinished(const base::Array& friends, bool dismissed) {
    // The friends are kept only on the call that reports the picker dismissed; they wait in
    // atFriendsInfo_ until the comment is sent.
    if (dismissed) {
        atFriendsInfo_ = friends;
    }
    return true;
}

void KNAlbumWaterViewController::onClickMiniPublisherSendButton(const base::Dictionary&, const base::Dictionary&) {
    const auto identifier = statisticalParams_.find("identifier").asString();
    if (!identifier) {
        return;
    }
    base::Array extras;
    // The record takes five extras in a fixed order, with "0" for a missing one. With the values
    // from loadRightButtons that gives the page id followed by four times "0".
    for (const char* key : {"extra1", "extra2", "extra3", "extra4", "extra5"}) {
        const base::Value& extra = statisticalParams_.find(key);
        extras.push_back(extra.isNull() ? base::Value("0") : extra);
    }
    const auto expand = statisticalParams_.find("expand").asString();
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(*identifier, extras, expand, false);
    KNStatistician::sharedStatistican()->addAtRecordWithClass(*this, atFriendsInfo_);
    // Cleared after logging, so that the next comment does not report the same friends again.
    atFriendsInfo_.clear();
}

// --- Comment list

std::function<void()> KNAlbumWaterViewController::insertFlipGround() {
    const auto main = KNNavigation::mainViewController();
    const auto content = main ? main->activeContentViewController() : nullptr;
    if (!main || !main->isViewLoaded() || !content) {
        // With no main screen to put the ground in, the caller gets a call that does nothing and
        // can use it without a check.
        return [] {};
    }
    const gfx::Size screen = gfx::Screen::size();
    auto ground = std::make_shared<ui::View>(gfx::Rect(0, 0, screen.width, screen.height + 20));
    ground->setBackgroundColor(gfx::Color::blackColor());
    ground->setTag(kFlipGroundTag);
    main->view()->insertSubviewBelow(ground, content->view());
    // The returned call holds the ground and takes it out. It has to run when the flip ends, or
    // the black view stays under the content.
    return [ground] { ground->removeFromSuperview(); };
}

void KNAlbumWaterViewController::onClickCommentCountButton() {
    const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(navigationController());
    if (!albumInfo_ || !navigation) {
        return;
    }
    auto item = std::make_shared<KNNNewsFeedItemBase>(shareId_ ? 104 : 709);
    item->setGid(std::string(likeInfoDic_.find("gid").asString().value_or("")));
    const auto& toolBar = miniPublisherView_ ? miniPublisherView_->commentToolBar() : nullptr;
    // The strip's own state is preferred, since it is what the member sees; the stored like state
    // serves while there is no strip.
    item->setIs_like(toolBar ? toolBar->isLike() : likeInfoDic_.find("is_like").asBool().value_or(false));
    item->setLike_count(likeInfoDic_.find("like_count").asInt64().value_or(0));
    if (shareId_) {
        item->setUserId(shareUid_);
        item->setFeedSourceId(*shareId_);
    } else {
        item->setUserId(albumInfo_->uid);
        item->setFeedSourceId(albumInfo_->aid);
    }
    // The same item is given to the list and kept here. Likes given in the list are written to it,
    // and resetMiniPublisherLikeInfo reads them back on return.
    itemBase_ = item;
    // The password goes along, so the comments of a protected album can be opened without asking
    // for it again.
    viewController_ = KNFeedCommentLists::get()->withoutFeed(item, password_);
    if (!viewController_) {
        return;
    }
    const auto removeGround = insertFlipGround();
    // The push itself is not animated, so the flip is the only movement. The ground's removal is
    // captured by value because it runs after this method has returned.
    ui::View::transition(
        navigation->view(), kFlipDuration, ui::AnimationOptionTransitionFlipFromRight,
        [&] { navigation->pushViewController(viewController_, false); }, [removeGround](bool) { removeGround(); });
    // The list's back button flips back here instead of popping with a slide.
    if (const auto bar = KNNavigationController::navBarOf(*viewController_)) {
        // The existing targets must go first, otherwise one tap would run the usual pop as well as
        // back().
        bar->backButton()->removeTarget(nullptr);
        bar->backButton()->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(std::weak_ptr<KNAlbumWaterViewController>(self()),
                           [](KNAlbumWaterViewController& screen, ui::Control&) { screen.back(); }));
    }
}

void KNAlbumWaterViewController::back() {
    const auto list = viewController_;
    const auto navigation = list ? list->navigationController() : nullptr;
    // If the list is on no navigation stack, as before it was ever opened, there is nothing to
    // flip back from.
    if (!navigation) {
        return;
    }
    // The like state is brought up to date before the flip, so the screen already shows it while
    // turning into view.
    resetMiniPublisherLikeInfo();
    if (miniPublisherView_ && miniPublisherView_->commentToolBar()) {
        // The strip shows the like given in the list.
        miniPublisherView_->buildCommentToolBar(base::Value(likeInfoDic_));
    }
    const auto removeGround = insertFlipGround();
    ui::View::transition(
        navigation->view(), kFlipDuration, ui::AnimationOptionTransitionFlipFromLeft,
        [&] { navigation->popViewControllerAnimated(false); }, [removeGround](bool) { removeGround(); });
}

namespace {

bool albumWaterOnWifi() {
    const auto queue = KCMainSendQueue::sharedMainQueue();
    // Without a send queue the connection counts as not being Wi-Fi, which makes suitableImageURL
    // take the careful choice.
    return queue && queue->reachabilityStatus() == 2;
}

} // namespace

// --- Choosing and loading

std::string KNAlbumWaterViewController::suitableImageURL(const KNPhotoItem& photo) const {
    const std::string main = photo.imgMain().value_or("");
    // On Wi-Fi the answer is the main address even if it is not cached, and an empty string if the
    // photo has none.
    if (albumWaterOnWifi()) {
        return main;
    }
    // Mobile data: the main picture only when it costs nothing more.
    const auto cache = TesselURLCache::sharedURLCache();
    return cache && !main.empty() && cache->hasCacheForURLString(main) ? main : photo.imgHead();
}

void KNAlbumWaterViewController::showCellPicture(const std::shared_ptr<KNWaterFlowCell>& cell,
                                                 const KNPhotoItem& photo) {
    const auto cache = TesselURLCache::sharedURLCache();
    const std::string main = photo.imgMain().value_or("");
    std::optional<base::Bytes> cached;
    // The main picture is preferred whatever the connection, since reading the cache costs no
    // data. The small one is shown only if the main one is not cached.
    if (cache && !main.empty() && cache->hasCacheForURLString(main)) {
        cached = cache->getCachedDataByURLString(main);
    } else if (cache && !photo.imgHead().empty() && cache->hasCacheForURLString(photo.imgHead())) {
        cached = cache->getCachedDataByURLString(photo.imgHead());
    }
    const auto placeholder = KCResManager::sharedInstance()->imageForKey("photo_load_default");
    if (!cached) {
        cell->imageView()->setImage(placeholder);
        // While the grid moves, only the placeholder is set, so cells flying past start no
        // downloads. loadImagesForVisibleCell fetches what is still missing for the cells in view.
        if (flowView_ && !flowView_->isDragging() && !flowView_->isDecelerating()) {
            requestImageData(cell);
        }
        return;
    }
    if (photo.imgLargeHeight() > 0) {
        cell->imageView()->setImage(gfx::ImageDecoder::decode(*cached));
        return;
    }
    // Proportions unknown: a square cell gets a square cut of the picture, made off the main thread.
    cell->imageView()->setImage(placeholder);
    const double side = flowView_ ? flowView_->cellWidth() : cell->frame().width();
    const int32_t index = cell->index();
    // The work takes the bytes, the side and the index by value and the cell only weakly. The cell
    // is touched again on the main queue alone, and only if it still has the same index; if
    // decoding fails the placeholder stays.
    std::weak_ptr<KNWaterFlowCell> weakCell = cell;
    base::DispatchQueue::global().async([bytes = std::move(*cached), side, index, weakCell] {
        const gfx::ImagePtr decoded = gfx::ImageDecoder::decode(bytes);
        gfx::ImagePtr thumbnail = decoded ? UIImageKNAdditions::suitableScaleImage(decoded, {side, side}) : nullptr;
        base::mainQueue().async([thumbnail = std::move(thumbnail), index, weakCell] {
            const auto shown = weakCell.lock();
            if (shown && shown->index() == index && thumbnail) {
                shown->imageView()->setImage(thumbnail);
            }
        });
    });
}

void KNAlbumWaterViewController::requestImageData(const std::shared_ptr<KNWaterFlowCell>& cell) {
    // A missing cell becomes index -1 and is turned away by the range check below, which also
    // protects the item lookup from an index past the loaded photos.
    const int32_t index = cell ? cell->index() : -1;
    if (!networkEngine_ || index < 0 || static_cast<size_t>(index) >= photoCount()) {
        return;
    }
    const std::string url = listModel_->photoItemForIndex(static_cast<size_t>(index))->imgMain().value_or("");
    const auto operation = url.empty() ? nullptr : networkEngine_->operationWithURLString(url);
    if (!operation) {
        return;
    }
    std::weak_ptr<KNWaterFlowCell> weakCell = cell;
    operation->onCompletion(
        [weakCell, index, url](const std::shared_ptr<NetvaneOperation>& done) {
            const auto bytes = done->responseData();
            if (!bytes || bytes->empty()) {
                return;
            }
            // Saving comes before the check on the cell, so a picture that arrives too late for
            // its cell is still found in the cache next time.
            if (const auto cache = TesselURLCache::sharedURLCache()) {
                (void)cache->saveData(*bytes, url);
            }
            // The cell may show another photo by now: the picture stays in the cache only.
            const auto shown = weakCell.lock();
            if (!shown || shown->index() != index) {
                return;
            }
            gfx::ImagePtr picture = gfx::ImageDecoder::decode(*bytes);
            if (!picture) {
                return;
            }
            // A square cell gets the same square cut as in showCellPicture, so the picture looks
            // alike whether it came from the cache or the network.
            if (shown->frame().width() == shown->frame().height()) {
                picture =
                    UIImageKNAdditions::suitableScaleImage(picture, {shown->frame().width(), shown->frame().width()});
            }
            auto fade = ui::TransitionAnimation::create(ui::TransitionType::Fade);
            fade->setDuration(kFadeDuration);
            shown->layer()->addAnimation(fade, "animation");
            shown->imageView()->setImage(picture);
        },
        nullptr);
    networkEngine_->enqueueOperation(operation);
}

void KNAlbumWaterViewController::loadImagesForVisibleCell() {
    const auto cache = TesselURLCache::sharedURLCache();
    if (!flowView_ || !cache) {
        return;
    }
    for (const int32_t index : flowView_->visibleCellsIndex()) {
        const auto cell = flowView_->cellForIndex(index);
        if (!cell || static_cast<size_t>(index) >= photoCount()) {
            continue;
        }
        // The test uses the address suited to the connection, but the download always fetches the
        // main picture. On Wi-Fi a cell showing its cached small picture is therefore upgraded,
        // while on mobile data that cached small picture is enough and nothing is requested.
        if (!cache->hasCacheForURLString(
                suitableImageURL(*listModel_->photoItemForIndex(static_cast<size_t>(index))))) {
            requestImageData(cell);
        }
    }
}

// --- The zoom between the grid and the viewer

gfx::Rect KNAlbumWaterViewController::cellRectInView(size_t index) const {
    if (!flowView_ || index >= flowView_->cellFrames().size()) {
        return {};
    }
    const gfx::Rect cell = flowView_->cellFrames()[index];
    const gfx::Rect grid = flowView_->frame();
    // Cell frames are in the grid's content, so the scroll offset is taken off. With the grid at y
    // 44, a cell at 500 and the grid scrolled by 300, the cell lies at 244 in the view. An index
    // without a frame gives an empty rectangle.
    return {grid.x() + cell.x(), grid.y() + cell.y() - flowView_->contentOffset().y, cell.width(), cell.height()};
}

gfx::Rect KNAlbumWaterViewController::fittedPictureFrame(const gfx::ImagePtr& picture, double width, double height) {
    const gfx::Size size = picture ? picture->size() : gfx::Size(0, 0);
    // The picture fills the width and keeps its proportions, centred vertically. A 600 by 400
    // picture in 300 by 500 becomes 200 high at y 150; a 100 by 400 one becomes 1200 high at y
    // -350, so callers showing it full screen have to limit y. No picture gives height 0.
    const double fitted = size.width > 0 ? width * size.height / size.width : 0;
    return {0, (height - fitted) / 2, width, fitted};
}

const std::shared_ptr<ui::ImageView>& KNAlbumWaterViewController::zoomImageView() {
    if (!zoomImageView_) {
        zoomImageView_ = ui::ImageView::create(gfx::Rect(0, 0, 0, 0));
        zoomImageView_->setTag(kZoomImageTag);
        // The view is made once and then reused by both zoom directions. It needs fullScreenView_,
        // which both callers check before they come here.
        fullScreenView_->addSubview(zoomImageView_);
    }
    return zoomImageView_;
}

void KNAlbumWaterViewController::didSelectCellAtIndex(KNWaterFlowView&, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= photoCount() || !fullScreenView_ ||
        !view()->isUserInteractionEnabled()) {
        return;
    }
    // Touches stay off until the zoom has ended, and the check above refuses a selection in the
    // meantime, so a second tap cannot start another zoom or open the viewer twice.
    view()->setUserInteractionEnabled(false);
    const auto cell = flowView_->cellForIndex(index);
    const gfx::ImagePtr picture = cell ? cell->imageView()->image() : nullptr;
    const auto& image = zoomImageView();
    image->setImage(picture);
    const gfx::Rect from = cellRectInView(static_cast<size_t>(index));
    fullScreenView_->setBackgroundColor(gfx::Color::blackColor());
    fullScreenView_->setFrame(from);
    // The picture's frame is relative to the black layer, which itself sits on the cell. Only the
    // layer needs the cell's position.
    image->setFrame(fittedPictureFrame(picture, from.width(), from.height()));
    fullScreenView_->setHidden(false);
    view()->bringSubviewToFront(fullScreenView_);
    if (miniPublisherView_) {
        miniPublisherView_->pullViewDown();
    }
    const double width = view()->bounds().width();
    const double height = view()->bounds().height();
    const gfx::Rect whole = fittedPictureFrame(picture, width, height + 20);
    ui::View::animate(
        kZoomDuration,
        [&] {
            // The layer starts 20 points above the view and is 20 higher, so its bottom still
            // meets the view's bottom while it also covers the strip above.
            fullScreenView_->setFrame(gfx::Rect(0, -20, width, height + 20));
            fullScreenView_->setContentSize(gfx::Size(width, std::max(whole.height(), height + 20)));
            // A picture taller than the screen would start at a negative y and lose its top; it is
            // put at 0 instead, and the content size above lets the rest be scrolled to.
            image->setFrame(gfx::Rect(0, std::max(whole.y(), 0.0), width, whole.height()));
            if (const auto& bar = navBar()) {
                // At y -64 with a height of 44 the bar ends at -20, just above the top of the
                // black layer.
                bar->setFrame(gfx::Rect(0, -64, width, 44));
            }
            if (miniPublisherView_) {
                const gfx::Rect bar = miniPublisherView_->frame();
                miniPublisherView_->setFrame(gfx::Rect(bar.x(), height, bar.width(), bar.height()));
            }
        },
        [weak = std::weak_ptr<KNAlbumWaterViewController>(self()), index](bool) {
            const auto screen = weak.lock();
            if (!screen) {
                return;
            }
            // Touches are turned on again before the viewer is presented, so the grid answers once
            // the member returns. If the screen has gone during the zoom, nothing is opened.
            screen->view()->setUserInteractionEnabled(true);
            screen->showPhotoPage(static_cast<size_t>(index));
        });
    ui::Application::sharedInstance().setStatusBarHidden(true);
}

void KNAlbumWaterViewController::zoomBack() {
    // Going back needs the photo's index in invokeIndex_. Without one, or with one past the loaded
    // photos, there is no cell to return to and no zoom is run.
    if (!fullScreenView_ || !invokeIndex_ || *invokeIndex_ >= photoCount()) {
        return;
    }
    const size_t index = *invokeIndex_;
    const auto cell = flowView_->cellForIndex(static_cast<int32_t>(index));
    // A cell scrolled out of view has no picture to give; the black layer then shrinks without
    // one.
    const gfx::ImagePtr picture = cell ? cell->imageView()->image() : nullptr;
    const auto& image = zoomImageView();
    image->setImage(picture);
    const double width = view()->bounds().width();
    const double height = view()->bounds().height();
    const gfx::Rect whole = fittedPictureFrame(picture, width, height + 20);
    fullScreenView_->setBackgroundColor(gfx::Color::blackColor());
    // The layer is first put exactly where didSelectCellAtIndex left it at the end of its zoom, so
    // the way back starts from the same full-screen picture.
    fullScreenView_->setFrame(gfx::Rect(0, -20, width, height + 20));
    fullScreenView_->setContentSize(gfx::Size(width, std::max(whole.height(), height + 20)));
    image->setFrame(gfx::Rect(0, std::max(whole.y(), 0.0), width, whole.height()));
    fullScreenView_->setHidden(false);
    view()->bringSubviewToFront(fullScreenView_);
    // The target is worked out now and not remembered from the way in, because the grid may have
    // scrolled since.
    const gfx::Rect to = cellRectInView(index);
    ui::View::animate(
        kZoomDuration,
        [&] {
            fullScreenView_->setFrame(to);
            image->setFrame(fittedPictureFrame(picture, to.width(), to.height()));
        },
        [weak = std::weak_ptr<KNAlbumWaterViewController>(self())](bool) {
            const auto screen = weak.lock();
            if (!screen || !screen->fullScreenView_) {
                return;
            }
            screen->fullScreenView_->setHidden(true);
            screen->fullScreenView_->setContentSize(gfx::Size(0, 0));
            // The index is dropped only after the zoom has landed, so a later return without a new
            // index does not zoom to the old cell.
            screen->invokeIndex_.reset();
        });
}
