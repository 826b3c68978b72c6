/*
 * Runs the screen on which one photo is prepared for upload: it makes two reduced copies of the
 * photo, shows one, and hands the result to a delegate. loadImageToEdit fills both copies and
 * their JPEG sizes, loadView builds the views, and viewWillAppear lays the picture out through
 * displayCurrentView, which stores the fitted frame that pan, pinch, double tap and the head crop
 * measure against. Tool bar actions change the quality flag or turn both copies and then lay the
 * picture out again. Confirming reads the current frames to cut a head photo, or passes the chosen
 * copy whole, together with the album held by the album choice object.
 */
#include "KNClasses/Photos/KNEditPhotoViewController.h"

#include "KNClasses/Floors/ImageEditing/KNImageEditViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"
#include "core/Skin/UIImageWBImage.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageOps.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Layout is in points for a 320 wide screen. The fitted picture is centred at y 230 but the crop
// square at 240, so a head photo exactly as high as its square has to move down 10 points to fill
// it.
constexpr double kScreenWidth = 320;
constexpr double kCentreX = 160;
constexpr double kPictureCentreY = 230;
constexpr double kCropCentreY = 240;
constexpr double kModeAnimation = 0.3;
constexpr double kAlbumBarHeight = KNEditPhotoAlbumChoice::kBarHeight;

// Whether the picture was turned since the screen opened, for every edit screen of the process.
bool& knEditRotationMark() {
    // The registration is a static too, so it is made once, on the first call, and lets a registry
    // reset put the mark back to false.
    static base::NoDestructor<bool> turned{false};
    static const base::ResetRegistry::Registration reset("KNEditPhotoViewController rotation", [] { *turned = false; });
    return *turned;
}

// A font name the platform does not know falls back to the system font of the same size, so
// callers always get a usable font.
gfx::Font knEditFont(std::string_view name, double size) {
    return gfx::Font::fontWithName(name, size).value_or(gfx::Font::systemFont(size));
}

gfx::ImagePtr knEditSkin(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

// Encodes the whole picture just to count its bytes, so it is costly for large images. A null
// image or a failed encoding counts as 0.
int64_t knEditJpegLength(const gfx::ImagePtr& image) {
    if (!image) {
        return 0;
    }
    const auto data = gfx::ImageEncoder::jpeg(*image, KNEditPhotoViewController::kJpegQuality);
    return data ? static_cast<int64_t>(data->size()) : 0;
}

} // namespace

// The effect strip offers no effect.
class KNEditPhotoViewController::NoEffects final : public KNHorTableViewDelegate {
public:
    int numberOfCellInHorTableView(KNHorTableView&) override { return 0; }
    std::shared_ptr<ui::View> horTableViewCellForIndex(KNHorTableView&, int) override { return nullptr; }
    void horTableViewDidSelectCellAtIndex(KNHorTableView&, int) override {}
    double horTableViewWidthForIndexRow(KNHorTableView&, int) override { return 0; }
};

// The album choice gets a function instead of a value for the upload type, so it sees what
// setUploadType stores later. uploadType_ is declared before album_ and therefore already holds
// its default when getOldAlbumInfo runs here.
KNEditPhotoViewController::KNEditPhotoViewController()
    : album_(std::make_shared<KNEditPhotoAlbumChoice>(*this, [this] { return uploadType_; })),
      noEffects_(std::make_shared<NoEffects>()) {
    album_->getOldAlbumInfo();
    resetInitialParam();
    resignObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        base::kApplicationWillResignActiveNotification,
        base::bindWeak(this, [](KNEditPhotoViewController& self, const base::Notification&) {
            // Leaving the app with the bars hidden shows the status bar again.
            if (self.screenMode_ == 0) {
                ui::Application::sharedInstance().setStatusBarHidden(false);
            }
        }));
}

KNEditPhotoViewController::~KNEditPhotoViewController() = default;

void KNEditPhotoViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNEditPhotoViewController>(std::string(kClassName)));
}

// shared_from_this yields the base type, hence the cast. The editor must already be owned by a
// shared_ptr when this is called.
std::weak_ptr<KNEditPhotoViewController> KNEditPhotoViewController::weakSelf() {
    return std::dynamic_pointer_cast<KNEditPhotoViewController>(shared_from_this());
}

bool KNEditPhotoViewController::rotationMark() {
    return knEditRotationMark();
}

// --- Quality images

