#include "KNClasses/Floors/ImageEditing/KNImageEditViewController.h"

#include "KNClasses/Floors/Components/Widgets/KNHorTableViewCell.h"
#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditTagging.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerCachManager.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkLayoutView.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkScrollView.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkSealPageView.h"
#include "KNClasses/Floors/Settings/Intro/FeatureIntroManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/KCConfig.h"

#include "KCCommon/KCSendQueueNotifyWindow.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageWBImage.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/FileManager.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageOps.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Application.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TransitionAnimation.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <mutex>

bool KNImageEditViewController::isSuperRatioImage(gfx::Size size) {
    if (size.width <= 0 || size.height <= 0) {
        return false;
    }
    const double ratio = superRatio();
    return size.width / size.height > ratio || size.height / size.width > ratio;
}

int KNImageEditViewController::maxLengthFor(gfx::Size size, bool highQuality) {
    if (isSuperRatioImage(size)) {
        return superRatioMaxLength();
    }
    return highQuality ? highQualityMaxLength() : normalQualityMaxLength();
}

std::string KNImageEditViewController::keyForFilterEffectRecordWithAsset(const base::Value& asset) {
    return "image_cach_" + ALAssetImage::fileName(asset);
}

gfx::ImagePtr KNImageEditViewController::scaleAndRotateImage(const gfx::ImagePtr& image, int maxLength) {
    if (!image) {
        return nullptr;
    }
    int side = std::max(maxLength, 1);
    const gfx::Size size = image->size();
    const double longSide = std::max(size.width, size.height);
    const double shortSide = std::min(size.width, size.height);
    if (shortSide > 0 && longSide >= double(superRatio()) * shortSide) {
        side = shortSide >= side ? int(side * longSide / shortSide) : int(longSide);
    }
    return gfx::ImageOps::upright(image, side);
}

gfx::Size KNImageEditViewController::sizeOfImageWithData(const base::Bytes& data) {
    const auto header = gfx::ImageDecoder::readHeader(data);
    return header ? gfx::Size(header->width, header->height) : gfx::Size();
}

// --- The screen

KNImageEditViewController::KNImageEditViewController() {
    observeActivity();
}

void KNImageEditViewController::observeActivity() {
    // The tokens are the editor's own, so the observers go with it.
    auto& center = base::NotificationCenter::defaultCenter();
    resignObserver_ = center.addObserver(base::kApplicationWillResignActiveNotification, [](const base::Notification&) {
        ui::Application::shared().setStatusBarHidden(false);
    });
    activeObserver_ =
        center.addObserver(base::kApplicationDidBecomeActiveNotification, [this](const base::Notification&) {
            const auto app = KSAppDelegate::shared();
            const auto top = app ? app->currentModelViewContrller() : nullptr;
            const auto navigation = navigationController();
            const auto topNavigation = std::dynamic_pointer_cast<ui::NavigationController>(top);
            const bool onStack = top && ((navigation && top == navigation) ||
                                         (topNavigation && topNavigation->topViewController().get() == this));
            if (onStack) {
                base::mainQueue().after(0.1, [] { ui::Application::shared().setStatusBarHidden(true); });
            }
        });
}

KNImageEditViewController::~KNImageEditViewController() {
    setNotifyWindowHidden(false);
}

std::weak_ptr<KNImageEditViewController> KNImageEditViewController::weakSelf() {
    return std::dynamic_pointer_cast<KNImageEditViewController>(shared_from_this());
}

void KNImageEditViewController::setNotifyWindowHidden(bool hidden) {
    if (const auto strip = KCSendQueueNotifyWindow::current()) {
        strip->setForceHidden(hidden);
    }
    // 13 keeps the message pop-ups away while the editor covers the screen, 12 lets them show again.
    base::NotificationCenter::defaultCenter().post(kPopShowNotification,
                                                   std::make_shared<base::Value>(int64_t{hidden ? 13 : 12}));
}

// --- Photos and records

void KNImageEditViewController::setAssetsArray(std::vector<base::Value> assets) {
    assetsArray_ = std::move(assets);
}

std::vector<base::Value> KNImageEditViewController::assetsArray() const {
    return assetsArray_;
}

void KNImageEditViewController::setSelectedAssetsArray(std::vector<base::Value> assets) {
    selectedAssetsArray_ = std::move(assets);
}

std::vector<base::Value> KNImageEditViewController::selectedAssetsArray() const {
    return selectedAssetsArray_;
}

void KNImageEditViewController::setFilterEffectRecordDictionary(const base::Dictionary& records) {
    recordValues_ = records;
    records_.clear();
}

base::Dictionary KNImageEditViewController::filterEffectRecordDictionary() const {
    base::Dictionary result = recordValues_;
    for (const auto& [key, record] : records_) {
        result.set(key, record->toValue());
    }
    return result;
}

size_t KNImageEditViewController::numberOfPhotos() const {
    return assetsArray_.size();
}

std::optional<base::Value> KNImageEditViewController::assetOfPageIndex(uint32_t index) const {
    return index < assetsArray_.size() ? std::optional<base::Value>(assetsArray_[index]) : std::nullopt;
}

uint32_t KNImageEditViewController::limitPageIndex(int64_t index) const {
    const size_t count = numberOfPhotos();
    if (index < 0 || count == 0) {
        return 0;
    }
    return uint32_t(std::min<int64_t>(index, int64_t(count) - 1));
}

std::string KNImageEditViewController::keyForFilterEffectAtPageIndex(uint32_t index) const {
    const auto asset = assetOfPageIndex(index);
    return asset ? keyForFilterEffectRecordWithAsset(*asset) : std::string();
}

std::shared_ptr<KNFilterEffectRecord> KNImageEditViewController::recordForKey(const std::string& key) const {
    const auto found = records_.find(key);
    return found == records_.end() ? nullptr : found->second;
}

std::shared_ptr<KNFilterEffectRecord>
KNImageEditViewController::effectRecordFromCachDictionaryAtPageIndex(uint32_t index) {
    const std::string key = keyForFilterEffectAtPageIndex(index);
    if (key.empty()) {
        return nullptr;
    }
    if (auto record = recordForKey(key)) {
        return record;
    }
    std::shared_ptr<KNFilterEffectRecord> record;
    const base::Value& stored = recordValues_.find(key);
    if (KNFilterEffectRecord::isRecord(stored)) {
        record = std::make_shared<KNFilterEffectRecord>(KNFilterEffectRecord::fromValue(stored));
    } else {
        record = std::make_shared<KNFilterEffectRecord>();
        record->creationDate = base::Clock::currentNow();
        tempCacheRecords_[key] = record;
    }
    record->imageFolder = KNImagePickerCachManager::cacheFolder();
    if (record->creationDate == 0) {
        record->creationDate = base::Clock::currentNow();
    }
    records_[key] = record;
    return record;
}

// --- Building the screen

