/*
 * Fills the hook slots of the layers below with small adapters and registers the member's chat
 * services with the user session. Adapters that need a member look up KCUserSession::current() on
 * every call, so one installation serves whoever signs in later. With nobody signed in they do
 * nothing or answer false, zero, empty or a default. installRoomService() supplies the rooms that
 * the notices and the chat core read, while installCore() supplies the rest. The message store's
 * lifetime also drives the store adapter and the chat sign-out.
 */
#include "KNClasses/Chat/Module/ChatModule.h"

#include "KNClasses/Chat/Dialogue/KNChatMucInputState.h"
#include "KNClasses/Chat/Dialogue/KSEmotionMap.h"
#include "KNClasses/Chat/Notice/KCPlaySounds.h"
#include "KNClasses/Chat/Notice/KNChatNotifyWindow.h"
#include "KNClasses/Chat/Notice/KNChatPushService.h"
#include "KNClasses/Chat/PublicAccount/KNPublicPlatformViewController.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucProtocol.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KCCommon/DataPersistence/KCUserChatServices.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KCMessagePushRequests.h"
#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatEngine.h"
#include "KCCommon/SocketCenter/KSChatMessageOutQueue.h"
#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageContentElement.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/Socket/Core/KNDispatchCenter.h"
#include "KCCommon/SocketCenter/Socket/Core/KSXMPPCore.h"
#include "KCCommon/SocketCenter/Socket/KNNewProtocolDispatchCenterStanza.h"
#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "KCCommon/SocketCenter/Socket/KSChatHosts.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"
#include "core/Persistence/KSQueuedPersistenceContext.h"

#include "platform/base/Lifecycle.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"
#include "platform/gfx/Screen.h"

#include <atomic>
#include <map>

