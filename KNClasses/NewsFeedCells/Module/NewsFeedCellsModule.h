#pragma once
// What the program assembly installs for the feed's kind cells and the introduction screens built on them.
// No other feature opens its screens.
//
// Main thread, before the application launches; again after a test reset what it installed.

struct NewsFeedCellsModule {
    static void install();
};
