/*
 * Keeps one shared window for a stack of panels, made by the first add and dropped by the last
 * remove. The window, its dimming view and the panel list live in a single state object, replaced
 * as a whole when the stack empties, so they come and go together.
 */
#include "platform/ui/AlertWindow.h"

#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {

struct AlertWindowState {
    std::shared_ptr<Window> window;
    ViewPtr dimming;
    std::vector<ViewPtr> panels;
    // Weak, so that an alert doesn't keep a window alive that its owner has let go.
    std::weak_ptr<Window> previousKey;
};

AlertWindowState& alertWindowState() {
    static base::NoDestructor<AlertWindowState> s;
    // Registered once, on the first use of the state.
    static const base::ResetRegistry::Registration reset("ui::AlertWindow", [] { AlertWindow::resetForTesting(); });
    return *s;
}

// Only the top panel is seen and touched.
void showTopOnly() {
    const auto& panels = alertWindowState().panels;
    for (size_t i = 0; i < panels.size(); ++i) {
        panels[i]->setHidden(i + 1 != panels.size());
    }
}

} // namespace

void AlertWindow::add(const ViewPtr& panel) {
    base::assertMainThread();
    AlertWindowState& s = alertWindowState();
    if (!panel || std::find(s.panels.begin(), s.panels.end(), panel) != s.panels.end()) {
        return;
    }
    if (!s.window) {
        // Read before the new window becomes key, or it would name the alert window itself.
        s.previousKey = Application::sharedInstance().keyWindow();
        s.window = Window::create();
        s.window->setWindowLevel(kWindowLevelAlert);
        s.window->setBackgroundColor(std::nullopt);
        s.dimming = View::create(s.window->bounds());
        s.dimming->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        s.dimming->setBackgroundColor(gfx::Color::white(0, kDimmingAlpha));
        s.dimming->setAlpha(0);
        s.window->addSubview(s.dimming);
        s.window->makeKeyAndVisible();
    }
    s.panels.push_back(panel);
    s.window->addSubview(panel);
    showTopOnly();
}

void AlertWindow::remove(const View& panel) {
    base::assertMainThread();
    AlertWindowState& s = alertWindowState();
    const auto it = std::find_if(s.panels.begin(), s.panels.end(), [&](const ViewPtr& p) { return p.get() == &panel; });
    if (it == s.panels.end()) {
        return;
    }
    // The list may hold the last reference to the panel; this one keeps it alive through the calls
    // below.
    const ViewPtr keep = *it;
    s.panels.erase(it);
    keep->removeFromSuperview();
    // Clears what showTopOnly may have set, so the panel isn't left hidden if it is used again.
    keep->setHidden(false);
    if (!s.panels.empty()) {
        showTopOnly();
        return;
    }
    const auto window = std::move(s.window);
    const auto previous = s.previousKey.lock();
    // Cleared before the window hides, so an add made during hiding starts a new window instead of
    // using the old one.
    s = AlertWindowState();
    window->setHidden(true);
    // The key role goes back only if the old window still exists and shows, and no other window
    // has become key meanwhile.
    if (previous && !previous->isHidden() && !Application::sharedInstance().keyWindow()) {
        previous->makeKeyWindow();
    }
}

void AlertWindow::setDimmed(bool dimmed) {
    if (alertWindowState().dimming) {
        // Multiplies with the color's own alpha: 1 gives kDimmingAlpha, 0 a clear view.
        alertWindowState().dimming->setAlpha(dimmed ? 1 : 0);
    }
}

std::vector<ViewPtr> AlertWindow::panels() {
    return alertWindowState().panels;
}

std::shared_ptr<Window> AlertWindow::window() {
    return alertWindowState().window;
}

void AlertWindow::resetForTesting() {
    AlertWindowState& s = alertWindowState();
    if (s.window) {
        s.window->removeAllSubviews();
    }
    s = AlertWindowState();
}

} // namespace ui
