#pragma once
// What the program assembly installs for the places: the place picker and the quick check-in chooser by their
// class names, the create form under its route, the category list and the watermark editor's place list.
// Other features reach them only through PlacesRoutes.h.
//
// Main thread, before the application launches; again after a test reset what it installed.

#include "KCCommon/KCHookSlot.h"

#include <vector>

struct PlacesModule {
    static void install();
    // The interfaces of the layers below that install() fills.
    static std::vector<KCHookSlotEntry> slots();
};
