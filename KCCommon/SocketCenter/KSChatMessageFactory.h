#pragma once
// The ordered registry of message kinds: a stanza is read by the first kind that recognises it (else by the
// fallback kind, so the factory always gives a message), and a stored row's kind is found by its name.
//
// Kinds are registered once when the factory is first used; afterwards it is only read, from any thread.

#include "KCCommon/SocketCenter/KSChatMessage.h"

#include <string_view>
#include <vector>

class KSChatMessageFactory {
public:
    // Appends a kind (no check for duplicates).
    static void registerMessageClass(std::shared_ptr<const KSChatMessage> prototype);
    static std::shared_ptr<KSChatMessage> messageWithXMPPMessage(const KSXMPPMessage& stanza);
    // A new empty message of the first kind stored under the name; nullptr for none.
    static std::shared_ptr<KSChatMessage> classForIdentifier(std::string_view identifier);
    static std::vector<std::string> classNames();
};
