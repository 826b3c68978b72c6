#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"

#include "KNClasses/NewsFeed/NewsFeedRoutes.h"
#include "KNClasses/Photos/PhotosRoutes.h"
#include "KNClasses/Publishing/Publisher/KNPublisherViewController.h"
#include "KNClasses/Settings/KNActionLogManager.h"
#include "KNClasses/Settings/KNStatistician.h"
#include "KNClasses/Shell/KSAppDelegate.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Tessel/Page/KNTesViewController.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPublishPost.h"
#include "KCCommon/KCUser.h"
#include "KCCommon/KCUserInfo.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <cmath>

namespace {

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
std::string photoViewerPictureUrl(const base::Value& photo) {
    for (std::string_view key : {"img_large", "img_main", "img_head"}) {
        if (std::string url = photoViewerText(photo, key); !url.empty()) {
            return url;
        }
    }
    return {};
}

} // namespace

void KNPhotoViewController::registerClass() {
    KNControllerClass screenClass = KNControllerClass::of<KNPhotoViewController>(std::string(kClassName));
    screenClass.initialisers.emplace(
        std::string(kUrlListInitialiser), [](const base::Array& arguments) -> KNControllerClass::ScreenPtr {
            auto viewer = KNBaseViewController::make<KNPhotoViewController>();
            const base::Value urls = arguments.empty() ? base::Value() : arguments[0];
            const int64_t index = arguments.size() > 1 ? arguments[1].asInt64().value_or(0) : 0;
            viewer->initWithPhotoUrlStrings(urls.isArray() ? urls.asArray() : base::Array(), index);
            return viewer;
        });
    KNControllerFactory::registerClass(std::move(screenClass));
}

void KNPhotoViewController::initWithUid(int64_t uid, int64_t pid, std::optional<int64_t> shareId,
                                        std::optional<int64_t> shareUid, base::Value shareLikeInfo,
                                        gfx::ImagePtr photoImage) {
    userId_ = uid;
    photoId_ = pid;
    shareId_ = shareId;
    shareUid_ = shareUid;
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

void KNPhotoViewController::initWithPhotoUrlStrings(const base::Array& urls, int64_t initialPageIndex) {
    plainMode_ = true;
    photos_.clear();
    for (const base::Value& url : urls) {
        const std::string text(url.asString().value_or(""));
        photos_.push_back(base::Value(base::Dictionary{
            {"img_large", base::Value(text)}, {"img_main", base::Value(text)}, {"img_head", base::Value(text)}}));
    }
    const auto index = static_cast<size_t>(std::max<int64_t>(initialPageIndex, 0));
    currentPhotoIndex_ = index < photos_.size() ? index : 0;
}

void KNPhotoViewController::initWithPhotos(base::Array photos, size_t index) {
    startSource_ = kStartFromAlbum;
    photos_ = std::move(photos);
    currentPhotoIndex_ = index < photos_.size() ? index : 0;
    if (const base::Value* photo = currentPhoto()) {
        userId_ = photoViewerId(*photo, "user_id");
        photoId_ = photoViewerId(*photo, "id");
    }
    loadRequested_ = true;
}

// --- Views

void KNPhotoViewController::loadView() {
    KNBaseViewController::loadView();
    view()->setBackgroundColor(gfx::Color::blackColor());
    std::weak_ptr<KNPhotoViewController> weak = std::dynamic_pointer_cast<KNPhotoViewController>(shared_from_this());

    pager_ = ui::ScrollView::create();
    pager_->setPagingEnabled(true);
    pager_->setShowsHorizontalScrollIndicator(false);
    pager_->setShowsVerticalScrollIndicator(false);
    pager_->setBackgroundColor(gfx::Color::blackColor());
    pager_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(std::static_pointer_cast<ui::ScrollViewDelegate>(
        std::dynamic_pointer_cast<KNPhotoViewController>(shared_from_this()))));
    view()->addSubview(pager_);
    pager_->addGestureRecognizer(ui::LongPressGestureRecognizer::create(
        base::bindWeak(weak, [](KNPhotoViewController& viewer, ui::LongPressGestureRecognizer& gesture) {
            viewer.longPressAction(gesture);
        })));

    auto skin = KCResManager::getInstance();
    const gfx::ImagePtr backGround = skin->imageForKey("photoview_back_button_bg");
    const gfx::Size backSize = backGround ? backGround->size() : gfx::Size(30, 30);
    backButton_ = ui::Button::create(gfx::Rect(0, 0, backSize.width + 20, backSize.height + 32));
    // The disc sits centred under the glyph, not stretched over the whole touch area.
    auto disc =
        ui::ImageView::create(gfx::Rect((backSize.width + 20 - backSize.width) / 2,
                                        (backSize.height + 32 - backSize.height) / 2, backSize.width, backSize.height));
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
        captionLabel_ = ui::Label::create();
        captionLabel_->setFont(gfx::Font::systemFont(14));
        captionLabel_->setTextColor(gfx::Color::whiteColor());
        captionLabel_->setBackgroundColor(gfx::Color::clearColor());
        captionLabel_->setNumberOfLines(0);
        captionBackground_->addSubview(captionLabel_);
        captionBackground_->setUserInteractionEnabled(true);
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
    adjustSubviews();
}

