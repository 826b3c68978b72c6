#pragma once
// Turns the touches of a view (and its subviews) into one gesture: a tap, a long press, a pan, a swipe, a
// pinch. A recogniser is attached with View::addGestureRecognizer and runs its actions when its state changes.
//
// States: every recogniser starts Possible. A discrete one (tap, swipe) goes to Recognized (the same value as
// Ended) or Failed; a continuous one (long press, pan, pinch) goes Began, Changed..., then Ended or Cancelled,
// or fails before it begins. Actions run on Began, Changed, Recognized/Ended and Cancelled. Once the fingers it
// followed have all lifted, a finished recogniser is Possible again.
//
// Touches reach the recognisers before the views: each finger is offered (shouldReceiveTouch) to the enabled
// recognisers of its view and that view's ancestors, the window included, nearest first (inside a scroll view
// that routes its touches, from the content view under the finger). What the views get:
// - when a recogniser begins or recognises with cancelsTouchesInView (the default), its fingers are
//   cancelled in their views (touchesCancelled) and the views get nothing more of them; with it off, the
//   views keep their touches, and the recogniser's actions run before the views hear of that event;
// - with delaysTouchesBegan, a view hears of a new finger only once the recogniser has failed;
// - with delaysTouchesEnded (the default), a lifted finger is held from its view until the recogniser has
//   failed (then touchesEnded) or recognised (then touchesCancelled); a double tap holds the first lift.
//
// Among recognisers that share a finger, one that begins or recognises makes the others that are still
// Possible fail, and cannot begin while another one is under way, unless a delegate lets the two recognise
// simultaneously. requireGestureRecognizerToFail makes one wait: its own recognition stays pending until the
// other fails, and fails with the other's success (a single tap waiting for a double tap).
//
// Not for: drawing, or touches of views the recogniser is not attached above.
//
// Main thread only.

#include "platform/base/Timer.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Responder.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class Event;
class GestureRecognizer;
class Touch;
class View;
class Window;

// Numbered as the platform numbers them.
enum class GestureRecognizerState : int {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Cancelled = 4,
    Failed = 5,
    Recognized = Ended,
};

// What a recogniser asks. Every function is optional; the defaults answer as noted.
class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;

    // Asked as the recogniser leaves Possible (to begin or recognise); false makes it fail. Default true.
    virtual bool shouldBegin(GestureRecognizer& recognizer) {
        (void)recognizer;
        return true;
    }
    // Asked once per new finger; false: the recogniser never sees that finger. Default true.
    virtual bool shouldReceiveTouch(GestureRecognizer& recognizer, const Touch& touch) {
        (void)recognizer;
        (void)touch;
        return true;
    }
    // Whether the two may recognise on the same fingers at once; either side's delegate may allow it.
    // Default false.
    virtual bool shouldRecognizeSimultaneously(GestureRecognizer& recognizer, GestureRecognizer& other) {
        (void)recognizer;
        (void)other;
        return false;
    }
};

