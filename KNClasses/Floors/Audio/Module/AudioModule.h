#pragma once
// What the program assembly installs for voice: the audio engine behind the shell, and the voice files' store.
// No other feature opens its screens.
//
// Main thread, before the application launches; again after a test reset what it installed.

#include "KCCommon/KCHookSlot.h"

#include <vector>

struct AudioModule {
    static void install();
    // The interfaces of the layers below that install() fills.
    static std::vector<KCHookSlotEntry> slots();
};
