#pragma once
// What the program assembly installs for the hybrid pages: the page container, the product pages and the screens they
// open. Other features reach the feature only through its routes (TesselRoutes.h).
//
// Main thread, before the application launches; again after a test reset what it installed.

struct TesselModule {
    static void install();
};
