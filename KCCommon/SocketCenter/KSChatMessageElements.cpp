// The message's work on its elements. It sits beside the element classes rather than in KSChatMessage.cpp:
// an element is itself a message, so the message's own file cannot know the element class without the two
// depending on each other.

#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "KCCommon/SocketCenter/KSChatMessagePersistenceObject.h"
#include "KCCommon/SocketCenter/KSMessageContentElement.h"
#include "KCCommon/SocketCenter/Socket/KSXMPPElement.h"

// The row is copied first, so the caller's row keeps its texts. std::move is what picks the other
// overload: the copy is a plain local, and passing it without the move would call this same method
// again without end.
void KSChatMessage::initWithChatMessagePersistenceObject(const KSChatMessagePersistenceObject& row) {
    KSChatMessagePersistenceObject copy = row;
    initWithChatMessagePersistenceObject(std::move(copy));
}

void KSChatMessage::initWithChatMessagePersistenceObject(KSChatMessagePersistenceObject&& row) {
    msgKey_ = std::move(row.msgKey);
    lastMsgKey_ = std::move(row.lastMsgKey);
    fname_ = std::move(row.fname);
    // Copied, not moved, because userId_ takes the same string further down; fromUserName below is
    // handled the same way for userName_.
    fromUserId_ = row.fromUserId;
    toUserId_ = std::move(row.toUserId);
    fromDomain_ = std::move(row.fromDomain);
    toDomain_ = std::move(row.toDomain);
    messageType_ = std::move(row.messageType);
    retryCount_ = row.retryCount;
    childNodeName_ = std::move(row.childNodeName);
    childNodeType_ = std::move(row.childNodeType);
    childNodeLocalId_ = std::move(row.childNodeLocalId);
    childNodeString_ = std::move(row.childNodeString);
    targetUserId_ = std::move(row.targetUserId);
    setTargetType(row.targetType);
    setIsSend(row.isSend);
    fromUserName_ = row.fromUserName;
    targetUserName_ = std::move(row.targetUserName);
    telType_ = row.telType;
    // Written straight to the field: the setter would also push the state into the elements, and
    // those held at this point are still the ones from before this row.
    messageState_ = row.messageState;
    setIsDeleted(row.isDeleted);
    auxChatType_ = row.auxChatType.empty() ? std::nullopt : std::optional<std::string>(std::move(row.auxChatType));
    userId_ = std::move(row.fromUserId);
    userName_ = std::move(row.fromUserName);
    timeStamp_ = row.timeStamp;
    setReadStatus(row.hasRead);
    setObjectId(row.localMessageId);
    dbPK_ = row.pk();
    // The list is dropped and the archive set under one lock, so no reader can pair the old list
    // with the new archive.
    std::lock_guard lock(elementsMutex_);
    elements_ = nullptr;
    archivedElements_ = std::move(row.elements);
}

// The caller must hold elementsMutex_, and the returned reference is to the member itself, so it
// is good only while the lock is held. Null means no elements.
const std::shared_ptr<const KSElementList>& KSChatMessage::decodedElements() const {
    if (!archivedElements_.empty()) {
        auto elements = KSMessageContentElement::unarchiveElements(archivedElements_);
        // An empty archive marks the work as done: later calls go straight to elements_, even when
        // the archive decoded to nothing.
        archivedElements_.clear();
        archivedElements_.shrink_to_fit();
        // With the message's header of the moment they are first asked for.
        for (const auto& element : elements) {
            // Runs with elementsMutex_ held, and that mutex is not recursive, so configuring an
            // element must not ask this message for its elements.
            element->configureWithMessage(*this);
        }
        elements_ = elements.empty() ? nullptr : std::make_shared<const KSElementList>(std::move(elements));
    }
    return elements_;
}

