#include "KNClasses/Home/UserHome/KNUserHomeCoverEditor.h"

#include "KNClasses/Components/Alert/KVAlertView.h"
#include "KNClasses/Home/UserHome/KNCoverEffectChooser.h"
#include "KNClasses/Settings/KNActionLogManager.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPhotosUpload.h"
#include "KCCommon/KCPostState.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/ImagePicker.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageOps.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cmath>
#include <cstdio>

namespace {

float knCoverFloat(const base::Value& info, std::string_view key) {
    const base::Value& value = info.find(key);
    if (const auto number = value.asDouble()) {
        return static_cast<float>(*number);
    }
    return static_cast<float>(std::strtod(std::string(value.asString().value_or("0")).c_str(), nullptr));
}

std::string knCoverText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

} // namespace

std::shared_ptr<KNUserHomeCoverEditor> KNUserHomeCoverEditor::create(std::shared_ptr<KVUICover> shown,
                                                                     std::weak_ptr<ui::View> host, Wire wire) {
    return std::make_shared<KNUserHomeCoverEditor>(std::move(shown), std::move(host), std::move(wire));
}

KNUserHomeCoverEditor::KNUserHomeCoverEditor(std::shared_ptr<KVUICover> shown, std::weak_ptr<ui::View> host, Wire wire)
    : shown_(std::move(shown)), host_(std::move(host)), wire_(std::move(wire)) {}

KNUserHomeCoverEditor::~KNUserHomeCoverEditor() {
    if (coverInfoRequest_) {
        coverInfoRequest_->cancelRequest();
    }
}

// --- Reading

void KNUserHomeCoverEditor::getCoverURL(int64_t uid, bool ownHome) {
    sequence_.check();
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
        if (ownHome) {
            auto& defaults = base::UserDefaults::standardUserDefaults();
            defaults.setObject(reply, key);
            (void)defaults.synchronize();
        }
        self->updataCoverInfo(reply);
    });
    coverInfoRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                                                  {wire_.coverIdKey, base::Value(uid)},
                                                  {"pid", base::Value("")}},
                                 wire_.coverMethod);
}

void KNUserHomeCoverEditor::showStoredCover() {
    sequence_.check();
    const base::Value stored = base::UserDefaults::standardUserDefaults().objectForKey(wire_.defaultsKey);
    if (stored.isDictionary() && stored.size() > 0) {
        updataCoverInfo(stored);
    }
}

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
    if (isCoverChange_) {
        return;
    }
    sheet_ = KVActionSheet::sheetWithTitle(std::string("修改封面"));
    std::weak_ptr<KNUserHomeCoverEditor> weak = weak_from_this();
    if (device::ImagePicker::isSourceTypeAvailable(device::ImagePickerSource::Camera)) {
        sheet_->addButtonWithTitle("立刻拍照", base::bindWeak(weak, [](KNUserHomeCoverEditor& self) {
                                       self.pickWithSource(KNPickPhotoHelper::kSourceCamera, "10336");
                                   }));
    }
    sheet_->addButtonWithTitle("相册选择", base::bindWeak(weak, [](KNUserHomeCoverEditor& self) {
                                   self.pickWithSource(KNPickPhotoHelper::kSourceLibrary, "10335");
                               }));
    if (coverPhotoId_ != 0) {
        sheet_->addButtonWithTitle(wire_.moveTitle,
                                   base::bindWeak(weak, [](KNUserHomeCoverEditor& self) { self.beginMove(); }));
    }
    sheet_->setCancelButtonWithTitle("取消", [] {});
    sheet_->showInView(host_.lock());
}

void KNUserHomeCoverEditor::pickWithSource(int32_t source, std::string_view actionCode) {
    KNActionLogManager::getInstance()->addAnActionWithHtf(actionCode);
    photoHelper_ = std::make_shared<KNPickPhotoHelper>(2);
    photoHelper_->setDelegate(weak_from_this());
    photoHelper_->pickPhotoWithSoureType(source);
}

