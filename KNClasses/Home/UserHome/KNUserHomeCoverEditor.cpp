/*
 * Carries a change of the cover from choosing a picture to sending it. A choice in the sheet puts
 * a second, movable cover over the shown one and slides a panel in below; the picture comes from
 * the library, the camera or the shown cover itself. Using it copies picture, crop and effect to
 * the shown cover, and photoStation_ then decides what is sent: 1 uploads a picture, 3 sends a new
 * crop for the present photo. cancelCoverPhoto takes the editing views and the camera down again.
 * Views and photoStation_ belong to the main thread; decoding runs off it.
 */
#include "KNClasses/Home/UserHome/KNUserHomeCoverEditor.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Home/UserHome/KNCoverEffectChooser.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPhotosUpload.h"
#include "KCCommon/KCPostState.h"
#include "KCCommon/KCBasePost.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/ImagePicker.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageOps.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/base/DispatchQueue.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <cstdio>

namespace {

// Reads a number or its text form: "0.25" gives 0.25, and a value that is neither gives 0.
float knCoverFloat(const base::Value& info, std::string_view key) {
    const base::Value& value = info.find(key);
    if (const auto number = value.asDouble()) {
        return static_cast<float>(*number);
    }
    return static_cast<float>(std::strtod(std::string(value.asString().value_or("0")).c_str(), nullptr));
}

// Six decimals go to the server, so 0.25 is sent as "0.250000"; snprintf cuts a longer text to the
// 31 characters that fit.
std::string knCoverText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

constexpr double kCoverBarSlide = 0.25;
// The two states are posted as a pair: 13 when the panel is built, 12 when cancelCoverPhoto takes
// it down.
constexpr int64_t kCoverPopupsOff = 13;
constexpr int64_t kCoverPopupsOn = 12;

void knCoverPopUps(int64_t state) {
    base::NotificationCenter::defaultCenter().post(KNUserHomeCoverEditor::kPopShowNotification,
                                                   std::make_shared<base::Value>(state));
}

// A null view is passed over, so callers can move the effect panel without asking whether this
// home has one.
void knCoverMoveX(const std::shared_ptr<ui::View>& view, double x) {
    if (view) {
        gfx::Rect frame = view->frame();
        frame.origin.x = x;
        view->setFrame(frame);
    }
}

} // namespace

// The observer is added here and not in the constructor, because its callback needs a weak pointer
// and that exists only once a shared_ptr owns the editor.
std::shared_ptr<KNUserHomeCoverEditor> KNUserHomeCoverEditor::create(std::shared_ptr<KVUICover> shown,
                                                                     std::weak_ptr<ui::View> host, Wire wire,
                                                                     std::weak_ptr<KNCoverEditingHost> screen) {
    auto editor =
        std::make_shared<KNUserHomeCoverEditor>(std::move(shown), std::move(host), std::move(wire), std::move(screen));
    std::weak_ptr<KNUserHomeCoverEditor> weak = editor;
    // The send queue's answer to the cover's upload names the new cover photo.
    editor->uploadObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kPostTypeWebViewNotification, base::mainQueue(), [weak](const base::Notification& notice) {
            if (const auto self = weak.lock()) {
                self->upCoverResult(notice.userInfo());
            }
        });
    return editor;
}

KNUserHomeCoverEditor::KNUserHomeCoverEditor(std::shared_ptr<KVUICover> shown, std::weak_ptr<ui::View> host, Wire wire,
                                             std::weak_ptr<KNCoverEditingHost> screen)
    : shown_(std::move(shown)), host_(std::move(host)), wire_(std::move(wire)), screen_(std::move(screen)) {}

// The cover query is held by the editor and ends with it. An upload or crop request already sent
// is not held here and is left to run.
KNUserHomeCoverEditor::~KNUserHomeCoverEditor() {
    if (coverInfoRequest_) {
        coverInfoRequest_->cancelRequest();
    }
    releaseCamera();
}

// --- Reading

