/*
 * Runs the voice recording screen: hold a button to record, slide off it to lock or drop the take,
 * then replay it, attach a photo, name friends and post. Two numbers drive the views: state_ says
 * where the recording stands, and showImageBy lays the meter or the lock and cancel targets over
 * that. Touches reach the screen rather than the record button and go through startRecordAction,
 * recordEnd and recordFinish; a take of a second or more moves from tmpPath_ to recordPath_, with
 * its length in totalTime_. The meter and the replay countdown share timer_, so the two cannot run
 * at once.
 */
#include "KNClasses/Publishing/Recorder/KNNRecordViewController.h"

#include "KNClasses/Floors/Audio/KVFileDataCache.h"
#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditViewController.h"
#include "KNClasses/Floors/Publisher/KNPublisherMultiPicsContainerView.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCPublishPost.h"
#include "KCCommon/KCUploadVoiceStatus.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/ui/Touch.h"

#include <cmath>
#include <filesystem>

namespace {

// Thirty ticks a second refresh the meter and also check the length limit, so the limit is noticed
// on a tick.
constexpr double kRecordLevelTick = 1.0 / 30;
// Seconds between lifting the finger and stopping the recorder; sound is still taken in meanwhile.
constexpr double kRecordReleaseDelay = 0.1;
// Seconds the recording views stay up after the length limit; the take is already stored by then.
constexpr double kRecordLimitDelay = 0.2;
// Used both to show the friend picker and to dismiss this screen.
constexpr int kRecordSlideAnimation = 1;

gfx::ImagePtr recordSkinImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

// The cast drops the fraction: 5.9 seconds reads 5''.
std::string recordSecondsText(double seconds) {
    return base::text::format("%d''", static_cast<int>(seconds));
}

} // namespace

// --- Target view

KNNImageViewWithBG::KNNImageViewWithBG(const gfx::Rect& bgFrame, const gfx::Rect& frontFrame) : ui::ImageView(bgFrame) {
    // The view's own image is the backing plate. Highlighting swaps the front image alone, so the
    // plate and the caption stay put.
    frontImageView_ = ui::ImageView::create(frontFrame);
    addSubview(frontImageView_);
}

// --- Screen

KNNRecordViewController::KNNRecordViewController() = default;

// self() cannot be used here, since the shared owner is already gone; that is why the delegate is
// removed by its raw pointer.
KNNRecordViewController::~KNNRecordViewController() {
    timer_.stop();
    endTimer_.stop();
    AudioManager::sharedInstance()->removeDelegate(this);
}

// Needs a shared pointer that already owns the screen, so it must not be called from the
// constructor or destructor.
std::shared_ptr<KNNRecordViewController> KNNRecordViewController::self() {
    return std::static_pointer_cast<KNNRecordViewController>(ui::Responder::shared_from_this());
}

// Builds one drop target: a 117-point plate with a 101-point picture inset by 8 on each side (8 +
// 101 + 8 = 117).
std::shared_ptr<KNNImageViewWithBG> KNNRecordViewController::makeTarget(double x, double y, std::string_view front,
                                                                        const char* caption) {
    auto target = std::make_shared<KNNImageViewWithBG>(gfx::Rect{x, y, 117, 117}, gfx::Rect{8, 8, 101, 101});
    target->setImage(recordSkinImage("record_view_bg_little"));
    target->frontImageView()->setImage(recordSkinImage(front));
    auto label = ui::Label::create({0, 0, 117, 20});
    label->setText(caption);
    label->setFont(gfx::Font::systemFont(14));
    label->setTextColor(gfx::Color::whiteColor());
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextAlignment(gfx::TextAlignment::Center);
    // The caption ends at 102, inside the front picture, which spans 8 to 109. It is added after
    // that picture, so it draws over it.
    label->setFrame({0, 102 - 20, 117, 20});
    target->addSubview(label);
    target->setLabel(label);
    // Hidden until showImageBy(0). isPointInView refuses hidden views, so a target cannot be hit
    // before it is shown.
    target->setHidden(true);
    return target;
}

