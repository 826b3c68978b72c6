#pragma once
// Recognises a finger (or numberOfTouchesRequired fingers) held down for minimumPressDuration seconds on the
// run loop's clock without moving more than allowableMovement points. Continuous: Began when the time is up
// (the timer runs in every run-loop mode, so a press inside a dragging list still counts), Changed as the
// fingers move, Ended as they lift. Lifting or moving too far before the time is up fails it.
//
// Main thread only.

#include "platform/ui/GestureRecognizer.h"
#include "platform/base/SequenceChecker.h"

namespace ui {

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kDefaultMinimumPressDuration = 0.5;
    static constexpr double kDefaultAllowableMovement = 10;

    static std::shared_ptr<LongPressGestureRecognizer>
    create(std::function<void(LongPressGestureRecognizer&)> action = {});
    explicit LongPressGestureRecognizer(Action action = nullptr);

    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds < 0 ? 0 : seconds; }
    double allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(double points) { allowableMovement_ = points; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    double minimumPressDuration_ = kDefaultMinimumPressDuration;
    double allowableMovement_ = kDefaultAllowableMovement;
    int touchesRequired_ = 1;
    // Where each finger went down (window points).
    StartPoints starts_;
    base::Timer timer_;
    base::SequenceChecker sequence_;
};

} // namespace ui
