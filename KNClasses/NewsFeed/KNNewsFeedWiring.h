#pragma once
// What the program assembly installs of the feed screens: their screen classes, by the names the screen
// registry routes to.

struct KNNewsFeedWiring {
    static void install();
};
