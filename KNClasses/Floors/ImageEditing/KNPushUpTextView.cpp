/*
 * Builds a text field with a confirm button and moves the whole bar in answer to the keyboard's
 * notifications. Taking or giving up first responder is passed to the field; the resulting
 * keyboard notices, not those calls, change the bar's frame. Showing puts the bar on top of the
 * keyboard, and hiding sends it to the keyboard's end frame. Both work in the superview's
 * coordinates, so a bar without a superview ignores them.
 */
#include "KNClasses/Floors/ImageEditing/KNPushUpTextView.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace {

// Moves the bar in the time the notice gives for the keyboard, so the two travel together; a
// notice without a usable duration falls back to the keyboard's standard one.
double durationOf(const base::Notification& notice) {
    return notice.userInfo()[std::string(ui::kKeyboardAnimationDurationUserInfoKey)].asDouble().value_or(
        ui::Keyboard::kAnimationDuration);
}

} // namespace

std::shared_ptr<KNPushUpTextView> KNPushUpTextView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNPushUpTextView>(frame);
    // build() calls shared_from_this(), so the bar must already be owned by a shared_ptr.
    view->build();
    return view;
}

KNPushUpTextView::KNPushUpTextView(const gfx::Rect& frame) : ui::View(frame) {}

void KNPushUpTextView::build() {
    std::weak_ptr<KNPushUpTextView> weak = std::static_pointer_cast<KNPushUpTextView>(shared_from_this());
    auto& center = base::NotificationCenter::defaultCenter();
    // The callbacks hold the bar weakly, so the observation does not keep it alive.
    willShow_ = center.addObserver(ui::kKeyboardWillShowNotification,
                                   base::bindWeak(weak, [](KNPushUpTextView& bar, const base::Notification& notice) {
                                       bar.keyboardWillShow(notice);
                                   }));
    willHide_ = center.addObserver(ui::kKeyboardWillHideNotification,
                                   base::bindWeak(weak, [](KNPushUpTextView& bar, const base::Notification& notice) {
                                       bar.keyboardWillHide(notice);
                                   }));

    auto skin = KCResManager::sharedInstance();
    confirmButton_ = ui::Button::create(gfx::Rect(252, 8, 62, 36));
    confirmButton_->setTitle("确定", ui::ControlStateNormal);
    confirmButton_->titleLabel()->setFont(gfx::Font::systemFont(18));
    confirmButton_->setTitleColor(gfx::Color::white(1), ui::ControlStateNormal);
    confirmButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("alert-gray-button"),
                                       ui::ControlStateNormal);
    confirmButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto bar = weak.lock()) {
            bar->done();
        }
    });

    // The ground takes the screen's width, not that of the frame passed in.
    bgImageView_ = ui::ImageView::create(gfx::Rect(0, 4, gfx::Screen::bounds().width(), kHeight));
    bgImageView_->setUserInteractionEnabled(true);
    bgImageView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("bl_minipub_bg"));
    addSubview(bgImageView_);

    // Added after the bar's ground and before the field and button, so it lies between them. It
    // stops at 250, just short of the confirm button at 252.
    auto fieldGround = ui::ImageView::create(gfx::Rect(0, 4, 250, 44));
    fieldGround->setUserInteractionEnabled(true);
    fieldGround->setImage(UIImageKNAdditions::middleStretchableImageWithKey("bl_minipub_input_bg"));
    fieldGround->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    fieldGround->setBackgroundColor(gfx::Color::rgb255(25, 25, 25));
    addSubview(fieldGround);

    innerTextField_ = ui::TextField::create(gfx::Rect(10, 14, 235, 33));
    innerTextField_->setReturnKeyType(ui::ReturnKeyType::Done);
    innerTextField_->setBackgroundColor(gfx::Color::clearColor());
    innerTextField_->setPlaceholder("请输入");
    // The skin may lack this font or the colour below; the field then keeps its own.
    if (const auto font = skin->fontForKey("14WhiteTextView")) {
        innerTextField_->setFont(*font);
    }
    if (const auto colour = skin->colorForKey("16DarkTextView")) {
        innerTextField_->setTextColor(*colour);
    }
    innerTextField_->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    innerTextField_->setKeyboardType(ui::KeyboardType::EmailAddress);
    innerTextField_->setAutocapitalizationType(ui::AutocapitalizationType::None);
    innerTextField_->setClearButtonMode(ui::TextFieldViewMode::Never);
    gfx::Point middle = innerTextField_->center();
    // Centres the field in the area below the top 4 points, where the ground pictures begin. For a
    // 48-point bar the middle is (48 - 4) / 2 + 4 = 26.
    middle.y = (bounds().height() - 4) / 2 + 4;
    innerTextField_->setCenter(middle);
    addSubview(innerTextField_);
    addSubview(confirmButton_);
}

