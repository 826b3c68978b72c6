#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"

#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayObject.h"
#include "KNClasses/Floors/Components/Gif/KNGifImage.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Photos/KNTempPhotoDataCahce.h"
#include "KNClasses/Photos/PhotosRoutes.h"
#include "KNClasses/Photos/KNPhotoListFollower.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Floors/TesselPage/KNTesViewController.h"

#include "KCCommon/KCAllPhotoVoiceRequest.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCVoiceCommentIncPlayCount.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPublishPost.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"
#include "KCCommon/KCUser.h"
#include "KCCommon/KCUserInfo.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLUtility.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::string_view kPhotoViewerPopShow = "kKNNotifyMessagePopShow";

int64_t photoViewerId(const base::Value& record, std::string_view key) {
    return NSDictionaryKNAdditions::longLongForKey(record, key, 0);
}

std::optional<int64_t> photoViewerOptionalId(const base::Value& params, std::string_view key) {
    const base::Value& value = params.find(key);
    if (value.isNull()) {
        return std::nullopt;
    }
    const int64_t id = NSDictionaryKNAdditions::longLongForKey(params, key, 0);
    return id > 0 ? std::optional<int64_t>(id) : std::nullopt;
}

std::string photoViewerText(const base::Value& record, std::string_view key) {
    return std::string(record.find(key).asString().value_or(""));
}

// The largest picture of a photo that it names.
std::string photoViewerPictureUrl(const KNPhotoItem& photo) {
    if (photo.imgLarge() && !photo.imgLarge()->empty()) {
        return *photo.imgLarge();
    }
    if (photo.imgMain() && !photo.imgMain()->empty()) {
        return *photo.imgMain();
    }
    return photo.imgHead();
}

// A page photo for a picture address; local files (a file address or a path) are read, not downloaded.
std::shared_ptr<KNPagePhoto> photoViewerPagePhoto(const std::string& url) {
    constexpr std::string_view kFileScheme = "file://";
    if (url.starts_with(kFileScheme)) {
        return KNPagePhoto::photoWithFilePath(url.substr(kFileScheme.size()));
    }
    if (url.starts_with("/")) {
        return KNPagePhoto::photoWithFilePath(url);
    }
    return KNPagePhoto::photoWithURL(url);
}

// One line of caption text as the rich text lays it out.
double captionLineHeight() {
    static const double height = [] {
        KNNCustomRichText line;
        line.setFontSize(KNPhotoViewController::kCaptionFontSize);
        line.setRichText("一", 100);
        return std::ceil(line.height());
    }();
    return height;
}

bool photoViewerOffline() {
    const auto queue = KCMainSendQueue::sharedMainQueue();
    return queue && queue->reachabilityStatus() == 0;
}

std::shared_ptr<KNPhotoItem> photoViewerItem(std::string_view url) {
    const base::Value text{std::string(url)};
    return std::make_shared<KNPhotoItem>(
        base::Value(base::Dictionary{{"img_large", text}, {"img_main", text}, {"img_head", text}}));
}

} // namespace

void KNPhotoViewController::registerClass() {
    KNControllerClass screenClass = KNControllerClass::of<KNPhotoViewController>(std::string(kClassName));
    screenClass.initialisers.emplace(
        std::string(kUrlListInitialiser), [](const base::Array& arguments) -> KNControllerClass::ScreenPtr {
            auto viewer = KNBaseViewController::make<KNPhotoViewController>();
            const base::Value urls = arguments.empty() ? base::Value() : arguments[0];
            const int64_t index = arguments.size() > 1 ? arguments[1].asInt64().value_or(0) : 0;
            viewer->initWithPhotoUrlStrings(urls.asArray(), index);
            return viewer;
        });
    KNControllerFactory::registerClass(std::move(screenClass));
    TesselURLAction::registerControllerClass(
        std::string(kClassName), [](const std::shared_ptr<TesselURLAction>& action) -> std::shared_ptr<ui::ViewController> {
            auto viewer = KNBaseViewController::make<KNPhotoViewController>();
            viewer->initWithURLAction(action->pathParseResult().value_or(base::Dictionary()),
                                      action->query().value_or(base::Dictionary()));
            return viewer;
        });
}

KNPhotoViewController::~KNPhotoViewController() {
    if (windowsHidden_) {
        setNotifyWindowsHidden(false);
    }
    if (model_) {
        model_->removeDelegate(this);
    }
    if (infoRequest_) {
        infoRequest_->setOnCompletion(nullptr);
        infoRequest_->setOnError(nullptr);
        infoRequest_->cancelRequest();
    }
}

std::weak_ptr<KNPhotoViewController> KNPhotoViewController::weakSelf() {
    return std::dynamic_pointer_cast<KNPhotoViewController>(shared_from_this());
}

void KNPhotoViewController::initWithUid(int64_t uid, int64_t pid, std::optional<int64_t> shareId,
                                        std::optional<int64_t> shareUid, base::Value shareLikeInfo,
                                        gfx::ImagePtr photoImage) {
    userId_ = uid;
    photoId_ = pid;
    shareId_ = shareId;
    shareUid_ = shareUid;
    if (shareId_) {
        startSource_ = kStartByAction;
    }
    shareLikeInfo_ = std::move(shareLikeInfo);
    photoImage_ = std::move(photoImage);
}

void KNPhotoViewController::initWithParams(const base::Value& params) {
    if (!params.isDictionary()) {
        return;
    }
    initWithUid(photoViewerId(params, "uid"), photoViewerId(params, "pid"), photoViewerOptionalId(params, "shareId"),
                photoViewerOptionalId(params, "shareUid"), params.find("shareLikeInfo"), nullptr);
    noWhisper_ = photoViewerText(params, "noWhisper");
}

void KNPhotoViewController::initWithURLAction(const base::Dictionary& pathValues, const base::Dictionary& query) {
    const base::Value values(pathValues);
    size_t given = 0;
    for (std::string_view key : {"ownerId", "photoId", "sourceId", "shareId", "sourceUserId"}) {
        given += values.contains(key) ? 1 : 0;
    }
    if (given < 2) {
        return;
    }
    const auto read = [&values](std::string_view key) { return photoViewerId(values, key); };
    if (read("shareId") > 0) {
        initWithUid(read("sourceUserId"), read("sourceId"), read("shareId"), read("ownerId"), base::Value(), nullptr);
    } else {
        initWithUid(read("ownerId"), read("photoId"), std::nullopt, std::nullopt, base::Value(), nullptr);
    }
    startSource_ = photoViewerText(values, "firstSection") == "collection" ? kStartFromCollection : kStartByAction;
    noWhisper_ = photoViewerText(base::Value(query), "no_whisper");
}

void KNPhotoViewController::initWithPhotoUrlStrings(base::ArrayView urls, int64_t initialPageIndex) {
    plainMode_ = true;
    model_ = KNPhotoListModel::create();
    model_->setMethod("");
    for (const base::Value& url : urls) {
        model_->resultAry().push_back(photoViewerItem(url.asString().value_or("")));
    }
    model_->setTotal(static_cast<int32_t>(urls.size()));
    dataLoadStatus_ = kLoaded;
    overlaysShown_ = false;
    const auto index = static_cast<size_t>(std::max<int64_t>(initialPageIndex, 0));
    currentPhotoIndex_ = index < urls.size() ? index : 0;
}

void KNPhotoViewController::initWithPhotoesData(std::shared_ptr<KNPhotoListModel> model,
                                                std::optional<KNAlbumItem> album, size_t index) {
    startSource_ = kStartFromAlbum;
    model_ = std::move(model);
    albumInfo_ = std::move(album);
    currentPhotoIndex_ = index;
    startReadOffPhotoIndex_ = index;
    endReadOffPhotoIndex_ = index;
    dataLoadStatus_ = kLoaded;
    if (albumInfo_) {
        albumnVisible_ = albumInfo_->hasPassword ? -1 : albumInfo_->visible;
    }
    if (const auto photo = model_ ? model_->photoItemForIndex(index) : nullptr) {
        userId_ = photo->userId();
        photoId_ = photo->pid();
    }
}

void KNPhotoViewController::setNotifyWindowsHidden(bool hidden) {
    windowsHidden_ = hidden;
    if (const auto strip = KCSendQueueNotifyWindow::current()) {
        strip->setForceHidden(hidden);
    }
    // 13 keeps the message pop-ups away while the viewer covers the screen, 12 lets them show again.
    base::NotificationCenter::defaultCenter().post(kPhotoViewerPopShow,
                                                   std::make_shared<const base::Value>(int64_t{hidden ? 13 : 12}));
}

// --- Views