void KNUserHomeCoverEditor::pickPhotoFinished(const gfx::ImagePtr& image, const base::Value&) {
    sequence_.check();
    photoHelper_.reset();
    if (!image) {
        return;
    }
    const gfx::Size size = image->size();
    const char* refusal = size.width <= 399    ? "宽度需要大于399哦!"
                          : size.height <= 320 ? "高度需要大于320哦!"
                                               : nullptr;
    if (refusal) {
        KVAlertView::alertViewWith(refusal, std::nullopt, std::weak_ptr<KVAlertViewDelegate>(), false)->show();
        return;
    }
    emitterType_ = 0;
    lastSelectedIdx_ = 0;
    creatCoverChangeView();
    if (!changeCoverPosition_) {
        return;
    }
    // The picture stands upright as it was taken, at most 1024 pixels on its longer side.
    changeCoverPosition_->setImageFullSize(gfx::ImageOps::upright(image, 1024));
    changeCoverPosition_->setCanMove(true);
    photoStation_ = 1;
    isCoverChange_ = true;
}

// --- Panel

std::shared_ptr<ui::Button> KNUserHomeCoverEditor::barButton(const gfx::Rect& frame, const std::string& title) {
    auto skin = KCResManager::getInstance();
    auto button = ui::Button::create(frame);
    button->setBackgroundImage(skin->imageForKey("bottom_clean_btn"), ui::ControlStateNormal);
    button->setBackgroundImage(skin->imageForKey("bottom_clean_btn_hl"), ui::ControlStateHighlighted);
    button->setTitle(title, ui::ControlStateNormal);
    button->titleLabel()->setFont(gfx::Font::systemFont(12));
    button->setTitleColor(gfx::Color::darkGrayColor(), ui::ControlStateNormal);
    return button;
}

void KNUserHomeCoverEditor::creatCoverChangeView() {
    const auto host = host_.lock();
    if (!host) {
        return;
    }
    auto skin = KCResManager::getInstance();
    const gfx::Rect cover = shown_->frame();
    const gfx::Rect coverInHost = shown_->superview() ? shown_->superview()->convertRectTo(cover, host.get()) : cover;
    const double v = std::trunc(host->bounds().width());
    const double g = std::trunc(host->bounds().height() - coverInHost.maxY());

    makeMovingCover({0, 0, cover.width(), cover.height()});

    coverHideView_ = std::make_shared<ui::View>(gfx::Rect(0, coverInHost.maxY(), v, g));
    coverHideView_->setBackgroundColor(gfx::Color::blackColor());
    host->addSubview(coverHideView_);
    auto bar = ui::ImageView::create({-v, g - kBarHeight, 2 * v, kBarHeight});
    bar->setTag(kBottomBarTag);
    bar->setImage(skin->imageForKey("bottom_black_bg"));
    bar->setUserInteractionEnabled(true);
    coverHideView_->addSubview(bar);
    std::weak_ptr<KNUserHomeCoverEditor> weak = weak_from_this();
    retakeButton_ = barButton({v + 10, 11, 46, 31}, "取消");
    retakeButton_->setTag(kRetakeTag);
    retakeButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNUserHomeCoverEditor& self, ui::Control&) { self.cancelCoverPhoto(false); }));
    bar->addSubview(retakeButton_);
    auto hint = ui::Label::create({v + 56, 11, v - 122, 31});
    hint->setTag(kHintTag);
    hint->setFont(gfx::Font::systemFont(12));
    hint->setTextAlignment(gfx::TextAlignment::Center);
    hint->setTextColor(gfx::Color::whiteColor());
    hint->setBackgroundColor(gfx::Color::clearColor());
    hint->setText(wire_.moveTitle);
    bar->addSubview(hint);
    useButton_ = barButton({2 * v - 56, 11, 46, 31}, "使用");
    useButton_->setTag(kUseTag);
    useButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNUserHomeCoverEditor& self, ui::Control&) { self.usePhotoAsCover(); }));
    bar->addSubview(useButton_);

    auto panel = ui::ImageView::create({0, g - 163, v, 110});
    panel->setTag(kEffectPanelTag);
    panel->setImage(skin->imageForKey("ep_filter_bg"));
    panel->setUserInteractionEnabled(true);
    auto title = ui::Label::create({0, 0, 315, 22});
    title->setTextAlignment(gfx::TextAlignment::Right);
    title->setTextColor(gfx::Color::rgb255(193, 194, 192));
    title->setFont(gfx::Font::systemFont(10));
    title->setBackgroundColor(gfx::Color::clearColor());
    title->setText("选择封面特效");
    panel->addSubview(title);
    effectStrip_ = KNCoverEffectChooser::EmitterLayerScrollView(
        lastSelectedIdx_, v,
        base::bindWeak(weak, [](KNUserHomeCoverEditor& self, int position) { self.changeEmitter(position); }));
    effectStrip_->setFrame({0, 22, 320, 88});
    panel->addSubview(effectStrip_);
    coverHideView_->addSubview(panel);
    photoStation_ = 1;
}

