/*
 * Turns one finger's touches into control events and runs the actions registered for them.
 * touchesBegan picks the touch, and the later handlers ignore every other one until endTouch lets
 * it go. Each handler updates the flags and asks the tracking hook before it sends its event, so
 * actions see the new state. Actions may release the control or edit the list, so handlers hold a
 * reference to the control and sending works from a copied list.
 */
#include "platform/ui/Control.h"

#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"

#include <algorithm>

namespace ui {

Control::Control(const gfx::Rect& frame) : View(frame) {}

Control::~Control() = default;

// Worked out from the flags on each call: highlighted and selected give 1 | 4 = 5, disabled and
// selected 2 | 4 = 6.
unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (highlighted_) {
        s |= ControlStateHighlighted;
    }
    if (!enabled_) {
        s |= ControlStateDisabled;
    }
    if (selected_) {
        s |= ControlStateSelected;
    }
    return s;
}

// Setting the value a flag already has does nothing, so touchesMoved can set the highlight on each
// move without a redraw. The flag is written before stateDidChange, where subclasses read the new
// state().
void Control::changeFlag(bool& flag, bool value) {
    if (flag == value) {
        return;
    }
    flag = value;
    stateDidChange();
    setNeedsDisplay();
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment alignment) {
    horizontalAlignment_ = alignment;
    setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment alignment) {
    verticalAlignment_ = alignment;
    setNeedsLayout();
}

// --- Actions

void Control::addTarget(TargetOwner owner, uint32_t events, Action action, std::string key) {
    // An empty action would throw when called, and one without events could never run.
    if (events == 0 || !action) {
        return;
    }
    // A match only gains the event bits: its first action stays and the one passed now is dropped.
    // TouchDown (1) followed by TouchUpInside (64) leaves one entry with 65. Without a key, each
    // call adds an entry.
    if (!key.empty()) {
        for (auto& t : targets_) {
            if (!t->removed && t->owner == owner && t->key == key) {
                t->events |= events;
                return;
            }
        }
    }
    auto target = std::make_shared<Target>();
    target->owner = owner;
    target->key = std::move(key);
    target->events = events;
    target->action = std::move(action);
    targets_.push_back(std::move(target));
}

void Control::removeTarget(TargetOwner owner, uint32_t events, std::string_view key) {
    for (auto& t : targets_) {
        if ((owner == nullptr || t->owner == owner) && (key.empty() || t->key == key)) {
            t->events &= ~events;
            if (t->events == 0) {
                // Erasing the entry below is not enough: a send in progress may hold it in its own
                // list, and this flag tells it to skip the entry.
                t->removed = true;
            }
        }
    }
    std::erase_if(targets_, [](const auto& t) { return t->removed; });
}

std::vector<Control::TargetOwner> Control::allTargets() const {
    std::vector<TargetOwner> owners;
    for (const auto& t : targets_) {
        if (std::find(owners.begin(), owners.end(), t->owner) == owners.end()) {
            owners.push_back(t->owner);
        }
    }
    return owners;
}

uint32_t Control::allControlEvents() const {
    uint32_t events = 0;
    for (const auto& t : targets_) {
        events |= t->events;
    }
    return events;
}

// An action registered without a key adds an empty string to the result.
std::vector<std::string> Control::actionsForTarget(TargetOwner owner, uint32_t events) const {
    std::vector<std::string> keys;
    for (const auto& t : targets_) {
        if (t->owner == owner && (t->events & events) != 0) {
            keys.push_back(t->key);
        }
    }
    return keys;
}

void Control::sendActionsForControlEvents(uint32_t events) {
    // An action may drop the last reference to this control, or change the list while it runs.
    auto keepAlive = weak_from_this().lock();
    std::vector<std::shared_ptr<Target>> due;
    for (const auto& t : targets_) {
        if ((t->events & events) != 0) {
            due.push_back(t);
        }
    }
    for (const auto& t : due) {
        // Checked again because an action run earlier in this loop may have removed this one or
        // taken its events away. Actions added meanwhile are not in due and wait for the next
        // send.
        if (!t->removed && (t->events & events) != 0) {
            Action action = t->action;
            action(*this);
        }
    }
}

// --- Touches

ViewPtr Control::hitTest(gfx::Point point, const Event* event) {
    if (!enabled_) {
        return nullptr;
    }
    return View::hitTest(point, event);
}

