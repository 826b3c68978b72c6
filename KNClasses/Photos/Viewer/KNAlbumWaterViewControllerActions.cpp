// What the member does on the album screen: the bar's buttons and more sheet, uploading into the album, and
// the comment bar with the comment list behind its count.

#include "KNClasses/Photos/Viewer/KNAlbumWaterViewController.h"

#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/ImagePicker.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/Screen.h"

std::shared_ptr<KNAlbumWaterViewController> KNAlbumWaterViewController::self() {
    return std::dynamic_pointer_cast<KNAlbumWaterViewController>(shared_from_this());
}

// --- Bar buttons and the more sheet

void KNAlbumWaterViewController::loadRightButtons() {
    const auto& bar = navBar();
    if (!bar || !albumInfo_) {
        return;
    }
    bar->cleanExtendButtons();
    statisticalParams_ = base::Dictionary{{"identifier", base::Value("reply")},
                                          {"extra1", base::Value(KNPageIdentity::pageIDWithSource(*this))},
                                          {"expand", base::Value(std::to_string(ownerId()))}};
    const auto skin = KCResManager::getInstance();
    std::weak_ptr<KNAlbumWaterViewController> weak = self();
    if (!KCMainUser::getInstance()->isMainUserId(albumInfo_->uid)) {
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
    if (miniPublisherView_) {
        miniPublisherView_->resetQuery(commentTarget());
        resetMiniPublisherLikeInfo();
    }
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
    if (albumInfo_ && KCMainUser::getInstance()->isMainUserId(albumInfo_->uid)) {
        moreSheet_->addButtonWithTitle(
            "分享相册", base::bindWeak(weak, [](KNAlbumWaterViewController& screen) { screen.shareAlbum(); }));
    }
    moreSheet_->addButtonWithTitle("收藏相册",
                                   base::bindWeak(weak, [](KNAlbumWaterViewController& screen) { screen.favAlbum(); }));
    if (startSource_ == kStartShared) {
        moreSheet_->addButtonWithTitle(
            "查看源作者", base::bindWeak(weak, [](KNAlbumWaterViewController& screen) { screen.lookupAuthor(); }));
    }
    moreSheet_->setCancelButtonWithTitle("取消", nullptr);
    moreSheet_->showInView(view());
}

void KNAlbumWaterViewController::shareAlbum() {
    if (!albumInfo_) {
        return;
    }
    KNActionLogManager::getInstance()->addAnActionWithHtf("10317");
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
    const int64_t owner = ownerId();
    if (!navigation || owner <= 0) {
        return;
    }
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
    if (!device::ImagePicker::isSourceTypeAvailable(device::ImagePickerSource::Camera)) {
        showImagePickerContoller();
        return;
    }
    uploadSheet_ = KVActionSheet::sheetWithTitle(std::nullopt);
    std::weak_ptr<KNAlbumWaterViewController> weak = self();
    uploadSheet_->addButtonWithTitle(
        "立刻拍照", base::bindWeak(weak, [](KNAlbumWaterViewController& screen) { screen.takePhotoIntoAlbum(); }));
    uploadSheet_->addButtonWithTitle(
        "相册选择", base::bindWeak(weak, [](KNAlbumWaterViewController& screen) { screen.showImagePickerContoller(); }));
    uploadSheet_->setCancelButtonWithTitle("取消", nullptr);
    uploadSheet_->showInView(view());
}

void KNAlbumWaterViewController::takePhotoIntoAlbum() {
    if (!albumInfo_) {
        return;
    }
    // The editor offers this album as the upload's.
    iphotocon_ = std::make_shared<KNPickPhotoHelper>(std::to_string(albumInfo_->aid), albumInfo_->title);
    iphotocon_->setDelegate(std::static_pointer_cast<KNPickPhotoHelperDelegate>(self()));
    iphotocon_->setParentViewContrller(self());
    iphotocon_->pickPhotoWithSoureType(KNPickPhotoHelper::kSourceCamera);
}

void KNAlbumWaterViewController::pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) {
    base::Dictionary info = photoInfoDic.isDictionary() ? photoInfoDic.asDictionary() : base::Dictionary();
    if (const auto jpeg = image ? gfx::ImageEncoder::jpeg(*image, 1.0) : std::nullopt) {
        info.set("publisherimage", base::Value(*jpeg));
    }
    showphotoPage(std::move(info));
    // The helper is still on its way out of this call.
    base::mainQueue().async([helper = std::move(iphotocon_)] {});
}

