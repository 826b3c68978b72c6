#include "KNClasses/Home/UserHome/KNNPublicPageCoverEditor.h"

#include "KNClasses/Components/Alert/KVAlertView.h"
#include "KNClasses/NewsFeedModel/Cell/KNNFeedLeavingBase.h"
#include "KNClasses/Settings/KNActionLogManager.h"

#include "KCCommon/KCBasePost.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPhotosUpload.h"
#include "KCCommon/KCPostState.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/ImagePicker.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageOps.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace {

constexpr double kAnimation = 0.25;
constexpr int kPopupsOff = 13;
constexpr int kPopupsOn = 12;

void knCoverPopUps(int64_t state) {
    base::NotificationCenter::defaultCenter().post(KNNPublicPageCoverEditor::kPopShowNotification,
                                                   std::make_shared<base::Value>(state));
}

} // namespace

std::shared_ptr<KNNPublicPageCoverEditor>
KNNPublicPageCoverEditor::create(std::shared_ptr<KVUICover> shown, std::weak_ptr<ui::View> host,
                                 std::weak_ptr<KNNPublicPageCoverHost> screen) {
    auto editor = std::make_shared<KNNPublicPageCoverEditor>(std::move(shown), std::move(host), std::move(screen));
    std::weak_ptr<KNNPublicPageCoverEditor> weak = editor;
    editor->uploadObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kPostTypeWebViewNotification, base::mainQueue(), [weak](const base::Notification& notice) {
            if (const auto self = weak.lock()) {
                self->upCoverResult(notice.userInfo());
            }
        });
    return editor;
}

KNNPublicPageCoverEditor::KNNPublicPageCoverEditor(std::shared_ptr<KVUICover> shown, std::weak_ptr<ui::View> host,
                                                   std::weak_ptr<KNNPublicPageCoverHost> screen)
    : KNUserHomeCoverEditor(std::move(shown), std::move(host), [] {
          KNCoverWire wire;
          wire.moveTitle = "调整位置";
          wire.keepsCrop = false;
          return wire;
      }()),
      screen_(std::move(screen)) {}

KNNPublicPageCoverEditor::~KNNPublicPageCoverEditor() {
    releaseCamera();
}

// --- Sheet and library

void KNNPublicPageCoverEditor::editCover() {
    if (isCoverChange_) {
        return;
    }
    sheet_ = KVActionSheet::sheetWithTitle(std::string("修改封面"));
    std::weak_ptr<KNNPublicPageCoverEditor> weak = std::static_pointer_cast<KNNPublicPageCoverEditor>(shared_from_this());
    if (device::ImagePicker::isSourceTypeAvailable(device::ImagePickerSource::Camera) &&
        device::CaptureDevice::isAvailable(device::CaptureDevicePosition::Back)) {
        sheet_->addButtonWithTitle("立刻拍照", base::bindWeak(weak, [](KNNPublicPageCoverEditor& self) {
                                       KNNFeedLeavingBase::stopVoicePlayback();
                                       KNActionLogManager::getInstance()->addAnActionWithHtf("10336");
                                       self.photoType_ = 2;
                                       self.creatCoverChangeView();
                                       self.setupCaptureSession();
                                       self.isCoverChange_ = true;
                                   }));
    }
    sheet_->addButtonWithTitle("相册选择", base::bindWeak(weak, [](KNNPublicPageCoverEditor& self) {
                                   KNNFeedLeavingBase::stopVoicePlayback();
                                   self.photoType_ = 2;
                                   self.pickWithSource(KNPickPhotoHelper::kSourceLibrary, "10335");
                               }));
    sheet_->setCancelButtonWithTitle("取消", base::bindWeak(weak, [](KNNPublicPageCoverEditor& self) {
                                         self.photoHelper_.reset();
                                     }));
    sheet_->showInView(host_.lock());
}

void KNNPublicPageCoverEditor::pickPhotoFinished(const gfx::ImagePtr& image, const base::Value&) {
    if (photoType_ != 2) {
        photoHelper_.reset();
        return;
    }
    // Exactly 399 wide or 320 high passes; the picker stays for another choice.
    const gfx::Size size = image ? image->size() : gfx::Size();
    const char* refusal = size.width < kMinWidth    ? "宽度需要大于399哦!"
                          : size.height < kMinHeight ? "高度需要大于320哦!"
                                                     : nullptr;
    if (refusal) {
        KVAlertView::alertViewWith(refusal, std::nullopt, std::weak_ptr<KVAlertViewDelegate>(), false)->show();
        return;
    }
    creatCoverChangeView();
    if (!changeCoverPosition_) {
        photoHelper_.reset();
        return;
    }
    changePositionWithAnimition(true);
    retakeButton_->setTitle("取消", ui::ControlStateNormal);
    changeCoverPosition_->setImageFullSize(scaleAndRotateImage(image));
    changeCoverPosition_->setCanMove(true);
    isCoverChange_ = true;
    photoHelper_.reset();
}

