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
#include "platform/base/NotificationCenter.h"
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

constexpr double kScreenWidth = 320;
constexpr double kCentreX = 160;
constexpr double kPictureCentreY = 230;
constexpr double kCropCentreY = 240;
constexpr double kModeAnimation = 0.3;
constexpr double kAlbumBarHeight = 33;
constexpr double kAlbumLabelX = 8;
constexpr double kAlbumLabelWidth = 275;
constexpr std::string_view kAlbumCell = "albumcell";

bool knEditRotationMark = false;

gfx::Font knEditFont(std::string_view name, double size) {
    return gfx::Font::fontWithName(name, size).value_or(gfx::Font::systemFont(size));
}

gfx::ImagePtr knEditSkin(std::string_view key) {
    return KCResManager::getInstance()->imageForKey(key);
}

int64_t knEditJpegLength(const gfx::ImagePtr& image) {
    if (!image) {
        return 0;
    }
    const auto data = gfx::ImageEncoder::jpeg(*image, KNEditPhotoViewController::kJpegQuality);
    return data ? static_cast<int64_t>(data->size()) : 0;
}

std::string knEditText(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return {};
}

int32_t knEditNumber(const base::Value& value) {
    if (const auto number = value.asInt64()) {
        return static_cast<int32_t>(*number);
    }
    if (const auto text = value.asString()) {
        return static_cast<int32_t>(std::atoi(std::string(*text).c_str()));
    }
    return 0;
}

} // namespace

KNEditPhotoViewController::KNEditPhotoViewController() {
    getOldAlbumInfo();
    albumIDArray_.reserve(1000);
    resetInitialParam();
    resignObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        base::kApplicationWillResignActiveNotification, base::bindWeak(this, [](KNEditPhotoViewController& self,
                                                                                const base::Notification&) {
            // Leaving the app with the bars hidden shows the status bar again.
            if (self.screenMode_ == 0) {
                ui::Application::shared().setStatusBarHidden(false);
            }
        }));
}

KNEditPhotoViewController::~KNEditPhotoViewController() {
    if (alertView_) {
        alertView_->setDelegate({});
    }
}

void KNEditPhotoViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNEditPhotoViewController>(std::string(kClassName)));
}

std::weak_ptr<KNEditPhotoViewController> KNEditPhotoViewController::weakSelf() {
    return std::dynamic_pointer_cast<KNEditPhotoViewController>(shared_from_this());
}

bool KNEditPhotoViewController::rotationMark() {
    return knEditRotationMark;
}

// --- Quality images

gfx::ImagePtr KNEditPhotoViewController::scaleAndRotateImage(const gfx::ImagePtr& image, int limit) {
    if (!image) {
        return nullptr;
    }
    const gfx::Size size = image->size();
    const double w = size.width;
    const double h = size.height;
    if (w >= kPanoramaRatio * h || h >= kPanoramaRatio * w) {
        if (w > h && h >= limit) {
            limit = static_cast<int>(limit * w / h);
        } else if (h > w && w >= limit) {
            limit = static_cast<int>(limit * h / w);
        } else {
            limit = static_cast<int>(std::max(w, h));
        }
    }
    const gfx::ImagePtr upright = gfx::ImageOps::upright(image);
    if (!upright) {
        return nullptr;
    }
    const double width = upright->pixelWidth();
    const double height = upright->pixelHeight();
    if (width <= limit && height <= limit) {
        return upright;
    }
    const double ratio = width / height;
    const gfx::Size target = ratio > 1 ? gfx::Size(limit, std::floor(limit / ratio))
                                       : gfx::Size(std::floor(limit * ratio), limit);
    return gfx::ImageOps::resized(upright, target, 1.0);
}

std::string KNEditPhotoViewController::sizeText(int64_t bytes) {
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
    compressToHighQualityImage(image);
    compressToNormalQualityImage();
}

void KNEditPhotoViewController::compressToHighQualityImage(const gfx::ImagePtr& photo) {
    highQualityImage_ = scaleAndRotateImage(photo, kHighQualityLength);
    highQualityLength_ = knEditJpegLength(highQualityImage_);
}

