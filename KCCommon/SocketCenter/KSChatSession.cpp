#include "KCCommon/SocketCenter/KSChatSession.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"

#include "core/Persistence/KSPersistenceObjectMateInfo.h"
#include "platform/base/Clock.h"
#include "platform/base/NoDestructor.h"

#include <cstdlib>

namespace {

class SessionMateInfo : public KSPersistenceObjectMateInfo {
public:
    std::vector<std::vector<std::string>> indices() const override { return {{"targetUserId", "maxMsgKey"}}; }
};

} // namespace

const KSPersistenceClass& KSChatSession::recordClass() {
    using T = KSChatSession;
    static base::NoDestructor<const KSPersistenceClass> cls(
        KSPersistenceClass::of<T>("KSChatSession")
            .field("targetUserId", &T::targetUserId)
            .field("targetUserName", &T::targetUserName)
            .field("fromUserId", &T::fromUserId)
            .field("fromUserName", &T::fromUserName)
            .field("unreadCount", &T::unreadCount)
            .field("privateMessageCount", &T::privateMessageCount)
            .field("fromSelf", &T::fromSelf)
            .field("messageContent", &T::messageContent)
            .field("timeStamp", &T::timeStamp)
            .field("isLastElementAudio", &T::isLastElementAudio)
            .field("bRead", &T::bRead)
            .field("telegraphType", &T::telegraphType)
            .field("uploadStatus", &T::uploadStatus)
            .field("domain", &T::domain)
            .field("messageId", &T::messageId)
            .field("maxMsgKey", &T::maxMsgKey)
            .field("maxPendingMsgKey", &T::maxPendingMsgKey)
            .field("snMaxMsgKey", &T::snMaxMsgKey)
            .field("snUnreadCount", &T::snUnreadCount)
            .field("queryLatestMsgKey", &T::queryLatestMsgKey)
            .field("queryLatestMsgKeyCount", &T::queryLatestMsgKeyCount)
            .field("messageTypeString", &T::messageTypeString)
            .field("unreadCountStatus", &T::unreadCountStatus)
            .field("auxChatType", &T::auxChatType)
            .withMateInfo(std::make_shared<SessionMateInfo>()));
    return *cls;
}

void KSChatSession::resetWithMessage(const KSChatMessage& message) {
    const int64_t key = std::strtoll(message.msgKey().c_str(), nullptr, 10);
    const uint32_t state = message.messageState();
    if ((maxMsgKey == 0 || (maxMsgKey > 0 && maxMsgKey < key)) && state != 1 && state != 2) {
        maxMsgKey = key;
    }
    if (targetUserId.empty()) {
        targetUserId = message.targetUserId();
    }
    if (message.targetUserName()) {
        targetUserName = *message.targetUserName();
    }
    isLastElementAudio = std::dynamic_pointer_cast<KSAudioElement>(message.lastElement()) != nullptr;
    bRead = message.readStatus();
    fromUserId = message.fromUserId();
    fromUserName = message.fromUserName();
    fromSelf = message.isSend();
    if (message.canUpdateSessionTimeStamp()) {
        timeStamp = message.timeStamp() > 0 ? message.timeStamp() : base::Clock::currentNow();
    }
    messageId = message.objectId();
    telegraphType = message.telType();
    domain = fromSelf ? message.toDomain() : message.fromDomain();
    if (message.canShowInSessionList()) {
        if (fromSelf) {
            if (state == 1) {
                uploadStatus = 2;
            } else if (state == 2) {
                uploadStatus = 1;
            } else if (state == 3) {
                uploadStatus = 0;
            }
        } else {
            uploadStatus = 0;
        }
        messageContent = message.summary();
    }
}

KSChatSessionInfo KSChatSession::info() const {
    KSChatSessionInfo session;
    session.targetUserId = targetUserId;
    session.targetUserName = targetUserName;
    session.telegraphType = telegraphType == 0 ? 1 : telegraphType;
    session.auxChatType = auxChatType.empty() ? std::nullopt : std::optional<std::string>(auxChatType);
    return session;
}
