#pragma once
// The stored row of one chat message (table k_s_chat_message_persistence_object), indexed on key, local id
// and conversation. Its elements are kept as one keyed archive.

#include "core/Persistence/KSPersistenceClass.h"
#include "core/Persistence/KSPersistenceObject.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <string>
#include <string_view>

class KSChatMessage;

class KSChatMessagePersistenceObject : public KSPersistenceObject {
public:
    KSChatMessagePersistenceObject() = default;
    // Every column from the message; pk stays 0.
    explicit KSChatMessagePersistenceObject(const KSChatMessage& message);

    static const KSPersistenceClass& recordClass();
    const KSPersistenceClass& objectClass() const override { return recordClass(); }

    // A conversation's order, newest first: message keys are texts of numbers. An index over the conversation
    // and these terms lets a page of the newest messages read its rows in order instead of sorting them all.
    static constexpr std::string_view kMsgKeyNumber = "cast(msg_key as unsigned long long)";
    static constexpr std::string_view kConversationOrder =
        " order by cast(msg_key as unsigned long long) desc, local_message_id desc";

    std::string msgKey, lastMsgKey, fname, fromUserId, toUserId, fromDomain, toDomain, messageType;
    double timeStamp = 0;
    int32_t retryCount = 0;
    std::string childNodeName, childNodeType, childNodeLocalId, childNodeString, msgKeyEx;
    uint64_t localMessageId = 0;
    std::string targetUserId, targetUserName, fromUserName;
    bool isSend = false;
    std::string summary;
    int32_t telType = 0;
    int32_t hasRead = 0;
    uint32_t messageState = 0;
    uint32_t targetType = 0;
    std::string classType;
    bool isDeleted = false;
    base::Bytes elements;
    std::string auxChatType;
};