void KNNRecordViewController::loadView() {
    KNBaseViewController::loadView();
    // Registration waits for loadView because self() needs an owner, which the constructor does
    // not have yet.
    AudioManager::sharedInstance()->addDelegate(std::static_pointer_cast<AudioManagerDelegate>(self()));
    // The screen counts the fingers itself.
    view()->setMultipleTouchEnabled(true);
    const gfx::Rect bounds = view()->bounds();
    const double w = bounds.width();
    const double h = bounds.height();
    auto& skin = *KCResManager::sharedInstance();
    view()->setBackgroundColor(skin.colorForKey("recordViewCtrlViewBgColor").value_or(gfx::Color::white(0.96)));

    accessoryBar_ = KNPublisherAccessoryBar::create({0, 0, w, 44});
    accessoryBar_->setTitle("录语音");
    // The bar's send picture is a plain button face: without a title it has no size and could not be tapped.
    accessoryBar_->rightButton()->setTitle("发布", ui::ControlStateNormal);
    accessoryBar_->setPublisherBarDelegate(std::static_pointer_cast<KNPublisherAccessoryBarDelegate>(self()));
    accessoryBar_->backButton()->setExclusiveTouch(true);
    accessoryBar_->rightButton()->setExclusiveTouch(true);
    view()->addSubview(accessoryBar_);

    voiceView_ = KNNRecordVoiceView::create({(w - 225) / 2, 105, 225, 225});
    // The meter overlaps the photo area; with interaction off it does not take the touches meant
    // for what lies there.
    voiceView_->setUserInteractionEnabled(false);
    // The meter's own tip gives way to tipLabel_, which showImageBy shows, hides and rewrites.
    voiceView_->tipLabel()->setHidden(true);
    tipLabel_ = ui::Label::create({30, 195, 165, 20});
    tipLabel_->setText(std::string(kTargetTip));
    tipLabel_->setFont(gfx::Font::systemFont(14));
    tipLabel_->setTextColor(gfx::Color::rgb255(165, 165, 165));
    tipLabel_->setBackgroundColor(gfx::Color::clearColor());
    tipLabel_->setTextAlignment(gfx::TextAlignment::Center);
    tipLabel_->sizeToFit();
    voiceView_->addSubview(tipLabel_);
    view()->addSubview(voiceView_);

    // Top of a column with gaps of 10: this button spans 110 to 273, the play button 283 to 319
    // and the mention button 329 to 365. moveColumn later shifts them together, so these numbers
    // fix the spacing, not the final position.
    addPhotoBtn_ = ui::Button::create({(w - 163) / 2, 110, 163, 163});
    addPhotoBtn_->setBackgroundImage(recordSkinImage("voice_record_add_photo_btn_bg"));
    addPhotoBtn_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNNRecordViewController& screen, ui::Control&) { screen.addPhotoButtonAction(); }));
    view()->addSubview(addPhotoBtn_);

    // Takes the place of the add button once a photo is chosen; showPhotoArea shows one of the
    // two. Interaction is switched on because image views refuse touches by default, which would
    // cut off the button inside.
    edgeImgV_ = ui::ImageView::create({(w - 160) / 2, 110, 160, 160});
    edgeImgV_->setImage(recordSkinImage("voice_record_photo_edge_bg"));
    edgeImgV_->setUserInteractionEnabled(true);
    // An inset of 5 leaves the edge picture visible around the photo: 5 + 150 + 5 = 160.
    photoBtn_ = ui::Button::create({5, 5, 150, 150});
    photoBtn_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNNRecordViewController& screen, ui::Control&) { screen.photoButtonAction(); }));
    edgeImgV_->addSubview(photoBtn_);
    view()->addSubview(edgeImgV_);

    audioPlayCntl_ = KNNAudioPlayControl::create({(w - 163) / 2, 283, 163, 36});
    audioPlayCntl_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("voice_record_preview_btn_bg"),
                                       ui::ControlStateNormal);
    audioPlayCntl_->setBackgroundImage(
        UIImageKNAdditions::middleStretchableImageWithKey("voice_record_preview_btn_bg_hl"),
        ui::ControlStateHighlighted);
    audioPlayCntl_->setRightImage(recordSkinImage("audio_preview_play_icon"), ui::ControlStateNormal);
    audioPlayCntl_->prepareRightImageViewAnimation();
    audioPlayCntl_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNNRecordViewController& screen, ui::Control&) { screen.previewButtonAction(); }));
    view()->addSubview(audioPlayCntl_);

    atButton_ = ui::Button::create({(w - 163) / 2, 329, 163, 36});
    atButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("record_view_at_btn_bg"),
                                  ui::ControlStateNormal);
    atButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("record_view_at_btn_bg_hl"),
                                  ui::ControlStateHighlighted);
    atButton_->imageView()->layer()->setCornerRadius(6);
    atButton_->setTitleColor(skin.colorForKey("_atButtonTextColor").value_or(gfx::Color::rgb255(40, 135, 214)));
    atButton_->titleLabel()->setFont(gfx::Font::boldSystemFont(15));
    atButton_->setTitle(std::string("你想@谁"));
    atButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNNRecordViewController& screen, ui::Control&) { screen.turnToAtFriendsPage(); }));
    view()->addSubview(atButton_);

    recordBtn_ = ui::Button::create({(w - 250) / 2, h - 107, 250, 42});
    recordBtn_->setBackgroundImage(recordSkinImage("voice_record_record_btn_bg"), ui::ControlStateNormal);
    recordBtn_->setBackgroundImage(recordSkinImage("voice_record_record_btn_bg_hl"), ui::ControlStateHighlighted);
    recordBtn_->setTitleColor(gfx::Color::whiteColor());
    recordBtn_->titleLabel()->setFont(gfx::Font::systemFont(16));
    recordBtn_->setTitleShadowColor(gfx::Color::white(0, 0.2));
    recordBtn_->titleLabel()->setShadowOffset({0, 1});
    // The screen follows the touches on the button itself.
    recordBtn_->setUserInteractionEnabled(false);
    recordBtnImage_ = ui::ImageView::create(gfx::Rect{});
    recordBtnImage_->setHidden(true);
    recordBtn_->addSubview(recordBtnImage_);
    view()->addSubview(recordBtn_);

    // The targets' x positions are fixed. On a view 320 wide they are symmetrical: 36 to 153 and
    // 167 to 284, with 36 left over on the right.
    const double targetsY = (h - 171) / 2;
    lockAudioImageView_ = makeTarget(36, targetsY, "record_view_lock_normal", "锁定录音");
    cancelAudioImageView_ = makeTarget(167, targetsY, "record_view_cancel_normal", "取消录音");
    view()->addSubview(lockAudioImageView_);
    view()->addSubview(cancelAudioImageView_);

    // Keeps these buttons from being pressed together with another control.
    for (const auto& button : {addPhotoBtn_, photoBtn_, atButton_}) {
        button->setExclusiveTouch(true);
    }
    audioPlayCntl_->setExclusiveTouch(true);
}