gfx::ImagePtr KNEditPhotoViewController::scaleAndRotateImage(const gfx::ImagePtr& image, int limit) {
    // A null photo gives a null result, which the callers store as it is with a length of 0.
    if (!image) {
        return nullptr;
    }
    const gfx::Size size = image->size();
    const double w = size.width;
    const double h = size.height;
    // For a panorama the limit is raised so that it is the short side that ends at the given
    // limit. With 3000 x 1000 and 490, the limit becomes 490 * 3000 / 1000 = 1470 and the result
    // is 1470 x 490. If the short side is already below the limit, the limit becomes the long side
    // and the size is kept.
    if (w >= kPanoramaRatio * h || h >= kPanoramaRatio * w) {
        if (w > h && h >= limit) {
            limit = static_cast<int>(limit * w / h);
        } else if (h > w && w >= limit) {
            limit = static_cast<int>(limit * h / w);
        } else {
            limit = static_cast<int>(std::max(w, h));
        }
    }
    // Turning the photo upright may swap its sides, but the limit above treats width and height
    // alike, so it still holds for the upright picture.
    const gfx::ImagePtr upright = gfx::ImageOps::upright(image);
    if (!upright) {
        return nullptr;
    }
    const double width = upright->pixelWidth();
    const double height = upright->pixelHeight();
    // Small photos are never enlarged; they come back upright at their own size.
    if (width <= limit && height <= limit) {
        return upright;
    }
    // The longer side gets the limit and the other is rounded down to a whole pixel: 2000 x 1000
    // at 490 becomes 490 x 245. A square takes the second form and gets the limit on both sides.
    const double ratio = width / height;
    const gfx::Size target =
        ratio > 1 ? gfx::Size(limit, std::floor(limit / ratio)) : gfx::Size(std::floor(limit * ratio), limit);
    return gfx::ImageOps::resized(upright, target, 1.0);
}

std::string KNEditPhotoViewController::sizeText(int64_t bytes) {
    // 512000 bytes read as 500.00K and 1536000 bytes as 1.46M. Exactly 1024 K is still written in
    // K, because the comparison is strict.
    const double k = static_cast<double>(bytes) / 1024;
    char text[64];
    if (k > 1024) {
        std::snprintf(text, sizeof text, "图片大小：%.2fM", k / 1024);
    } else {
        std::snprintf(text, sizeof text, "图片大小：%.2fK", k);
    }
    return text;
}

void KNEditPhotoViewController::loadImageToEdit(const gfx::ImagePtr& image) {
    // The order matters: the normal copy is made from the high one, not from the photo passed in.
    // A null photo clears both copies and both lengths.
    compressToHighQualityImage(image);
    compressToNormalQualityImage();
}

void KNEditPhotoViewController::compressToHighQualityImage(const gfx::ImagePtr& photo) {
    highQualityImage_ = scaleAndRotateImage(photo, kHighQualityLength);
    highQualityLength_ = knEditJpegLength(highQualityImage_);
}

void KNEditPhotoViewController::compressToNormalQualityImage() {
    // Works from the high copy, so the upright turn and the first reduction are already done. A
    // 3000 x 1000 panorama stays that size as the high copy, since its short side is under 1024,
    // and becomes 1470 x 490 here.
    normalQualityImage_ = scaleAndRotateImage(highQualityImage_, kNormalQualityLength);
    normalQualityLength_ = knEditJpegLength(normalQualityImage_);
}

// Puts back normal quality and the first effect index. The pictures, the upload type and the
// rotation mark are left alone.
void KNEditPhotoViewController::resetInitialParam() {
    effectIndex_ = 0;
    isHDPhoto_ = false;
}

// --- The view

