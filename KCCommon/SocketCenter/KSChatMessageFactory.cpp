#include "KCCommon/SocketCenter/KSChatMessageFactory.h"

#include "KCCommon/SocketCenter/KSChatMessageKinds.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<const KSChatMessage>> kinds;

    Registry() {
        kinds = {std::make_shared<KSChatDialogueMessage>(),
                 std::make_shared<KSChatBigEmotionMessage>(),
                 std::make_shared<KSChatInfoMessage>(),
                 std::make_shared<KSChatSecretMessage>(),
                 std::make_shared<KSChatReadSecretMessage>(),
                 std::make_shared<KSChatSecretCaptureScreenMessage>(),
                 std::make_shared<KSChatGroupInvitationMessage>(),
                 std::make_shared<KSChatNameCardMessage>(),
                 std::make_shared<KSChatLocationMessage>(),
                 std::make_shared<KSChatNewsFeedMessage>()};
    }

    std::vector<std::shared_ptr<const KSChatMessage>> snapshot() {
        std::lock_guard lock(mutex);
        return kinds;
    }
};

Registry& registry() {
    static base::NoDestructor<Registry> instance;
    static const base::ResetRegistry::Registration reset("KSChatMessageFactory", [] {
        std::vector<std::shared_ptr<const KSChatMessage>> builtIn = Registry().snapshot();
        std::lock_guard lock(instance->mutex);
        instance->kinds = std::move(builtIn);
    });
    return *instance;
}

} // namespace

void KSChatMessageFactory::registerMessageClass(std::shared_ptr<const KSChatMessage> prototype) {
    if (!prototype) {
        return;
    }
    std::lock_guard lock(registry().mutex);
    registry().kinds.push_back(std::move(prototype));
}

std::shared_ptr<KSChatMessage> KSChatMessageFactory::messageWithXMPPMessage(const KSXMPPMessage& stanza) {
    for (const auto& kind : registry().snapshot()) {
        if (auto message = kind->messageWithXMPPMessage(stanza)) {
            return message;
        }
    }
    return KSChatUnknownMessage().messageWithXMPPMessage(stanza);
}

std::shared_ptr<KSChatMessage> KSChatMessageFactory::classForIdentifier(std::string_view identifier) {
    for (const auto& kind : registry().snapshot()) {
        if (kind->classIdentifier() == identifier) {
            return kind->makeEmpty();
        }
    }
    return nullptr;
}

std::vector<std::string> KSChatMessageFactory::classNames() {
    std::vector<std::string> names;
    for (const auto& kind : registry().snapshot()) {
        names.emplace_back(kind->classIdentifier());
    }
    return names;
}