// Restores the state saved when the screen last went away, then lays out the column. The state
// comes first because it decides whether the play button is hidden, and the layout calls below
// read that. With it hidden, showAddPhotoBtnOnly runs last and its centring wins.
void KNNRecordViewController::viewDidLoad() {
    KNBaseViewController::viewDidLoad();
    setState(lastState_);
    audioPlayCntl_->setTag(kStopped);
    timer_.stop();
    endTimer_.stop();
    showImageBy(1);
    showAtButton(!audioPlayCntl_->isHidden());
    if (audioPlayCntl_->isHidden()) {
        showAddPhotoBtnOnly();
    }
}

// viewDidLoad reads this back, so views rebuilt after an unload return to the same state.
void KNNRecordViewController::viewWillDisappear(bool animated) {
    KNBaseViewController::viewWillDisappear(animated);
    lastState_ = state_;
}

// Timers stop before the views are released, since their handlers, such as handleRecordTimer, use
// those views without checking for null.
void KNNRecordViewController::kelvorViewDidUnload() {
    timer_.stop();
    endTimer_.stop();
    for (auto* slot : {&addPhotoBtn_, &photoBtn_, &atButton_, &recordBtn_}) {
        slot->reset();
    }
    accessoryBar_.reset();
    voiceView_.reset();
    tipLabel_.reset();
    edgeImgV_.reset();
    audioPlayCntl_.reset();
    recordBtnImage_.reset();
    lockAudioImageView_.reset();
    cancelAudioImageView_.reset();
    KNBaseViewController::kelvorViewDidUnload();
}

void KNNRecordViewController::changeSkinAction(KCResManager& manager) {
    KNBaseViewController::changeSkinAction(manager);
    // A skin change can arrive before the views are built or after they were released; loadView
    // then reads the current skin itself.
    if (!view() || !atButton_) {
        return;
    }
    view()->setBackgroundColor(manager.colorForKey("recordViewCtrlViewBgColor").value_or(gfx::Color::white(0.96)));
    atButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("record_view_at_btn_bg"),
                                  ui::ControlStateNormal);
    atButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("record_view_at_btn_bg_hl"),
                                  ui::ControlStateHighlighted);
    audioPlayCntl_->prepareRightImageViewAnimation();
}

// --- States

void KNNRecordViewController::showPhotoArea() {
    // The chosen photo alone decides which view fills the area, whatever the recording state.
    const bool photo = imageValue_ != nullptr;
    edgeImgV_->setHidden(!photo);
    addPhotoBtn_->setHidden(photo);
}

// From one second on a kept take exists, so the button offers to record again; below that it
// offers a first recording.
void KNNRecordViewController::applyRecordTitle() {
    recordBtn_->setTitle(std::string(totalTime_ >= 1 ? "按住重新录音" : "按住录音"));
}

void KNNRecordViewController::setPlayTitle(double seconds) {
    audioPlayCntl_->setTitleLabelText(recordSecondsText(seconds));
}

// Moves the screen to a state and matches the views to it. 0 is nothing made yet, 1 a first
// recording, 2 a recording over earlier work, 9 a photo just picked, 10 a cancelled take, and 3
// the resting state afterwards. The number is stored even without a view, so callers may set it at
// any time.
void KNNRecordViewController::setState(int state) {
    state_ = state;
    if (!view()) {
        return;
    }
    // The play button needs both a length of at least a second and a file path.
    const bool kept = totalTime_ >= 1 && recordPath_ && !recordPath_->empty();
    switch (state) {
    case 0:
        voiceView_->setHidden(true);
        edgeImgV_->setHidden(true);
        audioPlayCntl_->setHidden(true);
        addPhotoBtn_->setHidden(false);
        recordBtn_->setHidden(false);
        recordBtn_->setTitle(std::string("按住录音"));
        recordBtn_->setHighlighted(false);
        enableButtons(true);
        break;
    case 1:
    case 2:
        if (state == 1) {
            addPhotoBtn_->setHidden(true);
            edgeImgV_->setHidden(true);
            audioPlayCntl_->setHidden(true);
        } else {
            // Unlike state 1, a repeat recording leaves the photo and the earlier take in sight,
            // though enableButtons(false) below makes them inert.
            showPhotoArea();
            if (kept) {
                audioPlayCntl_->setHidden(false);
            }
        }
        voiceView_->setHidden(false);
        recordBtn_->setHidden(false);
        recordBtn_->setTitle(std::string("松开结束"));
        enableButtons(false);
        break;
    case 9:
        voiceView_->setHidden(true);
        addPhotoBtn_->setHidden(true);
        edgeImgV_->setHidden(false);
        recordBtn_->setHidden(false);
        // The picture is fitted to the 150-point button; imageValue_ itself stays as picked for
        // the upload.
        photoBtn_->setImage(UIImageKNAdditions::suitableScaleImage(imageValue_, photoBtn_->bounds().size),
                            ui::ControlStateNormal);
        setPlayTitle(totalTime_);
        applyRecordTitle();
        break;
    case 3:
    case 10:
    default:
        voiceView_->setHidden(true);
        voiceView_->resetMembers();
        showPhotoArea();
        enableButtons(true);
        applyRecordTitle();
        // A cancelled take changes neither totalTime_ nor recordPath_, so the play button is left
        // as it was.
        if (state != 10) {
            audioPlayCntl_->setHidden(!kept);
            if (kept) {
                setPlayTitle(totalTime_);
            }
        }
        recordBtn_->setHighlighted(false);
        // A finger may still be down here, for instance when the length limit ended the take. Its
        // lift then brings the count to -1, which touchesEnded sets back to 0.
        fingerCount_ = 0;
        break;
    }
}