void KNPhotoViewController::loadView() {
    KNBaseViewController::loadView();
    view()->setBackgroundColor(gfx::Color::blackColor());
    gestureEnable_ = true;
    const std::weak_ptr<KNPhotoViewController> weak = weakSelf();

    pager_ = ui::ScrollView::create();
    pager_->setPagingEnabled(true);
    pager_->setShowsHorizontalScrollIndicator(false);
    pager_->setShowsVerticalScrollIndicator(false);
    pager_->setBackgroundColor(gfx::Color::blackColor());
    pager_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(
        std::static_pointer_cast<ui::ScrollViewDelegate>(weak.lock())));
    view()->addSubview(pager_);
    pages_.setPager(pager_);
    if (!plainMode_) {
        longPress_ = ui::LongPressGestureRecognizer::create(
            base::bindWeak(weak, [](KNPhotoViewController& viewer, ui::LongPressGestureRecognizer& gesture) {
                viewer.longPressAction(gesture);
            }));
        longPress_->setEnabled(dataLoadStatus_ == kLoaded);
        pager_->addGestureRecognizer(longPress_);
    }

    auto skin = KCResManager::getInstance();
    const gfx::ImagePtr backGround = skin->imageForKey("photoview_back_button_bg");
    const gfx::Size backSize = backGround ? backGround->size() : gfx::Size(30, 30);
    backButton_ = ui::Button::create(gfx::Rect(0, 0, backSize.width + 20, backSize.height + 32));
    // The disc sits centred under the glyph, not stretched over the whole touch area.
    auto disc = ui::ImageView::create(gfx::Rect(10, 16, backSize.width, backSize.height));
    disc->setImage(backGround);
    disc->setUserInteractionEnabled(false);
    backButton_->insertSubview(disc, 0);
    backButton_->setImage(skin->imageForKey("photoview_back_button"), ui::ControlStateNormal);
    backButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNPhotoViewController& viewer, ui::Control&) { viewer.backAction(); }));
    view()->addSubview(backButton_);

    pageLabel_ = ui::Label::create(gfx::Rect(0, 16, 90, 30));
    pageLabel_->setFont(gfx::Font::boldSystemFont(17));
    pageLabel_->setTextColor(gfx::Color::whiteColor());
    pageLabel_->setTextAlignment(gfx::TextAlignment::Center);
    pageLabel_->setShadowColor(gfx::Color::blackColor());
    pageLabel_->setShadowOffset(gfx::Size(1, 1));
    pageLabel_->setBackgroundColor(gfx::Color::clearColor());
    view()->addSubview(pageLabel_);

    if (!plainMode_) {
        captionBackground_ = ui::ImageView::create();
        captionBackground_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("photoview_destext_bg"));
        photoDescTextView_ = KNEmotionTextView::create();
        photoDescTextView_->setTextColor(gfx::Color::whiteColor());
        photoDescTextView_->setBackgroundColor(gfx::Color::clearColor());
        photoDescTextView_->setShowsHorizontalScrollIndicator(false);
        photoDescTextView_->setClipsToBounds(true);
        photoDescTextView_->addGestureRecognizer(ui::TapGestureRecognizer::create(
            base::bindWeak(weak, [](KNPhotoViewController& viewer, ui::TapGestureRecognizer&) {
                viewer.toggleCaption();
            })));
        captionBackground_->addSubview(photoDescTextView_);
        // The strip beside a voice control and the margins around the caption open it too.
        bottomTap_ = ui::TapGestureRecognizer::create(
            base::bindWeak(weak, [](KNPhotoViewController& viewer, ui::TapGestureRecognizer&) {
                viewer.toggleCaption();
            }));
        bottomTap_->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(
            std::static_pointer_cast<ui::GestureRecognizerDelegate>(weak.lock())));
        captionBackground_->addGestureRecognizer(bottomTap_);
        showMoreDesButton_ = ui::Button::create();
        showMoreDesButton_->setImage(skin->imageForKey("photoview_up_arrow"), ui::ControlStateNormal);
        showMoreDesButton_->setTitleColor(gfx::Color::white(240.0 / 255), ui::ControlStateNormal);
        showMoreDesButton_->titleLabel()->setFont(gfx::Font::systemFont(14));
        showMoreDesButton_->sizeToFit();
        showMoreDesButton_->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(weak, [](KNPhotoViewController& viewer, ui::Control&) { viewer.toggleCaption(); }));
        captionBackground_->addSubview(showMoreDesButton_);
        captionBackground_->setUserInteractionEnabled(true);
        viewCountLabel_ = ui::Label::create();
        viewCountLabel_->setFont(gfx::Font::systemFont(12));
        viewCountLabel_->setTextColor(gfx::Color::rgb255(160, 160, 160));
        viewCountLabel_->setTextAlignment(gfx::TextAlignment::Right);
        viewCountLabel_->setBackgroundColor(gfx::Color::clearColor());
        captionBackground_->addSubview(viewCountLabel_);
        playCountLabel_ = ui::Label::create();
        playCountLabel_->setFont(gfx::Font::systemFont(12));
        playCountLabel_->setTextColor(gfx::Color::rgb255(160, 160, 160));
        playCountLabel_->setTextAlignment(gfx::TextAlignment::Right);
        playCountLabel_->setBackgroundColor(gfx::Color::clearColor());
        captionBackground_->addSubview(playCountLabel_);
        locationImageView_ = ui::ImageView::create(gfx::Rect(12, 0, 14, 14));
        locationImageView_->setImage(skin->imageForKey("photoview_lbs_icon"));
        captionBackground_->addSubview(locationImageView_);
        locationButton_ = ui::Button::create();
        locationButton_->titleLabel()->setFont(gfx::Font::systemFont(12));
        locationButton_->titleLabel()->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
        locationButton_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
        locationButton_->setTitleColor(gfx::Color::rgb255(160, 160, 160), ui::ControlStateNormal);
        locationButton_->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(weak, [](KNPhotoViewController& viewer, ui::Control&) { viewer.lsbAction(); }));
        captionBackground_->addSubview(locationButton_);
        tagButton_ = ui::Button::create();
        tagButton_->setImage(skin->imageForKey("tag_people_icon"), ui::ControlStateNormal);
        tagButton_->setTitleEdgeInsets(gfx::EdgeInsets{1, 6, 0, 0});
        tagButton_->titleLabel()->setFont(gfx::Font::systemFont(12));
        tagButton_->titleLabel()->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
        tagButton_->setTitleColor(gfx::Color::rgb255(160, 160, 160), ui::ControlStateNormal);
        tagButton_->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(weak, [](KNPhotoViewController& viewer, ui::Control&) { viewer.onClickTagButton(); }));
        captionBackground_->addSubview(tagButton_);
        view()->addSubview(captionBackground_);
    }
    rWidth_ = view()->bounds().width();
    adjustSubviews();
}

void KNPhotoViewController::kelvorViewDidUnload() {
    // The photos, the list and the share stay; the views are built again when the viewer shows.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             pager_, backButton_, pageLabel_, captionBackground_, miniPublisherView_}) {
        if (view) {
            view->removeFromSuperview();
        }
    }
    pager_.reset();
    longPress_.reset();
    backButton_.reset();
    pageLabel_.reset();
    captionBackground_.reset();
    photoDescTextView_.reset();
    bottomTap_.reset();
    showMoreDesButton_.reset();
    viewCountLabel_.reset();
    locationImageView_.reset();
    locationButton_.reset();
    tagButton_.reset();
    miniPublisherView_.reset();
    pages_.clear();
    roundPhotoIndex_.reset();
    KNBaseViewController::kelvorViewDidUnload();
}

void KNPhotoViewController::viewWillAppear(bool animated) {
    KNBaseViewController::viewWillAppear(animated);
    ui::Application::shared().setStatusBarHidden(true);
    if (!plainMode_ && !playObserver_) {
        playObserver_ = base::NotificationCenter::defaultCenter().addObserver(
            "ugcAudioFileBeginDownLoadingNotification",
            base::bindWeak(weakSelf(), [](KNPhotoViewController& viewer, const base::Notification& notice) {
                const auto info = std::static_pointer_cast<const base::Value>(notice.object());
                viewer.increasePlayCount(info ? *info : base::Value());
            }));
    }
    if (!plainMode_ && dataLoadStatus_ == kNothing && (userId_ != 0 || photoId_ != 0)) {
        requestPhotoInfo();
    }
    // The phone may have turned while another screen showed.
    const ui::InterfaceOrientation orientation = ui::Application::shared().statusBarOrientation();
    landscape_ = orientation == ui::InterfaceOrientation::LandscapeLeft ||
                 orientation == ui::InterfaceOrientation::LandscapeRight;
    adjustSubviews();
}

void KNPhotoViewController::viewDidAppear(bool animated) {
    KNBaseViewController::viewDidAppear(animated);
    ui::Application::shared().setStatusBarHidden(true);
    setNotifyWindowsHidden(true);
    if (dataLoadStatus_ == kLoaded) {
        checkHeadAlbum();
        if (longPress_) {
            longPress_->setEnabled(true);
        }
    }
    overlaysShown_ = !plainMode_ || overlaysShown_;
    adjustSubviews();
}

void KNPhotoViewController::viewWillDisappear(bool animated) {
    KNBaseViewController::viewWillDisappear(animated);
    playObserver_ = {};
    AudioManager::sharedInstance()->stopPlay();
    ui::Application::shared().setStatusBarHidden(false);
    if (isViewLoaded()) {
        ui::HUD::hideAllHUDsForView(*view(), false);
    }
    // The comment bar's keyboard goes with the viewer.
    if (miniPublisherView_ && miniPublisherView_->growingTextView()) {
        miniPublisherView_->growingTextView()->resignFirstResponder();
    }
}

void KNPhotoViewController::checkHeadAlbum() {
    // A head album of the member's own: the member's record is read again, its head may have changed.
    const auto main = KCMainUser::getInstance();
    if (albumInfo_ && albumInfo_->albumType == 3 && main->isMainUserId(albumInfo_->uid != 0 ? albumInfo_->uid : userId_)) {
        main->loadInfo();
    }
}

double KNPhotoViewController::pageWidth() const {
    return rWidth_ + kPageGap;
}

gfx::Rect KNPhotoViewController::pageFrame(size_t index) const {
    const double w = pageWidth();
    return gfx::Rect(static_cast<double>(index) * w + kPageGap / 2, pager_->frame().y(), w - kPageGap,
                     pager_->frame().height());
}

size_t KNPhotoViewController::photoCount() const {
    return model_ ? model_->count() : 0;
}

std::shared_ptr<KNPhotoItem> KNPhotoViewController::currentPhotoItem() const {
    if (dataLoadStatus_ == kLoaded) {
        return model_ ? model_->photoItemForIndex(currentPhotoIndex_) : nullptr;
    }
    return firstPhotoItem_;
}

void KNPhotoViewController::adjustSubviews() {
    if (!isViewLoaded() || !pager_) {
        return;
    }
    const gfx::Rect bounds = view()->bounds();
    rWidth_ = bounds.width();
    if (landscape_ && miniPublisherView_ && miniPublisherView_->isMiniPublishShow()) {
        miniPublisherView_->pullViewDown();
    }
    const double w = pageWidth();
    const bool opening = dataLoadStatus_ >= kPhotoDone && dataLoadStatus_ <= kFirstPageSent;
    if (opening || dataLoadStatus_ == kLoaded || photoImage_) {
        const size_t count = opening ? 1 : photoCount();
        if (opening || currentPhotoIndex_ >= std::max<size_t>(count, 1)) {
            currentPhotoIndex_ = 0;
        }
        isKeepIndex_ = true;
        pager_->setFrame(gfx::Rect(-kPageGap / 2, 0, w, bounds.height()));
        pager_->setContentSize(gfx::Size(w * static_cast<double>(std::max<size_t>(count, 1)), bounds.height()));
        pager_->setContentOffset(gfx::Point(w * static_cast<double>(currentPhotoIndex_), 0));
        isKeepIndex_ = false;
        auto page = photoImageViewForIndex(currentPhotoIndex_);
        if (page && !page->image() && photoImage_) {
            const auto current = currentPhotoItem();
            if (!current || current->pid() == photoId_) {
                page->setImage(photoImage_);
            }
        }
        if (page) {
            page->setFrame(pageFrame(currentPhotoIndex_));
            page->adjustViews();
            pager_->bringSubviewToFront(page);
        }
        tilePreNextVisiblePageView();
        if (roundPhotoIndex_ != currentPhotoIndex_) {
            roundPhotoIndex_ = currentPhotoIndex_;
            loadLargePhotoAtIndex(currentPhotoIndex_);
        }
        if (dataLoadStatus_ == kLoaded && currentPhotoIndex_ < photoCount()) {
            noteRead(currentPhotoIndex_);
        }
    } else {
        pager_->setFrame(gfx::Rect(-kPageGap / 2, 0, w, bounds.height()));
    }
    updatePageLabelText();
    adjustNavElement();
    buildMiniPublisherViewIfNeed();
    adjustBottomView(false);
}

