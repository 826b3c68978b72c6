#pragma once
// Typed views on one stanza of the chat stream: the element itself is shared, not copied, so a view keeps
// all of its attributes, children and namespaces. Ids, keys and types read from attributes are lower-cased
// (display names are not); an absent
// attribute gives no text, while the address and content-child readers give the empty text instead.
//
// Addresses are "<id>@<domain>[/<resource>]"; the id is the part before the first "@".
//
// Views are read-only and may be read from several queues at once.

#include "KCCommon/SocketCenter/Socket/KSXMLNode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class KSXMPPMessage;
class KSXMPPIq;
class KSXMPPPresence;
class KSXMPPAck;

class KSXMPPElement {
public:
    explicit KSXMPPElement(KSXMLNodePtr element) : element_(std::move(element)) {}
    virtual ~KSXMPPElement() = default;

    static KSXMPPMessage messageFromElement(KSXMLNodePtr element);
    static KSXMPPIq iqFromElement(KSXMLNodePtr element);
    static KSXMPPPresence presenceFromElement(KSXMLNodePtr element);
    static KSXMPPAck ackFromElement(KSXMLNodePtr element);

    const KSXMLNodePtr& element() const { return element_; }

    std::optional<std::string> toString() const { return lowered("to"); }
    std::optional<std::string> fromString() const { return lowered("from"); }
    virtual std::optional<std::string> typeString() const { return lowered("type"); }
    std::string toUidString() const { return addressPart(toString(), 0); }
    std::string fromUidString() const { return addressPart(fromString(), 0); }
    std::string toDomainString() const { return addressPart(toString(), 1); }
    std::string fromDomainString() const { return addressPart(fromString(), 1); }

protected:
    // The attribute's text in lower case; nothing when absent.
    std::optional<std::string> lowered(std::string_view attribute) const;
    // The attribute's text as written; nothing when absent.
    std::optional<std::string> attribute(std::string_view name) const {
        return element_ ? element_->attributeStringValue(name) : std::nullopt;
    }
    static std::string addressPart(const std::optional<std::string>& address, size_t index);

private:
    KSXMLNodePtr element_;
};

class KSXMPPMessage : public KSXMPPElement {
public:
    using KSXMPPElement::KSXMPPElement;

    // A display name keeps its letter case.
    std::optional<std::string> fnameString() const { return attribute("fname"); }
    std::optional<std::string> timeString() const { return lowered("time"); }
    std::optional<std::string> msgkeyString() const { return lowered("msgkey"); }
    std::optional<std::string> lastMsgKeyString() const { return lowered("last_msgkey"); }
    std::optional<std::string> retryString() const { return lowered("retry"); }
    // "chat_retry" and "chat_self" read as "chat", "muc_retry" and "muc_self" as "muc".
    std::optional<std::string> typeString() const override;
    bool typeIsChat() const { return typeString() == std::optional<std::string>("chat"); }
    bool typeIsMuc() const { return typeString() == std::optional<std::string>("muc"); }
    // "localmock" read as a number is 1.
    bool isLocalMock() const;

    // The first child whose name is not "body" (text nodes count); nullptr when there is none.
    KSXMLNodePtr contentChild() const;
    std::string childNodeNameString() const;
    // Nothing when the content child lacks the attribute; the empty text when there is no content child.
    std::optional<std::string> childNodeLocalIdString() const;
    std::optional<std::string> childNodeTypeString() const;
    std::string childNodeXmlString() const;
    // The conversation partner: the room of a group message, else whichever side is not the signed-in
    // member; the empty text for a message between two others.
    std::string targetUidString() const;

private:
    std::optional<std::string> childAttribute(std::string_view name) const;
};

class KSXMPPIq : public KSXMPPElement {
public:
    using KSXMPPElement::KSXMPPElement;
};

class KSXMPPPresence : public KSXMPPElement {
public:
    using KSXMPPElement::KSXMPPElement;
};

class KSXMPPAck : public KSXMPPElement {
public:
    using KSXMPPElement::KSXMPPElement;
};

// Class-only helpers of the stanza processors.
struct KSXMPPHelper {
    // A whole decimal id or key; nothing for any other text.
    static std::optional<int64_t> int64Of(std::string_view text);
    // The partner of a session notice: the sender, whatever the type.
    static std::string getSnTargetUid(std::string_view type, std::string_view fromUid, std::string_view toUid) {
        (void)type;
        (void)toUid;
        return std::string(fromUid);
    }
};
