/*
 * Fills chat messages from three sources: a local session, a received XMPP stanza, or another
 * message. The first two work out the signed-in member's side and the other side, so that
 * targetUserId_ names the conversation whichever way the message travelled. Content is held both
 * as child node strings and as a decoded element list; the list is guarded by elementsMutex_,
 * which must be held when decodedElements() is called, and readers go through elements().
 */
#include "KCCommon/SocketCenter/KSChatMessage.h"

#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/Socket/KSChatHosts.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"
#include "KCCommon/SocketCenter/Socket/KSXMPPElement.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "platform/base/Clock.h"
#include "platform/base/Text.h"

#include <cinttypes>
#include <cstdio>

namespace {

std::optional<int64_t> toInt64(std::string_view text) {
    return KSXMPPHelper::int64Of(text);
}

int64_t signedInUserId() {
    return KCMainUser::sharedInstance()->identity()->userId.value_or(0);
}

} // namespace

KSChatMessage::KSChatMessage() = default;
KSChatMessage::~KSChatMessage() = default;

// Writes only the addressing and state fields. The object id, time stamp, message key and content
// stay as they were.
void KSChatMessage::initWithSession(const KSChatSessionInfo& session, bool isSend) {
    // Odd telegraph types are one-to-one and even ones are group chats: 1 gives "chat" and 2 gives
    // "muc". The target type below comes from isGroup() instead.
    const bool oneToOne = session.telegraphType % 2 == 1;
    const std::string domain(oneToOne ? KSChatHosts::chatDomain : KSChatHosts::groupChatDomain);
    fromDomain_ = domain;
    toDomain_ = domain;
    messageType_ = oneToOne ? "chat" : "muc";
    const auto user = KCMainUser::sharedInstance()->identity();
    userId_ = std::to_string(user->userId.value_or(0));
    userName_ = user->userName.value_or(std::string());
    targetUserId_ = session.targetUserId;
    targetUserName_ = session.targetUserName;
    setIsSend(isSend);
    if (isSend) {
        fromUserName_ = userName_;
        fromUserId_ = userId_;
        toUserId_ = session.targetUserId;
    } else {
        fromUserName_ = session.targetUserName.value_or(std::string());
        fromUserId_ = session.targetUserId;
        toUserId_ = userId_;
    }
    fname_ = fromUserName_;
    setUnreadMessageCount(0);
    retryCount_ = 0;
    setTargetType(session.isGroup() ? 1 : 0);
    telType_ = session.telegraphType;
    messageState_ = 0;
    setIsDeleted(false);
    auxChatType_ = session.auxChatType;
}