// --- The editor's views

void KNNPublicPageCoverEditor::creatCoverChangeView() {
    const auto host = host_.lock();
    if (!host) {
        return;
    }
    knCoverPopUps(kPopupsOff);
    isEditCover_ = true;
    auto skin = KCResManager::getInstance();
    const double w = std::trunc(host->bounds().width());
    const double h = std::trunc(host->bounds().height());

    makeMovingCover({0, 0, shown_->frame().width(), kCoverHeight});
    if (const auto pattern = skin->imageForKey("cover_heard")) {
        changeCoverPosition_->setBackgroundColor(gfx::Color::patternImage(pattern));
    }
    changeCoverPosition_->setDelegate(screen_);
    shown_->setFrame(changeCoverPosition_->frame());

    coverHideView_ = ui::View::create({0, kCoverHeight, w, h - kCoverHeight});
    coverHideView_->setBackgroundColor(gfx::Color::blackColor());
    bar_ = ui::View::create({0, (h - kCoverHeight) - kBarHeight, 2 * w, kBarHeight});
    bar_->setTag(kBottomBarTag);
    auto ground = ui::ImageView::create({0, 0, 2 * w, kBarHeight});
    ground->setImage(skin->imageForKey("bottom_black_bg"));
    bar_->addSubview(ground);
    std::weak_ptr<KNNPublicPageCoverEditor> weak = std::static_pointer_cast<KNNPublicPageCoverEditor>(shared_from_this());
    auto on = [this, weak](const std::shared_ptr<ui::Button>& button, void (KNNPublicPageCoverEditor::*action)()) {
        button->addTarget(this, ui::ControlEventTouchUpInside, base::bindWeak(weak, [action](KNNPublicPageCoverEditor& self, ui::Control&) {
                              (self.*action)();
                          }));
        bar_->addSubview(button);
    };
    cancelButton_ = barButton({10, 11, 46, 31}, "取消");
    on(cancelButton_, &KNNPublicPageCoverEditor::cancelAction);
    cameraButton_ = ui::Button::create({std::floor((w - 99) / 2), 6, 99, 41});
    cameraButton_->setBackgroundImage(skin->imageForKey("cover_camera"), ui::ControlStateNormal);
    cameraButton_->setBackgroundImage(skin->imageForKey("cover_camera_hl"), ui::ControlStateHighlighted);
    on(cameraButton_, &KNNPublicPageCoverEditor::takePhoto);
    retakeButton_ = barButton({w + 10, 11, 46, 31}, "重拍");
    retakeButton_->setTag(kRetakeTag);
    on(retakeButton_, &KNNPublicPageCoverEditor::repTakePhoto);
    auto title = ui::Label::create({w + 56, 11, w - 122, 31});
    title->setTag(kHintTag);
    skin->setLabel(title.get(), "2NavigationBarTitle");
    title->setFont(gfx::Font::systemFont(12));
    title->setTextAlignment(gfx::TextAlignment::Center);
    title->setTextColor(gfx::Color::whiteColor());
    title->setBackgroundColor(gfx::Color::clearColor());
    title->setText(wire_.moveTitle);
    bar_->addSubview(title);
    useButton_ = barButton({2 * w - 56, 11, 46, 31}, "使用");
    useButton_->setTag(kUseTag);
    on(useButton_, &KNNPublicPageCoverEditor::usePhotoAsCover);
    coverHideView_->addSubview(bar_);
    host->addSubview(coverHideView_);

    if (const auto screen = screen_.lock()) {
        screen->coverEditingChanged(true);
    }
    photoStation_ = 1;
    if (const auto screen = screen_.lock()) {
        screen->layoutSubviews(shown_->frame());
    }
}

void KNNPublicPageCoverEditor::changePositionWithAnimition(bool positioning) {
    if (bar_) {
        const auto bar = bar_;
        ui::View::animate(kAnimation, [bar, positioning] {
            gfx::Rect frame = bar->frame();
            frame.origin.x = positioning ? -frame.width() / 2 : 0;
            bar->setFrame(frame);
        });
    }
    emitterType_ = 0;
}

// --- Camera

