#pragma once
// What the program assembly installs for the feed's kind cells and the introduction screens built on them:
// every kind cell in the feed cell factory under its class name, so the feed screens make and measure each
// kind's rows with its own cell. No other feature opens its screens.
//
// Main thread, before the application launches; again after a test reset what it installed.

#include <string_view>
#include <vector>

struct NewsFeedCellsModule {
    static void install();
    // The first kinds (status, photo, shared items, head, advert, page attention, check-in, social graphic)
    // alone, and the class names they go under.
    static void registerCells();
    static const std::vector<std::string_view>& cellClassNames();
    // The further kinds (album, activity, download, game, playing apps, shared check-in, blog, shared album and
    // photos) alone, and their class names.
    static void registerTailCells();
    static const std::vector<std::string_view>& tailCellClassNames();
};
