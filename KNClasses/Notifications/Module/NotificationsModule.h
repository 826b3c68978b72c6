#pragma once
// What the program assembly installs for notices: the notice fetch behind the shell and the chat connection.
// It extends the notifications the accounts and the chat installed, so it comes after them.
//
// Main thread, before the application launches; again after a test reset what it installed.

#include "KCCommon/KCHookSlot.h"

#include <vector>

struct NotificationsModule {
    static void install();
};
