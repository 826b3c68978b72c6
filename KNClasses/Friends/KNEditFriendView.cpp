/*
 * Puts a three-button popup beside a row and reports the pressed button to a delegate.
 * EditFriendView makes the full-screen layer and records it as the shown one; the caller then sets
 * the flags and the delegate, and setView builds the buttons and the inner popup and presents it.
 * A press runs through a weak reference to the matching handler, which tells the delegate and then
 * dismisses. The captions are fixed when the buttons are built, so the flags must be set before
 * setView.
 */
#include "KNClasses/Friends/KNEditFriendView.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cmath>
#include <mutex>

namespace {

std::mutex& popupLock() {
    static std::mutex lock;
    return lock;
}

// Holds the shown popup weakly, so the record does not keep it alive. Callers must hold popupLock;
// the reset callback takes that lock itself, and since std::mutex is not recursive it must not run
// while the same thread holds the lock.
std::weak_ptr<KNEditFriendView>& shownPopup() {
    static base::NoDestructor<std::weak_ptr<KNEditFriendView>> shown;
    static const base::ResetRegistry::Registration reset("KNEditFriendView shown", [] {
        std::lock_guard hold(popupLock());
        shown->reset();
    });
    return *shown;
}

constexpr int kLabelTag = 2;

} // namespace

std::shared_ptr<KNEditFriendView> KNEditFriendView::EditFriendView(const gfx::Rect& popFrame) {
    std::lock_guard hold(popupLock());
    if (const auto shown = shownPopup().lock()) {
        shown->removeFromSuperview();
    }
    // The layer takes the whole screen; popFrame is kept aside for the inner popup that setView
    // makes.
    auto popup = std::make_shared<KNEditFriendView>(gfx::Screen::bounds());
    popup->setBackgroundColor(gfx::Color::clearColor());
    popup->popFrame_ = popFrame;
    shownPopup() = popup;
    return popup;
}

KNEditFriendView::KNEditFriendView(const gfx::Rect& frame) : ui::View(frame) {}

// Makes a button that starts invisible; setView turns its alpha to 1. It calls shared_from_this,
// so the view must already be owned by a shared_ptr, as EditFriendView's result is.
std::shared_ptr<ui::Button> KNEditFriendView::makeButton(const gfx::Rect& frame, const char* image,
                                                         const std::string& title, void (KNEditFriendView::*action)()) {
    auto skin = KCResManager::sharedInstance();
    auto button = ui::Button::create(
        gfx::Rect(std::round(frame.x()), std::round(frame.y()), std::round(frame.width()), std::round(frame.height())));
    button->setBackgroundColor(gfx::Color::clearColor());
    button->setBackgroundImage(skin->imageForKey("kn_light_contact_popup_item_hl"), ui::ControlStateHighlighted);
    button->setAlpha(0);
    // The view owns the button and the button holds this handler, so a strong pointer here would
    // be a cycle that keeps the view from being freed.
    std::weak_ptr<KNEditFriendView> weak = std::static_pointer_cast<KNEditFriendView>(shared_from_this());
    button->addTarget(this, ui::ControlEventTouchUpInside, [weak, action](ui::Control&) {
        if (const auto popup = weak.lock()) {
            ((*popup).*action)();
        }
    });
    button->setImage(skin->imageForKey(image), ui::ControlStateNormal);
    button->setImage(skin->imageForKey(std::string(image) + "_hl"), ui::ControlStateHighlighted);
    // The picture stands above the caption.
    button->setContentVerticalAlignment(ui::ContentVerticalAlignment::Top);
    button->setImageEdgeInsets(gfx::EdgeInsets{2, 0, 0, 0});
    // The caption takes 26 to 39 of the button's 45 points, below the picture.
    auto label = ui::Label::create(gfx::Rect(0, 26, frame.width(), 13));
    label->setTag(kLabelTag);
    skin->setLabel(label.get(), "38bFriendListPopupViewLabel");
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setText(title);
    button->addSubview(label);
    return button;
}