void KNUserHomeCoverEditor::getCoverURL(int64_t uid, bool ownHome) {
    sequence_.check();
    // A new query replaces the one under way, so the answer for an earlier uid does not land on
    // top of the later one.
    if (coverInfoRequest_) {
        coverInfoRequest_->cancelRequest();
    }
    coverInfoRequest_ = KCBaseRequest::create();
    coverInfoRequest_->setAutoShowError(false);
    std::weak_ptr<KNUserHomeCoverEditor> weak = weak_from_this();
    const std::string key = wire_.defaultsKey;
    coverInfoRequest_->setOnCompletion([weak, ownHome, key](const base::Value& reply) {
        const auto self = weak.lock();
        if (!self || !reply.isDictionary()) {
            return;
        }
        // The store has one key for the wire and showStoredCover draws whatever lies under it, so
        // another member's cover must not be written there.
        if (ownHome) {
            auto& defaults = base::UserDefaults::standardUserDefaults();
            defaults.setObject(reply, key);
            (void)defaults.synchronize();
        }
        self->updataCoverInfo(reply);
    });
    coverInfoRequest_->sendQuery(
        base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                         {wire_.coverIdKey, base::Value(uid)},
                         {"pid", base::Value("")}},
        wire_.coverMethod);
}

void KNUserHomeCoverEditor::showStoredCover() {
    sequence_.check();
    const base::Value stored = base::UserDefaults::standardUserDefaults().objectForKey(wire_.defaultsKey);
    // An empty dictionary is left out too: it would set the effect and coverPhotoId_ to 0 without
    // bringing a picture.
    if (stored.isDictionary() && stored.size() > 0) {
        updataCoverInfo(stored);
    }
}

// Draws a reply or the stored copy of one. The address is the first non-empty of img_xlarge,
// img_large and url; with none of them the present picture stays, though effect, state and
// position are still taken from the info.
void KNUserHomeCoverEditor::updataCoverInfo(const base::Value& info) {
    sequence_.check();
    shown_->setSpecial(static_cast<int32_t>(info.find("special").asInt64().value_or(0)));
    shown_->setCoverstate(1);
    std::string url(info.find("img_xlarge").asString().value_or(""));
    if (url.empty()) {
        url = std::string(info.find("img_large").asString().value_or(""));
    }
    if (url.empty()) {
        // A mini-site's cover names its picture alone.
        url = std::string(info.find("url").asString().value_or(""));
    }
    coverPhotoId_ = info.find("photo_id").asInt64().value_or(0);
    // A crop is applied only for a cover with a photo id on a home that keeps crops; other covers
    // are drawn at full size. A missing thumb_width counts as 70, the width this editor sends
    // itself.
    if (coverPhotoId_ != 0 && wire_.keepsCrop) {
        const CGCoverScale scale{knCoverFloat(info, "x_scale"), knCoverFloat(info, "y_scale"),
                                 knCoverFloat(info, "width_scale"), knCoverFloat(info, "height_scale")};
        shown_->setCoverPosition(scale, static_cast<float>(info.find("thumb_width").asInt64().value_or(70)));
    } else {
        shown_->setIsFullSize(true);
    }
    if (!url.empty()) {
        shown_->setImageWithURL(url);
    }
}

// --- Sheet

void KNUserHomeCoverEditor::editCover() {
    sequence_.check();
    // One change at a time: a second panel would replace the members that point to the first, and
    // the first could then no longer be removed. cancelCoverPhoto clears the flag.
    if (isCoverChange_) {
        return;
    }
    sheet_ = KVActionSheet::sheetWithTitle(std::string("修改封面"));
    std::weak_ptr<KNUserHomeCoverEditor> weak = weak_from_this();
    // The entry needs both a camera source and a back camera; without either one the sheet starts
    // with the library.
    if (device::ImagePicker::isSourceTypeAvailable(device::ImagePickerSource::Camera) &&
        device::CaptureDevice::isAvailable(device::CaptureDevicePosition::Back)) {
        // The panel's own camera, inside the cover.
        sheet_->addButtonWithTitle("立刻拍照", base::bindWeak(weak, [](KNUserHomeCoverEditor& self) {
                                       KNNFeedLeavingBase::stopVoicePlayback();
                                       KNActionLogManager::sharedInstance()->addAnActionWithHtf("10336");
                                       self.photoType_ = 2;
                                       // The view comes before the session, because
                                       // setupCaptureSession hangs its preview on the moving cover
                                       // made here.
                                       self.creatCoverChangeView();
                                       self.setupCaptureSession();
                                       self.isCoverChange_ = true;
                                   }));
    }
    sheet_->addButtonWithTitle("相册选择", base::bindWeak(weak, [](KNUserHomeCoverEditor& self) {
                                   KNNFeedLeavingBase::stopVoicePlayback();
                                   self.photoType_ = 2;
                                   self.pickWithSource(KNPickPhotoHelper::kSourceLibrary, "10335");
                               }));
    // Moving sends coverPhotoId_ as the photo to edit, so the entry is left out while no photo id
    // is known.
    if (wire_.effects && coverPhotoId_ != 0) {
        sheet_->addButtonWithTitle(wire_.moveTitle,
                                   base::bindWeak(weak, [](KNUserHomeCoverEditor& self) { self.beginMove(); }));
    }
    // A helper can still be held from an earlier refused picture; cancelling lets it go.
    sheet_->setCancelButtonWithTitle(
        "取消", base::bindWeak(weak, [](KNUserHomeCoverEditor& self) { self.photoHelper_.reset(); }));
    sheet_->showInView(host_.lock());
}

