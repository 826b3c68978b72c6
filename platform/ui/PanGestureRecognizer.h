#pragma once
// Recognises fingers dragging: between minimumNumberOfTouches and maximumNumberOfTouches fingers (extra
// fingers are ignored) whose centroid moves more than kHysteresis points. Continuous: Began once past that
// distance, Changed on every move, Ended when fewer than the minimum remain down, Cancelled with a cancelled
// touch.
//
// The translation is the centroid's movement since the fingers went down (the first kHysteresis points
// included), or since setTranslation; a finger that joins or leaves does not make it jump. The velocity is
// the translation's change over the last kVelocityWindow seconds of the run loop's clock (0 when the fingers
// held still for that long). Both are given in the coordinates of any view (nullptr: the window's).
//
// Main thread only.

#include "platform/ui/GestureRecognizer.h"
#include "platform/base/SequenceChecker.h"

#include <limits>

namespace ui {

class PanGestureRecognizer : public GestureRecognizer {
public:
    // Points the centroid moves before the pan begins.
    static constexpr double kHysteresis = 10;
    // Seconds of movement the velocity is taken over.
    static constexpr double kVelocityWindow = 0.1;

    static std::shared_ptr<PanGestureRecognizer> create(std::function<void(PanGestureRecognizer&)> action = {});
    explicit PanGestureRecognizer(Action action = nullptr);

    size_t minimumNumberOfTouches() const { return minimumTouches_; }
    void setMinimumNumberOfTouches(size_t touches) { minimumTouches_ = touches < 1 ? 1 : touches; }
    size_t maximumNumberOfTouches() const { return maximumTouches_; }
    void setMaximumNumberOfTouches(size_t touches) { maximumTouches_ = touches; }

    gfx::Point translationInView(const View* view) const;
    gfx::Point translationInView(const std::shared_ptr<View>& view) const { return translationInView(view.get()); }
    // Makes the translation `translation` (in `view`'s coordinates) from here on; the velocity is kept.
    void setTranslation(gfx::Point translation, const View* view);
    void setTranslation(gfx::Point translation, const std::shared_ptr<View>& view) {
        setTranslation(translation, view.get());
    }
    // Points per second.
    gfx::Point velocityInView(const View* view) const;
    gfx::Point velocityInView(const std::shared_ptr<View>& view) const { return velocityInView(view.get()); }

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    // Adds the centroid's movement in this event (window points) and notes a sample.
    void accumulate(const TouchSet& moved, double time);

    size_t minimumTouches_ = 1;
    size_t maximumTouches_ = std::numeric_limits<size_t>::max();
    // In window points.
    gfx::Point translation_;
    GestureSamples samples_{kVelocityWindow};
    base::SequenceChecker sequence_;
};

} // namespace ui
