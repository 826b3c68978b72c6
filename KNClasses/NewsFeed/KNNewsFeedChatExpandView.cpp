/*
 * Lays out a card with fixed frames, fills it from a user and passes its three button taps to a
 * delegate. A card has to come from create, because setObject writes into the head and the name
 * label that build makes. The name is set at once, while the head may wait for a profile request
 * when the user carries no head address. The delegate is held weakly, so the card never keeps it
 * alive.
 */
#include "KNClasses/NewsFeed/KNNewsFeedChatExpandView.h"

#include "KCCommon/KCProfileGetInfoRequest.h"
#include "KCCommon/KCProfileInfo.h"
#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/Heads/KVUICover.h"

#include "KCCommon/KCUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"

namespace {

// The selected image also serves the highlighted state, so a pressed button looks the same as a
// selected one.
ui::ButtonPtr chatExpandButton(const gfx::Rect& frame, std::string_view normal, std::string_view selected,
                               const std::string& title, std::string_view colourKey) {
    auto skin = KCResManager::sharedInstance();
    auto button = ui::Button::create(frame);
    button->setBackgroundImage(skin->imageForKey(normal), ui::ControlStateNormal);
    button->setBackgroundImage(skin->imageForKey(selected), ui::ControlStateSelected);
    button->setBackgroundImage(skin->imageForKey(selected), ui::ControlStateHighlighted);
    button->setTitle(title, ui::ControlStateNormal);
    button->setTitleColor(skin->colorForKey(colourKey), ui::ControlStateNormal);
    return button;
}

} // namespace

KNNewsFeedChatExpandView::KNNewsFeedChatExpandView(const gfx::Rect& frame) : ui::View(frame) {}

// The delegate is stored and build runs only after the shared pointer exists, so the weak bindings
// made in build refer to a card that already has an owner.
std::shared_ptr<KNNewsFeedChatExpandView>
KNNewsFeedChatExpandView::create(const gfx::Rect& frame, const std::shared_ptr<KNChatExpandViewDelegate>& delegate) {
    auto card = std::make_shared<KNNewsFeedChatExpandView>(frame);
    card->delegate_ = delegate;
    card->setBackgroundColor(gfx::Color::clearColor());
    card->build();
    return card;
}

void KNNewsFeedChatExpandView::build() {
    auto skin = KCResManager::sharedInstance();
    // The cover goes in first, so everything added later lies above it. uiCover_ is a child of
    // this view, not of the card, which lets the rounded corners clip it too.
    coverImageView_ = ui::ImageView::create({0, 0, kWidth, kHeight});
    coverImageView_->setBackgroundColor(
        skin->colorForKey("newsFeedPopupCoverImageViewColor").value_or(gfx::Color::whiteColor()));
    coverImageView_->layer()->setCornerRadius(5);
    coverImageView_->setClipsToBounds(true);
    uiCover_ = KVUICover::create({0, 0, kWidth, kHeight});
    coverImageView_->addSubview(uiCover_);
    addSubview(coverImageView_);

    // The head is centred in its frame: 82 - 70 leaves 12, so 6 on each side, which gives 12 + 6 =
    // 18 and 110 + 6 = 116. The default picture and userHead_ share that rectangle, with userHead_
    // on top.
    headBackgroundImageView_ = ui::ImageView::create({12, 110, 82, 82});
    headBackgroundImageView_->setImage(skin->imageForKey("newfeed_popup_head_background"));
    addSubview(headBackgroundImageView_);
    headDefaultImageView_ = ui::ImageView::create({18, 116, 70, 70});
    headDefaultImageView_->setImage(skin->imageForKey("newfeed_popup_default_head_view"));
    headDefaultImageView_->setClipsToBounds(true);
    headDefaultImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    addSubview(headDefaultImageView_);
    userHead_ = KNUserHead::create({18, 116, 70, 70});
    addSubview(userHead_);

    closeButton_ = ui::Button::create({246, 0, 44, 40});
    closeButton_->setImage(skin->imageForKey("newsfeed_popup_close"), ui::ControlStateNormal);
    closeButton_->setClipsToBounds(true);
    // The card owns the button and the button keeps this handler, so a strong capture of the card
    // would form a cycle and neither would be freed.
    closeButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNNewsFeedChatExpandView& card, ui::Control&) { card.closeButtonAction(); }));
    addSubview(closeButton_);

    nameLabel_ = ui::Label::create({101, 158, 120, 20});
    nameLabel_->setBackgroundColor(gfx::Color::clearColor());
    nameLabel_->setTextColor(skin->colorForKey("newsfeedPopupNameLabelTextColor").value_or(gfx::Color::blackColor()));
    nameLabel_->setFont(gfx::Font::systemFont(17));
    addSubview(nameLabel_);

    // The two buttons sit evenly in the width of 288: 13 + 126 ends at 139, a gap of 10 leads to
    // 149, and 149 + 126 = 275 leaves 13 on the right.
    homeButton_ =
        chatExpandButton({13, 199.5, 126, 43}, "newfeed_popup_homepage_button", "newfeed_popup_homepage_button_click",
                         "去主页", "newsfeedPopupGoHomeButtonTextColor");
    homeButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNNewsFeedChatExpandView& card, ui::Control&) { card.homeButtonAction(); }));
    addSubview(homeButton_);
    chatButton_ = chatExpandButton({149, 199.5, 126, 43}, "newfeed_popup_chat_button",
                                   "newfeed_popup_chat_button_click", "聊天", "newsfeedPopupChatButtonTextColor");
    chatButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNNewsFeedChatExpandView& card, ui::Control&) { card.chatButtonAction(); }));
    addSubview(chatButton_);
}

void KNNewsFeedChatExpandView::loadHead(const std::string& url) {
    userHead_->setImageWithResetURL(url, gfx::Size{}, KCResManager::sharedInstance()->imageForKey("main_head_profile"));
}

// With neither a head address nor a user id, the head stays as it was and only the name changes.
void KNNewsFeedChatExpandView::setObject(const KCUser& user) {
    if (user.headurl() && !user.headurl()->empty()) {
        loadHead(*user.headurl());
    } else if (user.userId()) {
        auto request = std::make_shared<KCProfileGetInfoRequest>();
        request->setOnGetProfileInfoSuccess(
            base::bindWeak(this, [](KNNewsFeedChatExpandView& card, const std::shared_ptr<KCProfileInfo>& info) {
                // The head address is preferred and the main one is the fallback. A null info
                // gives no address, and then the head is left alone.
                const auto& url = info && info->headURL() ? info->headURL() : (info ? info->mainURL() : std::nullopt);
                if (url) {
                    card.loadHead(*url);
                }
            }));
        request->getProfileInfoForUid(std::to_string(*user.userId()), KCProfileGetInfoRequest::kHeadURLsType);
    }
    // This runs on either path without waiting for the profile. A missing name clears the label,
    // so the name of an earlier user does not remain.
    nameLabel_->setText(user.userName().value_or(""));
}

void KNNewsFeedChatExpandView::homeButtonAction() {
    // Once the delegate is gone the tap does nothing. The card does not hide itself on any of its
    // buttons; that is left to the delegate.
    if (const auto delegate = delegate_.lock()) {
        delegate->goHomePage(0);
    }
}

void KNNewsFeedChatExpandView::chatButtonAction() {
    if (const auto delegate = delegate_.lock()) {
        delegate->goChat(0);
    }
}

void KNNewsFeedChatExpandView::closeButtonAction() {
    if (const auto delegate = delegate_.lock()) {
        delegate->closePopup(0);
    }
}
