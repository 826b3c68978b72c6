/*
 * Offers two picture buttons and remembers the number of the chosen one. A tap goes through
 * setSelectedNumber, which swaps the pictures, and then to the owner's callback; a choice made by
 * code skips the callback. The owner sets title, pictures and spacing before calling layout, which
 * reads them.
 */
#include "KNClasses/Home/UserHome/KNNPairPicker.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/TextMeasure.h"

KNNPairPicker::KNNPairPicker(const gfx::Rect& frame) : KNView(frame) {}

std::shared_ptr<KNNPairPicker> KNNPairPicker::create(const gfx::Rect& frame) {
    auto picker = KNView::make<KNNPairPicker>(frame);
    picker->label_ = ui::Label::create();
    picker->addSubview(picker->label_);
    // The picker owns the buttons and they hold this handler, so a strong pointer in it would form
    // a cycle.
    const std::weak_ptr<KNNPairPicker> weak = picker;
    int32_t tag = 0;
    for (ui::ButtonPtr* button : {&picker->leftButton_, &picker->rightButton_}) {
        *button = ui::Button::create();
        (*button)->setTag(tag);
        (*button)->addTarget(picker.get(), ui::ControlEventTouchUpInside, [weak, tag](ui::Control&) {
            if (const auto self = weak.lock()) {
                self->setSelectedNumber(tag);
                // Runs even when the tapped button was already the chosen one, so an owner can
                // notice a choice that changes no number.
                if (self->onChange_) {
                    self->onChange_(tag);
                }
            }
        });
        ++tag;
    }
    return picker;
}

void KNNPairPicker::setSelectedNumber(int32_t number) {
    if (number == selectedNumber_) {
        return;
    }
    selectedNumber_ = number;
    updateSelected();
}

void KNNPairPicker::updateSelected() {
    // Any number but 0 shows the right button as chosen. Pictures set later appear only at the
    // next change of number.
    const bool left = selectedNumber_ == 0;
    leftButton_->setImage(leftImages_[left ? 0 : 1], ui::ControlStateNormal);
    rightButton_->setImage(rightImages_[left ? 1 : 0], ui::ControlStateNormal);
}

void KNNPairPicker::layout() {
    const double height = bounds().height();
    if (!label_->text().empty()) {
        const gfx::Font font = gfx::Font::systemFont(15);
        label_->setFont(font);
        label_->setBackgroundColor(gfx::Color::clearColor());
        label_->setTextColor(
            KCResManager::sharedInstance()->colorForKey("profileHeaderColor").value_or(gfx::Color::white(0.3)));
        const gfx::Size size = gfx::TextMeasure::sizeOfLine(label_->text(), font);
        label_->setFrame(gfx::Rect(13, (height - size.height) / 2, size.width, size.height));
    }
    // The left button's chosen picture sizes both buttons. At 44 by 30, in a row 44 high with 22
    // between, the top is 7 and the buttons start at 91 and 91 + 44 + 22 = 157.
    const gfx::Size button = leftImages_[0] ? leftImages_[0]->size() : gfx::Size(44, 30);
    const double top = (height - button.height) / 2;
    leftButton_->setFrame(gfx::Rect(kButtonsLeft, top, button.width, button.height));
    rightButton_->setFrame(gfx::Rect(kButtonsLeft + button.width + spaceBetween_, top, button.width, button.height));
    addSubview(leftButton_);
    addSubview(rightButton_);
}
