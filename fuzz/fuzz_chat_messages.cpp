// A message stanza from the network becomes a chat message of some kind: the factory must read any element
// into a message (never nothing), and the message's rich body and its elements' archive must come back the
// same through the compact form and the store's archive.
#include "KCCommon/SocketCenter/KSChatMessageFactory.h"
#include "KCCommon/SocketCenter/KSMessageContentElement.h"
#include "KCCommon/SocketCenter/Socket/KSXMPPElement.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto element = KSXMLNode::parseDocument(text);
    if (!element) {
        return 0;
    }
    const auto message = KSChatMessageFactory::messageWithXMPPMessage(KSXMPPMessage(element));
    if (!message) {
        std::abort();
    }
    (void)message->summary();
    (void)message->canCopy();
    (void)message->canForward();
    const std::string body = message->toXMPPElement()->KVXMLString();
    if (!KSXMLNode::parseDocument(body)) {
        std::abort();
    }
    const auto elements = message->elements();
    const auto archived = KSMessageContentElement::archiveElements(elements);
    const auto restored = KSMessageContentElement::unarchiveElements(archived);
    if (restored.size() != elements.size()) {
        std::abort();
    }
    for (size_t i = 0; i < restored.size(); ++i) {
        restored[i]->configureWithMessage(*message);
        if (restored[i]->elementId() != elements[i]->elementId() || restored[i]->summary() != elements[i]->summary()) {
            std::abort();
        }
    }
    return 0;
}
