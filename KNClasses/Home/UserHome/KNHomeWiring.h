#pragma once
// What the user homes give the running program: the native home's screen class in the screen registry, so
// that the name "userhome" (the main menu's head, links to a member) opens it, and the feed cells its
// timelines show.
//
// Main thread, at launch before the named screens are bound.

struct KNHomeWiring {
    static void install();
};