void KSChatMessage::initWithXMPPMessage(const KSXMPPMessage& stanza) {
    setObjectId(KSNetControlCenter::GetNewMsgID());
    msgKey_ = stanza.msgkeyString().value_or(std::string());
    lastMsgKey_ = stanza.lastMsgKeyString().value_or(std::string());
    fname_ = stanza.fnameString().value_or(std::string());
    fromUserName_ = fname_;
    fromUserId_ = stanza.fromUidString();
    fromDomain_ = stanza.fromDomainString();
    toUserId_ = stanza.toUidString();
    toDomain_ = stanza.toDomainString();
    messageType_ = stanza.typeString().value_or(std::string());
    // The stanza gives milliseconds and the message keeps seconds: "1500" becomes 1.5. strtod
    // leaves end at the start of the text when it finds no number, so a missing or unreadable time
    // falls back to the current clock.
    const auto time = stanza.timeString();
    char* end = nullptr;
    const double milliseconds = time ? std::strtod(time->c_str(), &end) : 0;
    if (time && end != time->c_str()) {
        timeStamp_ = milliseconds / 1000.0;
    } else {
        timeStamp_ = base::Clock::current()->now();
    }
    retryCount_ = static_cast<int32_t>(toInt64(stanza.retryString().value_or("")).value_or(0));
    if (const auto child = stanza.contentChild()) {
        childNodeName_ = stanza.childNodeNameString();
        childNodeType_ = stanza.childNodeTypeString().value_or(std::string());
        childNodeLocalId_ = stanza.childNodeLocalIdString().value_or(std::string());
        childNodeString_ = stanza.childNodeXmlString();
    }
    msgKeyEx_ = "0";
    const auto user = KCMainUser::sharedInstance()->identity();
    const int64_t me = user->userId.value_or(0);
    userId_ = std::to_string(me);
    userName_ = user->userName.value_or(std::string());
    const bool muc = messageType_ == "muc";
    // The target is the other side of the conversation: the room for a group, the receiver for a
    // message of the member's own, otherwise the sender. If neither end is the signed-in member,
    // it is left empty.
    if (muc) {
        targetUserId_ = toUserId_;
    } else if (toInt64(fromUserId_) == me) {
        targetUserId_ = toUserId_;
    } else if (toInt64(toUserId_) == me) {
        targetUserId_ = fromUserId_;
    } else {
        targetUserId_.clear();
    }
    if (messageType_ == "chat") {
        // The stanza's name is the sender's, so it can name the target only when the message came
        // to the member. Otherwise the friend list is searched for the target's name.
        if (toInt64(toUserId_) == me && !fname_.empty()) {
            targetUserName_ = fname_;
        } else {
            std::optional<std::string> found;
            bool matched = false;
            for (const auto& record : KCDataPersistenceAssistant::getFriendList().asArray()) {
                const auto& id = record["user_id"];
                std::string idText;
                if (const auto text = id.asString()) {
                    idText = std::string(*text);
                } else if (const auto number = id.asInt64()) {
                    idText = std::to_string(*number);
                }
                if (idText == targetUserId_) {
                    matched = true;
                    if (const auto name = record["user_name"].asString()) {
                        found = std::string(*name);
                    }
                    break;
                }
            }
            // A friend record without a name leaves the target's name unset, while no record at
            // all falls back to the id itself.
            targetUserName_ = matched ? found : std::optional<std::string>(targetUserId_);
        }
    } else {
        // Passing false only looks the room up and creates none. An unknown or unnamed room 123
        // gets the name "讨论组123".
        const auto room = KSChatMucRooms::get()->loadMucRoom(targetUserId_, false);
        if (room && room->roomName && !room->roomName->empty()) {
            targetUserName_ = room->roomName;
        } else {
            targetUserName_ = "讨论组" + targetUserId_;
        }
    }
    if (toInt64(fromUserId_) == me) {
        setIsSend(true);
    }
    if (messageType_ == "chat") {
        telType_ = 1;
        setTargetType(0);
    } else if (muc) {
        telType_ = 2;
        setTargetType(1);
    }
}

// Copies field by field, so a member added to the class reaches copies only if it is added here.
// The decoded list is shared, not cloned: both messages point to the same elements.
void KSChatMessage::initWithChatMessage(const KSChatMessage& other) {
    msgKey_ = other.msgKey_;
    lastMsgKey_ = other.lastMsgKey_;
    fname_ = other.fname_;
    fromUserId_ = other.fromUserId_;
    toUserId_ = other.toUserId_;
    fromDomain_ = other.fromDomain_;
    toDomain_ = other.toDomain_;
    messageType_ = other.messageType_;
    timeStamp_ = other.timeStamp_;
    retryCount_ = other.retryCount_.load();
    childNodeName_ = other.childNodeName_;
    childNodeType_ = other.childNodeType_;
    childNodeLocalId_ = other.childNodeLocalId_;
    childNodeString_ = other.childNodeString_;
    setObjectId(other.objectId());
    userId_ = other.userId_;
    fromUserName_ = other.fromUserName_;
    targetUserId_ = other.targetUserId_;
    setTargetType(other.targetType());
    setIsSend(other.isSend());
    userName_ = other.userName_;
    targetUserName_ = other.targetUserName_;
    telType_ = other.telType_;
    setReadStatus(other.readStatus());
    setUnreadMessageCount(other.unreadMessageCount());
    messageState_ = other.messageState_.load();
    setIsDeleted(other.isDeleted());
    headUrl_ = other.headUrl_;
    auxChatType_ = other.auxChatType_;
    std::shared_ptr<const KSElementList> elements;
    {
        // The two mutexes are held one after the other, never together. Holding both could
        // deadlock when two threads copy messages into each other, or when a message is copied
        // into itself.
        std::lock_guard lock(other.elementsMutex_);
        elements = other.decodedElements();
    }
    std::lock_guard lock(elementsMutex_);
    archivedElements_.clear();
    elements_ = std::move(elements);
}