void KNPhotoViewController::viewWillAppear(bool animated) {
    KNBaseViewController::viewWillAppear(animated);
    if (!plainMode_ && !loadRequested_) {
        fetchPhoto();
    }
    adjustSubviews();
}

double KNPhotoViewController::pageWidth() const {
    return rWidth_ + kPageGap;
}

void KNPhotoViewController::adjustSubviews() {
    if (!isViewLoaded()) {
        return;
    }
    const gfx::Rect bounds = view()->bounds();
    rWidth_ = bounds.width();
    const double pageW = pageWidth();
    isKeepIndex_ = true;
    pager_->setFrame(gfx::Rect(-kPageGap / 2, 0, pageW, bounds.height()));
    pager_->setContentSize(
        gfx::Size(pageW * static_cast<double>(std::max<size_t>(photos_.size(), 1)), bounds.height()));
    pager_->setContentOffset(gfx::Point(pageW * static_cast<double>(currentPhotoIndex_), 0));
    isKeepIndex_ = false;
    for (size_t i = 0; i < pageViews_.size(); ++i) {
        if (pageViews_[i]) {
            pageViews_[i]->setFrame(
                gfx::Rect(pageW * static_cast<double>(i) + kPageGap / 2, 0, bounds.width(), bounds.height()));
            pageViews_[i]->adjustViews();
        }
    }
    for (size_t i = currentPhotoIndex_ == 0 ? 0 : currentPhotoIndex_ - 1;
         i < photos_.size() && i <= currentPhotoIndex_ + 1; ++i) {
        tilePage(i);
    }
    updatePageLabelText();
    if (currentPhotoIndex_ < photos_.size()) {
        noteRead(currentPhotoIndex_);
    }
    buildMiniPublisherViewIfNeed();
    adjustOverlays(false);
}

void KNPhotoViewController::tilePage(size_t index) {
    if (index >= photos_.size()) {
        return;
    }
    if (pageViews_.size() < photos_.size()) {
        pageViews_.resize(photos_.size());
    }
    if (pageViews_[index]) {
        return;
    }
    const gfx::Rect bounds = view()->bounds();
    auto page = KNScrollImageView::create();
    page->setFrame(
        gfx::Rect(pageWidth() * static_cast<double>(index) + kPageGap / 2, 0, bounds.width(), bounds.height()));
    page->setDelegate(std::weak_ptr<KNScrollImageViewDelegate>(std::static_pointer_cast<KNScrollImageViewDelegate>(
        std::dynamic_pointer_cast<KNPhotoViewController>(shared_from_this()))));
    pager_->addSubview(page);
    pageViews_[index] = page;
    const base::Value& photo = photos_[index];
    page->resetDefaultStatus();
    // The caller's picture of the opened photo shows until the large one has come.
    if (photoViewerId(photo, "id") == photoId_ && photoImage_) {
        page->setImage(photoImage_);
    }
    if (const std::string url = photoViewerPictureUrl(photo); !url.empty()) {
        constexpr std::string_view kFileScheme = "file://";
        page->setPhoto(url.starts_with(kFileScheme) ? KNPagePhoto::photoWithFilePath(url.substr(kFileScheme.size()))
                       : url.starts_with("/")       ? KNPagePhoto::photoWithFilePath(url)
                                                    : KNPagePhoto::photoWithURL(url));
    }
}

