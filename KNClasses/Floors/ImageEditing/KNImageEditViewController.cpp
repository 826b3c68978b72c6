/*
 * Runs the full-screen photo editor: a paged scroll view of pictures with a toolbar, buttons to
 * turn and delete, and helpers for pages, filters, watermark and people tags. What is done to a
 * photo lives in a KNFilterEffectRecord found by the photo's key, and the helpers and this screen
 * work on the same record. Scrolling moves currentPageIndex_, which decides the record a button
 * acts on. finishEdit writes pending pictures to disk, gathers paths and records into one
 * dictionary and hands it to the delegate. Code touching a record's pictures here mostly holds
 * that record's lock.
 */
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

// Tells very long or very tall pictures from the rest. The test is strict: with a ratio of 3, 3100
// by 1000 passes and 3000 by 1000 does not. A size with a zero side is refused before the
// division, so maxLengthFor gives it the ordinary limit for its quality.
bool KNImageEditViewController::isSuperRatioImage(gfx::Size size) {
    if (size.width <= 0 || size.height <= 0) {
        return false;
    }
    const double ratio = superRatio();
    return size.width / size.height > ratio || size.height / size.width > ratio;
}

// The shape is tested before the quality, so highQuality makes no difference for a picture of
// extreme ratio.
int KNImageEditViewController::maxLengthFor(gfx::Size size, bool highQuality) {
    if (isSuperRatioImage(size)) {
        return superRatioMaxLength();
    }
    return highQuality ? highQualityMaxLength() : normalQualityMaxLength();
}

// The identity of a photo throughout the editor. Two assets with the same file name get the same
// key, so they share one record and deleteCurrentPage removes both.
std::string KNImageEditViewController::keyForFilterEffectRecordWithAsset(const base::Value& asset) {
    return "image_cach_" + ALAssetImage::fileName(asset);
}

gfx::ImagePtr KNImageEditViewController::scaleAndRotateImage(const gfx::ImagePtr& image, int maxLength) {
    return ALAssetImage::scaledUpright(image, maxLength);
}

// Reads the header alone, without decoding the picture. Data whose header cannot be read gives an
// empty size.
gfx::Size KNImageEditViewController::sizeOfImageWithData(const base::Bytes& data) {
    const auto header = gfx::ImageDecoder::readHeader(data);
    return header ? gfx::Size(header->width, header->height) : gfx::Size();
}

// --- The screen

KNImageEditViewController::KNImageEditViewController()
    : pages_(std::make_shared<KNImageEditPages>(*this)), filterStrip_(std::make_shared<KNImageEditFilterStrip>(*this)),
      waterMark_(std::make_shared<KNImageEditWaterMark>(*this)), tags_(std::make_shared<KNImageEditTags>(*this)) {
    observeActivity();
}

void KNImageEditViewController::observeActivity() {
    // The tokens are the editor's own, so the observers go with it.
    auto& center = base::NotificationCenter::defaultCenter();
    resignObserver_ = center.addObserver(base::kApplicationWillResignActiveNotification, [](const base::Notification&) {
        ui::Application::sharedInstance().setStatusBarHidden(false);
    });
    // Undoes what the resign observer did, but just when the editor is the screen in front: the
    // top modal is either its own navigation controller or one whose top screen is this editor.
    // With another screen on top the bar is left as it is. The hiding waits 0.1 seconds and
    // captures nothing, so it may run after the editor is gone.
    activeObserver_ =
        center.addObserver(base::kApplicationDidBecomeActiveNotification, [this](const base::Notification&) {
            const auto app = KSAppDelegate::sharedInstance();
            const auto top = app ? app->currentModelViewContrller() : nullptr;
            const auto navigation = navigationController();
            const auto topNavigation = std::dynamic_pointer_cast<ui::NavigationController>(top);
            const bool onStack = top && ((navigation && top == navigation) ||
                                         (topNavigation && topNavigation->topViewController().get() == this));
            if (onStack) {
                base::mainQueue().after(0.1, [] { ui::Application::sharedInstance().setStatusBarHidden(true); });
            }
        });
}

// Ends the hiding begun in viewWillAppear. viewWillDisappear leaves it in force, so the strip and
// pop-ups stay away while another screen covers the editor.
KNImageEditViewController::~KNImageEditViewController() {
    setNotifyWindowHidden(false);
}

// Relies on shared_from_this, so a shared_ptr must already own the editor: it cannot be used in
// the constructor or the destructor.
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