// --- Pages

std::shared_ptr<KNScrollImageView> KNPhotoViewController::pageView(size_t index) const {
    return KNPhotoPageViews::pageAt(pager_.get(), index);
}

std::optional<std::string> KNPhotoViewController::suitableImageCachedURL(const KNPhotoItem& photo) {
    return KNPhotoPageViews::cachedPictureURL(photo);
}

std::shared_ptr<KNScrollImageView> KNPhotoViewController::photoImageViewForIndex(size_t index) {
    if (auto page = pageView(index)) {
        return page;
    }
    const size_t count = dataLoadStatus_ == kLoaded ? photoCount() : 1;
    if (index >= std::max<size_t>(count, 1)) {
        return nullptr;
    }
    const auto page = pages_.dequeue(index, std::weak_ptr<KNScrollImageViewDelegate>(
                                                std::static_pointer_cast<KNScrollImageViewDelegate>(weakSelf().lock())));
    page->setFrame(pageFrame(index));
    const auto photo = dataLoadStatus_ == kLoaded ? (model_ ? model_->photoItemForIndex(index) : nullptr)
                                                  : firstPhotoItem_;
    if (photo) {
        const std::optional<std::string> url = suitableImageCachedURL(*photo);
        const auto cache = TesselURLCache::sharedURLCache();
        if (url && cache) {
            if (const auto bytes = cache->getCachedDataByURLString(*url)) {
                if (auto image = gfx::ImageDecoder::decode(*bytes)) {
                    page->setImage(std::move(image));
                }
            }
        }
    }
    pager_->addSubview(page);
    return page;
}

void KNPhotoViewController::tilePhotoViewAtIndex(size_t index) {
    if (index >= photoCount()) {
        return;
    }
    if (!pageView(index)) {
        photoImageViewForIndex(index);
        // A voice of the photo left behind stops.
        AudioManager::sharedInstance()->stopPlay();
    }
    if (const auto page = pageView(index)) {
        page->setFrame(pageFrame(index));
    }
}

void KNPhotoViewController::removePhotoImageOutofVisibleView() {
    if (!pager_) {
        return;
    }
    const int current = kPageTagBase + static_cast<int>(currentPhotoIndex_);
    for (const auto& subview : pager_->subviews()) {
        auto page = std::dynamic_pointer_cast<KNScrollImageView>(subview);
        if (!page || page->tag() < kPageTagBase) {
            continue;
        }
        if (page->tag() < current - 1 || page->tag() > current + 1) {
            pages_.enqueue(page);
        } else if (page->imageView()) {
            // An animated picture plays on the shown page only.
            if (page->tag() == current) {
                page->imageView()->startAnimating();
            } else {
                page->imageView()->stopAnimating();
            }
        }
    }
}

void KNPhotoViewController::tilePreNextVisiblePageView() {
    if (audioStateView_) {
        audioStateView_->setResponseTimeChangeNotification(false);
    }
    if (currentPhotoIndex_ > 0) {
        tilePhotoViewAtIndex(currentPhotoIndex_ - 1);
    }
    tilePhotoViewAtIndex(currentPhotoIndex_ + 1);
}

void KNPhotoViewController::asycLoadPreNextCachedImage() {
    if (currentPhotoIndex_ > 0) {
        asycLoadLargeCachedImageAtIndex(currentPhotoIndex_ - 1, false);
    }
    asycLoadLargeCachedImageAtIndex(currentPhotoIndex_ + 1, false);
}

void KNPhotoViewController::asycLoadLargeCachedImageAtIndex(size_t index, bool forceLoad) {
    const auto page = pageView(index);
    if (!page) {
        return;
    }
    if (!forceLoad && page->imageView() && page->imageView()->animatedImage()) {
        page->adjustViews();
        return;
    }
    const auto photo = dataLoadStatus_ == kLoaded ? (model_ ? model_->photoItemForIndex(index) : nullptr)
                                                  : firstPhotoItem_;
    const std::optional<std::string> url = photo ? suitableImageCachedURL(*photo) : std::nullopt;
    const auto cache = TesselURLCache::sharedURLCache();
    if (!url || !cache) {
        return;
    }
    const std::weak_ptr<KNScrollImageView> weakPage = page;
    const int tag = page->tag();
    const std::weak_ptr<const gfx::Image> shown = page->image();
    base::DispatchQueue::global().async([cache, url = *url, weakPage, tag, shown] {
        const auto bytes = cache->getCachedDataByURLString(url);
        if (!bytes) {
            return;
        }
        auto gif = KNGifImage::imageWithData(*bytes);
        if (!gif) {
            return;
        }
        base::mainQueue().async([weakPage, tag, shown, gif = std::move(gif)] {
            const auto page = weakPage.lock();
            // The view may have gone to another page while the picture decoded.
            if (!page || page->tag() != tag) {
                return;
            }
            // A picture that came meanwhile (the large download) is newer than the cache's copy.
            if (page->image() != shown.lock()) {
                return;
            }
            page->setGifImage(gif);
        });
    });
}

void KNPhotoViewController::loadLargePhotoAtIndex(size_t index) {
    if (isViewLoaded()) {
        ui::HUD::hideAllHUDsForView(*view(), false);
    }
    const auto page = pageView(index);
    if (page) {
        asycLoadLargeCachedImageAtIndex(index, true);
    }
    const auto photo = dataLoadStatus_ == kLoaded ? (model_ ? model_->photoItemForIndex(index) : nullptr)
                                                  : firstPhotoItem_;
    if (!photo) {
        return;
    }
    const std::string large = photoViewerPictureUrl(*photo);
    if (large.empty() || suitableImageCachedURL(*photo) == std::optional<std::string>(large)) {
        return;
    }
    const bool local = large.starts_with("/") || large.starts_with("file://");
    if (!local && photoViewerOffline()) {
        showSimpleHUD(KCError::errorWithCode(40001, std::nullopt).titleForError());
        return;
    }
    setOverlayStatus(KNOverlayView::kStatusNone);
    if (!page) {
        return;
    }
    std::shared_ptr<KNPagePhoto> pagePhoto =
        dataLoadStatus_ == kLoaded ? pagePhotoForPageIndex(index) : photoViewerPagePhoto(large);
    if (!pagePhoto) {
        return;
    }
    if (page->photo() != pagePhoto) {
        page->setPhoto(pagePhoto);
    } else if (!pagePhoto->isPreviewImageLoading() && !page->image()) {
        page->setPhoto(pagePhoto);
    }
}

void KNPhotoViewController::prefetchImages() {
    if (plainMode_ && photoCount() == 0) {
        return;
    }
    for (int offset : {-2, -1, 1, 2}) {
        const auto index = static_cast<int64_t>(currentPhotoIndex_) + offset;
        if (index < 0 || static_cast<size_t>(index) >= photoCount()) {
            continue;
        }
        const auto photo = pagePhotoForPageIndex(static_cast<size_t>(index));
        if (photo && !photo->previewImage() && !photo->isPreviewImageLoading() && !photoViewerOffline()) {
            photo->loadPreviewImageAndNotify(false);
        }
    }
}

std::shared_ptr<KNPagePhoto> KNPhotoViewController::pagePhotoForPageIndex(size_t index) {
    const size_t count = photoCount();
    if (pagePhotos_.size() != count && count > 0) {
        const auto last = model_->photoItemForIndex(count - 1);
        const std::string lastUrl = last ? photoViewerPictureUrl(*last) : std::string();
        const bool front = !pagePhotos_.empty() && pagePhotos_.size() < count &&
                           pagePhotos_.back()->photoUrl().value_or(pagePhotos_.back()->photoPath()
                                                                        ? pagePhotos_.back()->photoPath()->string()
                                                                        : std::string()) == lastUrl;
        if (front) {
            std::vector<std::shared_ptr<KNPagePhoto>> added;
            for (size_t i = 0; i < count - pagePhotos_.size(); ++i) {
                const auto photo = model_->photoItemForIndex(i);
                added.push_back(photoViewerPagePhoto(photo ? photoViewerPictureUrl(*photo) : std::string()));
            }
            pagePhotos_.insert(pagePhotos_.begin(), added.begin(), added.end());
        } else if (pagePhotos_.size() < count) {
            for (size_t i = pagePhotos_.size(); i < count; ++i) {
                const auto photo = model_->photoItemForIndex(i);
                pagePhotos_.push_back(photoViewerPagePhoto(photo ? photoViewerPictureUrl(*photo) : std::string()));
            }
        } else {
            // The list shrank (a deletion or a fresh first page): start over.
            pagePhotos_.clear();
            return pagePhotoForPageIndex(index);
        }
    }
    return index < pagePhotos_.size() ? pagePhotos_[index] : nullptr;
}

void KNPhotoViewController::updatePageLabelText() {
    if (!pageLabel_) {
        return;
    }
    const int64_t total = std::max<int64_t>(model_ ? model_->total() : 1, 1);
    const int64_t before =
        model_ && dataLoadStatus_ == kLoaded ? int64_t{model_->pageSize()} * (int64_t{model_->minPageIndex()} - 1) : 0;
    const int64_t shown = std::min<int64_t>(static_cast<int64_t>(currentPhotoIndex_) + before + 1, total);
    pageLabel_->setText(std::to_string(shown) + "/" + std::to_string(total));
}

void KNPhotoViewController::adjustNavElement() {
    if (!backButton_ || !pageLabel_) {
        return;
    }
    const bool shown = overlaysShown_ || plainMode_;
    const gfx::Rect back = backButton_->frame();
    backButton_->setFrame(gfx::Rect(0, shown ? 0 : -back.height(), back.width(), back.height()));
    pageLabel_->setFrame(gfx::Rect(rWidth_ / 2 - 45, shown ? 16 : -30, 90, 30));
}

