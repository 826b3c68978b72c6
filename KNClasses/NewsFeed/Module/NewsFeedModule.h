#pragma once
// What the program assembly installs for the feed screens: the feed, its comment list and detail, and the feed's
// comment tool bar. The main menu opens the feed by its name in the screen table.
//
// Main thread, before the application launches; again after a test reset what it installed.

struct NewsFeedModule {
    static void install();
};
