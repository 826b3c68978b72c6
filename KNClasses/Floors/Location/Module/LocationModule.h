#pragma once
// What the program assembly installs for the location layer: the start-up's pre-location through the shared
// location cache.
//
// Main thread, before the application launches; again after a test reset what it installed.

struct LocationModule {
    static void install();
};