void KNEditPhotoViewController::loadView() {
    KNBaseViewController::loadView();
    // The mark is shared by all editors of the process, so building a view starts the count of
    // turns afresh for the photo about to be shown.
    knEditRotationMark() = false;
    const auto self = std::dynamic_pointer_cast<KNEditPhotoViewController>(shared_from_this());
    const double height = gfx::Screen::size().height;
    view()->setBackgroundColor(gfx::Color::white(0));

    // This is just a starting place: setScreenMode moves the band up to height - 174 when the
    // screen appears, so that it ends where the tool bar begins.
    effectBand_ = ui::ImageView::create(gfx::Rect(0, height - 130, kScreenWidth, 110));
    effectBand_->setImage(knEditSkin("ep_filter_bg"));
    effectBand_->setUserInteractionEnabled(true);
    effectStrip_ = KNHorTableView::create(gfx::Rect(0, 22, kScreenWidth, 88));
    effectStrip_->setTableViewDelegate(noEffects_);
    effectBand_->addSubview(effectStrip_);
    auto credit = ui::Label::create(gfx::Rect(0, 0, 315, 22));
    credit->setTextAlignment(gfx::TextAlignment::Right);
    credit->setTextColor(gfx::Color::rgb255(93, 94, 92));
    credit->setFont(knEditFont("Helvetica-Oblique", 10));
    credit->setBackgroundColor(gfx::Color::white(0, 0));
    credit->setText("Camera 360手机摄影必备");
    effectBand_->addSubview(credit);

    // Created without a frame; displayCurrentView gives it one from the size of the high copy.
    currentImageView_ = ui::ImageView::create();
    currentImageView_->setUserInteractionEnabled(true);
    // The recognizers are kept in members, so their callbacks hold the editor weakly. A strong
    // hold would form a cycle and the editor would never be freed.
    pinch_ = ui::PinchGestureRecognizer::create(base::bindWeak(
        this, [](KNEditPhotoViewController& editor, ui::PinchGestureRecognizer& pinch) { editor.scaleChange(pinch); }));
    doubleTap_ = ui::TapGestureRecognizer::create(base::bindWeak(
        this, [](KNEditPhotoViewController& editor, ui::TapGestureRecognizer&) { editor.doubletapCurrentImage(); }));
    doubleTap_->setNumberOfTapsRequired(2);
    singleTap_ = ui::TapGestureRecognizer::create(base::bindWeak(
        this, [](KNEditPhotoViewController& editor, ui::TapGestureRecognizer&) { editor.tapCurrentImage(); }));
    // A finger moving the picture; it settles over the crop square when lifted.
    movePan_ = ui::PanGestureRecognizer::create(base::bindWeak(this, [](KNEditPhotoViewController& editor,
                                                                        ui::PanGestureRecognizer& pan) {
        const auto picture = editor.currentImageView_;
        // The translation counts from the start of the gesture, so gestureStartPoint_ keeps the
        // previous value and the picture moves by the difference. Translations of 10 and then 25
        // move it by 10 and then by 15.
        const gfx::Point moved = pan.translationInView(editor.view());
        picture->setCenter(picture->center() + (moved - editor.gestureStartPoint_));
        editor.gestureStartPoint_ = moved;
        if (pan.state() == ui::GestureRecognizerState::Ended || pan.state() == ui::GestureRecognizerState::Cancelled) {
            // The next gesture counts from zero again; a leftover value would make the picture
            // jump on its first event.
            editor.gestureStartPoint_ = {};
            // The target is worked out now, from the frame at the moment the finger lifts, and
            // applied in the animation. This happens for all upload types, not just for a head
            // photo, although the square is visible only for that one.
            ui::View::animate(kModeAnimation, [weak = std::weak_ptr(picture), target = editor.adjustPhotoLocation()] {
                if (const auto view = weak.lock()) {
                    view->setCenter(target);
                }
            });
        }
    }));
    for (const auto& recognizer :
         std::initializer_list<std::shared_ptr<ui::GestureRecognizer>>{pinch_, doubleTap_, singleTap_, movePan_}) {
        currentImageView_->addGestureRecognizer(recognizer);
    }
    view()->addSubview(currentImageView_);

    cutPhotoBgView_ = ui::ImageView::create();
    cutPhotoBgView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("cutPhotoFrame"));
    // The crop frame and the shades lie above the picture, so they must let touches through for
    // pan, pinch and taps to reach it.
    cutPhotoBgView_->setUserInteractionEnabled(false);
    view()->addSubview(cutPhotoBgView_);
    for (auto& shade : outofCut_) {
        shade = ui::View::create();
        shade->setBackgroundColor(gfx::Color::white(0));
        shade->setAlpha(0.4);
        shade->setUserInteractionEnabled(false);
        view()->addSubview(shade);
    }

    // The bars are added after the picture and the shades, so a zoomed or moved picture slides
    // beneath them and they stay usable.
    buildTopBar();
    album_->buildBar();
    buildToolBar();
    view()->addSubview(effectBand_);

    album_->buildTable();
}

