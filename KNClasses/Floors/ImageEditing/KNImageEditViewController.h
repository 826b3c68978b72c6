#pragma once
// The full-screen editor every photo picked in the client's own picker passes through before it is published:
// one page per photo in a horizontal pager, the library's full-screen picture at once and a sharp one (at
// most 1024 pixels on the long side) once paging stops, a page counter, deleting a page, turning it, and the
// tool bar that cancels or confirms. Each photo's edits live in its edit record, kept under the photo's key in
// the records the picker hands in, so that they survive a return to the grid. Confirming hands the delegate
// the media information: the selected photos, the edited file of each, and the records. The head-photo mode
// crops every page to 320 x 320 and asks before it confirms.
//
// The class operations hold the rules for photos that leave the device: the longest side allowed in high and
// normal quality and for very long photos, the JPEG quality, and the upright, scaled copy (any thread).
//
// The editor coordinates parts: its pages, the filter strip, the watermark and the people tags, each told
// through KNImageEditHost what it may ask.
//
// The screen: main thread only; pictures are read on the global queue under each record's lock.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditFilterStrip.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditHost.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditPages.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditTags.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditWaterMark.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerToolBar.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class KNImageEditViewController;

class KNImageEditViewControllerDelegate {
public:
    virtual ~KNImageEditViewControllerDelegate() = default;
    // Confirmed; the delegate closes the editor.
    virtual void knImageEditViewControllerDidFinishPickingMediaWithInfo(KNImageEditViewController& editor,
                                                                        const base::Value& info) {
        (void)editor;
        (void)info;
    }
    virtual void knImageEditViewControllerDidCancel(KNImageEditViewController& editor) { (void)editor; }
};

