#include "KCCommon/SocketCenter/KSChatMessagePersistenceObject.h"

#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "KCCommon/SocketCenter/KSMessageContentElement.h"

#include "core/Persistence/KSPersistenceObjectMateInfo.h"

#include "platform/base/NoDestructor.h"

namespace {

class MateInfo : public KSPersistenceObjectMateInfo {
public:
    std::vector<std::vector<std::string>> indices() const override {
        return {{"msgKey", "localMessageId", "targetUserId"}};
    }
    std::vector<ExpressionIndex> expressionIndices() const override {
        return {{"conversation_order",
                 {"target_user_id", std::string(KSChatMessagePersistenceObject::kMsgKeyNumber), "local_message_id"}}};
    }
};

} // namespace

KSChatMessagePersistenceObject::KSChatMessagePersistenceObject(const KSChatMessage& message) {
    msgKey = message.msgKey();
    lastMsgKey = message.lastMsgKey();
    fname = message.fname();
    fromUserId = message.fromUserId();
    toUserId = message.toUserId();
    fromDomain = message.fromDomain();
    toDomain = message.toDomain();
    messageType = message.messageType();
    timeStamp = message.timeStamp();
    retryCount = message.retryCount();
    childNodeName = message.childNodeName();
    childNodeType = message.childNodeType();
    childNodeLocalId = message.childNodeLocalId();
    childNodeString = message.childNodeString();
    msgKeyEx = message.msgKeyEx();
    localMessageId = message.objectId();
    targetUserId = message.targetUserId();
    targetUserName = message.targetUserName().value_or(std::string());
    fromUserName = message.fromUserName();
    isSend = message.isSend();
    summary = message.summary();
    telType = static_cast<int32_t>(message.telType());
    hasRead = message.readStatus();
    messageState = message.messageState();
    targetType = message.targetType();
    classType = std::string(message.classIdentifier());
    isDeleted = message.isDeleted();
    elements = KSMessageContentElement::archiveElements(message.elements());
    auxChatType = message.auxChatType().value_or(std::string());
}

const KSPersistenceClass& KSChatMessagePersistenceObject::recordClass() {
    using T = KSChatMessagePersistenceObject;
    static base::NoDestructor<const KSPersistenceClass> cls(KSPersistenceClass::of<T>("KSChatMessagePersistenceObject")
                                                                .field("msgKey", &T::msgKey)
                                                                .field("lastMsgKey", &T::lastMsgKey)
                                                                .field("fname", &T::fname)
                                                                .field("fromUserId", &T::fromUserId)
                                                                .field("toUserId", &T::toUserId)
                                                                .field("fromDomain", &T::fromDomain)
                                                                .field("toDomain", &T::toDomain)
                                                                .field("messageType", &T::messageType)
                                                                .field("timeStamp", &T::timeStamp)
                                                                .field("retryCount", &T::retryCount)
                                                                .field("childNodeName", &T::childNodeName)
                                                                .field("childNodeType", &T::childNodeType)
                                                                .field("childNodeLocalId", &T::childNodeLocalId)
                                                                .field("childNodeString", &T::childNodeString)
                                                                .field("msgKeyEx", &T::msgKeyEx)
                                                                .field("localMessageId", &T::localMessageId)
                                                                .field("targetUserId", &T::targetUserId)
                                                                .field("targetUserName", &T::targetUserName)
                                                                .field("fromUserName", &T::fromUserName)
                                                                .field("isSend", &T::isSend)
                                                                .field("summary", &T::summary)
                                                                .field("telType", &T::telType)
                                                                .field("hasRead", &T::hasRead)
                                                                .field("messageState", &T::messageState)
                                                                .field("targetType", &T::targetType)
                                                                .field("classType", &T::classType)
                                                                .field("isDeleted", &T::isDeleted)
                                                                .field("elements", &T::elements)
                                                                .field("auxChatType", &T::auxChatType)
                                                                .withMateInfo(std::make_shared<MateInfo>()));
    return *cls;
}
