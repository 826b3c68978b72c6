#pragma once
// What the program assembly installs for sign-in and registration: their screens, and the shell's navigation
// and interfaces behind them. No other feature opens its screens; the shell reaches them through the
// accounts' own interfaces (KNAccountsWiring.h).
//
// Main thread, before the application launches; again after a test reset what it installed.

#include "KCCommon/KCHookSlot.h"

#include <vector>

struct AccountsModule {
    static void install();
    // The interfaces of the layers below that install() fills.
    static std::vector<KCHookSlotEntry> slots();
};
