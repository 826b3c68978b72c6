/*
 * Turns gestures into touch inputs for the application and moves the main run loop's clock between
 * them. Single-finger calls pass through send, which remembers the finger's place; multiDrag
 * injects its fingers together and records their places itself.
 */
#include "platform/ui/EventInjector.h"

#include "platform/base/RunLoop.h"

#include <algorithm>

namespace ui {

// The place is recorded for every phase, so that up and cancel without a location can reuse it.
void EventInjector::send(int finger, TouchPhase phase, gfx::Point location) {
    places_[finger] = location;
    app_.injectTouches({{finger, phase, location}});
}

void EventInjector::down(gfx::Point location, int finger) {
    send(finger, TouchPhase::Began, location);
}

void EventInjector::move(gfx::Point location, int finger) {
    send(finger, TouchPhase::Moved, location);
}

void EventInjector::up(gfx::Point location, int finger) {
    send(finger, TouchPhase::Ended, location);
}

void EventInjector::up(int finger) {
    send(finger, TouchPhase::Ended, places_[finger]);
}

void EventInjector::cancel(int finger) {
    send(finger, TouchPhase::Cancelled, places_[finger]);
}

void EventInjector::tap(gfx::Point location, double hold) {
    down(location);
    wait(hold);
    up(location);
}

void EventInjector::doubleTap(gfx::Point location, double gap) {
    tap(location);
    wait(gap);
    tap(location);
}

void EventInjector::drag(gfx::Point from, gfx::Point to, double duration, int steps, double hold) {
    down(from);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        wait(duration / steps);
        // From 0 to 100 in 10 steps, the moves land on 10, 20 and so on; the last has t = 1 and
        // reaches the end point.
        const double t = double(i) / steps;
        move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    wait(hold);
    up(to);
}

void EventInjector::multiDrag(const std::vector<gfx::Point>& from, const std::vector<gfx::Point>& to, double duration,
                              int steps) {
    // Points without a partner in the other list are left out; the index serves as the finger
    // number.
    const size_t fingers = std::min(from.size(), to.size());
    auto all = [&](TouchPhase phase, double t) {
        std::vector<TouchInput> changes;
        for (size_t f = 0; f < fingers; ++f) {
            const gfx::Point p{from[f].x + (to[f].x - from[f].x) * t, from[f].y + (to[f].y - from[f].y) * t};
            places_[int(f)] = p;
            changes.push_back({int(f), phase, p});
        }
        // One call for the whole step, so the fingers change in the same injection.
        app_.injectTouches(changes);
    };
    all(TouchPhase::Began, 0);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        wait(duration / steps);
        all(TouchPhase::Moved, double(i) / steps);
    }
    all(TouchPhase::Ended, 1);
}

void EventInjector::wait(double seconds) {
    if (seconds > 0) {
        base::RunLoop::main().advanceBy(seconds);
    } else {
        // Without time to pass, work that is already due still runs.
        base::RunLoop::main().runUntilIdle();
    }
}

} // namespace ui