void KNPhotoViewController::adjustBottomView(bool animated) {
    if (!isViewLoaded() || !captionBackground_) {
        if (miniPublisherView_) {
            miniPublisherView_->setHidden(true);
        }
        return;
    }
    const auto photo = currentPhotoItem();
    const gfx::Rect bounds = view()->bounds();
    if (!photo) {
        captionBackground_->setHidden(true);
        if (miniPublisherView_) {
            miniPublisherView_->setHidden(true);
        }
        return;
    }
    if (miniPublisherView_) {
        miniPublisherView_->setHidden(false);
    }
    const bool shown = overlaysShown_;
    // The caption's height as laid out with its emoticons; a taller one scrolls inside the most it may take.
    double textHeight = 0;
    bool collapsed = false;
    if (!photo->caption().empty()) {
        photoDescTextView_->setTextWithFontInfo(photo->caption(), bounds.width() - 20, kCaptionFontSize, false);
        const double full = std::ceil(photoDescTextView_->richText()->frame().height());
        const double most = (landscape_ ? kLandscapeCaptionMaxHeight : kCaptionMaxHeight) - 10;
        textHeight = std::min(full, most);
        // A long caption shows its first line until it is opened, ending before the arrow.
        if (full > kOneLineCaptionHeight && !needShowAllDecInfo_) {
            collapsed = true;
            textHeight = kCollapsedCaptionHeight;
            const double arrow = showMoreDesButton_->frame().width();
            photoDescTextView_->setTextWithFontInfo(photo->caption(), bounds.width() - 20 - arrow, kCaptionFontSize,
                                                    false);
        }
    } else if (!photoDescTextView_->text().empty()) {
        // The view keeps its last text when given an empty one: clear it by hand.
        photoDescTextView_->setText("");
        photoDescTextView_->richText()->setRichData(KNNElementArray());
        photoDescTextView_->setContentSize(gfx::Size(0, 0));
    }
    photoDescTextView_->setScrollEnabled(!collapsed && textHeight > 0 &&
                                         photoDescTextView_->contentSize().height > textHeight + 10);
    if (collapsed) {
        photoDescTextView_->setContentOffset(gfx::Point(0, 0));
    }
    showMoreDesButton_->setHidden(!collapsed);
    const double captionHeight = textHeight > 0 ? textHeight + 10 : 0;
    const int64_t tags = tagCount();
    tagButton_->setHidden(tags <= 0);
    tagButton_->setEnabled(!landscape_);
    tagButton_->setTitle(std::to_string(tags) + "人", ui::ControlStateNormal);
    viewCountLabel_->setText(std::to_string(photo->viewCount()) + "次浏览");
    const auto& place = photo->lbsItem();
    const bool hasPlace = place && !place->pname().empty();
    locationImageView_->setHidden(!hasPlace);
    locationButton_->setHidden(!hasPlace);
    locationButton_->setEnabled(!landscape_);
    locationButton_->setTitle(hasPlace ? place->pname() : std::string(), ui::ControlStateNormal);
    // A voice photo's control stands over the caption, the overlay 40 points taller for it.
    const auto& voice = photo->voiceItem();
    const double voiceTop = voice && voice->voiceUrl() ? 40.0 : 0.0;
    if (voiceTop > 0) {
        const std::string key = NSStringEx::md5(*voice->voiceUrl()).value_or("");
        const int64_t owner = KLUtility::getInstanceAddress(photo.get());
        const auto voices = KNNAudioPlayListManager::shareInstance();
        auto playObject = voices ? voices->getAudioPlayObjByKey(key, owner) : nullptr;
        if (!playObject) {
            playObject = KNNAudioPlayObject::objectWithInfo(owner, photo->userId(), voice);
        }
        const gfx::Rect frame((bounds.width() - 124) / 2, 0, 124, 36);
        if (audioStateView_ && playObject) {
            audioStateView_->resetMembersWithAudioPlayObj(playObject);
            audioStateView_->setFrame(frame);
        } else if (playObject) {
            audioStateView_ = KNNNewsFeedAudioStateControl::initWithPlayObject(
                playObject, KNNNewsFeedAudioStateControl::kPhotoViewer, frame);
        }
        if (audioStateView_) {
            audioStateView_->setAudioSourceType(KNNAudioPlayObject::kPhotoVoice);
            audioStateView_->setFeedVoice(voice);
            captionBackground_->addSubview(audioStateView_);
        }
        playCountLabel_->setText(std::to_string(voice->voicePlayCnt()) + "次播放");
    } else {
        if (audioStateView_) {
            audioStateView_->removeFromSuperview();
            audioStateView_.reset();
        }
        playCountLabel_->setText("");
    }
    // One row 11 points under the caption: place left, tag count in the middle, play and view counts right.
    const double rowTop = voiceTop + captionHeight + 11;
    const double overlayHeight = rowTop + 14 + 8;
    const bool barShown = shown && !landscape_ && miniPublisherView_;
    auto apply = [&] {
        adjustNavElement();
        const double barTop = barShown ? bounds.height() - miniPublisherView_->visibleHeight() : bounds.height();
        captionBackground_->setFrame(
            gfx::Rect(0, shown ? barTop - overlayHeight : bounds.height(), bounds.width(), overlayHeight));
        // Collapsed, the view ends under the first line so that nothing of the second shows.
        photoDescTextView_->setFrame(
            gfx::Rect(0, voiceTop, bounds.width(), collapsed ? captionLineHeight() + 5 : captionHeight));
        photoDescTextView_->setHidden(captionHeight <= 0);
        captionBottom_ = voiceTop + captionHeight;
        const gfx::Size arrow = showMoreDesButton_->frame().size;
        showMoreDesButton_->setFrame(gfx::Rect(bounds.width() - 7 - arrow.width, voiceTop + 5, arrow.width, arrow.height));
        viewCountLabel_->setFrame(gfx::Rect(bounds.width() - 10 - 100, rowTop, 100, 14));
        const double viewsWidth = std::ceil(viewCountLabel_->sizeThatFits(gfx::Size(100, 14)).width);
        const double playsWidth = std::ceil(playCountLabel_->sizeThatFits(gfx::Size(100, 14)).width);
        playCountLabel_->setFrame(
            gfx::Rect(bounds.width() - 10 - viewsWidth - 2 - playsWidth * 2, rowTop, playsWidth * 2, 14));
        locationImageView_->setFrame(gfx::Rect(12, rowTop, 14, 14));
        locationButton_->setFrame(gfx::Rect(12 + 14 + 8, rowTop, std::max(bounds.width() / 2 - 46, 0.0), 14));
        tagButton_->setFrame(gfx::Rect((bounds.width() - 38) / 2, rowTop, 60, 14));
        captionBackground_->setHidden(false);
        if (miniPublisherView_) {
            miniPublisherView_->setFullHideState(!barShown);
            const gfx::Rect bar = miniPublisherView_->frame();
            miniPublisherView_->setFrame(
                gfx::Rect(bar.x(), barShown ? bounds.height() - miniPublisherView_->visibleHeight() : bounds.height(),
                          bar.width(), bar.height()));
        }
    };
    if (animated) {
        ui::View::animate(kOverlayDuration, apply);
    } else {
        apply();
    }
}

void KNPhotoViewController::willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation orientation,
                                                                      double duration) {
    landscape_ = orientation == ui::InterfaceOrientation::LandscapeLeft ||
                 orientation == ui::InterfaceOrientation::LandscapeRight;
    if (landscape_ && miniPublisherView_ && miniPublisherView_->isMiniPublishShow()) {
        miniPublisherView_->pullViewDown();
    }
    adjustSubviews();
    asycLoadPreNextCachedImage();
    (void)duration;
}

// --- Comment bar

void KNPhotoViewController::buildMiniPublisherViewIfNeed() {
    if (plainMode_ || miniPublisherView_ || landscape_ || !currentPhotoItem()) {
        return;
    }
    const gfx::Rect bounds = view()->bounds();
    miniPublisherView_ =
        KNMiniPublisherView::create(gfx::Rect(0, bounds.height() - kBarVisibleHeight, bounds.width(), kBarHeight),
                                    commentTypeForCurrentPhoto(), true, true);
    auto self = std::dynamic_pointer_cast<KNPhotoViewController>(shared_from_this());
    miniPublisherView_->setMiniPublisherDelegate(std::static_pointer_cast<KNMiniPublisherDelegate>(self));
    miniPublisherView_->setParentControl(self);
    miniPublisherView_->setShowCommentCount(true);
    miniPublisherView_->setNeedShowToolBar(true);
    miniPublisherView_->setFullHideState(true);
    view()->addSubview(miniPublisherView_);
    updateMiniPublishData();
}

int KNPhotoViewController::commentTypeForCurrentPhoto() const {
    const auto photo = currentPhotoItem();
    if (!photo) {
        return 1;
    }
    const bool voice = photo->voiceItem() != nullptr;
    if (isSharePhoto(*photo)) {
        if (KCUser::isPageUser(shareUid_.value_or(0))) {
            return 3;
        }
        if (voice) {
            return 12;
        }
        return KCUser::isPageUser(userId_) ? 3 : 14;
    }
    if (KCUser::isPageUser(photo->userId())) {
        return 1;
    }
    return voice ? 11 : 13;
}

bool KNPhotoViewController::isSharePhoto(const KNPhotoItem& photo) const {
    return shareId_.has_value() && photo.pid() == photoId_;
}

base::Dictionary KNPhotoViewController::commentTarget() const {
    const auto photo = currentPhotoItem();
    base::Dictionary target;
    if (!photo) {
        return target;
    }
    const bool voice = photo->voiceItem() != nullptr;
    const bool share = isSharePhoto(*photo);
    if (share) {
        target.set("id", base::Value(*shareId_));
        target.set("user_id", base::Value(shareUid_.value_or(0)));
    } else {
        const int64_t owner = photo->userId();
        target.set("pid", base::Value(photo->pid()));
        target.set("uid", base::Value(owner));
        target.set("isPage", base::Value(KCUser::isPageUser(owner)));
    }
    target.set("no_whisper", base::Value(noWhisper_));
    target.set("type", base::Value(startSource_ == kStartFromCollection ? "1" : "0"));
    target.set("password", base::Value(password_.value_or("")));
    if (const auto privacy = photo->privacyLevel()) {
        target.set("privacy_level", base::Value(*privacy));
    }
    target.set("misc", base::Value(KNActionLogManager::getInstance()->getMiscWithHtf(std::nullopt, voice, 0)));
    if (share && shareLikeInfo_.isDictionary()) {
        target.set("like", shareLikeInfo_);
    } else if (photo->likeInfoDic().isDictionary()) {
        target.set("like", photo->likeInfoDic());
    } else if (!updateCommentCountFromNet_) {
        target.set("comment_count", base::Value(int64_t{photo->commentCount()}));
    }
    return target;
}