void KNImageEditViewController::loadView() {
    KNBaseViewController::loadView();
    viewFirstLoading_ = true;
    if (const auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, false);
    }
    const auto root = view();
    root->setBackgroundColor(gfx::Color::blackColor());
    const double width = root->bounds().width();
    const double height = root->bounds().height();
    const auto self = std::dynamic_pointer_cast<KNImageEditViewController>(shared_from_this());

    if (!root->viewWithTag(kPagerTag)) {
        pageScrollView_ = ui::ScrollView::create(frameForPagingScrollView());
        pageScrollView_->setTag(kPagerTag);
        pageScrollView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        pageScrollView_->setPagingEnabled(true);
        pageScrollView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self));
        pageScrollView_->setBackgroundColor(gfx::Color::blackColor());
        pageScrollView_->setContentSize(
            {pageScrollView_->bounds().width() * double(numberOfPhotos()), pageScrollView_->bounds().height()});
        root->addSubview(pageScrollView_);
    }

    toolBar_ =
        KNImagePickerToolBar::create({0, height - KNImagePickerToolBar::kHeight, width, KNImagePickerToolBar::kHeight});
    toolBar_->setLeftButtonBackgroundImagePath("imagepicker_botbutton_back", "imagepicker_botbutton_confirm");
    gfx::Rect left = toolBar_->leftButton()->frame();
    left.origin.x = 12;
    toolBar_->leftButton()->setFrame(left);
    toolBar_->setDelegate(std::weak_ptr<KNImagePickerToolBarDelegate>(self));
    toolBar_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    const double bar = KNImagePickerToolBar::kHeight;
    if (!isHeadMode()) {
        auto watermark = toolBarAdditionButton("水印", "imagepicker_botbutton_watermark",
                                               "imagepicker_botbutton_watermark_hl", kWaterMarkButtonTag);
        watermark->setFrame({width / 2 - 16 - bar, 0, bar, bar});
        auto filter = toolBarAdditionButton("滤镜", "imagepicker_botbutton_filter", "imagepicker_botbutton_filter_hl",
                                            kFilterButtonTag);
        filter->setFrame({width / 2 + 16, 0, bar, bar});
    } else {
        auto filter = toolBarAdditionButton("滤镜", "imagepicker_botbutton_filter", "imagepicker_botbutton_filter_hl",
                                            kFilterButtonTag);
        filter->setFrame({(width - bar) / 2, 0, bar, bar});
    }
    root->addSubview(toolBar_);
    if (const auto watermark = waterMarkButton()) {
        watermark->addTarget(this, ui::ControlEventTouchUpInside,
                             [weak = std::weak_ptr<KNImageEditViewController>(self)](ui::Control&) {
                                 if (const auto editor = weak.lock()) {
                                     editor->onClickWaterMarkButton();
                                 }
                             });
    }
    if (const auto filter = filterButton()) {
        filter->addTarget(this, ui::ControlEventTouchUpInside,
                          [weak = std::weak_ptr<KNImageEditViewController>(self)](ui::Control&) {
                              if (const auto editor = weak.lock()) {
                                  editor->showFilterListView();
                              }
                          });
    }
    buildHorTableView();

    const auto skin = KCResManager::getInstance();
    const gfx::ImagePtr reverse = skin->imageForKey("imagepicker_botbutton_reverse");
    const gfx::Size reverseSize = reverse ? reverse->size() : gfx::Size(24, 24);
    rotateButton_ = ui::Button::create({0, 0, reverseSize.width + 30, reverseSize.height + 12});
    rotateButton_->setImage(reverse);
    rotateButton_->setImage(reverse, ui::ControlStateHighlighted);
    rotateButton_->setTag(kWaterMarkButtonTag);
    std::weak_ptr<KNImageEditViewController> weak = self;
    rotateButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto editor = weak.lock()) {
            editor->rotateImageRight();
        }
    });
    root->addSubview(rotateButton_);

    pageLabel_ = ui::Label::create({(width - 150) / 2, 0, 150, 44});
    pageLabel_->setBackgroundColor(gfx::Color::clearColor());
    pageLabel_->setFont(gfx::Font::boldSystemFont(20));
    pageLabel_->setTextColor(gfx::Color::whiteColor());
    pageLabel_->setTextAlignment(gfx::TextAlignment::Center);
    pageLabel_->setShadowColor(gfx::Color::blackColor());
    pageLabel_->setShadowOffset({1, 1});
    root->addSubview(pageLabel_);

    const gfx::ImagePtr deleteImage = skin->imageForKey("imagepicker_delete");
    const gfx::Size deleteSize = deleteImage ? deleteImage->size() : gfx::Size(24, 24);
    selectButton_ =
        ui::Button::create({width - deleteSize.width - 30, 0, deleteSize.width + 30, deleteSize.height + 16});
    selectButton_->setImage(deleteImage);
    selectButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto editor = weak.lock()) {
            editor->clickDeleteButton();
        }
    });
    root->addSubview(selectButton_);
    buildTagButton();
}

void KNImageEditViewController::buildTagButton() {
    goToTagButton_.reset();
    const auto user = KCMainUser::getInstance();
    if (hideTagButton_ || isHeadMode() || !KNImageEditTagging::get() ||
        KCUser::isPageUser(user ? user->userId().value_or(0) : 0)) {
        return;
    }
    const gfx::Rect rotate = rotateButton_->frame();
    goToTagButton_ = ui::Button::create({rotate.maxX(), 0, kTagButtonWidth, rotate.height()});
    const auto weak = weakSelf();
    goToTagButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto editor = weak.lock()) {
            editor->goToTagButtonAction();
        }
    });
    view()->addSubview(goToTagButton_);
    setTagButtonImage();
    auto& intros = FeatureIntroManager::getInstance();
    if (intros.ifShowFeatureIntroWithKey(FeatureIntroManager::kTagFriendGuide)) {
        featureView_ = intros.getFeatureIntroWithKey(FeatureIntroManager::kTagFriendGuide);
        if (featureView_) {
            featureView_->setDelegate(std::weak_ptr<FeatureIntroDelegate>(weakSelf().lock()));
            featureView_->show();
        }
    }
}

std::shared_ptr<ui::Button> KNImageEditViewController::toolBarAdditionButton(const std::string& title,
                                                                             const std::string& image,
                                                                             const std::string& highlighted, int tag) {
    const auto skin = KCResManager::getInstance();
    auto button = ui::Button::create();
    const gfx::ImagePtr normal = skin->imageForKey(image);
    button->setTitle(title);
    button->titleLabel()->setFont(gfx::Font::systemFont(10));
    button->setTitleColor(gfx::Color(0.6, 0.6, 0.6));
    button->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateSelected);
    button->setImage(normal);
    button->setImage(skin->imageForKey(highlighted), ui::ControlStateSelected);
    button->setTitleEdgeInsets({30, -(normal ? normal->size().width : 0), 0, 0});
    button->setImageEdgeInsets({-10, 0, 0, 0});
    button->setTag(tag);
    toolBar_->addSubview(button);
    return button;
}

uint32_t KNImageEditViewController::pageOfAsset(const base::Value& asset) const {
    const std::string key = keyForFilterEffectRecordWithAsset(asset);
    for (size_t index = 0; index < assetsArray_.size(); ++index) {
        if (keyForFilterEffectRecordWithAsset(assetsArray_[index]) == key) {
            return uint32_t(index);
        }
    }
    return kNoPage;
}

std::shared_ptr<ui::Button> KNImageEditViewController::waterMarkButton() const {
    return toolBar_ ? std::dynamic_pointer_cast<ui::Button>(toolBar_->viewWithTag(kWaterMarkButtonTag)) : nullptr;
}

std::shared_ptr<ui::Button> KNImageEditViewController::filterButton() const {
    return toolBar_ ? std::dynamic_pointer_cast<ui::Button>(toolBar_->viewWithTag(kFilterButtonTag)) : nullptr;
}

void KNImageEditViewController::viewDidLoad() {
    KNBaseViewController::viewDidLoad();
    setInitialPageIndex(currentPageIndex_ == kNoPage ? int64_t(numberOfPhotos()) : int64_t(currentPageIndex_));
    toolBar_->setRightBageNumber(unsigned(selectedAssetsArray().size()), false);
    pushUpHorTableView();
    loadingHorTableViewOriginPreview();
    setWaterMarkButtonSelectOrNot();
    setTagButtonImage();
    viewFirstLoading_ = false;
}

void KNImageEditViewController::viewWillAppear(bool animated) {
    KNBaseViewController::viewWillAppear(animated);
    ui::Application::shared().setStatusBarHidden(true);
    setNotifyWindowHidden(true);
}

void KNImageEditViewController::viewDidAppear(bool animated) {
    KNBaseViewController::viewDidAppear(animated);
    // Also when a screen over it went, which may have shown the bar.
    ui::Application::shared().setStatusBarHidden(true);
    coverWindow();
    processSampleEffect();
}

void KNImageEditViewController::coverWindow() {
    const auto root = view();
    const auto window = root->window();
    if (!window) {
        return;
    }
    // The stack the editor sits on is laid out below the status bar and lays the editor out within itself: the
    // stack takes the window while the editor shows, and gets its place back when the editor goes.
    std::shared_ptr<ui::View> target = root;
    const auto navigation = navigationController();
    if (navigation && navigation->isViewLoaded() && navigation->view()->superview()) {
        target = navigation->view();
    }
    const auto parent = target->superview();
    if (!parent) {
        return;
    }
    const gfx::Rect area = parent->convertRectFrom(window->bounds(), window.get());
    if (target->frame() == area) {
        return;
    }
    if (target != root && !coveredStackFrame_) {
        coveredStackFrame_ = target->frame();
    }
    target->setFrame(area);
}

void KNImageEditViewController::uncoverWindow() {
    const auto navigation = navigationController();
    if (coveredStackFrame_ && navigation && navigation->isViewLoaded()) {
        navigation->view()->setFrame(*coveredStackFrame_);
    }
    coveredStackFrame_.reset();
}

void KNImageEditViewController::viewWillDisappear(bool animated) {
    KNBaseViewController::viewWillDisappear(animated);
    uncoverWindow();
    ui::Application::shared().setStatusBarHidden(false);
}

void KNImageEditViewController::kelvorViewDidUnload() {
    pageScrollView_.reset();
    visiblePages_.clear();
    recycledPages_.clear();
    toolBar_.reset();
    selectButton_.reset();
    pageLabel_.reset();
    rotateButton_.reset();
    goToTagButton_.reset();
    horTableViewBgView_.reset();
    horTableView_.reset();
    ++*previewRequest_;
    for (const auto& [key, record] : records_) {
        record->dropImages(false);
    }
    roundPageIndex_ = kNoPage;
    roundHDPageIndex_ = kNoPage;
    KNBaseViewController::kelvorViewDidUnload();
}

// --- Pager geometry

gfx::Rect KNImageEditViewController::frameForPagingScrollView() const {
    const gfx::Rect area = const_cast<KNImageEditViewController*>(this)->view()->bounds();
    return {-kPageGap / 2, 0, area.width() + kPageGap, area.height() - KNImagePickerToolBar::kHeight};
}