// Takes records in their stored form; they become live objects one by one, when a page first asks
// for its record. Live ones are dropped here, since they would otherwise win over the new values.
void KNImageEditViewController::setFilterEffectRecordDictionary(const base::Dictionary& records) {
    recordValues_ = records;
    records_.clear();
}

// Starts from the stored values and lays the live records over them, so photos not visited this
// time keep what they came with, and visited ones carry their latest edits.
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

// Brings a number into the range of pages: with 5 photos, -1 gives 0 and 7 gives 4. With no photos
// it also gives 0, which is then not a valid page, so callers still have to check the asset or
// record they get.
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

// Looks for a live record, then a stored value to revive, and otherwise makes a new one, so asking
// is enough to create a record. Whatever is found is kept in records_, and later calls return the
// same object, which lets pages and helpers share edits. New records are also noted in
// tempCacheRecords_ until the result is built. The key is empty just for an index beyond the
// photos, and that gives null.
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
    // The scroll view, the toolbar and the button actions below get weak pointers made from this
    // one, so the views do not keep their own editor alive.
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
    // The two buttons stand 16 points either side of the middle. With a width of 320 and a bar of
    // 44, the watermark button starts at 160 - 16 - 44 = 100 and the filter button at 176. Head
    // mode has no watermark button, so the filter button is centred at 138 and waterMarkButton()
    // gives null.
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
    filterStrip_->build();

    const auto skin = KCResManager::sharedInstance();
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
    // Comes after the turn button has its frame, because the tag button is placed from that
    // frame's right edge.
    tags_->build(hideTagButton_, rotateButton_->frame());
}

std::shared_ptr<ui::Button> KNImageEditViewController::toolBarAdditionButton(const std::string& title,
                                                                             const std::string& image,
                                                                             const std::string& highlighted, int tag) {
    const auto skin = KCResManager::sharedInstance();
    auto button = ui::Button::create();
    const gfx::ImagePtr normal = skin->imageForKey(image);
    button->setTitle(title);
    button->titleLabel()->setFont(gfx::Font::systemFont(10));
    button->setTitleColor(gfx::Color(0.6, 0.6, 0.6));
    button->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateSelected);
    button->setImage(normal);
    button->setImage(skin->imageForKey(highlighted), ui::ControlStateSelected);
    // By default the title sits to the right of the image. The negative left inset pulls it back
    // by the image's width and the top inset pushes it down, while the image moves up, so the
    // title ends below the image.
    button->setTitleEdgeInsets({30, -(normal ? normal->size().width : 0), 0, 0});
    button->setImageEdgeInsets({-10, 0, 0, 0});
    button->setTag(tag);
    toolBar_->addSubview(button);
    return button;
}

// Finds a photo's page by key, not by comparing the assets themselves. A selected photo need not
// be among the pages, and then the answer is kNoPage.
uint32_t KNImageEditViewController::pageOfAsset(const base::Value& asset) const {
    const std::string key = keyForFilterEffectRecordWithAsset(asset);
    for (size_t index = 0; index < assetsArray_.size(); ++index) {
        if (keyForFilterEffectRecordWithAsset(assetsArray_[index]) == key) {
            return uint32_t(index);
        }
    }
    return kNoPage;
}

// The buttons are found by tag instead of being kept in members. The search stays inside toolBar_
// because the turn button, on the root view, bears the same tag. Null before the toolbar is made,
// after it is unloaded and in head mode.
std::shared_ptr<ui::Button> KNImageEditViewController::waterMarkButton() const {
    return toolBar_ ? std::dynamic_pointer_cast<ui::Button>(toolBar_->viewWithTag(kWaterMarkButtonTag)) : nullptr;
}

std::shared_ptr<ui::Button> KNImageEditViewController::filterButton() const {
    return toolBar_ ? std::dynamic_pointer_cast<ui::Button>(toolBar_->viewWithTag(kFilterButtonTag)) : nullptr;
}

void KNImageEditViewController::viewDidLoad() {
    KNBaseViewController::viewDidLoad();
    // With no page chosen beforehand the count itself is passed, and limitPageIndex brings it back
    // to the last photo: 5 photos open on index 4. After an unload currentPageIndex_ is still set,
    // so the same page returns.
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
    ui::Application::sharedInstance().setStatusBarHidden(true);
    setNotifyWindowHidden(true);
}