void KNUserHomeCoverEditor::pickWithSource(int32_t source, std::string_view actionCode) {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf(actionCode);
    // The member keeps the helper alive while the picker is open, and the helper is handed the
    // editor as a weak pointer, so the two do not own each other.
    photoHelper_ = std::make_shared<KNPickPhotoHelper>(2);
    photoHelper_->setDelegate(weak_from_this());
    photoHelper_->pickPhotoWithSoureType(source);
}

void KNUserHomeCoverEditor::pickPhotoFinished(const gfx::ImagePtr& image, const base::Value&) {
    sequence_.check();
    if (photoType_ != 2 || !image) {
        photoHelper_.reset();
        return;
    }
    // Only a library picture is checked: a camera picture is the camera's size.
    const gfx::Size size = image->size();
    // Width is tested before height, so a picture too small both ways gets the width message
    // alone. A side exactly at its minimum passes.
    const char* refusal = size.width < wire_.minWidth     ? "宽度需要大于399哦!"
                          : size.height < wire_.minHeight ? "高度需要大于320哦!"
                                                          : nullptr;
    if (refusal) {
        KVAlertView::alertViewWith(refusal, std::nullopt, std::weak_ptr<KVAlertViewDelegate>(), false)->show();
        // Where the wire keeps the picker, the helper stays held after the alert. In both cases
        // the panel has not been built yet, so a refusal leaves the shown cover as it was.
        if (!wire_.keepsPickerOnRefusal) {
            photoHelper_.reset();
        }
        return;
    }
    photoHelper_.reset();
    creatCoverChangeView();
    // creatCoverChangeView builds nothing when the host view is gone, and the lines below need the
    // moving cover.
    if (!changeCoverPosition_) {
        return;
    }
    // Skips the capture half of the bar, since the picture is already there. photoStation_ keeps
    // the 1 from creatCoverChangeView, so using the picture uploads it.
    changePositionWithAnimition(true);
    retakeButton_->setTitle("取消", ui::ControlStateNormal);
    changeCoverPosition_->setImageFullSize(scaleAndRotateImage(image));
    changeCoverPosition_->setCanMove(true);
    isCoverChange_ = true;
}

// --- Panel

std::shared_ptr<ui::Button> KNUserHomeCoverEditor::barButton(const gfx::Rect& frame, const std::string& title) {
    auto skin = KCResManager::sharedInstance();
    auto button = ui::Button::create(frame);
    button->setBackgroundImage(skin->imageForKey("bottom_clean_btn"), ui::ControlStateNormal);
    button->setBackgroundImage(skin->imageForKey("bottom_clean_btn_hl"), ui::ControlStateHighlighted);
    button->setTitle(title, ui::ControlStateNormal);
    button->titleLabel()->setFont(gfx::Font::systemFont(12));
    button->setTitleColor(gfx::Color::darkGrayColor(), ui::ControlStateNormal);
    return button;
}