std::shared_ptr<KSChatMessage> KSChatMessage::copyMessage() const {
    auto copy = makeEmpty();
    copy->initWithChatMessage(*this);
    return copy;
}

// Takes a snapshot of what toXMPPElement() gives now, so content changed later needs another call.
// Messages that are not outgoing keep the child node strings they have.
void KSChatMessage::transferSendElementToChildNodeFiled() {
    if (!isSend()) {
        return;
    }
    const auto richBody = toXMPPElement();
    childNodeName_ = richBody->name();
    childNodeType_ = richBody->attributeStringValue("type").value_or(std::string());
    childNodeLocalId_ = richBody->attributeStringValue("localid").value_or(std::string());
    childNodeString_ = richBody->KVXMLString();
}

// Hands out a copy of the list made under the lock, so the caller can walk it without holding
// anything. Having no decoded list gives an empty one.
KSElementList KSChatMessage::elements() const {
    std::lock_guard lock(elementsMutex_);
    const auto& elements = decodedElements();
    return elements ? *elements : KSElementList();
}

KSElementPtr KSChatMessage::firstElement() const {
    const auto list = elements();
    return list.empty() ? nullptr : list.front();
}

KSElementPtr KSChatMessage::lastElement() const {
    const auto list = elements();
    return list.empty() ? nullptr : list.back();
}

std::string KSChatMessage::description() const {
    // Enough for the longest case: two ten-digit numbers, a twenty-character id and 33 characters
    // of labels come to 73. Ids above the signed 64-bit range print as negative.
    char tail[160];
    std::snprintf(tail, sizeof tail, ",telType=%u,messageState=%u,objectId=%" PRId64, telType_, messageState_.load(),
                  static_cast<int64_t>(objectId()));
    return "fromUserId=" + fromUserId_ + ",targetUserId=" + targetUserId_ + ",message=" + summary() +
           ",timeStamp=" + std::to_string(timeStamp_) + ",richBodyType=" + std::string(richBodyType().value_or("")) +
           tail;
}

// Carries over identity, addressing and state only. Elements, child node strings, messageType_,
// toUserId_, fname_, lastMsgKey_, headUrl_ and auxChatType_ are not touched, so this is no
// substitute for initWithChatMessage().
void KSChatMessage::copyHeaderInto(KSChatMessage& element) const {
    element.setObjectId(objectId());
    element.msgKey_ = msgKey_;
    element.userId_ = userId_;
    element.fromUserId_ = fromUserId_;
    element.fromUserName_ = fromUserName_;
    element.targetUserId_ = targetUserId_;
    element.setTargetType(targetType());
    element.setIsSend(isSend());
    element.timeStamp_ = timeStamp_;
    element.userName_ = userName_;
    element.targetUserName_ = targetUserName_;
    element.telType_ = telType_;
    element.setReadStatus(readStatus());
    element.retryCount_ = retryCount_.load();
    element.setUnreadMessageCount(unreadMessageCount());
    element.fromDomain_ = fromDomain_;
    element.toDomain_ = toDomain_;
    element.messageState_ = messageState_.load();
    element.setIsDeleted(isDeleted());
}
