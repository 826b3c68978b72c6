#pragma once
// The member's chat engine: the connection's control centre, the outgoing queue that writes through it (it
// takes back what a stopped client left on its way) and the facade the screens talk to, made by the member's
// session after the chat store and the chat list, and ended at sign-out: the connection closes for good, the
// queue stops (what it carried stays stored in state 1) and the facade hears no more of the chat core.

struct KSChatEngine {
    // Says how the session makes the engine (the chat feature does, at launch).
    static void provide();
};
