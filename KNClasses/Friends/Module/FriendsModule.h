#pragma once
// What the program assembly installs for the friends and contacts: the own friends list behind the screen name
// "friends", and the address-book upload behind the shell's contacts (registration and the guide upload
// through it).
//
// Main thread, before the application launches; again after a test reset what it installed.

#include "KCCommon/KCHookSlot.h"

#include <vector>

struct FriendsModule {
    static void install();
    // The interfaces of the layers below that install() fills.
    static std::vector<KCHookSlotEntry> slots();
};
