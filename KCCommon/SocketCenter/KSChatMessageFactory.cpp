/*
 * Turns a stanza or a stored kind name into a message by asking an ordered list of prototype
 * messages, one for each registered kind. A lookup takes the current list under the mutex and
 * walks it after the lock is released. Registering copies the list, appends to the copy and swaps
 * it in, so a walk already under way finishes on the old list. Order decides the result: the first
 * kind that answers wins, and added kinds come after the built-in ones.
 */
#include "KCCommon/SocketCenter/KSChatMessageFactory.h"

#include "KCCommon/SocketCenter/KSChatMessageKinds.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <mutex>

namespace {

struct Registry {
    using Kinds = std::vector<std::shared_ptr<const KSChatMessage>>;

    // Guards the pointer below, not the list behind it, which is const and needs no lock to read.
    std::mutex mutex;
    // Replaced whole when a kind is added: a reader takes the list with one count, where copying it took one for
    // every kind, for every message read.
    std::shared_ptr<const Kinds> kinds;

    Registry() {
        // KSChatUnknownMessage is left out because it accepts every stanza: kinds placed after it
        // would never be asked. Its name "unknown" is therefore not found by classForIdentifier
        // unless it is registered.
        kinds = std::make_shared<const Kinds>(Kinds{std::make_shared<KSChatDialogueMessage>(),
                                                    std::make_shared<KSChatBigEmotionMessage>(),
                                                    std::make_shared<KSChatInfoMessage>(),
                                                    std::make_shared<KSChatSecretMessage>(),
                                                    std::make_shared<KSChatReadSecretMessage>(),
                                                    std::make_shared<KSChatSecretCaptureScreenMessage>(),
                                                    std::make_shared<KSChatGroupInvitationMessage>(),
                                                    std::make_shared<KSChatNameCardMessage>(),
                                                    std::make_shared<KSChatLocationMessage>(),
                                                    std::make_shared<KSChatNewsFeedMessage>()});
    }

    std::shared_ptr<const Kinds> snapshot() {
        std::lock_guard lock(mutex);
        return kinds;
    }
};

Registry& registry() {
    static base::NoDestructor<Registry> instance;
    static const base::ResetRegistry::Registration reset("KSChatMessageFactory", [] {
        // The list is built in a temporary Registry before the lock is taken, and the shared
        // pointer keeps it alive once that Registry is gone. A reset drops the kinds added by
        // registerMessageClass.
        auto builtIn = Registry().snapshot();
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
    // Held from the copy to the swap, so two registrations at the same time cannot lose one kind.
    // Calling snapshot() in here would lock the same mutex twice.
    std::lock_guard lock(registry().mutex);
    auto kinds = std::make_shared<Registry::Kinds>(*registry().kinds);
    kinds->push_back(std::move(prototype));
    registry().kinds = std::move(kinds);
}

std::shared_ptr<KSChatMessage> KSChatMessageFactory::messageWithXMPPMessage(const KSXMPPMessage& stanza) {
    const auto kinds = registry().snapshot();
    for (const auto& kind : *kinds) {
        if (auto message = kind->messageWithXMPPMessage(stanza)) {
            return message;
        }
    }
    // Reached only when every registered kind returned nullptr; this one always builds a message.
    return KSChatUnknownMessage().messageWithXMPPMessage(stanza);
}

std::shared_ptr<KSChatMessage> KSChatMessageFactory::classForIdentifier(std::string_view identifier) {
    const auto kinds = registry().snapshot();
    for (const auto& kind : *kinds) {
        // With two kinds under one name, the one registered later is never reached here, though
        // classNames lists both.
        if (kind->classIdentifier() == identifier) {
            return kind->makeEmpty();
        }
    }
    return nullptr;
}

std::vector<std::string> KSChatMessageFactory::classNames() {
    std::vector<std::string> names;
    const auto kinds = registry().snapshot();
    for (const auto& kind : *kinds) {
        names.emplace_back(kind->classIdentifier());
    }
    return names;
}
