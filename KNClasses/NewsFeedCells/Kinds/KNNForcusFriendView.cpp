/*
 * Builds the follow button on a suggested person's page and sends the request behind it. A tap
 * reads the page's record, reports itself to the statistics, then disables the button and sends
 * the query. Success leaves the button disabled under a new title, while an error enables it
 * again. The button's enabled state is thus the guard against a second request, and asked_ takes
 * the page out of reuse from the first request on.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNForcusFriendView.h"

#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"
#include "platform/base/WeakCallback.h"

std::shared_ptr<KNNForcusFriendView> KNNForcusFriendView::create(const std::shared_ptr<KNNSocialGraphicFeedItem>& item,
                                                                 size_t index) {
    return make<KNNForcusFriendView>(item, index, false);
}

void KNNForcusFriendView::addActionButton() {
    forcusBtn_ = ui::Button::create({189, 32, 65, 28});
    forcusBtn_->setTitle(std::string(kAskTitle), ui::ControlStateNormal);
    AddFriendButton::styleBlueButton(*forcusBtn_);
    forcusBtn_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNNForcusFriendView& self, ui::Control&) { self.addForcusFriend(); }));
    addSubview(forcusBtn_);
}

// Undoes what a request changes on the button: its title and its enabled state.
void KNNForcusFriendView::resetActionButton() {
    forcusBtn_->setTitle(std::string(kAskTitle), ui::ControlStateNormal);
    forcusBtn_->setEnabled(true);
}

void KNNForcusFriendView::addForcusFriend() {
    // A call runs (or was agreed): a second tap would send the same request again.
    if (!forcusBtn_->isEnabled()) {
        return;
    }
    // No record gives uid 0; the tap is still reported with that id before the method gives up.
    const base::Value* person = record();
    const int64_t uid = person ? KNNNewsFeedItemBase::longLongForKey("user_id", *person) : 0;
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("addFriend", base::Array{"14"}, std::to_string(uid),
                                                                 false);
    // Nobody to follow: a call without "uid" would only fail at the server.
    if (uid == 0) {
        return;
    }
    // Disabled before the query goes out, so a tap during the call stops at the check above.
    // asked_ stays true after an error too.
    forcusBtn_->setEnabled(false);
    asked_ = true;
    auto request = KCBaseRequest::create();
    // The callbacks hold only the button, and weakly, so a pending request does not keep it alive.
    std::weak_ptr<ui::Button> weakButton = forcusBtn_;
    request->setOnCompletion(base::bindWeak(weakButton, [](ui::Button& button, const base::Value&) {
        button.setTitle("已关注", ui::ControlStateNormal);
        button.setEnabled(false);
    }));
    request->setOnError(
        base::bindWeak(weakButton, [](ui::Button& button, const KCError&) { button.setEnabled(true); }));
    base::Dictionary params;
    params.set("session_key", KCMainUser::sharedInstance()->sessionKey());
    params.set("uid", std::to_string(uid));
    request->sendQuery(params, kMethod);
}

// Once the card is gone the touch is dropped: neither reported nor passed to the base.
void KNNForcusFriendView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    if (!cardItem().lock()) {
        return;
    }
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("specialfeed", base::Array{}, std::nullopt, false);
    KNNCommendFriendView::touchesEnded(touches, event);
}