gfx::Rect KNImageEditViewController::frameForPageAtIndex(uint32_t index) const {
    const gfx::Rect pager = pageScrollView_ ? pageScrollView_->bounds() : frameForPagingScrollView();
    return {pager.width() * double(index) + kPageGap / 2, pager.y(), pager.width() - kPageGap, pager.height()};
}

uint32_t KNImageEditViewController::computeNewCurrentPageIndex() const {
    if (!pageScrollView_ || pageScrollView_->bounds().width() <= 0) {
        return 0;
    }
    const double width = pageScrollView_->bounds().width();
    return limitPageIndex(int64_t(std::floor((pageScrollView_->contentOffset().x + width / 2) / width)));
}

bool KNImageEditViewController::isDisplayingPageForIndex(uint32_t index) const {
    return std::any_of(visiblePages_.begin(), visiblePages_.end(),
                       [&](const auto& page) { return page->tag() == int(index) + kPageTagBase; });
}

std::shared_ptr<KNZoomingScrollView> KNImageEditViewController::zoomingPageIndex(uint32_t index) const {
    for (const auto& page : visiblePages_) {
        if (page->pageIndex() == index && page->tag() == int(index) + kPageTagBase) {
            return page;
        }
    }
    return nullptr;
}

void KNImageEditViewController::tileAllVisiblePages() {
    if (!pageScrollView_ || numberOfPhotos() == 0) {
        return;
    }
    const uint32_t current = limitPageIndex(currentPageIndex_);
    const uint32_t first = limitPageIndex(int64_t(current) - 1);
    const uint32_t last = limitPageIndex(int64_t(current) + 1);
    std::vector<std::shared_ptr<KNZoomingScrollView>> leaving;
    for (const auto& page : visiblePages_) {
        const uint32_t index = page->pageIndex();
        const auto record = recordForKey(keyForFilterEffectAtPageIndex(index));
        if (index < first || index > last) {
            leaving.push_back(page);
            page->prepareForReuse();
            if (record) {
                // The edit goes to its file before the pictures leave memory.
                const auto keep = record;
                base::DispatchQueue::global().async([keep] {
                    std::lock_guard lock(keep->lock());
                    keep->writeRecordFilterImageToDisk();
                    keep->dropImages(true);
                });
            }
            page->removeFromSuperview();
        } else if (index != current) {
            if (record && !record->isLoadingHDImage) {
                const auto keep = record;
                base::DispatchQueue::global().async([keep] {
                    std::lock_guard lock(keep->lock());
                    keep->writeRecordFilterImageToDisk();
                    keep->dropImages(false);
                });
            }
            page->zoomingToMinScale();
        }
    }
    for (const auto& page : leaving) {
        visiblePages_.erase(page);
        recycledPages_.push_back(page);
    }
    while (recycledPages_.size() > kMaxRecycledPages) {
        recycledPages_.erase(recycledPages_.begin());
    }
    tilePageAtIndex(current);
    for (uint32_t index = first; index <= last; ++index) {
        if (index != current) {
            tilePageAtIndex(index);
        }
    }
}

void KNImageEditViewController::tilePageAtIndex(uint32_t index) {
    if (!isDisplayingPageForIndex(index)) {
        std::shared_ptr<KNZoomingScrollView> page;
        if (!recycledPages_.empty()) {
            page = recycledPages_.back();
            recycledPages_.pop_back();
        } else {
            page = KNZoomingScrollView::create({}, std::weak_ptr<KNZoomingScrollViewDelegate>(weakSelf().lock()));
        }
        page->setFrame(frameForPageAtIndex(index));
        page->setTag(int(index) + kPageTagBase);
        if (isHeadMode()) {
            page->setCropSize({kHeadCropSide, kHeadCropSide});
        }
        visiblePages_.insert(page);
        pageScrollView_->addSubview(page);
        page->setPageIndex(index);
    }
    if (const auto page = zoomingPageIndex(index)) {
        // A reused page never keeps another photo's watermark.
        const auto record = effectRecordFromCachDictionaryAtPageIndex(index);
        addWaterMarkBasePageView(record && record->watermark ? record->watermark->waterMarkBasePageView : nullptr,
                                 *page);
        page->setNeedsLayout();
    }
}

// --- Current page

void KNImageEditViewController::scrollViewDidScroll(ui::ScrollView&) {
    for (const auto& page : visiblePages_) {
        page->setIsNeedLoadingHDImage(false);
    }
    if (rotateButton_) {
        rotateButton_->setEnabled(false);
    }
    judgeToTileAllVisiblePages();
    setTagButtonImage();
}

void KNImageEditViewController::scrollViewDidEndDecelerating(ui::ScrollView&) {
    if (rotateButton_) {
        rotateButton_->setEnabled(true);
    }
    judgeToTileAllVisiblePages();
    judgeToTileHDImage();
    setWaterMarkButtonSelectOrNot();
    setTagButtonImage();
}

void KNImageEditViewController::judgeToTileAllVisiblePages() {
    const uint32_t current = computeNewCurrentPageIndex();
    if (current != currentPageIndex_) {
        setCurrentPageIndex(current);
    }
    const double width = pageScrollView_->bounds().width();
    const auto round = uint32_t(std::max(0.0, std::floor(pageScrollView_->contentOffset().x / width)));
    if (round != roundPageIndex_) {
        roundPageIndex_ = round;
        tileAllVisiblePages();
    }
}

void KNImageEditViewController::judgeToTileHDImage() {
    const double width = pageScrollView_->bounds().width();
    const auto round = uint32_t(std::max(0.0, std::floor(pageScrollView_->contentOffset().x / width)));
    if (round == roundHDPageIndex_) {
        return;
    }
    roundHDPageIndex_ = round;
    tileAllVisiblePages();
    if (const auto page = zoomingPageIndex(currentPageIndex_)) {
        page->setIsNeedLoadingHDImage(true);
    }
    if (rotateButton_) {
        rotateButton_->setEnabled(true);
    }
}

void KNImageEditViewController::setCurrentPageIndex(uint32_t index) {
    if (index == currentPageIndex_) {
        return;
    }
    currentPageIndex_ = index;
    if (index == lastPageIndex_) {
        return;
    }
    refreshPageLabel();
    lastPageIndex_ = index;
    loadingHorTableViewOriginPreview();
}

void KNImageEditViewController::refreshPageLabel() {
    if (pageLabel_) {
        pageLabel_->setText(std::to_string(limitPageIndex(currentPageIndex_) + 1) + "/" +
                            std::to_string(numberOfPhotos()));
    }
}

void KNImageEditViewController::setInitialPageIndex(int64_t index) {
    const uint32_t page = limitPageIndex(index);
    setCurrentPageIndex(page);
    if (isViewLoaded() && pageScrollView_ && page < numberOfPhotos()) {
        roundPageIndex_ = page;
        roundHDPageIndex_ = page;
        pageScrollView_->setContentOffset({pageScrollView_->bounds().width() * double(page), 0});
        tileAllVisiblePages();
        refreshPageLabel();
        if (const auto shown = zoomingPageIndex(page)) {
            shown->setIsNeedLoadingHDImage(true);
        }
    }
    if (rotateButton_) {
        rotateButton_->setEnabled(true);
    }
}

// --- Page pictures

void KNImageEditViewController::showOnPage(uint32_t index, const gfx::ImagePtr& image) {
    // A page reused for another photo meanwhile keeps its own picture.
    if (const auto page = zoomingPageIndex(index); page && image) {
        page->setDisplayImage(image);
    }
}

void KNImageEditViewController::loadingImageForKNZoomingScrollView(KNZoomingScrollView& page) {
    const uint32_t index = page.pageIndex();
    const auto asset = assetOfPageIndex(index);
    const auto record = effectRecordFromCachDictionaryAtPageIndex(index);
    if (!asset || !record) {
        return;
    }
    if (!record->filterImageInMemory()) {
        record->readImageFromDisk();
    }
    if (const auto filtered = record->filterImageInMemory()) {
        page.setDisplayImage(record->originImageInMemory() && page.needToCropImage() ? record->originImageInMemory()
                                                                                     : filtered);
        return;
    }
    if (record->isLoadingHDImage) {
        return;
    }
    if (index == currentPageIndex_) {
        loadingFullScreenImage(record, index, *asset);
        showOnPage(index, record->fullScreenImage);
        return;
    }
    const auto weak = weakSelf();
    // The worker holds the record, never the screen: the screen goes on the main thread only.
    base::DispatchQueue::global().async([weak, record, index, asset = *asset] {
        if (weak.expired()) {
            return;
        }
        std::lock_guard lock(record->lock());
        loadingFullScreenImage(record, index, asset);
        base::mainQueue().async([weak, index, image = record->fullScreenImage] {
            if (const auto editor = weak.lock()) {
                editor->showOnPage(index, image);
            }
        });
    });
}

