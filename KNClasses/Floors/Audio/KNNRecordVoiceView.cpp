/*
 * Lays out the recording overlay and changes its texts, level bar and picture as callers report
 * progress. create() builds the fixed parts once, while the tip and alert labels are made on first
 * access. The picture is remembered by its skin key, so a skin change can load the same one again.
 * The other methods rely on the parts made by create().
 */
#include "KNClasses/Floors/Audio/KNNRecordVoiceView.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/Font.h"

namespace {

std::string secondsText(int seconds) {
    return std::to_string(seconds) + "''";
}

} // namespace

KNNRecordVoiceView::KNNRecordVoiceView(const gfx::Rect& frame) : KNView(frame) {}

// The parts are built after construction, and the constructor alone leaves them null.
// changeSkinAction() uses them unchecked, so build() has to finish before a skin change arrives.
std::shared_ptr<KNNRecordVoiceView> KNNRecordVoiceView::create(const gfx::Rect& frame) {
    auto view = KNView::make<KNNRecordVoiceView>(frame);
    view->build();
    return view;
}

void KNNRecordVoiceView::build() {
    setBackgroundColor(gfx::Color::clearColor());
    auto& skin = *KCResManager::sharedInstance();
    const double width = bounds().size.width;
    background_ = std::make_shared<ui::ImageView>(bounds());
    background_->setImage(skin.imageForKey("voice_record_voice_view_bg"));
    addSubview(background_);

    // At the default width of 225 this gives x = (225 - 156) / 2 = 34.5. The level bar below is a
    // child of this view, so its x of 67 counts from the picture's edge and not from the
    // overlay's.
    contentView_ = std::make_shared<ui::ImageView>(gfx::Rect{(width - 156) / 2, 20, 156, 156});
    contentView_->setImage(skin.imageForKey(contentImageKey_));
    addSubview(contentView_);

    progressView_ = KNView::make<ZGGlossProgressView>(gfx::Rect{(156 - 22) / 2.0, 34, 22, 57});
    progressView_->setTintColor(gfx::Color::rgb255(58, 147, 221));
    progressView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    contentView_->addSubview(progressView_);

    processLabel_ = std::make_shared<ui::Label>(gfx::Rect{(width - 165) / 2, 165, 165, 20});
    processLabel_->setFont(gfx::Font::systemFont(20));
    processLabel_->setTextColor(gfx::Color::whiteColor());
    processLabel_->setTextAlignment(gfx::TextAlignment::Center);
    processLabel_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(processLabel_);

    // Kept, not placed: the frames of a recording animation when a caller gives image names.
    animationView_ = std::make_shared<ui::View>(contentView_->frame());
    animationView_->setBackgroundColor(gfx::Color::clearColor());
}

const std::shared_ptr<ui::Label>& KNNRecordVoiceView::alertLabel() {
    if (!alertLabel_) {
        // The fixed x of 30 is (225 - 165) / 2, which centres the label only at the default width.
        // The tip label uses the same value.
        alertLabel_ = std::make_shared<ui::Label>(gfx::Rect{30, 186, 165, 16});
        alertLabel_->setFont(gfx::Font::systemFont(16));
        alertLabel_->setTextColor(gfx::Color::whiteColor());
        alertLabel_->setTextAlignment(gfx::TextAlignment::Center);
        alertLabel_->setBackgroundColor(gfx::Color::clearColor());
        addSubview(alertLabel_);
    }
    return alertLabel_;
}

const std::shared_ptr<ui::Label>& KNNRecordVoiceView::tipLabel() {
    if (!tipLabel_) {
        tipLabel_ = std::make_shared<ui::Label>(gfx::Rect{30, 195, 165, 14});
        tipLabel_->setFont(gfx::Font::systemFont(14));
        tipLabel_->setTextColor(gfx::Color::rgb255(165, 165, 165));
        tipLabel_->setTextAlignment(gfx::TextAlignment::Center);
        tipLabel_->setBackgroundColor(gfx::Color::clearColor());
        addSubview(tipLabel_);
    }
    return tipLabel_;
}

void KNNRecordVoiceView::resetMembers() {
    // The mutex is not recursive. The label getters take no lock and may be called while it is
    // held, but calling setRecordTime() from here would deadlock.
    std::lock_guard lock(labelsMutex_);
    processLabel_->setText("");
    // The getters create both labels if they do not exist yet. Only texts are emptied; whether a
    // label is hidden stays as it was.
    tipLabel()->setText("");
    alertLabel()->setText("");
}

void KNNRecordVoiceView::setRecordProcessLabelText(int seconds) {
    if (seconds < 0) {
        processLabel_->setText("");
        processLabel_->setHidden(true);
        tipLabel()->setHidden(true);
        return;
    }
    processLabel_->setText(secondsText(seconds));
    processLabel_->setHidden(false);
    tipLabel()->setHidden(false);
}

// Changes the text only, so a counter hidden by setRecordProcessLabelText() stays hidden. 7 gives
// 7'' and a negative value gives an empty text.
void KNNRecordVoiceView::setRecordTime(int seconds) {
    std::lock_guard lock(labelsMutex_);
    processLabel_->setText(seconds < 0 ? std::string() : secondsText(seconds));
}

// The level is handed on as it comes, with no clamping here.
void KNNRecordVoiceView::setVoiceValue(float level) {
    progressView_->setProgress(level);
}

// The animation view has no parent in this class, so the level bar is the part whose change is
// seen.
void KNNRecordVoiceView::voiceAnimationShow() {
    animationView_->setHidden(false);
    progressView_->setHidden(false);
}

void KNNRecordVoiceView::voiceAnimationHide() {
    animationView_->setHidden(true);
    progressView_->setHidden(true);
}

void KNNRecordVoiceView::setImageNames(std::vector<std::string> names) {
    imageNames_ = std::move(names);
    auto& skin = *KCResManager::sharedInstance();
    for (const auto& name : imageNames_) {
        auto image = std::make_shared<ui::ImageView>(contentView_->bounds());
        image->setImage(skin.imageForKey(name));
        image->setHidden(true);
        animationView_->addSubview(image);
        imageArrays_.push_back(std::move(image));
    }
    // The size is cast before the arithmetic so that short lists give a negative count and not a
    // huge unsigned one: no names give -4, one gives -2, four give 4.
    changeCount_ = 2 * static_cast<int>(imageNames_.size()) - 4;
}

void KNNRecordVoiceView::setContentImage(std::string_view key) {
    // The member owns a copy of the key because the caller's view may not outlive the call, and
    // changeSkinAction() needs it later.
    contentImageKey_ = std::string(key);
    contentView_->setImage(KCResManager::sharedInstance()->imageForKey(key));
}

// Only the skin pictures are loaded again; the label and bar colours are fixed values set when the
// parts are made.
void KNNRecordVoiceView::changeSkinAction(KCResManager& manager) {
    background_->setImage(manager.imageForKey("voice_record_voice_view_bg"));
    contentView_->setImage(manager.imageForKey(contentImageKey_));
}
