#pragma once
// One chat message in memory: who sent it to whom in which kind of conversation, its server keys and local
// id, its send and read states, and its content elements in order. A message is built for sending from a
// session, read from an inbound stanza by the kind that recognises it (KSChatMessageFactory), or loaded from
// a stored row (KSMessageService).
//
// Message kinds are subclasses that differ by their stored kind name (classIdentifier), the rich body's
// type, the element readers they try and five policy hooks; each kind registers a KSChatMessageKind with
// the factory. Content elements are themselves messages (KSMessageContentElement) carrying a copy of their
// message's header fields.
//
// Not for: storage (KSMessageService) or sending (KSChatController).
//
// Thread-safety: the fields marked atomic may be read from any thread; the others belong to the queue that
// owns the message at the time. The element list is replaced as a whole under a lock, never changed in place.

#include "KCCommon/SocketCenter/Socket/KSXMLNode.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KSMessageContentElement;
class KSXMPPMessage;
class KSChatMessagePersistenceObject;
struct KSChatSessionInfo;

using KSElementPtr = std::shared_ptr<KSMessageContentElement>;
using KSElementList = std::vector<KSElementPtr>;

// Reads one child of a rich body as an element of one class; nullptr when the child is not its element.
using KSElementReader = std::function<KSElementPtr(const KSXMLNode& child)>;

enum class KSMessageState : uint32_t { None = 0, Sending = 1, Failed = 2, Sent = 3 };

class KSChatMessage : public std::enable_shared_from_this<KSChatMessage> {
public:
    KSChatMessage();
    virtual ~KSChatMessage();
    KSChatMessage(const KSChatMessage&) = delete;
    KSChatMessage& operator=(const KSChatMessage&) = delete;

    // --- Kind values and policy hooks
    virtual std::string_view classIdentifier() const { return "chat_message"; }
    // Nothing: the kind writes no rich body type.
    virtual std::optional<std::string_view> richBodyType() const { return std::nullopt; }
    virtual std::vector<KSElementReader> supportedElementClasses() const { return {}; }
    virtual bool canCopy() const { return false; }
    virtual bool canForward() const { return false; }
    virtual bool canShowInSessionList() const { return true; }
    virtual bool canUpdateSessionTimeStamp() const { return true; }
    virtual bool canUpdateSessionUnreadCount() const { return true; }
    // A new empty message of the same kind.
    virtual std::shared_ptr<KSChatMessage> makeEmpty() const { return std::make_shared<KSChatMessage>(); }

    // --- Building
    // A message of the session from (isSend) or to the signed-in member.
    void initWithSession(const KSChatSessionInfo& session, bool isSend);
    // The header of an inbound stanza; no elements.
    void initWithXMPPMessage(const KSXMPPMessage& stanza);
    // The message as stored; a row read for this message alone gives its texts up.
    void initWithChatMessagePersistenceObject(const KSChatMessagePersistenceObject& row);
    void initWithChatMessagePersistenceObject(KSChatMessagePersistenceObject&& row);
    // A copy of the other message's fields (same element objects).
    void initWithChatMessage(const KSChatMessage& other);
    // A copy of this message as a new object of the same kind.
    std::shared_ptr<KSChatMessage> copyMessage() const;

    // The reading of a stanza by this message's kind: nullptr unless the kind recognises it. The base reads
    // a rich body whose type is the kind's, with the kind's element readers.
    virtual std::shared_ptr<KSChatMessage> messageWithXMPPMessage(const KSXMPPMessage& stanza) const {
        return readAsKind(*this, stanza);
    }
    static std::shared_ptr<KSChatMessage> readAsKind(const KSChatMessage& kind, const KSXMPPMessage& stanza);

    // --- Rich body
    std::shared_ptr<KSXMLNode> toXMPPElement() const;
    // For a sent message: the rich body's name, type, local id and compact text into the childNode fields.
    void transferSendElementToChildNodeFiled();

    // --- Elements
    void addContentElement(const KSElementPtr& element);
    void updateElement(const KSElementPtr& element);
    void setElements(KSElementList elements);
    KSElementList elements() const;
    KSElementPtr getElementWithId(std::string_view elementId) const;
    KSElementPtr firstElement() const;
    KSElementPtr lastElement() const;
    template <class T> std::shared_ptr<T> lastElementAs() const { return std::dynamic_pointer_cast<T>(lastElement()); }

    virtual std::string summary() const;
    std::string description() const;

