/*
 * Both getters ask the user session for the service again on each call and keep no pointer of
 * their own between calls.
 */
#include "KNClasses/Chat/Home/KNChatHomeServices.h"

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"

std::shared_ptr<KSChatSessionService> KNChatHomeServices::sessions() {
    return KCUserSession::service<KSChatSessionService>();
}

std::shared_ptr<KNChatMucService> KNChatHomeServices::rooms() {
    return KCUserSession::service<KNChatMucService>();
}
