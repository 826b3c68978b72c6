#pragma once
// The chat's own threads let finish, then the main loop run until idle: what a conversation test waits for
// between a step and its check.

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/Socket/Core/KSXMPPCore.h"
#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"

#include "platform/base/RunLoop.h"

namespace dialoguetest {

inline void settleChat() {
    KSAsycSocket::sharedInstance()->delegateQueue().drain();
    KSXMPPCore::sharedInstance()->drain();
    if (const auto member = KCUserSession::current()) {
        member->chatController().messageQueue().drain();
        member->chatSessions().drain();
    }
    base::RunLoop::main().runUntilIdle();
}

} // namespace dialoguetest