void KNImageEditViewController::loadingFullScreenImage(const std::shared_ptr<KNFilterEffectRecord>& record, uint32_t,
                                                       const base::Value& asset) {
    if (record->fullScreenImage && record->fullScreenImage->size().height > 0) {
        return;
    }
    gfx::ImagePtr image;
    const auto url = asset.find("url").asString();
    if (url) {
        if (const auto libraryAsset = device::PhotoLibrary::assetForURL(*url)) {
            image = device::PhotoLibrary::fullScreenImage(*libraryAsset);
        }
    }
    if (!image) {
        image = ALAssetImage::fullSizeImage(asset, ALAssetImage::kFullSizeLongSide);
    }
    record->fullScreenImage = image ? gfx::ImageOps::upright(image) : nullptr;
}

void KNImageEditViewController::loadingHDImageForKNZoomingScrollView(KNZoomingScrollView& page) {
    const uint32_t index = page.pageIndex();
    const auto asset = assetOfPageIndex(index);
    const auto record = effectRecordFromCachDictionaryAtPageIndex(index);
    if (!asset || !record) {
        return;
    }
    if (const auto filtered = record->filterImage()) {
        const auto origin = record->originImage();
        page.setDisplayImage(page.needToCropImage() && origin ? origin : filtered);
        return;
    }
    if (const auto origin = record->originImage()) {
        page.setDisplayImage(origin);
        return;
    }
    record->isLoadingHDImage = true;
    const auto weak = weakSelf();
    base::DispatchQueue::global().async([weak, record, index, asset = *asset] {
        if (!weak.expired()) {
            loadingHDImage(weak, record, index, asset);
        }
    });
}

void KNImageEditViewController::loadingHDImage(const std::weak_ptr<KNImageEditViewController>& weak,
                                               const std::shared_ptr<KNFilterEffectRecord>& record, uint32_t index,
                                               const base::Value& asset) {
    gfx::ImagePtr shown;
    {
        std::lock_guard lock(record->lock());
        // The origin stays as the photo was taken; the turn recorded applies to what is shown and filtered.
        const gfx::ImagePtr origin =
            scaleAndRotateImage(ALAssetImage::fullSizeImage(asset, highQualityMaxLength()), highQualityMaxLength());
        shown = origin;
        const auto turn = gfx::ImageOrientation(record->imageOrientation);
        if (origin && turn != gfx::ImageOrientation::Up) {
            shown = UIImageWBImage::rotate(origin, turn);
        }
        record->setOriginImage(origin);
        if (!record->filterImageInMemory()) {
            record->setFilterImage(shown);
        }
        record->previewImage.reset();
        record->fullScreenImage.reset();
        record->writeRecordOriginImageToDisk();
        record->writeRecordFilterImageToDisk();
        record->isLoadingHDImage = false;
    }
    base::mainQueue().async([weak, index, shown] {
        const auto editor = weak.lock();
        if (!editor) {
            return;
        }
        editor->showOnPage(index, shown);
        if (const auto page = editor->zoomingPageIndex(index)) {
            page->setIsNeedLoadingHDImage(false);
        }
    });
}

// --- Deleting, turning, finishing

void KNImageEditViewController::clickDeleteButton() {
    const auto weak = weakSelf();
    alertView_ = KVAlertView::alertViewWith(
        std::string(kDeleteTitle), std::nullopt, "是",
        [weak] {
            if (const auto editor = weak.lock()) {
                editor->deleteCurrentPage();
            }
        },
        "否", [] {});
    alertView_->show();
}

void KNImageEditViewController::deleteCurrentPage() {
    const uint32_t kept = currentPageIndex_;
    const auto asset = assetOfPageIndex(kept);
    if (!asset) {
        return;
    }
    const std::string key = keyForFilterEffectRecordWithAsset(*asset);
    if (const auto record = effectRecordFromCachDictionaryAtPageIndex(kept)) {
        record->deleteImageFromDisk();
    }
    records_.erase(key);
    tempCacheRecords_.erase(key);
    recordValues_.erase(key);
    const auto same = [&](const base::Value& other) { return keyForFilterEffectRecordWithAsset(other) == key; };
    std::erase_if(selectedAssetsArray_, same);
    std::erase_if(assetsArray_, same);
    if (pageScrollView_) {
        pageScrollView_->removeAllSubviews();
    }
    visiblePages_.clear();
    if (numberOfPhotos() == 0) {
        finishEdit();
        return;
    }
    currentPageIndex_ = kNoPage;
    lastPageIndex_ = kNoPage;
    roundPageIndex_ = kNoPage;
    roundHDPageIndex_ = kNoPage;
    if (pageScrollView_) {
        pageScrollView_->setContentSize(
            {pageScrollView_->bounds().width() * double(numberOfPhotos()), pageScrollView_->bounds().height()});
    }
    setInitialPageIndex(kept);
    if (toolBar_) {
        toolBar_->setRightBageNumber(unsigned(selectedAssetsArray().size()));
    }
    refreshPageLabel();
    loadingHorTableViewOriginPreview();
}

void KNImageEditViewController::recordRotateForCurrentPage() {
    if (const auto record = effectRecordFromCachDictionaryAtPageIndex(currentPageIndex_)) {
        // Up, right, down, left and round again; anything else turns right.
        switch (gfx::ImageOrientation(record->imageOrientation)) {
        case gfx::ImageOrientation::Up:
            record->imageOrientation = int32_t(gfx::ImageOrientation::Right);
            break;
        case gfx::ImageOrientation::Right:
            record->imageOrientation = int32_t(gfx::ImageOrientation::Down);
            break;
        case gfx::ImageOrientation::Down:
            record->imageOrientation = int32_t(gfx::ImageOrientation::Left);
            break;
        case gfx::ImageOrientation::Left:
            record->imageOrientation = int32_t(gfx::ImageOrientation::Up);
            break;
        default:
            record->imageOrientation = int32_t(gfx::ImageOrientation::Right);
            break;
        }
    }
}

void KNImageEditViewController::recalculateTagPositions(KNFilterEffectRecord& record) {
    base::Array turned = record.tagList;
    for (auto& tag : turned) {
        const auto left = tag.find("center_left_to_photo").asDouble();
        const auto top = tag.find("center_top_to_photo").asDouble();
        if (!tag.isDictionary() || !left || !top) {
            continue;
        }
        // A quarter turn to the right: what was left is now top, what was top now counts from the right.
        base::Value copy = tag;
        copy.set("center_top_to_photo", int64_t(*left));
        copy.set("center_left_to_photo", int64_t((1.0f - float(*top) / 1000.0f) * 1000.0f));
        tag = std::move(copy);
    }
    record.tagList = std::move(turned);
}

void KNImageEditViewController::rotateImageRight() {
    const uint32_t index = currentPageIndex_;
    const auto record = effectRecordFromCachDictionaryAtPageIndex(index);
    if (!record || !assetOfPageIndex(index)) {
        return;
    }
    recordRotateForCurrentPage();
    recalculateTagPositions(*record);
    const auto page = zoomingPageIndex(index);
    bool haveOrigin = false;
    {
        std::lock_guard lock(record->lock());
        haveOrigin = record->originImage() != nullptr;
        if (haveOrigin) {
            // The picture as shown, effect and all, a quarter further round.
            gfx::ImagePtr shown = record->filterImage();
            if (!shown) {
                shown = UIImageWBImage::rotate(record->originImage(), gfx::ImageOrientation(record->imageOrientation));
            } else {
                shown = UIImageWBImage::imageRotated(shown, 90);
            }
            record->setFilterImage(shown);
            record->forceSyncWriteFilterImageToDisk();
            if (page) {
                page->setDisplayImage(shown);
                page->setNeedsLayout();
            }
            composeWaterMark(*record, page ? page->renderWaterMarkOverlayView() : nullptr);
            resetThumbnailOfRecord(*record, assetOfPageIndex(index), *filter_);
        }
    }
    if (!haveOrigin) {
        // The sharp picture comes turned as the record now says.
        record->setFilterImage(nullptr);
        originImageLoadingNow(record, index);
        std::lock_guard lock(record->lock());
        resetThumbnailOfRecord(*record, assetOfPageIndex(index), *filter_);
    }
}

void KNImageEditViewController::knImageToolBarClickLeftButton(KNImagePickerToolBar&) {
    ui::Application::shared().setStatusBarHidden(false);
    if (const auto delegate = delegate_.lock()) {
        delegate->knImageEditViewControllerDidCancel(*this);
    }
}

void KNImageEditViewController::knImageToolBarClickRightButton(KNImagePickerToolBar&) {
    if (!isHeadMode()) {
        finishEdit();
        return;
    }
    const auto weak = weakSelf();
    alertView_ = KVAlertView::alertViewWith(
        std::string(kHeadConfirmTitle), std::nullopt, "确定",
        [weak] {
            if (const auto editor = weak.lock()) {
                editor->finishEdit();
            }
        },
        "取消", [] {});
    alertView_->show();
}