// Null when the followed touch no longer exists or is not among these, which makes the callers
// ignore other fingers.
TouchPtr Control::trackedTouch(const TouchSet& touches) const {
    auto current = touch_.lock();
    if (!current) {
        return nullptr;
    }
    for (const auto& t : touches) {
        if (t == current) {
            return t;
        }
    }
    return nullptr;
}

// The negative inset widens the bounds: a 100 by 44 control with its origin at zero accepts x from
// -70 to 170 and y from -70 to 114.
bool Control::insideWithTolerance(const Touch& touch) const {
    gfx::Point p = touch.locationInView(this);
    return bounds().insetBy(-kTrackingTolerance, -kTrackingTolerance).contains(p);
}

void Control::touchesBegan(const TouchSet& touches, const Event& event) {
    if (touches.empty() || touch_.lock()) {
        return; // one finger at a time
    }
    auto keepAlive = weak_from_this().lock();
    const TouchPtr& touch = touches.front();
    touch_ = touch;
    touchInside_ = true;
    // If the hook refuses, the touch is still followed and the highlight still goes with the
    // finger, but no event is sent.
    tracking_ = beginTrackingWithTouch(*touch, event);
    setHighlighted(true);
    if (tracking_) {
        // Both bits go out in one call, so an action registered for both runs once on a second
        // tap.
        uint32_t events = ControlEventTouchDown;
        if (touch->tapCount() > 1) {
            events |= ControlEventTouchDownRepeat;
        }
        sendActionsForControlEvents(events);
    }
}

void Control::touchesMoved(const TouchSet& touches, const Event& event) {
    TouchPtr touch = trackedTouch(touches);
    if (!touch) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    // The old value tells a crossing from a move: inside to outside sends DragExit once, and
    // further moves out there send DragOutside.
    bool wasInside = touchInside_;
    touchInside_ = insideWithTolerance(*touch);
    setHighlighted(touchInside_);
    if (!tracking_) {
        return;
    }
    // A false takes effect at once: this move sends nothing, and neither does the lift.
    tracking_ = continueTrackingWithTouch(*touch, event);
    if (!tracking_) {
        return;
    }
    if (touchInside_) {
        sendActionsForControlEvents(wasInside ? ControlEventTouchDragInside : ControlEventTouchDragEnter);
    } else {
        sendActionsForControlEvents(wasInside ? ControlEventTouchDragExit : ControlEventTouchDragOutside);
    }
}

void Control::touchesEnded(const TouchSet& touches, const Event& event) {
    TouchPtr touch = trackedTouch(touches);
    if (!touch) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    // Measured again at the lift, whose position may differ from that of the last move.
    touchInside_ = insideWithTolerance(*touch);
    setHighlighted(false);
    if (tracking_) {
        // The hook runs first, so a subclass can settle its value before the actions read it.
        endTrackingWithTouch(*touch, event);
        sendActionsForControlEvents(touchInside_ ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
    }
    // Comes last so that isTracking and isTouchInside still describe this touch while the actions
    // run.
    endTouch();
}

void Control::touchesCancelled(const TouchSet& touches, const Event& event) {
    TouchPtr touch = trackedTouch(touches);
    if (!touch) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    setHighlighted(false);
    if (tracking_) {
        cancelTrackingWithEvent(event);
        sendActionsForControlEvents(ControlEventTouchCancel);
    }
    endTouch();
}

// Clearing touch_ is what lets touchesBegan accept the next finger.
void Control::endTouch() {
    touch_.reset();
    tracking_ = false;
    touchInside_ = false;
}

// By default a control tracks any touch to its end; a subclass overrides the hooks to refuse or
// stop early.
bool Control::beginTrackingWithTouch(const Touch& touch, const Event& event) {
    (void)touch;
    (void)event;
    return true;
}

bool Control::continueTrackingWithTouch(const Touch& touch, const Event& event) {
    (void)touch;
    (void)event;
    return true;
}

// This hook and the cancel hook are called only while tracking is still on, so not after a begin
// or continue that returned false.
void Control::endTrackingWithTouch(const Touch& touch, const Event& event) {
    (void)touch;
    (void)event;
}

void Control::cancelTrackingWithEvent(const Event& event) {
    (void)event;
}

} // namespace ui