void KNEditPhotoViewController::compressToNormalQualityImage() {
    normalQualityImage_ = scaleAndRotateImage(highQualityImage_, kNormalQualityLength);
    normalQualityLength_ = knEditJpegLength(normalQualityImage_);
}

void KNEditPhotoViewController::resetInitialParam() {
    effectIndex_ = 0;
    isHDPhoto_ = false;
}

// --- The view

void KNEditPhotoViewController::loadView() {
    KNBaseViewController::loadView();
    knEditRotationMark = false;
    const auto self = std::dynamic_pointer_cast<KNEditPhotoViewController>(shared_from_this());
    const double height = gfx::Screen::size().height;
    view()->setBackgroundColor(gfx::Color::white(0));

    effectBand_ = ui::ImageView::create(gfx::Rect(0, height - 130, kScreenWidth, 110));
    effectBand_->setImage(knEditSkin("ep_filter_bg"));
    effectBand_->setUserInteractionEnabled(true);
    effectStrip_ = KNHorTableView::create(gfx::Rect(0, 22, kScreenWidth, 88));
    effectStrip_->setTableViewDelegate(std::weak_ptr<KNHorTableViewDelegate>(self));
    effectBand_->addSubview(effectStrip_);
    auto credit = ui::Label::create(gfx::Rect(0, 0, 315, 22));
    credit->setTextAlignment(gfx::TextAlignment::Right);
    credit->setTextColor(gfx::Color::rgb255(93, 94, 92));
    credit->setFont(knEditFont("Helvetica-Oblique", 10));
    credit->setBackgroundColor(gfx::Color::white(0, 0));
    credit->setText("Camera 360手机摄影必备");
    effectBand_->addSubview(credit);

    currentImageView_ = ui::ImageView::create();
    currentImageView_->setUserInteractionEnabled(true);
    pinch_ = ui::PinchGestureRecognizer::create(
        base::bindWeak(this, [](KNEditPhotoViewController& editor, ui::PinchGestureRecognizer& pinch) {
            editor.scaleChange(pinch);
        }));
    doubleTap_ = ui::TapGestureRecognizer::create(base::bindWeak(
        this, [](KNEditPhotoViewController& editor, ui::TapGestureRecognizer&) { editor.doubletapCurrentImage(); }));
    doubleTap_->setNumberOfTapsRequired(2);
    singleTap_ = ui::TapGestureRecognizer::create(base::bindWeak(
        this, [](KNEditPhotoViewController& editor, ui::TapGestureRecognizer&) { editor.tapCurrentImage(); }));
    // A finger moving the picture; it settles over the crop square when lifted.
    movePan_ = ui::PanGestureRecognizer::create(
        base::bindWeak(this, [](KNEditPhotoViewController& editor, ui::PanGestureRecognizer& pan) {
            const auto picture = editor.currentImageView_;
            const gfx::Point moved = pan.translationInView(editor.view());
            picture->setCenter(picture->center() + (moved - editor.gestureStartPoint_));
            editor.gestureStartPoint_ = moved;
            if (pan.state() == ui::GestureRecognizerState::Ended ||
                pan.state() == ui::GestureRecognizerState::Cancelled) {
                editor.gestureStartPoint_ = {};
                ui::View::animate(kModeAnimation, [weak = std::weak_ptr(picture), target = editor.adjustPhotoLocation()] {
                    if (const auto view = weak.lock()) {
                        view->setCenter(target);
                    }
                });
            }
        }));
    for (const auto& recognizer : std::initializer_list<std::shared_ptr<ui::GestureRecognizer>>{
             pinch_, doubleTap_, singleTap_, movePan_}) {
        currentImageView_->addGestureRecognizer(recognizer);
    }
    view()->addSubview(currentImageView_);

    cutPhotoBgView_ = ui::ImageView::create();
    cutPhotoBgView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("cutPhotoFrame"));
    cutPhotoBgView_->setUserInteractionEnabled(false);
    view()->addSubview(cutPhotoBgView_);
    for (auto& shade : outofCut_) {
        shade = ui::View::create();
        shade->setBackgroundColor(gfx::Color::white(0));
        shade->setAlpha(0.4);
        shade->setUserInteractionEnabled(false);
        view()->addSubview(shade);
    }

    buildTopBar();
    buildAlbumBar();
    buildToolBar();
    view()->addSubview(effectBand_);

    albumNameTableView_ = ui::TableView::create(gfx::Rect(0, kAlbumBarHeight + 44, kScreenWidth, 0));
    albumNameTableView_->setShowsVerticalScrollIndicator(false);
    albumNameTableView_->setBounces(false);
    albumNameTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    albumNameTableView_->setBackgroundColor(gfx::Color::white(0, 0));
    albumNameTableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    albumNameTableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(albumNameTableView_);
    isExpand_ = false;
}