// Sets up the editing views for all three ways in. The callers then bring the bar to the half they
// need and fill the moving cover. When the host is gone it returns before changing anything.
void KNUserHomeCoverEditor::creatCoverChangeView() {
    const auto host = host_.lock();
    if (!host) {
        return;
    }
    knCoverPopUps(kCoverPopupsOff);
    isEditCover_ = true;
    auto skin = KCResManager::sharedInstance();
    const double v = std::trunc(host->bounds().width());
    // The panel's height is what the host has left below the cover; both measures are cut to whole
    // points.
    const double g = std::trunc(host->bounds().height() - kCoverHeight);

    // The cover takes its full height again, whatever the scroll had folded it to.
    makeMovingCover({0, 0, shown_->frame().width(), kCoverHeight});
    if (const auto pattern = skin->imageForKey("cover_heard")) {
        changeCoverPosition_->setBackgroundColor(gfx::Color::patternImage(pattern));
    }
    changeCoverPosition_->setDelegate(screen_);
    // The moving cover is a child of the shown one at origin 0, so equal frames make it lie
    // exactly on top.
    shown_->setFrame(changeCoverPosition_->frame());

    // The panel slides up under the cover.
    coverHideView_ = ui::View::create({0, kCoverHeight + g, v, g});
    coverHideView_->setBackgroundColor(gfx::Color::blackColor());
    // The bar is two screens wide: capture buttons on the left half, positioning on the right. On
    // a width of 320 it spans 640, with retake at 330 and use at 584; slid left by 320 they stand
    // at 10 and 264.
    bar_ = ui::View::create({0, g - kBarHeight, 2 * v, kBarHeight});
    bar_->setTag(kBottomBarTag);
    auto ground = ui::ImageView::create({0, 0, 2 * v, kBarHeight});
    ground->setImage(skin->imageForKey("bottom_black_bg"));
    bar_->addSubview(ground);
    std::weak_ptr<KNUserHomeCoverEditor> weak = weak_from_this();
    // The bound action holds the editor weakly, so a button that outlives it neither keeps it
    // alive nor calls into it.
    const auto on = [this, weak](const std::shared_ptr<ui::Button>& button, void (KNUserHomeCoverEditor::*action)()) {
        button->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(weak, [action](KNUserHomeCoverEditor& self, ui::Control&) { (self.*action)(); }));
        bar_->addSubview(button);
    };
    cancelButton_ = barButton({10, 11, 46, 31}, "取消");
    on(cancelButton_, &KNUserHomeCoverEditor::cancelAction);
    // Centred on the left half: a width of 320 gives floor(110.5), so x is 110.
    cameraButton_ = ui::Button::create({std::floor((v - 99) / 2), 6, 99, 41});
    cameraButton_->setBackgroundImage(skin->imageForKey("cover_camera"), ui::ControlStateNormal);
    cameraButton_->setBackgroundImage(skin->imageForKey("cover_camera_hl"), ui::ControlStateHighlighted);
    on(cameraButton_, &KNUserHomeCoverEditor::takePhoto);
    retakeButton_ = barButton({v + 10, 11, 46, 31}, "重拍");
    retakeButton_->setTag(kRetakeTag);
    on(retakeButton_, &KNUserHomeCoverEditor::repTakePhoto);
    auto hint = ui::Label::create({v + 56, 11, v - 122, 31});
    hint->setTag(kHintTag);
    skin->setLabel(hint.get(), "2NavigationBarTitle");
    hint->setFont(gfx::Font::systemFont(12));
    hint->setTextAlignment(gfx::TextAlignment::Center);
    hint->setTextColor(gfx::Color::whiteColor());
    hint->setBackgroundColor(gfx::Color::clearColor());
    hint->setText(wire_.moveTitle);
    bar_->addSubview(hint);
    useButton_ = barButton({2 * v - 56, 11, 46, 31}, "使用");
    useButton_->setTag(kUseTag);
    on(useButton_, &KNUserHomeCoverEditor::usePhotoAsCover);
    coverHideView_->addSubview(bar_);

    if (wire_.effects) {
        // Out of view on the right until the bar shows its positioning half.
        auto panel = ui::ImageView::create({v, g - 163, v, 110});
        panel->setTag(kEffectPanelTag);
        panel->setImage(skin->imageForKey("ep_filter_bg"));
        panel->setUserInteractionEnabled(true);
        auto title = ui::Label::create({0, 0, 315, 22});
        title->setTextAlignment(gfx::TextAlignment::Right);
        title->setTextColor(gfx::Color::rgb255(93, 94, 92));
        title->setFont(gfx::Font::systemFont(10));
        title->setBackgroundColor(gfx::Color::clearColor());
        title->setText("选择封面特效");
        panel->addSubview(title);
        // The strip is built with lastSelectedIdx_, which is why beginMove sets that member before
        // it calls this method.
        effectStrip_ = KNCoverEffectChooser::EmitterLayerScrollView(
            lastSelectedIdx_, v,
            base::bindWeak(weak, [](KNUserHomeCoverEditor& self, int position) { self.changeEmitter(position); }));
        effectStrip_->setFrame({0, 22, 320, 88});
        panel->addSubview(effectStrip_);
        coverHideView_->addSubview(panel);
        effectPanel_ = panel;
    }
    host->addSubview(coverHideView_);

    if (const auto screen = screen_.lock()) {
        screen->coverEditingChanged(true);
    }
    // The animation holds its own reference, so closing the editor during the slide does not take
    // the view from under it.
    const auto panel = coverHideView_;
    ui::View::animate(kSlide, [panel, v, g] { panel->setFrame({0, kCoverHeight, v, g}); });
    // Upload is the default. beginMove overwrites this with 3 after the call, so the value must
    // not be set again later on that path.
    photoStation_ = 1;
    if (const auto screen = screen_.lock()) {
        screen->layoutSubviews(shown_->frame());
    }
}