void KNImageEditViewController::viewDidAppear(bool animated) {
    KNBaseViewController::viewDidAppear(animated);
    // Also when a screen over it went, which may have shown the bar.
    ui::Application::sharedInstance().setStatusBarHidden(true);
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
    // The window's area in the parent's own coordinates. If the parent begins 20 points below the
    // top of the window, the frame gets y = -20 and reaches up under the status bar.
    const gfx::Rect area = parent->convertRectFrom(window->bounds(), window.get());
    if (target->frame() == area) {
        return;
    }
    // Saved on the first change alone. viewDidAppear can run again before the frame is restored,
    // and saving then could replace the real place with the enlarged one. When the editor's own
    // root view is the target nothing is saved, so uncoverWindow has nothing to put back.
    if (target != root && !coveredStackFrame_) {
        coveredStackFrame_ = target->frame();
    }
    target->setFrame(area);
}

// The saved frame is forgotten even when there is no stack to give it to, so the next coverWindow
// measures afresh.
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
    ui::Application::sharedInstance().setStatusBarHidden(false);
}

// Lets go of the views and the pictures in memory but keeps the records and currentPageIndex_,
// from which viewDidLoad rebuilds the same page. The two round indexes are reset so that they do
// not describe tiles that are gone.
void KNImageEditViewController::kelvorViewDidUnload() {
    pageScrollView_.reset();
    pages_->clear(true);
    toolBar_.reset();
    selectButton_.reset();
    pageLabel_.reset();
    rotateButton_.reset();
    tags_->unload();
    filterStrip_->unload();
    for (const auto& [key, record] : records_) {
        record->dropImages(false);
    }
    roundPageIndex_ = kNoPage;
    roundHDPageIndex_ = kNoPage;
    KNBaseViewController::kelvorViewDidUnload();
}

// --- Current page

uint32_t KNImageEditViewController::computeNewCurrentPageIndex() const {
    if (!pageScrollView_ || pageScrollView_->bounds().width() <= 0) {
        return 0;
    }
    const double width = pageScrollView_->bounds().width();
    // Half a width is added so that the page covering most of the screen counts as current. With
    // pages 320 wide and an offset of 500, (500 + 160) / 320 is 2.06, so page 2 is current
    // although page 1 still shows at the left edge.
    return limitPageIndex(int64_t(std::floor((pageScrollView_->contentOffset().x + width / 2) / width)));
}

// While the pages move, no sharp picture is wanted and turning is off, since the current page may
// change under the finger. Both come back in scrollViewDidEndDecelerating and judgeToTileHDImage.
void KNImageEditViewController::scrollViewDidScroll(ui::ScrollView&) {
    for (const auto& page : pages_->visiblePages()) {
        page->setIsNeedLoadingHDImage(false);
    }
    if (rotateButton_) {
        rotateButton_->setEnabled(false);
    }
    judgeToTileAllVisiblePages();
    setTagButtonImage();
}

// Sharp pictures are asked for here, once the pages have come to rest, so pages merely passed on
// the way do not load one. The watermark button is refreshed here as well, while the tag button
// also follows each scroll step.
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
    // The page at the left edge, rounded down, which differs from the current page for half of a
    // swipe: at offset 500 with width 320 it is 1 while the current page is 2. Tiles are laid
    // again just when this number changes, not at each scroll step. A pull beyond the first page
    // gives a negative offset, held at 0.
    const auto round = uint32_t(std::max(0.0, std::floor(pageScrollView_->contentOffset().x / width)));
    if (round != roundPageIndex_) {
        roundPageIndex_ = round;
        tileAllVisiblePages();
    }
}

// Works like the tiling check above but remembers its own index, roundHDPageIndex_. The scroll
// steps have already moved roundPageIndex_ by the time the pages rest, so a shared index would
// make this return at once and no sharp picture would be requested.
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

// Does nothing for the page already current. The label and the filter previews are renewed only if
// the page also differs from lastPageIndex_, so a caller who needs them renewed for the same
// number has to reset both indexes first, as deleteCurrentPage does.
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