std::shared_ptr<KNScrollImageView> KNPhotoViewController::pageView(size_t index) const {
    return index < pageViews_.size() ? pageViews_[index] : nullptr;
}

void KNPhotoViewController::updatePageLabelText() {
    const size_t total = std::max<size_t>(photos_.size(), 1);
    pageLabel_->setText(std::to_string(std::min(currentPhotoIndex_ + 1, total)) + "/" + std::to_string(total));
}

void KNPhotoViewController::adjustOverlays(bool animated) {
    if (!isViewLoaded()) {
        return;
    }
    const gfx::Rect bounds = view()->bounds();
    const bool shown = overlaysShown_;
    const base::Value* photo = currentPhoto();
    const std::string caption = photo ? photoViewerText(*photo, "caption") : std::string();
    double captionHeight = 0;
    double textHeight = 0;
    if (captionLabel_ && !caption.empty()) {
        captionLabel_->setText(caption);
        textHeight = std::ceil(captionLabel_->sizeThatFits(gfx::Size(bounds.width() - 20, 0)).height);
        captionHeight = textHeight + 10;
    }
    // The tag count has a row of its own, 11 points under the caption.
    const int64_t tags = tagCount();
    if (tagButton_) {
        tagButton_->setHidden(tags <= 0);
        tagButton_->setEnabled(!landscape_);
        tagButton_->setTitle(std::to_string(tags) + "人", ui::ControlStateNormal);
        if (tags > 0) {
            captionHeight = textHeight + 5 + 11 + 14 + 5;
        }
    }
    const bool barShown = shown && !landscape_ && miniPublisherView_;
    auto apply = [&] {
        backButton_->setFrame(gfx::Rect(0, shown ? 0 : -backButton_->frame().height(), backButton_->frame().width(),
                                        backButton_->frame().height()));
        pageLabel_->setFrame(gfx::Rect((bounds.width() - 90) / 2, shown ? 16 : -30, 90, 30));
        if (captionBackground_) {
            const double barTop = barShown ? bounds.height() - miniPublisherView_->visibleHeight() : bounds.height();
            captionBackground_->setFrame(
                gfx::Rect(0, shown ? barTop - captionHeight : bounds.height(), bounds.width(), captionHeight));
            captionLabel_->setFrame(gfx::Rect(10, 5, bounds.width() - 20, textHeight));
            tagButton_->setFrame(gfx::Rect((bounds.width() - 38) / 2, 5 + textHeight + 11, 60, 14));
            captionBackground_->setHidden(captionHeight == 0);
        }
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
    (void)duration;
}

// --- Comment bar

void KNPhotoViewController::buildMiniPublisherViewIfNeed() {
    if (plainMode_ || miniPublisherView_ || landscape_ || !currentPhoto()) {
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
    const base::Value* photo = currentPhoto();
    if (!photo) {
        return 1;
    }
    const bool voice = !photo->find("voice").isNull();
    if (shareId_) {
        if (KCUser::isPageUser(shareUid_.value_or(0)) || KCUser::isPageUser(userId_)) {
            return 3;
        }
        return voice ? 12 : 14;
    }
    if (KCUser::isPageUser(photoViewerId(*photo, "user_id"))) {
        return 1;
    }
    return voice ? 11 : 13;
}

base::Dictionary KNPhotoViewController::commentTarget() const {
    const base::Value* photo = currentPhoto();
    base::Dictionary target;
    if (!photo) {
        return target;
    }
    const bool voice = !photo->find("voice").isNull();
    if (shareId_) {
        target.set("id", base::Value(*shareId_));
        target.set("user_id", base::Value(shareUid_.value_or(0)));
    } else {
        const int64_t owner = photoViewerId(*photo, "user_id");
        target.set("pid", base::Value(photoViewerId(*photo, "id")));
        target.set("uid", base::Value(owner));
        target.set("isPage", base::Value(KCUser::isPageUser(owner)));
    }
    target.set("no_whisper", base::Value(noWhisper_));
    target.set("type", base::Value("0"));
    target.set("password", base::Value(""));
    target.set("misc", base::Value(KNActionLogManager::getInstance()->getMiscWithHtf(std::nullopt, voice, 0)));
    if (shareId_ && shareLikeInfo_.isDictionary()) {
        target.set("like", shareLikeInfo_);
    } else if (photo->find("like").isDictionary()) {
        target.set("like", photo->find("like"));
    } else {
        target.set("comment_count", base::Value(photo->find("comment_count").asInt64().value_or(0)));
    }
    return target;
}

void KNPhotoViewController::updateMiniPublishData() {
    if (plainMode_ || !miniPublisherView_ || !currentPhoto()) {
        return;
    }
    targetPhotoIndex_ = currentPhotoIndex_;
    const base::Dictionary target = commentTarget();
    miniPublisherView_->setCommentType(commentTypeForCurrentPhoto());
    miniPublisherView_->resetQuery(target);
    // The like and comment tool bar stands for the photo (or the share) while the bar is collapsed.
    miniPublisherView_->buildCommentToolBar(target.find("like"));
    adjustOverlays(false);
}

void KNPhotoViewController::updateCommentCountCompletion(KNMiniPublisherView& bar) {
    if (shareId_ || currentPhotoIndex_ >= photos_.size()) {
        return;
    }
    photos_[currentPhotoIndex_].set("comment_count", base::Value(int64_t{bar.commentNum()}));
}

void KNPhotoViewController::onClickLikeButton(bool liked) {
    if (currentPhotoIndex_ >= photos_.size()) {
        return;
    }
    base::Value& photo = photos_[currentPhotoIndex_];
    base::Value like = photo.find("like");
    if (!like.isDictionary()) {
        return;
    }
    const int64_t count = like.find("like_count").asInt64().value_or(0);
    like.set("is_like", base::Value(int64_t{liked ? 1 : 0}));
    like.set("like_count", base::Value(liked ? count + 1 : std::max<int64_t>(count - 1, 0)));
    photo.set("like", like);
    if (shareId_ && shareLikeInfo_.isDictionary()) {
        shareLikeInfo_ = like;
    }
}

void KNPhotoViewController::pullDownFinished() {
    adjustOverlays(false);
}

// --- Loading

void KNPhotoViewController::fetchPhoto() {
    loadRequested_ = true;
    if (infoRequest_) {
        infoRequest_->cancelRequest();
    }
    infoRequest_ = KCBaseRequest::create();
    std::weak_ptr<KNPhotoViewController> weak = std::dynamic_pointer_cast<KNPhotoViewController>(shared_from_this());
    infoRequest_->setOnCompletion([weak](const base::Value& reply) {
        const auto viewer = weak.lock();
        if (!viewer || !reply.isDictionary() || photoViewerId(reply, "id") == 0) {
            return;
        }
        viewer->photos_ = base::Array{reply};
        viewer->currentPhotoIndex_ = 0;
        viewer->adjustSubviews();
    });
    infoRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                                             {"pid", base::Value(photoId_)},
                                             {"uid", base::Value(userId_)},
                                             {"with_lbs", base::Value(int64_t{1})}},
                            kPhotoMethod);
}

