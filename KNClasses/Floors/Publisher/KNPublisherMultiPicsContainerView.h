#pragma once
// The multi-photo panel that the publisher's bottom bar slides in under an editor: the strip of selected
// photos with its add button (nine at most) over two settings rows, the target album ("上传相册:") and high
// quality ("高清图片:"). It keeps the selection as the editor's media information (a dictionary under the
// keys below), adds the album and quality to it, remembers both per signed-in member, and reports every change
// through its two blocks.
//
// Its class operations send a selection (the pipeline renders every photo on background queues, writes an
// upload file and a thumbnail per photo into the picker cache and hands them to the photo uploads), read
// photo metadata and delete a selection's rendered edit files.
//
// Main thread only, except the pipeline's own jobs.

#include "KNClasses/Floors/ImageEditing/KNImageEditViewController.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerMultiSelectView.h"
#include "KNClasses/Floors/PhotosShared/KNNetworkAlbumPicking.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/base/Value.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Keys the publisher adds to the picker's media information.
inline constexpr std::string_view kKNMultiPicsAlbumId = "KNPublisherMultiPicsContainerViewAlbumId";
inline constexpr std::string_view kKNMultiPicsImageQuality = "KNPublisherMultiPicsContainerViewImageQuality";
inline constexpr std::string_view kKNMultiPicsCaption = "KNPublisherMultiPicsContainerViewCaption";

