/*
 * Chooses which hint suits a conversation and shows it as a bar with an icon, a text and a close
 * button. The caller describes the situation to messageTipType and hands the resulting tip to
 * setMessageTip, which fills the bar from a table or hides it. Taps on the bar and on the close
 * button go to the delegate, which decides what follows; the view does not hide itself. Choosing a
 * tip can use it up, so the choice is not a mere query.
 */
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueTopHintView.h"

#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "core/Skin/KCResManager.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"

namespace {

struct KSChatMucDialogueTopHintText {
    int tip;
    std::string_view text;
    std::string_view icon;
};

// The numbers must agree with the kTip constants, since setMessageTip looks entries up by them,
// and the icons with those changeSkin sets again.
constexpr KSChatMucDialogueTopHintText kKSChatMucDialogueTopHintTexts[] = {
    {1, "消息过多，可以关闭消息通知避免打扰", "chat_hint_alert_off"},
    {2, "上传你的群头像，吸引更多帅哥美女", "chat_hint_alert_lbs"},
    {3, "群里太冷了，快去邀请你的好友加入吧", "chat_hint_alert_lbs"},
    {4, "群成员太少，快分享群二维码给好友吧", "chat_hint_alert_lbs"},
};

gfx::ImagePtr KSChatMucDialogueTopHintImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

} // namespace

// The first match wins, in the order head picture, invitation, QR code, busy group. The invitation
// and QR code tips are closed for the room as they are returned, so call this once per showing and
// keep the result.
int KSChatMucDialogueTopHintView::messageTipType(const Situation& s) {
    constexpr int kLocationGroupRoom = 100;
    constexpr size_t kSmallGroup = 4;
    const bool locationGroup = s.hasGroupItem && s.roomType == kLocationGroupRoom;
    if (locationGroup && s.isAdministrator) {
        if (s.isDefaultGroupHeadImage) {
            return kTipGroupHead;
        }
        // Four members still count as a small group, five do not. An administrator gets the
        // invitation first and can reach the QR code tip below only when the invitation is no
        // longer needed; other members go straight to that one.
        if (s.memberCount <= kSmallGroup && KNSettingManager::needInviteGroupMember(s.roomId)) {
            KNSettingManager::closeInviteTip(s.roomId);
            return kTipInvite;
        }
    }
    if (locationGroup && s.memberCount <= kSmallGroup && KNSettingManager::needShareQRCode(s.roomId)) {
        KNSettingManager::closeShareQR(s.roomId);
        return kTipShareQRCode;
    }
    // The limit itself is not enough: 40 unread messages give no tip, 41 do. Push must be on, as
    // the tip suggests turning it off.
    constexpr int64_t kBusyUnread = 40;
    if (s.isGroupChat && s.hasSession && s.pushOn && s.unreadCount > kBusyUnread) {
        return kTipPushOff;
    }
    return kTipNone;
}

// Once the tip has been shown, any picture counts as chosen, which keeps the tip from returning.
// Before that, an address containing "lbsgroup" or equal to the default one counts as the default
// picture.
bool KSChatMucDialogueTopHintView::isDefaultGroupHeadImage(const std::string& headUrl, bool hasShownImageHeadTip) {
    if (hasShownImageHeadTip) {
        return false;
    }
    return headUrl.find("lbsgroup") != std::string::npos || headUrl == kDefaultGroupHeadUrl;
}

// Building is a separate step because it calls shared_from_this, which works only once a shared
// pointer owns the view. A view made by the constructor alone has no subviews, and setHintText
// would dereference a null label.
std::shared_ptr<KSChatMucDialogueTopHintView> KSChatMucDialogueTopHintView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KSChatMucDialogueTopHintView>(frame);
    view->build();
    return view;
}

KSChatMucDialogueTopHintView::KSChatMucDialogueTopHintView(const gfx::Rect& frame) : ui::View(frame) {}

KSChatMucDialogueTopHintView::~KSChatMucDialogueTopHintView() {
    // Null when build never ran.
    if (tap_) {
        removeGestureRecognizer(tap_);
    }
}