const base::Value* KNPhotoViewController::currentPhoto() const {
    return currentPhotoIndex_ < photos_.size() ? &photos_[currentPhotoIndex_] : nullptr;
}

// --- Paging and taps

size_t KNPhotoViewController::computeCurrentPageIndex() const {
    const double w = pageWidth();
    const double page = std::floor((pager_->contentOffset().x - w / 2) / w) + 1;
    return page <= 0 ? 0 : std::min(static_cast<size_t>(page), photos_.empty() ? 0 : photos_.size() - 1);
}

void KNPhotoViewController::showPhotoAtIndex(size_t index) {
    if (index >= photos_.size()) {
        return;
    }
    pager_->setContentOffset(gfx::Point(pageWidth() * static_cast<double>(index), 0));
    scrollViewDidEndDecelerating(*pager_);
}

void KNPhotoViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (&scrollView != pager_.get() || isKeepIndex_) {
        return;
    }
    const size_t page = computeCurrentPageIndex();
    if (page == currentPhotoIndex_) {
        return;
    }
    currentPhotoIndex_ = page;
    noteRead(page);
    updatePageLabelText();
    for (size_t i = page == 0 ? 0 : page - 1; i <= page + 1; ++i) {
        tilePage(i);
    }
}

void KNPhotoViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    if (miniPublisherView_ && miniPublisherView_->isMiniPublishShow()) {
        miniPublisherView_->pullViewDown();
    }
}

void KNPhotoViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    scrollViewDidScroll(scrollView);
    if (targetPhotoIndex_ != currentPhotoIndex_) {
        // Another photo came up: the bar comments on it now.
        updateMiniPublishData();
    } else {
        adjustOverlays(false);
    }
}

void KNPhotoViewController::touchOneCountBegin(KNScrollImageView&) {
    touchOneCountBegin();
}

void KNPhotoViewController::touchOneCountBegin() {
    if (miniPublisherView_ && miniPublisherView_->isMiniPublishShow()) {
        miniPublisherView_->pullViewDown();
        overlaysShown_ = true;
        return;
    }
    overlaysShown_ = !overlaysShown_;
    adjustOverlays(true);
}

void KNPhotoViewController::backAction() {
    dismissModalViewController();
}

void KNPhotoViewController::dismissModalViewController() {
    const auto navigation = navigationController();
    const auto delegate = KSAppDelegate::shared();
    const auto shown = navigation ? std::static_pointer_cast<ui::ViewController>(navigation) : sharedFromThis();
    if (delegate && delegate->currentModelViewContrller() == shown) {
        delegate->dismissModelViewController(KSModalViewStack::kNone);
    } else if (navigation && navigation->presentingViewController()) {
        navigation->presentingViewController()->dismissModalViewControllerAnimated(false);
    } else if (const auto presenting = presentingViewController()) {
        presenting->dismissModalViewControllerAnimated(false);
    } else if (navigation) {
        navigation->popViewControllerAnimated(true);
    }
    increaseViewCount();
}

// --- People tags

int64_t KNPhotoViewController::tagCount() const {
    const base::Value* photo = currentPhoto();
    if (!photo || KCUser::isPageUser(photoViewerId(*photo, "user_id"))) {
        return 0;
    }
    return std::max<int64_t>(photo->find("photo_tag_list").find("count").asInt64().value_or(0), 0);
}

void KNPhotoViewController::onClickTagButton() {
    const auto page = pageView(currentPhotoIndex_);
    const base::Value* photo = currentPhoto();
    const auto navigation = navigationController();
    if (!page || !page->image() || !photo || !navigation) {
        return;
    }
    auto editor = KNBaseViewController::make<KNTagViewController>();
    editor->initWithImage(page->image(), KNPhotoItem(*photo), 0);
    editor->setDelegate(std::dynamic_pointer_cast<KNTagViewControllerDelegate>(shared_from_this()));
    navigation->pushViewController(editor, true);
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("circle", base::Array{base::Value("1")}, std::nullopt,
                                                                 false);
}

void KNPhotoViewController::tagViewControllerDidFinishTagFriend(const base::Array& tags) {
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
    if (tags.empty() || currentPhotoIndex_ >= photos_.size() ||
        KCUser::isPageUser(photoViewerId(photos_[currentPhotoIndex_], "user_id"))) {
        return;
    }
    base::Value& photo = photos_[currentPhotoIndex_];
    base::Value list = photo.find("photo_tag_list");
    base::Value tagList = list.find("tag_list");
    base::Array all = tagList.isArray() ? tagList.asArray() : base::Array();
    all.insert(all.end(), tags.begin(), tags.end());
    const auto count =
        static_cast<int64_t>(list.find("count").asInt64().value_or(0) + static_cast<int64_t>(tags.size()));
    photo.set("photo_tag_list",
              base::Value(base::Dictionary{{"count", base::Value(count)}, {"tag_list", base::Value(std::move(all))}}));
    adjustOverlays(false);
}

void KNPhotoViewController::onClickMoreButton() {
    showMoreActionSheet();
}

// --- The more sheet and its actions

void KNPhotoViewController::longPressAction(ui::GestureRecognizer& gesture) {
    if (gesture.state() == ui::GestureRecognizerState::Began) {
        showMoreActionSheet();
    }
}

