/*
 * Supplies the element readers of the message kinds and the stanza reading of those that do not
 * fit the common pattern. A kind that only lists readers relies on the inherited readAsKind, which
 * matches the rich body type and tries the readers on each child. Notices are recognised by the
 * name of the stanza's child, secret photo reports add a state to what readAsKind built, and the
 * fallback kind accepts any stanza and makes one text of it. The policy checks and photo getters
 * work on the finished element list by testing each element's class.
 */
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSPrivatePhotoElements.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "KCCommon/SocketCenter/Socket/KSXMPPElement.h"

std::vector<KSElementReader> KSChatDialogueMessage::supportedElementClasses() const {
    return {&KSTextElement::elementWithXMPPElement, &KSAudioElement::elementWithXMPPElement,
            &KSPhotoElement::elementWithXMPPElement};
}

// A message with no elements counts as copyable, since nothing in it is a voice or a photo.
bool KSChatDialogueMessage::canCopy() const {
    for (const auto& element : elements()) {
        if (std::dynamic_pointer_cast<KSAudioElement>(element) || std::dynamic_pointer_cast<KSPhotoElement>(element)) {
            return false;
        }
    }
    return true;
}

bool KSChatDialogueMessage::canForward() const {
    const auto list = elements();
    // With at most one element, the last is also the only one, so testing it is enough: a single
    // photo passes, a single voice does not, and two texts fail on the count.
    return list.size() <= 1 && !std::dynamic_pointer_cast<KSAudioElement>(lastElement());
}

std::vector<std::shared_ptr<KSPhotoElement>> KSChatDialogueMessage::getAllPhotoElements() const {
    std::vector<std::shared_ptr<KSPhotoElement>> photos;
    for (const auto& element : elements()) {
        if (auto photo = std::dynamic_pointer_cast<KSPhotoElement>(element)) {
            // The pointers refer to the message's own elements, so a change made through them
            // shows in the message.
            photos.push_back(std::move(photo));
        }
    }
    return photos;
}

std::vector<KSElementReader> KSChatBigEmotionMessage::supportedElementClasses() const {
    return {&KSGifEmotionElement::elementWithXMPPElement};
}

std::vector<KSElementReader> KSChatInfoMessage::supportedElementClasses() const {
    return {&KSInfoElement::elementWithXMPPElement};
}

// This kind has no rich body type, so readAsKind would refuse every stanza; the child's name
// decides instead.
std::shared_ptr<KSChatMessage> KSChatInfoMessage::messageWithXMPPMessage(const KSXMPPMessage& stanza) const {
    const std::string name = stanza.childNodeNameString();
    if (name != "info" && name != "error" && name != "alert") {
        return nullptr;
    }
    // The exact name: a notice child in other letter case is not a notice.
    const auto child = stanza.element() ? stanza.element()->elementForName(name) : nullptr;
    if (!child) {
        return nullptr;
    }
    auto message = std::make_shared<KSChatInfoMessage>();
    message->initWithXMPPMessage(stanza);
    // The readers get the notice child itself, not its children as in readAsKind. If none takes
    // it, the message is still returned, with its header only.
    for (const auto& read : message->supportedElementClasses()) {
        if (auto element = read(*child)) {
            message->addContentElement(element);
            break;
        }
    }
    return message;
}

// The names differ by use: a stanza is matched by the type "icard", while a stored row is found by
// "name_card".
std::vector<KSElementReader> KSChatNameCardMessage::supportedElementClasses() const {
    return {&KSNameCardElement::elementWithXMPPElement};
}

std::shared_ptr<KSChatMessage> KSChatUnknownMessage::messageWithXMPPMessage(const KSXMPPMessage& stanza) const {
    auto message = std::make_shared<KSChatUnknownMessage>();
    message->initWithXMPPMessage(stanza);
    auto text = std::make_shared<KSTextElement>();
    text->initWithChatMessage(*message);
    text->resetAttributes();
    // The fixed notice stands unless a non-empty substitute text is found below.
    std::string body(KSTextElement::kUnsupportedText);
    KSXMLNodePtr lastBody;
    if (stanza.element()) {
        for (const auto& child : stanza.element()->children()) {
            if (child->isElement() && child->name() == "body") {
                // Each match overwrites the one before, so the last body counts. If the first body
                // has type "text" and the second another type, the fixed notice is used.
                lastBody = child;
            }
        }
    }
    if (lastBody && lastBody->attributeStringValue("type") == std::optional<std::string>("text")) {
        KSXMLNodePtr lastText;
        for (const auto& child : lastBody->children()) {
            if (child->isElement() && child->name() == "text") {
                lastText = child;
            }
        }
        // An empty text element is passed over, so it cannot blank out the notice.
        if (lastText && !lastText->stringValue().empty()) {
            body = lastText->stringValue();
        }
    }
    text->setText(body);
    message->addContentElement(text);
    return message;
}

std::vector<KSElementReader> KSChatSecretMessage::supportedElementClasses() const {
    return {&KSPrivatePhotoElement::elementWithXMPPElement};
}

std::vector<std::shared_ptr<KSPrivatePhotoElement>> KSChatSecretMessage::allPrivatePhotoElements() const {
    std::vector<std::shared_ptr<KSPrivatePhotoElement>> photos;
    for (const auto& element : elements()) {
        if (auto photo = std::dynamic_pointer_cast<KSPrivatePhotoElement>(element)) {
            photos.push_back(std::move(photo));
        }
    }
    return photos;
}

// Replaces the private photo reader of the parent kind instead of adding to it; the screen capture
// kind inherits this list.
std::vector<KSElementReader> KSChatReadSecretMessage::supportedElementClasses() const {
    return {&KSPrivatePhotoReadStateElement::elementWithXMPPElement};
}

std::shared_ptr<KSChatMessage> KSChatReadSecretMessage::messageWithXMPPMessage(const KSXMPPMessage& stanza) const {
    // Passing *this makes the type, the empty message and the state below follow the actual kind.
    // The screen capture kind thus runs this same code, matches its own type and reports 3 instead
    // of 2.
    auto message = readAsKind(*this, stanza);
    if (message) {
        // The report is the same object that the message's list holds, so setting the state on it
        // is enough. If no report was read, the message is returned without one.
        if (auto report = message->lastElementAs<KSPrivatePhotoReadStateElement>()) {
            report->setPrivatePhotoState(reportedState());
        }
    }
    return message;
}

std::vector<KSElementReader> KSChatLocationMessage::supportedElementClasses() const {
    return {&KSLocationElement::elementWithXMPPElement};
}

std::vector<KSElementReader> KSChatNewsFeedMessage::supportedElementClasses() const {
    return {&KSNewsFeedStatusElement::elementWithXMPPElement};
}

// Tried on the children of a body of type "invitetogroup"; a child it does not recognise is left
// out of the message.
std::vector<KSElementReader> KSChatGroupInvitationMessage::supportedElementClasses() const {
    return {&KSGroupInvitationElement::elementWithXMPPElement};
}