// Lays the recording overlay over the current state. 0 shows the lock and cancel targets, 1 is the
// idle layout, 2 clears up after a take, 3 shows the meter while the finger is on the button, and
// 4 is a locked recording that goes on without a finger. The mode is remembered because
// touchesMoved and touchEnded treat 4 differently.
void KNNRecordViewController::showImageBy(int mode) {
    overlayMode_ = mode;
    if (!view()) {
        return;
    }
    // Common starting point for the modes: no lock icon, tip visible with its default text. Mode 4
    // alone departs from it.
    recordBtnImage_->setHidden(true);
    tipLabel_->setHidden(false);
    tipLabel_->setText(std::string(kTargetTip));
    const bool targets = mode == 0;
    lockAudioImageView_->setHidden(!targets);
    cancelAudioImageView_->setHidden(!targets);
    switch (mode) {
    case 0:
    case 2:
        voiceView_->setHidden(true);
        break;
    case 1:
        showPhotoArea();
        break;
    case 3:
        voiceView_->setHidden(false);
        showPhotoArea();
        // The photo views were added after the meter and would cover it, so it has to be raised.
        view()->bringSubviewToFront(voiceView_);
        break;
    case 4:
        voiceView_->setHidden(false);
        view()->bringSubviewToFront(voiceView_);
        tipLabel_->setHidden(true);
        showPhotoArea();
        recordBtn_->setTitle(std::string("点击结束录音"));
        // If the skin has no such picture, the icon stays hidden and the title alone tells the
        // user to tap to finish.
        if (const auto lock = recordSkinImage("record_view_lock_icon")) {
            recordBtnImage_->setImage(lock);
            recordBtnImage_->setFrame({14, 11, lock->size().width, lock->size().height});
            recordBtnImage_->setHidden(false);
        }
        break;
    default:
        break;
    }
}

// --- Touches

bool KNNRecordViewController::isPointInView(gfx::Point point, const std::shared_ptr<ui::View>& view) {
    // A hidden view never counts as hit. Frames are in the parent's coordinates, so this works for
    // direct children of the screen's view with a point in that view's coordinates. Edges count as
    // inside.
    if (!view || view->isHidden()) {
        return false;
    }
    const gfx::Rect frame = view->frame();
    return point.x >= frame.x() && point.x <= frame.maxX() && point.y >= frame.y() && point.y <= frame.maxY();
}

void KNNRecordViewController::resetTargets() {
    lockAudioImageView_->frontImageView()->setImage(recordSkinImage("record_view_lock_normal"));
    cancelAudioImageView_->frontImageView()->setImage(recordSkinImage("record_view_cancel_normal"));
}

// Counts the fingers going down and starts a recording when the first touch of the set is on the
// record button in a resting state. During a locked recording the press starts nothing; its
// release ends the take.
void KNNRecordViewController::touchesBegan(const ui::TouchSet& touches, const ui::Event&) {
    fingerCount_ += static_cast<int>(touches.size());
    if (touches.empty() || !view()) {
        return;
    }
    const gfx::Point point = touches.front()->locationInView(view());
    if (isPointInView(point, recordBtn_) && (state_ == 0 || state_ == 3 || state_ == 9 || state_ == 10)) {
        startRecordAction();
    }
}

// Follows one finger between the button and the targets. With two or more down nothing changes,
// and a locked recording ignores movement.
void KNNRecordViewController::touchesMoved(const ui::TouchSet& touches, const ui::Event&) {
    if (fingerCount_ >= 2 || touches.empty() || !view()) {
        return;
    }
    // Clears the highlight on each move, so a target goes back to normal once the finger leaves
    // it.
    resetTargets();
    if (overlayMode_ == 4) {
        return;
    }
    const gfx::Point point = touches.front()->locationInView(view());
    // Must come before the target tests below: showImageBy(0) unhides the targets, and hidden ones
    // cannot be hit. The highlight is kept so the button still looks held.
    if (!isPointInView(point, recordBtn_) && isRecordingState()) {
        recordBtn_->setHighlighted(true);
        showImageBy(0);
    }
    if (isPointInView(point, recordBtn_) && isRecordingState()) {
        showImageBy(3);
    } else if (isPointInView(point, lockAudioImageView_) && isRecordingState()) {
        lockAudioImageView_->frontImageView()->setImage(recordSkinImage("record_view_lock"));
    } else if (isPointInView(point, cancelAudioImageView_) && isRecordingState()) {
        cancelAudioImageView_->frontImageView()->setImage(recordSkinImage("record_view_cancel"));
    }
}

// Acts when the last finger lifts. With two down, the first lift leaves a count of 1 and is
// ignored; the second reaches 0 and decides the outcome.
void KNNRecordViewController::touchesEnded(const ui::TouchSet& touches, const ui::Event&) {
    fingerCount_ -= static_cast<int>(touches.size());
    if (fingerCount_ > 0 || touches.empty() || !view()) {
        return;
    }
    fingerCount_ = 0;
    touchEnded(touches.front()->locationInView(view()));
}

// A cancelled touch is handled as a lift at its last point, so a held recording does not run on
// with no finger on the screen.
void KNNRecordViewController::touchesCancelled(const ui::TouchSet& touches, const ui::Event&) {
    fingerCount_ = 0;
    if (!touches.empty() && view()) {
        touchEnded(touches.front()->locationInView(view()));
    }
}

