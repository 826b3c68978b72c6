#pragma once
// The client's own album grid: the photos of one group of the device's photo library, newest first, four to a
// row under one header per local day, 60 at a time as the member scrolls down. A tap selects a photo, up to
// nine (the tenth says "最多只能选择9张照片"); a head-image or one-photo picker keeps one. The selection lives
// across pages and groups; the title bar's button switches group through the group list (which then loads at
// once), the bottom bar counts the selection and confirms it into the paged photo editor, pushed on the
// picker's stack; what the editor hands back (or, for a caller that wants the photos at once, the selection
// itself) goes to the picker navigation controller around the grid as a media-info dictionary: the selected
// photos ("KNImagePickerControllerALAssets", as the publisher takes them), the edited files and the edit
// records, without the records of photos no longer selected (their files deleted).
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/ImageEditing/KNAlbumPickerController.h"
#include "KNClasses/Floors/ImageEditing/KNAssetsGridView.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditViewController.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerRemindView.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerTitleBar.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerToolBar.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "platform/base/Value.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The navigation controller around the grid, which hears how the pick ends.
class KNAssetsControllerHost {
public:
    virtual ~KNAssetsControllerHost() = default;
    virtual void assetsControllerFinishPickedAssets(const base::Value& info) = 0;
    // Cancelled; the edit records made meanwhile come along.
    virtual void assetsControllerFailPick(const base::Dictionary& records) = 0;
};

class KNAssetsController : public KNBaseViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public KNAssetsGridViewDelegate {
public:
    static constexpr unsigned kPageLength = 60;
    static constexpr unsigned kMaxNumberOfAssetsPick = 9;
    static constexpr int kItemsPerRow = 4;
    static constexpr double kHeaderHeight = 24;
    static constexpr double kNextPageDistance = 100;
    static constexpr std::string_view kHeadTitle = "修改头像";
    // Several photos for a post; a head image; one photo.
    static constexpr int32_t kPickerTypePhotos = 0;
    static constexpr int32_t kPickerTypeHead = 1;
    static constexpr int32_t kPickerTypeOnePhoto = 2;

    KNAssetsController();
    ~KNAssetsController() override;

    // Starts over on the group's newest page; none shows the no-photos hint.
    void setAssetsGroup(std::optional<device::PhotoGroup> group);
    // The same, loading pages of the given length (the whole group after a switch).
    void setAssetsGroupWithPageLength(std::optional<device::PhotoGroup> group, unsigned pageLength);
    const std::optional<device::PhotoGroup>& assetsGroup() const { return assetsGroup_; }
    const std::string& assetGroupPersistentID() const { return assetGroupPersistentID_; }
    // The library's refusal: the access hint (-3311 and -3312) or the read-error hint, the bars off.
    void setAssetsLibraryError(int error);
    void configToShowNonPhotosRemindView();

    int32_t pickerType() const { return pickerType_; }
    void setPickerType(int32_t type) { pickerType_ = type; }
    bool needimmediateReturn() const { return needimmediateReturn_; }
    void setNeedimmediateReturn(bool value) { needimmediateReturn_ = value; }
    // The camera button, which a picker that returns at once hides unless asked.
    bool shouldShowLeftButton() const { return shouldShowLeftButton_; }
    void setShouldShowLeftButton(bool value);
    // The camera opens as the grid first shows (a caller's camera entry).
    bool needShowCameraWhenApear() const { return needShowCameraWhenApear_; }
    void setNeedShowCameraWhenApear(bool value) { needShowCameraWhenApear_ = value; }
    // The editor offers no people tags (a chat's or a group's picture).
    void setHideTagButton(bool value) { hideTagButton_ = value; }
    // In selection order.
    const std::vector<device::PhotoAsset>& selectedAssets() const { return selectedAssets_; }
    void setSelectedAssets(std::vector<device::PhotoAsset> assets);
    const base::Dictionary& filterEffectRecordDictionary() const { return filterEffectRecordDictionary_; }
    void setFilterEffectRecordDictionary(base::Dictionary records) {
        filterEffectRecordDictionary_ = std::move(records);
    }

    // The next 60 photos (older ones), unless everything is loaded or a page is loading.
    void loadingNextPageAssets();
    int32_t currentLoadingPageIndex() const { return currentLoadingPageIndex_; }
    const std::vector<std::shared_ptr<KNAssetsGridView>>& gridViewArray() const { return gridViewArray_; }
    const std::vector<std::vector<std::shared_ptr<KNAssetsGridView>>>& sessionsArray() const { return sessionsArray_; }
    // A day header's text: "yyyy年MM月dd日 EE" in local time.
    static std::string stringForDate(double secondsSince1970);