void KNNPublicPageCoverEditor::setupCaptureSession() {
    if (session_ && session_->isRunning()) {
        return;
    }
    releaseCamera();
    session_ = device::CaptureSession::create();
    session_->setSessionPreset(session_->canSetSessionPreset(device::CaptureSession::kPresetPhoto)
                                   ? device::CaptureSession::kPresetPhoto
                                   : device::CaptureSession::kPresetMedium);
    const auto camera = device::CaptureDevice::defaultVideoDevice();
    if (camera && camera->hasFlash() && camera->lockForConfiguration()) {
        if (camera->isFlashModeSupported(device::FlashMode::Auto)) {
            camera->setFlashMode(device::FlashMode::Auto);
        }
        camera->unlockForConfiguration();
    }
    session_->addInput(camera);
    newStillImageOutput_ = device::StillImageOutput::create();
    newStillImageOutput_->setOutputSettings(base::Value(base::Dictionary{
        {std::string(device::StillImageOutput::kCodecKey), base::Value(device::StillImageOutput::kCodecJPEG)}}));
    if (session_->canAddOutput(newStillImageOutput_)) {
        session_->addOutput(newStillImageOutput_);
    }
    preLayer_ = ui::CaptureVideoPreviewLayer::create(session_);
    preLayer_->setContentsGravity(ui::ContentsGravity::ResizeAspect);
    preLayer_->setFrame({0, 0, 320, 428});
    if (changeCoverPosition_) {
        changeCoverPosition_->layer()->addSublayer(preLayer_);
    }
    session_->startRunning();
}

void KNNPublicPageCoverEditor::takePhoto() {
    changePositionWithAnimition(true);
    const auto connection = newStillImageOutput_
                                ? newStillImageOutput_->connectionWithMediaType(device::StillImageOutput::kMediaTypeVideo)
                                : nullptr;
    if (connection && connection->isVideoOrientationSupported()) {
        if (const auto held = device::videoOrientationFor(device::deviceOrientation())) {
            connection->setVideoOrientation(*held);
        }
    }
    // The shutter's flash over the cover.
    if (changeCoverPosition_) {
        if (const auto window = changeCoverPosition_->window()) {
            const gfx::Rect frame = changeCoverPosition_->superview()
                                        ? changeCoverPosition_->superview()->convertRectTo(changeCoverPosition_->frame(),
                                                                                            window.get())
                                        : changeCoverPosition_->frame();
            auto flash = ui::View::create(frame);
            flash->setBackgroundColor(gfx::Color::whiteColor());
            window->addSubview(flash);
            ui::View::animate(kAnimation + 0.15, [flash] { flash->setAlpha(0); },
                              [flash](bool) { flash->removeFromSuperview(); });
        }
    }
    if (!newStillImageOutput_) {
        return;
    }
    std::weak_ptr<KNNPublicPageCoverEditor> weak = std::static_pointer_cast<KNNPublicPageCoverEditor>(shared_from_this());
    newStillImageOutput_->captureStillImageAsynchronously(
        connection, [weak](std::optional<base::Bytes> jpeg, std::optional<std::string>) {
            if (!jpeg) {
                return;
            }
            base::mainQueue().async([weak, jpeg = std::move(*jpeg)]() mutable {
                const auto self = weak.lock();
                if (!self || !self->session_) {
                    return;
                }
                self->session_->stopRunning();
                self->changePositionWithAnimition(true);
                if (self->useButton_) {
                    self->useButton_->setEnabled(false);
                }
                self->changeposition(std::move(jpeg));
            });
        });
}

void KNNPublicPageCoverEditor::changeposition(std::optional<base::Bytes> jpeg) {
    std::weak_ptr<KNNPublicPageCoverEditor> weak = std::static_pointer_cast<KNNPublicPageCoverEditor>(shared_from_this());
    // Decoding, turning and the album copy stay off the main thread; the editor is only touched on it.
    base::DispatchQueue::global().async([weak, jpeg = std::move(jpeg)] {
        const gfx::ImagePtr picture = jpeg ? cameraScaleAndRotateImage(gfx::ImageDecoder::decode(*jpeg)) : nullptr;
        if (picture) {
            base::DispatchQueue::global().async(
                [picture] { (void)device::PhotoLibrary::saveImage(*picture, base::Value(base::Dictionary{})); });
        }
        base::mainQueue().async([weak, picture] {
            if (const auto self = weak.lock()) {
                self->placePicture(picture);
            }
        });
    });
}

