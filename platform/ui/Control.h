#pragma once
// The base of the views that turn touches into actions: buttons, switches, fields. A control has a state
// (enabled, selected, highlighted), tracks one finger from touch-down to lift or cancel, and sends control
// events to the actions registered for them.
//
// Tracking: a touch-down on the control highlights it and sends TouchDown. While the finger moves, it counts
// as inside as long as it stays within kTrackingTolerance points of the bounds (a finger is wider than the
// point the hit test saw); crossing that line sends DragExit or DragEnter, moving sends DragOutside or
// DragInside, and the highlight follows. Lifting sends TouchUpInside or TouchUpOutside; a cancelled touch
// sends TouchCancel. A control disabled while it tracks still gets the rest of that finger's events; a
// disabled control takes no new touch (the hit test passes through it).
//
// Actions: any number, each registered for a set of events with an owner token (usually the object that
// registers it) and, when the owner may want to take back one particular action, a key. The same owner and
// key registered again adds events to the one action instead of adding a second. removeTarget takes actions
// back by owner, key and events. Actions run in the order they were added, each once per event sent, and may
// add or remove actions (a removed action that has not run yet does not run).
//
// Not for: the look of a state (subclasses draw it; see Button).
//
// Main thread only.

#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Bit masks, numbered as the platform numbers them. Normal is no bit; highlighted and selected combine.
enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1u << 0,
    ControlStateDisabled = 1u << 1,
    ControlStateSelected = 1u << 2,
};

// Bit masks, numbered as the platform numbers them.
enum ControlEvents : uint32_t {
    ControlEventTouchDown = 1u << 0,
    ControlEventTouchDownRepeat = 1u << 1,
    ControlEventTouchDragInside = 1u << 2,
    ControlEventTouchDragOutside = 1u << 3,
    ControlEventTouchDragEnter = 1u << 4,
    ControlEventTouchDragExit = 1u << 5,
    ControlEventTouchUpInside = 1u << 6,
    ControlEventTouchUpOutside = 1u << 7,
    ControlEventTouchCancel = 1u << 8,
    ControlEventValueChanged = 1u << 12,
    ControlEventEditingDidBegin = 1u << 16,
    ControlEventEditingChanged = 1u << 17,
    ControlEventEditingDidEnd = 1u << 18,
    ControlEventEditingDidEndOnExit = 1u << 19,
    ControlEventAllTouchEvents = 0x00000FFFu,
    ControlEventAllEditingEvents = 0x000F0000u,
    ControlEventAllEvents = 0xFFFFFFFFu,
};

enum class ContentHorizontalAlignment : int { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class ContentVerticalAlignment : int { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

class Control : public View {
public:
    // How far (points) outside its bounds a tracked finger still counts as inside.
    static constexpr double kTrackingTolerance = 70;

    using Action = std::function<void(Control& sender)>;
    // Identifies who registered an action; nullptr in removeTarget means every owner.
    using TargetOwner = const void*;

    explicit Control(const gfx::Rect& frame = {});
    ~Control() override;

    // --- State
    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled) { changeFlag(enabled_, enabled); }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { changeFlag(selected_, selected); }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { changeFlag(highlighted_, highlighted); }
    // The combination of the three flags.
    unsigned state() const;

    ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment alignment);
    ContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
    void setContentVerticalAlignment(ContentVerticalAlignment alignment);

    // --- Tracking
    bool isTracking() const { return tracking_; }
    // Whether the tracked finger is inside the bounds widened by the tolerance.
    bool isTouchInside() const { return touchInside_; }

    // --- Actions
    void addTarget(TargetOwner owner, uint32_t events, Action action, std::string key = {});
    // Takes `events` away from the matching actions (owner nullptr: any owner; empty key: any key) and drops
    // the actions left with no event.
    void removeTarget(TargetOwner owner, uint32_t events = ControlEventAllEvents, std::string_view key = {});
    // Distinct owners with at least one action, in the order of their first action.
    std::vector<TargetOwner> allTargets() const;
    // Every event some action listens for.
    uint32_t allControlEvents() const;
    // The keys of the owner's actions registered for any of `events`.
    std::vector<std::string> actionsForTarget(TargetOwner owner, uint32_t events) const;
    // Runs the actions registered for any of `events`, each once.
    void sendActionsForControlEvents(uint32_t events);

    // --- Touches
    ViewPtr hitTest(gfx::Point point, const Event* event) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    // Tracking hooks for subclasses. Returning false from begin or continue stops tracking: no more events
    // for that finger.
    virtual bool beginTrackingWithTouch(const Touch& touch, const Event& event);
    virtual bool continueTrackingWithTouch(const Touch& touch, const Event& event);
    virtual void endTrackingWithTouch(const Touch& touch, const Event& event);
    virtual void cancelTrackingWithEvent(const Event& event);
    // Called after any of the state flags changed; subclasses update their looks here.
    virtual void stateDidChange() {}

private:
    struct Target {
        TargetOwner owner = nullptr;
        std::string key;
        uint32_t events = 0;
        Action action;
        bool removed = false;
    };

    // The finger this control follows among the touches, or nullptr.
    TouchPtr trackedTouch(const TouchSet& touches) const;
    bool insideWithTolerance(const Touch& touch) const;
    void changeFlag(bool& flag, bool value);
    void endTouch();

    std::vector<std::shared_ptr<Target>> targets_;
    std::weak_ptr<Touch> touch_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    ContentHorizontalAlignment horizontalAlignment_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment verticalAlignment_ = ContentVerticalAlignment::Center;
};

} // namespace ui
