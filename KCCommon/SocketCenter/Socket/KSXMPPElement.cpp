/*
 * Reads stanza attributes and children on demand and keeps no parsed result, so each getter walks
 * the shared node again. Header getters pass through lowered(), and the uid and domain getters
 * then cut its result with addressPart(). The child getters start from contentChild(), and
 * targetUidString() combines the type, both uids and the signed-in member's id. A view over a null
 * node reads as one without attributes or children.
 */
#include "KCCommon/SocketCenter/Socket/KSXMPPElement.h"

#include "KCCommon/KCMainUser.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <charconv>

// The text must be used up entirely: "12a" stops at the "a" and gives nothing, as do the empty
// text, a leading space or "+", and a number beyond 64 bits. A leading "-" is accepted.
std::optional<int64_t> KSXMPPHelper::int64Of(std::string_view text) {
    int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// None of the four factories looks at the node's name, so the caller must pick the view that fits
// the stanza.
KSXMPPMessage KSXMPPElement::messageFromElement(KSXMLNodePtr element) {
    return KSXMPPMessage(std::move(element));
}

KSXMPPIq KSXMPPElement::iqFromElement(KSXMLNodePtr element) {
    return KSXMPPIq(std::move(element));
}

KSXMPPPresence KSXMPPElement::presenceFromElement(KSXMLNodePtr element) {
    return KSXMPPPresence(std::move(element));
}

KSXMPPAck KSXMPPElement::ackFromElement(KSXMLNodePtr element) {
    return KSXMPPAck(std::move(element));
}

std::optional<std::string> KSXMPPElement::lowered(std::string_view attribute) const {
    if (!element_) {
        return std::nullopt;
    }
    auto value = element_->attributeStringValue(attribute);
    if (!value) {
        return std::nullopt;
    }
    // Ids, keys and types are ASCII: lowered in place, without a second string.
    for (char& c : *value) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            // ASCII letters before this byte are already lowered in place, which does not matter,
            // since lowering them again changes nothing.
            return base::text::toLower(*value);
        }
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return value;
}

// Index 0 is the id and 1 the domain without its resource: "7@host/web" gives "7" and "host". Any
// other index gives the empty text.
std::string KSXMPPElement::addressPart(const std::optional<std::string>& address, size_t index) {
    // Read in place: splitting into a list of strings cost more than the rest of a message's header together.
    if (!address) {
        return {};
    }
    const std::string_view text(*address);
    const size_t at = text.find('@');
    if (index == 0) {
        // Without an "@", find() gives npos and substr() keeps the whole text, so a bare id is
        // still an id.
        return std::string(text.substr(0, at));
    }
    if (index != 1 || at == std::string_view::npos) {
        return {};
    }
    std::string_view domain = text.substr(at + 1);
    // A second "@" ends the domain before the resource is cut: "7@a@b/c" gives "a".
    domain = domain.substr(0, domain.find('@'));
    return std::string(domain.substr(0, domain.find('/')));
}

// typeIsChat() and typeIsMuc() go through this override, so they also hold for the retry and self
// variants. An absent type equals none of the literals and stays absent.
std::optional<std::string> KSXMPPMessage::typeString() const {
    auto type = lowered("type");
    if (type == "chat_retry" || type == "chat_self") {
        return "chat";
    }
    if (type == "muc_retry" || type == "muc_self") {
        return "muc";
    }
    return type;
}

bool KSXMPPMessage::isLocalMock() const {
    const auto value = element() ? element()->attributeStringValue("localmock") : std::nullopt;
    // Compared as a number, so "01" counts as well as "1"; text that is no number compares
    // unequal.
    return value && KSXMPPHelper::int64Of(*value) == 1;
}

KSXMLNodePtr KSXMPPMessage::contentChild() const {
    if (!element()) {
        return nullptr;
    }
    // "body" in any letter case, compared without a lowered copy: no other letter lowers to these four.
    const auto isBody = [](std::string_view name) {
        constexpr std::string_view body = "body";
        return name.size() == body.size() && std::equal(name.begin(), name.end(), body.begin(), [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
               });
    };
    for (const auto& child : element()->children()) {
        // Only an element named "body" is passed over; a node with that name that is not an
        // element is still returned.
        if (!isBody(child->name()) || !child->isElement()) {
            return child;
        }
    }
    return nullptr;
}

std::string KSXMPPMessage::childNodeNameString() const {
    auto child = contentChild();
    return child ? base::text::toLower(child->name()) : std::string();
}

std::optional<std::string> KSXMPPMessage::childAttribute(std::string_view name) const {
    auto child = contentChild();
    if (!child) {
        return std::string();
    }
    auto value = child->attributeStringValue(name);
    if (!value) {
        return std::nullopt;
    }
    return base::text::toLower(*value);
}

std::optional<std::string> KSXMPPMessage::childNodeLocalIdString() const {
    return childAttribute("localid");
}

std::optional<std::string> KSXMPPMessage::childNodeTypeString() const {
    return childAttribute("type");
}

std::string KSXMPPMessage::childNodeXmlString() const {
    auto child = contentChild();
    return child ? child->KVXMLString() : std::string();
}

// Ids are compared as numbers, and one that is not a number matches nobody. For member 5, a
// message from 5 to 9 and one from 9 to 5 both give "9". The sender is tested first, so a message
// to oneself gives the member's own id.
std::string KSXMPPMessage::targetUidString() const {
    if (typeIsMuc()) {
        return toUidString();
    }
    const int64_t me = KCMainUser::sharedInstance()->identity()->userId.value_or(0);
    const std::string from = fromUidString();
    const std::string to = toUidString();
    if (KSXMPPHelper::int64Of(from) == me) {
        return to;
    }
    if (KSXMPPHelper::int64Of(to) == me) {
        return from;
    }
    return std::string();
}