namespace {

// The shell's calls reach the signed-in member's connection; with nobody signed in there is none.
class ChatForShell final : public KSShellChat {
public:
    // The flag goes straight to the current member's login helper. With nobody signed in it is
    // dropped, not kept for the next member.
    void setSocketColdStart(bool coldStart) override {
        if (const auto member = KCUserSession::current()) {
            member->netControlCenter().loginHelper()->setIsColdStart(coldStart);
        }
    }
    void forceRestartSession() override {
        if (const auto member = KCUserSession::current()) {
            member->netControlCenter().forceRestartSession();
        }
    }
    // False means either that nobody is signed in or that the member's session is not connected.
    bool isSocketConnected() override {
        const auto member = KCUserSession::current();
        return member && member->netControlCenter().isSessionConnected();
    }
    // Only state 1 is passed on as true. Any other number, such as 0 or 2, reaches the connection
    // as false.
    void sendBackgroundOrForegroundMsg(int state) override {
        if (const auto member = KCUserSession::current()) {
            member->netControlCenter().sendBackgroundOrForegroundMsg(state == 1);
        }
    }
    // This call does not look for a member first, but goes directly to the shared public account
    // manager.
    void loadAllPublicAccounts() override { KSChatPublicAccountManager::sharedInstance()->loadAllPublicAccounts(); }
};

// The per-user store's view of the member's chat services; installed while the member's chat store exists.
class StoreChatServices final : public KCUserChatServices {
public:
    // As in the two deletions below, false covers both a missing member and a deletion the message
    // store reports as failed, so a caller cannot tell them apart.
    bool deleteAllMessages() override {
        const auto member = KCUserSession::current();
        return member && member->messages().deleteAllMessages();
    }
    bool deleteMessagesWithTargetUserId(std::string_view targetUserId) override {
        const auto member = KCUserSession::current();
        return member && member->messages().deleteMessagesWithTargetUserId(targetUserId);
    }
    bool deleteMessageWithLocalMessageId(uint64_t localMessageId) override {
        const auto member = KCUserSession::current();
        return member && member->messages().deleteMessageWithLocalMessageId(localMessageId);
    }
    // No value means the message was not found or nobody is signed in. A message that exists but
    // has no elements gives an empty list instead, so callers must keep the two results apart.
    std::optional<std::vector<std::string>> elementIdsOfMessageWithLocalMessageId(uint64_t localMessageId) override {
        const auto member = KCUserSession::current();
        const auto message = member ? member->messages().getMessageWithLocalMessageId(localMessageId) : nullptr;
        if (!message) {
            return std::nullopt;
        }
        std::vector<std::string> ids;
        for (const auto& element : message->elements()) {
            ids.push_back(element->elementId());
        }
        return ids;
    }
    // The count is taken from the session list, not from the message store that the methods above
    // use.
    uint64_t totalUnreadMessageCount() override {
        const auto member = KCUserSession::current();
        return member ? member->chatSessions().totalUnreadMessageCount() : 0;
    }
};

// Answers from two sources: the markup of a text comes from the emotion map, the picture path for
// an escape code from the emotion cache.
class EmoticonsFromMap final : public KSChatEmoticons {
public:
    std::string preParseEmotion(std::string_view text) override { return KSEmotionMap::preParseEmotion(text); }
    std::optional<std::string> getEmotionPathWithEscapeCode(std::string_view code) override {
        return KNEmotionCacheManager::getEmotionPathWithEscapeCode(code);
    }
};

// The notice strip of new chat messages with its sound.
class NoticesOnStrip final : public KSChatNotices {
public:
    // The push switch has three states here: on, off and unknown. Off stops everything, on
    // announces, and unknown announces and also asks the server. A null message is ignored.
    void dealNewMessage(const KSChatMessagePtr& message, int unreadCount) override {
        if (!message) {
            return;
        }
        // A conversation whose pushes are off is not announced; one the server was not asked about yet is,
        // and the answer decides its next messages.
        const auto pushOn = isPushOn(message->targetUserId(), message->isMuc());
        // The comparison is with an optional that holds false, because an empty optional is not
        // equal to it. An unknown switch therefore passes this test, which a plain negation would
        // not allow.
        if (pushOn == std::optional<bool>(false)) {
            return;
        }
        // This tests whether there is an answer at all, not whether it is true, since off has
        // already returned above. The question does not hold up the current message.
        if (!pushOn) {
            askPush(message->targetUserId(), message->isMuc());
        }
        // A hybrid page on top keeps its own sounds.
        if (KNChatNotifyWindow::canPlaySounds() &&
            base::Lifecycle::sharedInstance().state() != base::ApplicationState::Background) {
            // In the background only the sound and vibration are left out. The strip below still
            // receives the message.
            KCPlaySounds::sharedInstance().playMessageSoundsAndVibrate();
        }
        strip()->dealNewMessage(*message, unreadCount);
    }
    // Uses the field and not strip(), so clearing notices does not create a window that was never
    // needed.
    void clearNotifyView(std::string_view targetId) override {
        if (strip_) {
            strip_->clearNotifyView(targetId);
        }
    }
    // No value stands for a missing push item and for a missing member alike, and dealNewMessage()
    // treats both as not yet asked.
    std::optional<bool> isPushOn(std::string_view targetId, bool isMuc) override {
        const auto member = KCUserSession::current();
        const auto item = member ? member->chatPush().getChatPushItem(std::string(targetId), isMuc) : nullptr;
        return item ? std::optional<bool>(item->isPushOn()) : std::nullopt;
    }
    void savePushSwitch(std::string_view targetId, bool isMuc, bool pushOn) override {
        if (const auto member = KCUserSession::current()) {
            member->chatPush().saveChatPushItem(std::string(targetId), isMuc, pushOn);
        }
    }
    // A room's switch is kept in the room record, not as a push item as in savePushSwitch(). The
    // room is loaded without automatic creation, so for an unknown room nothing is written, and a
    // changed room must be saved afterwards.
    void saveRoomPushSwitch(std::string_view roomId, bool pushOn) override {
        const auto member = KCUserSession::current();
        if (const auto room = member ? member->rooms().loadMucRoom(std::string(roomId), false) : nullptr) {
            room->setIsVoiceVibraWhenNewMessage(pushOn);
            member->rooms().saveMucRoom(room);
        }
    }
    // Makes the window on first use, as wide as the screen is at that moment, and keeps the same
    // one from then on.
    const std::shared_ptr<KNChatNotifyWindow>& strip() {
        if (!strip_) {
            strip_ =
                KNChatNotifyWindow::create(gfx::Rect(0, 0, gfx::Screen::size().width, KNChatNotifyWindow::kHeight));
        }
        return strip_;
    }

private:
    void askPush(const std::string& targetId, bool isMuc) {
        auto request = std::make_shared<KCMessagePushGetRequest>();
        // The map owns the request while its answer is pending. The callback holds it only weakly,
        // since a strong reference there would make the request own itself.
        pushQuestions_[targetId] = request;
        request->setOnGetPush([this, targetId, weak = std::weak_ptr(request)](int64_t) {
            // Only the newest question may remove the entry. If request A is replaced by B for the
            // same conversation, A's late answer finds B in the map, the pointers differ, and B
            // stays.
            if (const auto it = pushQuestions_.find(targetId);
                it != pushQuestions_.end() && it->second == weak.lock()) {
                pushQuestions_.erase(it);
            }
        });
        request->getPush(targetId, isMuc);
    }

