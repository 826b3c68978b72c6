#pragma once
// Recognises two fingers moving apart or together: Began once the distance between them has changed by more
// than kHysteresis points, Changed as they move, Ended when one lifts, Cancelled with a cancelled touch.
// Further fingers are ignored. The view the fingers land on must take several fingers
// (View::setMultipleTouchEnabled), or the second finger never arrives.
//
// The scale is the distance between the fingers over their distance when the second went down, or over
// the distance at the last setScale; the velocity is the scale's change per second over the last
// kVelocityWindow seconds of the run loop's clock.
//
// Main thread only.

#include "platform/ui/GestureRecognizer.h"
#include "platform/base/SequenceChecker.h"

namespace ui {

class PinchGestureRecognizer : public GestureRecognizer {
public:
    // Points the distance between the fingers changes before the pinch begins.
    static constexpr double kHysteresis = 8;
    static constexpr double kVelocityWindow = 0.1;

    static std::shared_ptr<PinchGestureRecognizer> create(std::function<void(PinchGestureRecognizer&)> action = {});
    explicit PinchGestureRecognizer(Action action = nullptr);

    double scale() const { return scale_; }
    // Makes the scale `scale` from here on (handlers that apply each step set it back to 1).
    void setScale(double scale);
    // Scale per second.
    double velocity() const;

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    double distance() const;

    double scale_ = 1;
    // Distance between the fingers when the second went down.
    double startDistance_ = 0;
    // The distance that makes scale 1.
    double referenceDistance_ = 0;
    // Distances as x.
    GestureSamples samples_{kVelocityWindow};
    base::SequenceChecker sequence_;
};

} // namespace ui
