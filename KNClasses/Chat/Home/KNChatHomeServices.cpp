#include "KNClasses/Chat/Home/KNChatHomeServices.h"

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Shell/KSAppContext.h"

#include "KCCommon/SocketCenter/KSChatCoreHooks.h"

std::shared_ptr<KSChatSessionService> KNChatHomeServices::sessions() {
    return KSChatUserServices::sessions();
}

std::shared_ptr<KNChatMucService> KNChatHomeServices::rooms() {
    return KSAppContext::shareAppContext()->userService<KNChatMucService>(KSAppContext::kChatMucService);
}