void KNEditPhotoViewController::buildTopBar() {
    topBar_ = ui::ImageView::create(gfx::Rect(0, 0, kScreenWidth, 44));
    topBar_->setImage(knEditSkin("photo_narbar_bg"));
    topBar_->setUserInteractionEnabled(true);
    const auto button = [this](std::string_view key, double x, void (KNEditPhotoViewController::*action)()) {
        const gfx::ImagePtr image = knEditSkin(key);
        const gfx::Size size = image ? image->size() : gfx::Size(44, 44);
        auto made = ui::Button::create(gfx::Rect(x, 0, size.width, size.height));
        made->setImage(image);
        made->addTarget(this, ui::ControlEventTouchUpInside,
                        base::bindWeak(this, [action](KNEditPhotoViewController& editor, ui::Control&) {
                            (editor.*action)();
                        }));
        topBar_->addSubview(made);
        return made;
    };
    cancelButton_ = button("titlebar_cancel", 5, &KNEditPhotoViewController::onClickConcelButton);
    confirmButton_ = button("navigationbar_btn_complete_disable", 270, &KNEditPhotoViewController::onClickConfirmButton);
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

void KNEditPhotoViewController::buildAlbumBar() {
    albumSelectBarView_ = ui::ImageView::create(gfx::Rect(0, 44, kScreenWidth, kAlbumBarHeight));
    albumSelectBarView_->setImage(knEditSkin("album_selected_bar"));
    albumNameLabel_ = ui::Label::create(gfx::Rect(kAlbumLabelX, 6, kAlbumLabelWidth, 20));
    albumNameLabel_->setBackgroundColor(gfx::Color::white(0, 0));
    albumNameLabel_->setTextColor(gfx::Color::white(1));
    albumNameLabel_->setShadowColor(gfx::Color(0, 0, 0, 0.75));
    albumNameLabel_->setShadowOffset({0, 2});
    albumNameLabel_->setFont(knEditFont("STHeitiSC-Medium", 15));
    albumSelectBarView_->addSubview(albumNameLabel_);
    static constexpr std::array<std::string_view, 4> kFixedNames = {"", "头像相册", "封面相册", "语音相册"};
    if (uploadType_ >= kUploadHead && uploadType_ <= kUploadVoice) {
        albumSelectBarView_->setUserInteractionEnabled(false);
        albumNameLabel_->setText("上传相册：" + std::string(kFixedNames[static_cast<size_t>(uploadType_)]));
    } else {
        albumSelectBarView_->setUserInteractionEnabled(true);
        albumSelectBarView_->addGestureRecognizer(ui::TapGestureRecognizer::create(base::bindWeak(
            this, [](KNEditPhotoViewController& editor, ui::TapGestureRecognizer&) { editor.tapAlbumSelectBar(); })));
        if (albumName_.empty() || !albumID_ || albumID_->empty()) {
            albumName_ = std::string(kDefaultAlbumName);
        }
        arrowView_ = ui::ImageView::create();
        arrowView_->setImage(knEditSkin("pull_arrow"));
        albumSelectBarView_->addSubview(arrowView_);
        relabelAlbum();
    }
    view()->addSubview(albumSelectBarView_);
}

void KNEditPhotoViewController::buildToolBar() {
    const double height = gfx::Screen::size().height;
    toolBar_ = ui::ImageView::create(gfx::Rect(0, height - 64, kScreenWidth, 44));
    toolBar_->setImage(knEditSkin("edit_photo_narbar_bg"));
    toolBar_->setUserInteractionEnabled(true);
    const gfx::ImagePtr turn = knEditSkin("turn_icon");
    turnButton_ = ui::Button::create(gfx::Rect(27, 0, turn ? turn->size().width : 44, turn ? turn->size().height : 44));
    turnButton_->setImage(turn);
    turnButton_->addTarget(this, ui::ControlEventTouchUpInside,
                           base::bindWeak(this, [](KNEditPhotoViewController& editor, ui::Control&) {
                               editor.onClickTurnRightButton();
                           }));
    toolBar_->addSubview(turnButton_);
    const gfx::ImagePtr track = knEditSkin("slid_bar");
    auto trackButton = ui::Button::create(
        gfx::Rect(239, 27, track ? track->size().width : 74, track ? track->size().height : 4));
    trackButton->setImage(track);
    toolBar_->addSubview(trackButton);
    const gfx::ImagePtr knob = knEditSkin("slid_point");
    knobView_ = ui::ImageView::create(gfx::Rect(isHDPhoto_ ? kKnobHigh : kKnobNormal, 24,
                                                knob ? knob->size().width : 10, knob ? knob->size().height : 10));
    knobView_->setImage(knob);
    toolBar_->addSubview(knobView_);
    highLabel_ = ui::Label::create(gfx::Rect(285, 5, 30, 25));
    highLabel_->setText("高清");
    normalLabel_ = ui::Label::create(gfx::Rect(235, 5, 30, 25));
    normalLabel_->setText("普通");
    KCResManager::getInstance()->setLabel(highLabel_.get(), "41PhotoQuality");
    KCResManager::getInstance()->setLabel(normalLabel_.get(), "42PhotoQualityHightLight");
    toolBar_->addSubview(highLabel_);
    toolBar_->addSubview(normalLabel_);
    sizeLabel_ = ui::Label::create(gfx::Rect(0, 12, gfx::Screen::size().width, 20));
    sizeLabel_->setBackgroundColor(gfx::Color::white(0, 0));
    sizeLabel_->setAlpha(0);
    sizeLabel_->setFont(gfx::Font::systemFont(12));
    sizeLabel_->setTextColor(gfx::Color::white(1));
    sizeLabel_->setTextAlignment(gfx::TextAlignment::Center);
    sizeLabel_->setText(sizeText(highQualityLength_));
    toolBar_->addSubview(sizeLabel_);
    auto switchArea = ui::Button::create(gfx::Rect(239, 0, kScreenWidth - 239, 44));
    switchArea->addTarget(this, ui::ControlEventTouchUpInside,
                          base::bindWeak(this, [](KNEditPhotoViewController& editor, ui::Control&) {
                              editor.onClickSwitchButton();
                          }));
    auto pan = ui::PanGestureRecognizer::create(base::bindWeak(
        this, [](KNEditPhotoViewController& editor, ui::PanGestureRecognizer& gesture) { editor.onPanSwitchPoint(gesture); }));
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
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::BlackTranslucent);
    setScreenMode(2);
    displayCurrentView();
    effectStrip_->reloadDataWithDefaultCellIndex(effectIndex_);
}