// Decides what a release means: on the lock target recording goes on, on the cancel target the
// take is dropped, elsewhere it ends and is kept if long enough.
void KNNRecordViewController::touchEnded(gfx::Point point) {
    const bool onLock = isPointInView(point, lockAudioImageView_);
    const bool onCancel = isPointInView(point, cancelAudioImageView_);
    if (!onLock && !onCancel && isRecordingState()) {
        // A locked recording ends only by a tap on the record button; taps elsewhere are ignored.
        // Its targets are hidden, so onLock and onCancel are false then.
        if (!(overlayMode_ == 4 && !isPointInView(point, recordBtn_))) {
            recordEnd();
        }
    } else if (onLock && isRecordingState()) {
        showImageBy(4);
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10917");
    } else if (onCancel && isRecordingState()) {
        // State 10 must be set before recordEnd, because recordFinish later reads it to tell a
        // dropped take from a kept one.
        setState(10);
        recordEnd();
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10918");
    }
    resetTargets();
}

// --- Recording

void KNNRecordViewController::startRecordAction() {
    // State 0 has nothing to keep in view and goes to 1; the other resting states go to 2, which
    // leaves the photo and earlier take showing. During a recording the call does nothing.
    if (state_ == 0) {
        setState(1);
    } else if (state_ == 3 || state_ == 9 || state_ == 10) {
        setState(2);
    } else {
        return;
    }
    // Counted once per start (the touch handler used to count it a second time).
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10916");
    recorderFailed_ = false;
    // The take goes to its own file, so an earlier one in record.mp3 survives until keepRecording
    // replaces it.
    tmpPath_ = (base::FileLocations::sharedInstance().temporary() / "tmp.mp3").string();
    std::error_code made;
    // With an error code passed in, a failure here does not throw; an existing directory is no
    // error.
    std::filesystem::create_directories(base::FileLocations::sharedInstance().temporary(), made);
    AudioManager::sharedInstance()->startRecord(*tmpPath_, AudioManager::kRecordTypeMp3);
    recording_ = true;
    timer_.start(kRecordLevelTick, true,
                 base::bindWeak(this, [](KNNRecordViewController& screen) { screen.handleRecordTimer(); }),
                 base::RunLoopMode::Common);
    recordBtn_->setHighlighted(true);
    showImageBy(3);
}

// Makes the finished take the current one. The old record.mp3 is removed first to free the name,
// then tmp.mp3 is moved there. tmpPath_ must be set on entry; it is cleared afterwards, as that
// file is no longer there.
void KNNRecordViewController::keepRecording(double seconds) {
    totalTime_ = seconds;
    const std::filesystem::path kept = base::FileLocations::sharedInstance().temporary() / "record.mp3";
    std::error_code removed;
    std::filesystem::remove(kept, removed);
    KVFileDataCache::renameFileName(*tmpPath_, kept);
    recordPath_ = kept.string();
    tmpPath_.reset();
}

// Runs on each meter tick: shows level and whole seconds, and ends the take itself once
// kMaxSeconds is reached, even with the finger still down or the recording locked.
void KNNRecordViewController::handleRecordTimer() {
    auto manager = AudioManager::sharedInstance();
    voiceView_->setVoiceValue(manager->averagePower());
    const int seconds = static_cast<int>(manager->getRecordTimeLen());
    voiceView_->setRecordTime(seconds);
    if (seconds < kMaxSeconds) {
        return;
    }
    manager->stopRecord();
    timer_.stop();
    // With this false, a finger lifting during the delay below makes recordEnd do nothing, so it
    // cannot restart endTimer_ and replace the pending change to state 3.
    recording_ = false;
    if (tmpPath_) {
        keepRecording(seconds);
    }
    endTimer_.start(kRecordLimitDelay, false, base::bindWeak(this, [](KNNRecordViewController& screen) {
                        screen.setState(3);
                        screen.showImageBy(2);
                        screen.showAtButton(true);
                    }));
}

// Does not stop the recorder at once but schedules recordFinish after the release delay. Without a
// running recording it leaves endTimer_ alone.
void KNNRecordViewController::recordEnd() {
    if (recording_) {
        endTimer_.start(kRecordReleaseDelay, false,
                        base::bindWeak(this, [](KNNRecordViewController& screen) { screen.recordFinish(); }));
    }
}

// Stops the recorder and decides the take's fate. It comes from the release delay, or directly
// from a recorder failure or an interruption, so a pending endTimer_ is stopped first to keep it
// from running twice.
void KNNRecordViewController::recordFinish() {
    endTimer_.stop();
    showImageBy(2);
    if (!recording_) {
        return;
    }
    timer_.stop();
    auto manager = AudioManager::sharedInstance();
    // After a reported failure the recorder is not asked to stop again.
    if (!recorderFailed_) {
        manager->stopRecord();
    }
    recording_ = false;
    // The length is estimated from the file, not the timer. A missing path gives -1, which falls
    // into the too-short branch. A failed recording that still lasted a second or more is kept.
    const double duration = tmpPath_ ? AudioManager::getEstimateDuration(*tmpPath_) : -1;
    if (duration < 1) {
        showMessage(recorderFailed_ ? kRecorderFailed : kTooShort);
        // Back to rest: a first recording (state 1) returns to 0, while 2 and 10 go to 3, where
        // the photo and any earlier take are shown again.
        setState(state_ == 2 || state_ == 10 ? 3 : 0);
        return;
    }
    // A cancelled take stops here, before keepRecording, so recordPath_ and totalTime_ still
    // describe the earlier one.
    if (state_ == 10) {
        return;
    }
    keepRecording(duration);
    setState(3);
    showAtButton(true);
}

