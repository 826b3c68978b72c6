#pragma once
// What publishing gives the running program: the publisher's screen class in the screen registry, so that the
// names "publisher" and "publishblog" open it, and the location cache that posts with a place report to.
//
// Main thread, at launch before the named screens are bound.

struct KNPublishingWiring {
    static void install();
};