void KNEditPhotoViewController::buildTopBar() {
    topBar_ = ui::ImageView::create(gfx::Rect(0, 0, kScreenWidth, 44));
    topBar_->setImage(knEditSkin("photo_narbar_bg"));
    topBar_->setUserInteractionEnabled(true);
    // Makes a top bar button as large as its skin image, or 44 x 44 if the skin lacks it, so a
    // missing image still leaves an area to tap. The action is a member function called through a
    // weak hold on the editor.
    const auto button = [this](std::string_view key, double x, void (KNEditPhotoViewController::*action)()) {
        const gfx::ImagePtr image = knEditSkin(key);
        const gfx::Size size = image ? image->size() : gfx::Size(44, 44);
        auto made = ui::Button::create(gfx::Rect(x, 0, size.width, size.height));
        made->setImage(image);
        made->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [action](KNEditPhotoViewController& editor, ui::Control&) { (editor.*action)(); }));
        topBar_->addSubview(made);
        return made;
    };
    cancelButton_ = button("titlebar_cancel", 5, &KNEditPhotoViewController::onClickConcelButton);
    confirmButton_ =
        button("navigationbar_btn_complete_disable", 270, &KNEditPhotoViewController::onClickConfirmButton);
    auto title = ui::Label::create(gfx::Rect(59, 8, 137, 28));
    title->setBackgroundColor(gfx::Color::white(0, 0));
    title->setTextColor(gfx::Color::white(1));
    title->setShadowColor(gfx::Color(0, 0, 0, 0.3));
    title->setShadowOffset({0, -2});
    title->setFont(knEditFont("STHeitiSC-Medium", 20));
    title->setText(std::string(kTitle));
    topBar_->addSubview(title);
    view()->addSubview(topBar_);
}

void KNEditPhotoViewController::buildToolBar() {
    const double height = gfx::Screen::size().height;
    toolBar_ = ui::ImageView::create(gfx::Rect(0, height - 64, kScreenWidth, 44));
    toolBar_->setImage(knEditSkin("edit_photo_narbar_bg"));
    toolBar_->setUserInteractionEnabled(true);
    const gfx::ImagePtr turn = knEditSkin("turn_icon");
    turnButton_ = ui::Button::create(gfx::Rect(27, 0, turn ? turn->size().width : 44, turn ? turn->size().height : 44));
    turnButton_->setImage(turn);
    turnButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNEditPhotoViewController& editor, ui::Control&) { editor.onClickTurnRightButton(); }));
    toolBar_->addSubview(turnButton_);
    const gfx::ImagePtr track = knEditSkin("slid_bar");
    auto trackButton =
        ui::Button::create(gfx::Rect(239, 27, track ? track->size().width : 74, track ? track->size().height : 4));
    trackButton->setImage(track);
    toolBar_->addSubview(trackButton);
    const gfx::ImagePtr knob = knEditSkin("slid_point");
    // The knob starts from the current quality, because the tool bar can be built again after an
    // unload while isHDPhoto_ has been kept.
    knobView_ = ui::ImageView::create(gfx::Rect(isHDPhoto_ ? kKnobHigh : kKnobNormal, 24,
                                                knob ? knob->size().width : 10, knob ? knob->size().height : 10));
    knobView_->setImage(knob);
    toolBar_->addSubview(knobView_);
    highLabel_ = ui::Label::create(gfx::Rect(285, 5, 30, 25));
    highLabel_->setText("高清");
    normalLabel_ = ui::Label::create(gfx::Rect(235, 5, 30, 25));
    normalLabel_->setText("普通");
    KCResManager::sharedInstance()->setLabel(highLabel_.get(), "41PhotoQuality");
    KCResManager::sharedInstance()->setLabel(normalLabel_.get(), "42PhotoQualityHightLight");
    toolBar_->addSubview(highLabel_);
    toolBar_->addSubview(normalLabel_);
    sizeLabel_ = ui::Label::create(gfx::Rect(0, 12, gfx::Screen::size().width, 20));
    sizeLabel_->setBackgroundColor(gfx::Color::white(0, 0));
    // Invisible until setSlibBarApearance first fades it in. That call also replaces the text set
    // below with the size of the chosen quality.
    sizeLabel_->setAlpha(0);
    sizeLabel_->setFont(gfx::Font::systemFont(12));
    sizeLabel_->setTextColor(gfx::Color::white(1));
    sizeLabel_->setTextAlignment(gfx::TextAlignment::Center);
    sizeLabel_->setText(sizeText(highQualityLength_));
    toolBar_->addSubview(sizeLabel_);
    // An imageless button laid over the labels, track and knob. Being added last it receives their
    // touches: a tap flips the quality and a drag moves the knob.
    auto switchArea = ui::Button::create(gfx::Rect(239, 0, kScreenWidth - 239, 44));
    switchArea->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNEditPhotoViewController& editor, ui::Control&) { editor.onClickSwitchButton(); }));
    auto pan = ui::PanGestureRecognizer::create(
        base::bindWeak(this, [](KNEditPhotoViewController& editor, ui::PanGestureRecognizer& gesture) {
            editor.onPanSwitchPoint(gesture);
        }));
    pan->setMaximumNumberOfTouches(1);
    switchArea->addGestureRecognizer(pan);
    toolBar_->addSubview(switchArea);
    view()->addSubview(toolBar_);
}