// Both covers go to state 2 while editing; usePhotoAsCover or cancelCoverPhoto puts the shown one
// back to 1.
void KNUserHomeCoverEditor::makeMovingCover(const gfx::Rect& frame) {
    changeCoverPosition_ = KVUICover::create(frame);
    changeCoverPosition_->setCoverstate(2);
    shown_->setCoverstate(2);
    shown_->addSubview(changeCoverPosition_);
}

// Slides between the two halves of the bar: true moves a bar of 640 to x -320 and brings the
// effect panel to 0, false returns the bar to 0 and the panel to the right edge. Either direction
// also drops the chosen effect back to 0.
void KNUserHomeCoverEditor::changePositionWithAnimition(bool positioning) {
    const auto bar = bar_;
    const auto panel = effectPanel_;
    ui::View::animate(kCoverBarSlide, [bar, panel, positioning] {
        if (bar) {
            knCoverMoveX(bar, positioning ? -bar->frame().width() / 2 : 0);
        }
        if (panel) {
            knCoverMoveX(panel, positioning ? 0 : panel->frame().width());
        }
    });
    lastSelectedIdx_ = 0;
    if (effectStrip_) {
        KNCoverEffectChooser::moveMark(*effectStrip_, 0);
        effectStrip_->setContentOffset({0, 0});
    }
    emitterType_ = 0;
}

void KNUserHomeCoverEditor::beginMove() {
    sequence_.check();
    // Moving without choosing keeps the cover's own effect.
    lastSelectedIdx_ = shown_->special();
    creatCoverChangeView();
    if (!changeCoverPosition_) {
        return;
    }
    // Placed by hand, as changePositionWithAnimition would reset the effect that was just taken
    // from the shown cover.
    knCoverMoveX(bar_, -bar_->frame().width() / 2);
    knCoverMoveX(effectPanel_, 0);
    // This is the value sent to the server, so using the cover without touching the strip sends
    // its present effect again.
    emitterType_ = shown_->special();
    if (effectStrip_) {
        effectStrip_->setContentOffset({KNCoverEffectChooser::computeOffset(lastSelectedIdx_), 0});
    }
    changeCoverPosition_->setSpecial(lastSelectedIdx_);
    changeCoverPosition_->startEmmitter();
    retakeButton_->setTitle("取消", ui::ControlStateNormal);
    changeCoverPosition_->setCoverstate(2);
    // Starts from the shown cover's own crop and picture, so the move continues from what the
    // member sees.
    changeCoverPosition_->setCoverPosition(shown_->netScale(), shown_->image());
    changeCoverPosition_->setCanMove(true);
    // The photo is already on the server, so use must send a crop and not an upload; this has to
    // follow creatCoverChangeView, which sets 1.
    photoStation_ = 3;
    isCoverChange_ = true;
}