void KNPhotoViewController::showMoreActionSheet() {
    const base::Value* photo = currentPhoto();
    if (plainMode_ || !photo) {
        return;
    }
    const KNPhotoItem item(*photo);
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
    if (!KCUser::isPageUser(item.userId())) {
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
    const base::Value* photo = currentPhoto();
    if (!photo) {
        return;
    }
    const KNPhotoItem item(*photo);
    dismissModalViewController();
    PhotosRoutes::kAlbum.push({item.userId(), item.albumId(), std::nullopt, std::nullopt, base::Value()});
}

void KNPhotoViewController::downloadPhoto() {
    const base::Value* photo = currentPhoto();
    if (!photo) {
        return;
    }
    const KNPhotoItem item(*photo);
    if (item.imgGif()) {
        showSimpleHUD(std::string(kGifSaveText));
        return;
    }
    const std::string url = item.imgLarge().value_or(photoViewerPictureUrl(*photo));
    if (saveHUD_) {
        saveHUD_->hide(false);
    }
    saveHUD_ = ui::HUD::showHUDAddedTo(view(), true);
    saveHUD_->setLabelText(std::string(kSavingText));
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
            viewer->showSimpleHUD(std::string(kSaveFailedText));
            return;
        }
        // The bytes as the server sent them keep the picture's own format and metadata.
        const auto cache = TesselURLCache::sharedURLCache();
        std::optional<base::Bytes> bytes = cache ? cache->getCachedDataByURLString(url) : std::nullopt;
        if (!bytes || bytes->empty()) {
            bytes = gfx::ImageEncoder::png(*image);
        }
        const device::PhotoLibrary::SaveResult saved =
            bytes ? device::PhotoLibrary::saveImageData(*bytes)
                  : device::PhotoLibrary::SaveResult{std::nullopt, device::PhotoLibrary::kWriteFailedError};
        viewer->imageDidFinishSaving(saved.error);
    });
    savePhoto_->loadPreviewImageAndNotify();
}

void KNPhotoViewController::imageDidFinishSaving(int error) {
    if (saveHUD_) {
        saveHUD_->hide(true);
    }
    if (error == device::PhotoLibrary::kAccessRefusedError) {
        saveAlert_ = KVAlertView::alertViewWith(std::string(kSaveAccessText), std::nullopt,
                                                std::weak_ptr<KVAlertViewDelegate>(), false);
        saveAlert_->show();
    } else if (error == device::PhotoLibrary::kDiskFullError) {
        showSimpleHUD(std::string(kDiskFullText));
    } else if (error != 0) {
        showSimpleHUD(std::string(kSaveFailedText));
    } else {
        showSimpleHUD(KCError::errorWithCode(kSavedCode, kSavedText).titleForError());
    }
}

std::pair<int64_t, int64_t> KNPhotoViewController::sharedIdAndOwner(const base::Value& photo) const {
    const KNPhotoItem item(photo);
    if (item.pid() == photoId_) {
        return {shareId_.value_or(item.pid()), shareUid_.value_or(item.userId())};
    }
    return {item.pid(), item.userId()};
}