    std::shared_ptr<KNChatNotifyWindow> strip_;
    // Asked without waiting; a newer question about the same conversation replaces an unanswered one.
    std::map<std::string, std::shared_ptr<KCMessagePushGetRequest>> pushQuestions_;
};

// The shell's notifications as installed before, except that clearing the chat notice window clears the strip.
class StripForShell final : public KSShellNotificationsChain {
public:
    using KSShellNotificationsChain::KSShellNotificationsChain;

    // Clears the chat strip first and then passes the call on, so the notifications installed
    // earlier still do their own clearing.
    void clearChatNotifyWindow() override {
        if (const auto strip = ChatModule::noticeStrip()) {
            strip->clearChatData();
        }
        others()->clearChatNotifyWindow();
    }
};

// Holds the notices weakly, so this record does not keep them alive after their owners let them
// go. The static registration runs once, on the first call, and empties the record at a test
// reset.
std::weak_ptr<NoticesOnStrip>& installedNotices() {
    static base::NoDestructor<std::weak_ptr<NoticesOnStrip>> notices;
    static const base::ResetRegistry::Registration reset("ChatModule notices on strip", [] { notices->reset(); });
    return *notices;
}

class SettingsFromManager final : public KSChatSettings {
public:
    void setForbidStrangerValue(bool forbid) override { KNSettingManager::setForbidStrangerValue(forbid); }
};

// The chat sign-out, after the member's engine ended: nothing of the member's stays in the chat core.
void chatSignOut() {
    KNChatMucInputStateManager::sharedInstance()->clear();
    // The dispatch centre is destroyed here, so code that outlives a sign-out has to fetch it
    // again instead of keeping a pointer.
    KNDispatchCenter::destory();
}

} // namespace

// Runs once for the application, not for each member. The provide() calls only register how a
// service is made, and the makers receive the member's database when they run.
void ChatModule::installCore() {
    KSXMPPCore::install();
    // The handler fetches the dispatch centre for every dictionary because chatSignOut() destroys
    // it. A pointer captured here would dangle after the first sign-out.
    KSAsycSocket::sharedInstance()->setDictionaryHandler(
        [](const base::Value& dictionary) { KNDispatchCenter::sharedInstance()->filterAndDispatch(dictionary); });
    // Both conditions count: a socket that is connected but not yet logged in is reported as not
    // connected.
    KNNewProtocolDispatchCenterStanza::sharedInstance().setConnectionProbe([] {
        const auto socket = KSAsycSocket::sharedInstance();
        return socket && socket->isConnected() && socket->isLogined();
    });
    KSShellChat::install(std::make_shared<ChatForShell>());
    KSChatEmoticons::install(std::make_shared<EmoticonsFromMap>());
    auto notices = std::make_shared<NoticesOnStrip>();
    // Other features may extend the notices installed here; the strip stays this one's.
    installedNotices() = notices;
    KSChatNotices::install(std::move(notices));
    // The notifications in place at this moment are wrapped, so any others that should stay in the
    // chain have to be installed earlier.
    KSShellNotifications::install(std::make_shared<StripForShell>(KSShellNotifications::current()));
    KSChatSettings::install(std::make_shared<SettingsFromManager>());
    KNPublicPlatformViewController::registerClass();

    // The first function makes the message store and the second runs when it goes. Together they
    // tie the store adapter to the store's lifetime.
    KCUserSession::provide<KSMessageService>(
        [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
            auto store = std::make_shared<KSMessageService>(
                std::move(database), std::vector<const KSPersistenceClass*>{&KSChatMessageOutObject::recordClass()});
            KCUserChatServices::install(std::make_shared<StoreChatServices>());
            return store;
        },
        [](KSMessageService&) {
            // The chat core is cleared first, while the store adapter is still installed. Only
            // then is the adapter withdrawn.
            chatSignOut();
            KCUserChatServices::install(nullptr);
        });
    KCUserSession::provide<KNChatPushService>([](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
        return std::make_shared<KNChatPushService>(std::move(database));
    });
    KCUserSession::provide<KSChatSessionService>(
        [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
            auto sessions = std::make_shared<KSChatSessionService>(std::move(database));
            // The list is started before it is handed over, so whoever asks for the service gets
            // one already running.
            sessions->start();
            return sessions;
        });
    KSChatEngine::provide();
}

