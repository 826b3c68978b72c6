#pragma once
// The cover editor of the signed-in account's own public page: the cover sheet offers the camera (when the
// phone has one) and the library. The camera half of the editor's bar shows the live camera inside the cover
// with a shutter button; a still (or a library picture at least 399 x 320) goes upright, at most 1024 pixels
// on its longer side, into the cover to be dragged under the head picture on the bar's positioning half, and
// "使用" uploads the part shown with "photos/uploadCover". While it is open the screen gives the cover the
// whole view (no bar, no swipe-back, no scrolling) and in-app message pop-ups are held back.
//
// Main thread only; a still is decoded, turned and saved to the album off it.

#include "KNClasses/Home/UserHome/KNUserHomeCoverEditor.h"

#include "platform/base/NotificationCenter.h"
#include "platform/device/Camera.h"
#include "platform/ui/CaptureVideoPreviewLayer.h"

#include <functional>
#include <memory>
#include <string>

// What the page's screen does around its cover editor.
class KNNPublicPageCoverHost : public CoverUpdateDelegate {
public:
    // The editor opened (the screen gives the cover the whole view) or closed (all back as it was).
    virtual void coverEditingChanged(bool editing) = 0;
    // The header follows a cover frame.
    virtual void layoutSubviews(const gfx::Rect& coverFrame) = 0;
};

class KNNPublicPageCoverEditor final : public KNUserHomeCoverEditor {
public:
    static constexpr double kCoverHeight = 246;
    static constexpr int kMinWidth = 399;
    static constexpr int kMinHeight = 320;
    static constexpr int kMaxSide = 1024;
    static constexpr std::string_view kPopShowNotification = "kKNNotifyMessagePopShow";

    static std::shared_ptr<KNNPublicPageCoverEditor> create(std::shared_ptr<KVUICover> shown,
                                                            std::weak_ptr<ui::View> host,
                                                            std::weak_ptr<KNNPublicPageCoverHost> screen);
    KNNPublicPageCoverEditor(std::shared_ptr<KVUICover> shown, std::weak_ptr<ui::View> host,
                             std::weak_ptr<KNNPublicPageCoverHost> screen);
    ~KNNPublicPageCoverEditor() override;

    void editCover() override;
    // A library picture: refused below 399 wide or 320 high (the picker stays), else placed to be dragged.
    void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) override;
    void pickPhotoCanceled() override { photoHelper_.reset(); }

    // The camera inside the cover: photo preset where the session takes it, automatic flash where the
    // camera has one, an aspect-fit preview.
    void setupCaptureSession();
    // The shutter: a flash over the cover, the still taken, the bar on its positioning half.
    void takePhoto();
    // A still's JPEG placed in the cover (off the main thread); nothing present only lets the picture move.
    void changeposition(std::optional<base::Bytes> jpeg);
    // Back to the camera, or closes the editor for a library picture.
    void repTakePhoto();
    // The bar's positioning half (true) or its camera half.
    void changePositionWithAnimition(bool positioning);
    void usePhotoAsCover() override;
    void cancelAction() { cancelCoverPhoto(false); }
    void cancelCoverPhoto(bool used) override;

    // Upright, longer side at most 1024 pixels; a camera still's pixels are first taken as turned right.
    static gfx::ImagePtr scaleAndRotateImage(const gfx::ImagePtr& image);
    static gfx::ImagePtr cameraScaleAndRotateImage(const gfx::ImagePtr& image);

    bool isEditCover() const { return isEditCover_; }
    int photoStation() const { return photoStation_; }
    int photoType() const { return photoType_; }
    const std::string& coverUploadCallId() const { return coverUploadCallId_; }
    const std::shared_ptr<device::CaptureSession>& session() const { return session_; }
    const std::shared_ptr<ui::CaptureVideoPreviewLayer>& previewLayer() const { return preLayer_; }
    const std::shared_ptr<ui::View>& bar() const { return bar_; }
    const std::shared_ptr<ui::Button>& cameraButton() const { return cameraButton_; }
    const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<KNPickPhotoHelper>& photoHelper() const { return photoHelper_; }

protected:
    void creatCoverChangeView() override;

private:
    void placePicture(const gfx::ImagePtr& picture);
    void upLoadCover();
    void upCoverResult(const base::Value& info);
    void releaseCamera();

    std::weak_ptr<KNNPublicPageCoverHost> screen_;
    std::shared_ptr<device::CaptureSession> session_;
    std::shared_ptr<device::StillImageOutput> newStillImageOutput_;
    std::shared_ptr<ui::CaptureVideoPreviewLayer> preLayer_;
    std::shared_ptr<ui::View> bar_;
    std::shared_ptr<ui::Button> cameraButton_;
    std::shared_ptr<ui::Button> cancelButton_;
    std::string coverUploadCallId_;
    base::ObserverToken uploadObserver_;
    int photoType_ = 0;
    bool isEditCover_ = false;
};
