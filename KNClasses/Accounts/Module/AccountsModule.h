#pragma once
// What the program assembly installs for sign-in and registration: their screens, and the shell's navigation
// and interfaces behind them. No other feature opens its screens; the shell reaches them through the
// accounts' own interfaces (KNAccountsHooks.h).
//
// Main thread, before the application launches; again after a test reset what it installed.

#include "KCCommon/KCHookSlot.h"

#include <vector>

struct AccountsModule {
    static void install();
    // The launch, when nobody is signed in and the login guide is to be the first screen: the pictures it shows
    // at once start decoding on a worker, so that the guide's first frame does not wait for them.
    static void readAheadLoginGuide();
    // The interfaces of the layers below that install() fills.
    static std::vector<KCHookSlotEntry> slots();
};
