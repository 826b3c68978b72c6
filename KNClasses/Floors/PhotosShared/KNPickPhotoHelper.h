#pragma once
// Picks one photo for a screen: from the camera (source 1), or from the photo library (source 0) in the
// client's own picker, where the member chooses it (albums, grid, cancel); passes it through the single-photo
// editor on the picker's own stack (crop, turn, quality, album; not for upload type 2, nor while the photos are
// not installed), and tells its delegate the picture with its information (the photo's metadata, "photogettype"
// and the editor's entries), or that the member cancelled. A camera photo is also saved to the library with its
// metadata. While the picker shows, the send strip and the message pop-ups stay away.
//
// Main thread only. The helper must live until its delegate was told.

#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"
#include "KNClasses/Floors/PhotosShared/KNEditPhotoEditing.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KNPickPhotoHelperDelegate {
public:
    virtual ~KNPickPhotoHelperDelegate() = default;
    virtual void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) = 0;
    virtual void pickPhotoCanceled() {}
};

class KNPickPhotoHelper : public std::enable_shared_from_this<KNPickPhotoHelper>,
                          public KNEditPhotoFinishDelegate,
                          public KNImagePickerControllerDelegate {
public:
    static constexpr int32_t kSourceLibrary = 0;
    static constexpr int32_t kSourceCamera = 1;
    static constexpr std::string_view kUserComment = "xml_user_comment";

    // initWithType:
    explicit KNPickPhotoHelper(int32_t uploadType) : uploadType_(uploadType) {}
    // initWithAlbumId:withAlbumName: an upload into that album unless the member chooses another.
    KNPickPhotoHelper(std::string albumId, std::string albumName)
        : uploadType_(KNEditPhotoEditing::kUploadNormal), albumId_(std::move(albumId)),
          albumName_(std::move(albumName)) {}

    void setDelegate(std::weak_ptr<KNPickPhotoHelperDelegate> delegate) { delegate_ = std::move(delegate); }
    // The screen whose navigation controller presents the picker; the application's root stack without one.
    void setParentViewContrller(std::weak_ptr<ui::ViewController> parent) { parent_ = std::move(parent); }
    void pickPhotoWithSoureType(int32_t sourceType);
    int32_t uploadType() const { return uploadType_; }
    int32_t sourceType() const { return sourceType_; }

    // The picker's answer: the picture with the picker's information ("UIImagePickerControllerMediaType",
    // "UIImagePickerControllerMediaMetadata", "UIImagePickerControllerReferenceURL").
    void imagePickerControllerDidFinishPickingMediaWithInfo(const gfx::ImagePtr& image, const base::Value& info);
    void imagePickerControllerDidCancel();
    // --- KNEditPhotoFinishDelegate
    void editPhotoFinished(const gfx::ImagePtr& image, const base::Dictionary& photoInfoDic) override;
    // --- The library picker's answers
    void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker,
                                                              const base::Value& info) override;
    void knImagePickerControllerDidCancel(KNImagePickerController& picker) override;

    // The editor (made on first use) and the picker's stack while it shows.
    std::shared_ptr<ui::ViewController> editPhotoController();
    const std::shared_ptr<ui::NavigationController>& imagePickerController() const { return picker_; }
    const base::Dictionary& photoInfoDic() const { return photoInfoDic_; }

private:
    void presentPicker(std::shared_ptr<ui::NavigationController> picker);
    void answer(std::optional<base::Bytes> bytes);
    void parseImage(const base::Value& info);
    void writeExif();
    void dismissPicker(bool animated);
    static void setNoticeWindowsHidden(bool hidden);

    int32_t uploadType_;
    int32_t sourceType_ = kSourceLibrary;
    std::string albumId_;
    std::string albumName_;
    std::weak_ptr<KNPickPhotoHelperDelegate> delegate_;
    std::weak_ptr<ui::ViewController> parent_;
    std::shared_ptr<ui::NavigationController> picker_;
    bool onAppStack_ = false;
    std::shared_ptr<ui::ViewController> editor_;
    base::Dictionary photoInfoDic_;
    // The picked photo's bytes as the picker gave them, for the library copy of a camera photo.
    base::Bytes pickedBytes_;
    base::SequenceChecker sequence_;
};