void KSChatMucDialogueTopHintView::build() {
    const gfx::Rect bounds = this->bounds();
    bgImageView_ = ui::ImageView::create(bounds);
    bgImageView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    bgImageView_->setImage(KSChatMucDialogueTopHintImage("chat_hint_bg"));

    iconView_ = ui::ImageView::create(KSChatMucDialogueTopHintImage("chat_hint_alert_off"));
    iconView_->sizeToFit();
    gfx::Rect icon = iconView_->frame();
    icon.origin = {16, bounds.size.height / 2 - icon.size.height / 2};
    iconView_->setFrame(icon);
    iconView_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin |
                                   ui::AutoresizingFlexibleRightMargin);

    closeButton_ = ui::Button::create();
    closeButton_->setImage(KSChatMucDialogueTopHintImage("chat_hint_close"));
    closeButton_->sizeToFit();
    // The button is 10 larger than its image in each direction, giving the finger more room, and
    // ends 5 before the right edge. In a bar 320 wide, a 20 wide image gives a button 30 wide at x
    // 285.
    gfx::Rect close = closeButton_->frame();
    close.size = {close.size.width + 10, close.size.height + 10};
    close.origin = {bounds.size.width - 5 - close.size.width, bounds.size.height / 2 - close.size.height / 2};
    closeButton_->setFrame(close);
    closeButton_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleTopMargin |
                                      ui::AutoresizingFlexibleBottomMargin);
    // The view owns the button and the recognizer, which keep these callbacks; a strong pointer
    // would keep the view alive for ever.
    std::weak_ptr<KSChatMucDialogueTopHintView> weak =
        std::static_pointer_cast<KSChatMucDialogueTopHintView>(shared_from_this());
    closeButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        const auto self = weak.lock();
        if (const auto delegate = self ? self->delegate_.lock() : nullptr) {
            delegate->topHintViewCloseButtonTouchUp(*self);
        }
    });

    textLabel_ = ui::Label::create();
    // The label takes what lies between icon and button. With an icon 20 wide at 16 and the button
    // at 285, it starts at 42 and is 285 - 15 - 42 = 228 wide.
    const double left = icon.maxX() + 6;
    textLabel_->setFrame({{left, 0}, {close.origin.x - 15 - left, bounds.size.height}});
    textLabel_->setTextAlignment(gfx::TextAlignment::Left);
    textLabel_->setBackgroundColor(gfx::Color::clearColor());
    textLabel_->setFont(gfx::Font::boldSystemFont(13));
    if (const auto color = KCResManager::sharedInstance()->colorForKey("colorOfChatTopHintText")) {
        textLabel_->setTextColor(*color);
    }
    textLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin |
                                    ui::AutoresizingFlexibleBottomMargin);

    // The background goes in first so that it lies behind the others.
    addSubview(bgImageView_);
    addSubview(iconView_);
    addSubview(textLabel_);
    addSubview(closeButton_);
    tap_ = ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
        const auto self = weak.lock();
        if (const auto delegate = self ? self->delegate_.lock() : nullptr) {
            delegate->topHintViewTapped(*self);
        }
    });
    tap_->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(
        std::static_pointer_cast<KSChatMucDialogueTopHintView>(shared_from_this())));
    addGestureRecognizer(tap_);
}

// The recognizer covers the whole bar, close button included; refusing touches that land on the
// button keeps closing from also counting as a tap on the hint.
bool KSChatMucDialogueTopHintView::shouldReceiveTouch(ui::GestureRecognizer& /*recognizer*/, const ui::Touch& touch) {
    return touch.view() != closeButton_;
}

void KSChatMucDialogueTopHintView::setHintText(std::string text) {
    hintText_ = std::move(text);
    textLabel_->setText(hintText_);
}

// Setting the same tip again changes nothing, not even visibility, so a bar hidden from outside
// stays hidden until the tip changes. A tip with no entry in the table shows the bar with its
// former icon and text.
void KSChatMucDialogueTopHintView::setMessageTip(int tip) {
    if (tip == messageTip_) {
        return;
    }
    messageTip_ = tip;
    setHidden(false);
    if (tip == kTipNone) {
        setHidden(true);
        setHintText("");
        return;
    }
    for (const auto& entry : kKSChatMucDialogueTopHintTexts) {
        if (entry.tip == tip) {
            iconView_->setImage(KSChatMucDialogueTopHintImage(entry.icon));
            setHintText(std::string(entry.text));
        }
    }
}

// Fetches the images again from the current skin. The icon follows the tip on show, and the range
// test relies on the group tips having consecutive numbers; with no tip the icon is left alone, as
// the bar is hidden.
void KSChatMucDialogueTopHintView::changeSkin() {
    bgImageView_->setImage(KSChatMucDialogueTopHintImage("chat_hint_bg"));
    if (messageTip_ == kTipPushOff) {
        iconView_->setImage(KSChatMucDialogueTopHintImage("chat_hint_alert_off"));
    } else if (messageTip_ >= kTipGroupHead && messageTip_ <= kTipShareQRCode) {
        iconView_->setImage(KSChatMucDialogueTopHintImage("chat_hint_alert_lbs"));
    }
    closeButton_->setImage(KSChatMucDialogueTopHintImage("chat_hint_close"));
}