void KNPhotoViewController::refreshLikeFromItemBase() {
    const auto photo = currentPhotoItem();
    if (!photo || !itemBase_ || itemBase_->gid().empty()) {
        return;
    }
    // The like given or taken back in the comment list reaches the like object it was opened with.
    const auto refresh = [this](base::Value like) {
        if (!like.isDictionary() || like.find("gid").asString().value_or("") != itemBase_->gid()) {
            return std::optional<base::Value>();
        }
        like.set("is_like", base::Value(int64_t{itemBase_->is_like()}));
        like.set("like_count", base::Value(itemBase_->like_count()));
        like.set("gid", base::Value(itemBase_->gid()));
        return std::optional<base::Value>(std::move(like));
    };
    if (auto like = refresh(photo->likeInfoDic())) {
        photo->setLikeInfoDic(std::move(*like));
    }
    if (isSharePhoto(*photo)) {
        if (auto like = refresh(shareLikeInfo_)) {
            shareLikeInfo_ = std::move(*like);
        }
    }
}

void KNPhotoViewController::updateMiniPublishData() {
    if (plainMode_) {
        return;
    }
    const auto photo = currentPhotoItem();
    statisticalParams_ = base::Dictionary{{"identifier", base::Value("reply")},
                                          {"extra1", base::Value(KNPageIdentity::pageIDWithSource(*this))},
                                          {"extra2", base::Value("0")},
                                          {"extra3", base::Value("0")},
                                          {"expand", base::Value(std::to_string(photo ? photo->userId() : 0))}};
    if (!miniPublisherView_ || !photo) {
        return;
    }
    refreshLikeFromItemBase();
    const base::Dictionary target = commentTarget();
    miniPublisherView_->setCommentType(commentTypeForCurrentPhoto());
    miniPublisherView_->resetQuery(target);
    // The like and comment tool bar stands for the photo (or the share) while the bar is collapsed.
    miniPublisherView_->buildCommentToolBar(target.find("like"));
    adjustBottomView(false);
}

void KNPhotoViewController::updateCommentCountCompletion(KNMiniPublisherView& bar) {
    // The share's comments are not the photo's.
    if (const auto photo = currentPhotoItem(); photo && !isSharePhoto(*photo)) {
        photo->setCommentCount(bar.commentNum());
    }
}

void KNPhotoViewController::onClickMiniPublisherSendButton(const base::Dictionary&, const base::Dictionary&) {
    const std::string identifier(statisticalParams_.find("identifier").asString().value_or(""));
    if (identifier.empty()) {
        return;
    }
    base::Array extras;
    for (const char* key : {"extra1", "extra2", "extra3", "extra4", "extra5"}) {
        extras.emplace_back(std::string(statisticalParams_.find(key).asString().value_or("0")));
    }
    const auto expand = statisticalParams_.find("expand").asString();
    const auto statistician = KNStatistician::sharedStatistican();
    statistician->addRecordWithIdentifier(identifier, extras,
                                          expand ? std::optional<std::string_view>(*expand) : std::nullopt, false);
    statistician->addAtRecordWithClass(*this, atFriendsInfo_);
    atFriendsInfo_.clear();
}

bool KNPhotoViewController::atFriendFinished(const base::Array& friends, bool dismissed) {
    if (dismissed) {
        atFriendsInfo_ = friends;
    }
    return true;
}

void KNPhotoViewController::onClickLikeButton(bool liked) {
    const auto photo = currentPhotoItem();
    if (!photo) {
        return;
    }
    const auto toggled = [liked](base::Value like) {
        const int64_t count = like.find("like_count").asInt64().value_or(0);
        like.set("is_like", base::Value(int64_t{liked ? 1 : 0}));
        like.set("like_count", base::Value(liked ? count + 1 : std::max<int64_t>(count - 1, 0)));
        return like;
    };
    // The bar liked what it was given: the share's like object for the photo reached through a share, which
    // keeps it when the member pages away and back.
    if (isSharePhoto(*photo) && shareLikeInfo_.isDictionary()) {
        shareLikeInfo_ = toggled(shareLikeInfo_);
    } else if (photo->likeInfoDic().isDictionary()) {
        photo->setLikeInfoDic(toggled(photo->likeInfoDic()));
    }
}

void KNPhotoViewController::pullDownFinished() {
    adjustBottomView(false);
}

// --- Loading

void KNPhotoViewController::requestPhotoInfo() {
    if (infoRequest_) {
        infoRequest_->setOnCompletion(nullptr);
        infoRequest_->setOnError(nullptr);
        infoRequest_->cancelRequest();
    }
    base::Dictionary params{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                            {"pid", base::Value(photoId_)},
                            {"uid", base::Value(userId_)},
                            {"with_lbs", base::Value(int64_t{1})}};
    if (password_) {
        params.set("password", base::Value(*password_));
    }
    dataLoadStatus_ = kPhotoSent;
    if (photoViewerOffline() && KNTempPhotoDataCahce::hasCacheDataWithQuery(params, KNTempPhotoDataCahce::kPhoto)) {
        handlePhotoReply(KNTempPhotoDataCahce::getCacheDataWithQuery(params, KNTempPhotoDataCahce::kPhoto));
        return;
    }
    infoRequest_ = KCBaseRequest::create();
    infoRequest_->setAutoShowError(false);
    const std::weak_ptr<KNPhotoViewController> weak = weakSelf();
    infoRequest_->setOnCompletion([weak, params](const base::Value& reply) {
        KNTempPhotoDataCahce::saveCacheDataWithQuery(params, KNTempPhotoDataCahce::kPhoto, reply);
        if (const auto viewer = weak.lock()) {
            viewer->handlePhotoReply(reply);
        }
    });
    infoRequest_->setOnError([weak](const KCError& error) {
        if (const auto viewer = weak.lock()) {
            viewer->showAlertForError(error);
        }
    });
    infoRequest_->sendQuery(params, kPhotoMethod);
}

void KNPhotoViewController::handlePhotoReply(const base::Value& reply) {
    dataLoadStatus_ = kPhotoDone;
    if (reply.isNull()) {
        return;
    }
    if (!reply.isDictionary() || photoViewerId(reply, "id") == 0) {
        // A reply that names no photo is a broken one, not an empty one: say so.
        showAlertForError(KCError::brokenReplyError());
        return;
    }
    firstPhotoItem_ = std::make_shared<KNPhotoItem>(reply);
    adjustSubviews();
    requestAlbumInfo();
}

void KNPhotoViewController::requestAlbumInfo() {
    if (!firstPhotoItem_) {
        return;
    }
    base::Dictionary params{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                            {"aid", base::Value(firstPhotoItem_->albumId())},
                            {"uid", base::Value(userId_)}};
    if (password_) {
        params.set("password", base::Value(*password_));
    }
    dataLoadStatus_ = kAlbumSent;
    if (photoViewerOffline() && KNTempPhotoDataCahce::hasCacheDataWithQuery(params, KNTempPhotoDataCahce::kAlbum)) {
        handleAlbumReply(KNTempPhotoDataCahce::getCacheDataWithQuery(params, KNTempPhotoDataCahce::kAlbum));
        return;
    }
    infoRequest_ = KCBaseRequest::create();
    infoRequest_->setAutoShowError(false);
    const std::weak_ptr<KNPhotoViewController> weak = weakSelf();
    infoRequest_->setOnCompletion([weak, params](const base::Value& reply) {
        const auto viewer = weak.lock();
        if (viewer && viewer->isViewLoaded()) {
            ui::HUD::hideAllHUDsForView(*viewer->view(), false);
        }
        if (viewer) {
            viewer->handleAlbumReply(reply);
        }
        KNTempPhotoDataCahce::saveCacheDataWithQuery(params, KNTempPhotoDataCahce::kAlbum, reply);
    });
    infoRequest_->setOnError([weak](const KCError&) {
        // The opened photo stays on its own.
        const auto viewer = weak.lock();
        if (viewer && viewer->isViewLoaded()) {
            ui::HUD::hideAllHUDsForView(*viewer->view(), false);
        }
    });
    infoRequest_->sendQuery(params, kAlbumMethod);
}

void KNPhotoViewController::handleAlbumReply(const base::Value& reply) {
    dataLoadStatus_ = kAlbumDone;
    if (!reply.isDictionary() || !firstPhotoItem_) {
        return;
    }
    albumInfo_ = KNAlbumItem::initWithDictionary(reply);
    if (model_) {
        model_->removeDelegate(this);
    }
    model_ = KNPhotoListModel::createWithUid(userId_);
    if (password_) {
        model_->query().set("password", *password_);
    }
    albumnVisible_ = NSDictionaryKNAdditions::intForKey(reply, "visible", 0);
    model_->addDelegate(std::dynamic_pointer_cast<KNPhotoViewController>(shared_from_this()));
    model_->resultAry().push_back(firstPhotoItem_);
    model_->setTotal(1);
    pagePhotos_.clear();
    adjustSubviews();
    // The page around the opened photo first; later pages go by the album.
    model_->setMethod(std::string(kAroundMethod));
    model_->query().set("pid", photoId_);
    model_->loadMoreAndForceCleanWithDir(KNPhotoListModel::kNext);
    model_->setMethod(std::string(kPhotoMethod));
    model_->setAlbumId(firstPhotoItem_->albumId());
    checkHeadAlbum();
}

void KNPhotoViewController::modelDidStartLoad(KNModel&) {
    if (dataLoadStatus_ == kAlbumDone) {
        dataLoadStatus_ = kFirstPageSent;
    }
}

void KNPhotoViewController::modelDidFinishLoad(KNModel&) {
    mergeListReply(true);
}

void KNPhotoViewController::modelDidHitCache(KNModel&) {
    mergeListReply(false);
}