void KNEditPhotoViewController::viewWillAppear(bool animated) {
    KNBaseViewController::viewWillAppear(animated);
    if (const auto stack = navigationController()) {
        stack->setNavigationBarHidden(true, animated);
    }
    ui::Application::sharedInstance().setStatusBarStyle(ui::StatusBarStyle::BlackTranslucent);
    // Each appearance starts with the bars shown and the picture at its fitted frame, so zoom and
    // position do not survive leaving the screen and coming back.
    setScreenMode(2);
    displayCurrentView();
    effectStrip_->reloadDataWithDefaultCellIndex(effectIndex_);
}

void KNEditPhotoViewController::viewDidAppear(bool animated) {
    KNBaseViewController::viewDidAppear(animated);
    setSlibBarApearance();
}

void KNEditPhotoViewController::kelvorViewDidUnload() {
    // Drops the views and recognizers but keeps the pictures, the quality and the upload type,
    // from which loadView and viewWillAppear can restore the screen. Methods that may run without
    // a view test one of these pointers, so they must be cleared together.
    pinch_.reset();
    doubleTap_.reset();
    singleTap_.reset();
    movePan_.reset();
    currentImageView_.reset();
    cutPhotoBgView_.reset();
    outofCut_ = {};
    topBar_.reset();
    cancelButton_.reset();
    confirmButton_.reset();
    album_->unload();
    toolBar_.reset();
    turnButton_.reset();
    knobView_.reset();
    highLabel_.reset();
    normalLabel_.reset();
    sizeLabel_.reset();
    effectBand_.reset();
    effectStrip_.reset();
    KNBaseViewController::kelvorViewDidUnload();
}

// --- The picture

void KNEditPhotoViewController::displayCurrentView() {
    if (!highQualityImage_ || !currentImageView_) {
        return;
    }
    double w = highQualityImage_->size().width;
    double h = highQualityImage_->size().height;
    // A landscape photo higher than 320 is fitted by height and runs over the sides: 1024 x 768
    // shows at about 427 x 320. Otherwise the width is brought to 320, so 768 x 1024 shows at 320
    // x 427 and 1000 x 200 at 320 x 64. The high copy sets the size for both qualities, so
    // switching between them does not change the fitted frame.
    if (w > h && h > 320) {
        w = w * 320 / h;
        h = 320;
    } else if (w > 320) {
        h = h * 320 / w;
        w = 320;
    }
    // Kept as the reference for the zoom limits, for the crop square and for the scale from screen
    // to picture in onClickConfirmButton.
    lastDisplayFrame_ = gfx::Rect(kCentreX - w / 2, kPictureCentreY - h / 2, w, h);
    // Any pinch transform is removed before the frame is set, so that the frame is the plain
    // fitted one and not a scaled version of it.
    currentImageView_->setTransform(gfx::AffineTransform::identity());
    currentImageView_->setFrame(lastDisplayFrame_);
    const bool head = uploadType_ == kUploadHead;
    cutPhotoBgView_->setHidden(!head);
    for (const auto& shade : outofCut_) {
        shade->setHidden(!head);
    }
    if (uploadType_ == kUploadNormal) {
        album_->getOldAlbumInfo();
    } else if (head) {
        // The square is as wide as the short side of the fitted picture, so an unzoomed picture
        // can always fill it. adjustPhotoLocation computes the same square from lastDisplayFrame_;
        // the two must stay in step.
        const double side = std::min(w, h);
        const double x = kCentreX - side / 2;
        const double y = kCropCentreY - side / 2;
        const double screenHeight = gfx::Screen::size().height;
        cutPhotoBgView_->setFrame(gfx::Rect(x, y, side, side));
        // The four shades cover what lies above, left, right and below the square without
        // overlapping. The view's top is taken 20 points below the screen's, hence the start at
        // -20 and the bottom edge at screenHeight - 20.
        outofCut_[0]->setFrame(gfx::Rect(0, -20, kScreenWidth, y + 20));
        outofCut_[1]->setFrame(gfx::Rect(0, y, x, side));
        outofCut_[2]->setFrame(gfx::Rect(x + side, y, kScreenWidth - x - side, side));
        outofCut_[3]->setFrame(gfx::Rect(0, y + side, kScreenWidth, screenHeight - 20 - y - side));
        // Must follow setFrame, since the target is computed from the current frame.
        currentImageView_->setCenter(adjustPhotoLocation());
    }
    currentImageView_->setImage(chosenImage());
}

