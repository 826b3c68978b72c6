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
// The screen: main thread only; pictures are read on the global queue under each record's lock.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Components/Widgets/KNHorTableView.h"
#include "KNClasses/Floors/Components/Widgets/KNHorTableViewDelegate.h"
#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "KNClasses/Floors/ImageEditing/KNFilter.h"
#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"
#include "KNClasses/Floors/ImageEditing/KNImageCropViewController.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerToolBar.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkEditViewController.h"
#include "KNClasses/Floors/ImageEditing/KNZoomingScrollView.h"
#include "KNClasses/Floors/Settings/Intro/KVFeatureIntroView.h"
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
                                  public KNZoomingScrollViewDelegate,
                                  public KNImagePickerToolBarDelegate,
                                  public KNHorTableViewDelegate,
                                  public KNImageCropViewControllerDelegate,
                                  public KNWaterMarkEditViewControllerDelegate,
                                  public FeatureIntroDelegate {
public:
    static constexpr std::string_view kClassName = "KNImageEditViewController";
    static constexpr uint32_t kNoPage = 2147483647;
    static constexpr int kPagerTag = 10001;
    static constexpr int kWaterMarkButtonTag = 1001;
    static constexpr int kFilterButtonTag = 1002;
    static constexpr int kPageTagBase = 2000;
    static constexpr size_t kMaxRecycledPages = 10;
    static constexpr double kPageGap = 20;
    static constexpr double kHeadCropSide = 320;
    static constexpr int32_t kPickerTypeHead = 1;
    static constexpr std::string_view kDeleteTitle = "是否删除这张照片？";
    static constexpr std::string_view kHeadConfirmTitle = "确定修改头像吗?";
    static constexpr std::string_view kPopShowNotification = "kKNNotifyMessagePopShow";

    static constexpr int highQualityMaxLength() { return 1024; }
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
    bool isHeadMode() const { return pickerType_ == kPickerTypeHead; }
    bool hideTagButton() const { return hideTagButton_; }
    void setHideTagButton(bool hide) { hideTagButton_ = hide; }
    // Clamped; before the view exists only stored.
    void setInitialPageIndex(int64_t index);
    uint32_t currentPageIndex() const { return currentPageIndex_; }

    size_t numberOfPhotos() const;
    std::optional<base::Value> assetOfPageIndex(uint32_t index) const;
    uint32_t limitPageIndex(int64_t index) const;
    std::string keyForFilterEffectAtPageIndex(uint32_t index) const;
    // The page's record, made (and counted as this editor's) when there is none.
    std::shared_ptr<KNFilterEffectRecord> effectRecordFromCachDictionaryAtPageIndex(uint32_t index);
    const std::map<std::string, std::shared_ptr<KNFilterEffectRecord>>& tempCacheRecordsDictionary() const {
        return tempCacheRecords_;
    }

    // --- Pager
    gfx::Rect frameForPagingScrollView() const;
    gfx::Rect frameForPageAtIndex(uint32_t index) const;
    uint32_t computeNewCurrentPageIndex() const;
    void tileAllVisiblePages();
    bool isDisplayingPageForIndex(uint32_t index) const;
    std::shared_ptr<KNZoomingScrollView> zoomingPageIndex(uint32_t index) const;
    const std::set<std::shared_ptr<KNZoomingScrollView>>& visiblePages() const { return visiblePages_; }
    size_t recycledPageCount() const { return recycledPages_.size(); }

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

    const std::shared_ptr<ui::ScrollView>& pageScrollView() const { return pageScrollView_; }
    const std::shared_ptr<KNImagePickerToolBar>& toolBar() const { return toolBar_; }
    const std::shared_ptr<ui::Label>& pageLabel() const { return pageLabel_; }
    const std::shared_ptr<ui::Button>& selectButton() const { return selectButton_; }
    const std::shared_ptr<ui::Button>& rotateButton() const { return rotateButton_; }
    std::shared_ptr<ui::Button> waterMarkButton() const;
    std::shared_ptr<ui::Button> filterButton() const;
    const std::shared_ptr<KVAlertView>& alertView() const { return alertView_; }
    // Shows or lets show again the send-queue strip and the message pop-ups.
    static void setNotifyWindowHidden(bool hidden);

    // --- Filter strip: one preview cell per effect under the pages, the unfiltered photo first
    static constexpr double kHorTableViewHeight = 98;
    static constexpr double kFilterCellWidth = 67;
    static constexpr double kStripSlideDuration = 0.35;
    static constexpr std::string_view kFilterSampleImage = "imagepicker_editor_thumbnail_original";
    static constexpr std::string_view kProcessingText = "正处理...";
    // Where the previews of every effect are kept for all members, rendered once per client version.
    static std::filesystem::path documentForFilterImagePersist();
    // The effect's name and the client version, in that folder (made when missing).
    std::filesystem::path filterImagePersistPathFilterIndex(size_t index) const;
    // The tallest picture handed to the filter engine: less on the oldest handsets.
    static double maxHeightForGPUFilterProcess();
    KNFilter& filter() const { return *filter_; }
    const base::DispatchQueue& processSampleEffectOperationQueue() const { return previewQueue_; }
    const std::shared_ptr<ui::ImageView>& horTableViewBgView() const { return horTableViewBgView_; }
    const std::shared_ptr<KNHorTableView>& horTableView() const { return horTableView_; }
    bool isHorTableViewVisible() const;
    void pushUpHorTableView();
    void pullDownHorTableView();
    // The filter button and a tap on a page.
    void showFilterListView();
    // The strip marks the effect of the page shown and scrolls it to the middle.
    void loadingHorTableViewOriginPreview();
    // Renders the previews in the background when a file of this version is missing or unreadable.
    void processSampleEffect();
    // The effect over the page's sharp picture on a worker, turned as the page is; kept in its record.
    void transformCurrentImageToFilterImage(int32_t effect, uint32_t pageIndex);
    // One rendering at a time; the picture itself for index 0 or when the engine gives nothing.
    gfx::ImagePtr filteredImage(const gfx::ImagePtr& image, int32_t effect);
    // The small picture the publisher's strip shows: the watermarked photo, else the library's thumbnail
    // with the effect and the turn.
    void resetFilterThumbnailImage(uint32_t pageIndex);
    // The page's watermark drawn over its filtered picture into the record; a page without one leaves it.
    void recordWaterMarkOverlayImageToDisk(uint32_t pageIndex);
    void showHudViewForView(const std::shared_ptr<ui::View>& view);
    void hideHudViewForView(const ui::View& view);

    int numberOfCellInHorTableView(KNHorTableView& tableView) override;
    std::shared_ptr<ui::View> horTableViewCellForIndex(KNHorTableView& tableView, int index) override;
    void horTableViewDidSelectCellAtIndex(KNHorTableView& tableView, int index) override;
    double horTableViewWidthForIndexRow(KNHorTableView& tableView, int index) override;

    // --- Watermark, crop and people tags
    static constexpr double kTagButtonWidth = 42;
    static constexpr double kWaterMarkEditShortSide = 640;
    // No watermark on a head photo.
    bool isSurportWatermark() const { return !isHeadMode(); }
    // Long side over short side beyond 4:3 (by more than 0.01): the photo is cropped before a watermark.
    static bool imageNeedCutToAddWaterMark(const gfx::ImagePtr& image);
    // Upright and stretched so that its short side is 640.
    static gfx::ImagePtr imageScaleToWaterMarkUse(const gfx::ImagePtr& image);
    // The crop frame: 320 x 320 for a nearly square photo, else 320 wide and 240 or 426.6667 high.
    static gfx::Size calculateWaterMarkCropSize(const gfx::ImagePtr& image);
    // Selected exactly when the page shown has a watermark.
    void setWaterMarkButtonSelectOrNot();
    static constexpr double kWaterMarkFadeDuration = 0.35;
    // The watermark button: the watermark editor over the sharp, turned photo, through the crop screen first
    // when the photo is much longer than 4:3.
    void onClickWaterMarkButton();
    void showCropImageViewController();
    void showWaterMarkEditViewController(const gfx::ImagePtr& image);
    // The page's buttons fade out and the strip goes down; the block hears whether the fade finished.
    void prepareInterfaceForWaterMarkEdit(std::function<void(bool finished)> completion);
    void recoverInterfaceFromWaterMarkEdit();
    void resetViewAlphaForWatermarkEdit(double alpha);
    // The watermark over the page's picture, taking no touches; none removes it.
    static void addWaterMarkBasePageView(const std::shared_ptr<KNWaterMarkBasePageView>& watermark,
                                         KNZoomingScrollView& page);
    void addWaterMarkBasePageViewToCurrentPage(const std::shared_ptr<KNWaterMarkBasePageView>& watermark);
    // Some record has the chicken seal.
    bool isUsedChickenWaterMark() const;
    // The words of the last record whose chicken seal says something other than its default; empty without.
    std::string editedChickenWords() const;
    // The part of the label's text that shows in it; none for an empty label.
    static std::optional<std::string> truncatedTextFromLabel(const ui::Label& label);
    // The watermark editor or the crop screen's stack while either shows.
    const std::shared_ptr<ui::ViewController>& waterMarkScreen() const { return waterMarkScreen_; }
    void knImageCropViewControllerCancel(KNImageCropViewController& screen) override;
    void knImageCropViewControllerCrop(KNImageCropViewController& screen, const gfx::ImagePtr& image) override;
    void knWaterMarkEditViewControllerCancelEdit(KNWaterMarkEditViewController& screen) override;
    void knWaterMarkEditViewControllerFinishEdit(KNWaterMarkEditViewController& screen, const gfx::ImagePtr& image,
                                                 const std::shared_ptr<KNWaterMarkState>& state) override;
    const std::shared_ptr<ui::Button>& goToTagButton() const { return goToTagButton_; }
    // The entrance shows whether the page shown has tags.
    void setTagButtonImage();
    // The people-tag editor over the picture as shown; its list becomes the page's.
    void goToTagButtonAction();
    void tagViewControllerDidFinishTagFriend(const base::Array& tags);
    const std::shared_ptr<KVFeatureIntroView>& featureView() const { return featureView_; }
    // The tag introduction gone, the watermark one follows once.
    void featureDidHide() override;
    // A tap on the watermark introduction: it goes, and over the watermark button the watermark editor opens.
    void hideFeature(ui::TapGestureRecognizer& tap);

    // --- Delegates
    void zoomingScrollViewGotSingleTap(KNZoomingScrollView& page, gfx::Point point) override;
    // Pressing a page shows it unfiltered until the finger lifts.
    void zoomingScrollViewLongPressGestureBegin(KNZoomingScrollView& page) override;
    void zoomingScrollViewLongPressGestureEnded(KNZoomingScrollView& page) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void loadingImageForKNZoomingScrollView(KNZoomingScrollView& page) override;
    void loadingHDImageForKNZoomingScrollView(KNZoomingScrollView& page) override;

private:
    std::shared_ptr<KNFilterEffectRecord> recordForKey(const std::string& key) const;
    void setCurrentPageIndex(uint32_t index);
    void tilePageAtIndex(uint32_t index);
    void judgeToTileAllVisiblePages();
    void judgeToTileHDImage();
    void refreshPageLabel();
    // The whole window, the status bar's strip too: a stack presented below the status bar leaves it out.
    void coverWindow();
    void uncoverWindow();
    // Any thread, under the record's lock: they touch nothing of the screen.
    static void loadingFullScreenImage(const std::shared_ptr<KNFilterEffectRecord>& record, uint32_t index,
                                       const base::Value& asset);
    static void loadingHDImage(const std::weak_ptr<KNImageEditViewController>& weak,
                               const std::shared_ptr<KNFilterEffectRecord>& record, uint32_t index,
                               const base::Value& asset);
    // The page of that index, when it still shows it.
    void showOnPage(uint32_t index, const gfx::ImagePtr& image);
    std::shared_ptr<ui::Button> toolBarAdditionButton(const std::string& title, const std::string& image,
                                                      const std::string& highlighted, int tag);
    std::weak_ptr<KNImageEditViewController> weakSelf();
    void buildHorTableView();
    void buildTagButton();
    void observeActivity();
    void closeTagEditor();
    static void innerProcessSampleEffect(const std::weak_ptr<KNImageEditViewController>& weak,
                                         const gfx::ImagePtr& sample, const std::vector<std::filesystem::path>& files,
                                         KNFilter& filter);
    static gfx::ImagePtr filteredImageWith(KNFilter& filter, const gfx::ImagePtr& image, int32_t effect);
    // The filtered picture with the watermark drawn over all of it, written at once; nothing without one.
    static void composeWaterMark(KNFilterEffectRecord& record, const gfx::ImagePtr& overlay);
    // The caller holds the record's lock; `asset` is the page's, read on the main thread.
    static void resetThumbnailOfRecord(KNFilterEffectRecord& record, const std::optional<base::Value>& asset,
                                       KNFilter& filter);
    uint32_t pageOfAsset(const base::Value& asset) const;
    // The sharp picture of the page, loaded at once when neither memory nor disk has it.
    gfx::ImagePtr originImageLoadingNow(const std::shared_ptr<KNFilterEffectRecord>& record, uint32_t index);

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
    std::set<std::shared_ptr<KNZoomingScrollView>> visiblePages_;
    std::vector<std::shared_ptr<KNZoomingScrollView>> recycledPages_;
    std::shared_ptr<KNImagePickerToolBar> toolBar_;
    std::shared_ptr<ui::Button> selectButton_;
    std::shared_ptr<ui::Label> pageLabel_;
    std::shared_ptr<ui::Button> rotateButton_;
    std::shared_ptr<KVAlertView> alertView_;

    std::shared_ptr<KNFilter> filter_ = std::make_shared<KNFilter>();
    base::DispatchQueue previewQueue_ = base::DispatchQueue::createSerial("filterpreview");
    // A newer request makes the queued preview runs void.
    std::shared_ptr<std::atomic<uint64_t>> previewRequest_ = std::make_shared<std::atomic<uint64_t>>(0);
    std::shared_ptr<ui::ImageView> horTableViewBgView_;
    std::shared_ptr<KNHorTableView> horTableView_;
    std::shared_ptr<ui::Button> goToTagButton_;
    std::shared_ptr<ui::ViewController> tagEditor_;
    std::shared_ptr<ui::ViewController> waterMarkScreen_;
    std::shared_ptr<KVFeatureIntroView> featureView_;
    // Where the stack sat before the editor took the window for it.
    std::optional<gfx::Rect> coveredStackFrame_;
    base::ObserverToken resignObserver_;
    base::ObserverToken activeObserver_;
};
