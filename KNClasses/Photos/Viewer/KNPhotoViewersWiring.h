#pragma once
// What the photo screens give the running program: the photo viewer and the album screen in the screen
// registry, so that the names "photo" and "album" open them and hybrid pages open the viewer over their
// pictures.
//
// Main thread, at launch before the named screens are bound.

struct KNPhotoViewersWiring {
    static void install();
};