// Position and effect number are kept apart: the strip's mark follows the position, while
// emitterType_ holds the effect the chooser gives for it and is what gets sent. Without an effect
// strip there is nothing to change.
void KNUserHomeCoverEditor::changeEmitter(int position) {
    sequence_.check();
    if (!changeCoverPosition_ || !effectStrip_) {
        return;
    }
    emitterType_ = KNCoverEffectChooser::effectForPosition(position);
    changeCoverPosition_->setSpecial(emitterType_);
    KNCoverEffectChooser::moveMark(*effectStrip_, position);
    lastSelectedIdx_ = position;
    changeCoverPosition_->startEmmitter();
}

// --- Camera

void KNUserHomeCoverEditor::setupCaptureSession() {
    // A running session is kept as it is. A stopped one is released first, so its preview layer
    // does not stay behind on the cover.
    if (session_ && session_->isRunning()) {
        return;
    }
    releaseCamera();
    session_ = device::CaptureSession::create();
    session_->setSessionPreset(session_->canSetSessionPreset(device::CaptureSession::kPresetPhoto)
                                   ? device::CaptureSession::kPresetPhoto
                                   : device::CaptureSession::kPresetMedium);
    const auto camera = device::CaptureDevice::defaultVideoDevice();
    // The flash mode may be changed only under the device's configuration lock; if the lock is
    // refused, the camera keeps its present mode.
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
    // Started last, once output and preview have been set up.
    session_->startRunning();
}

// The bar moves to positioning at once, before the still arrives. The picture then passes through
// changeposition, which prepares it off the main thread, to placePicture, which shows it.
void KNUserHomeCoverEditor::takePhoto() {
    changePositionWithAnimition(true);
    const auto connection =
        newStillImageOutput_ ? newStillImageOutput_->connectionWithMediaType(device::StillImageOutput::kMediaTypeVideo)
                             : nullptr;
    if (connection && connection->isVideoOrientationSupported()) {
        // When the device gives no usable orientation, the connection keeps the one it had.
        if (const auto held = device::videoOrientationFor(device::deviceOrientation())) {
            connection->setVideoOrientation(*held);
        }
    }
    // The shutter's flash over the cover.
    if (changeCoverPosition_) {
        if (const auto window = changeCoverPosition_->window()) {
            // The flash is added to the window, while the cover's frame is in its superview's
            // coordinates, so it is converted to land on the cover.
            const gfx::Rect frame =
                changeCoverPosition_->superview()
                    ? changeCoverPosition_->superview()->convertRectTo(changeCoverPosition_->frame(), window.get())
                    : changeCoverPosition_->frame();
            auto flash = ui::View::create(frame);
            flash->setBackgroundColor(gfx::Color::whiteColor());
            window->addSubview(flash);
            // The closures keep the flash view alive through the fade; the completion then removes
            // it from the window.
            ui::View::animate(
                0.4, [flash] { flash->setAlpha(0); }, [flash](bool) { flash->removeFromSuperview(); });
        }
    }
    if (!newStillImageOutput_) {
        return;
    }
    std::weak_ptr<KNUserHomeCoverEditor> weak = weak_from_this();
    newStillImageOutput_->captureStillImageAsynchronously(
        connection, [weak](std::optional<base::Bytes> jpeg, std::optional<std::string>) {
            if (!jpeg) {
                return;
            }
            // Session and buttons are touched only after this hop to the main queue; the bytes are
            // moved along, not copied.
            base::mainQueue().async([weak, jpeg = std::move(*jpeg)]() mutable {
                const auto self = weak.lock();
                // Cancelling releases the session, so a still that arrives after that is dropped
                // and does not reach a closed panel.
                if (!self || !self->session_) {
                    return;
                }
                self->session_->stopRunning();
                self->changePositionWithAnimition(true);
                if (self->useButton_) {
                    // Off until placePicture has run: after a retake the moving cover can still
                    // hold the former shot, and using it now would send that one.
                    self->useButton_->setEnabled(false);
                }
                self->changeposition(std::move(jpeg));
            });
        });
}

