#pragma once
// The signed-in member's services that the chat home reads: the session list and the room store. Each is
// nullptr while nobody is signed in.

#include <memory>

class KSChatSessionService;
class KNChatMucService;

struct KNChatHomeServices {
    static std::shared_ptr<KSChatSessionService> sessions();
    static std::shared_ptr<KNChatMucService> rooms();
};
