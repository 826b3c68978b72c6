/*
 * Turns the comment publisher into an editor for a short request note. The constructor stores the
 * opener's dictionary, and the send button later adds the session key and the text to that same
 * dictionary and publishes it. Which id key the dictionary holds decides the server method. A send
 * that passes the checks ends by telling the request delegate and closing the container.
 */
#include "KNClasses/Floors/Publisher/KNAddFriendsViewController.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"

KNAddFriendsViewController::KNAddFriendsViewController(const base::Value& info) {
    // Anything but a dictionary leaves the parameters and the bar as the base class set them.
    if (!info.isDictionary()) {
        return;
    }
    setCurrentPrgam(info.asDictionary());
    bottombar()->setMaxCount(kNoteLimit);
    bottombar()->setLocationButtonEnable(false);
    bottombar()->setPhotoButtonEnable(false);
    bottombar()->setExpressionButtonEnable(false);
    bottombar()->setAtButtonEnable(false);
    bottombar()->setInfoBgviewEnable(true);
}

void KNAddFriendsViewController::loadView() {
    KNPublishBigCommentViewController::loadView();
    contentView()->setReturnKeyType(ui::ReturnKeyType::Next);
    // The greeting is kept as well as shown, because the send falls back to it when the note was
    // emptied.
    defaultContent_ = "我是" + KCMainUser::sharedInstance()->userName().value_or("") + ",想加你为好友";
    setShareLink(defaultContent_);
}

void KNAddFriendsViewController::onUpdateText(const std::string& text, int) {
    setShareLink(contentView()->text() + text);
}

bool KNAddFriendsViewController::commonAlertViewDone(KVAlertView& alert) {
    // The too-long alert leads back to the note for shortening; an alert with another tag closes
    // the container.
    if (alert.tag() != kTooLongAlertTag) {
        closeContainer();
    }
    return true;
}

void KNAddFriendsViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar&) {
    showAlertWithMsg(std::string(kLeaveText));
}

void KNAddFriendsViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar&, const base::Value*) {
    const std::string note = contentView()->text();
    // The length is counted in UTF-16 units: 45 pass, 46 stop here, and a character outside the
    // basic plane, such as most emoji, counts as two.
    if (static_cast<int32_t>(base::text::utf16Length(note)) > kNoteLimit) {
        tooLongAlert_ = KVAlertView::alertViewWith(std::string(kTooLongText), std::nullopt,
                                                   std::weak_ptr<KVAlertViewDelegate>(alertListener()), false);
        tooLongAlert_->setTag(kTooLongAlertTag);
        tooLongAlert_->show();
        return;
    }
    base::Dictionary& info = currentPrgam();
    base::Dictionary ids;
    std::string method;
    // A member id wins when both keys are present.
    if (info.contains("uid")) {
        ids.set("uid", info.find("uid"));
        method = "friends/request";
    } else if (info.contains("phone_number")) {
        ids.set("phone_number", info.find("phone_number"));
        method = "contact/quasiFriendRequest";
    } else {
        // Nobody to ask: nothing is sent and the note stays.
        showCodeHUD(kNothingCode);
        return;
    }
    // Observers hear of the request before it is published, so this does not tell them that the
    // server accepted it.
    base::NotificationCenter::defaultCenter().post(kSendFriendRequestNotification, base::Value(ids));
    renewPost();
    info.set("session_key", sessionParams().find("session_key"));
    info.set("content", base::Value(note.empty() ? defaultContent_ : note));
    publishPost()->postState()->setTitle("加好友附言 " + note);
    publishPostWith(nullptr, info, method);
    if (const auto delegate = requestDelegate()) {
        delegate->publishRequestData(base::Dictionary{{"publisher_type", base::Value(int64_t{1})},
                                                      {"source_type", base::Value(int64_t{containerPublishType()})},
                                                      {"content", base::Value(note)}});
    }
    closeContainer();
}