// Jumps to a page without a scroll gesture. Both round indexes are set before the offset moves, so
// scroll callbacks find them up to date, and the tiling and the request for the sharp picture are
// made here directly. Without a loaded view just the index is stored, and viewDidLoad uses it
// later.
void KNImageEditViewController::setInitialPageIndex(int64_t index) {
    const uint32_t page = limitPageIndex(index);
    setCurrentPageIndex(page);
    if (isViewLoaded() && pageScrollView_ && page < numberOfPhotos()) {
        roundPageIndex_ = page;
        roundHDPageIndex_ = page;
        pageScrollView_->setContentOffset({pageScrollView_->bounds().width() * double(page), 0});
        tileAllVisiblePages();
        // Needed besides setCurrentPageIndex, which leaves the label alone when the index has not
        // changed, as when the view is loaded again on the same page with a fresh label.
        refreshPageLabel();
        if (const auto shown = zoomingPageIndex(page)) {
            shown->setIsNeedLoadingHDImage(true);
        }
    }
    if (rotateButton_) {
        rotateButton_->setEnabled(true);
    }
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

// Removes the current photo from the editor's lists together with its record and the record's
// files. The key is taken before the lists shrink, and the record goes from the live, new and
// stored collections; one left in recordValues_ would come back in the result. The photo is
// dropped from the selection too.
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
    pages_->clear(false);
    // With no photo left there is no page to show, so the edit finishes right away, in head mode
    // also without the question asked by the confirm button.
    if (numberOfPhotos() == 0) {
        finishEdit();
        return;
    }
    // The next photo slides into the same index, so without these resets setCurrentPageIndex would
    // see no change and keep the old previews. Deleting index 1 of 4 shows the former index 2 at
    // index 1; deleting the last, index 3, is limited to index 2.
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

// The stored orientation counts from the original picture, not from the last turn. That is why
// rotateImageRight calls this first: with no edited picture it turns the original by this value in
// one go.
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

// Positions are thousandths of the picture's width and height. A tag at left 100, top 250 moves to
// top 100 and left (1 - 0.25) * 1000 = 750. Entries without both numbers are kept unchanged. The
// work is done on a copy of the list, which replaces the record's list at the end.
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

// Turns the record's orientation and its tags first, then the picture, so the three stay in step.
// With the original in memory the shown picture is turned at once, written to disk and given to
// the page, and the watermark and the thumbnail are made again from it. Otherwise the picture has
// to be loaded first. The lock is held while the pictures change.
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
                // Without an edited picture the full stored turn is applied to the original; with
                // one, which already includes the earlier turns, just 90 degrees more. Using the
                // full turn on both would count the earlier ones twice.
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
            KNImageEditFilterStrip::composeWaterMark(*record, page ? page->renderWaterMarkOverlayView() : nullptr);
            KNImageEditFilterStrip::resetThumbnailOfRecord(*record, assetOfPageIndex(index), filter());
        }
    }
    if (!haveOrigin) {
        // The sharp picture comes turned as the record now says.
        record->setFilterImage(nullptr);
        // Called with the record's lock released; it is taken again below for the thumbnail. The
        // edited picture was cleared before this because it still shows the earlier turn.
        pages_->originImageLoadingNow(record, index);
        std::lock_guard lock(record->lock());
        KNImageEditFilterStrip::resetThumbnailOfRecord(*record, assetOfPageIndex(index), filter());
    }
}

// The editor does not close itself on cancel; it shows the status bar again and leaves the rest to
// the delegate.
void KNImageEditViewController::knImageToolBarClickLeftButton(KNImagePickerToolBar&) {
    ui::Application::sharedInstance().setStatusBarHidden(false);
    if (const auto delegate = delegate_.lock()) {
        delegate->knImageEditViewControllerDidCancel(*this);
    }
}

// In head mode the member is asked first and finishEdit runs from the answer. The alert's action
// holds the editor weakly, so it does nothing if the editor has gone meanwhile.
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

// The order matters. A pending crop is stored first, so that buildReturnMediaInfo finds its file;
// the crop's lock is released by then, because that method locks each record in turn. Tags of
// clipped photos are emptied afterwards, and the result is handed over last.
void KNImageEditViewController::finishEdit() {
    // Previews still queued are of no use now.
    filterStrip_->cancelPreviews();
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
        // Just live records are looked at, and none is made: a photo whose page was never asked
        // for in this session cannot have been clipped in it.
        const auto record = recordForKey(keyForFilterEffectRecordWithAsset(asset));
        if (record && record->isImageClipped && !record->tagList.empty()) {
            record->tagList.clear();
            record->isImageClipped = false;
            clipped = true;
        }
    }
    if (clipped) {
        // The dictionary built earlier still holds the old tags, since records are turned into
        // values when it is made. It has to be built again for the emptied lists to reach the
        // delegate.
        info.set("KNImagePickerControllerFilterEffectDic", base::Value(filterEffectRecordDictionary()));
    }
    info.set("imageClipped", clipped);
    if (const auto delegate = delegate_.lock()) {
        ui::Application::sharedInstance().setStatusBarHidden(false);
        delegate->knImageEditViewControllerDidFinishPickingMediaWithInfo(*this, info);
    }
}