void KNEditPhotoViewController::viewDidAppear(bool animated) {
    KNBaseViewController::viewDidAppear(animated);
    setSlibBarApearance();
}

void KNEditPhotoViewController::kelvorViewDidUnload() {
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
    albumSelectBarView_.reset();
    albumNameLabel_.reset();
    arrowView_.reset();
    albumNameTableView_.reset();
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
    if (w > h && h > 320) {
        w = w * 320 / h;
        h = 320;
    } else if (w > 320) {
        h = h * 320 / w;
        w = 320;
    }
    lastDisplayFrame_ = gfx::Rect(kCentreX - w / 2, kPictureCentreY - h / 2, w, h);
    currentImageView_->setTransform(gfx::AffineTransform::identity());
    currentImageView_->setFrame(lastDisplayFrame_);
    const bool head = uploadType_ == kUploadHead;
    cutPhotoBgView_->setHidden(!head);
    for (const auto& shade : outofCut_) {
        shade->setHidden(!head);
    }
    if (uploadType_ == kUploadNormal) {
        getOldAlbumInfo();
    } else if (head) {
        const double side = std::min(w, h);
        const double x = kCentreX - side / 2;
        const double y = kCropCentreY - side / 2;
        const double screenHeight = gfx::Screen::size().height;
        cutPhotoBgView_->setFrame(gfx::Rect(x, y, side, side));
        outofCut_[0]->setFrame(gfx::Rect(0, -20, kScreenWidth, y + 20));
        outofCut_[1]->setFrame(gfx::Rect(0, y, x, side));
        outofCut_[2]->setFrame(gfx::Rect(x + side, y, kScreenWidth - x - side, side));
        outofCut_[3]->setFrame(gfx::Rect(0, y + side, kScreenWidth, screenHeight - 20 - y - side));
        currentImageView_->setCenter(adjustPhotoLocation());
    }
    currentImageView_->setImage(chosenImage());
}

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
        lastDisplayScale_ = 1;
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
    const double factor = 1 - (lastDisplayScale_ - pinch.scale());
    const double width = picture->frame().width();
    if (width > 3 * lastDisplayFrame_.width() && factor > 1) {
        return;
    }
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
    ui::View::animate(0.5, [weak = std::weak_ptr(currentImageView_), frame = lastDisplayFrame_] {
        if (const auto view = weak.lock()) {
            view->setTransform(gfx::AffineTransform::identity());
            view->setFrame(frame);
        }
    });
}

