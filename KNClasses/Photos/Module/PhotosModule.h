#pragma once
// What the program assembly installs for photos: the photo viewer and the album screen, the photo editor's way
// to the people-tag editor and the watermark editor's photo page. Other features reach the feature only through
// its routes (PhotosRoutes.h).
//
// Main thread, before the application launches; again after a test reset what it installed.

#include "KCCommon/KCHookSlot.h"

#include <vector>

struct PhotosModule {
    static void install();
    // The photo viewer and the album screen in the screen registry, so that the names "photo" and "album" open
    // them and hybrid pages open the viewer over their pictures.
    static void registerViewers();
    // The interfaces of the layers below that install() fills.
    static std::vector<KCHookSlotEntry> slots();
};
