#pragma once
// The signed-in member's rooms, as the chat feature provides them, with the (unconnected) chat engine their
// questions go through: for chat fixtures whose screens read the rooms. A member of the fixture, so that it is
// said before the fixture signs anyone in.

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatEngine.h"
#include "core/Persistence/KSQueuedPersistenceContext.h"

#include <memory>

namespace chathometest {

struct MemberRooms {
    MemberRooms() {
        KCUserSession::provide<KNChatMucService>(
            [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
                return std::make_shared<KNChatMucService>(std::move(database));
            });
        KSChatEngine::provide();
    }
};

} // namespace chathometest