void KNUserHomeCoverEditor::makeMovingCover(const gfx::Rect& frame) {
    changeCoverPosition_ = KVUICover::create(frame);
    changeCoverPosition_->setCoverstate(2);
    shown_->setCoverstate(2);
    shown_->addSubview(changeCoverPosition_);
}

void KNUserHomeCoverEditor::beginMove() {
    sequence_.check();
    // Moving without choosing keeps the cover's own effect.
    lastSelectedIdx_ = shown_->special();
    emitterType_ = shown_->special();
    creatCoverChangeView();
    if (!changeCoverPosition_) {
        return;
    }
    effectStrip_->setContentOffset({KNCoverEffectChooser::computeOffset(lastSelectedIdx_), 0});
    changeCoverPosition_->setSpecial(lastSelectedIdx_);
    changeCoverPosition_->startEmmitter();
    changeCoverPosition_->setCoverstate(2);
    changeCoverPosition_->setCoverPosition(shown_->netScale(), shown_->image());
    changeCoverPosition_->setCanMove(true);
    photoStation_ = 3;
    isCoverChange_ = true;
}

void KNUserHomeCoverEditor::changeEmitter(int position) {
    sequence_.check();
    if (!changeCoverPosition_) {
        return;
    }
    emitterType_ = KNCoverEffectChooser::effectForPosition(position);
    changeCoverPosition_->setSpecial(emitterType_);
    KNCoverEffectChooser::moveMark(*effectStrip_, position);
    lastSelectedIdx_ = position;
    changeCoverPosition_->startEmmitter();
}

void KNUserHomeCoverEditor::usePhotoAsCover() {
    sequence_.check();
    if (!changeCoverPosition_ || !changeCoverPosition_->image()) {
        return;
    }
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
    cancelCoverPhoto(true);
}

void KNUserHomeCoverEditor::editCoverRequest(const CGCoverScale& scale) {
    auto request = KCBaseRequest::create();
    request->setOnCompletion(
        [](const base::Value&) { base::NotificationCenter::defaultCenter().post(kNotificationCoverChangeSuccess); });
    const auto user = KCMainUser::getInstance();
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

void KNUserHomeCoverEditor::upLoadCover(const CGCoverScale& scale) {
    auto upload = std::make_shared<KCPhotosUpload>();
    upload->postState()->setTitle("上传封面 ");
    upload->postState()->setItemType(KCPostState::kItemPhoto);
    upload->setDidFinishUploadPhoto(
        [](const base::Value&) { base::NotificationCenter::defaultCenter().post(kNotificationCoverChangeSuccess); });
    upload->uploadPhoto(shown_->image(),
                        base::Dictionary{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                                         {"x_scale", base::Value(knCoverText(scale.headLeft))},
                                         {"y_scale", base::Value(knCoverText(scale.headTop))},
                                         {"height_scale", base::Value(knCoverText(scale.heightScale))},
                                         {"width_scale", base::Value(knCoverText(scale.widthtScale))},
                                         {"thumb_width", base::Value(int64_t{70})},
                                         {"special", base::Value(std::to_string(emitterType_))},
                                         {"upload_type", base::Value(int64_t{1})},
                                         {"caption", base::Value("")}},
                        "photos/uploadCover");
}

void KNUserHomeCoverEditor::cancelCoverPhoto(bool used) {
    sequence_.check();
    if (!used) {
        // The shown cover draws its old crop again.
        shown_->setCoverstate(1);
        shown_->setCoverPosition(shown_->netScale(), shown_->image());
    }
    if (changeCoverPosition_) {
        changeCoverPosition_->setCanMove(false);
        changeCoverPosition_->removeFromSuperview();
        changeCoverPosition_.reset();
    }
    if (coverHideView_) {
        coverHideView_->removeFromSuperview();
        coverHideView_.reset();
    }
    effectStrip_.reset();
    photoStation_ = 0;
    isCoverChange_ = false;
}
