#pragma once
// What the program assembly installs for the homes: a member's and a public page's home, the places list, the
// member records' loader and where a member named in rich text leads. Other features reach the feature only
// through its routes (HomeRoutes.h).
//
// Main thread, before the application launches; again after a test reset what it installed.

#include "KCCommon/KCHookSlot.h"

#include <vector>

struct HomeModule {
    static void install();
    // The homes' screen classes in the screen registry, so that "userhome" (the main menu's head, links to a
    // member) opens the native home.
    static void registerScreens();
    // The interfaces of the layers below that install() fills.
    static std::vector<KCHookSlotEntry> slots();
};