void KNAlbumWaterViewController::pickPhotoCanceled() {
    base::mainQueue().async([helper = std::move(iphotocon_)] {});
}

void KNAlbumWaterViewController::showphotoPage(base::Dictionary info) {
    const auto app = KSAppDelegate::shared();
    if (!app) {
        return;
    }
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(base::Value(std::move(info)));
    publisher->setPublishType(KNPublisherViewController::kPhoto);
    app->presentModelViewController(publisher, KNPublisherViewController::kSlideAnimation);
}

void KNAlbumWaterViewController::showImagePickerContoller() {
    const auto app = KSAppDelegate::shared();
    if (!app) {
        return;
    }
    auto picker = KNImagePickerController::initWithDefaultAsset();
    picker->setImagePickerControllerDelegate(self());
    app->presentModelViewController(picker, KNPublisherViewController::kSlideAnimation);
}

void KNAlbumWaterViewController::knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController&,
                                                                                     const base::Value& info) {
    const auto app = KSAppDelegate::shared();
    if (!app) {
        return;
    }
    app->dismissModelViewController(0);
    // The album is chosen in the publisher; the upload's notice loads this one again.
    showphotoPage(base::Dictionary{{"KNPublisherViewControllerInfoMediaProperty", info}});
}

void KNAlbumWaterViewController::knImagePickerControllerDidCancel(KNImagePickerController& picker) {
    picker.deleteImageFromDisk();
    picker.dismissModalViewController();
}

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
    if (!likeInfoDic_.empty()) {
        target.set("like", base::Value(likeInfoDic_));
    } else if (shareLikeInfo_.isDictionary()) {
        target.set("like", shareLikeInfo_);
    }
    return target;
}

void KNAlbumWaterViewController::buildMiniPublisherView() {
    const gfx::Rect bounds = view()->bounds();
    miniPublisherView_ = KNMiniPublisherView::create(
        gfx::Rect(0, bounds.height() - kBarVisibleHeight, bounds.width(), kBarHeight), shareId_ ? 3 : 0, true, true);
    auto screen = self();
    miniPublisherView_->setMiniPublisherDelegate(std::static_pointer_cast<KNMiniPublisherDelegate>(screen));
    miniPublisherView_->setParentControl(screen);
    miniPublisherView_->setShowCommentCount(true);
    miniPublisherView_->setNeedShowToolBar(true);
    const base::Dictionary target = commentTarget();
    miniPublisherView_->resetQuery(target);
    miniPublisherView_->buildCommentToolBar(target.find("like"));
    if (!shareId_ && KCUser::isPageUser(ownerId())) {
        miniPublisherView_->bottomBar()->setCheckBoxViewEnable(false);
    }
    // It waits below the bottom until the album's photos have come.
    const gfx::Rect bar = miniPublisherView_->frame();
    miniPublisherView_->setFrame(gfx::Rect(bar.x(), bounds.height(), bar.width(), bar.height()));
    view()->addSubview(miniPublisherView_);
}

void KNAlbumWaterViewController::showMiniPublisherViewAnimation() {
    if (!miniPublisherView_ || miniPublisherView_->isMiniPublishShow()) {
        return;
    }
    const double height = view()->bounds().height();
    ui::View::animate(kBarSlideDuration, [&] {
        const gfx::Rect bar = miniPublisherView_->frame();
        miniPublisherView_->setFrame(gfx::Rect(bar.x(), height - kBarVisibleHeight, bar.width(), bar.height()));
    });
}

