#include "KNClasses/Photos/Viewer/KNAlbumWaterViewController.h"

#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include <algorithm>
#include <cmath>

void KNAlbumWaterViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNAlbumWaterViewController>(std::string(kClassName)));
}

void KNAlbumWaterViewController::initWithUid(int64_t uid, int64_t albumId) {
    userId_ = uid;
    albumId_ = albumId;
}

void KNAlbumWaterViewController::initWithUid(int64_t uid, int64_t albumId, int64_t shareId, int64_t shareUid,
                                             base::Value shareLikeInfo) {
    initWithUid(uid, albumId);
    shareId_ = shareId;
    shareUid_ = shareUid;
    shareLikeInfo_ = std::move(shareLikeInfo);
}

void KNAlbumWaterViewController::initWithParams(const base::Value& params) {
    if (!params.isDictionary()) {
        return;
    }
    const int64_t uid = NSDictionaryKNAdditions::longLongForKey(params, "uid", 0);
    const int64_t albumId = NSDictionaryKNAdditions::longLongForKey(params, "aid", 0);
    const int64_t shareId = NSDictionaryKNAdditions::longLongForKey(params, "shareId", 0);
    if (shareId > 0) {
        initWithUid(uid, albumId, shareId, NSDictionaryKNAdditions::longLongForKey(params, "shareUid", 0),
                    params.find("shareLikeInfo"));
    } else {
        initWithUid(uid, albumId);
    }
    noWhisper_ = std::string(params.find("noWhisper").asString().value_or(""));
}

void KNAlbumWaterViewController::loadView() {
    KNNavigationViewController::loadView();
    view()->setBackgroundColor(gfx::Color::rgb255(24, 24, 24));
    const double top = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    const gfx::Rect bounds = view()->bounds();
    gridView_ = ui::ScrollView::create(gfx::Rect(0, top, bounds.width(), bounds.height() - top - kBarVisibleHeight));
    gridView_->setAlwaysBounceVertical(true);
    gridView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(std::static_pointer_cast<ui::ScrollViewDelegate>(
        std::dynamic_pointer_cast<KNAlbumWaterViewController>(shared_from_this()))));
    view()->addSubview(gridView_);
    buildMiniPublisherView();
    layoutCells();
}

void KNAlbumWaterViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    if (loadedPages_ == 0 && !loading_) {
        loadPage(1);
    }
}

// --- Loading

void KNAlbumWaterViewController::loadPage(int64_t page) {
    if (!listModel_) {
        listModel_ = KNPhotoListModel::createWithAid(albumId_, userId_);
        listModel_->addDelegate(std::dynamic_pointer_cast<KNAlbumWaterViewController>(shared_from_this()));
    }
    loading_ = true;
    if (page <= 1) {
        listModel_->load(false);
    } else {
        listModel_->loadMoreWithDir(KNPhotoListModel::kNext);
    }
}

void KNAlbumWaterViewController::takePage() {
    loading_ = false;
    loadedPages_ = listModel_->maxPageIndex();
    total_ = listModel_->total();
    if (!listModel_->title().empty()) {
        setTitle(listModel_->title());
    }
    if (!listModel_->loadMore()) {
        photos_.clear();
    }
    const base::Value& list = listModel_->result().find("photo_list");
    for (const base::Value& photo : list.isArray() ? list.asArray() : base::Array()) {
        if (photo.isDictionary()) {
            photos_.push_back(photo);
        }
    }
    layoutCells();
    showMiniPublisherViewAnimation();
}

void KNAlbumWaterViewController::modelDidFinishLoad(KNModel&) {
    takePage();
}

void KNAlbumWaterViewController::modelDidHitCache(KNModel&) {
    takePage();
}

void KNAlbumWaterViewController::modelDidFailLoadWithError(KNModel&, const KCError&) {
    loading_ = false;
}

void KNAlbumWaterViewController::loadMore() {
    if (!loading_ && static_cast<int64_t>(photos_.size()) < total_) {
        loadPage(loadedPages_ + 1);
    }
}

// --- Grid