void KNPhotoViewController::mergeListReply(bool fromNetwork) {
    if (!model_ || model_->currentLoadPhotoItems().empty()) {
        if (model_ && model_->count() == 0) {
            emptyAlert_ = KVAlertView::alertViewWith(std::string(kEmptyAlbumText), std::nullopt,
                                                     std::weak_ptr<KVAlertViewDelegate>(), false);
            emptyAlert_->show();
        }
        return;
    }
    if (dataLoadStatus_ == kFirstPageSent) {
        dataLoadStatus_ = kLoaded;
        pagePhotos_.clear();
        for (size_t i = 0; i < model_->count(); ++i) {
            if (model_->photoItemForIndex(i)->pid() == photoId_) {
                currentPhotoIndex_ = i;
                startReadOffPhotoIndex_ = i;
                endReadOffPhotoIndex_ = i;
                // The page that showed the photo keeps its picture at the photo's place.
                if (const auto page = pageView(0); page && i != 0) {
                    page->setTag(kPageTagBase + static_cast<int>(i));
                    page->setFrame(pageFrame(i));
                }
                roundPhotoIndex_ = i;
                break;
            }
        }
        if (longPress_) {
            longPress_->setEnabled(true);
        }
    } else if (dataLoadStatus_ == kLoaded && model_->loadDir() == KNPhotoListModel::kPrevious) {
        // A page went in front: every position moved by its size.
        const size_t added = model_->currentLoadPhotoItems().size();
        currentPhotoIndex_ += added;
        roundPhotoIndex_ = currentPhotoIndex_;
        for (std::optional<size_t>* end : {&startReadOffPhotoIndex_, &endReadOffPhotoIndex_}) {
            if (*end) {
                **end += added;
            }
        }
        if (pager_) {
            // The views keep their pictures at their photos' new places; while a finger or a swing moves the
            // pager they stay where they are seen, and the layout at its end moves them.
            const bool moving = pager_->isDragging() || pager_->isDecelerating();
            std::vector<std::shared_ptr<KNScrollImageView>> pages;
            for (const auto& subview : pager_->subviews()) {
                if (auto page = std::dynamic_pointer_cast<KNScrollImageView>(subview); page && page->tag() >= kPageTagBase) {
                    pages.push_back(page);
                }
            }
            for (const auto& page : pages) {
                const size_t index = static_cast<size_t>(page->tag() - kPageTagBase) + added;
                page->setTag(kPageTagBase + static_cast<int>(index));
                if (!moving) {
                    page->setFrame(pageFrame(index));
                }
            }
        }
    }
    if (pager_ && (pager_->isDragging() || pager_->isDecelerating())) {
        needAdjustSubviewsEndDecelerate_ = true;
    } else {
        adjustSubviews();
        updateMiniPublishData();
    }
    if (fromNetwork) {
        juadgeToPreloadingModel();
        prefetchImages();
    }
}

void KNPhotoViewController::modelDidFailLoadWithError(KNModel&, const KCError& error) {
    showAlertForError(error);
}

void KNPhotoViewController::juadgeToPreloadingModel() {
    if (!model_ || plainMode_ || model_->method().empty()) {
        return;
    }
    const size_t n = model_->count();
    const size_t c = currentPhotoIndex_;
    const auto next = [this] {
        if (model_->hasNextMore() && !model_->isLoadding()) {
            model_->loadMoreWithDir(KNPhotoListModel::kNext);
        }
    };
    const auto previous = [this] {
        if (model_->hasPreviousMore() && !model_->isLoadding()) {
            model_->loadMoreWithDir(KNPhotoListModel::kPrevious);
        }
    };
    if (n < 6) {
        next();
        previous();
        return;
    }
    if (c >= n - 5) {
        next();
    }
    if (c <= 4) {
        previous();
    }
}

void KNPhotoViewController::showAlertForError(const KCError& error) {
    const auto page = pageView(currentPhotoIndex_);
    const bool shown = page && page->image();
    if (!photoViewerOffline() || shown || photoImage_) {
        if (error.code() == 20003 || error.code() == 20105) {
            showPasswordPrompt(error);
            return;
        }
        // Over the application's window, margin 10, for 1.5 s.
        error.showHUD();
        return;
    }
    setOverlayStatus(KNOverlayView::kStatusError);
}

void KNPhotoViewController::showPasswordPrompt(const KCError& error) {
    const std::weak_ptr<KNPhotoViewController> weak = weakSelf();
    passwordPrompt_ = KVPromptView::passwordWithTitle(
        std::nullopt, error.titleForError(),
        [weak](KVPromptView&, const std::string& text) {
            const auto viewer = weak.lock();
            if (!viewer) {
                return;
            }
            if (base::text::trim(text).empty()) {
                viewer->showPasswordPrompt(KCError::errorWithCode(20003, std::nullopt));
                return;
            }
            viewer->password_ = text;
            // Everything asked again, now with the password.
            if (viewer->model_) {
                viewer->model_->query().set("password", text);
            }
            if (viewer->dataLoadStatus_ == kLoaded && viewer->model_) {
                viewer->juadgeToPreloadingModel();
            } else {
                viewer->requestPhotoInfo();
            }
        },
        [weak] {
            // Over an album page the viewer goes at once, the page showing again under it.
            if (const auto viewer = weak.lock()) {
                viewer->dismissModalViewController(viewer->startSource_ != kStartFromAlbum);
            }
        });
    passwordPrompt_->textField()->setPlaceholder("请输入密码");
    passwordPrompt_->setMaxLength(16);
    passwordPrompt_->show();
}

// --- Paging and taps

size_t KNPhotoViewController::computeCurrentPageIndex() const {
    const double w = pageWidth();
    double page = std::floor((pager_->contentOffset().x - w / 2) / w) + 1;
    const size_t count = photoCount();
    // A page put in front while the pager moved is not laid out yet: the offset still counts without it.
    const double laidOut = std::round(pager_->contentSize().width / w);
    if (model_ && model_->loadDir() == KNPhotoListModel::kPrevious && laidOut < static_cast<double>(count)) {
        page += static_cast<double>(count) - laidOut;
    }
    return page <= 0 ? 0 : std::min(static_cast<size_t>(page), count == 0 ? 0 : count - 1);
}

void KNPhotoViewController::showPhotoAtIndex(size_t index) {
    if (index >= photoCount() || !pager_) {
        return;
    }
    scrollViewWillBeginDragging(*pager_);
    pager_->setContentOffset(gfx::Point(pageWidth() * static_cast<double>(index), 0));
    scrollViewDidEndDecelerating(*pager_);
}

void KNPhotoViewController::currentPageChanged() {
    needShowAllDecInfo_ = false;
    updatePageLabelText();
    adjustBottomView(false);
    tilePhotoViewAtIndex(currentPhotoIndex_);
    asycLoadLargeCachedImageAtIndex(currentPhotoIndex_, false);
    removePhotoImageOutofVisibleView();
}

void KNPhotoViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (&scrollView != pager_.get() || isKeepIndex_ || dataLoadStatus_ != kLoaded) {
        return;
    }
    const size_t page = computeCurrentPageIndex();
    if (page != currentPhotoIndex_) {
        currentPhotoIndex_ = page;
        currentPageChanged();
    }
    noteRead(currentPhotoIndex_);
    removePhotoImageOutofVisibleView();
}

void KNPhotoViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    if (&scrollView != pager_.get()) {
        return;
    }
    if (miniPublisherView_ && miniPublisherView_->isMiniPublishShow()) {
        miniPublisherView_->pullViewDown();
    }
    tilePreNextVisiblePageView();
    asycLoadPreNextCachedImage();
    scrollAlbumPagesToCurrentPhoto();
    if (dataLoadStatus_ == kLoaded) {
        juadgeToPreloadingModel();
    }
}

void KNPhotoViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    if (&scrollView != pager_.get()) {
        return;
    }
    scrollViewDidScroll(scrollView);
    prefetchImages();
    removePhotoImageOutofVisibleView();
    tilePreNextVisiblePageView();
    asycLoadPreNextCachedImage();
    if (needAdjustSubviewsEndDecelerate_) {
        needAdjustSubviewsEndDecelerate_ = false;
        adjustSubviews();
    }
    if (dataLoadStatus_ == kLoaded && roundPhotoIndex_ != computeCurrentPageIndex()) {
        roundPhotoIndex_ = computeCurrentPageIndex();
        // Another photo came up: the bar comments on it now, and its large picture loads.
        updateMiniPublishData();
        loadLargePhotoAtIndex(*roundPhotoIndex_);
    } else {
        adjustBottomView(false);
    }
}

bool KNPhotoViewController::shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) {
    if (&recognizer != bottomTap_.get() || !captionBackground_) {
        return true;
    }
    return touch.view() == captionBackground_ && touch.locationInView(captionBackground_).y <= captionBottom_;
}

void KNPhotoViewController::toggleCaption() {
    needShowAllDecInfo_ = !needShowAllDecInfo_;
    adjustBottomView(true);
}

void KNPhotoViewController::touchOneCountBegin(KNScrollImageView&) {
    touchOneCountBegin();
}

void KNPhotoViewController::touchOneCountBegin() {
    if (!gestureEnable_ || dataLoadStatus_ < kAlbumDone) {
        return;
    }
    if (miniPublisherView_ && miniPublisherView_->isMiniPublishShow()) {
        miniPublisherView_->pullViewDown();
        overlaysShown_ = true;
        return;
    }
    overlaysShown_ = !overlaysShown_;
    adjustBottomView(true);
    if (!overlaysShown_ && needShowAllDecInfo_) {
        // Hidden, the caption closes again for the next showing.
        needShowAllDecInfo_ = false;
        adjustBottomView(false);
    }
}

void KNPhotoViewController::backAction() {
    dismissModalViewController();
}

void KNPhotoViewController::dismissModalViewController(bool animated) {
    AudioManager::sharedInstance()->stopPlay();
    const auto navigation = navigationController();
    const auto delegate = KSAppDelegate::shared();
    const auto shown = navigation ? std::static_pointer_cast<ui::ViewController>(navigation) : sharedFromThis();
    if (delegate && delegate->currentModelViewContrller() == shown) {
        delegate->dismissModelViewController(animated ? KSModalViewStack::kSlideUp : KSModalViewStack::kNone);
    } else if (navigation && navigation->presentingViewController()) {
        navigation->presentingViewController()->dismissModalViewControllerAnimated(animated);
    } else if (const auto presenting = presentingViewController()) {
        presenting->dismissModalViewControllerAnimated(animated);
    } else if (navigation) {
        navigation->popViewControllerAnimated(true);
    }
    scrollAlbumPagesToCurrentPhoto();
    increaseViewCount();
}

