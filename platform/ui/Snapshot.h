#pragma once
// Pictures of what is on screen: the whole screen (every visible window by level, with the status bar), one
// window, or one view's subtree. They show the presentation values, so a snapshot taken between steps of an
// animation shows the frame of that moment. Layout runs first, as before a real frame.
//
// The drawing is Layer::renderInContext's (transforms, opacity, clipping, corner radii, borders, shadows,
// masks, contents images, drawRect), which screens use too.

#include "platform/gfx/Image.h"

#include <filesystem>

namespace ui {

class View;
class Window;

class Snapshot {
public:
    // Scale 0: the main screen's. nullptr when there is nothing to draw into (an empty size).
    static gfx::ImagePtr screen(double scale = 0);
    static gfx::ImagePtr window(const Window& window, double scale = 0);
    // The view's bounds.
    static gfx::ImagePtr view(const View& view, double scale = 0);

    // PNG bytes written atomically; false when the image is null or the file cannot be written.
    static bool writePng(const gfx::ImagePtr& image, const std::filesystem::path& file);
};

} // namespace ui
