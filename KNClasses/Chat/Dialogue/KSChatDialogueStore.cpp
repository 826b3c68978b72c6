/*
 * Reads pages of messages, the session row and the chat background for the conversation, keeping
 * no state of its own. Both page readers pass their result through listed(), which settles sends
 * that can no longer finish and turns the order round. Each call looks up the current user session
 * anew: without one, pages come back empty and the summary is not written. The background does not
 * depend on the session and falls back to the skin's picture.
 */
#include "KNClasses/Chat/Dialogue/KSChatDialogueStore.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatMessageOutQueue.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/Socket/KSChatReports.h"
#include "core/Skin/KCResManager.h"
#include "platform/gfx/ImageDecoder.h"

#include <algorithm>
#include <climits>

namespace KSChatDialogueStore {
namespace {

// Gives "0" when there is no user id.
std::string memberId() {
    return std::to_string(KCMainUser::sharedInstance()->userId().value_or(0));
}

// Oldest first; a send the queue no longer holds failed (the client stopped while it was out).
std::vector<KSChatMessagePtr> listed(std::vector<KSChatMessagePtr> messages) {
    const auto member = KCUserSession::current();
    for (const auto& message : messages) {
        // Only the out queue can finish a send, so a message stored as Sending but absent from it
        // would show as being sent for ever. Without a user session there is no queue to ask: such
        // messages are marked failed in memory, but the store is not updated.
        if (message->messageState() == static_cast<uint32_t>(KSMessageState::Sending) &&
            !(member && member->messageOutQueue().containsMessage(message->objectId()))) {
            message->setMessageState(static_cast<uint32_t>(KSMessageState::Failed));
            if (member) {
                member->messages().updateMessageStateForMessageWithLocalMessageId(
                    message->objectId(), static_cast<uint32_t>(KSMessageState::Failed));
            }
        }
    }
    // The service's order is newest first, while the screen lists from oldest to newest.
    std::reverse(messages.begin(), messages.end());
    return messages;
}

} // namespace

std::vector<KSChatMessagePtr> lastPage(const std::string& targetUserID, int count) {
    const auto member = KCUserSession::current();
    return listed(member ? member->messages().getLastMessagesWithUserId(memberId(), targetUserID, count, false)
                         : std::vector<KSChatMessagePtr>{});
}

std::vector<KSChatMessagePtr> pageBefore(const std::string& targetUserID, const KSChatMessagePtr& first, int count) {
    // Without a first message both the key and the local id take the largest 64-bit value, so
    // every stored message counts as earlier and the page starts at the newest.
    const std::string key = first ? first->msgKey() : std::to_string(UINT64_MAX);
    const uint64_t localId = first ? first->objectId() : UINT64_MAX;
    const auto member = KCUserSession::current();
    return listed(
        member ? member->messages().getMessagesBeforeMessageWithTargetUserId(targetUserID, key, localId, count, false)
               : std::vector<KSChatMessagePtr>{});
}

void writeSummary(const std::vector<KSChatMessagePtr>& messages, const std::string& targetUserID,
                  const std::string& targetUserName, bool isGroupChat) {
    const auto member = KCUserSession::current();
    if (!member) {
        return;
    }
    KSChatSessionService& sessions = member->chatSessions();
    KSChatMessagePtr last;
    // Walks back from the newest, as the last listed message may be of a kind the session list
    // does not show.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if ((*it)->canShowInSessionList()) {
            last = *it;
            break;
        }
    }
    const auto session = sessions.getSessionByTargetUserId(targetUserID);
    // An existing session with nothing left to show gets a blank message carrying the session's
    // own time, which clears the row's text without moving it. The fixed system id is excepted,
    // and where no session exists none is created for an empty conversation.
    if (session && !last && session->targetUserId != KSPresenceSnSys::snsysFixedId()) {
        auto empty = std::make_shared<KSChatDialogueMessage>();
        empty->setUserId(memberId());
        empty->setTargetUserId(targetUserID);
        empty->setTargetUserName(targetUserName);
        empty->setTelType(isGroupChat ? 2 : 1);
        empty->setTimeStamp(session->timeStamp);
        last = empty;
    }
    if (!last) {
        return;
    }
    last->setTargetUserName(targetUserName);
    // The row's time never goes back: with the session at 200 and the message at 150, the message
    // is given 200. The message is shared with the caller's list, so the change is seen there too.
    if (session && session->timeStamp > last->timeStamp()) {
        last->setTimeStamp(session->timeStamp);
    }
    sessions.updateSessionWithChatMessage(last, false);
}

ui::ImageViewPtr chosenBackground(const gfx::Rect& bounds) {
    const base::Value info = KCDataPersistenceAssistant::getChatBackgroundInfo();
    gfx::ImagePtr image;
    bool pattern = true;
    if (info.isDictionary()) {
        pattern = info["isPatternImage"].asBool().value_or(false);
        std::optional<base::Bytes> bytes;
        // Only a template that fills the view is looked up by its key. A tiled picture or one the
        // member supplied is taken from the bytes kept in the info itself.
        if (!pattern && !info["isUserDefine"].asBool().value_or(false)) {
            bytes = KCDataPersistenceAssistant::getChatBackgroundImageForKey(info["imageKey"].asString().value_or(""));
        } else if (info["image"].isBytes()) {
            bytes = info["image"].asBytes();
        }
        if (bytes) {
            image = gfx::ImageDecoder::decode(*bytes);
        }
    }
    // Reached when nothing was chosen, or the chosen bytes are missing or do not decode. The
    // skin's picture is made to be tiled, so the flag read from the info is overridden.
    if (!image) {
        image = KCResManager::sharedInstance()->imageForKey("chat_background");
        pattern = true;
    }
    auto background = ui::ImageView::create(bounds);
    background->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    if (image && pattern) {
        background->setBackgroundColor(gfx::Color::patternImage(image));
    } else {
        background->setContentMode(ui::ContentMode::ScaleAspectFill);
        background->setImage(image);
    }
    return background;
}

} // namespace KSChatDialogueStore