void KNAlbumWaterViewController::layoutCells() {
    if (!gridView_) {
        return;
    }
    const double width = gridView_->bounds().width();
    const double side = std::floor((width - kGap * (kColumns + 1)) / kColumns);
    std::weak_ptr<KNAlbumWaterViewController> weak =
        std::dynamic_pointer_cast<KNAlbumWaterViewController>(shared_from_this());
    for (size_t i = cells_.size(); i < photos_.size(); ++i) {
        auto cell = ui::ImageView::create();
        cell->setContentMode(ui::ContentMode::ScaleAspectFill);
        cell->setClipsToBounds(true);
        cell->setBackgroundColor(gfx::Color::rgb255(48, 48, 48));
        cell->setUserInteractionEnabled(true);
        UIImageViewWebCache::addTargetForTouch(cell, [weak, i](ui::TapGestureRecognizer&) {
            if (const auto screen = weak.lock()) {
                screen->showPhotoPage(i);
            }
        });
        const base::Value& photo = photos_[i];
        const std::string url(
            photo.find("img_main").asString().value_or(photo.find("img_large").asString().value_or("")));
        UIImageViewWebCache::setImageWithURL(cell, url, KCResManager::getInstance()->imageForKey("photo_load_default"));
        gridView_->addSubview(cell);
        cells_.push_back(cell);
    }
    for (size_t i = 0; i < cells_.size(); ++i) {
        const auto column = static_cast<double>(i % kColumns);
        const auto row = static_cast<double>(i / kColumns);
        cells_[i]->setFrame(gfx::Rect(kGap + column * (side + kGap), kGap + row * (side + kGap), side, side));
    }
    const auto rows = static_cast<double>((cells_.size() + kColumns - 1) / kColumns);
    gridView_->setContentSize(gfx::Size(width, kGap + rows * (side + kGap)));
}

void KNAlbumWaterViewController::showPhotoPage(size_t index) {
    if (index >= photos_.size()) {
        return;
    }
    if (miniPublisherView_) {
        miniPublisherView_->pullViewDown();
    }
    auto viewer = KNBaseViewController::make<KNPhotoViewController>();
    viewer->initWithPhotos(photos_, index);
    viewer->setNoWhisper(noWhisper_);
    std::weak_ptr<KNAlbumWaterViewController> weak =
        std::dynamic_pointer_cast<KNAlbumWaterViewController>(shared_from_this());
    viewer->setOnPhotoRemoved([weak](int64_t pid) {
        if (const auto screen = weak.lock()) {
            screen->removePhoto(pid);
        }
    });
    auto wrapper = KNNavigationController::create(viewer);
    wrapper->setNavigationBarHidden(true, false);
    presentModalViewController(wrapper, false);
}

void KNAlbumWaterViewController::removePhoto(int64_t pid) {
    const auto found = std::find_if(photos_.begin(), photos_.end(), [pid](const base::Value& photo) {
        return NSDictionaryKNAdditions::longLongForKey(photo, "id", 0) == pid;
    });
    if (found == photos_.end()) {
        return;
    }
    photos_.erase(found);
    total_ = std::max<int64_t>(total_ - 1, 0);
    // The cells open the viewer by position: they are made again for the positions now.
    for (const auto& cell : cells_) {
        cell->removeFromSuperview();
    }
    cells_.clear();
    layoutCells();
}

void KNAlbumWaterViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    if (&scrollView == gridView_.get() && miniPublisherView_) {
        miniPublisherView_->pullViewDown();
    }
}

void KNAlbumWaterViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    KNNavigationViewController::scrollViewDidEndDecelerating(scrollView);
    if (&scrollView == gridView_.get() &&
        scrollView.contentOffset().y + scrollView.bounds().height() * 2 >= scrollView.contentSize().height) {
        loadMore();
    }
}

// --- Comment bar

base::Dictionary KNAlbumWaterViewController::commentTarget() const {
    base::Dictionary target;
    if (shareId_) {
        target.set("user_id", base::Value(shareUid_));
        target.set("id", base::Value(*shareId_));
    } else {
        target.set("aid", base::Value(albumId_));
        target.set("uid", base::Value(userId_));
    }
    target.set("no_whisper", base::Value(noWhisper_));
    target.set("type", base::Value("0"));
    target.set("password", base::Value(""));
    if (shareLikeInfo_.isDictionary()) {
        target.set("like", shareLikeInfo_);
    }
    return target;
}

void KNAlbumWaterViewController::buildMiniPublisherView() {
    const gfx::Rect bounds = view()->bounds();
    miniPublisherView_ = KNMiniPublisherView::create(
        gfx::Rect(0, bounds.height() - kBarVisibleHeight, bounds.width(), kBarHeight), shareId_ ? 3 : 0, true, true);
    auto self = std::dynamic_pointer_cast<KNAlbumWaterViewController>(shared_from_this());
    miniPublisherView_->setMiniPublisherDelegate(std::static_pointer_cast<KNMiniPublisherDelegate>(self));
    miniPublisherView_->setParentControl(self);
    miniPublisherView_->setShowCommentCount(true);
    miniPublisherView_->setNeedShowToolBar(true);
    const base::Dictionary target = commentTarget();
    miniPublisherView_->resetQuery(target);
    miniPublisherView_->buildCommentToolBar(target.find("like"));
    if (!shareId_ && KCUser::isPageUser(userId_)) {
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
        miniPublisherView_->setFrame(
            gfx::Rect(bar.x(), height - miniPublisherView_->visibleHeight(), bar.width(), bar.height()));
    });
}