    // The media information of the selection; see the class comment.
    base::Value buildReturnMediaInfo();
    // The camera button: a shot is saved to the library as taken (with its metadata) and edited as the photo
    // saved there, chosen after the others; a caller that wants the shot at once gets its bytes.
    void knImageToolBarClickLeftButton(KNImagePickerToolBar& bar);
    // The editor over the selection (for a head or one-photo picker, the last selected photo alone).
    void pushEditImageViewController();
    const std::shared_ptr<KNImageEditViewController>& imageEditViewController() const { return editor_; }
    void knImageEditViewControllerDidFinishPickingMediaWithInfo(KNImageEditViewController& editor,
                                                                const base::Value& info);
    void knImageEditViewControllerDidCancel(KNImageEditViewController& editor);
    void pickAlbumFromLibrary();
    void clickCancelItem();
    void showPickedMaxAlertView();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void kelvorViewDidUnload() override;

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<KNImagePickerToolBar>& toolBar() const { return toolBar_; }
    const KNImagePickerTitleBar& titleBar() const { return titleBar_; }
    const std::shared_ptr<ui::Button>& moreButton() const { return moreButton_; }
    const std::shared_ptr<KNImagePickerRemindView>& locationRemindView() const { return locationRemindView_; }
    const std::shared_ptr<KNImagePickerRemindView>& nonPhotosRemindView() const { return nonPhotosRemindView_; }
    const std::shared_ptr<KVAlertView>& alertView() const { return alertView_; }
    const std::shared_ptr<KNAlbumPickerController>& albumPickerController() const { return albumPickerController_; }

    // --- Table
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    // --- Grid views and bars
    bool knAssetsGridViewCanSelect(KNAssetsGridView& view) override;
    void knAssetsGridViewWillChangeSelectionState(KNAssetsGridView& view) override;
    void knAssetsGridViewDidChangeSelectionState(KNAssetsGridView& view, bool selected) override;
    void knImageToolBarClickRightButton(KNImagePickerToolBar& bar);

private:
    // Hears the tool bar and the editor for the grid, which it holds weakly.
    class Listener;
    std::shared_ptr<Listener> listener();
    void configForFirstLoading();
    void loadAssets(unsigned pageLength);
    void endOfPage(unsigned pageLength);
    void refreshSessionsArray();
    // The selection as the editor and the publisher take photos; a photo whose file went is left out.
    std::vector<base::Value> pickedAssets() const;
    // Takes over what the editor kept: its selection and its records.
    void takeEditorState(const KNImageEditViewController& editor);
    // False when no shot came (no camera, or the camera gave none).
    bool takePhoto();
    void chooseForEditing(const device::PhotoAsset& asset);
    void closeEditor();
    void reloadData();
    void judgeToLoadingNextPage(ui::ScrollView& scrollView);
    void configToShowLocationRemindView();
    std::vector<std::shared_ptr<KNAssetsGridView>> gridViewArrayForRow(const ui::IndexPath& indexPath) const;
    double itemGap() const;

    std::optional<device::PhotoGroup> assetsGroup_;
    std::string assetGroupPersistentID_;
    int assetsLibraryError_ = 0;
    int32_t pickerType_ = kPickerTypePhotos;
    bool needimmediateReturn_ = false;
    bool shouldShowLeftButton_ = false;
    bool needShowCameraWhenApear_ = false;
    bool hideTagButton_ = false;
    std::vector<device::PhotoAsset> selectedAssets_;
    base::Dictionary filterEffectRecordDictionary_;

    unsigned pageLength_ = kPageLength;
    unsigned countOfAssetsLoaded_ = 0;
    size_t assetCount_ = 0;
    int32_t currentLoadingPageIndex_ = -1;
    bool isCureentPageLoading_ = false;
    std::vector<std::shared_ptr<KNAssetsGridView>> gridViewArray_;
    std::vector<std::shared_ptr<KNAssetsGridView>> currentLoadingGridViewArray_;
    std::vector<std::vector<std::shared_ptr<KNAssetsGridView>>> sessionsArray_;

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<KNImagePickerToolBar> toolBar_;
    KNImagePickerTitleBar titleBar_;
    std::shared_ptr<ui::Button> moreButton_;
    std::shared_ptr<KNImagePickerRemindView> locationRemindView_;
    std::shared_ptr<KNImagePickerRemindView> nonPhotosRemindView_;
    std::shared_ptr<KVAlertView> alertView_;
    std::shared_ptr<KNAlbumPickerController> albumPickerController_;
    std::shared_ptr<KNImageEditViewController> editor_;
    std::shared_ptr<Listener> listener_;
};
