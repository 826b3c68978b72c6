#pragma once
// What the program assembly installs for the places: the place picker and the quick check-in chooser by their
// class names, the create form under its route and the category list.
// Other features reach them only through PlacesRoutes.h.
//
// Main thread, before the application launches; again after a test reset what it installed.

struct PlacesModule {
    static void install();
};
