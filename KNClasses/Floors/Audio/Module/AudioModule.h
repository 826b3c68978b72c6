#pragma once
// What the program assembly installs for voice: the voice file cache (the publish posts' voice store), the
// launch hook that gives the audio manager its default players and recorder, and the feed voices' part of the
// shell's cache count and clean-up. Installed after the hybrid pages' hooks, which it extends. No other feature
// opens its screens.
//
// Main thread, before the application launches; again after a test reset what it installed.

#include "KCCommon/KCHookSlot.h"

#include <vector>

struct AudioModule {
    static void install();
    // The interfaces of the layers below that install() fills.
    static std::vector<KCHookSlotEntry> slots();
};