void KNNRecordViewController::showMessage(std::string_view text) {
    KCError::errorWithCode(0, text).showHUD();
}

// --- Play-back

void KNNRecordViewController::previewButtonAction() {
    if (audioPlayCntl_->tag() == kPaused || audioPlayCntl_->tag() == kStopped) {
        previewPlayAction();
    } else {
        previewStopAction();
    }
}

// Queues the kept file and starts it. The countdown is not started here but in
// audioStartPlayWithInfo, once playing has really begun.
void KNNRecordViewController::previewPlayAction() {
    if (!recordPath_) {
        return;
    }
    audioPlayCntl_->startRightImageViewAnimation();
    auto manager = AudioManager::sharedInstance();
    manager->addToPlayList(*recordPath_, 0, base::Value());
    manager->play();
    audioPlayCntl_->setTag(kPlaying);
}

// Stops the replay and returns the button to its idle look with the full length. Serves the user's
// tap as well as the finished, failed and interrupted cases.
void KNNRecordViewController::previewStopAction() {
    timer_.stop();
    auto manager = AudioManager::sharedInstance();
    manager->stopPlay();
    manager->clearPlayList();
    // Playback can end after the views were released; the audio is stopped by then and there is no
    // button left to reset.
    if (!audioPlayCntl_) {
        return;
    }
    audioPlayCntl_->setTag(kStopped);
    previewTime_ = 0;
    pausedTime_ = 0;
    audioPlayCntl_->setRightImage(recordSkinImage("audio_preview_play_icon"), ui::ControlStateNormal);
    setPlayTitle(totalTime_);
    audioPlayCntl_->stopRightImageViewAnimation();
}

// Counts down once a second. For a 5.7-second take the first tick shows trunc(4.7) = 4 and the
// fourth shows 1; the fifth gives 0, which is not shown, so 1'' stays until previewStopAction
// restores 5''.
void KNNRecordViewController::handlePreviewTimer() {
    previewTime_ += 1;
    const double remaining = std::trunc(totalTime_ - previewTime_);
    if (remaining >= 1) {
        setPlayTitle(remaining);
    }
}

// Ends a replay before another step takes over. Unlike previewStopAction it drops just this
// recording from the play list and touches no view.
void KNNRecordViewController::stopPlaybackQuietly() {
    auto manager = AudioManager::sharedInstance();
    if (!manager->isPlaying()) {
        return;
    }
    // Read before stopPlay, which may change it. System music is resumed only if the replay was
    // not paused.
    const bool paused = manager->isPaused();
    manager->stopPlay();
    if (recordPath_) {
        manager->removeFromPlayListByFilePath(*recordPath_);
    }
    if (!paused) {
        manager->resumeSystemMusic();
    }
}

// One tick a second drives the countdown. timer_ is free for this, as it drives the meter only
// during a recording.
void KNNRecordViewController::audioStartPlayWithInfo(AudioManager&, const base::Value&) {
    timer_.start(1.0, true, base::bindWeak(this, [](KNNRecordViewController& screen) { screen.handlePreviewTimer(); }),
                 base::RunLoopMode::Common);
    previewStart_ = base::Clock::currentMonotonic();
}

void KNNRecordViewController::replayAudioWithInfo(AudioManager& manager, const base::Value& info) {
    audioStartPlayWithInfo(manager, info);
}

void KNNRecordViewController::playAudioPauseWithInfo(AudioManager&, const base::Value&) {
    timer_.stop();
    // Adds the stretch played since the last start, measured on the monotonic clock so that a
    // change of the system time cannot distort it.
    pausedTime_ += base::Clock::currentMonotonic() - previewStart_;
    previewStart_ = 0;
}

void KNNRecordViewController::playAudioFinishedWithInfo(AudioManager&, const base::Value&) {
    previewStopAction();
}

void KNNRecordViewController::playAudioFailedWithInfo(AudioManager&, const base::Value&) {
    previewStopAction();
}

// The flag must be set before recordFinish, which uses it to skip stopRecord and to choose the
// message.
void KNNRecordViewController::recordAudioFailedWithError(AudioManager&, const base::Status&) {
    recorderFailed_ = true;
    recordFinish();
}

// An interruption ends a recording at once, without the release delay, and keeps it if it is long
// enough. The last branch covers a manager that has already stopped while this screen still counts
// the recording as running.
void KNNRecordViewController::audioManagerBeginInterruption(AudioManager& manager) {
    if (manager.recording()) {
        recordFinish();
    } else if (manager.isPlaying()) {
        previewStopAction();
    } else if (recording_) {
        recordFinish();
    }
}

// --- Photo

void KNNRecordViewController::openPicker() {
    // The answers hold the screen weakly, so an open picker does not keep it alive. Passing the
    // last assets and filter records lets the picker start from the previous choice.
    const std::weak_ptr<KNNRecordViewController> weak = self();
    pickerAnswers_ = std::make_shared<KNImagePickerAnswers>(
        base::bindWeak(weak,
                       [](KNNRecordViewController& recorder, KNImagePickerController& picker, const base::Value& info) {
                           recorder.knImagePickerControllerDidFinishPickingMediaWithInfo(picker, info);
                       }),
        base::bindWeak(weak, [](KNNRecordViewController& recorder, KNImagePickerController& picker) {
            recorder.knImagePickerControllerDidCancel(picker);
        }));
    KNImagePickerController::presentFor(pickerAnswers_, KNAssetsController::kPickerTypeOnePhoto,
                                        {.selected = selectedAssets_, .records = filterEffectDictionary_});
}