void KNPhotoViewController::favPhoto() {
    const base::Value* photo = currentPhoto();
    if (!photo) {
        return;
    }
    const auto [id, uid] = sharedIdAndOwner(*photo);
    const bool opened = KNPhotoItem(*photo).pid() == photoId_;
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
    if (currentPhotoIndex_ >= photos_.size()) {
        return;
    }
    const size_t index = currentPhotoIndex_;
    const int64_t pid = KNPhotoItem(photos_[index]).pid();
    auto post = std::make_shared<KCPublishPost>();
    post->postState()->setTitle("删除照片");
    post->publishPostWith(nullptr,
                          base::Dictionary{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                                           {"pid", base::Value(pid)}},
                          kDeleteMethod);

    photos_.erase(photos_.begin() + static_cast<std::ptrdiff_t>(index));
    if (index < pageViews_.size()) {
        if (pageViews_[index]) {
            pageViews_[index]->removeFromSuperview();
        }
        pageViews_.erase(pageViews_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if (currentPhotoIndex_ >= photos_.size()) {
        currentPhotoIndex_ = 0;
    }
    // Positions past the removed photo moved down by one.
    for (std::optional<size_t>* end : {&startReadOffPhotoIndex_, &endReadOffPhotoIndex_}) {
        if (*end && **end > index) {
            --**end;
        }
        if (*end && **end >= photos_.size()) {
            *end = photos_.empty() ? std::nullopt : std::optional<size_t>(photos_.size() - 1);
        }
    }
    targetPhotoIndex_.reset();
    if (onPhotoRemoved_) {
        onPhotoRemoved_(pid);
    }
    if (photos_.empty()) {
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
    const base::Value* photo = currentPhoto();
    if (!photo) {
        return;
    }
    const auto [id, uid] = sharedIdAndOwner(*photo);
    base::Dictionary info{{"publishertype", base::Value(int64_t{5})},
                          {"id", base::Value(id)},
                          {"uid", base::Value(uid)},
                          {"source_type", base::Value(int64_t{2})},
                          {"misc", base::Value(KNActionLogManager::getInstance()->getMiscWithHtf(
                                       std::nullopt, !photo->find("voice").isNull(), 0))},
                          {"identifier", base::Value("share")},
                          {"extra1", base::Value(KNPageIdentity::pageIDWithSource(*this))},
                          {"extra3", base::Value("0")},
                          {"expand", base::Value("0")},
                          {"type", base::Value(int64_t{0})}};
    presentSharePublisher(std::move(info), shareId_);
}

void KNPhotoViewController::presentSharePublisher(base::Dictionary info, std::optional<int64_t> shareId) {
    // Reached through a share, the new share quotes that one.
    if (shareId) {
        info.set("shareId", base::Value(*shareId));
        info.set("feedTypeIsShare", base::Value(int64_t{1}));
    }
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(base::Value(std::move(info)));
    if (const auto delegate = KSAppDelegate::shared()) {
        delegate->presentModelViewController(publisher, KNPublisherViewController::kSlideAnimation);
    }
}

void KNPhotoViewController::noteRead(size_t index) {
    startReadOffPhotoIndex_ = std::min(startReadOffPhotoIndex_.value_or(index), index);
    endReadOffPhotoIndex_ = std::max(endReadOffPhotoIndex_.value_or(index), index);
}

void KNPhotoViewController::increaseViewCount() {
    if (plainMode_) {
        return;
    }
    int64_t uid = 0;
    int64_t aid = 0;
    int64_t startPid = 0;
    int64_t endPid = 0;
    if (startReadOffPhotoIndex_ && endReadOffPhotoIndex_ && *endReadOffPhotoIndex_ < photos_.size()) {
        const KNPhotoItem first(photos_[*startReadOffPhotoIndex_]);
        uid = first.userId();
        aid = first.albumId();
        startPid = first.pid();
        endPid = KNPhotoItem(photos_[*endReadOffPhotoIndex_]).pid();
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

void KNPhotoViewController::onClickCommentCountButton() {
    const base::Value* photo = currentPhoto();
    const auto navigation = navigationController();
    if (!photo || !navigation) {
        return;
    }
    const KNPhotoItem item(*photo);
    NewsFeedRoutes::CommentList list;
    if (shareId_ && item.pid() == photoId_) {
        // The share's comments: a shared photo of a public page, else of a person.
        list = {KCUser::isPageUser(item.userId()) ? "2004" : "103", std::to_string(*shareId_),
                std::to_string(shareUid_.value_or(0)), std::to_string(item.pid())};
    } else {
        list = {"701", std::to_string(item.pid()), std::to_string(item.userId()), std::to_string(item.pid())};
    }
    viewController_ = NewsFeedRoutes::kCommentList.make(list);
    if (viewController_) {
        navigation->pushViewController(viewController_, false);
    }
}

void KNPhotoViewController::lsbAction() {
    const base::Value* photo = currentPhoto();
    const auto navigation = navigationController();
    const auto& host = TesselSettings::shareInstance().defaultHost();
    if (!photo || !navigation || !host) {
        return;
    }
    const KNPhotoItem item(*photo);
    if (!item.lbsItem()) {
        return;
    }
    const std::string url = "http://" + *host + "/place/poi/" + std::to_string(item.userId()) + "/" +
                            std::to_string(item.lbsItem()->lbsId()) + "?no_feed=1&no_whisper=" + noWhisper_;
    viewController_ = std::make_shared<KNTesViewController>(url);
    navigation->pushViewController(viewController_, false);
}