// Samples of a moving value for continuous recognisers: its change per second over the last `window`
// seconds, or between the last two samples when the fingers held still for longer than that (which gives 0
// when they did not move).
class GestureSamples {
public:
    explicit GestureSamples(double window) : window_(window) {}
    void add(double time, gfx::Point value);
    // Moves every sample, so that the rate stays.
    void shift(gfx::Point by);
    gfx::Point ratePerSecond() const;
    bool empty() const { return samples_.empty(); }
    gfx::Point last() const { return samples_.empty() ? gfx::Point{} : samples_.back().value; }
    void clear() { samples_.clear(); }

private:
    struct Sample {
        double time;
        gfx::Point value;
    };
    double window_;
    std::deque<Sample> samples_;
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer& recognizer)>;
    // Identifies who added an action; nullptr in removeTarget means every owner.
    using TargetOwner = const void*;

    // `action` (when given) is added with no owner.
    explicit GestureRecognizer(Action action = nullptr);
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    GestureRecognizerState state() const { return state_; }

    // A disabled recogniser takes no fingers; disabling one under way cancels it (Began/Changed: Cancelled,
    // with the actions) or fails it, and it lets go of its fingers.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // The view it is attached to. Until a touch has reached it, it is looked for in the visible windows; a
    // recogniser on a view outside them answers nullptr until then.
    std::shared_ptr<View> view() const;

    // --- Actions: run in the order added, each once per state change.
    void addTarget(TargetOwner owner, Action action);
    void removeTarget(TargetOwner owner);

    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }

    // --- What the views get (see above)
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool delays) { delaysTouchesBegan_ = delays; }
    bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
    void setDelaysTouchesEnded(bool delays) { delaysTouchesEnded_ = delays; }

    // This recogniser recognises only after `other` has failed, and fails when `other` succeeds.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

    // --- Where: the centroid of the fingers it follows, in `view`'s bounds (nullptr: the window). After the
    // fingers lift (a tap waiting for a double tap to fail), the place where they were last.
    virtual gfx::Point locationInView(const View* view) const;
    gfx::Point locationInView(const std::shared_ptr<View>& view) const { return locationInView(view.get()); }
    size_t numberOfTouches() const;
    // Index below numberOfTouches(), in the order the fingers went down; the centroid otherwise.
    gfx::Point locationOfTouch(size_t index, const View* view) const;

    // The window's event path: Window::sendEvent hands every touch event here. The fingers go to their
    // recognisers first; then the views get what the recognisers leave them, grouped by view and phase.
    static void routeTouchEvent(const Event& event, Window& window);

protected:
    // Typed construction for subclasses: `action` receives the subclass.
    template <class T> static Action typedAction(std::function<void(T&)> action) {
        if (!action) {
            return nullptr;
        }
        return [action = std::move(action)](GestureRecognizer& r) { action(static_cast<T&>(r)); };
    }

    // --- For subclasses: the fingers it follows, in the phase of this event. The defaults do nothing.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    // Back to Possible: forget the gesture. Subclasses call the base.
    virtual void reset();
    // Whether this recogniser, once it begins, makes `other` fail; and whether `other` can make it fail.
    virtual bool canPreventGestureRecognizer(const GestureRecognizer& other) const;
    virtual bool canBePreventedByGestureRecognizer(const GestureRecognizer& other) const;

    // Moves the state (see above for the legal moves; others are ignored). The change may stay pending
    // (a required failure) or turn into Failed (delegate, another recogniser under way).
    void setState(GestureRecognizerState state);
    // The recogniser stops following the finger (it keeps going to its view).
    void ignoreTouch(const TouchPtr& touch);
    // The fingers it follows now, in the order they went down.
    TouchSet trackedTouches() const;
    // Seconds on the run loop's clock.
    static double now();
    // Starts `timer` to set `state` after `seconds` (in every run-loop mode, so a finger inside a dragging
    // list still counts).
    void setStateAfter(base::Timer& timer, double seconds, GestureRecognizerState state);
    // Where fingers went down (window points), by finger.
    using StartPoints = std::map<const Touch*, gfx::Point>;
    // Whether one of `touches` is now more than `limit` points from where it went down.
    static bool strayed(const TouchSet& touches, const StartPoints& starts, double limit);

private:
    friend class GestureRouter;

    struct Target {
        TargetOwner owner = nullptr;
        Action action;
    };

    void fireActions();

    GestureRecognizerState state_ = GestureRecognizerState::Possible;
    // A move out of Possible that waits for a required recogniser to fail.
    std::optional<GestureRecognizerState> pending_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesBegan_ = false;
    bool delaysTouchesEnded_ = true;
    // Took a finger since it last reset.
    bool engaged_ = false;
    // Counts resets, so that a finger taken before a reset no longer counts as this recogniser's.
    uint64_t generation_ = 0;
    mutable std::weak_ptr<View> view_;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<std::weak_ptr<Touch>> touches_;
    std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
    std::vector<std::shared_ptr<Target>> targets_;
    // Where the fingers were last (screen points), for locationInView once they have lifted.
    gfx::Point lastScreenLocation_;
    std::weak_ptr<Window> lastWindow_;
    base::SequenceChecker sequence_;
};

} // namespace ui
