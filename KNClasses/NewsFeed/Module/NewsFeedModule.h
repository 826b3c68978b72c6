#pragma once
// What the program assembly installs for the feed screens: the feed, its comment list and detail, and the feed's
// comment tool bar. The main menu opens the feed by its name in the screen table.
//
// Main thread, before the application launches; again after a test reset what it installed.

#include "KCCommon/KCHookSlot.h"

#include <vector>

struct NewsFeedModule {
    static void install();
    // The comment list of a feed item that other features hold.
    static std::vector<KCHookSlotEntry> slots();
};
