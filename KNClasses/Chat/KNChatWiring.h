#pragma once
// What the program assembly installs of the chat: the stanza core on the chat socket and the dictionary road
// of group and block-stranger replies, the start-up chain's chat step and presences, the member's message
// store and session list as per-user services (with the chat sign-out steps when they go), the adapters
// through which the per-user store and the chat core reach them, the emoticon markup of chat texts and the
// chat notice strip.

#include <memory>

class KNChatNotifyWindow;

struct KNChatWiring {
    static void install();
    // The chat notice strip of the installed notices (made on first use); nullptr under other notices.
    static std::shared_ptr<KNChatNotifyWindow> noticeStrip();
};