// The answer is the field's, since the field is what raises the keyboard; the bar's own result is
// dropped.
bool KNPushUpTextView::becomeFirstResponder() {
    ui::View::becomeFirstResponder();
    return innerTextField_->becomeFirstResponder();
}

bool KNPushUpTextView::resignFirstResponder() {
    ui::View::resignFirstResponder();
    return innerTextField_->resignFirstResponder();
}

// Confirming only gives up the keyboard. The text stays in the field, and the bar moves when the
// hide notice arrives.
void KNPushUpTextView::done() {
    resignFirstResponder();
}

void KNPushUpTextView::keyboardWillShow(const base::Notification& notice) {
    const auto parent = superview();
    if (!parent) {
        return;
    }
    // The top-level view is looked up only when none is remembered or the remembered one has been
    // destroyed. The weak pointer keeps the bar from holding the screen alive.
    if (!fullView_.lock()) {
        // The ancestor whose parent is the window; a bar outside any window finds none.
        std::shared_ptr<ui::View> view = parent;
        while (view && view->superview() && !std::dynamic_pointer_cast<ui::Window>(view->superview())) {
            view = view->superview();
        }
        // The climb also stops at a view with no parent at all, so the window is checked again
        // before the view is remembered.
        if (view && std::dynamic_pointer_cast<ui::Window>(view->superview())) {
            fullView_ = view;
        }
    }
    const auto full = fullView_.lock();
    if (!full) {
        return;
    }
    const gfx::Rect keyboard =
        full->convertRectFrom(ui::Keyboard::rectForKey(notice.userInfo(), ui::kKeyboardFrameEndUserInfoKey), nullptr);
    // Fractions are cut off so that the bar sits on whole points: a keyboard top of 264.5 becomes
    // 264, and the bar covers 216 to 264.
    const double top = std::trunc(keyboard.y());
    const double width = std::trunc(keyboard.width());
    // The place is worked out in the top-level view's coordinates, but a frame counts from the
    // superview, hence the second conversion.
    const gfx::Rect target = parent->convertRectFrom(gfx::Rect(0, top - kHeight, width, kHeight), full.get());
    // The animation holds the bar weakly, so one removed and released in the meantime is left
    // alone.
    std::weak_ptr<ui::View> weak = std::static_pointer_cast<ui::View>(shared_from_this());
    ui::View::animate(durationOf(notice), [weak, target] {
        if (const auto bar = weak.lock()) {
            bar->setFrame(target);
        }
    });
}

void KNPushUpTextView::keyboardWillHide(const base::Notification& notice) {
    const auto parent = superview();
    if (!parent) {
        return;
    }
    const gfx::Rect keyboard = ui::Keyboard::rectForKey(notice.userInfo(), ui::kKeyboardFrameEndUserInfoKey);
    // The bar takes over the keyboard's whole end frame, height included; the next show sets the
    // height back to kHeight. The top-level view is not needed here, because nothing is computed
    // in its coordinates.
    const gfx::Rect target = parent->convertRectFrom(keyboard, nullptr);
    std::weak_ptr<ui::View> weak = std::static_pointer_cast<ui::View>(shared_from_this());
    ui::View::animate(durationOf(notice), [weak, target] {
        if (const auto bar = weak.lock()) {
            bar->setFrame(target);
        }
    });
}