class KNImageEditViewController : public KNBaseViewController,
                                  public ui::ScrollViewDelegate,
                                  public KNImagePickerToolBarDelegate,
                                  public KNImageEditHost {
public:
    static constexpr std::string_view kClassName = "KNImageEditViewController";
    static constexpr uint32_t kNoPage = 2147483647;
    static constexpr int kPagerTag = 10001;
    static constexpr int kWaterMarkButtonTag = 1001;
    static constexpr int kFilterButtonTag = 1002;
    static constexpr int kPageTagBase = KNImageEditPages::kPageTagBase;
    static constexpr size_t kMaxRecycledPages = KNImageEditPages::kMaxRecycledPages;
    static constexpr double kPageGap = KNImageEditPages::kPageGap;
    static constexpr double kHeadCropSide = KNImageEditPages::kHeadCropSide;
    static constexpr int32_t kPickerTypeHead = 1;
    static constexpr std::string_view kDeleteTitle = "是否删除这张照片？";
    static constexpr std::string_view kHeadConfirmTitle = "确定修改头像吗?";
    static constexpr std::string_view kPopShowNotification = "kKNNotifyMessagePopShow";

    static constexpr int highQualityMaxLength() { return KNImageEditPages::kSharpLongSide; }
    static constexpr int normalQualityMaxLength() { return 900; }
    static constexpr int superRatioMaxLength() { return ALAssetImage::kSuperRatioMaxLength; }
    static constexpr double imageCompressionQuality() { return 0.8; }
    // Kept in single precision: a photo of exactly 10:3 is not "super" here but is one for the scaling below.
    static constexpr float superRatio() { return ALAssetImage::kSuperRatio; }
    // One side more than 10:3 of the other.
    static bool isSuperRatioImage(gfx::Size size);
    // The limit of a photo of that pixel size.
    static int maxLengthFor(gfx::Size size, bool highQuality);
    // "image_cach_" and the asset's file name.
    static std::string keyForFilterEffectRecordWithAsset(const base::Value& asset);
    // Upright, the longer side scaled down to maxLength (a smaller picture keeps its size). A photo of 10:3 or
    // longer keeps its short side at maxLength instead, and is left alone when that side is already shorter.
    static gfx::ImagePtr scaleAndRotateImage(const gfx::ImagePtr& image, int maxLength);
    // The pixel size read from the header alone; zero when unreadable.
    static gfx::Size sizeOfImageWithData(const base::Bytes& data);

    // --- The screen
    KNImageEditViewController();
    ~KNImageEditViewController() override;

    void setDelegate(std::weak_ptr<KNImageEditViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // One page per photo, in page order (assets as the picker hands them over).
    void setAssetsArray(std::vector<base::Value> assets);
    std::vector<base::Value> assetsArray() const;
    // The photos returned; the opener hands a copy of the pages.
    void setSelectedAssetsArray(std::vector<base::Value> assets);
    std::vector<base::Value> selectedAssetsArray() const;
    // The picker's records by key; the editor adds its own and hands them all back.
    void setFilterEffectRecordDictionary(const base::Dictionary& records);
    base::Dictionary filterEffectRecordDictionary() const;
    int32_t pickerType() const { return pickerType_; }
    void setPickerType(int32_t type) { pickerType_ = type; }
    bool isHeadMode() const override { return pickerType_ == kPickerTypeHead; }
    bool hideTagButton() const { return hideTagButton_; }
    void setHideTagButton(bool hide) { hideTagButton_ = hide; }
    // Clamped; before the view exists only stored.
    void setInitialPageIndex(int64_t index);
    uint32_t currentPageIndex() const override { return currentPageIndex_; }

    size_t numberOfPhotos() const override;
    std::optional<base::Value> assetOfPageIndex(uint32_t index) const override;
    uint32_t limitPageIndex(int64_t index) const override;
    std::string keyForFilterEffectAtPageIndex(uint32_t index) const;
    // The page's record, made (and counted as this editor's) when there is none.
    std::shared_ptr<KNFilterEffectRecord> effectRecordFromCachDictionaryAtPageIndex(uint32_t index) override;
    std::shared_ptr<KNFilterEffectRecord> existingRecordAtPageIndex(uint32_t index) const override {
        return recordForKey(keyForFilterEffectAtPageIndex(index));
    }
    const std::map<std::string, std::shared_ptr<KNFilterEffectRecord>>& tempCacheRecordsDictionary() const {
        return tempCacheRecords_;
    }

    // --- Pager
    gfx::Rect frameForPagingScrollView() const { return pages_->frameForPagingScrollView(); }
    gfx::Rect frameForPageAtIndex(uint32_t index) const { return pages_->frameForPageAtIndex(index); }
    uint32_t computeNewCurrentPageIndex() const;
    void tileAllVisiblePages() { pages_->tileAllVisiblePages(); }
    bool isDisplayingPageForIndex(uint32_t index) const { return pages_->isDisplayingPageForIndex(index); }
    std::shared_ptr<KNZoomingScrollView> zoomingPageIndex(uint32_t index) const {
        return pages_->zoomingPageIndex(index);
    }
    const std::set<std::shared_ptr<KNZoomingScrollView>>& visiblePages() const { return pages_->visiblePages(); }
    size_t recycledPageCount() const { return pages_->recycledPageCount(); }

    // --- Actions
    void clickDeleteButton();
    void deleteCurrentPage();
    // A quarter turn to the right of the page shown, its tags turning with it.
    void rotateImageRight();
    void recordRotateForCurrentPage();
    // Every tag with both centre values moves as the photo turns a quarter to the right.
    static void recalculateTagPositions(KNFilterEffectRecord& record);
    void finishEdit();
    base::Value buildReturnMediaInfo();
    void knImageToolBarClickLeftButton(KNImagePickerToolBar& bar) override;
    void knImageToolBarClickRightButton(KNImagePickerToolBar& bar) override;

    // --- Screen
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void kelvorViewDidUnload() override;
    bool shouldAutorotate() const override { return false; }

    const std::shared_ptr<ui::ScrollView>& pageScrollView() const override { return pageScrollView_; }
    const std::shared_ptr<KNImagePickerToolBar>& toolBar() const override { return toolBar_; }
    const std::shared_ptr<ui::Label>& pageLabel() const { return pageLabel_; }
    const std::shared_ptr<ui::Button>& selectButton() const { return selectButton_; }
    const std::shared_ptr<ui::Button>& rotateButton() const { return rotateButton_; }
    std::shared_ptr<ui::Button> waterMarkButton() const override;
    std::shared_ptr<ui::Button> filterButton() const override;
    const std::shared_ptr<KVAlertView>& alertView() const { return alertView_; }
    // Shows or lets show again the send-queue strip and the message pop-ups.
    static void setNotifyWindowHidden(bool hidden);

    // --- Filter strip: one preview cell per effect under the pages, the unfiltered photo first
    static constexpr double kHorTableViewHeight = KNImageEditFilterStrip::kHorTableViewHeight;
    static constexpr double kFilterCellWidth = KNImageEditFilterStrip::kFilterCellWidth;
    static constexpr double kStripSlideDuration = KNImageEditFilterStrip::kStripSlideDuration;
    static constexpr std::string_view kFilterSampleImage = KNImageEditFilterStrip::kFilterSampleImage;
    static constexpr std::string_view kProcessingText = KNImageEditFilterStrip::kProcessingText;
    // Where the previews of every effect are kept for all members, rendered once per client version.
    static std::filesystem::path documentForFilterImagePersist() {
        return KNImageEditFilterStrip::documentForFilterImagePersist();
    }
    // The effect's name and the client version, in that folder (made when missing).
    std::filesystem::path filterImagePersistPathFilterIndex(size_t index) const {
        return filterStrip_->filterImagePersistPathFilterIndex(index);
    }
    // The tallest picture handed to the filter engine: less on the oldest handsets.
    static double maxHeightForGPUFilterProcess() { return KNImageEditFilterStrip::maxHeightForGPUFilterProcess(); }
    KNFilter& filter() const { return filterStrip_->filter(); }
    const base::DispatchQueue& processSampleEffectOperationQueue() const { return filterStrip_->previewQueue(); }
    const std::shared_ptr<ui::ImageView>& horTableViewBgView() const { return filterStrip_->background(); }
    const std::shared_ptr<KNHorTableView>& horTableView() const { return filterStrip_->tableView(); }
    bool isHorTableViewVisible() const { return filterStrip_->isHorTableViewVisible(); }
    void pushUpHorTableView() { filterStrip_->pushUpHorTableView(); }
    void pullDownHorTableView() { filterStrip_->pullDownHorTableView(); }
    // The filter button and a tap on a page.
    void showFilterListView() override { filterStrip_->showFilterListView(); }
    // The strip marks the effect of the page shown and scrolls it to the middle.
    void loadingHorTableViewOriginPreview() { filterStrip_->loadingHorTableViewOriginPreview(); }
    // Renders the previews in the background when a file of this version is missing or unreadable.
    void processSampleEffect() { filterStrip_->processSampleEffect(); }
    // The effect over the page's sharp picture on a worker, turned as the page is; kept in its record.
    void transformCurrentImageToFilterImage(int32_t effect, uint32_t pageIndex) {
        filterStrip_->transformCurrentImageToFilterImage(effect, pageIndex);
    }
    // One rendering at a time; the picture itself for index 0 or when the engine gives nothing.
    gfx::ImagePtr filteredImage(const gfx::ImagePtr& image, int32_t effect) {
        return filterStrip_->filteredImage(image, effect);
    }
    // The small picture the publisher's strip shows: the watermarked photo, else the library's thumbnail
    // with the effect and the turn.
    void resetFilterThumbnailImage(uint32_t pageIndex) { filterStrip_->resetFilterThumbnailImage(pageIndex); }
    // The page's watermark drawn over its filtered picture into the record; a page without one leaves it.
    void recordWaterMarkOverlayImageToDisk(uint32_t pageIndex) {
        filterStrip_->recordWaterMarkOverlayImageToDisk(pageIndex);
    }
    void showHudViewForView(const std::shared_ptr<ui::View>& view) { filterStrip_->showHudViewForView(view); }
    void hideHudViewForView(const ui::View& view) { filterStrip_->hideHudViewForView(view); }
    void horTableViewDidSelectCellAtIndex(KNHorTableView& tableView, int index) {
        filterStrip_->horTableViewDidSelectCellAtIndex(tableView, index);
    }

    // --- Watermark, crop and people tags
    static constexpr double kTagButtonWidth = KNImageEditTags::kTagButtonWidth;
    static constexpr double kWaterMarkEditShortSide = KNImageEditWaterMark::kWaterMarkEditShortSide;
    // No watermark on a head photo.
    bool isSurportWatermark() const override { return !isHeadMode(); }
    // Long side over short side beyond 4:3 (by more than 0.01): the photo is cropped before a watermark.
    static bool imageNeedCutToAddWaterMark(const gfx::ImagePtr& image) {
        return KNImageEditWaterMark::imageNeedCutToAddWaterMark(image);
    }
    // Upright and stretched so that its short side is 640.
    static gfx::ImagePtr imageScaleToWaterMarkUse(const gfx::ImagePtr& image) {
        return KNImageEditWaterMark::imageScaleToWaterMarkUse(image);
    }
    // The crop frame: 320 x 320 for a nearly square photo, else 320 wide and 240 or 426.6667 high.
    static gfx::Size calculateWaterMarkCropSize(const gfx::ImagePtr& image) {
        return KNImageEditWaterMark::calculateWaterMarkCropSize(image);
    }
    // Selected exactly when the page shown has a watermark.
    void setWaterMarkButtonSelectOrNot() override;
    static constexpr double kWaterMarkFadeDuration = KNImageEditWaterMark::kWaterMarkFadeDuration;
    // The watermark button: the watermark editor over the sharp, turned photo, through the crop screen first
    // when the photo is much longer than 4:3.
    void onClickWaterMarkButton() override { waterMark_->onClickWaterMarkButton(); }
    void showCropImageViewController() { waterMark_->showCropImageViewController(); }
    void showWaterMarkEditViewController(const gfx::ImagePtr& image) {
        waterMark_->showWaterMarkEditViewController(image);
    }
    // The page's buttons fade out and the strip goes down; the block hears whether the fade finished.
    void prepareInterfaceForWaterMarkEdit(std::function<void(bool finished)> completion) {
        waterMark_->prepareInterfaceForWaterMarkEdit(std::move(completion));
    }
    void recoverInterfaceFromWaterMarkEdit() { waterMark_->recoverInterfaceFromWaterMarkEdit(); }
    void resetViewAlphaForWatermarkEdit(double alpha) override;
    // The watermark over the page's picture, taking no touches; none removes it.
    static void addWaterMarkBasePageView(const std::shared_ptr<KNWaterMarkBasePageView>& watermark,
                                         KNZoomingScrollView& page) {
        KNImageEditPages::addWaterMarkBasePageView(watermark, page);
    }
    void addWaterMarkBasePageViewToCurrentPage(const std::shared_ptr<KNWaterMarkBasePageView>& watermark) {
        pages_->addWaterMarkBasePageViewToCurrentPage(watermark);
    }
    // Some record has the chicken seal.
    bool isUsedChickenWaterMark() const;
    // The words of the last record whose chicken seal says something other than its default; empty without.
    std::string editedChickenWords() const;
    // The part of the label's text that shows in it; none for an empty label.
    static std::optional<std::string> truncatedTextFromLabel(const ui::Label& label);
    // The watermark editor or the crop screen's stack while either shows.
    const std::shared_ptr<ui::ViewController>& waterMarkScreen() const { return waterMark_->screen(); }
    const std::shared_ptr<ui::Button>& goToTagButton() const { return tags_->button(); }
    // The entrance shows whether the page shown has tags.
    void setTagButtonImage() { tags_->setTagButtonImage(); }
    // The people-tag editor over the picture as shown; its list becomes the page's.
    void goToTagButtonAction() { tags_->goToTagButtonAction(); }
    void tagViewControllerDidFinishTagFriend(const base::Array& tags) {
        tags_->tagViewControllerDidFinishTagFriend(tags);
    }
    const std::shared_ptr<KVFeatureIntroView>& featureView() const { return tags_->featureView(); }
    // The tag introduction gone, the watermark one follows once.
    void featureDidHide() { tags_->featureDidHide(); }
    // A tap on the watermark introduction: it goes, and over the watermark button the watermark editor opens.
    void hideFeature(ui::TapGestureRecognizer& tap) { tags_->hideFeature(tap); }

    // --- The parts
    KNBaseViewController& screen() override { return *this; }
    KNImageEditPages& pages() override { return *pages_; }
    KNImageEditFilterStrip& filterStrip() override { return *filterStrip_; }
    KNImageEditWaterMark& waterMark() { return *waterMark_; }

    // --- Delegates
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void zoomingScrollViewGotSingleTap(KNZoomingScrollView& page, gfx::Point point) {
        pages_->zoomingScrollViewGotSingleTap(page, point);
    }
    // Pressing a page shows it unfiltered until the finger lifts.
    void zoomingScrollViewLongPressGestureBegin(KNZoomingScrollView& page) {
        pages_->zoomingScrollViewLongPressGestureBegin(page);
    }
    void zoomingScrollViewLongPressGestureEnded(KNZoomingScrollView& page) {
        pages_->zoomingScrollViewLongPressGestureEnded(page);
    }
    void loadingImageForKNZoomingScrollView(KNZoomingScrollView& page) {
        pages_->loadingImageForKNZoomingScrollView(page);
    }
    void loadingHDImageForKNZoomingScrollView(KNZoomingScrollView& page) {
        pages_->loadingHDImageForKNZoomingScrollView(page);
    }

private:
    std::shared_ptr<KNFilterEffectRecord> recordForKey(const std::string& key) const;
    void setCurrentPageIndex(uint32_t index);
    void judgeToTileAllVisiblePages();
    void judgeToTileHDImage();
    void refreshPageLabel();
    // The whole window, the status bar's strip too: a stack presented below the status bar leaves it out.
    void coverWindow();
    void uncoverWindow();
    std::shared_ptr<ui::Button> toolBarAdditionButton(const std::string& title, const std::string& image,
                                                      const std::string& highlighted, int tag);
    std::weak_ptr<KNImageEditViewController> weakSelf();
    void observeActivity();
    uint32_t pageOfAsset(const base::Value& asset) const;

    std::weak_ptr<KNImageEditViewControllerDelegate> delegate_;
    std::vector<base::Value> assetsArray_;
    std::vector<base::Value> selectedAssetsArray_;
    // Records arrived as values stay values until a page asks for them.
    base::Dictionary recordValues_;
    std::map<std::string, std::shared_ptr<KNFilterEffectRecord>> records_;
    std::map<std::string, std::shared_ptr<KNFilterEffectRecord>> tempCacheRecords_;
    int32_t pickerType_ = 0;
    bool hideTagButton_ = false;
    uint32_t currentPageIndex_ = kNoPage;
    uint32_t lastPageIndex_ = kNoPage;
    uint32_t roundPageIndex_ = kNoPage;
    uint32_t roundHDPageIndex_ = kNoPage;
    bool viewFirstLoading_ = false;

    std::shared_ptr<ui::ScrollView> pageScrollView_;
    std::shared_ptr<KNImagePickerToolBar> toolBar_;
    std::shared_ptr<ui::Button> selectButton_;
    std::shared_ptr<ui::Label> pageLabel_;
    std::shared_ptr<ui::Button> rotateButton_;
    std::shared_ptr<KVAlertView> alertView_;
    // Where the stack sat before the editor took the window for it.
    std::optional<gfx::Rect> coveredStackFrame_;
    base::ObserverToken resignObserver_;
    base::ObserverToken activeObserver_;

    // The parts.
    std::shared_ptr<KNImageEditPages> pages_;
    std::shared_ptr<KNImageEditFilterStrip> filterStrip_;
    std::shared_ptr<KNImageEditWaterMark> waterMark_;
    std::shared_ptr<KNImageEditTags> tags_;
};