// Finds the nearest centre at which the picture covers the crop square, without moving anything
// itself. A 427 x 320 picture centred at (160, 230) spans y 70 to 390 while the square spans 80 to
// 400, so y becomes 400 - 160 = 240 and x stays 160. It relies on the picture being at least as
// large as the square; with a smaller one the later test of an axis wins.
gfx::Point KNEditPhotoViewController::adjustPhotoLocation() const {
    const double side = std::min(lastDisplayFrame_.width(), lastDisplayFrame_.height());
    const double squareX = kCentreX - side / 2;
    const double squareY = kCropCentreY - side / 2;
    const gfx::Rect frame = currentImageView_ ? currentImageView_->frame() : lastDisplayFrame_;
    const gfx::Point centre = frame.center();
    const double fw = frame.width();
    const double fh = frame.height();
    gfx::Point adjusted = centre;
    if (squareX + side > centre.x + fw / 2) {
        adjusted.x = squareX + side - fw / 2;
    }
    if (squareX < centre.x - fw / 2) {
        adjusted.x = squareX + fw / 2;
    }
    if (squareY + side > centre.y + fh / 2) {
        adjusted.y = squareY + side - fh / 2;
    }
    if (squareY < centre.y - fh / 2) {
        adjusted.y = squareY + fh / 2;
    }
    return adjusted;
}

void KNEditPhotoViewController::scaleChange(ui::PinchGestureRecognizer& pinch) {
    const auto picture = currentImageView_;
    if (pinch.state() == ui::GestureRecognizerState::Ended || pinch.state() == ui::GestureRecognizerState::Cancelled) {
        // A new pinch reports its scale from 1 again, so the remembered scale has to start there
        // too.
        lastDisplayScale_ = 1;
        // One step can take the picture below its fitted width, as the lower bound is tested
        // before the step. It is restored here, before adjustPhotoLocation needs a picture that
        // can cover the square.
        if (picture->frame().width() < lastDisplayFrame_.width()) {
            picture->setTransform(gfx::AffineTransform::identity());
            picture->setFrame(lastDisplayFrame_);
        }
        ui::View::animate(kModeAnimation, [weak = std::weak_ptr(picture), target = adjustPhotoLocation()] {
            if (const auto view = weak.lock()) {
                view->setCenter(target);
            }
        });
        return;
    }
    // The scale is cumulative over the gesture, so the factor is 1 plus its change since the last
    // accepted event: from 1.2 to 1.5 the picture grows by 1.3.
    const double factor = 1 - (lastDisplayScale_ - pinch.scale());
    const double width = picture->frame().width();
    // Growth stops once the picture is wider than three times its fitted width. lastDisplayScale_
    // is not advanced here, so after an accepted 2.0 and a refused 2.5, going back to 2.2 is still
    // refused and 1.9 shrinks the picture.
    if (width > 3 * lastDisplayFrame_.width() && factor > 1) {
        return;
    }
    // At the fitted width shrinking is refused and the reference returns to 1, so the fingers must
    // spread past their starting distance before the picture grows.
    if (width <= lastDisplayFrame_.width() && factor <= 1) {
        lastDisplayScale_ = 1;
        return;
    }
    picture->setTransform(picture->transform().scaled(factor, factor));
    lastDisplayScale_ = pinch.scale();
}

void KNEditPhotoViewController::doubletapCurrentImage() {
    if (lastDisplayScale_ < 1) {
        lastDisplayScale_ = 1;
    }
    // Returns to the stored fitted frame, undoing pinch and pan. The transform is cleared first
    // for the same reason as in displayCurrentView.
    ui::View::animate(0.5, [weak = std::weak_ptr(currentImageView_), frame = lastDisplayFrame_] {
        if (const auto view = weak.lock()) {
            view->setTransform(gfx::AffineTransform::identity());
            view->setFrame(frame);
        }
    });
}

void KNEditPhotoViewController::tapCurrentImage() {
    // While the album list is open a tap is ignored, so the bars do not slide away from under it.
    if (album_->isExpand()) {
        return;
    }
    if (screenMode_ != 0) {
        // The mode being left is remembered so that the next tap brings it back; 2 serves if none
        // was stored.
        lastFullScreenMode_ = screenMode_;
        setScreenMode(0);
    } else {
        setScreenMode(lastFullScreenMode_.value_or(2));
    }
}

