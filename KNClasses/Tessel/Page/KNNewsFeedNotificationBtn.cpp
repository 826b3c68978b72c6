/*
 * Draws a notification button with a smaller cancel button inside it, and reports taps on the
 * latter to a delegate. Make it with create, since the constructor builds the cancel button but
 * does not connect its tap.
 */
#include "KNClasses/Tessel/Page/KNNewsFeedNotificationBtn.h"

#include "core/Skin/KCResManager.h"

KNNewsFeedNotificationBtn::KNNewsFeedNotificationBtn(const gfx::Rect& frame) : ui::Button(frame) {
    cancelButton_ = ui::Button::create();
    const auto skin = KCResManager::getInstance();
    cancelButton_->setImage(skin->imageForKey("newsfeed_cancel"), ui::ControlStateNormal);
    cancelButton_->setImage(skin->imageForKey("newsfeed_cancel_hl"), ui::ControlStateHighlighted);
    addSubview(cancelButton_);
}

std::shared_ptr<KNNewsFeedNotificationBtn> KNNewsFeedNotificationBtn::create(const gfx::Rect& frame) {
    auto button = std::make_shared<KNNewsFeedNotificationBtn>(frame);
    // A weak pointer exists only once make_shared has returned, so the handler is added here. If
    // the button or its delegate is gone, the tap is ignored.
    button->cancelButton_->addTarget(button.get(), ui::ControlEventTouchUpInside,
                                     [weak = std::weak_ptr<KNNewsFeedNotificationBtn>(button)](ui::Control&) {
                                         const auto self = weak.lock();
                                         const auto delegate = self ? self->delegate_.lock() : nullptr;
                                         if (delegate) {
                                             delegate->onClickNotificationCancelButton();
                                         }
                                     });
    return button;
}

void KNNewsFeedNotificationBtn::layoutSubviews() {
    ui::Button::layoutSubviews();
    const gfx::Rect bounds = this->bounds();
    // Keeps the cancel button at the right edge in full height, whatever the new width.
    cancelButton_->setFrame({bounds.width() - kCancelWidth, 0, kCancelWidth, bounds.height()});
}
