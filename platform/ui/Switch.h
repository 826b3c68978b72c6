#pragma once
// The on/off switch: a track with a round knob that slides to the side of its value. A tap turns it over; a
// drag moves the knob, and the side it is released on decides. Either way ControlEventValueChanged goes out
// when the value changed. setOn in code sends nothing. It keeps its platform size whatever frame it gets,
// which is how table cells use it as their accessory.
//
// Main thread only.

#include "platform/ui/Control.h"
#include "platform/base/SequenceChecker.h"

#include <optional>

namespace ui {

class Switch : public Control {
public:
    static constexpr gfx::Size kSize{79, 27};
    // Seconds the knob takes to slide.
    static constexpr double kAnimationDuration = 0.2;

    static std::shared_ptr<Switch> create(const gfx::Rect& frame = {});
    // The origin of the frame counts; the size is kSize.
    explicit Switch(const gfx::Rect& frame = {});
    ~Switch() override;

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    // The track's colour on the on side; none: the platform's blue.
    const std::optional<gfx::Color>& onTintColor() const { return onTint_; }
    void setOnTintColor(std::optional<gfx::Color> color);

    // The knob, a subview (the part that moves).
    const ViewPtr& thumbView() const { return thumb_; }

    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

protected:
    bool beginTrackingWithTouch(const Touch& touch, const Event& event) override;
    bool continueTrackingWithTouch(const Touch& touch, const Event& event) override;
    void endTrackingWithTouch(const Touch& touch, const Event& event) override;
    void cancelTrackingWithEvent(const Event& event) override;
    void stateDidChange() override { setNeedsDisplay(); }

private:
    gfx::Rect thumbFrame(bool on) const;
    void placeThumb(bool animated);

    bool on_ = false;
    std::optional<gfx::Color> onTint_;
    ViewPtr thumb_;
    // While a finger drags the knob: where it went down and whether it has moved the knob.
    double trackStartX_ = 0;
    bool dragged_ = false;
    base::SequenceChecker sequence_;
};

using SwitchPtr = std::shared_ptr<Switch>;

} // namespace ui
