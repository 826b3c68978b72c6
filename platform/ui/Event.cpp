/*
 * Filters the event's touches by view, window or gesture recogniser, comparing addresses and
 * keeping the touches in their order; no match gives an empty set.
 */
#include "platform/ui/Event.h"

#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

TouchSet Event::touchesForView(const View* view) const {
    TouchSet out;
    for (const auto& t : touches_) {
        if (t->view().get() == view) {
            out.push_back(t);
        }
    }
    return out;
}

TouchSet Event::touchesForWindow(const Window* window) const {
    TouchSet out;
    for (const auto& t : touches_) {
        if (t->window().get() == window) {
            out.push_back(t);
        }
    }
    return out;
}

// A finger can be followed by several recognisers, so the same touch may be returned for more than
// one of them.
TouchSet Event::touchesForGestureRecognizer(const GestureRecognizer* recognizer) const {
    TouchSet out;
    for (const auto& t : touches_) {
        const auto& list = t->gestureRecognizers();
        if (std::any_of(list.begin(), list.end(), [&](const auto& r) { return r.get() == recognizer; })) {
            out.push_back(t);
        }
    }
    return out;
}

} // namespace ui
