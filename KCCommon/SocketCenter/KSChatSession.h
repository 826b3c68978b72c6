#pragma once
// One conversation as the session list shows it (table k_s_chat_session): the other party, the last
// message's text, time and send state, the unread counts and the message keys the sync keeps for it.

#include "KCCommon/SocketCenter/KSChatMessage.h"

#include "core/Persistence/KSPersistenceClass.h"
#include "core/Persistence/KSPersistenceObject.h"

#include <cstdint>
#include <string>

class KSChatSession : public KSPersistenceObject {
public:
    // The system counter session.
    static constexpr std::string_view kSystemTargetId = "99999999";

    static const KSPersistenceClass& recordClass();
    const KSPersistenceClass& objectClass() const override { return recordClass(); }

    // Makes the session describe the message, as far as the message's kind allows.
    void resetWithMessage(const KSChatMessage& message);
    bool isTargetGroup() const { return (telegraphType & 2) != 0; }
    // What a message for sending takes from the session.
    KSChatSessionInfo info() const;

    std::string targetUserId, targetUserName, fromUserId, fromUserName;
    int32_t unreadCount = 0;
    int32_t privateMessageCount = 0;
    bool fromSelf = false;
    std::string messageContent;
    double timeStamp = 0;
    bool isLastElementAudio = false;
    int32_t bRead = 0;
    // Bits: 1 one-to-one, 2 group, 4 private.
    uint32_t telegraphType = 0;
    // 0 none or sent, 1 failed, 2 being sent.
    int32_t uploadStatus = 0;
    std::string domain;
    uint64_t messageId = 0;
    int64_t maxMsgKey = 0;
    int64_t maxPendingMsgKey = 0;
    int64_t snMaxMsgKey = 0;
    int64_t snUnreadCount = 0;
    int64_t queryLatestMsgKey = 0;
    int64_t queryLatestMsgKeyCount = 0;
    std::string messageTypeString;
    bool unreadCountStatus = false;
    std::string auxChatType;
};

using KSChatSessionPtr = std::shared_ptr<KSChatSession>;