void KNImageEditViewController::finishEdit() {
    // Previews still queued are of no use now.
    ++*previewRequest_;
    if (const auto page = zoomingPageIndex(currentPageIndex_); page && page->needToCropImage()) {
        if (const auto record = effectRecordFromCachDictionaryAtPageIndex(currentPageIndex_)) {
            std::lock_guard lock(record->lock());
            record->setFilterImage(page->croppedImage());
            record->forceSyncWriteFilterImageToDisk();
        }
    }
    base::Value info = buildReturnMediaInfo();
    // A cropped photo's tags no longer sit where they were placed: every selected photo is looked at.
    bool clipped = false;
    for (const auto& asset : selectedAssetsArray()) {
        const auto record = recordForKey(keyForFilterEffectRecordWithAsset(asset));
        if (record && record->isImageClipped && !record->tagList.empty()) {
            record->tagList.clear();
            record->isImageClipped = false;
            clipped = true;
        }
    }
    if (clipped) {
        info.set("KNImagePickerControllerFilterEffectDic", base::Value(filterEffectRecordDictionary()));
    }
    info.set("imageClipped", clipped);
    if (const auto delegate = delegate_.lock()) {
        ui::Application::shared().setStatusBarHidden(false);
        delegate->knImageEditViewControllerDidFinishPickingMediaWithInfo(*this, info);
    }
}

base::Value KNImageEditViewController::buildReturnMediaInfo() {
    base::Array paths;
    base::Array selected;
    for (const auto& asset : selectedAssetsArray()) {
        selected.push_back(asset);
        const auto record = recordForKey(keyForFilterEffectRecordWithAsset(asset));
        if (!record) {
            continue;
        }
        std::lock_guard lock(record->lock());
        // What was edited in memory reaches its file before the pictures go.
        if (record->filterAddedWaterMarkImageInMemory() && record->filterAddedWaterMarkImageFilePath.empty()) {
            record->forceSyncWriteFilterAddedWaterMarkImageToDisk();
        }
        record->writeRecordFilterImageToDisk();
        if (record->filterThumbnailImageFilePath.empty() &&
            (record->imageOrientation != int32_t(gfx::ImageOrientation::Up) || record->filterEffectIndex != 0)) {
            resetThumbnailOfRecord(*record, assetOfPageIndex(pageOfAsset(asset)), *filter_);
        }
        if (!record->filterAddedWaterMarkImageFilePath.empty()) {
            paths.push_back(base::Value(record->filterAddedWaterMarkImageFilePath));
        } else if (!record->filterImageFilePath.empty()) {
            paths.push_back(base::Value(record->filterImageFilePath));
        }
        record->dropImages(false);
        const auto page = record->watermark ? record->watermark->waterMarkBasePageView : nullptr;
        const auto label = page ? page->activeEditLabel() : nullptr;
        record->waterMarkWords = label ? truncatedTextFromLabel(*label).value_or("") : std::string();
    }
    base::Value info(base::Dictionary{
        {"KNImagePickerControllerIsUsedChickenWaterMark", base::Value(isUsedChickenWaterMark())},
        {"KNImagePickerControllerALAssets", base::Value(std::move(selected))},
        {"KNImagePickerControllerUIImageUrls", base::Value(std::move(paths))},
        {"KNImagePickerControllerFilterEffectDic", base::Value(filterEffectRecordDictionary())},
    });
    // The advert watermarks used, archived, for the statistics of their pages.
    base::Array adverts;
    for (const auto& [key, record] : records_) {
        const auto page = record->watermark ? record->watermark->waterMarkBasePageView : nullptr;
        std::shared_ptr<KNAdWatermarkItem> item;
        if (const auto* seal = dynamic_cast<const KNWaterMarkSealPageView*>(page.get())) {
            item = seal->adWatermarkItem();
        } else if (const auto* layout = dynamic_cast<const KNWatermarkLayoutCommercialView*>(page.get())) {
            item = layout->adWatermarkItem();
        }
        if (item) {
            adverts.push_back(base::KeyedArchiver::encodedValue(*item));
        }
    }
    if (!adverts.empty()) {
        info.set("adWatermarkItems", base::Value(std::move(adverts)));
    }
    if (std::string words = editedChickenWords(); !words.empty()) {
        info.set("KNImagePickerControllerChickenShortWords", base::Value(std::move(words)));
    }
    // The records made here now belong to the result.
    tempCacheRecords_.clear();
    return info;
}

// --- Filter strip

std::filesystem::path KNImageEditViewController::documentForFilterImagePersist() {
    return KCMainUser::documentPath() / "filterImagePersistPath";
}

std::filesystem::path KNImageEditViewController::filterImagePersistPathFilterIndex(size_t index) const {
    const std::filesystem::path folder = documentForFilterImagePersist();
    (void)base::FileManager::createDirectories(folder);
    return folder / (filter_->filterNameForFilterIndex(index) + KCConfig::globalConfig()->version());
}

double KNImageEditViewController::maxHeightForGPUFilterProcess() {
    static constexpr std::string_view kOldHandsets[] = {"iPhone1,1", "iPhone1,2", "iPhone2,1", "iPhone3,1", "iPhone3,3",
                                                        "iPhone3,2", "iPod1,1",   "iPod2,1",   "iPod3,1",   "iPod4,1"};
    const std::string model = UIDeviceIdentifierAddition::machineModel();
    return std::find(std::begin(kOldHandsets), std::end(kOldHandsets), model) != std::end(kOldHandsets) ? 2048.0
                                                                                                        : 4096.0;
}

void KNImageEditViewController::buildHorTableView() {
    const gfx::Rect area = view()->bounds();
    horTableViewBgView_ = ui::ImageView::create(KCResManager::getInstance()->imageForKey("ep_filter_bg"));
    horTableViewBgView_->setFrame(
        {0, area.height() - KNImagePickerToolBar::kHeight - kHorTableViewHeight, area.width(), kHorTableViewHeight});
    horTableViewBgView_->setUserInteractionEnabled(true);
    horTableViewBgView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    horTableView_ = KNHorTableView::create({0, 10, area.width(), kHorTableViewHeight - 10});
    horTableView_->setBackgroundColor(gfx::Color::clearColor());
    horTableView_->setShowsHorizontalScrollIndicator(false);
    horTableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    horTableView_->setTableViewDelegate(std::weak_ptr<KNHorTableViewDelegate>(weakSelf().lock()));
    horTableViewBgView_->addSubview(horTableView_);
    view()->insertSubviewBelow(horTableViewBgView_, toolBar_);
    horTableView_->reloadDataWithDefaultCellIndex(1);
}

bool KNImageEditViewController::isHorTableViewVisible() const {
    return horTableViewBgView_ && horTableViewBgView_->superview() &&
           horTableViewBgView_->frame().y() != horTableViewBgView_->superview()->bounds().height();
}

void KNImageEditViewController::pushUpHorTableView() {
    if (!horTableViewBgView_ || !horTableViewBgView_->superview()) {
        return;
    }
    if (const auto button = filterButton()) {
        button->setSelected(true);
    }
    const double height = horTableViewBgView_->superview()->bounds().height();
    const auto strip = horTableViewBgView_;
    ui::View::animate(kStripSlideDuration, [strip, height] {
        gfx::Rect frame = strip->frame();
        frame.origin.y = height - KNImagePickerToolBar::kHeight - kHorTableViewHeight;
        strip->setFrame(frame);
    });
}

void KNImageEditViewController::pullDownHorTableView() {
    if (!horTableViewBgView_ || !horTableViewBgView_->superview()) {
        return;
    }
    if (const auto button = filterButton()) {
        button->setSelected(false);
    }
    const double height = horTableViewBgView_->superview()->bounds().height();
    const auto strip = horTableViewBgView_;
    ui::View::animate(kStripSlideDuration, [strip, height] {
        gfx::Rect frame = strip->frame();
        frame.origin.y = height;
        strip->setFrame(frame);
    });
}

void KNImageEditViewController::showFilterListView() {
    if (isHorTableViewVisible()) {
        pullDownHorTableView();
    } else {
        pushUpHorTableView();
        loadingHorTableViewOriginPreview();
    }
}

void KNImageEditViewController::loadingHorTableViewOriginPreview() {
    if (!isHorTableViewVisible() || !horTableView_) {
        return;
    }
    const auto record = effectRecordFromCachDictionaryAtPageIndex(limitPageIndex(currentPageIndex_));
    if (!record) {
        return;
    }
    horTableView_->selectCellAtIndex(record->filterEffectIndex, false);
    const auto cell = horTableView_->cellForIndex(record->filterEffectIndex);
    if (!cell) {
        return;
    }
    const double width = view()->bounds().width();
    const double widest = horTableView_->contentSize().width - width;
    const double x = std::max(0.0, std::min(cell->frame().x() - width / 2, widest));
    horTableView_->setContentOffset({x, 0});
}