void KNEditPhotoViewController::tapCurrentImage() {
    if (isExpand_) {
        return;
    }
    if (screenMode_ != 0) {
        lastFullScreenMode_ = screenMode_;
        setScreenMode(0);
    } else {
        setScreenMode(lastFullScreenMode_.value_or(2));
    }
}

void KNEditPhotoViewController::setScreenMode(int32_t mode) {
    screenMode_ = mode;
    if (!topBar_) {
        return;
    }
    const double height = gfx::Screen::size().height;
    const bool shown = mode != 0;
    ui::Application::shared().setStatusBarHidden(!shown);
    view()->setBackgroundColor(gfx::Color::white(0));
    ui::View::animate(kModeAnimation, [weak = weakSelf(), height, shown] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        self->topBar_->setFrame(gfx::Rect(0, shown ? 0 : -64, kScreenWidth, 44));
        self->albumSelectBarView_->setFrame(gfx::Rect(0, shown ? 44 : -64, kScreenWidth, kAlbumBarHeight));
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
    frame.origin.x = std::clamp(frame.x() + translation - preLocationX_, kKnobNormal, kKnobHigh);
    knobView_->setFrame(frame);
    preLocationX_ = translation;
    if (pan.state() != ui::GestureRecognizerState::Ended && pan.state() != ui::GestureRecognizerState::Cancelled) {
        return;
    }
    preLocationX_ = 0;
    const bool high = frame.x() > kKnobMiddle;
    ui::View::animate(
        0.1, 0, 0,
        [weak = std::weak_ptr(knobView_), high] {
            if (const auto knob = weak.lock()) {
                knob->setFrame(gfx::Rect(high ? kKnobHigh : kKnobNormal, 24, knob->frame().width(),
                                         knob->frame().height()));
            }
        },
        base::bindWeak(this, [high](KNEditPhotoViewController& editor, bool) {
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
    KCResManager::getInstance()->setLabel(isHDPhoto_ ? highLabel_.get() : normalLabel_.get(), "41PhotoQuality");
    KCResManager::getInstance()->setLabel(isHDPhoto_ ? normalLabel_.get() : highLabel_.get(),
                                          "42PhotoQualityHightLight");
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
    knEditRotationMark = true;
    highQualityImage_ = UIImageWBImage::imageRotated(highQualityImage_, 90);
    normalQualityImage_ = UIImageWBImage::imageRotated(normalQualityImage_, 90);
    displayCurrentView();
}

void KNEditPhotoViewController::onClickConcelButton() {
    hiddenAlbumTable();
    // The pick helper is the delegate: the editor sits on the picker's stack.
    if (const auto stack = navigationController()) {
        stack->popViewControllerAnimated(true);
    } else if (presentingViewController()) {
        dismissModalViewControllerAnimated(true);
    }
    highQualityImage_.reset();
    normalQualityImage_.reset();
    resetInitialParam();
}

void KNEditPhotoViewController::onClickConfirmButton() {
    hiddenAlbumTable();
    base::Dictionary info{{"isHDPhoto", base::Value(int64_t{0})}};
    if (albumID_) {
        info.set("id", base::Value(*albumID_));
        info.set("visible", base::Value(int64_t{hasPassword_ ? -1 : visible_}));
    }
    gfx::ImagePtr result;
    if (uploadType_ == kUploadHead && currentImageView_ && chosenImage()) {
        const gfx::Rect picture = currentImageView_->frame();
        const gfx::Rect crop = cutPhotoBgView_->frame();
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
    if (const auto delegate = delegate_.lock()) {
        delegate->editPhotoFinished(result, info);
    }
    if (knEditRotationMark) {
        KNActionLogManager::getInstance()->addAnActionWithHtf("10696");
    }
    if (isHDPhoto_) {
        KNActionLogManager::getInstance()->addAnActionWithHtf("10695");
    }
    base::NotificationCenter::defaultCenter().post(KNImageEditViewController::kPopShowNotification,
                                                   std::make_shared<base::Value>(int64_t{12}));
    resetInitialParam();
}

// --- The album choice

void KNEditPhotoViewController::setAlbumLabelText(std::string text) {
    if (albumNameLabel_) {
        albumNameLabel_->setText(std::move(text));
        placeArrow();
    }
}

void KNEditPhotoViewController::relabelAlbum() {
    setAlbumLabelText("上传相册：" + albumName_);
}

void KNEditPhotoViewController::placeArrow() {
    if (!arrowView_ || !albumNameLabel_) {
        return;
    }
    const double textWidth = gfx::TextMeasure::width(albumNameLabel_->text(), albumNameLabel_->font());
    const gfx::ImagePtr arrow = arrowView_->image();
    arrowView_->setFrame(gfx::Rect(albumNameLabel_->frame().x() + std::min(kAlbumLabelWidth, textWidth) + 10, 9,
                                   arrow ? arrow->size().width : 10, arrow ? arrow->size().height : 10));
}

void KNEditPhotoViewController::tapAlbumSelectBar() {
    if (isExpand_) {
        hiddenAlbumTable();
    } else if (albumIDArray_.empty()) {
        if (!isRequesting_ && !KCMainUser::getInstance()->sessionKey().empty()) {
            requestAlbums();
        }
    } else {
        showAlbumTable();
    }
}

void KNEditPhotoViewController::requestAlbums() {
    const auto user = KCMainUser::getInstance();
    if (!albumRequest_) {
        albumRequest_ = KCBaseRequest::create();
        albumRequest_->setAutoShowError(false);
        albumRequest_->setOnCompletion(base::bindWeak(
            this, [](KNEditPhotoViewController& editor, const base::Value& reply) { editor.requestDidSucceed(reply); }));
        albumRequest_->setOnError(base::bindWeak(
            this, [](KNEditPhotoViewController& editor, const KCError& error) { editor.requestDidError(error); }));
    }
    isRequesting_ = true;
    albumRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(user->sessionKey())},
                                              {"uid", base::Value(user->userId().value_or(0))},
                                              {"page_size", base::Value(int64_t{1600})},
                                              {"all_album", base::Value(int64_t{1})}},
                             "photos/getAlbums");
}

void KNEditPhotoViewController::requestDidSucceed(const base::Value& reply) {
    albumIDArray_.clear();
    for (const base::Value& album : reply.find("album_list").asArray()) {
        if (!album.isDictionary() || knEditNumber(album.find("album_type")) == 3) {
            continue;
        }
        if (albumID_ && albumID_->empty() && knEditText(album.find("title")) == albumName_) {
            albumID_ = knEditText(album.find("id"));
        }
        albumIDArray_.push_back(album);
    }
    isRequesting_ = false;
    showAlbumTable();
}

void KNEditPhotoViewController::requestDidError(const KCError&) {
    isRequesting_ = false;
    alertView_ = KVAlertView::alertViewWith(
        KCError::errorWithCode(kAlbumLoadFailedCode, kAlbumLoadFailedText).titleForError(), std::nullopt,
        std::weak_ptr<KVAlertViewDelegate>(), false);
    alertView_->show();
}

void KNEditPhotoViewController::showAlbumTable() {
    if (uploadType_ == kUploadHead || uploadType_ == kUploadVoice || !albumNameTableView_) {
        return;
    }
    albumNameTableView_->reloadData();
    if (isExpand_) {
        return;
    }
    const double height = gfx::Screen::size().height - 97;
    ui::View::animate(0.5, [weak = weakSelf(), height] {
        if (const auto self = weak.lock()) {
            self->arrowView_->setTransform(gfx::AffineTransform::makeRotation(M_PI));
            gfx::Rect frame = self->albumNameTableView_->frame();
            frame.size.height = height;
            self->albumNameTableView_->setFrame(frame);
        }
    });
    isExpand_ = true;
}

void KNEditPhotoViewController::hiddenAlbumTable() {
    if (!isExpand_ || !albumNameTableView_) {
        return;
    }
    ui::View::animate(0.5, [weak = weakSelf()] {
        if (const auto self = weak.lock()) {
            if (self->arrowView_) {
                self->arrowView_->setTransform(gfx::AffineTransform::identity());
            }
            gfx::Rect frame = self->albumNameTableView_->frame();
            frame.size.height = 0;
            self->albumNameTableView_->setFrame(frame);
        }
    });
    isExpand_ = false;
}

std::string KNEditPhotoViewController::albumInfoKey() const {
    return std::string(kAlbumInfoKeyPrefix) + "_" + std::to_string(KCMainUser::getInstance()->userId().value_or(0));
}

void KNEditPhotoViewController::saveAlbumInfo(const base::Dictionary& album) {
    if (album.empty()) {
        return;
    }
    auto& defaults = base::UserDefaults::standardUserDefaults();
    defaults.setObject(base::Value(KCConfig::globalConfig()->version()), kAlbumVersionKey);
    defaults.setObject(base::Value(base::KeyedArchiver::archivedData(base::Value(album))), albumInfoKey());
}

std::optional<base::Dictionary> KNEditPhotoViewController::getAlbumInfo() const {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    const base::Value version = defaults.objectForKey(kAlbumVersionKey);
    if (version.asString() != std::optional<std::string_view>(KCConfig::globalConfig()->version())) {
        defaults.removeObjectForKey(albumInfoKey());
        return std::nullopt;
    }
    const base::Value stored = defaults.objectForKey(albumInfoKey());
    const auto value =
        stored.isBytes() ? base::KeyedUnarchiver::unarchiveValueWithData(stored.asBytes()) : std::nullopt;
    if (!value || !value->isDictionary()) {
        return std::nullopt;
    }
    return value->asDictionary();
}

void KNEditPhotoViewController::setAlbumID(std::string albumId) {
    albumID_ = std::move(albumId);
    visible_ = kVisibleUnset;
    hasPassword_ = false;
    albumPreset_ = true;
}

void KNEditPhotoViewController::getOldAlbumInfo() {
    if (albumPreset_) {
        return;
    }
    const auto stored = getAlbumInfo();
    if (!stored || stored->empty()) {
        return;
    }
    const base::Value album(*stored);
    albumID_ = knEditText(album.find("id"));
    visible_ = knEditNumber(album.find("visible"));
    hasPassword_ = knEditNumber(album.find("has_password")) == 1;
    albumName_ = knEditText(album.find("title"));
    if (albumNameLabel_ && uploadType_ == kUploadNormal) {
        relabelAlbum();
    }
}

void KNEditPhotoViewController::chooseAlbum(const base::Value& album) {
    albumPreset_ = false;
    albumID_ = knEditText(album.find("id"));
    visible_ = knEditNumber(album.find("visible"));
    hasPassword_ = knEditNumber(album.find("has_password")) == 1;
    albumName_ = knEditText(album.find("title"));
    relabelAlbum();
    saveAlbumInfo(base::Dictionary{{"id", base::Value(*albumID_)},
                                   {"title", base::Value(albumName_)},
                                   {"has_password", base::Value(int64_t{hasPassword_ ? 1 : 0})},
                                   {"visible", base::Value(int64_t{visible_})}});
}

void KNEditPhotoViewController::finishCreateAlbum(const base::Dictionary& album) {
    chooseAlbum(base::Value(album));
    // The new album is among the member's albums the next time the list opens.
    albumIDArray_.clear();
}

int KNEditPhotoViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(albumIDArray_.size()) + 1;
}

ui::TableViewCellPtr KNEditPhotoViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, std::string(kAlbumCell));
    auto background = ui::ImageView::create();
    background->setImage(knEditSkin("album_table_cell"));
    cell->setBackgroundView(background);
    auto selected = ui::ImageView::create();
    selected->setImage(knEditSkin("album_table_cell_hl"));
    cell->setSelectedBackgroundView(selected);
    auto title = ui::Label::create(gfx::Rect(81, 18.5, 200, 17));
    title->setTextAlignment(gfx::TextAlignment::Left);
    title->setFont(knEditFont("STHeitiSC-Light", 15));
    title->setTextColor(gfx::Color::white(1));
    title->setBackgroundColor(gfx::Color::white(0, 0));
    title->setShadowColor(gfx::Color(0, 0, 0, 0.75));
    title->setShadowOffset({0, 2});
    cell->contentView()->addSubview(title);
    if (indexPath.row == 0) {
        const gfx::ImagePtr icon = knEditSkin("album_add_icon");
        auto iconView = ui::ImageView::create(
            gfx::Rect(81, 17, icon ? icon->size().width : 17, icon ? icon->size().height : 17));
        iconView->setImage(icon);
        cell->contentView()->addSubview(iconView);
        title->setFrame(title->frame().offsetBy(iconView->frame().width() + 9, 0));
        title->setText("添加新相册");
        return cell;
    }
    const base::Value& album = albumIDArray_[static_cast<size_t>(indexPath.row - 1)];
    title->setText(knEditText(album.find("title")));
    if (albumID_ && knEditText(album.find("id")) == *albumID_) {
        auto tick = ui::ImageView::create();
        tick->setImage(knEditSkin("hook_icon"));
        tick->sizeToFit();
        cell->setAccessoryView(tick);
    }
    if (knEditNumber(album.find("has_password")) == 1) {
        auto lock = ui::ImageView::create(gfx::Rect(title->frame().x() - 17, title->frame().y() + 2, 12, 12));
        lock->setImage(knEditSkin("lock_icon"));
        cell->contentView()->addSubview(lock);
    }
    (void)tableView;
    return cell;
}

std::optional<double> KNEditPhotoViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    const gfx::ImagePtr background = knEditSkin("album_table_cell");
    return background ? background->size().height : 54;
}

void KNEditPhotoViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    if (indexPath.row == 0) {
        auto form = KNBaseViewController::make<KNCreateAlbumViewController>();
        form->setDelegate(std::dynamic_pointer_cast<KNCreateAlbumFinishDelegate>(shared_from_this()));
        if (const auto stack = navigationController()) {
            stack->pushViewController(form, true);
        }
    } else if (static_cast<size_t>(indexPath.row - 1) < albumIDArray_.size()) {
        chooseAlbum(albumIDArray_[static_cast<size_t>(indexPath.row - 1)]);
    }
    hiddenAlbumTable();
}