void KNNRecordViewController::addPhotoButtonAction() {
    stopPlaybackQuietly();
    openPicker();
}

// Offers to delete or replace the photo. The sheet's actions hold the screen weakly and do nothing
// if it is gone.
void KNNRecordViewController::photoButtonAction() {
    stopPlaybackQuietly();
    auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
    auto weak = std::weak_ptr<KNNRecordViewController>(self());
    sheet->addButtonWithTitle("删除照片", [weak] {
        if (const auto screen = weak.lock()) {
            screen->imageValue_.reset();
            screen->imageExifInfo_.clear();
            screen->selectedAssets_.clear();
            screen->filterEffectDictionary_.clear();
            // The files are found through mediaInfo_, so they must be deleted before it is
            // emptied.
            KNImagePickerController::deletePickedFiles(screen->mediaInfo_);
            screen->mediaInfo_ = base::Value();
            screen->edgeImgV_->setHidden(true);
            screen->setState(3);
        }
    });
    sheet->addButtonWithTitle("重新选择", [weak] {
        if (const auto screen = weak.lock()) {
            // Makes the later upload report 10910 instead of 10909.
            screen->localImage_ = true;
            KNActionLogManager::sharedInstance()->addAnActionWithHtf("10910");
            screen->openPicker();
        }
    });
    sheet->addButtonWithTitle("取消", [] {});
    sheet->showInView(view());
}

// Takes over the picked photo with its metadata, assets and filter records, replacing those of the
// previous pick, then shows it through state 9. If no image came out of the answer, the screen
// goes to state 3.
void KNNRecordViewController::knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker,
                                                                                   const base::Value& info) {
    picker.dismissModalViewController();
    imageValue_ = KNImagePickerController::pickedImage(info, KNImageEditViewController::highQualityMaxLength());
    imageExifInfo_.clear();
    const base::Value& assets = info.find(kKNImagePickerControllerALAssets);
    if (imageValue_) {
        const base::Value exif = KNPublisherMultiPicsContainerView::readPhotoInfoFromeSelectAssets(assets);
        // Just these three groups are copied, and only where the photo has them; other metadata is
        // left out.
        for (const std::string_view key :
             {gfx::prop::kExifDictionary, gfx::prop::kTIFFDictionary, gfx::prop::kGPSDictionary}) {
            if (exif.find(key).isDictionary()) {
                imageExifInfo_.set(std::string(key), exif.find(key));
            }
        }
    }
    selectedAssets_.clear();
    if (assets.isArray()) {
        for (const base::Value& asset : assets.asArray()) {
            if (const auto url = asset.find("url").asString()) {
                // An asset that can no longer be found in the library is skipped, so
                // selectedAssets_ may be shorter than the picker's list.
                if (auto photo = device::PhotoLibrary::assetForURL(*url)) {
                    selectedAssets_.push_back(std::move(*photo));
                }
            }
        }
    }
    const base::Value& records = info.find(kKNImagePickerControllerFilterEffectDic);
    filterEffectDictionary_ = records.isDictionary() ? records.asDictionary() : base::Dictionary();
    mediaInfo_ = info;
    setState(imageValue_ ? 9 : 3);
}

void KNNRecordViewController::knImagePickerControllerDidCancel(KNImagePickerController& picker) {
    // Only this visit's edits go: the last pick's records stay with the photo shown.
    for (const auto& [key, record] : picker.filterEffectRecordDictionary()) {
        // With records a and b in the picker and a already held here, just b's image is deleted
        // from disk.
        if (!filterEffectDictionary_.contains(key) && KNFilterEffectRecord::isRecord(record)) {
            KNFilterEffectRecord::fromValue(record).deleteImageFromDisk();
        }
    }
    picker.dismissModalViewController();
}

// --- Mentions

void KNNRecordViewController::turnToAtFriendsPage() {
    // The buttons stay off while the friend picker is up; atFriendCancel or atFriendFinished turns
    // them on again.
    enableButtons(false);
    previewStopAction();
    auto picker = KNBaseViewController::make<KNAtFriendViewController>();
    // No owner: the member's own friends and recent mentions, not the friends shared with member 0.
    picker->initWithOwnerId(std::nullopt);
    picker->setAtFrienddelete(std::static_pointer_cast<KNAtFriendDelegate>(self()));
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->presentModelViewController(picker, kRecordSlideAnimation);
    }
}

void KNNRecordViewController::atFriendCancel() {
    enableButtons(true);
}

// Replaces the earlier mentions. A null or empty list clears them and restores the button's first
// title. The picks themselves are kept too, so showAtButton can rebuild the title.
void KNNRecordViewController::atFriendFinished(const base::Array* picks) {
    enableButtons(true);
    atFriendArray_ = picks ? *picks : base::Array();
    atData_.clear();
    if (atFriendArray_.empty()) {
        atButton_->setTitle(std::string("你想@谁"));
        return;
    }
    atButton_->setTitle(base::text::format("@了%i人", static_cast<int>(atFriendArray_.size())));
    for (const auto& pick : atFriendArray_) {
        if (!pick.isDictionary() || pick.asDictionary().empty()) {
            continue;
        }
        // The first pair of each pick is used, key as id and value as name. {"12": "Ann"} and
        // {"34": "Bob"} give "@Ann(12)@Bob(34)". A value that is not a string leaves the name
        // empty.
        const auto& entry = *pick.asDictionary().begin();
        atData_ += "@" + std::string(entry.second.asString().value_or("")) + "(" + entry.first + ")";
    }
}

// --- Column