void KNPhotoViewController::noteRead(size_t index) {
    startReadOffPhotoIndex_ = std::min(startReadOffPhotoIndex_.value_or(index), index);
    endReadOffPhotoIndex_ = std::max(endReadOffPhotoIndex_.value_or(index), index);
}

// --- People tags

int64_t KNPhotoViewController::tagCount() const {
    const auto photo = currentPhotoItem();
    // Nobody is tagged on a page's photos or in a protected album.
    if (!photo || KCUser::isPageUser(photo->userId()) || !password_.value_or("").empty() || albumnVisible_ == -1) {
        return 0;
    }
    return std::max<int64_t>(photo->tagListCount().value_or(0), 0);
}

void KNPhotoViewController::onClickTagButton() {
    const auto page = pageView(currentPhotoIndex_);
    const auto photo = currentPhotoItem();
    const auto navigation = navigationController();
    if (!page || !page->image() || !photo || !navigation) {
        return;
    }
    auto editor = KNBaseViewController::make<KNTagViewController>();
    editor->initWithImage(page->image(), *photo, albumnVisible_);
    editor->setDelegate(std::dynamic_pointer_cast<KNTagViewControllerDelegate>(shared_from_this()));
    navigation->pushViewController(editor, true);
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("circle", base::Array{base::Value("1")}, std::nullopt,
                                                                 false);
}

void KNPhotoViewController::tagViewControllerDidFinishTagFriend(const base::Array& tags) {
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
    const auto photo = currentPhotoItem();
    if (tags.empty() || !photo || KCUser::isPageUser(photo->userId())) {
        return;
    }
    base::Array all = photo->tagList().asArray().toArray();
    all.insert(all.end(), tags.begin(), tags.end());
    photo->setTagListCount(photo->tagListCount().value_or(0) + static_cast<int64_t>(tags.size()));
    photo->setTagList(base::Value(std::move(all)));
    adjustBottomView(false);
}

void KNPhotoViewController::onClickMoreButton() {
    showMoreActionSheet();
}

// --- The more sheet and its actions

void KNPhotoViewController::longPressAction(ui::GestureRecognizer& gesture) {
    if (gesture.state() == ui::GestureRecognizerState::Began && gestureEnable_) {
        showMoreActionSheet();
    }
}

void KNPhotoViewController::showMoreActionSheet() {
    const auto photo = currentPhotoItem();
    if (plainMode_ || !photo || dataLoadStatus_ != kLoaded) {
        return;
    }
    const KNPhotoItem& item = *photo;
    moreSheet_ = KVActionSheet::sheetWithTitle(std::nullopt);
    std::weak_ptr<KNPhotoViewController> weak = std::dynamic_pointer_cast<KNPhotoViewController>(shared_from_this());
    if (startSource_ != kStartFromAlbum) {
        moreSheet_->addButtonWithTitle(
            "查看相册", base::bindWeak(weak, [](KNPhotoViewController& viewer) { viewer.lookupAlbum(); }));
    }
    if (!item.imgGif()) {
        moreSheet_->addButtonWithTitle(
            "保存图片", base::bindWeak(weak, [](KNPhotoViewController& viewer) { viewer.downloadPhoto(); }));
    }
    if (!KCUser::isPageUser(item.userId()) && password_.value_or("").empty() && albumnVisible_ != -1) {
        moreSheet_->addButtonWithTitle(
            "圈人", base::bindWeak(weak, [](KNPhotoViewController& viewer) { viewer.onClickTagButton(); }));
    }
    moreSheet_->addButtonWithTitle("收藏照片",
                                   base::bindWeak(weak, [](KNPhotoViewController& viewer) { viewer.favPhoto(); }));
    const auto main = KCMainUser::getInstance();
    const auto& info = main->userInfo();
    // The current head photo cannot be deleted.
    const std::string head = info ? info->headURL().value_or("") : std::string();
    if (main->isMainUserId(item.userId()) && head != item.imgHead()) {
        moreSheet_->addButtonWithTitle(
            "删除照片", base::bindWeak(weak, [](KNPhotoViewController& viewer) {
                viewer.deleteAlert_ = KVAlertView::alertViewWith(
                    "确认删除？", std::nullopt, "确定",
                    [weak = viewer.weak_from_this()] {
                        if (const auto self = std::dynamic_pointer_cast<KNPhotoViewController>(weak.lock())) {
                            self->deletePhoto();
                        }
                    },
                    "取消", [] {});
                viewer.deleteAlert_->show();
            }));
    }
    moreSheet_->setCancelButtonWithTitle("取消", nullptr);
    moreSheet_->showInView(view());
}

void KNPhotoViewController::lookupAlbum() {
    const auto photo = currentPhotoItem();
    if (!photo) {
        return;
    }
    const KNPhotoItem& item = *photo;
    dismissModalViewController();
    const auto container = KNNavigation::mainViewController();
    const auto navigation = container ? container->activeContentViewController() : nullptr;
    if (!model_ || !albumInfo_ || !navigation) {
        // Without the list around the photo, the album loads by its ids.
        PhotosRoutes::kAlbum.push({item.userId(), item.albumId(), std::nullopt, std::nullopt, base::Value()});
        return;
    }
    // The album over the photos seen here, its grid at the photo shown.
    const KNControllerClass* albumClass = KNControllerFactory::classNamed(KNPhotoListFollower::kAlbumClassName);
    const auto album = albumClass ? albumClass->make() : nullptr;
    if (const auto follower = std::dynamic_pointer_cast<KNPhotoListFollower>(album)) {
        follower->followPhotoList(model_, albumInfo_, currentPhotoIndex_, noWhisper_);
        navigation->pushViewController(album, true);
    }
}

void KNPhotoViewController::scrollAlbumPagesToCurrentPhoto() {
    if (!model_) {
        return;
    }
    for (const auto& observer : model_->delegates()) {
        if (const auto album = std::dynamic_pointer_cast<KNPhotoListFollower>(observer)) {
            album->scrollToFlowViewAtIndex(currentPhotoIndex_);
        }
    }
}

void KNPhotoViewController::downloadPhoto() {
    const auto photo = currentPhotoItem();
    if (!photo) {
        return;
    }
    const KNPhotoItem& item = *photo;
    if (item.imgGif()) {
        showSimpleHUD(std::string(kGifSaveText));
        return;
    }
    const std::string url = photoViewerPictureUrl(item);
    if (saveHUD_) {
        saveHUD_->hide(false);
    }
    saveHUD_ = ui::HUD::showHUDAddedTo(view(), true);
    saveHUD_->setLabelText(std::string(KNPhotoPageViews::kSavingText));
    saveHUD_->setMargin(10);
    saveHUD_->setRemoveFromSuperViewOnHide(true);
    std::weak_ptr<KNPhotoViewController> weak = std::dynamic_pointer_cast<KNPhotoViewController>(shared_from_this());
    // The page cache first, else a download that lands there.
    savePhoto_ = KNPagePhoto::photoWithURL(url);
    savePhoto_->setCompletedBlock([weak, url](const gfx::ImagePtr& image, const std::optional<net::Error>&) {
        const auto viewer = weak.lock();
        if (!viewer) {
            return;
        }
        // The page photo stays until the next save: it is still running this block.
        if (!image) {
            viewer->saveHUD_->hide(true);
            viewer->showSimpleHUD(std::string(KNPhotoPageViews::kSaveFailedText));
            return;
        }
        // The bytes as the server sent them keep the picture's own format and metadata.
        const auto cache = TesselURLCache::sharedURLCache();
        std::optional<base::Bytes> bytes = cache ? cache->getCachedDataByURLString(url) : std::nullopt;
        if (!bytes || bytes->empty()) {
            bytes = gfx::ImageEncoder::png(*image);
        }
        device::PhotoLibrary::SaveResult saved = base::unexpected(device::PhotoLibrary::kWriteFailedError);
        if (bytes) {
            saved = device::PhotoLibrary::saveImageData(*bytes);
        }
        viewer->imageDidFinishSaving(saved ? 0 : saved.error());
    });
    savePhoto_->loadPreviewImageAndNotify();
}

void KNPhotoViewController::imageDidFinishSaving(int error) {
    if (saveHUD_) {
        saveHUD_->hide(true);
    }
    if (error == device::PhotoLibrary::kAccessRefusedError) {
        saveAlert_ = KVAlertView::alertViewWith(std::string(KNPhotoPageViews::kSaveAccessText), std::nullopt,
                                                std::weak_ptr<KVAlertViewDelegate>(), false);
        saveAlert_->show();
        return;
    }
    showSimpleHUD(KNPhotoPageViews::savedText(error));
}

std::pair<int64_t, int64_t> KNPhotoViewController::sharedIdAndOwner(const KNPhotoItem& item) const {
    if (item.pid() == photoId_) {
        return {shareId_.value_or(item.pid()), shareUid_.value_or(item.userId())};
    }
    return {item.pid(), item.userId()};
}

void KNPhotoViewController::favPhoto() {
    const auto photo = currentPhotoItem();
    if (!photo) {
        return;
    }
    const auto [id, uid] = sharedIdAndOwner(*photo);
    const bool opened = photo->pid() == photoId_;
    KNPublisherViewController::publishFavorites(base::Dictionary{{"id", base::Value(id)},
                                                                 {"uid", base::Value(uid)},
                                                                 {"source_type", base::Value(int64_t{opened ? 22 : 2})},
                                                                 {"type", base::Value(int64_t{1})}});
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        "store",
        base::Array{base::Value(KNPageIdentity::pageIDWithSource(*this)), base::Value("0"), base::Value("0"),
                    base::Value("0")},
        "0", false);
}

