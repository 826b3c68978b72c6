#pragma once
// Input for tests and hosts, in gestures rather than single events: taps, drags and multi-finger moves with
// the time between their events taken from the run loop's clock (the manual clock in tests: the injector
// moves it with RunLoop::advanceBy, so timers such as a long press fire in between). Points are in screen
// coordinates. Everything goes through Application::injectTouches.

#include "platform/gfx/Geometry.h"
#include "platform/ui/Application.h"

#include <map>
#include <vector>

namespace ui {

class EventInjector {
public:
    explicit EventInjector(Application& application = Application::sharedInstance()) : app_(application) {}

    // Single events for one finger.
    void down(gfx::Point location, int finger = 0);
    void move(gfx::Point location, int finger = 0);
    void up(gfx::Point location, int finger = 0);
    // Up or cancel where the finger was last.
    void up(int finger = 0);
    void cancel(int finger = 0);

    // Down, `hold` seconds, up at the same place.
    void tap(gfx::Point location, double hold = 0.05);
    // Two taps `gap` seconds apart.
    void doubleTap(gfx::Point location, double gap = 0.1);
    // Down at `from`, `steps` moves evenly to `to` over `duration` seconds, up at `to` (with `hold` more
    // seconds before the up).
    void drag(gfx::Point from, gfx::Point to, double duration = 0.3, int steps = 10, double hold = 0);
    // Several fingers moving together from their `from` to their `to` points (same index), in steps.
    void multiDrag(const std::vector<gfx::Point>& from, const std::vector<gfx::Point>& to, double duration = 0.3,
                   int steps = 10);

    // Moves the clock (and runs what falls due).
    void wait(double seconds);

private:
    void send(int finger, TouchPhase phase, gfx::Point location);

    Application& app_;
    std::map<int, gfx::Point> places_; // where each finger was last reported
};

} // namespace ui