// Built on first use and cached, so the caption shows the flags of that moment. isAddFriend_ wins
// over isFocusFriend_: with both set the title is the friend request.
const std::shared_ptr<ui::Button>& KNEditFriendView::focusFriendButton() {
    if (!focusFriendButton_) {
        const std::string title = isAddFriend_ ? "加为好友" : isFocusFriend_ ? "取消特别关注" : "加为特别关注";
        focusFriendButton_ = makeButton(gfx::Rect(4, 8, 80, 45), "kn_light_contact_popup_focus_item", title,
                                        &KNEditFriendView::focusPressed);
    }
    return focusFriendButton_;
}

const std::shared_ptr<ui::Button>& KNEditFriendView::chatButton() {
    if (!chatButton_) {
        // The three frames sit side by side with one point between them: 4 to 84, 85 to 142, 143
        // to 200.
        chatButton_ = makeButton(gfx::Rect(85, 8, 57, 45), "kn_light_contact_popup_chat_item", "聊天",
                                 &KNEditFriendView::chatPressed);
    }
    return chatButton_;
}

const std::shared_ptr<ui::Button>& KNEditFriendView::profileButton() {
    if (!profileButton_) {
        profileButton_ = makeButton(gfx::Rect(143, 8, 57, 45), "kn_light_contact_popup_userhome_item", "个人主页",
                                    &KNEditFriendView::profilePressed);
    }
    return profileButton_;
}

void KNEditFriendView::setView(const ui::ViewPtr& anchor, const ui::ViewPtr& container) {
    // Throws the cached buttons away, as their captions were fixed by the former flags; the
    // getters below then build new ones.
    for (auto* part : {&focusFriendButton_, &chatButton_, &profileButton_}) {
        if (*part) {
            (*part)->removeFromSuperview();
            part->reset();
        }
    }
    if (popupView_) {
        popupView_->removeFromSuperview();
    }
    popupView_ = KNPopupView::create(popFrame_);
    auto ground = ui::ImageView::create();
    ground->setImage(KCResManager::sharedInstance()->imageForKey("kn_light_contact_popup_bg_down"));
    popupView_->setBackgroundView(ground);
    popupView_->setDelegate(std::static_pointer_cast<KNEditFriendView>(shared_from_this()));
    popupView_->setAnimation(KNPopupView::AnimationFadeAndSlide);
    for (const auto& button : {focusFriendButton(), chatButton(), profileButton()}) {
        button->setAlpha(1);
        popupView_->addSubview(button);
    }
    const auto layer = std::static_pointer_cast<ui::View>(shared_from_this());
    if (container) {
        container->addSubview(layer);
    }
    popupView_->presentPointingAtView(anchor, layer, true);
}

void KNEditFriendView::dismiss() {
    if (popupView_) {
        popupView_->dismissAnimated(true);
    }
    removeFromSuperview();
}

void KNEditFriendView::focusPressed() {
    if (const auto delegate = delegate_.lock()) {
        // The flag is the present state, not the wanted one, and it goes along unchanged when the
        // button offers a friend request.
        delegate->focusFriendButtonAction(isFocusFriend_);
    }
    dismiss();
}

void KNEditFriendView::chatPressed() {
    if (const auto delegate = delegate_.lock()) {
        delegate->chatButtonAction();
    }
    dismiss();
}

void KNEditFriendView::profilePressed() {
    if (const auto delegate = delegate_.lock()) {
        delegate->profileButtonAction();
    }
    dismiss();
}

void KNEditFriendView::touchesBegan(const ui::TouchSet&, const ui::Event&) {
    // A touch beside the buttons only closes the popup.
    dismiss();
}

void KNEditFriendView::popupViewWasDismissedByUser(KNPopupView&) {}

void KNEditFriendView::popupViewDirectionChanged(int32_t direction) {
    // Values other than 0 and 1 leave the picture as it is. 0 gives the same picture that setView
    // starts with.
    if ((direction != 0 && direction != 1) || !popupView_ || !popupView_->backgroundView()) {
        return;
    }
    popupView_->backgroundView()->setImage(KCResManager::sharedInstance()->imageForKey(
        direction == 1 ? "kn_light_contact_popup_bg_up" : "kn_light_contact_popup_bg_down"));
}

std::optional<double> KNEditFriendView::popupViewGetViewFrameX(KNPopupView&) {
    return 5.0;
}
