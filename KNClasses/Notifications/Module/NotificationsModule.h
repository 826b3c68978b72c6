#pragma once
// What the program assembly installs for notices: the message centre under its screen name, the start-up
// chain's notice fetch and the notice types through the shell's notifications interface, and a fresh fetch
// whenever the chat connection announces a notice. Each extends the interface installed before it (the push
// registration of the accounts, the chat strip), so it comes after them.
//
// Main thread, before the application launches; again after a test reset what it installed.

#include "KCCommon/KCHookSlot.h"

#include <vector>

struct NotificationsModule {
    static void install();
};