void KNUserHomeCoverEditor::changeposition(std::optional<base::Bytes> jpeg) {
    std::weak_ptr<KNUserHomeCoverEditor> weak = weak_from_this();
    // Decoding, turning and the album copy stay off the main thread; the editor is only touched on it.
    base::DispatchQueue::global().async([weak, jpeg = std::move(jpeg)] {
        // Missing or undecodable data becomes a null picture and still goes on to placePicture,
        // which has to turn the use button on again.
        const gfx::ImagePtr picture = jpeg ? cameraScaleAndRotateImage(gfx::ImageDecoder::decode(*jpeg)) : nullptr;
        if (picture) {
            // The album copy is a task of its own, so showing the picture does not wait for it,
            // and its result is ignored.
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

void KNUserHomeCoverEditor::placePicture(const gfx::ImagePtr& picture) {
    if (picture && changeCoverPosition_ && picture->size().width > 0) {
        const double screenWidth = shown_->frame().width();
        // The ratio fits the picture to the cover's width, hence the test for a width above 0. A
        // picture of 960 by 1280 on a width of 320 gives 1/3 and a drawn height of about 427; the
        // head's left is then a share of 320 and its top a share of 427.
        const double ratio = screenWidth / picture->size().width;
        const CGCoverScale scale{float(KVUICover::kHeadX / screenWidth),
                                 float(KVUICover::kHeadY / (ratio * picture->size().height)), float(ratio),
                                 float(ratio)};
        changeCoverPosition_->setCoverPosition(scale, wire_.effects ? 0.0f : float(kHeadWidth));
        changeCoverPosition_->setImage(picture);
    }
    // From here on the steps run without a picture too, so a failed decode does not leave the
    // button off.
    if (useButton_) {
        useButton_->setEnabled(true);
    }
    // The preview lies over the moving cover and would hide the still. It is only taken off, not
    // released, because repTakePhoto puts it back.
    if (preLayer_) {
        preLayer_->removeFromSuperlayer();
    }
    if (changeCoverPosition_) {
        changeCoverPosition_->setCanMove(true);
    }
    photoStation_ = 1;
}

// One button with two jobs, told apart by whether a camera session exists: it closes the editor or
// goes back to the live preview.
void KNUserHomeCoverEditor::repTakePhoto() {
    if (!session_) {
        // A library picture or a moved cover: this button reads "取消".
        cancelCoverPhoto(false);
        return;
    }
    // takePhoto only stopped the session, so its input and output are still in place and it can
    // simply run again.
    session_->startRunning();
    if (changeCoverPosition_) {
        changeCoverPosition_->cancelEmmitter();
        if (preLayer_) {
            changeCoverPosition_->layer()->addSublayer(preLayer_);
        }
    }
    changePositionWithAnimition(false);
}

// Each part is tested, so this may be called with no camera in use. The empty session_ is also a
// signal: a late still is dropped, and the retake button cancels.
void KNUserHomeCoverEditor::releaseCamera() {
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

gfx::ImagePtr KNUserHomeCoverEditor::scaleAndRotateImage(const gfx::ImagePtr& image) {
    return gfx::ImageOps::upright(image, kMaxSide);
}

// Returns null for a still that could not be decoded, which placePicture accepts.
gfx::ImagePtr KNUserHomeCoverEditor::cameraScaleAndRotateImage(const gfx::ImagePtr& image) {
    if (!image || !image->bitmap()) {
        return nullptr;
    }
    // The sensor's pixels as the camera holds them: turned right whatever the still says.
    return scaleAndRotateImage(gfx::Image::create(image->bitmap(), 1.0, gfx::ImageOrientation::Right));
}

// --- Use and close

void KNUserHomeCoverEditor::usePhotoAsCover() {
    sequence_.check();
    if (!changeCoverPosition_ || !changeCoverPosition_->image()) {
        return;
    }
    // Crop, picture and effect go to the shown cover first, because the sending below reads its
    // crop, and an upload its picture, from there.
    shown_->setCoverstate(1);
    shown_->setCoverPosition(changeCoverPosition_->netScale(), changeCoverPosition_->image());
    shown_->setSpecial(emitterType_);
    KVUICover::addActionLogWithEmitterType(emitterType_);
    shown_->startEmmitter();
    if (photoStation_ == 3) {
        editCoverRequest(shown_->netScale());
    } else if (photoStation_ == 1) {
        upLoadCover(shown_->netScale());
    }
    // Closing comes last: it clears photoStation_ and the moving cover, which the steps above
    // still need. True keeps the new crop on the shown cover.
    cancelCoverPhoto(true);
}

void KNUserHomeCoverEditor::editCoverRequest(const CGCoverScale& scale) {
    auto request = KCBaseRequest::create();
    // The completion captures nothing of the editor, so success is announced even if the editor is
    // gone by then.
    request->setOnCompletion(
        [](const base::Value&) { base::NotificationCenter::defaultCenter().post(kNotificationCoverChangeSuccess); });
    const auto user = KCMainUser::sharedInstance();
    request->sendQuery(base::Dictionary{{"uid", base::Value(user->userId().value_or(0))},
                                        {"session_key", base::Value(user->sessionKey())},
                                        {"pid", base::Value(coverPhotoId_)},
                                        {"aid", base::Value("")},
                                        {"x_scale", base::Value(knCoverText(scale.headLeft))},
                                        {"y_scale", base::Value(knCoverText(scale.headTop))},
                                        {"height_scale", base::Value(knCoverText(scale.heightScale))},
                                        {"width_scale", base::Value(knCoverText(scale.widthtScale))},
                                        {"thumb_width", base::Value(int64_t{70})},
                                        {"special", base::Value(std::to_string(emitterType_))}},
                       "photos/editCover");
}

// With effects the whole picture is sent along with its crop and effect as text; without them the
// crop is already cut into the picture, and those fields are left out.
void KNUserHomeCoverEditor::upLoadCover(const CGCoverScale& scale) {
    auto upload = std::make_shared<KCPhotosUpload>();
    upload->postState()->setItemType(KCPostState::kItemPhoto);
    upload->setDidFinishUploadPhoto(
        [](const base::Value&) { base::NotificationCenter::defaultCenter().post(kNotificationCoverChangeSuccess); });
    base::Dictionary params{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                            {"upload_type", base::Value(int64_t{1})},
                            {"caption", base::Value("")}};
    gfx::ImagePtr picture = shown_->image();
    if (wire_.effects) {
        upload->postState()->setTitle("上传封面 ");
        params.set("x_scale", base::Value(knCoverText(scale.headLeft)));
        params.set("y_scale", base::Value(knCoverText(scale.headTop)));
        params.set("height_scale", base::Value(knCoverText(scale.heightScale)));
        params.set("width_scale", base::Value(knCoverText(scale.widthtScale)));
        params.set("thumb_width", base::Value(int64_t{70}));
        params.set("special", base::Value(std::to_string(emitterType_)));
    } else {
        // A page's cover is the part the positioning view shows.
        upload->postState()->setTitle("上传封面");
        picture = changeCoverPosition_ ? changeCoverPosition_->createCoverImage() : nullptr;
    }
    // Nothing is sent without a picture, and coverUploadCallId_ keeps its former value.
    if (!picture) {
        return;
    }
    upload->uploadPhoto(picture, std::move(params), "photos/uploadCover");
    // Kept for upCoverResult to match the answer against. A second upload overwrites it, so a late
    // answer to the first is then ignored.
    coverUploadCallId_ = upload->postState()->sendTime();
}

void KNUserHomeCoverEditor::upCoverResult(const base::Value& info) {
    // The observer can hear answers to other posts as well, so the call id must match. With no
    // upload sent the id is empty, and the first test keeps an empty call_id from matching it.
    if (coverUploadCallId_.empty() ||
        info.find("call_id").asString() != std::optional<std::string_view>(coverUploadCallId_)) {
        return;
    }
    // The new id makes the next move edit the photo just uploaded; an answer without one leaves
    // the old id.
    if (const auto id = info.find("result").find("photo_id").asInt64()) {
        coverPhotoId_ = *id;
    }
}

// Closes the editor after use as well as after a cancel; the flag says whether the shown cover
// already carries the new picture.
void KNUserHomeCoverEditor::cancelCoverPhoto(bool used) {
    sequence_.check();
    if (!used) {
        // The shown cover draws its old crop again.
        shown_->setCoverstate(1);
        shown_->setCoverPosition(shown_->netScale(), shown_->image());
    }
    isEditCover_ = false;
    if (const auto screen = screen_.lock()) {
        screen->coverEditingChanged(false);
    }
    // The camera goes first, as its preview layer sits inside the moving cover removed next.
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
    effectPanel_.reset();
    effectStrip_.reset();
    cameraButton_.reset();
    cancelButton_.reset();
    // Back to neither upload nor move, and with the flag below cleared editCover opens its sheet
    // again.
    photoStation_ = 0;
    isCoverChange_ = false;
    knCoverPopUps(kCoverPopupsOn);
}
