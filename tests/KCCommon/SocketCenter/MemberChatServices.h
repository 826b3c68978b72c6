#pragma once
// The signed-in member's chat services as the chat feature makes them at launch, for test programs that do not
// install it: the chat store and the chat list on the member's databases, and with the engine the connection's
// control centre, the outgoing queue and the facade over them.

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatEngine.h"
#include "KCCommon/SocketCenter/KSChatMessageOutQueue.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "core/Persistence/KSQueuedPersistenceContext.h"

#include <memory>
#include <vector>

namespace testsupport {

inline void provideChatStore() {
    KCUserSession::provide<KSMessageService>([](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
        return std::make_shared<KSMessageService>(
            std::move(database), std::vector<const KSPersistenceClass*>{&KSChatMessageOutObject::recordClass()});
    });
    KCUserSession::provide<KSChatSessionService>(
        [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
            auto sessions = std::make_shared<KSChatSessionService>(std::move(database));
            sessions->start();
            return sessions;
        });
}

inline void provideChatEngine() {
    provideChatStore();
    KSChatEngine::provide();
}

} // namespace testsupport
