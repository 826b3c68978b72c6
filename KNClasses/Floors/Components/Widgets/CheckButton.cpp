/*
 * Builds a square icon with a label to its right and swaps the icon's image between two skin keys
 * as the checked state changes. A tap goes through the control's own target to clicked, which
 * flips the state before the delegate reads it. Calling setChecked directly updates the icon
 * without telling the delegate.
 */
#include "KNClasses/Floors/Components/Widgets/CheckButton.h"

#include "core/Skin/KCResManager.h"

namespace {

constexpr double kIconLeft = 10;
constexpr double kLabelGap = 18; // from the icon's width to the label

} // namespace

std::shared_ptr<CheckButton> CheckButton::create(const gfx::Rect& frame) {
    return std::make_shared<CheckButton>(frame);
}

CheckButton::CheckButton(const gfx::Rect& frame) : ui::Control(frame) {
    const double side = frame.height();
    icon_ = ui::ImageView::create({kIconLeft, 0, side, side});
    addSubview(icon_);

    // The label takes the rest of the width. In a frame of 200 by 20 the icon covers x = 10 to 30
    // and the label x = 38 to 200.
    label_ = ui::Label::create({side + kLabelGap, 0, frame.width() - side - kLabelGap, side});
    label_->setBackgroundColor(gfx::Color::clearColor());
    label_->setFont(gfx::Font::systemFont(12));
    label_->setTextColor(gfx::Color::white(95.0 / 255));
    label_->setTextAlignment(gfx::TextAlignment::Left);
    addSubview(label_);

    setStyle(kStyleCheckBox);
    // The action belongs to the button itself, so it reaches the button through the sender.
    addTarget(this, ui::ControlEventTouchUpInside,
              [](ui::Control& sender) { static_cast<CheckButton&>(sender).clicked(); });
}

CheckButton::~CheckButton() = default;

void CheckButton::setStyle(int32_t style) {
    style_ = style;
    if (style == 0 || style == 1) {
        checkName_ = "userguide_select";
        uncheckName_ = "userguide_select_bg";
    } else if (style == kStyleRadio) {
        checkName_ = "radio";
        uncheckName_ = "unradio";
    }
    // Sets the image again from the new names, keeping the checked state.
    setChecked(checked_);
}

void CheckButton::setChecked(bool checked) {
    checked_ = checked;
    icon_->setImage(KCResManager::sharedInstance()->imageForKey(checked ? checkName_ : uncheckName_));
}

void CheckButton::clicked() {
    setChecked(!checked_);
    if (auto delegate = delegate_.lock()) {
        delegate->checkButtonClicked(*this);
    }
}
