#pragma once
// What the program assembly installs for the location-based groups: a group's page, the group tab's list and the
// recommended groups.
// Other features reach the feature only through its routes (GroupsRoutes.h).
//
// Main thread, before the application launches; again after a test reset what it installed.

struct GroupsModule {
    static void install();
};
