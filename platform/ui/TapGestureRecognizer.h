#pragma once
// Recognises taps: a number of fingers (numberOfTouchesRequired) going down and lifting together, a number
// of times in a row (numberOfTapsRequired), each finger staying within kAllowableMovement points of where it
// went down. Discrete: Recognized as the last finger of the last tap lifts.
//
// Between the taps of a multiple tap the next one must go down within kMaximumTapInterval seconds (on the
// run loop's clock) of the last lift, and near it; otherwise the recogniser fails then. A single tap that
// must not fire on the first half of a double tap requires the double tap to fail
// (requireGestureRecognizerToFail), and so fires kMaximumTapInterval seconds after its lift.
//
// Main thread only.

#include "platform/ui/GestureRecognizer.h"
#include "platform/base/SequenceChecker.h"

namespace ui {

class TapGestureRecognizer : public GestureRecognizer {
public:
    // Points a finger may move between going down and lifting.
    static constexpr double kAllowableMovement = 10;
    // Seconds from a lift to the next tap's touch-down in a multiple tap.
    static constexpr double kMaximumTapInterval = 0.35;
    // Points between the taps of a multiple tap.
    static constexpr double kMaximumTapDistance = 20;

    static std::shared_ptr<TapGestureRecognizer> create(std::function<void(TapGestureRecognizer&)> action = {});
    explicit TapGestureRecognizer(Action action = nullptr);

    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps < 1 ? 1 : taps; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    int tapsRequired_ = 1;
    int touchesRequired_ = 1;
    int tapsDone_ = 0;
    // Fingers of the tap in progress: where each went down (window points), by finger.
    StartPoints starts_;
    size_t fingersThisTap_ = 0;
    gfx::Point lastTapLocation_;
    base::Timer nextTapTimer_;
    base::SequenceChecker sequence_;
};

} // namespace ui