void KNEditPhotoViewController::setScreenMode(int32_t mode) {
    // Mode 0 hides the bars and the others show them. The mode is stored even without a view.
    // topBar_ stands for all the bars, so the album bar, tool bar and effect band must exist
    // whenever it does.
    screenMode_ = mode;
    if (!topBar_) {
        return;
    }
    const double height = gfx::Screen::size().height;
    const bool shown = mode != 0;
    ui::Application::sharedInstance().setStatusBarHidden(!shown);
    view()->setBackgroundColor(gfx::Color::white(0));
    ui::View::animate(kModeAnimation, [weak = weakSelf(), height, shown] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        // Hidden bars go to -64 at the top, since the 20 points freed by the status bar would
        // still show a bar placed at -44. At the bottom, height - 20 is the lower edge of the
        // view.
        self->topBar_->setFrame(gfx::Rect(0, shown ? 0 : -64, kScreenWidth, 44));
        self->album_->barView()->setFrame(gfx::Rect(0, shown ? 44 : -64, kScreenWidth, kAlbumBarHeight));
        self->toolBar_->setFrame(gfx::Rect(0, shown ? height - 64 : height - 20, kScreenWidth, 44));
        self->effectBand_->setFrame(gfx::Rect(0, shown ? height - 174 : height - 20, kScreenWidth, 110));
    });
    setNoticeWindowsHidden(!shown);
}

void KNEditPhotoViewController::setNoticeWindowsHidden(bool hidden) {
    if (const auto strip = KCSendQueueNotifyWindow::current()) {
        strip->setForceHidden(hidden);
    }
}

// --- Quality, turn, cancel and confirm

void KNEditPhotoViewController::onClickSwitchButton() {
    // The flag is flipped first because the knob position, the labels and the picture below are
    // all derived from it. Laying the picture out again also drops any zoom.
    isHDPhoto_ = !isHDPhoto_;
    ui::View::animate(0.2, [weak = std::weak_ptr(knobView_), x = isHDPhoto_ ? kKnobHigh : kKnobNormal] {
        if (const auto knob = weak.lock()) {
            knob->setFrame(gfx::Rect(x, 24, knob->frame().width(), knob->frame().height()));
        }
    });
    setSlibBarApearance();
    displayCurrentView();
}

void KNEditPhotoViewController::onPanSwitchPoint(ui::PanGestureRecognizer& pan) {
    const double translation = pan.translationInView(toolBar_).x;
    gfx::Rect frame = knobView_->frame();
    // Moves the knob by the change since the last event and keeps it on the track: from 235,
    // translations of 10 and 30 put it at 245 and 265. preLocationX_ follows the finger even past
    // the end, so turning back moves the knob at once.
    frame.origin.x = std::clamp(frame.x() + translation - preLocationX_, kKnobNormal, kKnobHigh);
    knobView_->setFrame(frame);
    preLocationX_ = translation;
    if (pan.state() != ui::GestureRecognizerState::Ended && pan.state() != ui::GestureRecognizerState::Cancelled) {
        return;
    }
    preLocationX_ = 0;
    // The middle, 262, lies halfway between 235 and 289. A knob released at 265 slides to high;
    // one at exactly 262 goes back to normal.
    const bool high = frame.x() > kKnobMiddle;
    ui::View::animate(
        0.1, 0, 0,
        [weak = std::weak_ptr(knobView_), high] {
            if (const auto knob = weak.lock()) {
                knob->setFrame(
                    gfx::Rect(high ? kKnobHigh : kKnobNormal, 24, knob->frame().width(), knob->frame().height()));
            }
        },
        base::bindWeak(this, [high](KNEditPhotoViewController& editor, bool) {
            // The quality changes only when the knob has finished sliding, and the labels and the
            // picture then follow from the flag.
            editor.isHDPhoto_ = high;
            editor.setSlibBarApearance();
            editor.displayCurrentView();
        }));
}