class KNPublisherMultiPicsContainerView : public KNView,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate,
                                          public KNNetWorkAlbumDidFinishSelectedDelegeate {
public:
    static constexpr size_t kMaxNumberOfAssetsPick = 9;
    static constexpr double kRowHeight = 43;
    static constexpr std::string_view kDefaultAlbumName = "手机相册";
    static constexpr std::string_view kMaxPickedTitle = "最多只能选择%d张照片";
    static constexpr std::string_view kClippedText = "您的照片经过了裁剪,请重新圈人";
    static constexpr std::string_view kHighQualityKey = "kIsHighQuality";
    static constexpr std::string_view kFirstShowKey = "kIsKNPublisherMultiPicsContainerViewFirstShow";
    static constexpr std::string_view kAlbumInfoKey = "kAlbumDicInfo";
    static constexpr std::string_view kAlbumVersionKey = "kAlbumversion";

    // (photo metadata of the selection or null, media information)
    using PickCompletionBlock = std::function<void(const base::Value& photoExifInfo, const base::Value& mediaInfo)>;
    using ChangeImageQualityBlock = std::function<void(bool highQuality)>;

    static std::shared_ptr<KNPublisherMultiPicsContainerView> create(const gfx::Rect& frame);
    explicit KNPublisherMultiPicsContainerView(const gfx::Rect& frame);

    void setParentViewContoller(std::weak_ptr<ui::ViewController> parent) { parent_ = std::move(parent); }
    void setPickerType(int32_t type) { pickerType_ = type; }
    void setPickCompletionBlock(PickCompletionBlock block) { pickCompletionBlock_ = std::move(block); }
    void setChangeImageQualityBlock(ChangeImageQualityBlock block) { changeImageQualityBlock_ = std::move(block); }

    // Takes the selection: its assets, edit records and metadata; the album and quality are added to it.
    void setMediaInfo(base::Value mediaInfo);
    const base::Value& mediaInfo() const { return mediaInfo_; }
    const base::Value& photoExifInfo() const { return photoExifInfo_; }
    const base::Array& selectedAssets() const { return selectedAssets_; }
    void sendSelectedImages();

    // --- Picking (the add button)
    // The platform picker adds one library photo per visit; nine refuse with the limit alert.
    void enterAlbum();
    void knImagePickerControllerDidFinish(base::Value mediaInfo);
    // The own picker's media information: its chosen photos take the place of the strip's library photos.
    void pickerDidFinish(const base::Value& pickerInfo);
    void knImagePickerControllerDidCancel(const base::Value& pickerRecords);
    bool isShowingAsssetOrEditController() const { return isShowingAsssetOrEditController_; }

    // --- Editing (a thumbnail)
    // The photo editor over the hosting screen, on the whole selection and opened at that photo.
    void editPhotoAtIndex(size_t index);
    void knImageEditViewControllerDidFinish(KNImageEditViewController& editor, const base::Value& mediaInfo);
    // Photos the member removed in the editor leave the selection; the editor's own records go.
    void knImageEditViewControllerDidCancel(KNImageEditViewController& editor);

    // --- Album and quality
    // From the album list: {title, aid}.
    void didFinishSelectedAlbum(const std::string& title, int64_t aid);
    void didFinishSelectedAlbum(const KNAlbumItem& album) override { didFinishSelectedAlbum(album.title, album.aid); }
    // The album row: the member's albums to choose from, pushed over the hosting screen.
    void enterNetAlbumList();
    const std::string& albumName() const { return albumName_; }
    const std::optional<std::string>& albumIdString() const { return albumIdString_; }
    const std::shared_ptr<ui::Switch>& highQualityUISwitch() const { return highQualityUISwitch_; }
    void changeHighQuality();

    const std::shared_ptr<KNImagePickerMultiSelectView>& multiSelectView() const { return multiSelectView_; }
    const std::shared_ptr<ui::TableView>& settingTableView() const { return settingTableView_; }

    // --- Class operations
    // The pipeline: returns at once; done (tests) hears on the main thread the new upload queue's id, 0 when no
    // photo could be prepared.
    static void sendSelectImagesWithMediaInfo(const base::Value& mediaInfo,
                                              std::function<void(int64_t queueId)> done = {});
    static base::Dictionary readPhotoInfoFromAsset(const base::Value& asset);
    // The media information of a photo publisher for photos the device's own picker chose, as the photo picker
    // hands its choice over (the info's "KNPublisherViewControllerInfoMediaProperty").
    static base::Value pickedPhotos(const std::vector<base::Bytes>& photos);
    // The metadata of the first asset that has any; null when none has.
    static base::Value readPhotoInfoFromeSelectAssets(const base::Value& assets);
    // {Exif} user comment "xml_user_comment"; nothing without an {Exif} section.
    static void writeExif(base::Dictionary& photoInfo);
    static void deleteDiskImageWithMediaInfo(const base::Value& mediaInfo);
    static void deleteDiskImageWithRecordDic(const base::Value& records);
    // "%.2fM" of the length in mebibytes.
    static std::string formateDataLength(size_t length);
    // Tests bound the photo jobs in flight (0: four per processor) and read the most that ran at once.
    static void setJobLimitForTesting(int limit);
    static int peakJobsInFlightForTesting();

    // --- Table
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView& tableView,
                                                          const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    void changeSkinAction(KCResManager& manager) override;

private:
    void build();
    void selected(size_t index, bool isAdd);
    void showPickedMaxAlertView();
    void toast(std::string_view text);
    void rebuildStrip();
    static std::string memberKey(std::string_view key);
    bool isFirstShowInterface();
    void getIsHighQualityFromUserDefault();
    void saveIsHighQualityToUserDefault();
    std::optional<base::Dictionary> getAlbumInfo();
    void saveAlbumInfo(const base::Dictionary& album);
    void getOldAlbumInfo();

    std::shared_ptr<ui::TableView> settingTableView_;
    std::shared_ptr<KNImagePickerMultiSelectView> multiSelectView_;
    std::shared_ptr<ui::View> lineView_;
    std::shared_ptr<ui::Switch> highQualityUISwitch_;
    std::weak_ptr<ui::ViewController> parent_;
    std::string albumName_{kDefaultAlbumName};
    std::optional<std::string> albumIdString_;
    bool oldIsHighQuality_ = false;
    base::Array selectedAssets_;
    base::Value photoExifInfo_;
    base::Value mediaInfo_;
    base::Value filterEffectRecordDictionary_;
    size_t lastSelectItemIndex_ = 0;
    PickCompletionBlock pickCompletionBlock_;
    ChangeImageQualityBlock changeImageQualityBlock_;
    bool isShowingAsssetOrEditController_ = false;
    // Hears the own photo picker while it is open.
    std::shared_ptr<KNImagePickerControllerDelegate> pickerRelay_;
    // Hears the photo editor while it is open.
    std::shared_ptr<KNImageEditViewControllerDelegate> editorRelay_;
    int32_t pickerType_ = 0;
};