void KNImageEditViewController::processSampleEffect() {
    if (!isHorTableViewVisible()) {
        return;
    }
    loadingHorTableViewOriginPreview();
    const gfx::ImagePtr sample = KCResManager::getInstance()->imageForKey(kFilterSampleImage);
    if (!sample) {
        return;
    }
    std::vector<std::filesystem::path> files;
    for (size_t index = 0; index < filter_->effectArray().size(); ++index) {
        files.push_back(filterImagePersistPathFilterIndex(index));
    }
    const uint64_t request = ++*previewRequest_;
    // The run holds what it draws with, not the editor, which may go meanwhile.
    previewQueue_.async(
        [weak = weakSelf(), sample, request, latest = previewRequest_, files = std::move(files), filter = filter_] {
            // A newer request replaces this one unless it already runs.
            if (latest->load() == request) {
                innerProcessSampleEffect(weak, sample, files, *filter);
            }
        });
}

void KNImageEditViewController::innerProcessSampleEffect(const std::weak_ptr<KNImageEditViewController>& weak,
                                                         const gfx::ImagePtr& sample,
                                                         const std::vector<std::filesystem::path>& files,
                                                         KNFilter& filter) {
    // The previews keep the sample's pixel size.
    const gfx::ImagePtr picture = gfx::Image::create(sample->bitmap(), 1.0);
    const bool render = std::any_of(files.begin(), files.end(), [](const std::filesystem::path& file) {
        const auto image = KNImagePickerCachManager::imageForCachedFilePath(file);
        return !image || image->size().width <= 0 || image->size().height <= 0;
    });
    if (!render || files.empty()) {
        return;
    }
    (void)base::FileManager::remove(files.front().parent_path());
    (void)base::FileManager::createDirectories(files.front().parent_path());
    for (size_t index = 0; index < files.size(); ++index) {
        const gfx::ImagePtr rendered = filteredImageWith(filter, picture, int32_t(index));
        auto jpeg = rendered ? gfx::ImageEncoder::jpeg(*rendered, 1.0) : std::nullopt;
        if (!jpeg) {
            continue;
        }
        base::mainQueue().async([weak, index, rendered, file = files[index], bytes = std::move(*jpeg)] {
            if (const auto self = weak.lock(); self && self->horTableView_) {
                if (const auto cell =
                        std::dynamic_pointer_cast<KNHorTableViewCell>(self->horTableView_->cellForIndex(int(index)))) {
                    cell->imageView()->setImage(rendered);
                }
            }
            // A failed write only means the next opening renders again.
            (void)base::AtomicFile::write(file, bytes);
        });
    }
}

int KNImageEditViewController::numberOfCellInHorTableView(KNHorTableView&) {
    return int(filter_->effectArray().size());
}

std::shared_ptr<ui::View> KNImageEditViewController::horTableViewCellForIndex(KNHorTableView&, int index) {
    auto cell = KNHorTableViewCell::create({0, 0, 80, 100});
    gfx::ImagePtr preview =
        KNImagePickerCachManager::imageForCachedFilePath(filterImagePersistPathFilterIndex(size_t(index)));
    if (!preview) {
        preview = KCResManager::getInstance()->imageForKey(kFilterSampleImage);
    }
    cell->imageView()->setImage(preview);
    cell->titleLable()->setText(filter_->filterNameForFilterIndex(size_t(index)));
    return cell;
}

double KNImageEditViewController::horTableViewWidthForIndexRow(KNHorTableView&, int) {
    return kFilterCellWidth;
}

void KNImageEditViewController::horTableViewDidSelectCellAtIndex(KNHorTableView&, int index) {
    const uint32_t page = limitPageIndex(currentPageIndex_);
    const auto record = effectRecordFromCachDictionaryAtPageIndex(page);
    if (!record || record->filterEffectIndex == index) {
        return;
    }
    // An effect is always drawn over the sharp picture.
    originImageLoadingNow(record, page);
    transformCurrentImageToFilterImage(index, page);
}

gfx::ImagePtr KNImageEditViewController::originImageLoadingNow(const std::shared_ptr<KNFilterEffectRecord>& record,
                                                               uint32_t index) {
    if (auto origin = record->originImage()) {
        return origin;
    }
    const auto asset = assetOfPageIndex(index);
    if (!asset) {
        return nullptr;
    }
    if (const auto page = zoomingPageIndex(index)) {
        page->setIsNeedLoadingHDImage(false);
    }
    loadingHDImage(weakSelf(), record, index, *asset);
    return record->originImage();
}

gfx::ImagePtr KNImageEditViewController::filteredImage(const gfx::ImagePtr& image, int32_t effect) {
    return filteredImageWith(*filter_, image, effect);
}

gfx::ImagePtr KNImageEditViewController::filteredImageWith(KNFilter& filter, const gfx::ImagePtr& image,
                                                           int32_t effect) {
    // The filter draws one picture at a time under its own lock.
    if (!image || effect <= 0) {
        return image;
    }
    auto result = filter.processImage(image, size_t(effect));
    return result ? result : image;
}

void KNImageEditViewController::transformCurrentImageToFilterImage(int32_t effect, uint32_t pageIndex) {
    const auto record = effectRecordFromCachDictionaryAtPageIndex(pageIndex);
    if (!record) {
        return;
    }
    if (effect != 0 || record->watermark) {
        showHudViewForView(view());
    }
    // The watermark is drawn from the page's view, which only the main thread may read.
    const auto page = zoomingPageIndex(pageIndex);
    const gfx::ImagePtr overlay = page ? page->renderWaterMarkOverlayView() : nullptr;
    const auto weak = weakSelf();
    // The worker takes copies of what it needs and never holds the screen.
    base::DispatchQueue::global().async(
        [weak, record, effect, pageIndex, overlay, filter = filter_, asset = assetOfPageIndex(pageIndex)] {
            if (weak.expired()) {
                return;
            }
            gfx::ImagePtr result;
            {
                std::lock_guard lock(record->lock());
                const gfx::ImagePtr origin = record->originImage();
                if (origin) {
                    gfx::ImagePtr picture = gfx::Image::create(origin->bitmap(), 1.0);
                    const double tallest = maxHeightForGPUFilterProcess();
                    if (effect != 0 && picture->size().height > tallest) {
                        picture = gfx::ImageOps::scaled(picture, tallest / picture->size().height);
                    }
                    result = filteredImageWith(*filter, picture, effect);
                    const auto turn = gfx::ImageOrientation(record->imageOrientation);
                    if (turn != gfx::ImageOrientation::Up) {
                        result = UIImageWBImage::rotate(result, turn);
                    }
                    record->setFilterImage(result);
                    record->filterEffectIndex = effect;
                    composeWaterMark(*record, overlay);
                    resetThumbnailOfRecord(*record, asset, *filter);
                    record->forceSyncWriteFilterImageToDisk();
                }
            }
            base::mainQueue().async([weak, pageIndex, result] {
                const auto editor = weak.lock();
                if (!editor) {
                    return;
                }
                if (const auto shown = editor->zoomingPageIndex(pageIndex); shown && result) {
                    auto fade = ui::TransitionAnimation::create(ui::TransitionType::Fade);
                    fade->setDuration(0.1);
                    shown->layer()->addAnimation(fade, "animation");
                    shown->setDisplayImage(result);
                }
                editor->hideHudViewForView(*editor->view());
            });
        });
}

void KNImageEditViewController::composeWaterMark(KNFilterEffectRecord& record, const gfx::ImagePtr& overlay) {
    const gfx::ImagePtr base = record.filterImage();
    if (!overlay || !base) {
        return;
    }
    record.setFilterAddedWaterMarkImage(KNWaterMarkEditViewController::image(base, overlay));
    record.forceSyncWriteFilterAddedWaterMarkImageToDisk();
}

void KNImageEditViewController::recordWaterMarkOverlayImageToDisk(uint32_t pageIndex) {
    const auto page = zoomingPageIndex(pageIndex);
    const auto record = effectRecordFromCachDictionaryAtPageIndex(pageIndex);
    if (!page || !record) {
        return;
    }
    std::lock_guard lock(record->lock());
    composeWaterMark(*record, page->renderWaterMarkOverlayView());
}

void KNImageEditViewController::resetFilterThumbnailImage(uint32_t pageIndex) {
    if (const auto record = effectRecordFromCachDictionaryAtPageIndex(pageIndex)) {
        std::lock_guard lock(record->lock());
        resetThumbnailOfRecord(*record, assetOfPageIndex(pageIndex), *filter_);
    }
}

