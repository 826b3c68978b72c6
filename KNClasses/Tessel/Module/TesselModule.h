#pragma once
// What the program assembly installs for the hybrid pages: the page container, the product pages and the screens they
// open. Other features reach the feature only through its routes (TesselRoutes.h).
//
// Main thread, before the application launches; again after a test reset what it installed.

struct TesselModule {
    // The page and plug-in classes, then the shell's page hooks (the page cache's map and files, the web view's
    // agent and the sites it may show).
    static void install();
    // The page and plug-in classes alone (by name for the URL map and the screen registry); safe to call again.
    static void registerClasses();
};
