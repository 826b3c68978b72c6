#pragma once
// What the program assembly installs for chat: the talk list, conversations, rooms, the discussion groups' screens
// and the chat core's services. Other features reach the feature only through its routes (ChatRoutes.h).
//
// Main thread, before the application launches; again after a test reset what it installed.

#include "KCCommon/KCHookSlot.h"

#include <vector>

struct ChatModule {
    static void install();
    // The interfaces of the layers below that install() fills.
    static std::vector<KCHookSlotEntry> slots();
};