void KNNPublicPageCoverEditor::placePicture(const gfx::ImagePtr& picture) {
    if (picture && changeCoverPosition_ && picture->size().width > 0) {
        const double screenWidth = shown_->frame().width();
        const double ratio = screenWidth / picture->size().width;
        const CGCoverScale scale{float(KVUICover::kHeadX / screenWidth),
                                 float(KVUICover::kHeadY / (ratio * picture->size().height)), float(ratio),
                                 float(ratio)};
        changeCoverPosition_->setCoverPosition(scale, float(kHeadWidth));
        changeCoverPosition_->setImage(picture);
    }
    if (useButton_) {
        useButton_->setEnabled(true);
    }
    if (preLayer_) {
        preLayer_->removeFromSuperlayer();
    }
    if (changeCoverPosition_) {
        changeCoverPosition_->setCanMove(true);
    }
    photoStation_ = 1;
}

void KNNPublicPageCoverEditor::repTakePhoto() {
    if (!session_) {
        cancelCoverPhoto(false);
        return;
    }
    session_->startRunning();
    if (changeCoverPosition_) {
        changeCoverPosition_->cancelEmmitter();
        if (preLayer_) {
            changeCoverPosition_->layer()->addSublayer(preLayer_);
        }
    }
    changePositionWithAnimition(false);
}

// --- Use and close

void KNNPublicPageCoverEditor::usePhotoAsCover() {
    if (!changeCoverPosition_ || !changeCoverPosition_->image()) {
        return;
    }
    shown_->setCoverstate(1);
    shown_->setCoverPosition(changeCoverPosition_->netScale(), changeCoverPosition_->image());
    shown_->setSpecial(emitterType_);
    KVUICover::addActionLogWithEmitterType(emitterType_);
    shown_->startEmmitter();
    if (photoStation_ == 1) {
        upLoadCover();
    }
    cancelCoverPhoto(true);
}

void KNNPublicPageCoverEditor::upLoadCover() {
    // What the positioning view shows is what goes.
    const gfx::ImagePtr shownPart = changeCoverPosition_->createCoverImage();
    if (!shownPart) {
        return;
    }
    auto upload = std::make_shared<KCPhotosUpload>();
    upload->postState()->setTitle("上传封面");
    upload->postState()->setItemType(KCPostState::kItemPhoto);
    upload->setDidFinishUploadPhoto(
        [](const base::Value&) { base::NotificationCenter::defaultCenter().post(kNotificationCoverChangeSuccess); });
    upload->uploadPhoto(shownPart,
                        base::Dictionary{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                                         {"upload_type", base::Value(int64_t{1})},
                                         {"caption", base::Value("")}},
                        "photos/uploadCover");
    coverUploadCallId_ = upload->postState()->sendTime();
}

void KNNPublicPageCoverEditor::upCoverResult(const base::Value& info) {
    if (coverUploadCallId_.empty() || info.find("call_id").asString() != std::optional<std::string_view>(coverUploadCallId_)) {
        return;
    }
    if (const auto id = info.find("result").find("photo_id").asInt64()) {
        coverPhotoId_ = *id;
    }
}

void KNNPublicPageCoverEditor::releaseCamera() {
    if (session_) {
        session_->stopRunning();
    }
    session_.reset();
    newStillImageOutput_.reset();
    if (preLayer_) {
        preLayer_->removeFromSuperlayer();
    }
    preLayer_.reset();
}

void KNNPublicPageCoverEditor::cancelCoverPhoto(bool used) {
    if (!used) {
        // The previous cover shows again.
        shown_->setCoverstate(1);
        shown_->setCoverPosition(shown_->netScale(), shown_->image());
    }
    isEditCover_ = false;
    if (const auto screen = screen_.lock()) {
        screen->coverEditingChanged(false);
    }
    releaseCamera();
    if (changeCoverPosition_) {
        changeCoverPosition_->setCanMove(false);
        changeCoverPosition_->removeFromSuperview();
        changeCoverPosition_.reset();
    }
    if (coverHideView_) {
        coverHideView_->removeFromSuperview();
        coverHideView_.reset();
    }
    bar_.reset();
    cameraButton_.reset();
    cancelButton_.reset();
    photoStation_ = 0;
    isCoverChange_ = false;
    knCoverPopUps(kPopupsOn);
}

// --- Upright copies

gfx::ImagePtr KNNPublicPageCoverEditor::scaleAndRotateImage(const gfx::ImagePtr& image) {
    return gfx::ImageOps::upright(image, kMaxSide);
}

gfx::ImagePtr KNNPublicPageCoverEditor::cameraScaleAndRotateImage(const gfx::ImagePtr& image) {
    if (!image || !image->bitmap()) {
        return nullptr;
    }
    // The sensor's pixels as the camera holds them: turned right whatever the still says.
    return scaleAndRotateImage(gfx::Image::create(image->bitmap(), 1.0, gfx::ImageOrientation::Right));
}