// Saves and gathers what the delegate receives. Each selected photo is listed, but a path is added
// only when its record has a picture file, so the paths can be fewer than the photos and must not
// be matched to them by position. With photos A, B and C and only B edited, there are three assets
// and one path. The records travel in the dictionary by key, which is the dependable link between
// the two.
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
        // A photo turned or given an effect needs a thumbnail of its own; one that is upright with
        // effect 0 is passed over. This has to happen before dropImages below.
        if (record->filterThumbnailImageFilePath.empty() &&
            (record->imageOrientation != int32_t(gfx::ImageOrientation::Up) || record->filterEffectIndex != 0)) {
            KNImageEditFilterStrip::resetThumbnailOfRecord(*record, assetOfPageIndex(pageOfAsset(asset)), filter());
        }
        // The file with the watermark wins over the one with just the effect, so each photo gives
        // at most one path.
        if (!record->filterAddedWaterMarkImageFilePath.empty()) {
            paths.push_back(base::Value(record->filterAddedWaterMarkImageFilePath));
        } else if (!record->filterImageFilePath.empty()) {
            paths.push_back(base::Value(record->filterImageFilePath));
        }
        // From here the result depends on the files, not on memory. Dropping the pictures before
        // the writes above would lose edits that had not yet reached the disk.
        record->dropImages(false);
        const auto page = record->watermark ? record->watermark->waterMarkBasePageView : nullptr;
        const auto label = page ? page->activeEditLabel() : nullptr;
        // Stored for each selected record before the dictionary and editedChickenWords are
        // evaluated below, as both read it. Without an active label the words become empty, which
        // also clears older ones.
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
    // Goes through the live records, not the selection, so the advert on a photo that was opened
    // but not selected is counted too. A page of neither type gives no item.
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

// --- Watermark, crop and people tags

void KNImageEditViewController::setWaterMarkButtonSelectOrNot() {
    const auto button = waterMarkButton();
    if (!button) {
        return;
    }
    // Limited first because currentPageIndex_ may still be kNoPage. The lookup makes a record if
    // the page has none, and such a new record leaves the button unselected unless it carries a
    // watermark.
    const auto record = effectRecordFromCachDictionaryAtPageIndex(limitPageIndex(currentPageIndex_));
    button->setSelected(record && record->watermark);
}

// Fades the controls together around watermark editing. Some may not exist, such as the tag button
// when build left it out or the watermark button in head mode, so null entries are skipped.
void KNImageEditViewController::resetViewAlphaForWatermarkEdit(double alpha) {
    for (const auto& shown : std::initializer_list<std::shared_ptr<ui::View>>{
             selectButton_, pageLabel_, tags_->button(), rotateButton_, filterButton(), waterMarkButton()}) {
        if (shown) {
            shown->setAlpha(alpha);
        }
    }
}

// Looks at the live records, whether or not their photos are selected.
bool KNImageEditViewController::isUsedChickenWaterMark() const {
    return std::any_of(records_.begin(), records_.end(), [](const auto& entry) {
        const auto& state = entry.second->watermark;
        return state && KNWaterMarkScrollView::isChickenSealWaterMark(state->waterMarkBasePageView.get());
    });
}

// Gives words only where the member changed the label from its default text. Each match overwrites
// the one before, so with two edited photos the later in the order of records_ supplies the words.
// It must run after waterMarkWords is filled, which buildReturnMediaInfo does in its first loop.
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

// Lays the text out in the label's font and size and cuts it where the last line ends. If 30
// characters are laid out in two lines with ranges ending at 10 and 18, the first 18 are returned.
// An empty label gives no value, which the caller turns into an empty string.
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
        // The ranges count UTF-16 units, so the cut is made on the UTF-16 string and converted
        // afterwards. Cutting the UTF-8 text at the same number would stop too early or inside a
        // Chinese character, which takes one unit here but three bytes there.
        end = std::max(end, line.range().end());
    }
    // Keeps the cut within the string should a line's range reach past its end. With no lines at
    // all, end stays 0 and the result is an empty string.
    end = std::min(end, laid.string().size());
    return base::text::fromUtf16(std::u16string_view(laid.string()).substr(0, end));
}