void KNNRecordViewController::moveColumn(double span) {
    // Centres a block span high between the 44-point bar and the record button. With the button at
    // 353 and a span of 255, top is (353 - 44 - 255) / 2 + 44 = 71, leaving 27 free above and
    // below.
    const int top = ((static_cast<int>(recordBtn_->frame().y()) - 44) - static_cast<int>(span)) / 2 + 44;
    // The shift is relative to the current position: from 110 to 71 it is 39 upwards, and a second
    // call with the same span gives 0, so repeated calls do not drift. A negative shift moves the
    // column down.
    const double shift = std::trunc(addPhotoBtn_->frame().y() - top);
    for (const auto& moved :
         {std::static_pointer_cast<ui::View>(addPhotoBtn_), std::static_pointer_cast<ui::View>(audioPlayCntl_),
          std::static_pointer_cast<ui::View>(atButton_)}) {
        gfx::Rect frame = moved->frame();
        frame.origin.y -= shift;
        moved->setFrame(frame);
    }
    gfx::Rect edge = edgeImgV_->frame();
    // The photo frame shares the add button's corner, so swapping one for the other does not make
    // the area jump.
    edge.origin = addPhotoBtn_->frame().origin;
    edgeImgV_->setFrame(edge);
}

void KNNRecordViewController::showAtButton(bool show) {
    if (!view()) {
        return;
    }
    // The column is measured down to its last visible member: the mention button when shown (365 -
    // 110 = 255), otherwise the play button (319 - 110 = 209).
    const auto& last =
        show ? std::static_pointer_cast<ui::View>(atButton_) : std::static_pointer_cast<ui::View>(audioPlayCntl_);
    moveColumn(std::trunc(last->frame().maxY() - addPhotoBtn_->frame().y()));
    atButton_->setHidden(!show);
    if (show && !atFriendArray_.empty()) {
        atButton_->setTitle(base::text::format("@了%i人", static_cast<int>(atFriendArray_.size())));
    }
}

// Centres the add button by itself, with its height of 163 as the span.
void KNNRecordViewController::showAddPhotoBtnOnly() {
    moveColumn(addPhotoBtn_->frame().height());
}

// The record button is left out: it takes no touches itself, and the screen must still react to it
// while the others are off.
void KNNRecordViewController::enableButtons(bool enable) {
    if (!view()) {
        return;
    }
    accessoryBar_->rightButton()->setEnabled(enable);
    accessoryBar_->backButton()->setEnabled(enable);
    for (const auto& button : {addPhotoBtn_, photoBtn_, atButton_}) {
        button->setEnabled(enable);
    }
    audioPlayCntl_->setEnabled(enable);
}

// --- Bar

void KNNRecordViewController::closeScreen() {
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->dismissModelViewController(kRecordSlideAnimation);
    }
}

void KNNRecordViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar&) {
    // With neither a kept take nor a photo there is nothing to lose, so the screen closes without
    // asking.
    if (totalTime_ < 1 && !imageValue_) {
        closeScreen();
        return;
    }
    stopPlaybackQuietly();
    auto weak = std::weak_ptr<KNNRecordViewController>(self());
    KVAlertView::alertViewWith(
        KCError::errorWithCode(40051, std::nullopt).titleForError(), std::nullopt, "是",
        [weak] {
            if (const auto screen = weak.lock()) {
                screen->closeScreen();
            }
        },
        "否", [] {})
        ->show();
}

void KNNRecordViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar&, const base::Value*) {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10921");
    // Posting needs a take of at least a second, even when a photo is chosen.
    if (std::trunc(totalTime_) < 1 || !recordPath_) {
        KCError::errorWithCode(40301, std::nullopt).showHUD();
        return;
    }
    stopPlaybackQuietly();
    // The whole file is read into memory before the screen closes; if that fails, the user gets
    // the same message as for no recording, and the screen stays open.
    const auto voice = base::AtomicFile::read(*recordPath_);
    if (!voice) {
        KCError::errorWithCode(40301, std::nullopt).showHUD();
        return;
    }
    // Measured again from the file and cut to whole seconds: 5.7 is sent as 5.
    const auto length = static_cast<int64_t>(AudioManager::getEstimateDuration(*recordPath_));
    const auto log = KNActionLogManager::sharedInstance();
    base::Dictionary params{{"voice_length", base::Value(std::to_string(length))},
                            {"voice_rate", base::Value(int64_t(16000))}};
    // Without a photo the voice goes out as a status, with the mentions as content. With one it
    // goes out as a photo upload, with the mentions as its caption.
    if (!imageValue_) {
        params.set("misc", log->getMiscWithHtf("10908", true, length));
        if (!atData_.empty()) {
            params.set("content", atData_);
        }
        std::make_shared<KCUploadVoiceStatus>()->publishPostWith(*voice, params, "status/createVoice");
    } else {
        params.set("default_album_switch", "2");
        params.set("upload_type", "1");
        params.set("misc", log->getMiscWithHtf(localImage_ ? "10910" : "10909", true, length));
        if (!atData_.empty()) {
            params.set("caption", atData_);
        }
        auto post = std::make_shared<KCPublishPost>();
        // The photo's own metadata goes with it when it has camera data.
        if (imageExifInfo_.contains(gfx::prop::kExifDictionary) ||
            imageExifInfo_.contains(gfx::prop::kTIFFDictionary)) {
            post->setImageExifInfo(imageExifInfo_);
        }
        post->publishPostWith(imageValue_, *voice, params, "photos/uploadbin");
    }
    // Closes as soon as the post is handed over, without waiting for its result.
    closeScreen();
}
