#pragma once
// A home's cover: read with its crop and effect from "photos/getCover", and on the member's own home changed
// from the cover sheet, in a panel under the cover that gives it the whole screen: a picture taken with the
// panel's own camera (shutter, retake, automatic flash, the still kept in the album), a library picture chosen
// in the client's picker (refused when too small), or the current cover, each moved inside its window and given
// one of the effects of the strip under it; "使用" uploads the new picture (and takes the cover id from the
// upload's answer) or sends the new crop and effect. The homes differ in the wire values given at creation (the
// key the own cover is kept under, the sheet's wording, the effects, what an upload sends, the size rule).
//
// Main thread only; a still is decoded, turned and saved to the album off it.

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Heads/KVUICover.h"
#include "KNClasses/Floors/PhotosShared/KNPickPhotoHelper.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/device/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/CaptureVideoPreviewLayer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kNotificationCoverChangeSuccess = "notificationCoverChangeSuccess";

// What the homes' cover changes differ in.
struct KNCoverWire {
    std::string defaultsKey = "MainuserCoverInfo";
    std::string moveTitle = "调整位置/特效";
    // The cover's request and the key it names the owner by (a mini-site's is its own).
    std::string coverMethod = "photos/getCover";
    std::string coverIdKey = "uid";
    // A member's cover is shown at its stored crop; a page's is the uploaded cut itself, shown full size.
    bool keepsCrop = true;
    // A member's cover has particle effects and can be moved again; its upload sends the crop and the effect.
    // A page's uploads the part shown.
    bool effects = true;
    // A library picture narrower or lower than this is refused.
    int minWidth = 400;
    int minHeight = 321;
    // A refused picture leaves the picker's helper for another choice.
    bool keepsPickerOnRefusal = false;
};

// What the screen does around its cover editor.
class KNCoverEditingHost : public CoverUpdateDelegate {
public:
    // The editor opened (the screen gives the cover the whole view) or closed (all back as it was).
    virtual void coverEditingChanged(bool editing) = 0;
    // The header follows a cover frame.
    virtual void layoutSubviews(const gfx::Rect& coverFrame) = 0;
};

class KNUserHomeCoverEditor : public KNPickPhotoHelperDelegate,
                              public std::enable_shared_from_this<KNUserHomeCoverEditor> {
public:
    using Wire = KNCoverWire;
    static constexpr double kBarHeight = 53;
    static constexpr int kBottomBarTag = 10005;
    static constexpr int kRetakeTag = 10006;
    static constexpr int kHintTag = 10017;
    static constexpr int kUseTag = 10019;
    static constexpr int kEffectPanelTag = 10120;
    static constexpr float kHeadWidth = 70;
    static constexpr double kCoverHeight = 246;
    static constexpr int kMaxSide = 1024;
    static constexpr double kSlide = 0.5;
    static constexpr std::string_view kPopShowNotification = "kKNNotifyMessagePopShow";

    // The shown cover; the panel goes into host under it; the screen lays itself out around it.
    static std::shared_ptr<KNUserHomeCoverEditor> create(std::shared_ptr<KVUICover> shown, std::weak_ptr<ui::View> host,
                                                         Wire wire = KNCoverWire(),
                                                         std::weak_ptr<KNCoverEditingHost> screen = {});
    KNUserHomeCoverEditor(std::shared_ptr<KVUICover> shown, std::weak_ptr<ui::View> host, Wire wire,
                          std::weak_ptr<KNCoverEditingHost> screen);
    virtual ~KNUserHomeCoverEditor();

    void getCoverURL(int64_t uid, bool ownHome);
    // The own cover kept from the last fetch, shown before the next arrives; nothing without one.
    void showStoredCover();
    void updataCoverInfo(const base::Value& info);
    int64_t coverPhotoId() const { return coverPhotoId_; }

    // The cover sheet; nothing while a change runs.
    void editCover();
    const std::shared_ptr<KVActionSheet>& sheet() const { return sheet_; }
    // The current cover in the panel, starting from its own effect.
    void beginMove();
    // A library picture, refused below the wire's size; placed to be moved.
    void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) override;
    void pickPhotoCanceled() override { photoHelper_.reset(); }
    void changeEmitter(int position);
    void usePhotoAsCover();
    void cancelAction() { cancelCoverPhoto(false); }
    void cancelCoverPhoto(bool used);

    // The camera inside the cover: photo preset where the session takes it, automatic flash where the camera
    // has one, an aspect-fit preview.
    void setupCaptureSession();
    // The shutter: a flash over the cover, the still taken, the bar on its positioning half.
    void takePhoto();
    // A still's JPEG placed in the cover (decoded, turned and kept in the album off the main thread); nothing
    // only lets the picture move.
    void changeposition(std::optional<base::Bytes> jpeg);
    // Back to the camera, or closes the panel for a library picture or a moved cover.
    void repTakePhoto();
    // The bar's positioning half (true) or its camera half; the effect strip slides in with the first.
    void changePositionWithAnimition(bool positioning);
    // Upright, longer side at most 1024 pixels; a camera still's pixels are first taken as turned right.
    static gfx::ImagePtr scaleAndRotateImage(const gfx::ImagePtr& image);
    static gfx::ImagePtr cameraScaleAndRotateImage(const gfx::ImagePtr& image);

    bool isCoverChange() const { return isCoverChange_; }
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
    int32_t emitterType() const { return emitterType_; }
    const std::shared_ptr<KVUICover>& changeCoverPosition() const { return changeCoverPosition_; }
    const std::shared_ptr<ui::View>& coverHideView() const { return coverHideView_; }
    const std::shared_ptr<ui::ScrollView>& effectStrip() const { return effectStrip_; }
    const std::shared_ptr<ui::Button>& useButton() const { return useButton_; }
    const std::shared_ptr<ui::Button>& retakeButton() const { return retakeButton_; }

