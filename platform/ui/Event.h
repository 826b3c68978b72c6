#pragma once
// One event handed to responders: a change of the fingers on the screen (touches) or a shake (motion). A
// touch event carries every finger that is down, each with its own phase; a responder gets the subset that
// concerns it and can ask the event for the others.

#include "platform/ui/Responder.h"

#include <memory>
#include <vector>

namespace ui {

class View;
class Window;
class GestureRecognizer;

enum class EventType : int {
    Touches = 0,
    Motion = 1,
};

class Event {
public:
    Event(EventType type, EventSubtype subtype, double timestamp, TouchSet touches = {})
        : type_(type), subtype_(subtype), timestamp_(timestamp), touches_(std::move(touches)) {}

    EventType type() const { return type_; }
    EventSubtype subtype() const { return subtype_; }
    // Seconds on the monotonic clock.
    double timestamp() const { return timestamp_; }

    // Every finger that is down (or lifted in this event).
    const TouchSet& allTouches() const { return touches_; }
    TouchSet touchesForView(const View* view) const;
    TouchSet touchesForWindow(const Window* window) const;
    TouchSet touchesForGestureRecognizer(const GestureRecognizer* recognizer) const;

private:
    EventType type_;
    EventSubtype subtype_;
    double timestamp_;
    TouchSet touches_;
};

} // namespace ui