// The kind serves as a prototype: it is asked for its type, an empty message and, through that
// message, its readers. With a child type of "bigemj", the "dialog" kind gives nullptr and
// KSChatBigEmotionMessage goes on to read.
std::shared_ptr<KSChatMessage> KSChatMessage::readAsKind(const KSChatMessage& kind, const KSXMPPMessage& stanza) {
    const auto type = kind.richBodyType();
    const auto childType = stanza.childNodeTypeString();
    // A kind without a rich body type stops here for every stanza, so such a kind needs its own
    // messageWithXMPPMessage to read anything.
    if (!type || !childType || !stanza.contentChild() || *childType != *type) {
        return nullptr;
    }
    auto message = kind.makeEmpty();
    message->initWithXMPPMessage(stanza);
    const auto richBody = stanza.element() ? stanza.element()->elementForName("richbody") : nullptr;
    // The type has already matched, so the stanza belongs to this kind; the result is a message
    // with a header and no elements, not nullptr.
    if (!richBody) {
        return message;
    }
    const auto readers = message->supportedElementClasses();
    for (const auto& child : richBody->children()) {
        // The first reader that returns an element takes the child. A child that no reader takes
        // is left out without failing the message.
        for (const auto& read : readers) {
            if (auto element = read(*child)) {
                message->addContentElement(element);
                break;
            }
        }
    }
    return message;
}

std::shared_ptr<KSXMLNode> KSChatMessage::toXMPPElement() const {
    auto richBody = std::make_shared<KSXMLNode>(KSXMLNode::Kind::Element, "richbody");
    richBody->addAttribute("type", std::string(richBodyType().value_or("")));
    // The id is written as a signed number: values up to 9223372036854775807 look the same, while
    // 18446744073709551615 is written as -1.
    richBody->addAttribute("localid", std::to_string(static_cast<int64_t>(objectId())));
    for (const auto& element : elements()) {
        if (auto node = element->toXMPPElementNode()) {
            richBody->addChild(std::move(node));
        }
    }
    return richBody;
}

void KSChatMessage::addContentElement(const KSElementPtr& element) {
    if (!element) {
        return;
    }
    element->configureWithMessage(*this);
    std::lock_guard lock(elementsMutex_);
    // Decoding comes first so that an element added to a stored message lands after its stored
    // elements. The append goes into a new vector, which leaves a list that is already shared
    // unchanged.
    const auto& elements = decodedElements();
    auto next = elements ? std::make_shared<KSElementList>(*elements) : std::make_shared<KSElementList>();
    next->push_back(element);
    elements_ = std::move(next);
}

void KSChatMessage::updateElement(const KSElementPtr& element) {
    if (!element) {
        return;
    }
    std::lock_guard lock(elementsMutex_);
    // This call also fills elements_ from the archive, which the copy below relies on.
    if (!decodedElements()) {
        return;
    }
    auto next = std::make_shared<KSElementList>(*elements_);
    // The search runs from the end, so among equal ids the last one is replaced: with ids 7, 8, 7
    // the third element changes. Without a match the list stays as it was and the new element is
    // not configured.
    for (auto it = next->rbegin(); it != next->rend(); ++it) {
        if ((*it)->elementId() == element->elementId()) {
            *it = element;
            element->configureWithMessage(*this);
            elements_ = std::move(next);
            return;
        }
    }
}

void KSChatMessage::setElements(KSElementList elements) {
    // The pointers are used unchecked, so the list must hold no null; addContentElement, by
    // contrast, ignores one.
    for (const auto& element : elements) {
        element->configureWithMessage(*this);
    }
    std::lock_guard lock(elementsMutex_);
    // Without this, the next decodedElements call would replace the new list with the stored
    // elements.
    archivedElements_.clear();
    elements_ = std::make_shared<const KSElementList>(std::move(elements));
}

// Searches from the end like updateElement, so both pick the same element when ids repeat.
KSElementPtr KSChatMessage::getElementWithId(std::string_view elementId) const {
    const auto list = elements();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if ((*it)->elementId() == elementId) {
            return *it;
        }
    }
    return nullptr;
}

std::string KSChatMessage::summary() const {
    std::string text;
    // The parts are joined in element order with no separator: "ab" and "cd" give "abcd".
    for (const auto& element : elements()) {
        text += element->summary();
    }
    return text;
}

void KSChatMessage::setMsgKey(std::string value) {
    msgKey_ = std::move(value);
    // Elements carry their own copy of the key, so a key that changes later has to be passed on to
    // them.
    for (const auto& element : elements()) {
        element->setMsgKey(msgKey_);
    }
}

void KSChatMessage::setMessageState(uint32_t value) {
    // The message changes before its elements, so another thread can for a moment see the new
    // state here and the old one on an element.
    messageState_ = value;
    for (const auto& element : elements()) {
        element->setMessageState(value);
    }
}