// Finds the strip even when another feature has wrapped the installed notices, as long as the
// wrapper keeps them alive. Calling this can create the window, because it goes through strip().
std::shared_ptr<KNChatNotifyWindow> ChatModule::noticeStrip() {
    const auto notices = installedNotices().lock();
    return notices ? notices->strip() : nullptr;
}

namespace {

// Turns the room service's records into the plain values the chat core works with, so the core
// does not depend on the service's own types.
class RoomsForChatCore final : public KSChatMucRooms {
public:
    bool isMucStanza(const base::Value& stanza) override { return KNChatMucProtocol::isMucStanza(stanza); }
    void processMucStanza(const base::Value& stanza) override {
        KNChatMucProtocol::sharedInstance().processMucStanza(stanza);
    }
    std::optional<KSChatMucRoomInfo> loadMucRoom(std::string_view roomId, bool autoCreate) override {
        const auto member = KCUserSession::current();
        const auto room = member ? member->rooms().loadMucRoom(std::string(roomId), autoCreate) : nullptr;
        if (!room) {
            // Without a member or a matching room, the answer of the base class is used.
            return KSChatMucRooms::loadMucRoom(roomId, autoCreate);
        }
        // The name starts out as no value and is set only when the room has one, so an unnamed
        // room is not passed on with an empty name.
        KSChatMucRoomInfo info{room->roomId(), std::nullopt, room->roomType()};
        if (!room->roomName().empty()) {
            info.roomName = room->roomName();
        }
        return info;
    }
    std::vector<KSChatMucRoomInfo> loadContactListRooms() override {
        std::vector<KSChatMucRoomInfo> rooms;
        if (const auto member = KCUserSession::current()) {
            for (const auto& room : member->rooms().loadMucRooms()) {
                // Rooms outside the contact list are left out, and so are null entries.
                if (room && room->isInContactList()) {
                    rooms.push_back(
                        {room->roomId(),
                         room->roomName().empty() ? std::nullopt : std::optional<std::string>(room->roomName()),
                         room->roomType()});
                }
            }
        }
        return rooms;
    }
    std::vector<KSChatMucMemberInfo> loadMucMemebers(std::string_view roomId) override {
        std::vector<KSChatMucMemberInfo> members;
        if (const auto member = KCUserSession::current()) {
            for (const auto& person : member->rooms().loadMucMemebers(std::string(roomId))) {
                members.push_back({person->uid(), person->headUrl()});
            }
        }
        return members;
    }
    // This and the two requests below return nothing to the caller, and are dropped when nobody is
    // signed in.
    void queryMember(std::string_view roomId) override {
        if (const auto member = KCUserSession::current()) {
            member->rooms().queryMember(std::string(roomId));
        }
    }
    void getRoomConfig(std::string_view roomId) override {
        if (const auto member = KCUserSession::current()) {
            member->rooms().getRoomConfig(std::string(roomId));
        }
    }
    void queryRooms() override {
        if (const auto member = KCUserSession::current()) {
            member->rooms().queryRooms();
        }
    }
    void setRoomPushOn(std::string_view roomId, bool on) override {
        const auto member = KCUserSession::current();
        // Looks the room up without creating it, so switching pushes for an unknown room leaves no
        // new record behind.
        if (const auto room = member ? member->rooms().loadMucRoom(std::string(roomId), false) : nullptr) {
            room->setIsVoiceVibraWhenNewMessage(on);
            member->rooms().saveMucRoom(room);
        }
    }
};

} // namespace

void ChatModule::installRoomService() {
    KCUserSession::provide<KNChatMucService>([](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
        return std::make_shared<KNChatMucService>(std::move(database));
    });
    // The adapter holds no room service. It asks the current member for one on each call, so it
    // can be installed before anyone has signed in.
    KSChatMucRooms::install(std::make_shared<RoomsForChatCore>());
}
