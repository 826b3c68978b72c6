#pragma once
// One finger on the screen, from the moment it goes down to the moment it lifts or is cancelled. The same
// Touch object is handed out in every event of that finger, with its phase, place and time brought up to date,
// so a responder may keep it to recognise the finger in later events. The view is the one the hit test found
// when the finger went down; it does not change while the finger moves, even outside that view.
//
// Touches are made by the application from the host's input (or a test's injection); nothing else creates
// them.

#include "platform/gfx/Geometry.h"

#include <memory>
#include <vector>

namespace ui {

class GestureRecognizer;
class View;
class Window;

enum class TouchPhase : int {
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Cancelled = 4,
};

class Touch {
public:
    // Only the application makes touches.
    class Private {
        friend class Application;
        Private() = default;
    };
    Touch(const Private&, int finger, std::shared_ptr<Window> window, std::shared_ptr<View> view,
          gfx::Point windowLocation, double timestamp, int tapCount);

    TouchPhase phase() const { return phase_; }
    // Seconds on the monotonic clock of the latest change.
    double timestamp() const { return timestamp_; }
    // 1 for a single tap; 2 for the second of two quick taps at the same place, and so on.
    int tapCount() const { return tapCount_; }
    std::shared_ptr<View> view() const { return view_.lock(); }
    std::shared_ptr<Window> window() const { return window_.lock(); }
    // The finger's number as the host or test gave it.
    int finger() const { return finger_; }

    // The place in the coordinates of `view` (its bounds); nullptr: the touch's window. A view in another
    // window is reached through screen coordinates.
    gfx::Point locationInView(const View* view) const;
    gfx::Point previousLocationInView(const View* view) const;
    gfx::Point locationInView(const std::shared_ptr<View>& view) const { return locationInView(view.get()); }
    gfx::Point previousLocationInView(const std::shared_ptr<View>& view) const {
        return previousLocationInView(view.get());
    }

    // Recognisers that receive this touch (attached to the view or its ancestors when the finger went down).
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

private:
    friend class Application;
    friend class Window;

    gfx::Point convert(gfx::Point windowPoint, const View* view) const;

    int finger_;
    TouchPhase phase_ = TouchPhase::Began;
    std::weak_ptr<Window> window_;
    std::weak_ptr<View> view_;
    gfx::Point location_;         // window coordinates
    gfx::Point previousLocation_; // window coordinates
    double timestamp_;
    int tapCount_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
};

} // namespace ui