protected:
    // The editing panel: the moving copy of the cover, its bar and, with effects, the effect strip.
    void creatCoverChangeView();
    static std::shared_ptr<ui::Button> barButton(const gfx::Rect& frame, const std::string& title);
    void pickWithSource(int32_t source, std::string_view actionCode);
    // The picture moving in the panel; from the cover in state 2, with the screen as its delegate.
    void makeMovingCover(const gfx::Rect& frame);

private:
    void editCoverRequest(const CGCoverScale& scale);
    void upLoadCover(const CGCoverScale& scale);
    void upCoverResult(const base::Value& info);
    void placePicture(const gfx::ImagePtr& picture);
    void releaseCamera();

    std::shared_ptr<KVUICover> shown_;
    std::weak_ptr<ui::View> host_;
    Wire wire_;
    std::weak_ptr<KNCoverEditingHost> screen_;
    std::shared_ptr<KVUICover> changeCoverPosition_;
    std::shared_ptr<ui::View> coverHideView_;
    std::shared_ptr<ui::View> bar_;
    std::shared_ptr<ui::View> effectPanel_;
    std::shared_ptr<ui::ScrollView> effectStrip_;
    std::shared_ptr<ui::Button> useButton_;
    std::shared_ptr<ui::Button> retakeButton_;
    std::shared_ptr<ui::Button> cameraButton_;
    std::shared_ptr<ui::Button> cancelButton_;
    std::shared_ptr<KVActionSheet> sheet_;
    std::shared_ptr<KCBaseRequest> coverInfoRequest_;
    std::shared_ptr<KNPickPhotoHelper> photoHelper_;
    std::shared_ptr<device::CaptureSession> session_;
    std::shared_ptr<device::StillImageOutput> newStillImageOutput_;
    std::shared_ptr<ui::CaptureVideoPreviewLayer> preLayer_;
    std::string coverUploadCallId_;
    base::ObserverToken uploadObserver_;
    int64_t coverPhotoId_ = 0;
    int32_t emitterType_ = 0;
    int32_t lastSelectedIdx_ = 0;
    int photoStation_ = 0;
    int photoType_ = 0;
    bool isCoverChange_ = false;
    bool isEditCover_ = false;
    base::SequenceChecker sequence_;
};
