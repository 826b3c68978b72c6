/*
 * A notification button with skin images and a smaller cancel button inside it. A tap on the
 * cancel button is logged and passed to the delegate, which is held weakly. Buttons are to be made
 * with create(), because the constructor only builds the look and create() connects the cancel
 * button.
 */
#include "KNClasses/Floors/TesselPage/KNNewsFeedNotificationBtn.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "core/Skin/KCResManager.h"

KNNewsFeedNotificationBtn::KNNewsFeedNotificationBtn(const gfx::Rect& frame) : ui::Button(frame) {
    const auto skin = KCResManager::sharedInstance();
    setBackgroundImage(skin->imageForKey("newsfeed_notify"), ui::ControlStateNormal);
    setBackgroundImage(skin->imageForKey("newsfeed_notify_hl"), ui::ControlStateHighlighted);
    skin->setButton(this, "60PushLabel", false);
    skin->setButton(this, "60PushLabel", true);
    cancelButton_ = ui::Button::create(kCancelFrame);
    cancelButton_->setImage(skin->imageForKey("newsfeed_cancel"), ui::ControlStateNormal);
    cancelButton_->setImage(skin->imageForKey("newsfeed_cancel_hl"), ui::ControlStateHighlighted);
    addSubview(cancelButton_);
}

std::shared_ptr<KNNewsFeedNotificationBtn> KNNewsFeedNotificationBtn::create(const gfx::Rect& frame) {
    auto button = std::make_shared<KNNewsFeedNotificationBtn>(frame);
    // Connected here and not in the constructor, where no weak_ptr to the button can be had yet.
    // The handler captures it weakly because the button owns cancelButton_: a strong capture
    // stored there would keep both alive for good.
    button->cancelButton_->addTarget(button.get(), ui::ControlEventTouchUpInside,
                                     [weak = std::weak_ptr<KNNewsFeedNotificationBtn>(button)](ui::Control&) {
                                         if (const auto self = weak.lock()) {
                                             self->onCancel();
                                         }
                                     });
    return button;
}

// The action is logged first, so it counts even when the delegate is gone.
void KNNewsFeedNotificationBtn::onCancel() {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10170");
    if (const auto delegate = delegate_.lock()) {
        delegate->onClickNotificationCancelButton();
    }
}