    // --- Fields
    const std::string& msgKey() const { return msgKey_; }
    void setMsgKey(std::string value);
    const std::string& lastMsgKey() const { return lastMsgKey_; }
    void setLastMsgKey(std::string value) { lastMsgKey_ = std::move(value); }
    const std::string& msgKeyEx() const { return msgKeyEx_; }
    void setMsgKeyEx(std::string value) { msgKeyEx_ = std::move(value); }
    uint64_t objectId() const { return objectId_.load(); }
    void setObjectId(uint64_t value) { objectId_ = value; }
    int32_t dbPK() const { return dbPK_; }
    void setDbPK(int32_t value) { dbPK_ = value; }
    const std::string& userId() const { return userId_; }
    void setUserId(std::string value) { userId_ = std::move(value); }
    const std::string& userName() const { return userName_; }
    void setUserName(std::string value) { userName_ = std::move(value); }
    const std::string& fromUserId() const { return fromUserId_; }
    void setFromUserId(std::string value) { fromUserId_ = std::move(value); }
    const std::string& fromUserName() const { return fromUserName_; }
    void setFromUserName(std::string value) { fromUserName_ = std::move(value); }
    const std::string& toUserId() const { return toUserId_; }
    void setToUserId(std::string value) { toUserId_ = std::move(value); }
    const std::string& fromDomain() const { return fromDomain_; }
    void setFromDomain(std::string value) { fromDomain_ = std::move(value); }
    const std::string& toDomain() const { return toDomain_; }
    void setToDomain(std::string value) { toDomain_ = std::move(value); }
    const std::string& fname() const { return fname_; }
    void setFname(std::string value) { fname_ = std::move(value); }
    const std::string& targetUserId() const { return targetUserId_; }
    void setTargetUserId(std::string value) { targetUserId_ = std::move(value); }
    const std::optional<std::string>& targetUserName() const { return targetUserName_; }
    void setTargetUserName(std::optional<std::string> value) { targetUserName_ = std::move(value); }
    // 0 one-to-one, 1 group.
    uint32_t targetType() const { return targetType_.load(); }
    void setTargetType(uint32_t value) { targetType_ = value; }
    // 1 one-to-one, 2 group.
    uint32_t telType() const { return telType_; }
    void setTelType(uint32_t value) { telType_ = value; }
    const std::string& messageType() const { return messageType_; }
    void setMessageType(std::string value) { messageType_ = std::move(value); }
    const std::optional<std::string>& auxChatType() const { return auxChatType_; }
    void setAuxChatType(std::optional<std::string> value) { auxChatType_ = std::move(value); }
    double timeStamp() const { return timeStamp_; }
    void setTimeStamp(double value) { timeStamp_ = value; }
    uint32_t messageState() const { return messageState_.load(); }
    void setMessageState(uint32_t value);
    void setMessageState(KSMessageState value) { setMessageState(static_cast<uint32_t>(value)); }
    int32_t readStatus() const { return readStatus_.load(); }
    void setReadStatus(int32_t value) { readStatus_ = value; }
    bool isSend() const { return isSend_.load(); }
    void setIsSend(bool value) { isSend_ = value; }
    bool isDeleted() const { return isDeleted_.load(); }
    void setIsDeleted(bool value) { isDeleted_ = value; }
    int32_t retryCount() const { return retryCount_.load(); }
    void setRetryCount(int32_t value) { retryCount_ = value; }
    uint32_t unreadMessageCount() const { return unreadMessageCount_.load(); }
    void setUnreadMessageCount(uint32_t value) { unreadMessageCount_ = value; }
    const std::optional<std::string>& headUrl() const { return headUrl_; }
    void setHeadUrl(std::optional<std::string> value) { headUrl_ = std::move(value); }
    const std::string& childNodeName() const { return childNodeName_; }
    void setChildNodeName(std::string value) { childNodeName_ = std::move(value); }
    const std::string& childNodeType() const { return childNodeType_; }
    void setChildNodeType(std::string value) { childNodeType_ = std::move(value); }
    const std::string& childNodeLocalId() const { return childNodeLocalId_; }
    void setChildNodeLocalId(std::string value) { childNodeLocalId_ = std::move(value); }
    const std::string& childNodeString() const { return childNodeString_; }
    void setChildNodeString(std::string value) { childNodeString_ = std::move(value); }

    bool isMuc() const { return targetType() == 1; }

    // The header fields that an element takes from its message, in the client's order.
    void copyHeaderInto(KSChatMessage& element) const;

private:
    std::string msgKey_, lastMsgKey_, msgKeyEx_;
    std::atomic<uint64_t> objectId_{0};
    int32_t dbPK_ = 0;
    std::string userId_, userName_, fromUserId_, fromUserName_, toUserId_, fromDomain_, toDomain_, fname_;
    std::string targetUserId_;
    std::optional<std::string> targetUserName_;
    std::atomic<uint32_t> targetType_{0};
    uint32_t telType_ = 0;
    std::string messageType_;
    std::optional<std::string> auxChatType_;
    double timeStamp_ = 0;
    // Set by the out queue while the screen that shows the message reads it.
    std::atomic<uint32_t> messageState_{0};
    std::atomic<int32_t> readStatus_{0};
    std::atomic<bool> isSend_{false};
    std::atomic<bool> isDeleted_{false};
    std::atomic<int32_t> retryCount_{0};
    std::atomic<uint32_t> unreadMessageCount_{0};
    std::optional<std::string> headUrl_;
    std::string childNodeName_, childNodeType_, childNodeLocalId_, childNodeString_;

    // Under elementsMutex_. A message read from the store keeps its stored elements as they were archived and
    // decodes them the first time they are asked for (a conversation reads a page of rows, and shows them later).
    const std::shared_ptr<const KSElementList>& decodedElements() const;

    mutable std::mutex elementsMutex_;
    mutable std::shared_ptr<const KSElementList> elements_;
    mutable std::vector<uint8_t> archivedElements_;
};

using KSChatMessagePtr = std::shared_ptr<KSChatMessage>;

// What a message for sending takes from its conversation (a session, Part of the session service).
struct KSChatSessionInfo {
    std::string targetUserId;
    std::optional<std::string> targetUserName;
    // 1 one-to-one, 2 group.
    uint32_t telegraphType = 1;
    std::optional<std::string> auxChatType;
    bool isGroup() const { return telegraphType % 2 == 0; }
};