void KNImageEditViewController::resetThumbnailOfRecord(KNFilterEffectRecord& record,
                                                       const std::optional<base::Value>& asset, KNFilter& filter) {
    const gfx::ImagePtr library = asset ? ALAssetImage::thumbnail(*asset) : nullptr;
    const gfx::Size side = library ? gfx::Size(library->pixelWidth(), library->pixelHeight())
                                   : gfx::Size(ALAssetImage::kThumbnailSide, ALAssetImage::kThumbnailSide);
    gfx::ImagePtr thumbnail;
    if (const auto watermarked = record.filterAddedWaterMarkImage()) {
        thumbnail = gfx::ImageOps::centreCrop(watermarked, int(side.width), int(side.height));
    } else if (library) {
        thumbnail = filteredImageWith(filter, library, record.filterEffectIndex);
        const auto turn = gfx::ImageOrientation(record.imageOrientation);
        if (turn != gfx::ImageOrientation::Up) {
            thumbnail = UIImageWBImage::rotate(thumbnail, turn);
        }
    } else {
        thumbnail = gfx::ImageOps::centreCrop(record.filterImage(), int(side.width), int(side.height));
    }
    if (!thumbnail) {
        return;
    }
    if (!record.filterThumbnailImageFilePath.empty()) {
        KNImagePickerCachManager::removeImageForFilePath(record.filterThumbnailImageFilePath);
        record.filterThumbnailImageFilePath.clear();
    }
    if (const auto name =
            KNImagePickerCachManager::writeImage(record.imageFolder, thumbnail, "thumbnail", record.creationDate)) {
        record.filterThumbnailImageFilePath = (record.imageFolder / *name).string();
    }
}

void KNImageEditViewController::showHudViewForView(const std::shared_ptr<ui::View>& target) {
    if (!target) {
        return;
    }
    auto hud = ui::HUD::HUDForView(*target);
    if (!hud) {
        hud = ui::HUD::create(*view());
        hud->setMode(ui::HUD::Mode::Indeterminate);
        hud->setSquare(false);
        hud->setRemoveFromSuperViewOnHide(true);
        hud->setLabelText(std::string(kProcessingText));
        target->addSubview(hud);
    }
    hud->show(true);
}

void KNImageEditViewController::hideHudViewForView(const ui::View& target) {
    ui::HUD::hideAllHUDsForView(target, true);
}

void KNImageEditViewController::zoomingScrollViewGotSingleTap(KNZoomingScrollView&, gfx::Point) {
    showFilterListView();
}

void KNImageEditViewController::zoomingScrollViewLongPressGestureBegin(KNZoomingScrollView& page) {
    const auto record = effectRecordFromCachDictionaryAtPageIndex(currentPageIndex_);
    if (!record) {
        return;
    }
    if (auto origin = record->originImage()) {
        const auto turn = gfx::ImageOrientation(record->imageOrientation);
        page.setDisplayImage(turn == gfx::ImageOrientation::Up ? origin : UIImageWBImage::rotate(origin, turn));
    }
}

void KNImageEditViewController::zoomingScrollViewLongPressGestureEnded(KNZoomingScrollView& page) {
    const auto record = effectRecordFromCachDictionaryAtPageIndex(currentPageIndex_);
    if (const auto filtered = record ? record->filterImage() : nullptr) {
        page.setDisplayImage(filtered);
    }
}

// --- Watermark, crop and people tags

bool KNImageEditViewController::imageNeedCutToAddWaterMark(const gfx::ImagePtr& image) {
    if (!image || image->size().width <= 0 || image->size().height <= 0) {
        return false;
    }
    const gfx::Size size = image->size();
    const double ratio = std::max(size.width, size.height) / std::min(size.width, size.height);
    return ratio - 4.0 / 3.0 > 0.01;
}

gfx::ImagePtr KNImageEditViewController::imageScaleToWaterMarkUse(const gfx::ImagePtr& image) {
    const gfx::ImagePtr upright = gfx::ImageOps::upright(image);
    if (!upright || upright->size().width <= 0 || upright->size().height <= 0) {
        return upright;
    }
    const gfx::Size size = upright->size();
    const gfx::Size target =
        size.width > size.height
            ? gfx::Size(size.width * kWaterMarkEditShortSide / size.height, kWaterMarkEditShortSide)
            : gfx::Size(kWaterMarkEditShortSide, size.height * kWaterMarkEditShortSide / size.width);
    return gfx::ImageOps::resized(upright, target, 1.0);
}

gfx::Size KNImageEditViewController::calculateWaterMarkCropSize(const gfx::ImagePtr& image) {
    const gfx::Size size = image ? image->size() : gfx::Size();
    if (size.width <= 0 || size.height <= 0) {
        return {320, 320};
    }
    const double ratio = std::max(size.width, size.height) / std::min(size.width, size.height);
    if (std::abs(ratio - 1) <= double(0.1f) && std::abs(1 / ratio - 1) <= double(0.1f)) {
        return {320, 320};
    }
    return {320, size.width > size.height ? 240 : 426.6667};
}

void KNImageEditViewController::setWaterMarkButtonSelectOrNot() {
    const auto button = waterMarkButton();
    if (!button) {
        return;
    }
    const auto record = effectRecordFromCachDictionaryAtPageIndex(limitPageIndex(currentPageIndex_));
    button->setSelected(record && record->watermark);
}

void KNImageEditViewController::onClickWaterMarkButton() {
    const uint32_t index = limitPageIndex(currentPageIndex_);
    const auto record = effectRecordFromCachDictionaryAtPageIndex(index);
    if (!isSurportWatermark() || !record || waterMarkScreen_) {
        return;
    }
    const gfx::ImagePtr origin = originImageLoadingNow(record, index);
    if (!origin) {
        return;
    }
    const gfx::ImagePtr picture = UIImageWBImage::rotate(origin, gfx::ImageOrientation(record->imageOrientation));
    if (imageNeedCutToAddWaterMark(picture)) {
        showCropImageViewController();
    } else {
        showWaterMarkEditViewController(imageScaleToWaterMarkUse(picture));
    }
}

void KNImageEditViewController::showCropImageViewController() {
    const uint32_t index = limitPageIndex(currentPageIndex_);
    const auto record = effectRecordFromCachDictionaryAtPageIndex(index);
    const gfx::ImagePtr origin = record ? record->originImage() : nullptr;
    if (!origin) {
        return;
    }
    const gfx::ImagePtr picture = UIImageWBImage::rotate(origin, gfx::ImageOrientation(record->imageOrientation));
    const gfx::Size frame = calculateWaterMarkCropSize(picture);
    auto crop = KNImageCropViewController::initWithImage(picture, int32_t(frame.width), int32_t(frame.height));
    crop->setDelegate(std::weak_ptr<KNImageCropViewControllerDelegate>(weakSelf().lock()));
    auto stack = KNNavigationController::create(crop);
    waterMarkScreen_ = stack;
    presentModalViewController(stack, true);
}

void KNImageEditViewController::knImageCropViewControllerCancel(KNImageCropViewController&) {
    waterMarkScreen_.reset();
    dismissModalViewControllerAnimated(true);
}

void KNImageEditViewController::knImageCropViewControllerCrop(KNImageCropViewController& screen,
                                                              const gfx::ImagePtr& image) {
    const auto stack = screen.navigationController();
    if (!stack || !image) {
        return;
    }
    auto editor = KNWaterMarkEditViewController::initWithImage(image);
    editor->setTag(KNWaterMarkEditViewController::kTagPushed);
    editor->setDelegate(std::weak_ptr<KNWaterMarkEditViewControllerDelegate>(weakSelf().lock()));
    stack->pushViewController(editor, true);
}

void KNImageEditViewController::showWaterMarkEditViewController(const gfx::ImagePtr& image) {
    const auto record = effectRecordFromCachDictionaryAtPageIndex(limitPageIndex(currentPageIndex_));
    auto editor = KNWaterMarkEditViewController::initWithImage(image);
    editor->setTag(KNWaterMarkEditViewController::kTagModal);
    editor->setDelegate(std::weak_ptr<KNWaterMarkEditViewControllerDelegate>(weakSelf().lock()));
    if (record && record->watermark) {
        record->watermark->selectedWaterMarkIndex = record->watermarkSelectedIndex;
        editor->setWaterMarkState(record->watermark);
        editor->setInterfaceShowAnimation(false);
    }
    waterMarkScreen_ = editor;
    const auto weak = weakSelf();
    prepareInterfaceForWaterMarkEdit([weak, editor](bool) {
        const auto self = weak.lock();
        // Cancelled meanwhile, or another screen came first.
        if (!self || self->waterMarkScreen_ != editor) {
            return;
        }
        ui::Application::shared().setStatusBarHidden(true);
        self->presentModalViewController(editor, false);
    });
}

void KNImageEditViewController::resetViewAlphaForWatermarkEdit(double alpha) {
    for (const auto& shown : std::initializer_list<std::shared_ptr<ui::View>>{
             selectButton_, pageLabel_, goToTagButton_, rotateButton_, filterButton(), waterMarkButton()}) {
        if (shown) {
            shown->setAlpha(alpha);
        }
    }
}

void KNImageEditViewController::prepareInterfaceForWaterMarkEdit(std::function<void(bool finished)> completion) {
    const auto weak = weakSelf();
    ui::View::animate(
        kWaterMarkFadeDuration,
        [weak] {
            if (const auto self = weak.lock()) {
                self->resetViewAlphaForWatermarkEdit(0);
            }
        },
        std::move(completion));
    pullDownHorTableView();
}

void KNImageEditViewController::recoverInterfaceFromWaterMarkEdit() {
    const auto weak = weakSelf();
    ui::View::animate(kWaterMarkFadeDuration, [weak] {
        if (const auto self = weak.lock()) {
            self->resetViewAlphaForWatermarkEdit(1);
        }
    });
    pushUpHorTableView();
}