void KNEditPhotoViewController::setSlibBarApearance() {
    if (!knobView_) {
        return;
    }
    const auto bright = gfx::Color::rgb255(222, 222, 222);
    const auto dim = gfx::Color::rgb255(138, 138, 138);
    highLabel_->setTextColor(isHDPhoto_ ? bright : dim);
    normalLabel_->setTextColor(isHDPhoto_ ? dim : bright);
    KCResManager::sharedInstance()->setLabel(isHDPhoto_ ? highLabel_.get() : normalLabel_.get(), "41PhotoQuality");
    KCResManager::sharedInstance()->setLabel(isHDPhoto_ ? normalLabel_.get() : highLabel_.get(),
                                             "42PhotoQualityHightLight");
    // The colours are set again because the skin styles just applied to the labels may carry
    // colours of their own.
    highLabel_->setTextColor(isHDPhoto_ ? bright : dim);
    normalLabel_->setTextColor(isHDPhoto_ ? dim : bright);
    gfx::Rect knob = knobView_->frame();
    knob.origin.x = isHDPhoto_ ? kKnobHigh : kKnobNormal;
    knobView_->setFrame(knob);
    sizeLabel_->setText(sizeText(isHDPhoto_ ? highQualityLength_ : normalQualityLength_));
    ui::View::animate(1.0, [weak = std::weak_ptr(sizeLabel_)] {
        if (const auto label = weak.lock()) {
            label->setAlpha(0.95);
        }
    });
}

void KNEditPhotoViewController::onClickTurnRightButton() {
    // The mark records that a turn was made, not the resulting angle, so four turns that restore
    // the photo still count.
    knEditRotationMark() = true;
    // Both copies are turned, so a later quality switch keeps the orientation. The sides swap,
    // which is why the picture must be fitted anew.
    highQualityImage_ = UIImageWBImage::imageRotated(highQualityImage_, 90);
    normalQualityImage_ = UIImageWBImage::imageRotated(normalQualityImage_, 90);
    displayCurrentView();
}

void KNEditPhotoViewController::onClickConcelButton() {
    album_->hiddenAlbumTable();
    // The pick helper is the delegate: the editor sits on the picker's stack.
    if (const auto stack = navigationController()) {
        // An editor on a navigation stack is popped; dismissal is tried only when there is no
        // stack and something presented it. The delegate is not told about a cancel.
        stack->popViewControllerAnimated(true);
    } else if (presentingViewController()) {
        dismissModalViewControllerAnimated(true);
    }
    highQualityImage_.reset();
    normalQualityImage_.reset();
    resetInitialParam();
}

void KNEditPhotoViewController::onClickConfirmButton() {
    album_->hiddenAlbumTable();
    // Starts at 0 and is overwritten only for an uncropped picture, so a cropped head photo
    // reports 0 even when it was cut from the high copy.
    base::Dictionary info{{"isHDPhoto", base::Value(int64_t{0})}};
    if (const auto& id = album_->albumID()) {
        info.set("id", base::Value(*id));
        // A password album sends -1 in place of its visibility. Without a chosen album neither
        // "id" nor "visible" is present.
        info.set("visible", base::Value(int64_t{album_->hasPassword() ? -1 : album_->visible()}));
    }
    gfx::ImagePtr result;
    if (uploadType_ == kUploadHead && currentImageView_ && chosenImage()) {
        const gfx::Rect picture = currentImageView_->frame();
        const gfx::Rect crop = cutPhotoBgView_->frame();
        // Maps the crop square from the screen into the pixels of the chosen copy: dividing by
        // zoom undoes the pinch and k goes from fitted points to picture units. For a 1000 x 1000
        // copy fitted at 320 and zoomed to 640 at (-160, -80), with the square at (0, 80), dx and
        // dy are 160, zoom is 2 and k is 3.125, giving the rectangle (250, 250, 500, 500).
        const double zoom = picture.width() / lastDisplayFrame_.width();
        const double dx = crop.x() - picture.x();
        const double dy = crop.y() - picture.y();
        const double side = lastDisplayFrame_.width() < lastDisplayFrame_.height() ? lastDisplayFrame_.width()
                                                                                   : lastDisplayFrame_.height();
        const double k = chosenImage()->size().width / lastDisplayFrame_.width();
        result = UIImageKNAdditions::getSubImage(
            chosenImage(), gfx::Rect(dx / zoom * k, dy / zoom * k, side / zoom * k, side / zoom * k));
    } else {
        info.set("isHDPhoto", base::Value(int64_t{isHDPhoto_ ? 1 : 0}));
        result = chosenImage();
    }
    // The delegate is held weakly; if it is gone, the result is dropped while the log entries and
    // the notification below still go out.
    if (const auto delegate = delegate_.lock()) {
        delegate->editPhotoFinished(result, info);
    }
    if (knEditRotationMark()) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10696");
    }
    if (isHDPhoto_) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10695");
    }
    base::NotificationCenter::defaultCenter().post(KNImageEditViewController::kPopShowNotification,
                                                   std::make_shared<base::Value>(int64_t{12}));
    // Comes last because the quality log entry above still needs isHDPhoto_.
    resetInitialParam();
}
