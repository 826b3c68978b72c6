#pragma once
// What the program assembly installs for photos: the photo viewer and the album screen. Other features reach the
// feature only through its routes (PhotosRoutes.h).
//
// Main thread, before the application launches; again after a test reset what it installed.

struct PhotosModule {
    static void install();
};