void KNImageEditViewController::addWaterMarkBasePageView(const std::shared_ptr<KNWaterMarkBasePageView>& watermark,
                                                         KNZoomingScrollView& page) {
    if (watermark) {
        watermark->setTag(kWaterMarkButtonTag);
        watermark->setUserInteractionEnabled(false);
    }
    page.setWaterMarkOverlayView(watermark);
}

void KNImageEditViewController::addWaterMarkBasePageViewToCurrentPage(
    const std::shared_ptr<KNWaterMarkBasePageView>& watermark) {
    if (const auto page = zoomingPageIndex(limitPageIndex(currentPageIndex_))) {
        addWaterMarkBasePageView(watermark, *page);
    }
}

void KNImageEditViewController::knWaterMarkEditViewControllerCancelEdit(KNWaterMarkEditViewController& screen) {
    if (screen.tag() == KNWaterMarkEditViewController::kTagPushed) {
        // Back to the crop screen.
        if (const auto stack = screen.navigationController()) {
            stack->popToRootViewControllerAnimated(true);
        }
    } else {
        waterMarkScreen_.reset();
        dismissModalViewControllerAnimated(false);
        recoverInterfaceFromWaterMarkEdit();
        const auto record = effectRecordFromCachDictionaryAtPageIndex(limitPageIndex(currentPageIndex_));
        addWaterMarkBasePageViewToCurrentPage(record && record->watermark ? record->watermark->waterMarkBasePageView
                                                                          : nullptr);
    }
    setWaterMarkButtonSelectOrNot();
}

void KNImageEditViewController::knWaterMarkEditViewControllerFinishEdit(
    KNWaterMarkEditViewController&, const gfx::ImagePtr& image, const std::shared_ptr<KNWaterMarkState>& state) {
    const uint32_t index = limitPageIndex(currentPageIndex_);
    const auto record = effectRecordFromCachDictionaryAtPageIndex(index);
    const auto page = zoomingPageIndex(index);
    if (!record || !image) {
        return;
    }
    {
        std::lock_guard lock(record->lock());
        const gfx::ImagePtr origin = record->originImage();
        const bool same =
            origin && origin->size() == image->size() && record->imageOrientation == int32_t(gfx::ImageOrientation::Up);
        if (!same) {
            const gfx::Size before = origin ? origin->size() : gfx::Size();
            const gfx::Size after = image->size();
            if (before.height > 0 && after.height > 0 &&
                std::abs(before.width / before.height - after.width / after.height) > 0.05) {
                record->isImageClipped = true;
            }
        }
        record->setOriginImage(image);
        if (!same) {
            // The picture carries the turn now.
            record->imageOrientation = int32_t(gfx::ImageOrientation::Up);
            base::DispatchQueue::global().async([record] { record->writeRecordOriginImageToDisk(); });
        }
    }
    if (page) {
        page->setDisplayImage(image);
    }
    record->setWaterMarkStateForLog(state);
    waterMarkScreen_.reset();
    // Either the modal editor or the crop screen's stack it was pushed on.
    dismissModalViewControllerAnimated(false);
    recoverInterfaceFromWaterMarkEdit();
    addWaterMarkBasePageViewToCurrentPage(state ? state->waterMarkBasePageView : nullptr);
    transformCurrentImageToFilterImage(record->filterEffectIndex, index);
    setWaterMarkButtonSelectOrNot();
}

bool KNImageEditViewController::isUsedChickenWaterMark() const {
    return std::any_of(records_.begin(), records_.end(), [](const auto& entry) {
        const auto& state = entry.second->watermark;
        return state && KNWaterMarkScrollView::isChickenSealWaterMark(state->waterMarkBasePageView.get());
    });
}

std::string KNImageEditViewController::editedChickenWords() const {
    std::string words;
    for (const auto& [key, record] : records_) {
        const auto page = record->watermark ? record->watermark->waterMarkBasePageView : nullptr;
        if (!KNWaterMarkScrollView::isChickenSealWaterMark(page.get()) || !page->editLabel()) {
            continue;
        }
        if (page->editLabel()->text() != page->defaultEditLabelText().value_or("")) {
            words = record->waterMarkWords;
        }
    }
    return words;
}

std::optional<std::string> KNImageEditViewController::truncatedTextFromLabel(const ui::Label& label) {
    const std::string& text = label.text();
    if (text.empty()) {
        return std::nullopt;
    }
    // The words sent with the photo are the words visible on it.
    gfx::TextAttributes attributes;
    attributes.font = label.font();
    const auto laid = gfx::AttributedString::fromUtf8(text, attributes);
    const auto lines = gfx::TextMeasure::lines(laid, label.font(), label.bounds().size, gfx::LineBreakMode::WordWrap);
    size_t end = 0;
    for (const auto& line : lines) {
        end = std::max(end, line.range().end());
    }
    end = std::min(end, laid.string().size());
    return base::text::fromUtf16(std::u16string_view(laid.string()).substr(0, end));
}

void KNImageEditViewController::setTagButtonImage() {
    if (!goToTagButton_) {
        return;
    }
    const auto record = effectRecordFromCachDictionaryAtPageIndex(limitPageIndex(currentPageIndex_));
    const bool tagged = record && !record->tagList.empty();
    const gfx::ImagePtr image =
        KCResManager::getInstance()->imageForKey(tagged ? "quanren_entrance_bg_hl" : "quanren_entrance_bg");
    goToTagButton_->setImage(image);
    goToTagButton_->setImage(image, ui::ControlStateHighlighted);
}

void KNImageEditViewController::goToTagButtonAction() {
    const auto tagging = KNImageEditTagging::get();
    const uint32_t index = limitPageIndex(currentPageIndex_);
    const auto page = zoomingPageIndex(index);
    const auto record = effectRecordFromCachDictionaryAtPageIndex(index);
    if (!tagging || !page || !record || tagEditor_) {
        return;
    }
    // The tags are placed on the picture as it is now.
    record->isImageClipped = false;
    const auto weak = weakSelf();
    tagEditor_ = tagging->tagEditor(page->displayImage(), record->tagList, [weak](const base::Array& tags) {
        if (const auto editor = weak.lock()) {
            editor->tagViewControllerDidFinishTagFriend(tags);
        }
    });
    if (!tagEditor_) {
        return;
    }
    if (const auto app = KSAppDelegate::shared(); app && app->modalStack()) {
        app->presentModelViewController(tagEditor_, KSModalViewStack::kSlideUp);
    } else {
        presentModalViewController(tagEditor_, true);
    }
    if (const auto statistician = KNStatistician::sharedStatistican()) {
        statistician->addRecordWithIdentifier("photosupload", base::Array{base::Value("1")}, std::nullopt, false);
    }
}

void KNImageEditViewController::tagViewControllerDidFinishTagFriend(const base::Array& tags) {
    if (const auto record = effectRecordFromCachDictionaryAtPageIndex(limitPageIndex(currentPageIndex_))) {
        record->tagList = tags;
    }
    setTagButtonImage();
    closeTagEditor();
    ui::Application::shared().setStatusBarHidden(true);
}

void KNImageEditViewController::closeTagEditor() {
    const auto shown = std::move(tagEditor_);
    if (!shown) {
        return;
    }
    const auto app = KSAppDelegate::shared();
    if (app && app->modalStack() && app->currentModelViewContrller()) {
        const auto top = app->currentModelViewContrller();
        const auto wrapped = std::dynamic_pointer_cast<ui::NavigationController>(top);
        if (top == shown || (wrapped && wrapped->topViewController() == shown)) {
            app->modalStack()->dismissModelViewController(KSModalViewStack::kSlideUp);
            return;
        }
    }
    if (presentedViewController() == shown) {
        dismissModalViewControllerAnimated(true);
    }
}

void KNImageEditViewController::featureDidHide() {
    featureView_ = FeatureIntroManager::getInstance().getFeatureIntroWithKey(FeatureIntroManager::kWaterMarkGuide);
    if (!featureView_ || !isSurportWatermark()) {
        return;
    }
    // A tap on the introduction where the watermark button lies under it opens the watermark editor too.
    if (const auto& picture = featureView_->imageView()) {
        for (const auto recognizer : std::vector(picture->gestureRecognizers())) {
            picture->removeGestureRecognizer(recognizer);
        }
        picture->addGestureRecognizer(ui::TapGestureRecognizer::create(
            base::bindWeak(weakSelf(), [](KNImageEditViewController& editor, ui::TapGestureRecognizer& tap) {
                editor.hideFeature(tap);
            })));
    }
    featureView_->show();
}

void KNImageEditViewController::hideFeature(ui::TapGestureRecognizer& tap) {
    const auto intro = std::move(featureView_);
    if (intro) {
        intro->hide();
    }
    const auto button = waterMarkButton();
    if (button && toolBar_ && button->frame().contains(tap.locationInView(toolBar_.get()))) {
        onClickWaterMarkButton();
    }
}