void KNPhotoViewController::deletePhoto() {
    const auto photo = currentPhotoItem();
    if (!photo || !model_ || dataLoadStatus_ != kLoaded) {
        return;
    }
    const size_t index = currentPhotoIndex_;
    auto post = std::make_shared<KCPublishPost>();
    post->postState()->setTitle("删除照片");
    post->publishPostWith(nullptr,
                          base::Dictionary{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                                           {"pid", base::Value(photo->pid())}},
                          kDeleteMethod);

    // The album page below shares the list: it hears of the removal and drops its own row.
    auto& rows = model_->resultAry();
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
    model_->setTotal(std::max(model_->total() - 1, 0));
    if (index < pagePhotos_.size()) {
        pagePhotos_.erase(pagePhotos_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if (pager_) {
        for (const auto& subview : pager_->subviews()) {
            auto page = std::dynamic_pointer_cast<KNScrollImageView>(subview);
            if (!page || page->tag() < kPageTagBase) {
                continue;
            }
            const auto at = static_cast<size_t>(page->tag() - kPageTagBase);
            if (at == index) {
                pages_.enqueue(page);
            } else if (at > index) {
                page->setTag(page->tag() - 1);
            }
        }
    }
    if (currentPhotoIndex_ >= model_->count()) {
        currentPhotoIndex_ = 0;
    }
    // Positions past the removed photo moved down by one.
    for (std::optional<size_t>* end : {&startReadOffPhotoIndex_, &endReadOffPhotoIndex_}) {
        if (*end && **end > index) {
            --**end;
        }
        if (*end && **end >= model_->count()) {
            *end = model_->count() == 0 ? std::nullopt : std::optional<size_t>(model_->count() - 1);
        }
    }
    roundPhotoIndex_.reset();
    // The album pages over the same list show it without the photo.
    for (const auto& observer : model_->delegates()) {
        if (const auto album = std::dynamic_pointer_cast<KNPhotoListFollower>(observer)) {
            album->reloadFlowViewData();
        }
    }
    if (model_->count() == 0) {
        dismissModalViewController();
        return;
    }
    adjustSubviews();
    updateMiniPublishData();
}

void KNPhotoViewController::onClickShareButton() {
    KNActionLogManager::getInstance()->addAnActionWithHtf("10316");
    sharePhoto();
}

void KNPhotoViewController::sharePhoto() {
    const auto photo = currentPhotoItem();
    if (!photo) {
        return;
    }
    const auto [id, uid] = sharedIdAndOwner(*photo);
    base::Dictionary info{{"publishertype", base::Value(int64_t{5})},
                          {"id", base::Value(id)},
                          {"uid", base::Value(uid)},
                          {"source_type", base::Value(int64_t{2})},
                          {"misc", base::Value(KNActionLogManager::getInstance()->getMiscWithHtf(
                                       std::nullopt, photo->voiceItem() != nullptr, 0))},
                          {"identifier", base::Value("share")},
                          {"extra1", base::Value(KNPageIdentity::pageIDWithSource(*this))},
                          {"extra3", base::Value("0")},
                          {"expand", base::Value("0")},
                          {"type", base::Value(int64_t{0})}};
    if (photo->voiceItem()) {
        AudioManager::sharedInstance()->stopPlay();
    }
    // The publisher is written upright: the viewer and its stack stay so until it goes.
    setRotationAllowed(false);
    ui::Application::shared().setStatusBarHidden(false);
    presentSharePublisher(std::move(info), shareId_,
                          std::dynamic_pointer_cast<KSModelViewDelegate>(shared_from_this()));
}

bool KNPhotoViewController::modelViewDidDismiss() {
    setRotationAllowed(true);
    return true;
}

void KNPhotoViewController::setRotationAllowed(bool allowed) {
    isRotation_ = allowed;
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(navigationController())) {
        navigation->setIsRotate(allowed);
    }
}

void KNPhotoViewController::miniPublishBeginRecord() {
    gestureEnable_ = false;
    if (longPress_) {
        longPress_->setEnabled(false);
    }
    setRotationAllowed(false);
}

void KNPhotoViewController::miniPublishEndRecord() {
    gestureEnable_ = true;
    if (longPress_) {
        longPress_->setEnabled(dataLoadStatus_ == kLoaded);
    }
    setRotationAllowed(true);
}

void KNPhotoViewController::presentSharePublisher(base::Dictionary info, std::optional<int64_t> shareId,
                                                  const std::shared_ptr<KSModelViewDelegate>& delegate) {
    // Reached through a share, the new share quotes that one.
    if (shareId) {
        info.set("shareId", base::Value(*shareId));
        info.set("feedTypeIsShare", base::Value(int64_t{1}));
    }
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(base::Value(std::move(info)));
    if (const auto app = KSAppDelegate::shared()) {
        app->presentModelViewController(publisher, delegate, KNPublisherViewController::kSlideAnimation);
    }
}


void KNPhotoViewController::increaseViewCount() {
    if (plainMode_) {
        return;
    }
    int64_t uid = 0;
    int64_t aid = 0;
    int64_t startPid = 0;
    int64_t endPid = 0;
    const auto first = startReadOffPhotoIndex_ && model_ ? model_->photoItemForIndex(*startReadOffPhotoIndex_) : nullptr;
    const auto last = endReadOffPhotoIndex_ && model_ ? model_->photoItemForIndex(*endReadOffPhotoIndex_) : nullptr;
    if (first && last && dataLoadStatus_ == kLoaded) {
        uid = first->userId();
        aid = first->albumId();
        startPid = first->pid();
        endPid = last->pid();
    } else if (albumInfo_) {
        // Closed before the first page of its album: the opened photo alone.
        uid = albumInfo_->uid != 0 ? albumInfo_->uid : userId_;
        aid = albumInfo_->aid;
        startPid = photoId_;
        endPid = photoId_;
    }
    if (uid == 0 || aid == 0 || startPid == 0 || endPid == 0) {
        return;
    }
    auto request = KCBaseRequest::create();
    request->setAutoShowError(false);
    request->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                                        {"uid", base::Value(uid)},
                                        {"aid", base::Value(aid)},
                                        {"start_pid", base::Value(startPid)},
                                        {"end_pid", base::Value(endPid)}},
                       kViewCountMethod);
}

void KNPhotoViewController::increasePlayCount(const base::Value& info) {
    const auto photo = currentPhotoItem();
    if (!info.isDictionary() || !photo || !photo->voiceItem()) {
        return;
    }
    const int64_t ownerId = photoViewerId(info, "ownerId");
    const int64_t audioId = photoViewerId(info, "audioId");
    if (ownerId <= 0 || audioId <= 0) {
        return;
    }
    const auto& voice = photo->voiceItem();
    voice->setVoicePlayCnt(voice->voicePlayCnt() + 1);
    if (playCountLabel_) {
        playCountLabel_->setText(std::to_string(voice->voicePlayCnt()) + "次播放");
    }
    const int64_t userId = photoViewerId(info, "userId");
    const int64_t kind = photoViewerId(info, "sourcetype");
    if (kind == 2 || kind == 3) {
        KCAllPhotoVoiceRequest::create()->incVoicePhotoPlayCntWithID(audioId, userId, 1, kind == 2 ? 3 : 4);
    } else if (kind >= 5 && kind <= 8) {
        // The owner's whole id: its low half alone names somebody else.
        KCVoiceCommentIncPlayCount::create()->incVoiceCommentPlayCount(userId, 0, audioId, 1,
                                                                       static_cast<int32_t>(kind - 4));
    }
}

void KNPhotoViewController::onClickCommentCountButton() {
    const auto photo = currentPhotoItem();
    const auto navigation = navigationController();
    const auto lists = KNFeedCommentLists::get();
    if (!photo || !navigation || !lists) {
        return;
    }
    const KNPhotoItem& item = *photo;
    if (item.voiceItem()) {
        AudioManager::sharedInstance()->stopPlay();
    }
    // The list comments on what the bar comments on: the share the viewer was opened through, or the photo.
    std::shared_ptr<KNNNewsFeedItemBase> feed;
    if (isSharePhoto(item)) {
        auto shared = std::make_shared<KNNSharedPhotoFeedItem>(KCUser::isPageUser(item.userId()) ? 2004 : 103);
        shared->setUserId(shareUid_.value_or(0));
        shared->setFeedSourceId(*shareId_);
        shared->setVoice(item.voiceItem());
        feed = shared;
    } else {
        auto single = std::make_shared<KNNPhotoFeedItem>(701);
        single->setUserId(item.userId());
        single->setFeedSourceId(item.pid());
        single->setVoice(item.voiceItem());
        feed = single;
    }
    const base::Value like = commentTarget().find("like");
    feed->setGid(std::string(like.find("gid").asString().value_or("")));
    feed->setIs_like(static_cast<int32_t>(like.find("is_like").asInt64().value_or(0)));
    feed->setLike_count(like.find("like_count").asInt64().value_or(0));
    itemBase_ = feed;
    auto list = lists->withoutFeed(feed, password_);
    if (!list) {
        return;
    }
    viewController_ = list;
    navigation->view()->setBackgroundColor(gfx::Color::blackColor());
    pushFlipping(list);
}

void KNPhotoViewController::lsbAction() {
    const auto photo = currentPhotoItem();
    const auto navigation = navigationController();
    const auto& host = TesselSettings::shareInstance().defaultHost();
    if (!photo || !navigation || !host || landscape_) {
        return;
    }
    const KNPhotoItem& item = *photo;
    if (!item.lbsItem()) {
        return;
    }
    const std::string url = "http://" + *host + "/place/poi/" + std::to_string(item.userId()) + "/" +
                            std::to_string(item.lbsItem()->lbsId()) + "?no_feed=1&no_whisper=" + noWhisper_;
    viewController_ = std::make_shared<KNTesViewController>(url);
    pushFlipping(viewController_);
}

void KNPhotoViewController::pushFlipping(const std::shared_ptr<ui::ViewController>& screen) {
    const auto navigation = navigationController();
    if (!navigation || !screen) {
        return;
    }
    // The screen turns up on the back of the photo, and its back button turns it over again.
    ui::View::transition(navigation->view(), kFlipDuration, ui::AnimationOptionTransitionFlipFromRight,
                         [&] { navigation->pushViewController(screen, false); });
    if (const auto bar = KNNavigationController::navBarOf(*screen)) {
        const auto& back = bar->backButton();
        back->removeTarget(navigation.get(), ui::ControlEventAllEvents);
        back->addTarget(this, ui::ControlEventTouchUpInside,
                        base::bindWeak(weakSelf(), [](KNPhotoViewController& viewer, ui::Control&) { viewer.back(); }));
    }
}

void KNPhotoViewController::back() {
    const auto navigation = navigationController();
    if (!navigation || navigation->topViewController().get() == this) {
        return;
    }
    ui::View::transition(navigation->view(), kFlipDuration, ui::AnimationOptionTransitionFlipFromLeft, [&] {
        // The count comes from the server now, and the like from what the list did with it.
        updateCommentCountFromNet_ = true;
        updateMiniPublishData();
        navigation->popViewControllerAnimated(false);
    });
}
