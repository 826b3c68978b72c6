#pragma once
// The window that alerts and action sheets show in: above every other window (alert level), over a dimming
// view that covers the screen. Panels stack in the order they were added; only the top one is seen and takes
// touches, and removing it brings back the one below. The window exists only while a panel shows: it becomes
// the key window when it appears and gives the key role back to the window that had it when it goes.
//
// The panels animate themselves; the dimming follows inside their animation blocks (setDimmed).
//
// Main thread only.

#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace ui {

class Window;

class AlertWindow {
public:
    // Alpha of the black dimming behind the panels.
    static constexpr double kDimmingAlpha = 0.4;

    // Puts `panel` on top. A window that was not showing appears, with the dimming clear (setDimmed(true)
    // fades it in).
    static void add(const ViewPtr& panel);
    // Takes `panel` off; after the last one the window goes.
    static void remove(const View& panel);
    // The dimming on or off; animates inside an animation block.
    static void setDimmed(bool dimmed);
    // Panels bottom to top.
    static std::vector<ViewPtr> panels();
    // The window while a panel shows, else nullptr.
    static std::shared_ptr<Window> window();

    // Test fixtures: every panel and the window go, without calls to anyone.
    static void resetForTesting();
};

} // namespace ui