void KNAlbumWaterViewController::resetMiniPublisherLikeInfo() {
    const base::Value gid = likeInfoDic_.find("gid");
    if (itemBase_ && gid.asString() && itemBase_->gid() == *gid.asString()) {
        // Back from the comment list: its item holds the latest like.
        likeInfoDic_.set("is_like", base::Value(itemBase_->is_like() != 0));
        likeInfoDic_.set("like_count", base::Value(itemBase_->like_count()));
        likeInfoDic_.set("gid", base::Value(itemBase_->gid()));
    } else {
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
    base::Dictionary query = miniPublisherView_->query();
    query.set("like", base::Value(likeInfoDic_));
    miniPublisherView_->resetQuery(query);
    if (!shareId_ && KCUser::isPageUser(ownerId())) {
        // A page's album takes no whispers.
        miniPublisherView_->bottomBar()->setCheckBoxViewEnable(false);
    }
    if (!miniPublisherView_->commentToolBar() && likeInfoDic_.contains("gid")) {
        miniPublisherView_->buildCommentToolBar(base::Value(likeInfoDic_));
    }
}

void KNAlbumWaterViewController::onClickLikeButton(bool liked) {
    if (likeInfoDic_.empty()) {
        return;
    }
    const int64_t count = likeInfoDic_.find("like_count").asInt64().value_or(0);
    likeInfoDic_.set("is_like", base::Value(liked));
    likeInfoDic_.set("like_count", base::Value(liked ? count + 1 : std::max<int64_t>(count - 1, 0)));
}

void KNAlbumWaterViewController::pullUpFinished() {
    // Typing: the stack does not slide under the finger.
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(navigationController())) {
        navigation->setPanGestureType(KNNavigationController::kPanGestureNone);
    }
    if (overlayView() && overlayView()->status() == KNOverlayView::kStatusLoading) {
        setOverlayStatus(KNOverlayView::kStatusNone);
    }
}

void KNAlbumWaterViewController::pullDownFinished() {
    if (!isLoadingOver_ && overlayView() && overlayView()->status() == KNOverlayView::kStatusNone) {
        setOverlayStatus(KNOverlayView::kStatusLoading);
    }
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(navigationController())) {
        navigation->setPanGestureType(usedPanType_);
    }
}

bool KNAlbumWaterViewController::atFriendFinished(const base::Array& friends, bool dismissed) {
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
    for (const char* key : {"extra1", "extra2", "extra3", "extra4", "extra5"}) {
        const base::Value& extra = statisticalParams_.find(key);
        extras.push_back(extra.isNull() ? base::Value("0") : extra);
    }
    const auto expand = statisticalParams_.find("expand").asString();
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(*identifier, extras, expand, false);
    KNStatistician::sharedStatistican()->addAtRecordWithClass(*this, atFriendsInfo_);
    atFriendsInfo_.clear();
}

// --- Comment list

std::function<void()> KNAlbumWaterViewController::insertFlipGround() {
    const auto main = KNNavigation::mainViewController();
    const auto content = main ? main->activeContentViewController() : nullptr;
    if (!main || !main->isViewLoaded() || !content) {
        return [] {};
    }
    const gfx::Size screen = gfx::Screen::size();
    auto ground = std::make_shared<ui::View>(gfx::Rect(0, 0, screen.width, screen.height + 20));
    ground->setBackgroundColor(gfx::Color::blackColor());
    ground->setTag(kFlipGroundTag);
    main->view()->insertSubviewBelow(ground, content->view());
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
    item->setIs_like(toolBar ? toolBar->isLike() : likeInfoDic_.find("is_like").asBool().value_or(false));
    item->setLike_count(likeInfoDic_.find("like_count").asInt64().value_or(0));
    if (shareId_) {
        item->setUserId(shareUid_);
        item->setFeedSourceId(*shareId_);
    } else {
        item->setUserId(albumInfo_->uid);
        item->setFeedSourceId(albumInfo_->aid);
    }
    itemBase_ = item;
    viewController_ = KNFeedCommentLists::get()->withoutFeed(item, password_);
    if (!viewController_) {
        return;
    }
    const auto removeGround = insertFlipGround();
    ui::View::transition(
        navigation->view(), kFlipDuration, ui::AnimationOptionTransitionFlipFromRight,
        [&] { navigation->pushViewController(viewController_, false); }, [removeGround](bool) { removeGround(); });
    // The list's back button flips back here instead of popping with a slide.
    if (const auto bar = KNNavigationController::navBarOf(*viewController_)) {
        bar->backButton()->removeTarget(nullptr);
        bar->backButton()->addTarget(this, ui::ControlEventTouchUpInside,
                                     base::bindWeak(std::weak_ptr<KNAlbumWaterViewController>(self()),
                                                    [](KNAlbumWaterViewController& screen, ui::Control&) {
                                                        screen.back();
                                                    }));
    }
}

void KNAlbumWaterViewController::back() {
    const auto list = viewController_;
    const auto navigation = list ? list->navigationController() : nullptr;
    if (!navigation) {
        return;
    }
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
