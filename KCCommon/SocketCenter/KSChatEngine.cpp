/*
 * Registers with KCUserSession a make function and an end function for each of three chat parts.
 * The makers pull their collaborators out of the same session, so KSMessageService and
 * KSChatSessionService have to be obtainable from it too.
 */
#include "KCCommon/SocketCenter/KSChatEngine.h"

#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatMessageOutQueue.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"

#include "KCCommon/KCUserSession.h"

void KSChatEngine::provide() {
    KCUserSession::provide<KSNetControlCenter>(
        [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext>) { return KSNetControlCenter::create(); },
        [](KSNetControlCenter& centre) { centre.end(); });
    KCUserSession::provide<KSChatMessageOutQueue>(
        [](KCUserSession& session, std::shared_ptr<KSQueuedPersistenceContext>) {
            auto queue =
                KSChatMessageOutQueue::create(session.get<KSNetControlCenter>(), session.get<KSMessageService>());
            // Runs before the queue is returned, so whatever gets the queue from the session gets
            // one on which the restore has already been called.
            queue->restorePendingMessages();
            return queue;
        },
        [](KSChatMessageOutQueue& queue) { queue.stop(); });
    KCUserSession::provide<KSChatController>(
        [](KCUserSession& session, std::shared_ptr<KSQueuedPersistenceContext>) {
            return KSChatController::create(session.get<KSNetControlCenter>(), session.get<KSChatMessageOutQueue>(),
                                            session.get<KSMessageService>(), session.get<KSChatSessionService>());
        },
        [](KSChatController& controller) { controller.end(); });
}
