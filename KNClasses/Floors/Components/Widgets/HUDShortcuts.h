#pragma once
// Short text messages in a heads-up display that hide themselves: results of invitations, requests and
// other one-line answers. The message sits at the centre of the screen, over the given view or the
// application's main window.
//
// Main thread only.

#include "platform/gfx/Geometry.h"
#include "platform/ui/HUD.h"

#include <optional>
#include <string>

struct HUDShortcuts {
    // Shows `text` ("出错啦～" when empty) and hides it after `delay` seconds (1 s when 0 or less). A frame of
    // zero width and height becomes the screen's width by 140.
    static ui::HUDPtr showHUDWithFrame(gfx::Rect frame, const ui::ViewPtr& view, const std::optional<std::string>& text,
                                       double delay);
    static ui::HUDPtr showHUDAddedTo(const ui::ViewPtr& view, const std::optional<std::string>& text, double delay);
    // A display placed the same way in the given mode, without text and not shown.
    static ui::HUDPtr makeHUDWithFrame(gfx::Rect frame, const ui::ViewPtr& view, ui::HUD::Mode mode);
};
