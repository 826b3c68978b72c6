/*
 * Places a heads-up display on a host view and, for text messages, shows it and schedules its
 * hiding. Both show methods end in makeHUDWithFrame, which checks the thread, picks the host and
 * sets the display to leave its superview when hidden. A caller of makeHUDWithFrame has to show
 * and hide the result itself.
 */
#include "KNClasses/Floors/Components/Widgets/HUDShortcuts.h"

#include "platform/base/MainThread.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kDefaultHeight = 140;

ui::ViewPtr hostView(const ui::ViewPtr& view) {
    if (view) {
        return view;
    }
    // The main window: the top-most visible window of the normal level.
    ui::ViewPtr host;
    // Runs through the whole list without stopping, so the last window of the normal level wins.
    // The result is null when there is none.
    for (const auto& window : ui::Application::sharedInstance().windows()) {
        if (window->windowLevel() == ui::kWindowLevelNormal) {
            host = window;
        }
    }
    return host;
}

} // namespace

ui::HUDPtr HUDShortcuts::makeHUDWithFrame(gfx::Rect frame, const ui::ViewPtr& view, ui::HUD::Mode mode) {
    base::assertMainThread();
    const gfx::Rect screen = gfx::Screen::bounds();
    if (frame.size.width == 0 && frame.size.height == 0) {
        frame = gfx::Rect(0, 0, screen.size.width, kDefaultHeight);
    }
    auto hud = ui::HUD::create(frame);
    // Overrides the origin of the given frame; only its size counts.
    hud->setCenter(gfx::Point(screen.size.width / 2, screen.size.height / 2));
    // Without a host the display is still returned, but it belongs to no view.
    if (auto host = hostView(view)) {
        host->addSubview(hud);
    }
    hud->setMode(mode);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->setAdjustBoundsOrientationed(false);
    return hud;
}

ui::HUDPtr HUDShortcuts::showHUDWithFrame(gfx::Rect frame, const ui::ViewPtr& view,
                                          const std::optional<std::string>& text, double delay) {
    auto hud = makeHUDWithFrame(frame, view, ui::HUD::Mode::Text);
    hud->setLabelText(text && !text->empty() ? *text : "出错啦～");
    hud->show(true);
    hud->hide(true, delay > 0 ? delay : 1.0);
    return hud;
}

ui::HUDPtr HUDShortcuts::showHUDAddedTo(const ui::ViewPtr& view, const std::optional<std::string>& text, double delay) {
    return showHUDWithFrame(gfx::Rect(0, 0, gfx::Screen::size().width, kDefaultHeight), view, text, delay);
}
