/*
 * Decides on each appearance of the screen whether the peer may be a stranger, and if so asks the
 * server before showing an alert. Local checks come first, so no request goes out for groups,
 * public accounts or a notice already refused. One request object serves all appearances; it is
 * cancelled when the screen goes or this object dies. The alert's two buttons write the settings
 * that the local checks read next time.
 */
#include "KNClasses/Chat/Dialogue/KSChatDialogueStrangerNotice.h"

#include "KNClasses/Chat/Dialogue/KCAreFriendsRequest.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"
#include "platform/base/Text.h"

#include <charconv>

namespace {

// The whole text must be a number that fits 64 bits: "12" gives 12, while "12a", an empty text or
// an overflowing one gives none.
std::optional<int64_t> KSChatDialogueStrangerNoticePeer(std::string_view text) {
    int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return id;
}

} // namespace

KSChatDialogueStrangerNotice::KSChatDialogueStrangerNotice(std::string targetUserId, bool isGroupChat)
    : targetUserId_(std::move(targetUserId)), isGroupChat_(isGroupChat),
      friendsRequest_(KCAreFriendsRequest::create()) {}

std::shared_ptr<KSChatDialogueStrangerNotice> KSChatDialogueStrangerNotice::create(std::string targetUserId,
                                                                                   bool isGroupChat) {
    return std::make_shared<KSChatDialogueStrangerNotice>(std::move(targetUserId), isGroupChat);
}

KSChatDialogueStrangerNotice::~KSChatDialogueStrangerNotice() {
    friendsRequest_->cancelRequest();
}

bool KSChatDialogueStrangerNotice::isShowStrangerToast() const {
    const auto peer = KSChatDialogueStrangerNoticePeer(targetUserId_);
    // An id that is no member number names nobody to ask about.
    if (isGroupChat_ || !peer || KSChatPublicAccountManager::isPublicAccount(static_cast<uint64_t>(*peer)) ||
        KNSettingManager::forbidStrangerNotifiedValue()) {
        return false;
    }
    // Being absent from the local friend list is only a first filter, as the server has the last
    // word; a peer whose notice was already answered with "好的" is left out too.
    if (!KCDataPersistenceAssistant::isStranger(targetUserId_)) {
        return false;
    }
    return !KCDataPersistenceAssistant::getForbidStrangerToastStatus(*peer);
}

void KSChatDialogueStrangerNotice::screenWillAppear() {
    sequence_.check();
    if (!isShowStrangerToast()) {
        return;
    }
    // The request is owned by this object and keeps the callback, so a strong pointer here would
    // form a cycle and neither would be freed.
    std::weak_ptr<KSChatDialogueStrangerNotice> weak = weak_from_this();
    // Only the answer 0 raises the alert. An error is swallowed, and the question is asked again
    // on the next appearance.
    friendsRequest_->setOnGetResult([weak](int64_t areFriends) {
        const auto self = weak.lock();
        if (self && areFriends == 0) {
            self->showAlertView();
        }
    });
    friendsRequest_->setOnError([](const KCError&) {});
    friendsRequest_->getRelationShipByPeerId(targetUserId_);
}

void KSChatDialogueStrangerNotice::screenWillDisappear() {
    sequence_.check();
    friendsRequest_->cancelRequest();
}

void KSChatDialogueStrangerNotice::showAlertView() {
    sequence_.check();
    const auto peer = KSChatDialogueStrangerNoticePeer(targetUserId_);
    // Neither button's callback refers to this object: the peer is copied in, so an answer still
    // counts after the conversation has closed.
    const auto alert = KVAlertView::alertViewWith(
        std::string(kTitle), std::string(kMessage), std::string(kNeverAgainTitle),
        [] { KNSettingManager::setForbidStrangerNotifyValue(true); }, std::string(kOkTitle),
        [peer] {
            if (peer) {
                KCDataPersistenceAssistant::addForbidStrangerToast(*peer);
            }
        });
    // Kept weakly, so alertView() gives null once the alert is gone.
    alertView_ = alert;
    alert->show();
}
