#pragma once
// What the program assembly installs for the location-based groups: a group's page, the group tab's list, the
// recommended groups and the member's groups for other lists.
// Other features reach the feature only through its routes (GroupsRoutes.h).
//
// Main thread, before the application launches; again after a test reset what it installed.

#include "KCCommon/KCHookSlot.h"

#include <vector>

struct GroupsModule {
    static void install();
    // The member's groups for the friends list.
    static std::vector<KCHookSlotEntry> slots();
};
